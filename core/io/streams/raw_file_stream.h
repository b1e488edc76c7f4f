#pragma once
// CRawFileStream: a stream over a file of the disk, given by its full path. A stream may cover a
// part of the file (from a data start, for a size), which is how archive members and file bodies
// after a header are read. Text mode translates CR LF line ends to LF when reading 8-bit text and
// LF to CR LF when writing, and finds the UTF-16 byte-order mark at open.

#include "core/io/streams/stream.h"
#include "platform/file/native_file.h"

#include <cstdint>

// Text encodings found at open.
constexpr int kTextNone = 0;
constexpr int kText8Bit = 1;
constexpr int kTextUtf16 = 2;

class CRawFileStream : public CStream {
public:
    CRawFileStream() = default;
    CRawFileStream(const char* path, uint32_t mode, int dataStart = 0, int size = -1);
    ~CRawFileStream() override;

    // Opens path for reading (an existing file) or writing (created, or emptied unless the mode
    // keeps the file; missing folders are created). The file must be at least dataStart long;
    // the size is cut to what the file holds after dataStart. 1 or 0 (kStreamFailed).
    int Open(const char* path, uint32_t mode, int dataStart = 0, int size = -1);
    // Closes the stream and the file; 0 when either fails.
    int Close() override;

    int RawRead(void* buffer, int* count, int position) override;
    int RawWrite(const void* buffer, int* count, int position) override;
    int Sync() override;

    // The length of the file on disk, or -1.
    int64_t GetFileSize() const { return m_file.GetSize(); }
    int GetTextEncoding() const { return m_encoding; }

protected:
    // Reads the first two bytes of the data: the UTF-16 byte-order mark leaves the stream after
    // it (kTextUtf16); anything else rewinds the stream (kText8Bit, with line-end translation).
    // 0 when the stream failed.
    int DetectTextEncoding();
    // Line ends are translated only in plain data: compressed bytes are never altered.
    bool TranslatesLineEnds() const;

    platform::CNativeFile m_file;
    int m_encoding = kTextNone;
};

// Creates every folder that the path names up to its last separator, in order, ignoring
// failures (existing folders). A path that begins with two backslashes names a server and a
// share, which are skipped. 1, or 0 for such a network path without a share.
int CreatePathDirectories(const char* path);
