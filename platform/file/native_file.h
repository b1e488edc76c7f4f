#pragma once
// CNativeFile: one open file of the disk, read and written by byte positions. The game's streams
// sit on top of it; it hides the operating system's file calls. Paths may use backslashes, as
// names inside the program do; they are turned into the disk's separators here.

#include <cstdint>
#include <string>

namespace platform {

// How a file is opened. Reading never creates a file; the two write forms create a missing one.
enum class EFileOpen {
    Read,          // an existing file, read-only
    WriteTruncate, // created empty, or emptied when it exists
    WriteKeep,     // opened for writing without emptying; created when missing
};

class CNativeFile {
public:
    CNativeFile() = default;
    CNativeFile(const CNativeFile&) = delete;
    CNativeFile& operator=(const CNativeFile&) = delete;
    // The open file moves over; the source is left closed.
    CNativeFile(CNativeFile&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    ~CNativeFile();

    bool Open(const char* path, EFileOpen how);
    // False when the file was not open or the system reported a failure while closing.
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Moves up to count bytes at the current position; the number moved, or -1 on failure.
    int64_t Read(void* dst, int64_t count);
    int64_t Write(const void* src, int64_t count);

    bool SeekTo(int64_t position);
    bool SeekBy(int64_t delta);
    // The file's length in bytes, or -1.
    int64_t GetSize() const;
    bool Sync();

private:
    int m_fd = -1;
};

// The path as the disk names it: backslashes become slashes.
std::string NativePath(const char* path);

// Creates one directory. True when it was created or already exists.
bool MakeDirectory(const char* path);

} // namespace platform
