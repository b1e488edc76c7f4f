/*
 * Talks to the disk through POSIX calls after passing each path through NativePath. A lookup that
 * ignores case first tries a path as written and goes component by component through a shared,
 * mutex-guarded cache of folder listings only when that fails. Successful renames and deletions,
 * and copies once their target is open, drop the parent folder's listing from that cache. Stat
 * results from StatPath and ListDirectory are turned into SDiskEntry by one common helper.
 */
#include "platform/file/disk.h"

#include "platform/file/native_file.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace platform {

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ull;

// Bytes outside A-Z pass unchanged, so accented or multi-byte UTF-8 letters match only when their
// bytes are identical.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualsFolded(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

SDiskEntry EntryFromStat(const struct stat& st)
{
    // The name stays empty here, since a stat result carries none; ListDirectory fills it in.
    SDiskEntry e;
    e.isDirectory = S_ISDIR(st.st_mode);
    e.time = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    e.size = st.st_size;
    e.device = uint64_t(st.st_dev);
    e.inode = uint64_t(st.st_ino);
    return e;
}

// Cached names of folders, keyed by the folder's native path. A listing is read again when the
// folder's modification time changed, so files made by anyone since are seen.
class CListingCache {
public:
    // The name in folder that equals name without regard to case, or "" when there is none.
    std::string FindNoCase(const std::string& folder, const std::string& name)
    {
        // Taken before the names are read: if the folder changes during the reading, the older
        // time is what gets stored, and the newer one on disk makes the next lookup read again.
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return std::string();
        std::lock_guard<std::mutex> lock(m_mutex);
        // operator[] inserts a listing with valid false for a folder not seen before, which forces
        // the first read. The reference may be used only while the lock is held.
        SListing& listing = m_listings[folder];
        if (!listing.valid || listing.seconds != st.st_mtim.tv_sec || listing.nanoseconds != st.st_mtim.tv_nsec) {
            listing.names.clear();
            if (DIR* dir = ::opendir(folder.c_str())) {
                while (const dirent* d = ::readdir(dir))
                    listing.names.emplace_back(d->d_name);
                ::closedir(dir);
            }
            listing.valid = true;
            listing.seconds = st.st_mtim.tv_sec;
            listing.nanoseconds = st.st_mtim.tv_nsec;
        }
        // When several names differ only in case, the first in readdir order wins. The result is
        // returned as a copy, so it outlives the lock.
        for (const std::string& candidate : listing.names)
            if (EqualsFolded(candidate, name))
                return candidate;
        return std::string();
    }

    // Needed besides the time check because two changes can fall within one tick of the file
    // system's clock and leave the modification time equal.
    void Forget(const std::string& folder)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listings.erase(folder);
    }

    void ForgetAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listings.clear();
    }

private:
    struct SListing {
        bool valid = false;
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        std::vector<std::string> names;
    };

    std::mutex m_mutex;
    std::unordered_map<std::string, SListing> m_listings;
};

CListingCache& Listings()
{
    static CListingCache cache;
    return cache;
}

std::string FolderOf(const std::string& nativePath)
{
    // "maps/a.txt" gives "maps"; a bare "a.txt" gives ".", the current folder.
    const size_t slash = nativePath.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : nativePath.substr(0, slash);
}

} // namespace

uint64_t UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds)
{
    // One second is 10,000,000 intervals, and nanoseconds below 100 are cut off: 1 s and 250 ns
    // give 116444736010000002. Seconds before 1970 also work, because the unsigned sum wraps
    // around to the right value.
    return kFileTimeOf1970 + static_cast<uint64_t>(seconds) * 10000000ull + static_cast<uint64_t>(nanoseconds / 100);
}

