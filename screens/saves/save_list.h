#pragma once
// The save list: the saved games of one game mode as the save and load dialog shows them
// (save_load_dialog.h). It is gathered from the mode's saves folder ("%06d.sav" files, read from
// their summaries), leaves out the companions (100000 and up) and, for saving, the quick saves and
// everything above them, orders the numbered saves ascending and the quick saves oldest first,
// finds the newest save by the time its summary holds, and chooses the number of a new save.
// Each load list writes the index file "_files_.txt" into the folder: the profile's name, then a
// line per save ("000007.sav + 100007.sav", a tab, "->", a tab, the description).
//
// A save whose summary cannot be read is listed with an empty description.

#include "core/containers/string_array.h"
#include "core/text/ref_string.h"

#include <cstdint>
#include <vector>

class CListBox;
struct SSystemTime;

constexpr int kQuickSaveSlots = 4;

// One list of the dialog (or of one tab): the game mode it shows, the file names (with their
// folder) and the descriptions, index for index.
struct SSaveListEntry {
    int32_t mode = 0;
    CStringArray names;
    std::vector<CRefWString> descriptions;
};

// What a listing finds beside the entry: each name's save number (-1 for a name without one) and
// which quick-save slots are in the list.
struct SSaveNumbers {
    std::vector<int32_t> numbers;
    bool quickSlots[kQuickSaveSlots] = {};
};

// The saves folder of a game mode (255 network, 0 skirmish, m the campaign of race m), ending
// in a backslash.
void SavesFolderOfMode(int32_t mode, CRefString* out);

// Fills the entry (and the numbers) with the saves of the mode's folder, in the order the file
// system lists them.
void ListSaveFiles(int32_t mode, bool forSaving, SSaveListEntry* entry, SSaveNumbers* numbers);
// The same over an explicit folder (ending in a backslash).
void ListSaveFilesIn(const char* folder, bool forSaving, SSaveListEntry* entry, SSaveNumbers* numbers);
// Orders names, descriptions and numbers together: numbered saves by name, quick saves in the
// order they were written (the slot after the free one first).
void SortSaveList(SSaveListEntry& entry, SSaveNumbers& numbers);
// Appends the descriptions to the list box; the index of the newest save (-1 for an empty list)
// and its time as a 64-bit file time (0 when none).
int32_t FillSaveListBox(CListBox& list, const SSaveListEntry& entry, uint64_t* newestTime);
// The save that FillSaveListBox would call newest, without a list box.
int32_t FindNewestSave(const SSaveListEntry& entry, uint64_t* newestTime);
// Writes "_files_.txt" into the mode's folder; nothing when it cannot be opened.
void WriteSaveIndex(int32_t mode, const SSaveListEntry& entry, const SSaveNumbers& numbers);
// The index file's text of an entry for a profile name.
CRefString SaveIndexText(const CRefWString& profileName, const SSaveListEntry& entry, const SSaveNumbers& numbers);
// The number of a new save: one more than the largest listed number, 0 for an empty list.
int32_t NextSaveNumber(const SSaveNumbers& numbers);

// A calendar time as a count of 100-nanosecond steps since 1601; 0 for a time with a field out
// of range.
uint64_t SaveTimeValue(const SSystemTime& time);
