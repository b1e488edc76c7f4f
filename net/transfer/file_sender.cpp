/*
 * Sends files to one peer as a numbered stream of compressed chunks. Send puts a header, the name
 * and the file's bytes into m_sequence; SendNext then cuts off one chunk at a time through
 * FillChunk and SendChunk, driven by send completions, window acknowledgements and the timer.
 * Chunk numbers run on from file to file, and m_window keeps the built messages of the current
 * window for resending until OnWindowAck moves it on. Further names wait in m_names until
 * FinishFile takes them up.
 */
#include "net/transfer/file_sender.h"

#include "core/io/files/file_operations.h"
#include "net/session_messages.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr uint32_t kChunkFlags = SendFlag::kNoCopy | SendFlag::kNonSequential | SendFlag::kPriorityLow;
constexpr uint32_t kResendFlags = SendFlag::kNoComplete | SendFlag::kNonSequential | SendFlag::kPriorityLow;

} // namespace

CFileSender::CFileSender(CNetSession& session, uint32_t targetId, uint16_t transferId)
    : CNetObject(session), m_target(targetId), m_transferId(transferId)
{
    m_window.resize(m_windowSize);
}

CFileSender::~CFileSender()
{
    if (m_timerAdded)
        m_session.RemoveNetTimer(this);
}

EFileSend CFileSender::Send(const char* name)
{
    if (m_cancelled)
        return kFileRefused;
    std::vector<uint8_t> bytes;
    bool compressed = false;
    // The file is read even when the name will only be queued, so an unreadable one is refused at
    // once. A queued file is read again when its turn comes.
    if (ReadStandaloneFile(name, &bytes, &compressed, m_session.Files()) == 0)
        return kFileRefused;
    if (m_busy) {
        if (m_names.size() >= kNameQueueLimit)
            return kFileRefused;
        m_names.emplace_back(name);
        return kFileQueued;
    }
    m_busy = true;
    const size_t nameLength = std::strlen(name);
    // The name goes without a terminator, as its length is in the header: a 5-character name and
    // 100 bytes of data make a sequence of 121 bytes.
    m_sequence.assign(16 + nameLength, 0);
    WriteU32(m_sequence.data(), 1);
    WriteU32(m_sequence.data() + 4, static_cast<uint32_t>(bytes.size()));
    WriteU32(m_sequence.data() + 8, compressed ? 1 : 0);
    WriteU32(m_sequence.data() + 12, static_cast<uint32_t>(nameLength));
    std::memcpy(m_sequence.data() + 16, name, nameLength);
    m_sequence.insert(m_sequence.end(), bytes.begin(), bytes.end());
    m_position = 0;
    SendNext();
    return kFileSending;
}

void CFileSender::OnSendComplete(IPeerTransport* /*peer*/)
{
    m_inFlight = false;
    SendNext();
}

void CFileSender::SendNext()
{
    // One chunk in flight at a time.
    if (m_busy && !m_cancelled && !m_inFlight && !IsBusy()) {
        if (m_position >= m_sequence.size()) {
            FinishFile(); // starts the next queued file, if any
            return;
        }
        // The completion of this send continues; a failed send waits for the resend timer and
        // the receiver's requests.
        if (FillChunk())
            SendChunk();
        return;
    }
}

// Each chunk is a complete zlib stream of its own, so the receiver can inflate it without the
// chunks before it.
bool CFileSender::FillChunk()
{
    m_chunk.clear();
    z_stream z{};
    if (deflateInit(&z, 6) != Z_OK)
        return false;
    uint8_t out[4096];
    bool good = true;
    // Pieces of the sequence, each flushed, until the compressed bytes reach the chunk size or
    // the sequence is consumed.
    while (good && m_position < m_sequence.size() && m_chunk.size() < m_chunkSize) {
        // The room left in compressed bytes sets how much raw data goes in next. If the chunk size
        // were 1,000 and the first 1,000 bytes shrank to 400, the next piece would be at most 600.
        // The flush makes m_chunk.size() count everything fed so far.
        const size_t piece = std::min(m_sequence.size() - m_position, m_chunkSize - m_chunk.size());
        z.next_in = m_sequence.data() + m_position;
        z.avail_in = static_cast<uInt>(piece);
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            if (deflate(&z, Z_SYNC_FLUSH) == Z_STREAM_ERROR)
                good = false;
            m_chunk.insert(m_chunk.end(), out, out + (sizeof out - z.avail_out));
        } while (good && z.avail_out == 0);
        m_position += piece;
    }
    int result = Z_OK;
    while (good && result == Z_OK) {
        z.next_out = out;
        z.avail_out = sizeof out;
        result = deflate(&z, Z_FINISH);
        m_chunk.insert(m_chunk.end(), out, out + (sizeof out - z.avail_out));
    }
    deflateEnd(&z);
    return good && result == Z_STREAM_END;
}

