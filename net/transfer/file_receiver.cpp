#include "net/transfer/file_receiver.h"

#include "core/io/files/file_operations.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "net/session_messages.h"
#include "platform/file/disk.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kRequestFlags = SendFlag::kNoComplete | SendFlag::kNonSequential | SendFlag::kPriorityLow;
// How often chunks of the next window, arriving while this window's acknowledgement is on its
// way, ask for the window's first message again (it may have been lost).
constexpr uint64_t kSlideRequestMs = 100;

// Inflates one chunk (a whole zlib stream) into out; false for a damaged chunk or one that
// inflates beyond the limit.
bool InflateChunk(const uint8_t* data, uint32_t size, std::vector<uint8_t>* out)
{
    out->clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = size;
    uint8_t block[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = block;
        z.avail_out = sizeof block;
        result = inflate(&z, Z_NO_FLUSH);
        out->insert(out->end(), block, block + (sizeof block - z.avail_out));
        if (out->size() > FileTransfer::kMaxChunkRawBytes || (result == Z_BUF_ERROR && z.avail_in == 0))
            break;
    }
    inflateEnd(&z);
    return result == Z_STREAM_END && out->size() <= FileTransfer::kMaxChunkRawBytes;
}

// A received name must be a plain relative path: not empty, no leading separator, no drive
// colon, no ".." component, no control characters.
bool IsPlainRelativeName(const std::string& name)
{
    if (name.empty() || name.find(':') != std::string::npos)
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    return IsSafeOutputName(name.c_str());
}

} // namespace

CFileReceiver::CFileReceiver(CNetSession& session, uint32_t senderId, uint16_t transferId)
    : CNetObject(session), m_sender(senderId), m_transferId(transferId)
{
}

CFileReceiver::~CFileReceiver()
{
    if (m_timerAdded)
        m_session.RemoveNetTimer(this);
    DropFile();
}

void CFileReceiver::AllocateWindow(uint32_t windowSize)
{
    m_windowSize = windowSize;
    m_slots.assign(windowSize, SSlot{});
    m_moveSlot = 0;
    m_highest = -1;
    m_flags = kWindowAllocated | kWindowKnown;
    if (!m_timerAdded)
        m_timerAdded = m_session.AddNetTimer(this) != 0;
    m_lastNewsMs = m_session.NowMs();
}

void CFileReceiver::OnStart(const SFileStartView& start)
{
    if (m_stopped)
        return;
    // A receiver that chunks of the stream made before its first message came learns its
    // window now; one that knows it takes the message's chunk like any other (the sender
    // repeats it when it was the last one sent).
    if ((m_flags & kWindowKnown) == 0) {
        AllocateWindow(start.windowSize);
        m_stage = EStage::Header;
        if (Accept(start.chunk))
            AcceptBacklog();
        return;
    }
    Accept(start.chunk);
}

void CFileReceiver::OnChunk(const SFileChunkView& chunk)
{
    if (m_stopped)
        return;
    Accept(chunk);
    if ((m_flags & kWindowKnown) == 0) {
        std::vector<uint8_t> request;
        BuildFileResend(m_transferId, {0}, &request);
        Send(request);
    }
}

void CFileReceiver::OnSlide(const SFileSlideView& slide)
{
    if (m_stopped || (m_flags & kWindowKnown) == 0 || slide.previousStart != m_windowStart ||
        static_cast<uint64_t>(slide.newStart) != static_cast<uint64_t>(m_windowStart) + m_windowSize)
        return;
    // Every slot of the window was present (it was acknowledged), so its bytes have all moved on
    // into the sequence.
    m_flags &= ~kAckPending;
    m_windowStart = slide.newStart;
    m_slots.assign(m_windowSize, SSlot{});
    m_moveSlot = 0;
    m_highest = -1;
    if (Accept(slide.chunk))
        AcceptBacklog();
}

void CFileReceiver::Cancel()
{
    if (m_timerAdded)
        m_session.RemoveNetTimer(this);
    m_timerAdded = false;
    DropFile();
    m_stopped = true;
    m_slots.clear();
    m_backlog.clear();
    m_pending.clear();
    m_readOffset = 0;
}

