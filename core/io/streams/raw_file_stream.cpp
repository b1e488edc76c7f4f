/*
 * Moves a stream's blocks between its buffer and a disk file, translating line ends for plain
 * text, and creates missing folders for files to be written. Open lets the base class check the
 * mode, then opens the file, fits the size to it and, for text being read, looks at the first two
 * bytes. After that the base class calls RawRead when its buffer runs empty and RawWrite when it
 * has bytes to send out. Close flushes through the base class first, while the file is still open.
 */
#include "core/io/streams/raw_file_stream.h"

#include <algorithm>
#include <cstring>
#include <string>

CRawFileStream::CRawFileStream(const char* path, uint32_t mode, int dataStart, int size)
{
    Open(path, mode, dataStart, size);
}

// Close has to run here: buffered bytes go out through RawWrite, which the base destructor can no
// longer reach.
CRawFileStream::~CRawFileStream() { Close(); }

int CRawFileStream::Open(const char* path, uint32_t mode, int dataStart, int size)
{
    if (CStream::Open(mode, dataStart, size) == 0)
        return 0;
    m_encoding = kTextNone;
    const bool writing = (mode & kStreamWrite) != 0;
    platform::EFileOpen how = platform::EFileOpen::Read;
    if (writing) {
        CreatePathDirectories(path);
        how = (mode & kStreamKeepFile) != 0 ? platform::EFileOpen::WriteKeep : platform::EFileOpen::WriteTruncate;
    }
    // A file that does not open counts as length -1, which the next test rejects because dataStart
    // is known to be 0 or more by now. The mode stays set after such a failure, so Close is needed
    // before another Open.
    const int64_t length = m_file.Open(path, how) ? m_file.GetSize() : -1;
    if (length < dataStart || length > INT32_MAX) {
        m_error = kStreamFailed;
        return 0;
    }
    const int64_t available = length - dataStart;
    if (size < 0 || size > available)
        SetSize(static_cast<int>(available));
    if (!writing) {
        // The first sequential read of data that starts past byte 0 asks for the current position,
        // so the file must already stand at dataStart.
        if (!m_file.SeekTo(dataStart)) {
            m_error = kStreamFailed;
            return 0;
        }
        if ((mode & kStreamText) != 0 && DetectTextEncoding() == 0)
            return 0;
    }
    return 1;
}

int CRawFileStream::DetectTextEncoding()
{
    m_encoding = kTextNone;
    uint8_t mark[2] = {0, 0};
    int got = 0;
    // m_encoding is still kTextNone, so RawRead drops no CR from this block.
    ReadCounted(mark, 2, &got);
    if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
        m_encoding = kTextUtf16;
        return 1;
    }
    // Fewer than two bytes of data end the stream early; that is no failure, just short 8-bit
    // text.
    if (GetError() == kStreamEnd)
        SetError(kStreamGood);
    if (GetError() != kStreamGood) {
        m_error = kStreamFailed;
        return 0;
    }
    // The bytes read so far were not translated: read them again as text.
    m_encoding = kText8Bit;
    Rewind();
    return 1;
}

bool CRawFileStream::TranslatesLineEnds() const
{
    return (m_mode & kStreamText) != 0 && (m_mode & kStreamCompressionMask) == 0;
}

int CRawFileStream::Close()
{
    const int streamClosed = CStream::Close();
    const bool wasOpen = m_file.IsOpen();
    const bool fileClosed = m_file.Close();
    m_encoding = kTextNone;
    return streamClosed != 0 && (fileClosed || !wasOpen) ? 1 : 0;
}

int CRawFileStream::RawRead(void* buffer, int* count, int position)
{
    if (position >= 0 && !m_file.SeekTo(position)) {
        *count = 0;
        return kStreamFailed;
    }
    const int64_t got = *count > 0 ? m_file.Read(buffer, *count) : 0;
    if (got < 0) {
        *count = 0;
        return kStreamFailed;
    }
    if (got == 0) {
        *count = 0;
        return kStreamEnd;
    }
    int n = static_cast<int>(got);
    // Only 8-bit text is translated: in UTF-16 text the bytes 0D 0A may belong to other
    // characters, and the UTF-16 line reader drops the CR itself.
    if (m_encoding == kText8Bit && TranslatesLineEnds()) {
        auto* bytes = static_cast<char*>(buffer);
        int out = 0;
        for (int i = 0; i < n; ++i) {
            if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')
                continue;
            bytes[out++] = bytes[i];
        }
        n = out;
        // n is at least 1 here, because a CR is dropped only when an LF follows it, and that LF is
        // kept.
        if (bytes[n - 1] == '\r') {
            // The pair may be split across two blocks: look at the next byte.
            char next;
            const int64_t more = m_file.Read(&next, 1);
            if (more == 1 && next == '\n')
                bytes[n - 1] = '\n';
            else if (more == 1)
                m_file.SeekBy(-1);
        }
    }
    *count = n;
    return kStreamGood;
}

int CRawFileStream::RawWrite(const void* buffer, int* count, int position)
{
    if (position >= 0 && !m_file.SeekTo(position)) {
        *count = 0;
        return kStreamFailed;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    const int n = std::max(*count, 0);
    if (!TranslatesLineEnds()) {
        // A short write is passed on as a smaller count, and FlushPlain keeps the rest in its
        // buffer.
        const int64_t written = m_file.Write(bytes, n);
        if (written <= 0 && n > 0) {
            *count = 0;
            return kStreamFailed;
        }
        *count = static_cast<int>(written);
        return kStreamGood;
    }
    // Every LF goes out as CR LF; the caller sees its whole block as written.
    char out[2 * kBufferSize];
    int i = 0;
    while (i < n) {
        int used = 0;
        // Stopping one byte short of the end leaves room for a whole CR LF pair. A block of 512
        // LFs still fits in one pass, as exactly 1024 bytes.
        for (; i < n && used < static_cast<int>(sizeof out) - 1; ++i) {
            if (bytes[i] == '\n')
                out[used++] = '\r';
            out[used++] = bytes[i];
        }
        if (m_file.Write(out, used) != used) {
            *count = 0;
            return kStreamFailed;
        }
    }
    *count = n;
    return kStreamGood;
}

int CRawFileStream::Sync() { return m_file.Sync() ? kStreamGood : kStreamFailed; }

int CreatePathDirectories(const char* path)
{
    if (path == nullptr)
        return 1;
    const std::string text = path;
    auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    size_t from = 0;
    if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
        // \\server\share\...: the first folder that can be made lies below the share.
        const size_t server = text.find_first_of("\\/", 2);
        if (server == std::string::npos)
            return 0;
        const size_t share = text.find_first_of("\\/", server + 1);
        if (share == std::string::npos)
            return 1;
        // For \\srv\share\dir\f.txt the scan starts at index 12, so the first folder made is
        // \\srv\share\dir.
        from = share + 1;
    }
    for (size_t i = from; i < text.size(); ++i) {
        if (!isSeparator(text[i]) || i == 0 || isSeparator(text[i - 1]))
            continue;
        platform::MakeDirectory(text.substr(0, i).c_str());
    }
    return 1;
}
