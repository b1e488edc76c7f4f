// Mounting: data-path values, mount patterns and folder walks.
#include "core/io/files/file_system.h"

#include "platform/file/disk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Paths and patterns longer than this are not mounted.
constexpr int kMaxMountPath = 1024;

bool IsWildcard(char c) { return c == '*' || c == '?' || c == '>'; }

// A data folder must be a readable folder other than the root of the disk (which would put the
// whole disk into the game's name space).
bool IsMountableBase(const std::string& base)
{
    platform::SDiskEntry folder, root;
    std::vector<platform::SDiskEntry> entries;
    const std::string path = platform::ResolvePathNoCase(base.c_str());
    if (!platform::StatPath(path.c_str(), &folder) || !folder.isDirectory ||
        !platform::ListDirectory(path.c_str(), &entries)) {
        std::fprintf(stderr, "Data folder %s cannot be read; it is not mounted\n", base.c_str());
        return false;
    }
    if (platform::StatPath("/", &root) && root.device == folder.device && root.inode == folder.inode) {
        std::fprintf(stderr, "Data folder %s is the root of the disk; it is not mounted\n", base.c_str());
        return false;
    }
    return true;
}

} // namespace

void CFileSystem::MountDataPath(const char* dataPathValue)
{
    if (dataPathValue == nullptr)
        return;
    const std::string value = dataPathValue;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(';', start);
        if (end == std::string::npos)
            end = value.size();
        std::string item = value.substr(start, end - start);
        start = end + 1;

        const size_t wildcard = item.find_first_of("*?>");
        const size_t split = item.rfind('/', wildcard == std::string::npos ? std::string::npos : wildcard);
        if (split == std::string::npos)
            continue;
        std::string base = item.substr(0, split);
        std::string pattern = item.substr(split + 1);
        if (base.empty() || base[0] != '/' || base.find_first_of("*?<>") != std::string::npos || pattern.empty())
            continue;
        for (char& c : pattern)
            if (c == '/')
                c = '\\';
        if (!IsMountableBase(base))
            continue;
        MountPattern(base.c_str(), pattern.c_str());
    }
}

// One mount walk: the base and the folders already entered, each with the part of the pattern
// that was left there. A folder reached again with the same part left (a symbolic link back to
// it, or two ways through ">") has nothing new to offer, so a walk through any links ends.
struct CFileSystem::SMountWalk {
    std::string base;
    std::set<std::tuple<uint64_t, uint64_t, std::string>> entered;
};

void CFileSystem::MountPattern(const char* base, const char* pattern)
{
    if (TextLength(pattern) > kMaxMountPath)
        return;
    SMountWalk walk;
    walk.base = base;
    if (walk.base.empty() || (walk.base.back() != '/' && walk.base.back() != '\\'))
        walk.base += '/';
    MountFolder(walk, std::string(), pattern, 0);
}

void CFileSystem::MountFolder(SMountWalk& walk, const std::string& folder, const std::string& pattern, int depth)
{
    // The first component of what is left, and the rest after its separator.
    const size_t separator = pattern.find('\\');
    const std::string component = pattern.substr(0, separator);
    const bool last = separator == std::string::npos;
    const std::string rest = last ? std::string() : pattern.substr(separator + 1);
    if (folder.size() + pattern.size() > size_t(kMaxMountPath))
        return;

    if (std::find_if(component.begin(), component.end(), IsWildcard) == component.end()) {
        if (last)
            RegisterPath(walk.base.c_str(), (folder + component).c_str());
        else
            MountFolder(walk, folder + component + "\\", rest, depth);
        return;
    }
    if (depth >= kMaxMountDepth)
        return;
    const std::string path = platform::ResolvePathNoCase((walk.base + folder).c_str());
    platform::SDiskEntry self;
    if (!platform::StatPath(path.c_str(), &self) || !self.isDirectory)
        return;
    if (!walk.entered.emplace(self.device, self.inode, pattern).second)
        return;
    std::vector<platform::SDiskEntry> entries;
    if (!platform::ListDirectory(path.c_str(), &entries))
        return;

    // With ">" in the component, a folder can also be crossed by it: the part before each ">"
    // names the folder, and the pattern left inside starts with ">" again. Without it, "*" and
    // "?" match within this level only.
    std::string oneLevel = component;
    std::vector<std::pair<std::string, std::string>> crossings; // {folder pattern, pattern inside}
    for (size_t gt = component.find('>'); gt != std::string::npos; gt = component.find('>', gt + 1)) {
        crossings.emplace_back(component.substr(0, gt) + "*", ">" + pattern.substr(gt + 1));
        oneLevel[gt] = '*';
    }
    for (const platform::SDiskEntry& entry : entries) {
        // A backslash is a separator in the game's names: such an entry has no name there.
        if (entry.name.find('\\') != std::string::npos)
            continue;
        const std::string found = folder + entry.name;
        if (entry.isDirectory) {
            for (const auto& [named, inside] : crossings)
                if (WildcardMatch(entry.name.c_str(), named.c_str()))
                    MountFolder(walk, found + "\\", inside, depth + 1);
            if (!last && WildcardMatch(entry.name.c_str(), oneLevel.c_str()))
                MountFolder(walk, found + "\\", rest, depth + 1);
        } else if (last && WildcardMatch(entry.name.c_str(), oneLevel.c_str())) {
            RegisterPath(walk.base.c_str(), found.c_str());
        }
    }
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

} // namespace

bool WildcardMatch(const char* name, const char* pattern)
{
    if (name == nullptr || pattern == nullptr)
        return false;
    for (;;) {
        const char pc = *pattern;
        if (pc == '*' || pc == '>') {
            const char* run = pattern;
            while (*pattern == '*' || *pattern == '>')
                ++pattern;
            const bool acrossLevels = *run == '>' || pattern[-1] == '>';
            if (acrossLevels && *pattern == 0)
                return true;
            for (const char* s = name;; ++s) {
                if (WildcardMatch(s, pattern))
                    return true;
                if (*s == 0 || (!acrossLevels && IsSeparator(*s)))
                    return false;
            }
        }
        if (*name == 0)
            return pc == 0;
        if (pc == 0)
            return false;
        if (pc == '?') {
            if (IsSeparator(*name))
                return false;
        } else if (IsSeparator(pc)) {
            if (!IsSeparator(*name))
                return false;
        } else if (Upper(pc) != Upper(*name)) {
            return false;
        }
        ++name;
        ++pattern;
    }
}
