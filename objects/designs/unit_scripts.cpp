/*
 * Finds the compiled unit scripts among the game's files, decides which of them suit a unit, works
 * out the key of its default script and reads a script's options for the designer. The listing
 * functions share one scan that keeps files the script source accepts, then copy out or filter the
 * result. Keys for defaults are built from class, armed and flying state, while suitability is
 * judged by the kind value in the file's header. Script source and option rows are looked up on
 * each use and may be absent, which gives empty results.
 */
#include "objects/designs/unit_scripts.h"

#include <algorithm>

#include "core/io/files/file_system.h"
#include "core/text/resource_path.h"
#include "objects/game_object.h"
#include "objects/system/object_creation.h"
#include "objects/designs/unit_design.h"
#include "objects/designs/unit_script_source.h"

namespace {

constexpr uint32_t kUnitScriptPattern = 6146; // "Units\*.qso" in the group of "Scripts"
constexpr int32_t kFirstOptionCommand = 5;
constexpr int32_t kLastOptionCommand = 134;
// More choices than any option row holds; ends the walk over a row whose values never run out.
constexpr int kMaxOptionItems = 256;

const TServiceSlot<CUnitScriptSource> g_scriptSourceSlot{"CUnitScriptSource", nullptr};
const TServiceSlot<CScriptOptionRows> g_optionRowsSlot{"CScriptOptionRows", nullptr};

// A null argument selects the program-wide file system.
CFileSystem& Files(CFileSystem* fileSystem) { return fileSystem != nullptr ? *fileSystem : FileSystem(); }

void PutWord(uint8_t* out, uint32_t word)
{
    // Writes the low byte first whatever the host's byte order: 0x20012001 becomes 01 20 01 20.
    // Keys are compared as bytes, so this layout must not vary.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(word >> (8 * i));
}

// Used by two tables whose numbers are not interchangeable: the default kinds go into a key, the
// suiting kinds are compared with a file's header value. Class 0x1300101 has 4 in the first and 3
// in the second.
struct SClassScriptKind {
    uint32_t classId;
    uint8_t kind;
};

// Default-script kinds of the unit classes that have their own.
constexpr SClassScriptKind kDefaultKinds[] = {
    {0xB00101, 2}, {0x2300101, 3}, {0x1300101, 4}, {0x700101, 5}, {0x4300101, 8}, {0x8300101, 10}, {0x10300101, 11},
};
constexpr uint32_t kOwnKeyClass = 0x24300101;
constexpr uint32_t kOwnKeyLastWord = 0x00020000;

// Script kinds that suit a class whatever it carries.
constexpr SClassScriptKind kSuitingKinds[] = {
    {0x1300101, 3},   {0x2300101, 4},  {0x700101, 5},    {0xB00101, 6},          {0x4300101, 10},
    {0x24300101, 10}, {0x8300101, 11}, {0x10300101, 12}, {ClassId::Platoon, 13},
};

// The file registered under a key, with its header values; false when there is none.
bool FindScriptFile(const SKey16& key, CFileSystem& files, SFileInfo* info)
{
    CRefString name;
    files.GetNameByKey(&name, key.bytes);
    // An unregistered key shows as an empty name, which is tested before the file is looked up.
    return !name.IsEmpty() && files.FindFile(name.GetText(), info) != nullptr;
}

struct SUnitScriptFile {
    SKey16 key{};
    CRefWString name;
    int32_t kind = 0;
};

// Every unit script file that reads as a compiled module.
std::vector<SUnitScriptFile> FindUnitScripts(CFileSystem& files)
{
    std::vector<SUnitScriptFile> found;
    CUnitScriptSource* scripts = UnitScriptSource::Get();
    // Without a script source no file can be recognised as a module, so the scan is not started.
    if (scripts == nullptr)
        return found;
    CRefString pattern;
    FormatResourcePath(&pattern, kUnitScriptPattern, nullptr);
    CRefString name;
    const int handle = files.FindFirst(pattern.GetText(), &name);
    if (handle < 0)
        return found;
    do {
        SFileInfo info;
        // Inside this do-while, continue goes to the condition, so a rejected file still advances
        // the search.
        if (!scripts->IsModuleFile(name.GetText()) || files.FindFile(name.GetText(), &info) == nullptr)
            continue;
        SUnitScriptFile file;
        // A file without a key is listed all the same, with an all-zero key.
        if (info.hasKey)
            file.key = info.key;
        // The name in the file's header is preferred; the file name stands in when that is empty.
        file.name = ToWideString(info.name.IsEmpty() ? name.GetText() : info.name.GetText());
        file.kind = static_cast<int32_t>(info.value);
        found.push_back(std::move(file));
    } while (files.FindNext(handle, &name) == 0);
    files.FindClose(handle);
    return found;
}

// One option row of a module, or false when it does not qualify.
bool ReadOptionRow(CScriptOptionRows& scripts, CScriptModule* module, int32_t command, bool requireData,
                   bool includeMarked, SScriptOptionRow* row)
{
    CRefWString first;
    // Item 0 must have visible text, because it also serves as the source of whatever later items
    // lack.
    if (!scripts.GetOptionItemText(module, command, 0, &first) || first.IsEmpty())
        return false;
    CRefWString second;
    const bool secondText = scripts.GetOptionItemText(module, command, 1, &second);
    const bool secondData = scripts.GetOptionItemData(module, command, 1) != -1;
    // A row needs a second item to offer a choice. Its data word always suffices; its text alone
    // counts only when requireData is off, so text with data -1 passes in one mode and fails in
    // the other.
    if (!((secondText && !requireData) || secondData))
        return false;
    if (!includeMarked && scripts.IsOptionMarked(module, command))
        return false;

    row->command = command;
    row->flags = scripts.GetOptionFlags(module, command);
    row->items.clear();
    for (int item = 0; item < kMaxOptionItems; ++item) {
        SScriptOptionItem choice;
        const bool hasText = scripts.GetOptionItemText(module, command, item, &choice.text);
        choice.data = scripts.GetOptionItemData(module, command, item);
        // The row ends at the first item with neither text nor data; one of the two is enough to
        // keep an item.
        if (!hasText && choice.data == -1)
            break;
        const bool hasHint = scripts.GetOptionItemHint(module, command, item, &choice.hint);
        if (item > 0) {
            // Later items inherit missing parts from item 0: after ("A", data 3), an item with
            // text "B" and data -1 becomes ("B", data 3). The reference is taken anew in each pass
            // because push_back may move the elements.
            const SScriptOptionItem& base = row->items.front();
            if (!hasText || choice.text.IsEmpty())
                choice.text = base.text;
            if (!hasHint || choice.hint.IsEmpty())
                choice.hint = base.hint;
            if (choice.data == -1)
                choice.data = base.data;
        } else {
            if (!hasText)
                choice.text.Empty();
            if (!hasHint)
                choice.hint.Empty();
        }
        row->items.push_back(std::move(choice));
    }
    return true;
}

} // namespace