bool CFileReceiver::Accept(const SFileChunkView& chunk)
{
    const int64_t offset = static_cast<int64_t>(chunk.number) - m_windowStart;
    if ((m_flags & kWindowKnown) == 0 || ((m_flags & kAckPending) != 0 && offset >= 0 && offset < 2 * int64_t(m_windowSize))) {
        if ((m_flags & kAckPending) != 0 && offset < m_windowSize) {
            // The sender repeats a chunk of the acknowledged window: the acknowledgement was lost.
            AcknowledgeWindow();
            return false;
        }
        if ((m_flags & kAckPending) != 0 && m_session.NowMs() - m_lastSlideRequestMs >= kSlideRequestMs) {
            // The next window's chunks come, its first message did not: ask for it again.
            m_lastSlideRequestMs = m_session.NowMs();
            std::vector<uint8_t> request;
            BuildFileResend(m_transferId, {m_windowStart + m_windowSize}, &request);
            Send(request);
        }
        if (m_backlog.size() < kBacklogLimit)
            m_backlog.emplace_back(chunk.message, chunk.message + chunk.messageSize);
        return false;
    }
    if (offset < 0 || offset >= m_windowSize)
        return false;
    SSlot& slot = m_slots[static_cast<size_t>(offset)];
    if (slot.present) {
        // A repeat: the chunks asked for may have been lost on their way.
        RequestMissing(chunk.number);
        return false;
    }
    if (!InflateChunk(chunk.data, chunk.size, &slot.data))
        return false;
    slot.present = true;
    m_highest = std::max<int64_t>(m_highest, offset);
    m_lastNewsMs = m_session.NowMs();
    while (m_moveSlot < m_windowSize && m_slots[m_moveSlot].present) {
        std::vector<uint8_t>& data = m_slots[m_moveSlot].data;
        m_pending.insert(m_pending.end(), data.begin(), data.end());
        data.clear();
        data.shrink_to_fit();
        ++m_moveSlot;
    }
    ReadSequence();
    if (m_stopped)
        return false;
    if (offset > 0 && !m_slots[static_cast<size_t>(offset - 1)].present)
        RequestMissing(chunk.number);
    else if (m_moveSlot == m_windowSize)
        AcknowledgeWindow();
    return true;
}

void CFileReceiver::AcceptBacklog()
{
    std::deque<std::vector<uint8_t>> backlog;
    backlog.swap(m_backlog);
    for (const std::vector<uint8_t>& message : backlog) {
        if (m_stopped)
            return;
        SFileChunkView chunk;
        if (ReadFileChunk(message.data(), static_cast<uint32_t>(message.size()), &chunk))
            Accept(chunk);
    }
}

void CFileReceiver::RequestMissing(uint32_t upTo)
{
    std::vector<uint32_t> numbers;
    for (uint32_t j = 0; j < m_windowSize && static_cast<uint64_t>(j) + m_windowStart <= upTo; ++j)
        if (!m_slots[j].present)
            numbers.push_back(j + m_windowStart);
    if (numbers.empty())
        return;
    std::vector<uint8_t> request;
    BuildFileResend(m_transferId, numbers, &request);
    Send(request);
}

void CFileReceiver::AcknowledgeWindow()
{
    if (m_moveSlot < m_windowSize) {
        RequestMissing(m_windowStart + m_windowSize - 1);
        return;
    }
    BuildFileAck(m_transferId, m_windowStart, m_windowStart + m_windowSize, &m_message);
    IPeerTransport* peer = m_session.Peer();
    uint64_t handle = 0;
    const uint32_t result =
        peer != nullptr ? peer->SendTo(m_sender, m_message.data(), static_cast<uint32_t>(m_message.size()), 0, nullptr,
                                       &handle, kRequestFlags)
                        : PeerResult::kNoConnection;
    if (result != PeerResult::kOk && result != PeerResult::kPending) {
        m_flags = 0;
        m_stopped = true;
        DropFile();
        return;
    }
    m_flags |= kAckPending;
}

bool CFileReceiver::IsDue()
{
    if (m_stopped || (m_flags & kWindowKnown) == 0 || m_session.NowMs() - m_lastNewsMs < kRepeatMs)
        return false;
    const bool gap = m_highest >= 0 && m_moveSlot < static_cast<uint32_t>(m_highest);
    const bool midFile = m_stage != EStage::Header || m_readOffset < m_pending.size();
    return (m_flags & kAckPending) != 0 || gap || midFile;
}

bool CFileReceiver::Fire()
{
    m_lastNewsMs = m_session.NowMs();
    if ((m_flags & kAckPending) != 0) {
        // The acknowledgement, or the next window's first message, was lost.
        AcknowledgeWindow();
        std::vector<uint8_t> request;
        BuildFileResend(m_transferId, {m_windowStart + m_windowSize}, &request);
        Send(request);
        return true;
    }
    // The chunks missing so far and the one after the newest (the rest of the file may be
    // under way, or lost); the sender resends only what it sent.
    std::vector<uint32_t> numbers;
    for (uint32_t j = 0; j < m_windowSize && static_cast<int64_t>(j) <= m_highest + 1; ++j)
        if (!m_slots[j].present)
            numbers.push_back(j + m_windowStart);
    if (!numbers.empty()) {
        std::vector<uint8_t> request;
        BuildFileResend(m_transferId, numbers, &request);
        Send(request);
    }
    return true;
}

