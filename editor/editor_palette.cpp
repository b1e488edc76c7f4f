// The editor's object palette: reading "editorDef.txt", the queries of the panels and tools, and
// the start and mark point lists.

#include "editor/editor_palette.h"

#include "editor/editor_state.h"
#include "editor/editor_terrain.h"
#include "core/io/streams/file_stream.h"
#include "core/text/code_page.h"
#include "core/text/translation.h"
#include "objects/system/object_services.h"
#include "objects/system/type_mask.h"
#include "objects_passive/passive.h"
#include "players/race_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// A name's position here is its index in EditorState().tabSwitches, so the order must match
// whatever reads that array by number. The file reader compares by prefix and takes the first
// match, so a new name must not begin with an earlier one.
constexpr const char* kTabNames[CEditorPalette::kTabCount] = {
    "TabTextures", "TabAltitudes", "TabObjects", "TabSpecials", "TabTunnels", "TabGenerator", "TabView", "Lava", "Resources"};
// Index of the template value that tells the two marker tools apart: 0 gives tool 3, 1 gives tool
// 4.
constexpr int kMarkerValue = 4;
// Matches the %31s fields of GetObjectDisplayName, so that a long name is cut alike for the
// template lookup and for the display name.
constexpr size_t kNameLimit = 31;

// A string of nothing but blanks becomes empty, which BuildFromLines relies on to drop blank
// lines.
std::string Trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// A prefix test, not a word test: "races" also starts with "race". The casts keep characters above
// 127 from reaching tolower as negative values, which it does not accept.
bool StartsNoCase(const std::string& s, const char* word)
{
    const size_t n = std::strlen(word);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// The token after the first one (tokens split at the given separators); empty when none.
std::string SecondToken(const std::string& s, const char* separators)
{
    // Expects text without leading separators, as Trim leaves it. "race  Foo bar" split at blanks
    // gives "Foo": end is 4, start is 6.
    const size_t end = s.find_first_of(separators);
    if (end == std::string::npos)
        return {};
    const size_t start = s.find_first_not_of(separators, end);
    if (start == std::string::npos)
        return {};
    // When no separator follows, find_first_of gives npos; npos minus start is still larger than
    // the rest of the string, so substr stops at its end.
    return s.substr(start, s.find_first_of(separators, start) - start);
}

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text)
        out.push_back(static_cast<char>(WideCharToCodePage(c)));
    return out;
}

std::u16string TranslationOf(const std::string& key) { return Translate(key.c_str()); }

// The first name of an object line (up to the first blank), at most 31 characters.
std::string FirstName(const std::string& line)
{
    std::string name = line.substr(0, line.find_first_of(" \t"));
    if (name.size() > kNameLimit)
        name.resize(kNameLimit);
    return name;
}

