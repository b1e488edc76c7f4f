/*
 * Keeps a table of names and leads each one to the physical file that holds its data. RegisterPath
 * reads a file's header, and an archive's directory, and hands the names to Enter, which decides
 * by file time which version gets a name. Lookups go through ResolvePhysical, which follows links
 * by name or by key. The name table, key table, physical list and path index refer to one another
 * and must change in step. Files committed in the background wait in a queue until SettleWrites
 * registers them, so lookups and removals settle first.
 */
#include "core/io/files/file_system.h"

#include "core/app/program_context.h"
#include "core/io/files/archive.h"
#include "core/io/saved/file_header.h"
#include "core/io/saved/guid_text.h"
#include "core/io/streams/stream_source.h"
#include "platform/file/disk.h"
#include "platform/file/disk_commits.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Links are followed this deep; a longer chain (or a cycle) resolves to nothing.
constexpr int kMaxLinkDepth = 16;

// The string must not be empty, since the last character is read unchecked; callers test IsEmpty
// first.
bool EndsWithSeparator(const CRefString& s)
{
    const char last = s.GetAt(s.GetLength() - 1);
    return last == '/' || last == '\\';
}

// The name under which Enter keeps a version that lost its own name to another key.
CRefString KeyName(const SKey16& key)
{
    CRefString text;
    GuidToText(&text, key.bytes);
    CRefString name(">");
    name += text;
    return name;
}

SKey16 ToKey16(const FileKey& key)
{
    SKey16 out;
    std::memcpy(out.bytes, key.data(), 16);
    return out;
}

} // namespace

// The cursor counts nodes instead of holding a pointer, so each call walks the chain again from
// its head. With two nodes in bucket 5, (5,0) gives the first and becomes (5,1), then the second
// and (5,2); the next call finds the chain used up and goes on at (6,0).
const CFileNameTable::SNode* CFileNameTable::Next(int32_t* bucket, int32_t* position) const
{
    if (m_buckets == nullptr)
        return nullptr;
    while (*bucket < m_bucketCount) {
        const SNode* node = m_buckets[*bucket];
        for (int32_t i = 0; node != nullptr && i < *position; ++i)
            node = node->next;
        if (node != nullptr) {
            ++*position;
            return node;
        }
        ++*bucket;
        *position = 0;
    }
    return nullptr;
}

CFileSystem::CFileSystem() : m_keys(17, 10), m_physicalByPath(199, 10)
{
    // Sized for some tens of thousands of names (loose files and archive members) with short
    // chains; keys are far fewer (levels, saved games, archives).
    m_names.InitHashTable(4099);
    m_keys.InitHashTable(509);
}

// The program's parts may be gone at its end: the commits are waited for, not registered.
CFileSystem::~CFileSystem()
{
    if (m_commits != nullptr)
        m_commits->Settle();
}

void CFileSystem::CommitInBackground(platform::CNativeFile& file, std::string temp, std::string target,
                                     const char* name)
{
    if (m_commits == nullptr)
        m_commits = std::make_unique<platform::CDiskCommits>();
    // Queued with the output folder of this moment; SettleWrites pairs queue and results by
    // position, so each commit needs exactly one entry here.
    m_committing.emplace_back(m_outputPath, CRefString(name));
    m_commits->Commit(file, std::move(temp), std::move(target), name);
}

void CFileSystem::SettleWrites()
{
    if (m_commits == nullptr)
        return;
    for (const platform::CDiskCommits::SFinished& done : m_commits->Settle()) {
        // The entry leaves the queue before RegisterPath runs, because that can come back here
        // through Unregister when an archive's directory is unreadable.
        const auto [base, name] = std::move(m_committing.front());
        m_committing.pop_front();
        if (done.good) {
            RegisterPath(base.GetText(), name.GetText());
        } else {
            std::fprintf(stderr, "File %s could not be written to the disk; its earlier version stays\n",
                         done.tag.c_str());
            std::fflush(stderr);
        }
    }
}