CUnitScriptSource* UnitScriptSource::Get() { return g_scriptSourceSlot.Find(); }
CScriptOptionRows* ScriptOptionRows::Get() { return g_optionRowsSlot.Find(); }

SKey16 MakeUnitScriptKey(uint8_t kind, uint8_t variantByte)
{
    SKey16 key{};
    PutWord(key.bytes, 0xC7C7C7C7);
    PutWord(key.bytes + 4, 0x20012001);
    // Written low byte first, the kind lands in byte 15 and the variant in byte 14: kind 4 with
    // variant byte 1 ends in 00 00 01 04. Bytes 8 to 11 stay zero.
    PutWord(key.bytes + 12, static_cast<uint32_t>(kind) << 24 | static_cast<uint32_t>(variantByte) << 16);
    return key;
}

void GetDefaultUnitScriptKey(uint32_t classId, bool armed, bool flying, SKey16* out, int variant)
{
    if (classId == kOwnKeyClass) {
        *out = MakeUnitScriptKey(0, 0);
        // Replaces the kind and variant word with this class's fixed one, so armed, flying and
        // variant make no difference to its key.
        PutWord(out->bytes + 12, kOwnKeyLastWord);
        return;
    }
    // The general choice from the two states; an entry for the exact class in the table below
    // overrides it.
    uint8_t kind = flying ? (armed ? 6 : 9) : (armed ? 0 : 1);
    for (const SClassScriptKind& entry : kDefaultKinds)
        if (entry.classId == classId)
            kind = entry.kind;
    *out = MakeUnitScriptKey(kind, variant != 0 ? 0 : 1);
}

void GetDefaultScriptKeyForObject(CGameObject* object, SKey16* out, int variant)
{
    bool armed = false;
    bool flying = false;
    const uint32_t classId = GetObjectClassKind(object, &armed, &flying);
    GetDefaultUnitScriptKey(classId, armed, flying, out, variant);
}

void GetDefaultScriptKeyForDesign(const CUnitDesign& design, SKey16* out, int variant)
{
    bool armed = false;
    bool flying = false;
    const uint32_t classId = GetTemplateClassKind(design, &armed, &flying);
    GetDefaultUnitScriptKey(classId, armed, flying, out, variant);
}

