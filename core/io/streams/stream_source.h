#pragma once
// CStreamSource: opens read streams over one medium (a file of the disk, a memory image), each
// covering the data from a start offset for a size. The header and archive readers open a file
// several times in different modes through it, and run the same way over files and memory.

#include "core/io/streams/stream.h"

#include <memory>
#include <string>

class CStreamSource {
public:
    virtual ~CStreamSource() = default;
    // A stream opened with mode, dataStart and size, or null when it could not be opened.
    virtual std::unique_ptr<CStream> OpenRead(uint32_t mode, int dataStart = 0, int size = -1) = 0;
};

// A file of the disk by its full path.
class CFileStreamSource : public CStreamSource {
public:
    explicit CFileStreamSource(std::string path) : m_path(std::move(path)) {}
    std::unique_ptr<CStream> OpenRead(uint32_t mode, int dataStart, int size) override;

private:
    std::string m_path;
};

// A block of memory that outlives the source and every stream opened from it.
class CMemoryStreamSource : public CStreamSource {
public:
    CMemoryStreamSource(const void* data, int length);
    std::unique_ptr<CStream> OpenRead(uint32_t mode, int dataStart, int size) override;

private:
    void* m_data;
    int m_length;
};