bool ListDirectory(const char* path, std::vector<SDiskEntry>* out)
{
    out->clear();
    const std::string folder = NativePath(path);
    // O_DIRECTORY makes the open fail for anything but a folder. The descriptor is kept because
    // the entries are looked up relative to it below.
    const int dirFd = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    DIR* dir = ::fdopendir(dirFd);
    // Only a successful fdopendir takes over the descriptor, which closedir then closes; on
    // failure it must be closed by hand.
    if (dir == nullptr) {
        ::close(dirFd);
        return false;
    }
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // Flag 0 follows symbolic links, so a link to a folder is listed as a directory.
        if (::fstatat(dirFd, d->d_name, &st, 0) != 0)
            continue; // a dangling link or an entry removed meanwhile
        SDiskEntry e = EntryFromStat(st);
        e.name = name;
        out->push_back(std::move(e));
    }
    ::closedir(dir);
    return true;
}

bool StatPath(const char* path, SDiskEntry* out)
{
    struct stat st;
    if (::stat(NativePath(path).c_str(), &st) != 0)
        return false;
    *out = EntryFromStat(st);
    return true;
}

std::string ResolvePathNoCase(const char* path)
{
    const std::string native = NativePath(path);
    struct stat st;
    // Fast path: a path that exists as written needs no listing and is returned untouched.
    if (native.empty() || ::stat(native.c_str(), &st) == 0)
        return native;
    const bool absolute = native[0] == '/';
    // prefix: the resolved path so far ("" stands for the root of an absolute path, "." for
    // the current folder of a relative one).
    std::string prefix = absolute ? std::string() : std::string(".");
    bool missing = false; // once a component is missing, nothing below it exists either
    size_t pos = 0;
    while (pos < native.size()) {
        size_t next = native.find('/', pos);
        if (next == std::string::npos)
            next = native.size();
        const std::string component = native.substr(pos, next - pos);
        pos = next + 1;
        if (component.empty())
            continue;
        std::string actual = component;
        // lstat accepts a dangling link as existing under its written name. With "/data/Maps" on
        // disk, "/Data/maps/new.txt" becomes "/data", then "/data/Maps", and "new.txt" is kept as
        // written if nothing there matches.
        if (!missing && ::lstat((prefix + "/" + component).c_str(), &st) != 0) {
            actual = Listings().FindNoCase(prefix.empty() ? std::string("/") : prefix, component);
            if (actual.empty()) {
                actual = component;
                missing = true;
            }
        }
        prefix += "/" + actual;
    }
    if (!absolute)
        prefix.erase(0, 2); // the leading "./"
    return prefix;
}

void ForgetDirectoryListings() { Listings().ForgetAll(); }

bool RenameFile(const char* from, const char* to)
{
    const std::string a = NativePath(from), b = NativePath(to);
    if (::rename(a.c_str(), b.c_str()) != 0)
        return false;
    Listings().Forget(FolderOf(a));
    Listings().Forget(FolderOf(b));
    return true;
}

bool IsSymbolicLink(const char* path)
{
    struct stat st {};
    return ::lstat(NativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsRealDirectory(const char* path)
{
    struct stat st {};
    return ::lstat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveEmptyDirectory(const char* path)
{
    std::string native = NativePath(path);
    // Without this, FolderOf("saves/old/") would give "saves/old" instead of the parent "saves". A
    // lone "/" is kept.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (::rmdir(native.c_str()) != 0)
        return false;
    Listings().Forget(FolderOf(native));
    return true;
}

bool RemoveFile(const char* path)
{
    const std::string native = NativePath(path);
    if (::unlink(native.c_str()) != 0)
        return false;
    Listings().Forget(FolderOf(native));
    return true;
}

bool CopyDiskFile(const char* from, const char* to)
{
    CNativeFile in, out;
    // The source is opened first, so an unreadable source leaves an existing target untruncated.
    if (!in.Open(from, EFileOpen::Read) || !out.Open(to, EFileOpen::WriteTruncate))
        return false;
    Listings().Forget(FolderOf(NativePath(to)));
    char block[16384];
    bool ok = true;
    for (;;) {
        const int64_t n = in.Read(block, sizeof block);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // A short write counts as failure, just like an error.
        if (out.Write(block, n) != n) {
            ok = false;
            break;
        }
    }
    // Close stands first so that it runs even after a failed read or write, and its own failure
    // makes the copy fail too.
    ok = out.Close() && ok;
    if (!ok)
        RemoveFile(to);
    return ok;
}

} // namespace platform
