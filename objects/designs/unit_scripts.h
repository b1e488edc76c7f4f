#pragma once
// Unit scripts: the compiled script module that drives a commandable object. Every unit class
// has a default script, found by a key made from a script kind and a variant (computer players'
// units use the other variant); the designer screens list the unit scripts that suit a class and
// the option rows of a chosen script.
//
// Depends on the file system (core/io) for the script files and their header values (a script
// file's header value is its script kind), and on the script runtime through
// unit_script_source.h.

#include <cstdint>
#include <vector>

#include "core/containers/hash_map.h"
#include "core/containers/string_array.h"
#include "core/text/ref_string.h"

class CFileSystem;
class CGameObject;
class CUnitDesign;

// The key of a default unit script: four 32-bit little-endian words
// {0xC7C7C7C7, 0x20012001, 0, kind << 24 | variant byte << 16}.
SKey16 MakeUnitScriptKey(uint8_t kind, uint8_t variantByte);

// The default unit script of a class. The variant byte of the key is 0 when `variant` is set and
// 1 when it is clear.
void GetDefaultUnitScriptKey(uint32_t classId, bool armed, bool flying, SKey16* out, int variant);
void GetDefaultScriptKeyForObject(CGameObject* object, SKey16* out, int variant);
void GetDefaultScriptKeyForDesign(const CUnitDesign& design, SKey16* out, int variant);

// Whether a unit script declared for `scriptKind` suits objects of the class.
bool IsScriptKindForClass(uint32_t classId, int32_t scriptKind, bool armed, bool flying);
bool IsScriptForObject(CGameObject* object, int32_t scriptKind);
// The same with the kind taken from the script file's header value; false without object or
// without a file of that key.
bool IsScriptFileForObject(CGameObject* object, const SKey16& key, CFileSystem* fileSystem = nullptr);

// The unit scripts ("Scripts\Units\*.qso") that read as compiled modules, in the file system's
// order: their keys (all zero for a file without key), display names (the header's name, else
// the file name) and script kinds.
void ListUnitScriptKeys(std::vector<SKey16>* keys, CFileSystem* fileSystem = nullptr);
void ListUnitScripts(std::vector<SKey16>* keys, CWStringArray* names, std::vector<int32_t>* kinds,
                     CFileSystem* fileSystem = nullptr);
// The unit scripts that suit a class, the default script (when listed) first.
void ListScriptsForUnit(uint32_t classId, bool armed, bool flying, int variant, std::vector<SKey16>* keys,
                        CWStringArray* names, CFileSystem* fileSystem = nullptr);

// One choice of an option row, and a row: a script command number with its choices.
struct SScriptOptionItem {
    CRefWString text;
    int32_t data = -1;
    CRefWString hint;
};

struct SScriptOptionRow {
    int32_t command = 0;
    uint32_t flags = 0; // the row's flags word: the list is ordered by it
    std::vector<SScriptOptionItem> items;
};

struct SScriptOptionList {
    SKey16 key{};
    std::vector<SScriptOptionRow> rows;
};

// The option rows (command numbers 5 to 134) of the script with that key, ordered by their flags
// word (equal words in command order). A row qualifies when its first choice has a text, its
// second choice has a text (unless `requireData`) or a data word, and it is not marked (unless
// `includeMarked`). The list stays empty (key all zero) when the file or module is missing.
void BuildScriptOptionList(const SKey16& key, SScriptOptionList* list, bool requireData, bool includeMarked,
                           CFileSystem* fileSystem = nullptr);