void CFileReceiver::Send(const std::vector<uint8_t>& message)
{
    m_lastNewsMs = m_session.NowMs();
    IPeerTransport* peer = m_session.Peer();
    if (peer == nullptr)
        return;
    uint64_t handle = 0;
    peer->SendTo(m_sender, message.data(), static_cast<uint32_t>(message.size()), 0, nullptr, &handle, kRequestFlags);
}

// ---- the sequence ---------------------------------------------------------------------------

bool CFileReceiver::ReadStrict(uint8_t* out, size_t count)
{
    if (m_pending.size() - m_readOffset < count)
        return false;
    std::memcpy(out, m_pending.data() + m_readOffset, count);
    m_readOffset += count;
    return true;
}

void CFileReceiver::ReadSequence()
{
    while (!m_stopped) {
        const size_t available = m_pending.size() - m_readOffset;
        if (m_stage == EStage::Header) {
            uint8_t header[16];
            if (!ReadStrict(header, sizeof header))
                break;
            if (ReadU32(header) != 1) {
                // The stream lost its place: nothing after this can be read.
                m_stopped = true;
                m_flags = 0;
                DropFile();
                break;
            }
            m_fileSize = ReadU32(header + 4);
            m_nameLength = ReadU32(header + 12);
            m_name.clear();
            if (m_nameLength > kMaxNameBytes || m_fileSize > kMaxFileBytes) {
                m_left = static_cast<uint64_t>(m_nameLength) + m_fileSize;
                m_stage = EStage::Skip;
            } else {
                m_stage = EStage::Name;
            }
            continue;
        }
        if (m_stage == EStage::Name) {
            const size_t take = std::min<size_t>(available, m_nameLength - m_name.size());
            m_name.append(reinterpret_cast<const char*>(m_pending.data() + m_readOffset), take);
            m_readOffset += take;
            if (m_name.size() < m_nameLength)
                break;
            OpenFile();
            continue;
        }
        if (m_left == 0) {
            if (m_stage == EStage::Write)
                FinishFile();
            m_stage = EStage::Header;
            continue;
        }
        if (available == 0)
            break;
        const size_t take = static_cast<size_t>(std::min<uint64_t>(available, m_left));
        if (m_stage == EStage::Write && m_file != nullptr &&
            !m_file->Write(m_pending.data() + m_readOffset, static_cast<int>(take)).IsGood())
            DropFile(); // the rest of the file is passed over
        if (m_stage == EStage::Write && m_file == nullptr)
            m_stage = EStage::Skip;
        m_readOffset += take;
        m_left -= take;
    }
    // The bytes read move out once half the buffer is behind the read offset.
    if (m_readOffset > 0 && m_readOffset * 2 >= m_pending.size()) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_readOffset));
        m_readOffset = 0;
    }
}

void CFileReceiver::OpenFile()
{
    m_left = m_fileSize;
    m_stage = EStage::Skip;
    std::string name = m_name;
    std::replace(name.begin(), name.end(), '/', '\\');
    if (!IsPlainRelativeName(name))
        return;
    CFileSystem* files = m_session.Files();
    m_downloadName = m_session.DownloadFolder() + "\\" + name;
    // A file of this session's downloads is never written over.
    CFileSystem& fileSystem = files != nullptr ? *files : FileSystem();
    platform::SDiskEntry disk;
    const std::string path = std::string(fileSystem.GetOutputPath().GetText()) + m_downloadName;
    if (platform::StatPath(platform::ResolvePathNoCase(path.c_str()).c_str(), &disk))
        return;
    auto file = std::make_unique<CFileStream>(m_downloadName.c_str(), kStreamWrite, files);
    if (!file->IsGood())
        return;
    m_name = name;
    m_file = std::move(file);
    m_stage = EStage::Write;
}

void CFileReceiver::FinishFile()
{
    if (m_file == nullptr)
        return;
    const int closed = m_file->Close();
    m_file.reset();
    CFileSystem* files = m_session.Files();
    CFileSystem& fileSystem = files != nullptr ? *files : FileSystem();
    SFileInfo info;
    if (closed == 0 || fileSystem.FindFile(m_downloadName.c_str(), &info) == nullptr)
        return;
    // Only a file the session expects stays: its key says what it is.
    if (!info.hasKey || !m_session.IsFileExpected(info.key.bytes)) {
        DeleteRegisteredFile(m_downloadName.c_str(), files);
        return;
    }
    uint8_t key[16];
    std::memcpy(key, info.key.bytes, 16);
    fileSystem.RegisterPath((std::string(fileSystem.GetOutputPath().GetText()) + m_session.DownloadFolder()).c_str(),
                            m_name.c_str());
    m_session.OnFileReceived(m_sender, key);
}

void CFileReceiver::DropFile()
{
    if (m_file == nullptr)
        return;
    // A failed stream deletes its temporary file on close: nothing of it stays.
    m_file->SetError(kStreamFailed);
    m_file->Close();
    m_file.reset();
}
