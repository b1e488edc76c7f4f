#pragma once
// The lists the game settings screen is built from: the skirmish levels (every "Levels\*.mis"
// without "!" in its name whose header reads and that has more than one used start, sorted by
// display name) with the cache of their level information by file key; the official game-type
// identifiers of "Parameters\gamescripts.txt"; and the compiled scripts of a folder (computer
// players, game types) with their display names and keys, sorted by file name.

#include "core/containers/hash_map.h"
#include "core/text/ref_string.h"
#include "world/save/level_info.h"

#include <cstdint>
#include <string>
#include <vector>

// The level information of levels by their file key, read from a level's header on first use.
class CLevelInfoCache {
public:
    // Empties the cache and gives it the bucket count.
    void Reset(int32_t buckets);
    // The level's information: from the cache, or read from its header and kept; null when the
    // header cannot be read.
    const CLevelInfo* Get(const SKey16& key);
    int32_t Count() const { return m_levels.GetCount(); }

private:
    CHashMap<SKey16, CLevelInfo> m_levels{17, 10};
};

struct SLevelListEntry {
    CRefWString name;
    SKey16 key{};
};
// The skirmish levels in display order (their information enters the cache).
std::vector<SLevelListEntry> ListSkirmishLevels(CLevelInfoCache& cache);

// The identifiers of the official game types: one per line of the text, blanks, tabs and line
// ends trimmed at both ends, in the form 01234567-89ab-cdef-0123-456789abcdef (each field
// little-endian as the bytes of the key); lines that do not hold all eleven fields are skipped.
std::vector<SKey16> ParseGameTypeKeys(const std::string& text);
// The identifiers of the file of a string-table id ("Parameters\gamescripts.txt"); none when it
// cannot be read.
std::vector<SKey16> LoadGameTypeGuids(uint32_t stringId);

// A compiled script of a folder: its file's name, key and display text (the translation of the
// name in its file header, or the file name without folder and extension).
struct SScriptChoice {
    CRefString file;
    SKey16 key{};
    CRefWString name;
};
// The script modules matching a pattern, whose header value is `headerValue` unless that is -1,
// sorted by file name without regard to case (equal names keep their order).
std::vector<SScriptChoice> ListScriptChoices(const char* pattern, int64_t headerValue);
