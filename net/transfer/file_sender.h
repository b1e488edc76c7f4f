#pragma once
// CFileSender sends files to one player of the session. Every file becomes one byte sequence:
// a 16-byte header {u32 1, u32 file size, u32 compressed flag, u32 name length}, the name (no
// terminator) and the file's bytes as a file of its own would hold them. The sequences of all
// files to that player follow each other in one stream, cut into chunks; each chunk is a whole
// zlib stream of the next piece of the sequence, holding about 1024 compressed bytes. Chunks are
// numbered from 0 for the life of the sender and go out unguaranteed in windows of 100: the
// receiver asks again for chunks it missed (type 6) and acknowledges a complete window (type 7),
// which lets the next window start (type 5). Its first chunk goes out as type 2, naming the
// window size.
//
// One chunk is in flight at a time: its completion (on the send thread) sends the next one until
// the window is full. The resend timer repeats the last sent chunk once a second while nothing
// else goes out, which prompts the receiver's requests again when messages were lost.
//
// Files sent while one is being cut into chunks wait in a queue of names (at most
// kNameQueueLimit; a full queue refuses the file). Everything runs under the network lock.

#include "net/net_session.h"
#include "net/transfer/transfer_messages.h"
#include "net/turn_entry.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CFileSender final : public CNetObject, public CNetTimer {
public:
    static constexpr size_t kNameQueueLimit = 1024;

    CFileSender(CNetSession& session, uint32_t targetId, uint16_t transferId);
    ~CFileSender() override;

    // Starts sending the file, or queues it behind the file being cut into chunks.
    EFileSend Send(const char* name);
    // Is-busy: the window is full.
    bool IsBusy() override { return m_lastSent - m_windowStart + 1 >= static_cast<int64_t>(m_windowSize); }
    void OnSendComplete(IPeerTransport* peer) override;
    bool CompleteOnSendThread() override { return true; }

    // The receiver's resend request (type 6) and window acknowledgement (type 7).
    void OnResendRequest(const SFileResendView& request);
    void OnWindowAck(const SFileAckView& ack);
    // The player left: the timer is removed and nothing is sent any more.
    void Cancel();

    // The resend timer.
    bool IsDue() override;
    bool Fire() override;

    uint32_t Target() const { return m_target; }
    int64_t LastSent() const { return m_lastSent; }
    uint32_t WindowStart() const { return m_windowStart; }
    bool IsSendingFile() const { return m_busy; }
    size_t QueuedNames() const { return m_names.size(); }

private:
    // Cuts and sends chunks while the window has room; finishes the file when its sequence is
    // consumed.
    void SendNext();
    bool FillChunk();
    bool SendChunk();
    // Sends the kept message of chunk n again; false when it is not in the window.
    bool Resend(int64_t n);
    void FinishFile();

    uint32_t m_target;
    uint16_t m_transferId;
    uint32_t m_chunkSize = FileTransfer::kChunkBytes;
    uint32_t m_windowSize = FileTransfer::kWindowChunks;
    uint32_t m_windowStart = 0;
    int64_t m_lastSent = -1;
    std::vector<std::vector<uint8_t>> m_window; // the sent messages, kept for resends
    std::vector<uint8_t> m_chunk;               // the current chunk's compressed bytes
    bool m_inFlight = false; // a send whose completion is awaited
    bool m_timerAdded = false;
    bool m_cancelled = false;
    uint64_t m_lastSendMs = 0;

    // The file being sent: its sequence and how far it was cut.
    bool m_busy = false;
    std::vector<uint8_t> m_sequence;
    size_t m_position = 0;
    std::deque<std::string> m_names;
};