void CFileSystem::Reset()
{
    // Settled before the tables are emptied, or a late commit would register its name in the
    // cleared file system.
    SettleWrites();
    m_names.RemoveAll();
    m_keys.RemoveAll();
    m_physicalByPath.RemoveAll();
    m_physical.clear();
    m_searches.clear();
    m_outputPath.Empty();
}

void CFileSystem::SetOutputPath(const char* path)
{
    SettleWrites();
    m_outputPath = path != nullptr ? path : "";
    // An empty path stays empty: with a separator added it would name the root of the disk instead
    // of no output folder.
    if (!m_outputPath.IsEmpty() && !EndsWithSeparator(m_outputPath))
        m_outputPath += '/';
}

// Null for an index out of range, such as the -1 of a fresh SFileInfo. The pointer leads into a
// vector, so a later registration may invalidate it.
const SPhysicalFile* CFileSystem::GetPhysicalFile(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_physical.size()) ? &m_physical[index] : nullptr;
}

void CFileSystem::RegisterProgram(const char* programFileName, const char* displayName, const char* productKeyText,
                                  uint32_t programValue, const char* programPath)
{
    SFileInfo info;
    info.name = displayName != nullptr ? displayName : "";
    info.value = programValue;
    info.hasKey = true;
    TextToGuid(info.key.bytes, productKeyText);
    bool appended;
    info.physicalIndex = FindOrAddPhysical(programPath != nullptr ? programPath : "", 0, &appended);
    // Enter is bypassed, so the program takes the name whatever the time of its former holder.
    // With time 0 it gives way to any later file with a real time.
    RemoveName(programFileName);
    Put(CRefString(programFileName), info);
}

int32_t CFileSystem::FindOrAddPhysical(const char* path, uint64_t time, bool* appended)
{
    *appended = false;
    if (const int32_t* index = m_physicalByPath.Find(path))
        return *index;
    const int32_t index = static_cast<int32_t>(m_physical.size());
    m_physical.push_back(SPhysicalFile{CRefString(path), time});
    m_physicalByPath.SetAt(CRefString(path), index);
    *appended = true;
    return index;
}

// Allowed only straight after an append whose file Enter refused: no name holds the index yet, and
// no other index shifts.
void CFileSystem::DropLastPhysical()
{
    // The map entry goes first, as its key is read from the element about to be popped.
    m_physicalByPath.RemoveKey(m_physical.back().path);
    m_physical.pop_back();
}

// Compares no times; Enter has decided before it calls this. The key then leads to this name.
void CFileSystem::Put(const CRefString& name, const SFileInfo& file)
{
    m_names.SetAt(name, file);
    if (file.hasKey)
        m_keys.SetAt(file.key, name);
}

// The physical entry stays, since other names may hold its index.
void CFileSystem::RemoveName(const char* name)
{
    const SFileInfo* info = m_names.Find(name);
    if (info == nullptr)
        return;
    // The key entry goes only when it leads to this name (another version may own it).
    if (info->hasKey) {
        const CRefString* keyName = m_keys.Find(info->key);
        if (keyName != nullptr && EqualsNoCase(*keyName, name))
            m_keys.RemoveKey(info->key);
    }
    // Comes after the key entry, because info points into the node freed here.
    m_names.RemoveKey(name);
    if (m_names.IsEmpty())
        m_names.RemoveAll();
    if (m_keys.IsEmpty())
        m_keys.RemoveAll();
}

// Names are copied first and removed afterwards, since removal would free nodes under the running
// walk.
void CFileSystem::RemoveNamesOfPhysical(int32_t index)
{
    std::vector<CRefString> doomed;
    m_names.ForEach([&](const CRefString& name, const SFileInfo& info) {
        if (info.physicalIndex == index)
            doomed.push_back(name);
    });
    for (const CRefString& name : doomed)
        RemoveName(name.GetText());
}