bool CFileSender::SendChunk()
{
    const int64_t n = m_lastSent + 1;
    std::vector<uint8_t>& message = m_window[static_cast<size_t>(n - m_windowStart)];
    const auto number = static_cast<uint32_t>(n);
    const auto size = static_cast<uint32_t>(m_chunk.size());
    // The very first chunk must be tested for first, since -1 also lies below a window start of 0.
    // With a window of 8, chunk 7 acknowledged leaves m_lastSent at 7 and the start at 8, so chunk
    // 8 goes out as the slide message from 0 to 8.
    if (m_lastSent == -1)
        BuildFileStart(m_transferId, m_windowSize, number, m_chunk.data(), size, &message);
    else if (m_lastSent < static_cast<int64_t>(m_windowStart))
        BuildFileSlide(m_transferId, m_windowStart - m_windowSize, m_windowStart, number, m_chunk.data(), size,
                       &message);
    else
        BuildFileChunk(m_transferId, number, m_chunk.data(), size, &message);
    // The chunk counts as sent before the transport is asked, and its message stays in the window,
    // so Resend can still deliver it if the send fails.
    m_lastSent = n;
    if (!m_timerAdded)
        m_timerAdded = m_session.AddNetTimer(this) != 0;
    m_lastSendMs = m_session.NowMs();
    IPeerTransport* peer = m_session.Peer();
    if (peer == nullptr)
        return false;
    const uint32_t result = peer->SendTo(m_target, message.data(), static_cast<uint32_t>(message.size()), 0, this,
                                         &sendHandle, kChunkFlags);
    m_inFlight = result == PeerResult::kPending;
    return result == PeerResult::kOk || result == PeerResult::kPending;
}

bool CFileSender::Resend(int64_t n)
{
    const int64_t slot = n - m_windowStart;
    // Requests for chunks outside the window or not yet sent are ignored. The cancelled test also
    // keeps the index below off the window that Cancel emptied.
    if (m_cancelled || slot < 0 || slot >= static_cast<int64_t>(m_windowSize) || n > m_lastSent)
        return false;
    const std::vector<uint8_t>& message = m_window[static_cast<size_t>(slot)];
    IPeerTransport* peer = m_session.Peer();
    if (message.empty() || peer == nullptr)
        return false;
    uint64_t handle = 0;
    m_lastSendMs = m_session.NowMs();
    peer->SendTo(m_target, message.data(), static_cast<uint32_t>(message.size()), 0, nullptr, &handle, kResendFlags);
    return true;
}

// Runs once the whole sequence has been cut into chunks, which may be before the receiver has them
// all; resends come from m_window and do not need the sequence.
void CFileSender::FinishFile()
{
    m_sequence.clear();
    m_sequence.shrink_to_fit();
    m_position = 0;
    // Must be cleared before the loop, or Send would put each name back into the queue instead of
    // starting it.
    m_busy = false;
    // Queued names whose files are gone meanwhile are passed over.
    while (!m_names.empty()) {
        const std::string name = m_names.front();
        m_names.pop_front();
        if (Send(name.c_str()) == kFileSending)
            return;
    }
}

void CFileSender::OnResendRequest(const SFileResendView& request)
{
    for (uint32_t number : request.numbers)
        Resend(number);
}

void CFileSender::OnWindowAck(const SFileAckView& ack)
{
    if (m_cancelled || (ack.windowStart != m_windowStart && ack.windowEnd != m_windowStart + m_windowSize))
        return;
    // Only a window whose every chunk went out can be complete.
    if (m_lastSent + 1 < static_cast<int64_t>(m_windowStart) + m_windowSize)
        return;
    for (std::vector<uint8_t>& message : m_window) {
        message.clear();
        message.shrink_to_fit();
    }
    m_windowStart += m_windowSize;
    m_lastSent = static_cast<int64_t>(m_windowStart) - 1;
    SendNext();
}

void CFileSender::Cancel()
{
    m_cancelled = true;
    if (m_timerAdded) {
        m_session.RemoveNetTimer(this);
        m_timerAdded = false;
    }
    m_window.clear();
    m_sequence.clear();
    m_names.clear();
    m_busy = false;
}

bool CFileSender::IsDue()
{
    return !m_cancelled && m_lastSent >= 0 && m_session.NowMs() - m_lastSendMs > FileTransfer::kResendMs;
}

bool CFileSender::Fire()
{
    m_lastSendMs = m_session.NowMs();
    // A send that failed or whose completion never came does not hold the file up.
    m_inFlight = false;
    SendNext();
    // Repeating the newest chunk prompts the receiver: it asks for chunks missing before it, or
    // repeats an acknowledgement that was lost.
    if (Resend(m_lastSent))
        return true;
    // With nothing to repeat the timer ends, and the cleared flag lets the next SendChunk add it
    // again.
    m_timerAdded = false;
    return false;
}