// Plain units are judged by what they carry and whether they fly: armed flyers take kind 7, other
// armed units 2, unarmed flyers 8 and the rest 9. Other classes need an exact table entry and
// ignore both states.
bool IsScriptKindForClass(uint32_t classId, int32_t scriptKind, bool armed, bool flying)
{
    if (classId == ClassId::Unit)
        return scriptKind == (armed ? (flying ? 7 : 2) : (flying ? 8 : 9));
    for (const SClassScriptKind& entry : kSuitingKinds)
        if (entry.classId == classId && entry.kind == scriptKind)
            return true;
    return false;
}

bool IsScriptForObject(CGameObject* object, int32_t scriptKind)
{
    if (object == nullptr)
        return false;
    bool armed = false;
    bool flying = false;
    const uint32_t classId = GetObjectClassKind(object, &armed, &flying);
    return IsScriptKindForClass(classId, scriptKind, armed, flying);
}

bool IsScriptFileForObject(CGameObject* object, const SKey16& key, CFileSystem* fileSystem)
{
    SFileInfo info;
    // The object is tested first, so a null object costs no file lookup. A key with no file behind
    // it suits nothing.
    if (object == nullptr || !FindScriptFile(key, Files(fileSystem), &info))
        return false;
    return IsScriptForObject(object, static_cast<int32_t>(info.value));
}

void ListUnitScriptKeys(std::vector<SKey16>* keys, CFileSystem* fileSystem)
{
    keys->clear();
    for (const SUnitScriptFile& file : FindUnitScripts(Files(fileSystem)))
        keys->push_back(file.key);
}

// The three lists run in parallel: index i in each describes the same file, so they must be
// reordered or trimmed together.
void ListUnitScripts(std::vector<SKey16>* keys, CWStringArray* names, std::vector<int32_t>* kinds,
                     CFileSystem* fileSystem)
{
    keys->clear();
    names->RemoveAll();
    kinds->clear();
    for (const SUnitScriptFile& file : FindUnitScripts(Files(fileSystem))) {
        keys->push_back(file.key);
        names->Add(file.name);
        kinds->push_back(file.kind);
    }
}

void ListScriptsForUnit(uint32_t classId, bool armed, bool flying, int variant, std::vector<SKey16>* keys,
                        CWStringArray* names, CFileSystem* fileSystem)
{
    std::vector<SUnitScriptFile> files = FindUnitScripts(Files(fileSystem));
    std::erase_if(
        files, [&](const SUnitScriptFile& file) { return !IsScriptKindForClass(classId, file.kind, armed, flying); });
    SKey16 standard;
    GetDefaultUnitScriptKey(classId, armed, flying, &standard, variant);
    // Searched after filtering, so the default script is found only if its header kind also suits
    // the unit; otherwise the scan order stands.
    auto it =
        std::find_if(files.begin(), files.end(), [&](const SUnitScriptFile& file) { return file.key == standard; });
    // Moves the default to the front and keeps the others in order: A, B, D, C with default D
    // becomes D, A, B, C.
    if (it != files.end())
        std::rotate(files.begin(), it, it + 1);

    keys->clear();
    names->RemoveAll();
    for (const SUnitScriptFile& file : files) {
        keys->push_back(file.key);
        names->Add(file.name);
    }
}

void BuildScriptOptionList(const SKey16& key, SScriptOptionList* list, bool requireData, bool includeMarked,
                           CFileSystem* fileSystem)
{
    // Reset before any early return, so a script that cannot be loaded leaves a zero key and no
    // rows. The real key is set only once the module is there.
    list->key = SKey16{};
    list->rows.clear();
    CUnitScriptSource* scripts = UnitScriptSource::Get();
    SFileInfo info;
    if (scripts == nullptr || !FindScriptFile(key, Files(fileSystem), &info))
        return;
    // Brings one reference that this function owns; it is given back after the loop, and nothing
    // in between returns.
    CScriptModule* module = scripts->LoadModuleByKey(key);
    if (module == nullptr)
        return;
    list->key = key;
    CScriptOptionRows* rows = ScriptOptionRows::Get();
    for (int32_t command = kFirstOptionCommand; command <= kLastOptionCommand; ++command) {
        SScriptOptionRow row;
        // With no option rows installed every command is skipped, and the list keeps its key but
        // stays empty.
        if (rows == nullptr || !ReadOptionRow(*rows, module, command, requireData, includeMarked, &row))
            continue;
        // Keeps rows sorted by flags, with equal flags in command order: commands 5, 6 and 7 with
        // flags 2, 1 and 2 come out as 6, 5, 7.
        auto place =
            std::upper_bound(list->rows.begin(), list->rows.end(), row.flags,
                             [](uint32_t flags, const SScriptOptionRow& other) { return flags < other.flags; });
        list->rows.insert(place, std::move(row));
    }
    scripts->ReleaseModule(module);
}
