#pragma once
// Disk access for the virtual file system: folder listings, file times, case-insensitive lookup,
// rename, delete and copy. Paths may use backslashes as names inside the program do; they are
// turned into the disk's separators here.
//
// The disk is case-sensitive while the program's names are not: ResolvePathNoCase finds, for
// each component of a path, the entry of its folder whose name matches without regard to case.
// Folder listings used for that are cached per folder and read again when the folder's
// modification time changes.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct SDiskEntry {
    std::string name; // the entry's name within its folder (ListDirectory only)
    bool isDirectory = false;
    uint64_t time = 0; // last-write time as a 64-bit Windows file time (100 ns since 1601)
    int64_t size = 0;
    uint64_t device = 0; // with inode, what the entry is on the disk, whatever names reach it
    uint64_t inode = 0;
};

// The entries of a folder except "." and "..", in the order the system gives them. False when
// the folder cannot be read.
bool ListDirectory(const char* path, std::vector<SDiskEntry>* out);

// What the disk says of a path (following symbolic links). False when it does not exist.
bool StatPath(const char* path, SDiskEntry* out);

// The path as it exists on the disk: separators turned to '/', and every component that does
// not exist as written replaced by the entry of its folder that equals it without regard to case
// of A-Z. Components with no such entry are kept as written (a file about to be created).
std::string ResolvePathNoCase(const char* path);

// Drops every cached folder listing.
void ForgetDirectoryListings();

// Renames a file, replacing an existing file at to. False on failure.
bool RenameFile(const char* from, const char* to);
// Whether the path itself (not what it points to) is a symbolic link.
bool IsSymbolicLink(const char* path);
// Whether the path itself is a folder, not a symbolic link to one.
bool IsRealDirectory(const char* path);
// Removes an empty folder (not a symbolic link to one). False on failure.
bool RemoveEmptyDirectory(const char* path);
// Deletes a file (not a folder); a symbolic link is deleted itself, never what it points to.
// False on failure.
bool RemoveFile(const char* path);
// Copies a file, replacing an existing one at to. False on failure (a partial copy is deleted).
bool CopyDiskFile(const char* from, const char* to);

// Seconds and nanoseconds since 1970 as a Windows file time.
uint64_t UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds);

} // namespace platform