// Suppose the keys differ. A file of time 200 meeting one of time 100 takes the name, and the old
// one moves to ">" and its key. A file of time 100 meeting one of time 200 goes under ">" and its
// own key, unless a file at least as new is already there. True means the file was entered under
// one of the two names.
bool CFileSystem::Enter(const char* name, const SFileInfo& file)
{
    const uint64_t time = m_physical[file.physicalIndex].time;
    SFileInfo* existing = m_names.Find(name);
    if (existing == nullptr) {
        Put(CRefString(name), file);
        return true;
    }
    if (time > m_physical[existing->physicalIndex].time) {
        // Copied because RemoveName frees the node that existing points to.
        const SFileInfo old = *existing;
        const CRefString oldName = *m_names.FindName(name); // keeps the registered spelling
        RemoveName(name);
        // Without two different keys the older version has no name of its own left and is dropped.
        if (old.hasKey && file.hasKey && !(old.key == file.key))
            Put(KeyName(old.key), old);
        Put(oldName, file);
        return true;
    }
    if (!file.hasKey || !existing->hasKey || existing->key == file.key)
        return false;
    const CRefString keyName = KeyName(file.key);
    if (const SFileInfo* other = m_names.Find(keyName.GetText()))
        if (m_physical[other->physicalIndex].time >= time)
            return false;
    Put(keyName, file);
    return true;
}

// A missing path or a folder is passed over silently.
void CFileSystem::RegisterPath(const char* base, const char* relativePath)
{
    CRefString joined(base);
    if (!joined.IsEmpty() && !EndsWithSeparator(joined))
        joined += '/';
    joined += relativePath;
    const std::string path = platform::ResolvePathNoCase(joined.GetText());
    platform::SDiskEntry disk;
    if (!platform::StatPath(path.c_str(), &disk) || disk.isDirectory)
        return;

    // A file registered again (rewritten, or mounted twice) first loses every name it gave.
    if (const int32_t* known = m_physicalByPath.Find(path.c_str()))
        RemoveNamesOfPhysical(*known);

    CFileStreamSource source(path);
    SFileHeader header;
    if (ReadFileHeader(source, &header) == EHeaderRead::Refused)
        return;

    SFileInfo info;
    info.flags = header.flags;
    info.offset = header.dataOffset;
    // -1 marks a loose file; GetLooseFilePath and Unregister tell it from an archive member by
    // this.
    info.size = -1;
    info.name = header.name.c_str();
    info.value = header.value;
    info.hasKey = header.hasKey;
    if (header.hasKey)
        info.key = ToKey16(header.key);
    bool appended;
    const bool isLink = (header.flags & kFileLink) != 0;
    // For a link the entry holds the target's name or key text instead of a disk path, and
    // ResolvePhysical reads it back from there.
    info.physicalIndex = FindOrAddPhysical(isLink ? header.link.c_str() : path.c_str(), disk.time, &appended);
    // Enter appends no physical entries, so one appended just above is still the last and can be
    // dropped.
    if (!Enter(relativePath, info)) {
        if (appended)
            DropLastPhysical();
        return;
    }
    if (header.value != kArchiveValue || isLink)
        return;

    SArchiveDirectory directory;
    if (!ReadArchiveDirectory(source, header, &directory)) {
        Unregister(relativePath);
        return;
    }
    const int32_t archiveIndex = info.physicalIndex;
    // Set before the loop, because Enter reads a member's time through this entry. The archive's
    // own name has already competed with the disk time.
    m_physical[archiveIndex].time = directory.time;
    for (const SArchiveMember& m : directory.members) {
        SFileInfo member;
        member.flags = m.flags;
        member.offset = m.offset;
        member.size = m.size;
        member.name = m.displayName.c_str();
        member.value = m.value;
        member.hasKey = m.hasKey;
        if (m.hasKey)
            member.key = ToKey16(m.key);
        // Members share the archive's index, with their own offset and size; a link member gets
        // its target's entry below.
        member.physicalIndex = archiveIndex;
        bool linkAppended = false;
        if ((m.flags & kFileLink) != 0)
            member.physicalIndex = FindOrAddPhysical(m.link.c_str(), directory.time, &linkAppended);
        if (!Enter(m.name.c_str(), member) && linkAppended)
            DropLastPhysical();
    }
}

