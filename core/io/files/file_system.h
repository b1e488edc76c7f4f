#pragma once
// CFileSystem: one flat name space of files, independent of where the bytes lie: loose files
// under data folders, members of ".wd" archives, files the program wrote into its output folder,
// and the program itself. A name is a relative path with backslashes ("Levels\Moon.lnd") and is
// matched without regard to case. Every file opened for reading is found through FindFile; files
// the program writes go to the output folder and are registered again when closed.
//
// When several sources offer one name, the one whose physical file is newer wins (64-bit Windows
// file times: a loose file's last-write time, an archive's directory time); with equal times the
// one registered first stays. An older version that carries a different identity key stays
// reachable as ">" + the key's text, and every key leads to the name of the newest file with it.
//
// Depends on the streams, the file header and archive reader (core/io) and the disk layer
// (platform/file/disk.h). Not locked: used by the main and the game thread under the frame
// semaphore only.

#include "core/containers/hash_map.h"
#include "core/text/ref_string.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class CDiskCommits;
class CNativeFile;
} // namespace platform

// The value of a name, and the result record of a lookup.
struct SFileInfo {
    uint32_t flags = 0; // header or directory-entry flag bits; kFileLink marks a link
    int32_t offset = 0; // where the data starts in the physical file
    int32_t size = -1;  // bytes in the physical file for archive members; -1 for loose files
    CRefString name;    // display name from the header or entry
    uint32_t value = 0; // kind and version from the header or entry
    bool hasKey = false;
    SKey16 key{};
    int32_t physicalIndex = -1; // the file that holds the data; for a link, the link target

    const SKey16* GetKey() const { return hasKey ? &key : nullptr; }
    // Whether the file was described by a header or a directory entry (not a bare loose file).
    bool HasHeaderInfo() const { return offset != 0 || size != -1 || flags != 0; }
};

// A file of the disk (or a link target) that names point into. Entries are never removed, so
// indices stay valid while the program runs.
struct SPhysicalFile {
    CRefString path;   // the full disk path; for a link target the target's name or ">" + key
    uint64_t time = 0; // Windows file time; 0 for the program itself
};

// The name table: names (case ignored) to file infos, with a resumable walk for searches.
class CFileNameTable : public CHashMap<CRefString, SFileInfo> {
public:
    CFileNameTable() : CHashMap(17, 10) {}
    // The entry at (bucket, position in its chain) or the next one after it; advances the
    // cursor past the entry returned. Null when the walk is over. Removing names during a walk
    // may skip or repeat names but never reads freed nodes.
    const SNode* Next(int32_t* bucket, int32_t* position) const;
    // The name as it was registered (its spelling), or null.
    const CRefString* FindName(const char* name) const
    {
        const SNode* node = FindNode(name);
        return node != nullptr ? &node->key : nullptr;
    }
};

class CFileSystem {
public:
    // Builds the empty file system; Configure or the setters mount it.
    CFileSystem();
    CFileSystem(const CFileSystem&) = delete;
    CFileSystem& operator=(const CFileSystem&) = delete;
    ~CFileSystem();

    // Empties every table (the physical list too) and forgets the output path.
    void Reset();

    // The output folder; a separator is appended when missing. Empty: no output folder, and
    // nothing can be written.
    void SetOutputPath(const char* path);
    const CRefString& GetOutputPath() const { return m_outputPath; }

    // Mounts every item of a data-path value: items separated by ";", each an absolute base
    // folder followed by "/" and a mount pattern (the base ends at the last "/" before the
    // pattern's first "*", "?" or ">"; without those, at the last "/"). Items with a relative
    // base, or a base holding "*", "?", "<" or ">", are skipped. A base that is the root of the
    // disk, or a folder that cannot be read, is refused with a message on the terminal.
    void MountDataPath(const char* dataPathValue);

    // Registers the program's own file under programFileName with its key (parsed from
    // productKeyText) and value; the physical entry is programPath with time 0.
    void RegisterProgram(const char* programFileName, const char* displayName, const char* productKeyText,
                         uint32_t programValue, const char* programPath);

    // The disk path of the file holding the named file's data, following links; null when the
    // name is not registered. Fills *out (when given) with the file's (the link target's) info.
    // The text stays valid while the file system lives.
    const char* FindFile(const char* name, SFileInfo* out) const;
    // Time of the physical file holding the named file, following links; 0 when not registered.
    uint64_t GetFileTime(const char* name) const;
    // The name registered for the key, or the empty string.
    void GetNameByKey(CRefString* out, const uint8_t key[16]) const;
    // The full disk path of a registered file that is not an archive member, else "".
    void GetLooseFilePath(CRefString* out, const char* name) const;

