/*
 * Reads, writes and measures disk files through POSIX descriptors. A successful Open puts the
 * descriptor in m_fd, and the other methods test it first, with -1 meaning closed. Read and Write
 * both go through MoveAll and share the one file position that SeekTo and SeekBy move.
 */
#include "platform/file/native_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

CNativeFile::~CNativeFile() { Close(); }

bool CNativeFile::Open(const char* path, EFileOpen how)
{
    // Closing first means a failed Open leaves the object closed, not still holding the previous
    // file.
    Close();
    if (path == nullptr || *path == 0)
        return false;
    int flags = O_CLOEXEC;
    switch (how) {
    case EFileOpen::Read:
        flags |= O_RDONLY;
        break;
    case EFileOpen::WriteTruncate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case EFileOpen::WriteKeep:
        // The position starts at 0, so writes replace old bytes in place and whatever lies beyond
        // them stays.
        flags |= O_WRONLY | O_CREAT;
        break;
    }
    std::string native = NativePath(path);
    int fd;
    do {
        fd = ::open(native.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st;
    // A read-only open of a directory succeeds on POSIX systems, so the type has to be checked
    // here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool CNativeFile::Close()
{
    if (m_fd < 0)
        return false;
    int rc = ::close(m_fd);
    // Cleared even when close fails, because the number may soon belong to another file and must
    // not be closed twice.
    m_fd = -1;
    return rc == 0;
}

namespace {

// Repeats a read or write call until count bytes are moved, the file ends or it fails; the bytes
// moved, or -1 when nothing could be moved.
template <typename Call>
int64_t MoveAll(int64_t count, Call call)
{
    if (count < 0)
        return -1;
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = call(done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // An error after some progress reports the bytes moved: if 6 of 10 arrive and the next
            // call fails, the result is 6.
            return done > 0 ? done : -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

int64_t CNativeFile::Read(void* dst, int64_t count)
{
    if (m_fd < 0)
        return -1;
    return MoveAll(count, [&](int64_t at, size_t n) { return ::read(m_fd, static_cast<char*>(dst) + at, n); });
}

int64_t CNativeFile::Write(const void* src, int64_t count)
{
    if (m_fd < 0)
        return -1;
    return MoveAll(count, [&](int64_t at, size_t n) { return ::write(m_fd, static_cast<const char*>(src) + at, n); });
}

bool CNativeFile::SeekTo(int64_t position)
{
    // Seeking past the end succeeds; the file grows only when something is written there.
    return m_fd >= 0 && position >= 0 && ::lseek(m_fd, position, SEEK_SET) == position;
}

bool CNativeFile::SeekBy(int64_t delta) { return m_fd >= 0 && ::lseek(m_fd, delta, SEEK_CUR) >= 0; }

int64_t CNativeFile::GetSize() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

bool CNativeFile::Sync() { return m_fd >= 0 && ::fsync(m_fd) == 0; }

std::string NativePath(const char* path)
{
    std::string out = path != nullptr ? path : "";
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

bool MakeDirectory(const char* path)
{
    std::string native = NativePath(path);
    if (::mkdir(native.c_str(), 0755) == 0)
        return true;
    struct stat st;
    // errno is tested before stat runs, since stat may overwrite it. A plain file of that name
    // gives false, and so does a missing parent.
    return errno == EEXIST && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace platform
