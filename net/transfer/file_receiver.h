#pragma once
// CFileReceiver takes the chunk stream of one sender (see file_sender.h) apart again: it keeps
// the current window of chunks, inflated, asks for the chunks it misses, acknowledges a complete
// window, and reads the byte sequence through it: a file's header, its name, its bytes.
//
// What it writes is held to the session's rules for received files: a file lands in the
// session's download folder (CNetSession::DownloadFolder) under its relative name, never over a
// file that is there already; when it is complete its key must be one the session expects
// (CNetSession::ExpectFile), else it is deleted again. Only then is it registered under its
// relative name and reported. A file that is refused (a name that is not a plain relative path
// or longer than kMaxNameBytes, a size above kMaxFileBytes, a file that cannot be written) is
// skipped: exactly its announced bytes are passed over and the next file follows. A sequence
// that does not start a header where one is due is damaged beyond repair: the receiver stops.
//
// Chunks that come before the window is known, or for the next window while this one's
// acknowledgement is on its way, wait in a backlog of at most kBacklogLimit messages.
//
// While it waits (chunks missing before the newest one, the rest of a file not come, an
// acknowledgement not answered), the receiver asks again every kRepeatMs without news: a lost
// request, resend or acknowledgement then costs that long, not the sender's second.

#include "net/net_session.h"
#include "net/transfer/transfer_messages.h"
#include "net/turn_entry.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CFileStream;

class CFileReceiver final : public CNetObject, public CNetTimer {
public:
    static constexpr size_t kBacklogLimit = 1024;
    static constexpr uint32_t kMaxNameBytes = 260;
    static constexpr uint32_t kMaxFileBytes = 256u << 20;
    static constexpr uint64_t kRepeatMs = 100;

    enum : uint32_t {
        kWindowAllocated = 0x1,
        kWindowKnown = 0x4,
        kAckPending = 0x8,
    };

    CFileReceiver(CNetSession& session, uint32_t senderId, uint16_t transferId);
    ~CFileReceiver() override;

    bool IsBusy() override { return false; }
    void OnSendComplete(IPeerTransport* /*peer*/) override {}

    // The messages of the sender: first chunk (type 2), chunk (type 1), window slide (type 5).
    void OnStart(const SFileStartView& start);
    void OnChunk(const SFileChunkView& chunk);
    void OnSlide(const SFileSlideView& slide);
    // The sender left: the file being written is dropped.
    void Cancel();

    // The repeat timer.
    bool IsDue() override;
    bool Fire() override;

    uint32_t Flags() const { return m_flags; }
    uint32_t WindowStart() const { return m_windowStart; }
    size_t Backlog() const { return m_backlog.size(); }
    bool IsStopped() const { return m_stopped; }

private:
    struct SSlot {
        bool present = false;
        std::vector<uint8_t> data;
    };
    enum class EStage { Header, Name, Write, Skip };

    void AllocateWindow(uint32_t windowSize);
    // Accepts one chunk; false when it went to the backlog or was dropped.
    bool Accept(const SFileChunkView& chunk);
    void AcceptBacklog();
    void RequestMissing(uint32_t upTo);
    void AcknowledgeWindow();
    void Send(const std::vector<uint8_t>& message);

    // Reading the sequence: the bytes of the window's slots move, in order, into the pending
    // sequence as soon as every slot before them is there, so that nothing is left in the slots
    // when the window slides (a header may span two windows).
    bool ReadStrict(uint8_t* out, size_t count);
    void ReadSequence();
    void OpenFile();
    void FinishFile();
    void DropFile();

    uint32_t m_sender;
    uint16_t m_transferId;
    uint32_t m_windowSize = 0;
    uint32_t m_windowStart = 0;
    uint32_t m_flags = 0;
    bool m_stopped = false;
    std::vector<SSlot> m_slots;
    uint32_t m_moveSlot = 0; // the first slot whose bytes have not moved into the sequence
    std::vector<uint8_t> m_pending;
    size_t m_readOffset = 0;
    std::deque<std::vector<uint8_t>> m_backlog;
    std::vector<uint8_t> m_message;
    uint64_t m_lastSlideRequestMs = 0;
    uint64_t m_lastNewsMs = 0;  // the last chunk taken or request sent
    int64_t m_highest = -1;     // the newest slot present in the window
    bool m_timerAdded = false;

    // The file being read.
    EStage m_stage = EStage::Header;
    uint32_t m_fileSize = 0;
    uint32_t m_nameLength = 0;
    std::string m_name;
    uint64_t m_left = 0; // bytes of the file (or of the skipped stretch) still to come
    std::unique_ptr<CFileStream> m_file;
    std::string m_downloadName;
};