// The object lines of a group or entry, split at ';'.
std::vector<std::string> SplitLines(const std::string& lines)
{
    std::vector<std::string> out;
    size_t start = 0;
    // A ';' at the very end adds no empty piece: "a;b;" gives "a" and "b", because start then
    // equals the size and the loop ends.
    while (start < lines.size()) {
        const size_t end = lines.find(';', start);
        out.push_back(lines.substr(start, (end == std::string::npos ? lines.size() : end) - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// Value 0 of a template record is its class mask; -1 stands for no record, and the callers treat a
// stored -1 the same way.
int32_t ClassOf(const CTemplateRecord* record) { return record != nullptr ? record->GetValue(0) : -1; }

} // namespace

// The tool that places a template: 3 or 4 for the two markers, 7 for passive objects with one of
// the two lowest flag bits, 5 for buildings, units and other passive objects, 0 for anything else
// or an unknown template. CheckObjectLine derives a group's tool from it.
int PaletteToolOfTemplate(int32_t templateRef)
{
    const CTemplateRecord* record = templateRef >= 0 ? ObjectServices::GetRecord(templateRef) : nullptr;
    const int32_t id = ClassOf(record);
    if (record == nullptr || id == -1)
        return 0;
    const auto mask = static_cast<CTypeMask>(id);
    if (IsKind(mask, 0x80101)) {
        const int32_t marker = record->GetValue(kMarkerValue);
        return marker == 0 ? 3 : marker == 1 ? 4 : 0;
    }
    if (IsKind(mask, ClassId::Building))
        return 5;
    if (IsKind(mask, ClassId::Passive))
        return (record->GetValue(PassiveValue::Flags) & 3) != 0 ? 7 : 5;
    if (IsKind(mask, ClassId::Unit))
        return 5;
    return 0;
}

// A finer division than PaletteToolOfTemplate, for passive objects; every other template with a
// class gives 5, markers included. The flags are tested in a fixed order and the first hit wins:
// flags 0x85 give 13, although bits 0x80 and 0x1 are set too.
int PaletteKindOfTemplate(int32_t templateRef)
{
    const CTemplateRecord* record = templateRef >= 0 ? ObjectServices::GetRecord(templateRef) : nullptr;
    const int32_t id = ClassOf(record);
    if (record == nullptr || id == -1)
        return 0;
    if (!IsKind(static_cast<CTypeMask>(id), ClassId::Passive))
        return 5;
    const auto flags = static_cast<uint32_t>(record->GetValue(PassiveValue::Flags));
    if ((flags & 0x4) != 0)
        return 13;
    if ((flags & 0x3) != 0)
        return 7;
    if ((flags & 0x180000) != 0)
        return 11;
    if ((flags & 0x80) != 0)
        return 14;
    return 12;
}

// An index out of range reads as switched off, while TabSwitch answers 1 for a name it does not
// know.
int GetPaletteTabValue(int index)
{
    return index >= 0 && index < CEditorPalette::kTabCount ? EditorState().tabSwitches[index] : 0;
}

int CEditorPalette::BuildObjectPalette(const char* path)
{
    CFileStream in(path, kStreamRead | kStreamText);
    std::vector<std::string> lines;
    char line[261];
    while (in.IsGood()) {
        // Emptied before each read, so a read that stores nothing adds an empty line, which
        // BuildFromLines drops, and not the previous line again.
        line[0] = 0;
        in.ReadLine(line, 260, '\n');
        lines.emplace_back(line);
    }
    return BuildFromLines(lines);
}

// Reads switch lines ("TabView 0") and race blocks: a "race" line, "{", named groups with their
// own braces, "}". Answers 0 as soon as a race has no opening or closing brace; the switches and
// races finished before that stay in place.
int CEditorPalette::BuildFromLines(const std::vector<std::string>& rawLines)
{
    std::vector<std::string> lines;
    // Dropping empty lines here lets the parsing below look at the first character of a line
    // without a length check. Text beyond 259 characters of a raw line is ignored.
    for (const std::string& raw : rawLines)
        if (std::string t = Trim(raw.substr(0, std::min<size_t>(raw.size(), 259))); !t.empty())
            lines.push_back(std::move(t));
    // The two marker templates start afresh, but m_races is kept: a further reading adds to the
    // races already there.
    startPointTemplate = markPointTemplate = -1;
    for (size_t at = 0; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        // A "race" line without a name also leaves the key empty, and is then handled like the
        // other lines outside a block: tried as a switch and otherwise passed over.
        const std::string key = StartsNoCase(line, "race") ? SecondToken(line, " \t") : std::string();
        if (key.empty()) {
            for (int i = 0; i < kTabCount; ++i)
                if (StartsNoCase(line, kTabNames[i])) {
                    int value = 0;
                    // Skips the name and one delimiter, whatever it is: for "TabView 0" skip is 8
                    // and the number is read from "0". A line that ends before that, or has no
                    // number there, leaves the switch as it was.
                    const size_t skip = std::strlen(kTabNames[i]) + 1;
                    if (line.size() > skip && std::sscanf(line.c_str() + skip, "%d", &value) == 1)
                        EditorState().tabSwitches[i] = value;
                    break;
                }
            continue;
        }
        SPaletteRace race;
        race.name = TranslationOf(key);
        // The file may give a race by its full or its short name, so the translated key is
        // compared with both; gaps in the race table are stepped over.
        for (int32_t r = 0; r < RaceTable().GetCount(); ++r) {
            if (RaceTable().GetRecord(r) == nullptr)
                continue;
            CRefWString full, shortName;
            GetRaceFullName(full, r);
            GetRaceName(shortName, r);
            if (race.name == full.GetText() || race.name == shortName.GetText()) {
                race.raceIndex = r;
                break;
            }
        }
        // A race named again takes over the groups read earlier and goes back to its old row, so
        // the new groups follow the old ones and the row numbers of the other races hold. A new
        // name goes to the end.
        size_t position = m_races.size();
        for (size_t i = 0; i < m_races.size(); ++i)
            if (m_races[i].name == race.name) {
                race.groups = std::move(m_races[i].groups);
                m_races.erase(m_races.begin() + static_cast<std::ptrdiff_t>(i));
                position = i;
                break;
            }
        // Steps from the race line to the line that must open its block.
        ++at;
        if (at >= lines.size() || lines[at][0] != '{')
            return 0;
        bool closed = false;
        for (++at; at < lines.size(); ++at) {
            const std::string& inner = lines[at];
            if (inner[0] == '}') {
                closed = true;
                break;
            }
            if (!StartsNoCase(inner, "group"))
                continue;
            const std::string groupKey = SecondToken(inner, " \t");
            if (groupKey.empty())
                continue;
            // Moves to the group's "{" line. ReadGroupBlock leaves the index on the group's "}",
            // and the loop's own increment steps past it; a group whose block cannot be read is
            // left out without ending the race.
            ++at;
            SPaletteGroup group;
            group.name = TranslationOf(groupKey);
            if (ReadGroupBlock(lines, &at, &group))
                race.groups.push_back(std::move(group));
            if (at >= lines.size())
                break;
        }
        if (!closed)
            return 0;
        m_races.insert(m_races.begin() + static_cast<std::ptrdiff_t>(position), std::move(race));
    }
    return 1;
}

// *at is the block's "{" line; it ends on the block's "}" (or past the end).
bool CEditorPalette::ReadGroupBlock(const std::vector<std::string>& lines, size_t* at, SPaletteGroup* group)
{
    if (*at >= lines.size() || lines[*at][0] != '{')
        return false;
    // -1 means that no object line has been judged yet. CheckObjectLine replaces it with the first
    // line's tool, and a block that ends without object lines of its own gets 0.
    group->tool = -1;
    for (++*at; *at < lines.size(); ++*at) {
        const std::string& line = lines[*at];
        if (line[0] == '}') {
            if (group->tool == -1)
                group->tool = 0;
            return true;
        }
        if (StartsNoCase(line, "subgroup")) {
            // The name runs from after the word and its delimiter to the next comma or tab.
            const size_t start = line.find_first_not_of(" ,\t", line.find_first_of(" ,\t"));
            // Blanks inside the name are kept, since it ends at a comma or tab: "subgroup Oak
            // trees, 5" gives "Oak trees". A line with no delimiter or no name makes the whole
            // block fail.
            if (start == std::string::npos || line.find_first_of(" ,\t") == std::string::npos)
                return false;
            const std::string name = Trim(line.substr(start, line.find_first_of(",\t", start) - start));
            if (name.empty())
                return false;
            ++*at;
            // A subgroup is read as a block of its own into a temporary group, of which the object
            // lines and their count are kept. Its tool has no effect on the outer group's tool,
            // and subgroups nested inside it are not carried over.
            SPaletteGroup sub;
            if (!ReadGroupBlock(lines, at, &sub))
                return false;
            SPaletteEntry entry;
            entry.name = TranslationOf(name);
            // For a subgroup the value is its number of objects; entries made by AddEntry hold the
            // caller's number there instead.
            entry.value = sub.objectCount;
            // Worked out once at reading time, because it has to fetch the mesh of each object;
            // GetScatterSize later returns the stored result.
            entry.size = ComputeFootprintSize(sub.objectLines);
            entry.objectLines = sub.objectLines;
            group->entries.push_back(std::move(entry));
            continue;
        }
        CheckObjectLine(line, group);
    }
    return false;
}

// Files one object line into the group and updates the group's tool. Marker templates are
// remembered, the last one read winning, and not listed as objects, so a group of markers keeps
// its tool 3 or 4 with an empty object list that AddEntry can fill with entries.
void CEditorPalette::CheckObjectLine(const std::string& line, SPaletteGroup* group)
{
    const int32_t ref = ObjectServices::FindRecordByName(FirstName(line).c_str());
    const int tool = PaletteToolOfTemplate(ref);
    if (tool == 3)
        startPointTemplate = ref;
    else if (tool == 4)
        markPointTemplate = ref;
    // An unknown name is not listed, but its tool 0 still counts below.
    if (ref != -1 && tool != 3 && tool != 4) {
        group->objectLines += line;
        // The terminator SplitLines cuts at. Object n of the group is piece n of this text, which
        // holds as long as no line contains a ';' itself.
        group->objectLines += ';';
        ++group->objectCount;
    }
    // The group keeps a tool as long as all its lines agree. Lines with tools 5, 5, 7 give 5, 5,
    // 0, and 0 then stays, whatever follows.
    if (group->tool == -1)
        group->tool = tool;
    else if (group->tool > 0 && group->tool != tool)
        group->tool = 0;
}

std::vector<CRefWString> CEditorPalette::RowNames() const
{
    std::vector<CRefWString> out;
    for (const SPaletteRace& race : m_races)
        out.emplace_back(race.name.c_str());
    return out;
}

std::vector<CRefWString> CEditorPalette::ColumnNames(int row) const
{
    std::vector<CRefWString> out;
    if (row >= 0 && row < RaceCount())
        for (const SPaletteGroup& g : m_races[static_cast<size_t>(row)].groups)
            out.emplace_back(g.name.c_str());
    return out;
}

std::vector<CRefWString> CEditorPalette::ItemNames(int row, int column) const
{
    std::vector<CRefWString> out;
    // The Next functions advance before they test, so a walk starts at -1.
    for (int i = -1; NextItem(row, column, &i);)
        out.emplace_back(GetItemName(row, column, i).c_str());
    return out;
}

// Compares exactly, case included, unlike the reading of the file. A null or unknown name answers
// 1, so a page without a switch is shown.
int CEditorPalette::TabSwitch(const char* name) const
{
    for (int i = 0; i < kTabCount; ++i)
        if (name != nullptr && std::strcmp(name, kTabNames[i]) == 0)
            return GetPaletteTabValue(i);
    return 1;
}

// Advances the index even when it answers false; a new walk has to set it back to -1.
bool CEditorPalette::NextRace(int* i) const { return ++*i < RaceCount(); }

bool CEditorPalette::NextGroup(int row, int* i) const
{
    ++*i;
    return row >= 0 && row < RaceCount() && *i < static_cast<int>(m_races[static_cast<size_t>(row)].groups.size());
}

// Items are numbered with the group's objects first and its entries after them. With 3 objects and
// 2 entries, 0 to 2 are objects, 3 and 4 are entries, and 5 ends the walk.
bool CEditorPalette::NextItem(int row, int column, int* i) const
{
    ++*i;
    const SPaletteGroup* g = GetGroup(row, column);
    return g != nullptr && *i < g->objectCount + static_cast<int>(g->entries.size());
}

const std::u16string* CEditorPalette::GetRaceEntryName(int row) const
{
    return row >= 0 && row < RaceCount() ? &m_races[static_cast<size_t>(row)].name : nullptr;
}

// A bad row answers 0, which is also a valid race index, so the caller has to check the row where
// the difference matters.
int CEditorPalette::GetRaceIndex(int row) const
{
    return row >= 0 && row < RaceCount() ? m_races[static_cast<size_t>(row)].raceIndex : 0;
}

// The pointer leads into m_races and must not be kept across another reading of the palette, which
// may move the races.
const SPaletteGroup* CEditorPalette::GetGroup(int row, int column) const
{
    if (row < 0 || row >= RaceCount())
        return nullptr;
    const auto& groups = m_races[static_cast<size_t>(row)].groups;
    return column >= 0 && column < static_cast<int>(groups.size()) ? &groups[static_cast<size_t>(column)] : nullptr;
}

int CEditorPalette::GetGroupTool(int row, int column) const
{
    const SPaletteGroup* g = GetGroup(row, column);
    return g != nullptr ? g->tool : 0;
}

int CEditorPalette::GetEntryCount(int row, int column) const
{
    const SPaletteGroup* g = GetGroup(row, column);
    return g != nullptr ? static_cast<int>(g->entries.size()) : 0;
}

// Takes an item index, not a position in the entry list, and gives null for the group's plain
// objects. Adding or removing entries can invalidate the pointer.
const SPaletteEntry* CEditorPalette::EntryOf(int row, int column, int index) const
{
    const SPaletteGroup* g = GetGroup(row, column);
    if (g == nullptr || index < g->objectCount || index >= g->objectCount + static_cast<int>(g->entries.size()))
        return nullptr;
    return &g->entries[static_cast<size_t>(index - g->objectCount)];
}

// For an object this is its whole line from the file, parts included; for an entry it is the name,
// converted to the code page.
std::string CEditorPalette::GetItemText(int row, int column, int index) const
{
    const SPaletteGroup* g = GetGroup(row, column);
    if (g == nullptr || index < 0)
        return {};
    if (index < g->objectCount) {
        const std::vector<std::string> lines = SplitLines(g->objectLines);
        return static_cast<size_t>(index) < lines.size() ? lines[static_cast<size_t>(index)] : std::string();
    }
    const SPaletteEntry* e = EntryOf(row, column, index);
    return e != nullptr ? Narrow(e->name) : std::string();
}

// An object's name is composed from its line on each call, while an entry's name is stored ready
// for display.
std::u16string CEditorPalette::GetItemName(int row, int column, int index) const
{
    const SPaletteGroup* g = GetGroup(row, column);
    if (g == nullptr || index < 0)
        return {};
    if (index < g->objectCount)
        return GetObjectDisplayName(GetItemText(row, column, index));
    const SPaletteEntry* e = EntryOf(row, column, index);
    return e != nullptr ? e->name : std::u16string();
}

// The variant matters for entries alone: a negative one picks a random object line, one beyond the
// list picks the first. With 3 lines, 1 gives the second, 5 the first and -1 any of them.
int32_t CEditorPalette::GetItemTemplate(int row, int column, int index, int variant) const
{
    const SPaletteGroup* g = GetGroup(row, column);
    if (g == nullptr || index < 0)
        return -1;
    std::string line;
    if (index < g->objectCount) {
        line = GetItemText(row, column, index);
    } else {
        const SPaletteEntry* e = EntryOf(row, column, index);
        if (e == nullptr)
            return -1;
        const std::vector<std::string> lines = SplitLines(e->objectLines);
        // Entries added by AddEntry get no object lines and so have no template; this also keeps
        // the modulo below from dividing by zero.
        if (lines.empty())
            return -1;
        const auto count = static_cast<int>(lines.size());
        const int chosen = variant < 0 ? EditorRandom() % count : variant < count ? variant : 0;
        line = lines[static_cast<size_t>(chosen)];
    }
    return ObjectServices::FindRecordByName(FirstName(line).c_str());
}

// Asks with variant -1, so for an entry each call draws a random number, and an entry that mixes
// tools may answer differently from call to call. GetItemKind works the same way.
int CEditorPalette::GetItemTool(int row, int column, int index) const
{
    return PaletteToolOfTemplate(GetItemTemplate(row, column, index, -1));
}

int CEditorPalette::GetItemKind(int row, int column, int index) const
{
    return PaletteKindOfTemplate(GetItemTemplate(row, column, index, -1));
}

// True for the entries of a group and false for its plain objects, even though those are valid
// items too.
bool CEditorPalette::IsInRowRange(int row, int column, int index) const { return EntryOf(row, column, index) != nullptr; }

int CEditorPalette::GetScatterSize(int row, int column, int index) const
{
    const SPaletteEntry* e = EntryOf(row, column, index);
    return e != nullptr ? e->size : 0;
}

// Adds the entry to each group with this tool and answers whether there was one. Numbers already
// present are not refused.
bool CEditorPalette::AddEntry(int tool, int number, const std::u16string& name)
{
    bool any = false;
    for (SPaletteRace& race : m_races)
        for (SPaletteGroup& g : race.groups) {
            if (g.tool != tool)
                continue;
            any = true;
            // Keeps the entries in ascending order of value, a new one after its equals: adding 2
            // to 1, 3 puts it between them, and adding 3 puts it last.
            auto at = g.entries.begin();
            while (at != g.entries.end() && at->value <= number)
                ++at;
            SPaletteEntry entry;
            entry.name = name;
            entry.value = number;
            g.entries.insert(at, std::move(entry));
        }
    return any;
}

// Turns a number into its position among the entries of the first group that has it, or -1. The
// position does not count the group's objects, so it is not an item index.
bool CEditorPalette::FindEntry(int tool, int* number) const
{
    for (const SPaletteRace& race : m_races)
        for (const SPaletteGroup& g : race.groups) {
            if (g.tool != tool)
                continue;
            for (size_t i = 0; i < g.entries.size(); ++i)
                if (g.entries[i].value == *number) {
                    *number = static_cast<int>(i);
                    return true;
                }
        }
    *number = -1;
    return false;
}

// The reverse of FindEntry: with entries 1, 2, 5, position 2 becomes 5. When no group of the tool
// reaches that position, the argument keeps its value.
bool CEditorPalette::GetEntryValue(int tool, int* position) const
{
    for (const SPaletteRace& race : m_races)
        for (const SPaletteGroup& g : race.groups)
            if (g.tool == tool && *position >= 0 && *position < static_cast<int>(g.entries.size())) {
                *position = g.entries[static_cast<size_t>(*position)].value;
                return true;
            }
    return false;
}

bool CEditorPalette::RemoveEntry(int tool, int number)
{
    bool removed = false;
    for (SPaletteRace& race : m_races)
        for (SPaletteGroup& g : race.groups) {
            if (g.tool != tool)
                continue;
            // Removes the first match in a group; a second entry with the same number stays.
            const auto at = std::find_if(g.entries.begin(), g.entries.end(), [number](const SPaletteEntry& e) { return e.value == number; });
            if (at != g.entries.end()) {
                g.entries.erase(at);
                removed = true;
            }
        }
    return removed;
}

// Empties the entries but leaves the groups and their objects. The answer tells whether a group
// has this tool, not whether anything was removed.
bool CEditorPalette::RemoveEntriesByKey(int tool)
{
    bool any = false;
    for (SPaletteRace& race : m_races)
        for (SPaletteGroup& g : race.groups)
            if (g.tool == tool) {
                g.entries.clear();
                any = true;
            }
    return any;
}

// The longest side, in cells, of the box around an object's occupied cells, the largest over all
// lines and the four footprint words of each mesh. Lines without a record or mesh add nothing, so
// the result can be 0.
int ComputeFootprintSize(const std::string& objectLines)
{
    int size = 0;
    for (const std::string& line : SplitLines(objectLines)) {
        const CTemplateRecord* record = ObjectServices::GetRecord(ObjectServices::FindRecordByName(FirstName(line).c_str()));
        const char* meshName = record != nullptr ? record->GetText(1) : nullptr;
        IObjectMesh* mesh = meshName != nullptr ? ObjectServices::GetMesh(meshName, -1) : nullptr;
        if (mesh == nullptr)
            continue;
        for (int quarter = 0; quarter < 4; ++quarter) {
            // The low 16 bits are a 4 by 4 grid read row by row from bit 15. 0x8800 sets bits 15
            // and 11, which are rows 0 and 1 of column 0, so the box is 2 by 1 and counts as 2.
            const uint32_t mask = mesh->GetFootprintWord(quarter) & 0xFFFF;
            // The limits start crossed over, so the first occupied cell sets both ends; a lastRow
            // still at -1 afterwards means an empty grid.
            int firstRow = 4, lastRow = -1, firstColumn = 4, lastColumn = -1;
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    if (((mask >> (15 - (4 * row + column))) & 1) != 0) {
                        firstRow = std::min(firstRow, row);
                        lastRow = std::max(lastRow, row);
                        firstColumn = std::min(firstColumn, column);
                        lastColumn = std::max(lastColumn, column);
                    }
            if (lastRow >= 0)
                size = std::max({size, lastRow - firstRow + 1, lastColumn - firstColumn + 1});
        }
        // Gives back the mesh obtained for this line, after its last footprint word has been read.
        mesh->Release();
    }
    return size;
}

// Builds the name shown for an object line of the form "name # part part", with at most four
// parts. The name and each part are looked up as templates; an empty line or an unknown first name
// gives "unknown".
std::u16string GetObjectDisplayName(const std::string& line)
{
    char names[5][32] = {};
    // Each field holds 31 characters and the closing zero. Without a "#" after the name the scan
    // stops with one field read, and the parts loop below does not run.
    const int read = std::sscanf(line.c_str(), "%31s # %31s %31s %31s %31s", names[0], names[1], names[2], names[3], names[4]);
    if (read < 1)
        return u"unknown";
    const int32_t ref = ObjectServices::FindRecordByName(names[0]);
    const CTemplateRecord* record = ref >= 0 ? ObjectServices::GetRecord(ref) : nullptr;
    if (record == nullptr)
        return u"unknown";
    // An empty result means that there is no translation, so that the caller can choose its own
    // fallback.
    auto translated = [](const std::string& key) {
        CRefWString out;
        return FindTranslation(out, key.c_str()) != 0 ? std::u16string(out.GetText()) : std::u16string();
    };
    std::u16string result = translated(std::string("translate") + record->GetName());
    if (result.empty())
        result = u"unknown";
    // Decides how parts are joined: a building lists them by full name with " + " between them,
    // anything else appends their short names after a blank.
    const bool building = IsKind(static_cast<CTypeMask>(ClassOf(record)), ClassId::Building);
    for (int i = 1; i < read; ++i) {
        std::string part = names[i];
        std::string suffix;
        // A part may carry a second template after '@': "Gun@Scope" is looked up as "Gun", and the
        // name of "Scope" follows it after " + ". When the part itself is unknown, its suffix is
        // skipped with it.
        if (const size_t at = part.find('@'); at != std::string::npos) {
            suffix = part.substr(at + 1);
            part.resize(at);
        }
        const int32_t partRef = ObjectServices::FindRecordByName(part.c_str());
        const CTemplateRecord* partRecord = partRef >= 0 ? ObjectServices::GetRecord(partRef) : nullptr;
        if (partRecord == nullptr)
            continue;
        result += building ? u" + " : u" ";
        result += translated((building ? "translate" : "translateShort") + std::string(partRecord->GetName()));
        if (!suffix.empty()) {
            const int32_t suffixRef = ObjectServices::FindRecordByName(suffix.c_str());
            if (const CTemplateRecord* s = suffixRef >= 0 ? ObjectServices::GetRecord(suffixRef) : nullptr) {
                // The short name is preferred here, even for a building, with the full name as the
                // fallback.
                std::u16string name = translated(std::string("translateShort") + s->GetName());
                if (name.empty())
                    name = translated(std::string("translate") + s->GetName());
                result += u" + " + name;
            }
        }
    }
    return result;
}
