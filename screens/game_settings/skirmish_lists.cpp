/*
 * Turns searches over the game's files and one text file into lists of levels, script choices and
 * 16-byte keys. A level passes through the file system's record for its key, then the cache, which
 * reads the header once per key, and then the filters; scripts need no cache because the file
 * record already holds their name and header value. The text file is read whole first and parsed
 * afterwards, so the parser can be used on plain text alone. What cannot be found or read is left
 * out without an error, so a caller must cope with short or empty lists.
 */
#include "screens/game_settings/skirmish_lists.h"

#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/text/name_hash.h"
#include "core/text/resource_path.h"
#include "core/text/translation.h"
#include "script/modules/script_module.h"
#include "world/save/level_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kStringLevels = 4868; // "Levels\*.mis"
// Lines of the identifiers file are read up to this length.
constexpr size_t kLineLimit = 260;

// The file name without folder and extension.
std::string StemOf(const char* path)
{
    // A null path counts as empty. Only the last dot is cut: "Levels\a.b.mis" gives "a.b".
    std::string name = path != nullptr ? path : "";
    const size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    return name;
}

bool ParseKeyLine(const std::string& line, SKey16* out)
{
    unsigned d1 = 0, d2 = 0, d3 = 0, b[8] = {};
    char end = 0;
    // %c after the last field: text beyond the identifier makes the line no identifier.
    const int fields = std::sscanf(line.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &d1, &d2, &d3, &b[0], &b[1],
                                   &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &end);
    // A full identifier fills eleven fields. A twelfth means a character followed it, fewer mean
    // it broke off early; `out` is untouched in both cases.
    if (fields != 11)
        return false;
    const uint32_t words[3] = {d1, d2, d3};
    uint8_t* k = out->bytes;
    // The first field is stored lowest byte first: 01234567 becomes 67 45 23 01.
    for (int i = 0; i < 4; ++i)
        k[i] = uint8_t(words[0] >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        k[4 + i] = uint8_t(words[1] >> (8 * i));
        k[6 + i] = uint8_t(words[2] >> (8 * i));
    }
    // The last eight bytes keep their written order, unlike the three fields before them.
    for (int i = 0; i < 8; ++i)
        k[8 + i] = uint8_t(b[i]);
    return true;
}

} // namespace

void CLevelInfoCache::Reset(int32_t buckets)
{
    // Pointers returned by Get lead into this map, so none of them may be used after a reset.
    m_levels.RemoveAll();
    m_levels.InitHashTable(buckets);
}

const CLevelInfo* CLevelInfoCache::Get(const SKey16& key)
{
    if (const CLevelInfo* known = m_levels.Find(key))
        return known;
    // The header is read into a local first because `m_levels[key]` creates the entry. A failed
    // read thus leaves nothing in the cache, and the next call for that key tries the file again.
    CLevelInfo info;
    if (ReadLevelHeader(key.bytes, &info, 0) == 0)
        return nullptr;
    CLevelInfo& kept = m_levels[key];
    kept = info;
    return &kept;
}

std::vector<SLevelListEntry> ListSkirmishLevels(CLevelInfoCache& cache)
{
    std::vector<SLevelListEntry> levels;
    CRefString pattern;
    if (!LoadResourceString(kStringLevels, &pattern))
        pattern = "Levels\\*.mis";
    CFileSystem& files = FileSystem();
    CRefString found;
    const int handle = files.FindFirst(pattern.GetText(), &found);
    if (handle < 0)
        return levels;
    // `more` starts at 0 so that the file FindFirst already delivered is handled before FindNext
    // is asked; each `continue` still moves on to the next file.
    for (int more = 0; more >= 0; more = files.FindNext(handle, &found)) {
        if (std::strchr(found.GetText(), '!') != nullptr)
            continue;
        SFileInfo info;
        // The key is what the cache and the list entry go by, so a file without one cannot be
        // listed.
        if (files.FindFile(found.GetText(), &info) == nullptr || !info.hasKey)
            continue;
        const CLevelInfo* level = cache.Get(info.key);
        if (level == nullptr || level->CountUsedSlots() <= 1)
            continue;
        SLevelListEntry entry;
        entry.key = info.key;
        entry.name = !level->name.empty() ? CRefWString(Translate(level->name.c_str()))
                                          : ToWideString(StemOf(found.GetText()).c_str());
        levels.push_back(entry);
    }
    files.FindClose(handle);
    // The comparison goes by code unit, so "Zoo" comes before "abc"; levels of equal name keep the
    // order in which they were found.
    std::stable_sort(levels.begin(), levels.end(), [](const SLevelListEntry& a, const SLevelListEntry& b) {
        return std::u16string_view(a.name.GetText()) < std::u16string_view(b.name.GetText());
    });
    return levels;
}

std::vector<SKey16> ParseGameTypeKeys(const std::string& text)
{
    std::vector<SKey16> keys;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // Only the part examined is cut to the limit. `at` moves past the real line end, so the
        // rest of a 300-character line is dropped and not read as a line of its own.
        std::string line = text.substr(at, std::min(end - at, kLineLimit));
        at = end + 1;
        const size_t first = line.find_first_not_of(" \t\r\n");
        if (first == std::string::npos)
            continue;
        const size_t last = line.find_last_not_of(" \t\r\n");
        line = line.substr(first, last - first + 1);
        SKey16 key;
        if (ParseKeyLine(line, &key))
            keys.push_back(key);
    }
    return keys;
}

std::vector<SKey16> LoadGameTypeGuids(uint32_t stringId)
{
    CRefString path;
    FormatResourcePath(&path, stringId, "");
    CFileStream file;
    if (file.Open(path.GetText(), kStreamRead) == 0 || !file.IsGood())
        return {};
    std::string text;
    char block[4096];
    for (;;) {
        int got = 0;
        file.ReadCounted(block, sizeof block, &got);
        if (got <= 0)
            break;
        // A block that is not full ends the file. 256 full blocks are exactly the limit, so a
        // 257th stops the reading; the text read until then is still parsed.
        text.append(block, size_t(got));
        // A file of identifiers is short; a huge one is no such file.
        if (got < int(sizeof block) || text.size() > (1u << 20))
            break;
    }
    return ParseGameTypeKeys(text);
}

std::vector<SScriptChoice> ListScriptChoices(const char* pattern, int64_t headerValue)
{
    std::vector<SScriptChoice> choices;
    CFileSystem& files = FileSystem();
    CRefString found;
    const int handle = files.FindFirst(pattern, &found);
    if (handle < 0)
        return choices;
    for (int more = 0; more >= 0; more = files.FindNext(handle, &found)) {
        SFileInfo info;
        if (files.FindFile(found.GetText(), &info) == nullptr || ScriptModuleExists(found.GetText()) == 0)
            continue;
        if (headerValue != -1 && int64_t(info.value) != headerValue)
            continue;
        SScriptChoice choice;
        choice.file = found;
        if (info.hasKey)
            choice.key = info.key;
        choice.name = !info.name.IsEmpty() ? CRefWString(Translate(info.name.GetText()))
                                           : ToWideString(StemOf(found.GetText()).c_str());
        // Inserting at the upper bound keeps the list sorted as it grows and puts a new entry
        // behind those with an equal name.
        const auto at = std::upper_bound(choices.begin(), choices.end(), choice,
                                         [](const SScriptChoice& a, const SScriptChoice& b) {
                                             return CompareNoCase(a.file.GetText(), b.file.GetText()) < 0;
                                         });
        choices.insert(at, choice);
    }
    files.FindClose(handle);
    return choices;
}
