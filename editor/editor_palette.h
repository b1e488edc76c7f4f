#pragma once
// CEditorPalette: the objects a map can hold, as race, group and item, read once from
// "Parameters\editorDef.txt" when the editor starts. An item of a group is one of its object
// lines (a template name, then " # " and up to four part names) or one of its entries: a scatter
// set read from a subgroup block, or a numbered start or mark point the editor keeps in step
// with the map (the groups of tools 3 and 4 hold no object lines).
//
// The file, line by line (at most 259 characters, trimmed, empty lines skipped):
//   race <key>            a race block: "{", then "group <key>" blocks, then "}"
//   group <key>           "{", object lines and "subgroup <name>" blocks, "}"
//   subgroup <name>       "{", object lines, "}" (a scatter set)
//   TabTextures <n> ...   the nine tab switches (TabTextures, TabAltitudes, TabObjects,
//                         TabSpecials, TabTunnels, TabGenerator, TabView, Lava, Resources)
// A race key that comes again continues the race of its first block.

#include "editor/editor_object_panel.h"

#include <cstdint>
#include <string>
#include <vector>

struct SPaletteEntry {
    std::u16string name;
    // A scatter set's object count, or the number of a start or mark point.
    int32_t value = 0;
    // A scatter set's footprint size; 0 for points.
    int32_t size = 0;
    std::string objectLines;
};

struct SPaletteGroup {
    std::u16string name;
    int32_t objectCount = 0;
    // The tool of its object lines (0 when they differ), 3 start points, 4 mark points.
    int32_t tool = 0;
    // Each line followed by ';'.
    std::string objectLines;
    std::vector<SPaletteEntry> entries;
};

struct SPaletteRace {
    int32_t raceIndex = 0;
    std::u16string name;
    std::vector<SPaletteGroup> groups;
};

// The editor tool that places a template: 0 none, 3 start points, 4 mark points, 5 objects, 7
// bridges; and the kind of item (which option controls the tool panel shows for it).
int PaletteToolOfTemplate(int32_t templateRef);
int PaletteKindOfTemplate(int32_t templateRef);

// The tab switches 0..8 (1 unless the palette file set them).
int GetPaletteTabValue(int index);

class CEditorPalette : public IToolPanelPalette {
public:
    static constexpr int kTabCount = 9;

    // --- what the tool panel reads: races, their groups, a group's items, a group's tool, the
    // tab switches by name ---
    std::vector<CRefWString> RowNames() const override;
    std::vector<CRefWString> ColumnNames(int row) const override;
    std::vector<CRefWString> ItemNames(int row, int column) const override;
    int CellType(int row, int column) const override { return GetGroupTool(row, column); }
    int TabSwitch(const char* name) const override;
    int ItemPreview(int row, int column, int item, CPreviewMeshes& meshes, SPreviewSetting* view) const override
    {
        return GetItemMeshes(row, column, item, meshes, view);
    }

    // Reads the palette file through the file system: 1 (also when the file is missing), 0 when
    // a race block is malformed (the races read before stay).
    int BuildObjectPalette(const char* path = "Parameters\\editorDef.txt");
    // The same over lines already read.
    int BuildFromLines(const std::vector<std::string>& lines);

    bool NextRace(int* i) const;
    bool NextGroup(int row, int* i) const;
    bool NextItem(int row, int column, int* i) const;
    int RaceCount() const { return static_cast<int>(m_races.size()); }
    const std::u16string* GetRaceEntryName(int row) const;
    int GetRaceIndex(int row) const;
    const SPaletteGroup* GetGroup(int row, int column) const;
    int GetGroupTool(int row, int column) const;
    int GetEntryCount(int row, int column) const;
    // An object item's line (without ';'), or an entry's name in 8-bit text; empty when none.
    std::string GetItemText(int row, int column, int index) const;
    std::u16string GetItemName(int row, int column, int index) const;
    // The template of an item; for an entry, its object line `variant` (a random one when
    // negative, line 0 when not below its count); -1 when none.
    int32_t GetItemTemplate(int row, int column, int index, int variant) const;
    int GetItemTool(int row, int column, int index) const;
    int GetItemKind(int row, int column, int index) const;
    bool IsInRowRange(int row, int column, int index) const;
    int GetScatterSize(int row, int column, int index) const;
    // The preview of an item (palette_preview.cpp): slot 0 its template's mesh, slots 1 to 4 the
    // parts its line names (a building's own parts when it names none), slots 5 to 8 what those
    // parts hold ("part@held"), and the view of its preview setting. 0 when its template is
    // unknown.
    int GetItemMeshes(int row, int column, int index, CPreviewMeshes& meshes, SPreviewSetting* view) const;

    // The start (tool 3) and mark point (tool 4) lists, in every group of that tool.
    bool AddEntry(int tool, int number, const std::u16string& name);
    bool FindEntry(int tool, int* number) const;
    bool GetEntryValue(int tool, int* position) const;
    bool RemoveEntry(int tool, int number);
    bool RemoveEntriesByKey(int tool);

    int32_t startPointTemplate = -1;
    int32_t markPointTemplate = -1;

private:
    const SPaletteEntry* EntryOf(int row, int column, int index) const;
    // One group or subgroup block from line *at (its header's next line); false when malformed.
    bool ReadGroupBlock(const std::vector<std::string>& lines, size_t* at, SPaletteGroup* group);
    void CheckObjectLine(const std::string& line, SPaletteGroup* group);

    std::vector<SPaletteRace> m_races;
};

// The footprint size of a scatter set: the largest row or column span of the footprint masks of
// its objects' meshes, 0 when no mesh loads.
int ComputeFootprintSize(const std::string& objectLines);
// An object line's display name: the template's translated name and its parts ("unknown" when
// the template has no name).
std::u16string GetObjectDisplayName(const std::string& line);