    // Registers base + "\" + relativePath under relativePath (and an archive's members).
    // Registering a path again first drops every name it provided.
    void RegisterPath(const char* base, const char* relativePath);
    // Registers every file under base whose relative path matches the pattern: "*" and "?"
    // match within one folder level, ">" any run of characters across levels. Names found on
    // the disk are names, never patterns, whatever characters they hold. The walk enters a
    // folder (reached through symbolic links or not) once per part of the pattern left, and
    // goes at most kMaxMountDepth folders deep.
    void MountPattern(const char* base, const char* pattern);
    static constexpr int kMaxMountDepth = 32;
    // Removes the name and its key entry; for an archive also every name registered from it.
    void Unregister(const char* name);

    // Searches over the registered names (in table order, not sorted): FindFirst returns a
    // handle >= 0 with the first match, or -1 (and no open search) when nothing matches.
    // FindNext: 0 with the next match, -1 when exhausted, -2 for a bad or closed handle.
    // FindClose: -1, or -2 for a bad handle.
    int FindFirst(const char* pattern, CRefString* name);
    int FindNext(int handle, CRefString* name);
    int FindClose(int handle);
    // The number of search slots in use or kept (for tests: a failed search keeps none).
    int GetSearchSlotCount() const { return static_cast<int>(m_searches.size()); }

    // A name made from a pattern of fixed characters and "?" placeholders that no registered
    // file has: one past the greatest number in use. 1, or 0 (out emptied) when every name the
    // pattern can make is taken.
    int MakeUniqueName(CRefString* out, const char* pattern) const;

    int32_t GetNameCount() const { return m_names.GetCount(); }
    const SPhysicalFile* GetPhysicalFile(int32_t index) const;

    // Written files finished in the background (CFileStream::SetCommitInBackground): the file
    // open in `file` (left closed), written as `temp`, replaces `target` once it reached the disk,
    // and is then registered under `name` of the output folder. Until it is settled the name may
    // still lead to the earlier version; every lookup of the file system settles first.
    void CommitInBackground(platform::CNativeFile& file, std::string temp, std::string target, const char* name);
    // Waits for the background commits and registers the files they wrote; a commit that failed
    // left the earlier version of its file and is reported on the terminal.
    void SettleWrites();

private:
    struct SSearch {
        CRefString pattern;
        int32_t state = 0; // kSearchOpen, kSearchExhausted or kSearchClosed
        int32_t bucket = 0;
        int32_t position = 0;
    };

    struct SMountWalk;
    // Mounts what `pattern` (the part of the pattern left) matches in the folder base + folder.
    void MountFolder(SMountWalk& walk, const std::string& folder, const std::string& pattern, int depth);
    // Index of the physical entry with path (case ignored), appended with time when missing.
    // *appended tells whether it was appended.
    int32_t FindOrAddPhysical(const char* path, uint64_t time, bool* appended);
    void DropLastPhysical();
    // Enters a file under name by the precedence rules; false when it was dropped.
    bool Enter(const char* name, const SFileInfo& file);
    void Put(const CRefString& name, const SFileInfo& file);
    // Removes a name and the key entry that leads to it.
    void RemoveName(const char* name);
    void RemoveNamesOfPhysical(int32_t index);
    const char* Resolve(const char* name, SFileInfo* out, int depth) const;
    // Settles the background commits before a lookup: what was written is what the lookup finds.
    void SettleBeforeLookup() const
    {
        if (!m_committing.empty())
            const_cast<CFileSystem*>(this)->SettleWrites();
    }
    // The physical entry of a name, following links; null when not registered.
    const SPhysicalFile* ResolvePhysical(const char* name, SFileInfo* out, int depth) const;

    CFileNameTable m_names;
    CHashMap<SKey16, CRefString> m_keys;
    std::vector<SPhysicalFile> m_physical;
    CHashMap<CRefString, int32_t> m_physicalByPath;
    std::vector<SSearch> m_searches;
    CRefString m_outputPath;
    // Background commits (made at the first) and the output folder and name of each one queued
    // and not yet settled, in order.
    std::unique_ptr<platform::CDiskCommits> m_commits;
    std::deque<std::pair<CRefString, CRefString>> m_committing;
};

// True when name matches pattern: letters compared without regard to case, "\" and "/" equal;
// "?" one character that is not a separator; "*" any run within one folder level; ">" any run
// across levels. A run of "*" and ">" acts as ">" when it begins or ends with ">".
bool WildcardMatch(const char* name, const char* pattern);

// The program's file system: the one bound in the program's context (a test binds a file system
// of its own), else the program's one instance.
CFileSystem& FileSystem();