void CFileSystem::Unregister(const char* name)
{
    // Otherwise a commit still waiting could register the name again after its removal.
    SettleWrites();
    const SFileInfo* info = m_names.Find(name);
    if (info == nullptr)
        return;
    // Only a loose archive owns the names of its physical file; a member that happens to carry
    // the archive value shares the outer archive's entry.
    if (info->value == kArchiveValue && info->size == -1 && (info->flags & kFileLink) == 0)
        RemoveNamesOfPhysical(info->physicalIndex);
    // For an archive the name is already gone and this finds nothing; info must not be read any
    // more by then.
    RemoveName(name);
}

// Calls itself once per link and fills *out only at the final file, so a failed lookup leaves it
// untouched.
const SPhysicalFile* CFileSystem::ResolvePhysical(const char* name, SFileInfo* out, int depth) const
{
    const SFileInfo* info = m_names.Find(name != nullptr ? name : "");
    // The name asked for has depth 0, so a chain of 16 links still resolves and a 17th link gives
    // null.
    if (info == nullptr || depth > kMaxLinkDepth)
        return nullptr;
    const SPhysicalFile& physical = m_physical[info->physicalIndex];
    if ((info->flags & kFileLink) == 0) {
        if (out != nullptr)
            *out = *info;
        return &physical;
    }
    const char* target = physical.path.GetText();
    if (target[0] == '>') {
        SKey16 key;
        if (!TextToGuid(key.bytes, target + 1))
            return nullptr;
        // A link by key follows the key to whichever name holds it now, so it survives a change of
        // name.
        const CRefString* keyName = m_keys.Find(key);
        return keyName != nullptr ? ResolvePhysical(keyName->GetText(), out, depth + 1) : nullptr;
    }
    return ResolvePhysical(target, out, depth + 1);
}

const char* CFileSystem::FindFile(const char* name, SFileInfo* out) const
{
    SettleBeforeLookup();
    const SPhysicalFile* physical = ResolvePhysical(name, out, 0);
    return physical != nullptr ? physical->path.GetText() : nullptr;
}

// A result of 0 does not prove the name missing, as the program's own file also has time 0.
uint64_t CFileSystem::GetFileTime(const char* name) const
{
    SettleBeforeLookup();
    const SPhysicalFile* physical = ResolvePhysical(name, nullptr, 0);
    return physical != nullptr ? physical->time : 0;
}

void CFileSystem::GetNameByKey(CRefString* out, const uint8_t key[16]) const
{
    SettleBeforeLookup();
    SKey16 k;
    std::memcpy(k.bytes, key, 16);
    const CRefString* name = m_keys.Find(k);
    *out = name != nullptr ? *name : CRefString();
}

void CFileSystem::GetLooseFilePath(CRefString* out, const char* name) const
{
    SFileInfo info;
    // The path is tested too, because info keeps its default size of -1 when nothing is found.
    const char* path = FindFile(name, &info);
    *out = (path != nullptr && info.size == -1) ? path : "";
}

namespace {
// Nothing bound: the program's own instance, made on first use, is the service.
const TServiceSlot<CFileSystem> g_fileSystemSlot{"CFileSystem", nullptr,
                                                 TServiceSlot<CFileSystem>::Default::IsTheService};
} // namespace

// The binding is looked up on each call, so a bound file system takes precedence even after the
// static one exists. That one is built at the first call without a binding and destroyed at
// program exit.
CFileSystem& FileSystem()
{
    if (CFileSystem* bound = g_fileSystemSlot.Find())
        return *bound;
    static CFileSystem instance;
    return instance;
}
