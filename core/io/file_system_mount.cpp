// Mounting: data-path values, mount patterns and folder walks.
#include "core/io/file_system.h"

#include "platform/file/disk.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Paths and patterns longer than this are not mounted (a folder loop through links ends here).
constexpr int kMaxMountPath = 1024;

bool IsWildcard(char c) { return c == '*' || c == '?' || c == '>'; }

} // namespace

// Cuts the value at ';' and mounts the items in their order, each as an absolute base folder plus
// a pattern. An item that fails one of the tests below is skipped and the others still go through.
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
        // MountPattern looks for '\\' alone, so a '/' left in the pattern would hide the border
        // between two components.
        for (char& c : pattern)
            if (c == '/')
                c = '\\';
        MountPattern(base.c_str(), pattern.c_str());
    }
}

// Resolves the leftmost component that has a wildcard and comes back here through MountDirectory
// for each match, until no wildcard is left and the path is registered. For "maps\a*\b?.tex"
// directory is "maps\", component "a*" and rest "\b?.tex"; a folder "a1" then leads to a call with
// "maps\a1\b?.tex".
void CFileSystem::MountPattern(const char* base, const char* pattern)
{
    const int length = TextLength(pattern);
    if (length > kMaxMountPath)
        return;
    int first = -1;
    for (int i = 0; i < length; ++i)
        if (IsWildcard(pattern[i])) {
            first = i;
            break;
        }
    if (first < 0) {
        RegisterPath(base, pattern);
        return;
    }
    // rest: from the first separator after the wildcard; the cut pattern is split at its last
    // separator into directory and component.
    int cut = length;
    for (int i = first; i < length; ++i)
        if (pattern[i] == '\\') {
            cut = i;
            break;
        }
    const CRefString rest(pattern + cut);
    int lastSeparator = -1;
    for (int i = 0; i < cut; ++i)
        if (pattern[i] == '\\')
            lastSeparator = i;
    const CRefString directory(pattern, lastSeparator + 1);
    std::string component(pattern + lastSeparator + 1, pattern + cut);

    // '>' also reaches into subfolders. For ">.tex" the call in the loop visits the folders with
    // rest "\>.tex", so "sub" continues as "sub\>.tex"; then '>' becomes '*' and the call after
    // the loop takes "*.tex" in this folder. Deeper paths are therefore registered before this
    // folder's own.
    for (size_t gt = component.find('>'); gt != std::string::npos; gt = component.find('>', gt + 1)) {
        const std::string before = component.substr(0, gt) + "*";
        const std::string after = "\\>" + component.substr(gt + 1) + rest.GetText();
        MountDirectory(base, directory, CRefString(before.c_str()), CRefString(after.c_str()));
        component[gt] = '*';
    }
    MountDirectory(base, directory, CRefString(component.c_str()), rest);
}

void CFileSystem::MountDirectory(const char* base, const CRefString& directory, const CRefString& component,
                                 const CRefString& rest)
{
    std::string folder = base;
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        folder += '/';
    folder += directory.GetText();
    std::vector<platform::SDiskEntry> entries;
    if (!platform::ListDirectory(platform::ResolvePathNoCase(folder.c_str()).c_str(), &entries))
        return;
    for (const platform::SDiskEntry& entry : entries) {
        // More components follow: only a folder can hold them.
        if (!rest.IsEmpty() && !entry.isDirectory)
            continue;
        if (!WildcardMatch(entry.name.c_str(), component.GetText()))
            continue;
        // directory is empty or ends in a separator and rest is empty or begins with one, so the
        // three parts join without adding any.
        std::string next = directory.GetText();
        next += entry.name;
        next += rest.GetText();
        MountPattern(base, next.c_str());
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
            // Tries the remaining pattern at each position, the end of the name included, so a run
            // can stand for nothing. A '*' gives up at a separator: "*.tex" refuses "a\b.tex",
            // which ">.tex" accepts.
            for (const char* s = name;; ++s) {
                if (WildcardMatch(s, pattern))
                    return true;
                if (*s == 0 || (!acrossLevels && IsSeparator(*s)))
                    return false;
            }
        }
        // Tested after the wildcard run, so that a used-up name still matches a trailing '*', as
        // "a" does "a*".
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
