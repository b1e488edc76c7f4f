#pragma once
// The command list of a selection: every selected unit, building, platoon or transporter
// contributes its commands as entries, and Update merges the entries of one command into one
// button of the command panel. Two contributors that disagree on an entry's states or captions
// leave marks on the merged entry; a command whose arguments carry a value (argument shape 2)
// gets one button per distinct value.

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "core/text/ref_string.h"

class CStream;

// What the panel makes of the words: hasValueList marks a button that shows the current state
// of a setting with several values; contributor marks the countdown buttons of buildings
// (autodestruction, sale); optionBit2 an advanced command that the panel shows only in its
// advanced mode; stateA a hidden entry that draws no button (kept by the merge only when every
// contributor hides it); stateB an available command (set by the merge when any contributor has
// it); value the sub-key that keeps the buttons of one command apart (a world index, a player).
struct CCommandListEntry {
    int32_t command = 2;
    int32_t hasValueList = 0; // the command offers a list of values
    int32_t contributor = 0;  // 0 units, 1 buildings for some of their commands
    int32_t optionBit2 = 0;
    int32_t textsDiffer = 0; // set by the merge when two contributors give different captions
    int32_t stateA = 0;      // cleared by the merge as soon as two contributors disagree
    int32_t stateB = 0;      // set by the merge as soon as two contributors disagree
    CRefWString caption;
    int32_t value = 0; // the contributor's current value
    CRefWString optionCaption;
    int32_t optionFlags = -1; // the command's position in the panel (255: none)
    CRefWString valueHint;    // the tooltip
    CRefWString titleHint;
    int32_t valueData = -1; // the button's image number, -1 none
    int32_t titleData = -1; // the image of an entry whose texts differ, -1 none

    // Copies the numbers and shares the four texts.
    CCommandListEntry() = default;
    CCommandListEntry(const CCommandListEntry&) = default;
    CCommandListEntry& operator=(const CCommandListEntry&) = default;
    // Releases the four texts.
    void Clear();
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};

class CCommandList {
public:
    // Entries are compared by this function when the list is sorted (<0, 0, >0); by command
    // number unless changed.
    using CompareFunction = int (*)(const CCommandListEntry&, const CCommandListEntry&);

    int32_t GetCount() const { return m_entries.GetCount(); }
    const CCommandListEntry& operator[](int32_t i) const { return m_entries[i]; }
    CCommandListEntry& operator[](int32_t i) { return m_entries[i]; }

    // The index of the first entry of the command, -1 when none.
    int32_t Find(int32_t command) const;
    // Merges one contributor's entry into the list.
    void Update(const CCommandListEntry& entry);
    // Appends the entry as it is (no merge); its index.
    int32_t Add(const CCommandListEntry& entry) { return m_entries.Add(entry); }
    // Takes entry `index` out (its texts released), the others keeping their order.
    void RemoveAt(int32_t index) { m_entries.RemoveAt(index); }
    // Releases the texts of every entry and empties the list; the storage stays.
    void Clear();
    // Moves entry `index` to the end of the list, the others keeping their order.
    void MoveToEnd(int32_t index);
    void SetCompare(CompareFunction compare) { m_compare = compare; }
    // The stream form: count and grow step (-1 read keeps the list's), then each entry's seven
    // numbers, caption, value, option caption, option flags, value hint, title hint, value data
    // and title data (texts as a u32 count of UTF-16 units). Loading frees the entries first. 1
    // when the stream is still good.
    int Save(CStream& stream) const;
    int Load(CStream& stream);
    // Quicksort with the middle element as pivot; equal entries in no particular order.
    void Sort();

    // The panel's order: true when a goes before b. An entry with a picture goes before one
    // without; entries of one command at one position by ascending sub-key (value); then an
    // entry that shows a state before a plain one; then by ascending position (optionFlags).
    static bool CompareEntries(const CCommandListEntry& a, const CCommandListEntry& b);
    // CompareEntries as the list's comparison.
    static int ComparePanelOrder(const CCommandListEntry& a, const CCommandListEntry& b);

private:
    void QuickSort(int32_t low, int32_t high);

    CDynArray<CCommandListEntry> m_entries;
    CompareFunction m_compare = nullptr;
};
