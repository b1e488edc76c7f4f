// File access of the settings store (POSIX).
#include "platform/settings/settings_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so it must run right after the failing call, before a close or unlink can overwrite
// the code.
std::string ErrorText(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Creates every missing folder of the path's parent.
bool MakeParentFolders(const std::string& path, std::string* error)
{
    // The search starts at 1 to skip a leading slash, and the part behind the last slash is not
    // created: "/a/b/c.reg" makes "/a", then "/a/b".
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        std::string folder = path.substr(0, pos);
        // EEXIST is the usual result once the folders have been made by an earlier save.
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = ErrorText("cannot create folder", folder);
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // One write may take less than it was offered: after 4096 of 10000 bytes, done is 4096 and
        // the next call offers the remaining 5904.
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

bool ReadSettingsFile(const std::string& path, std::string* text, bool* exists)
{
    text->clear();
    *exists = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *exists = errno != ENOENT && errno != ENOTDIR;
        return false;
    }
    *exists = true;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // *text keeps the part read so far, so the caller must check the result before using
            // it.
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        text->append(buf, size_t(n));
    }
    close(fd);
    return true;
}

bool WriteSettingsFileAtomically(const std::string& path, const std::string& text, std::string* error)
{
    if (!MakeParentFolders(path, error))
        return false;
    std::string temp = path + ".tmp";
    // A temporary file left by a crash is simply replaced.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = ErrorText("cannot create", temp);
        return false;
    }
    // The text is flushed before the rename; in the other order a power loss could leave the final
    // name on a file without its contents.
    bool ok = WriteAll(fd, text) && fsync(fd) == 0;
    if (!ok)
        *error = ErrorText("cannot write", temp);
    // close can still report a write error; it counts only if no earlier error has been described.
    if (close(fd) != 0 && ok) {
        *error = ErrorText("cannot write", temp);
        ok = false;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        *error = ErrorText("cannot replace", path);
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // The rename is an entry of the folder: flushed too, the new file survives a power loss.
    const size_t slash = path.rfind('/');
    // "a.reg" gives ".", "/a.reg" gives "/" and "/etc/a.reg" gives "/etc".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return ok;
}
