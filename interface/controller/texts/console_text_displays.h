#pragma once
// CConsoleTextDisplays: the lines of text that mission scripts put over the game view, beside
// the interface bar. A script adds a display to its world (a row and a horizontal extent in
// percent of the info line's width, and a static text style word) and then sets its text as the
// mission goes on. Each of the four worlds keeps its own list; only the displays of the world
// the local player looks at are shown, and those of row 0 (the row of the status text) only while
// the status text is empty.
//
// A display is a static text control of the info line (the console strip), ids from 8485 on,
// made again whenever the layout changes (Rebuild) and after a load; switching worlds only shows
// and hides them. Removing a display keeps its place, so that the indices scripts hold stay
// valid; when no display of a world is left the world's list is freed and numbering starts again.
// The lists are saved with the controller (per world: count, grow step, then per entry six words,
// the text's length and its UTF-16 characters), followed by the status-line-free word.

#include "core/containers/dyn_array.h"
#include "core/text/ref_string.h"
#include "interface/controller/orders/toolbar_state.h"

#include <cstdint>

class CStream;
struct SInfoLineArea;

struct SConsoleTextEntry {
    int32_t used = 0;
    int32_t index = 0;
    int32_t row = 0;
    int32_t left = 0;  // percent of the display area's width
    int32_t width = 0; // likewise
    int32_t style = 0;
    CRefWString text;
    int32_t control = -1; // its control in the info line; not saved

    int Save(CStream& stream) const;
    int Load(CStream& stream);
};

class CConsoleTextDisplays {
public:
    static constexpr int32_t kFirstControlId = 8485;
    // Added to the style word of every display's control: a visible, popup (pixel-placed) label
    // that shows markup.
    static constexpr uint32_t kControlStyleBits = 0x80800000;
    // The most displays a world's list holds: more would take control ids of other windows.
    static constexpr int32_t kMaxDisplays = 256;

    // Appends a display (nothing shown until a text is set): its index, or -1 for a world outside
    // 0..3 or a full list.
    int32_t Add(int world, int32_t row, int32_t left, int32_t width, int32_t style);
    // Destroys the display's control and marks it removed; frees the list when none is left.
    void Remove(int world, int32_t index);
    // Stores the text; the same text again changes nothing; otherwise its control shows it, or
    // the displays are rebuilt when it has none yet.
    void SetText(int world, int32_t index, const CRefWString& text, int currentWorld);
    // Destroys every control; with an info line, makes the controls of every used display again
    // and shows those of the current world (none when currentWorld is negative).
    void Rebuild(const SInfoLineArea* infoLine, int currentWorld);
    void ShowWorld(int world);
    // The status text became empty (1) or not (0): row-0 displays of the current world follow.
    void SetStatusLineFree(int32_t flag, int currentWorld);
    int32_t StatusLineFree() const { return m_statusLineFree; }
    // 1 + the highest row of any used display of any world; 0 without one.
    int32_t RowCount() const;
    // A world goes: its controls are destroyed and its list freed.
    void ClearWorld(int world);

    const CDynArray<SConsoleTextEntry>& Entries(int world) const { return m_worlds[world & 3]; }

    // The four lists in world order, then the status-line-free word. Load refuses (false, stream
    // refused) a grow step or count out of range; the controls are made by the next rebuild.
    bool Save(CStream& stream) const;
    bool Load(CStream& stream);

private:
    SConsoleTextEntry* Find(int world, int32_t index);
    static void DestroyControl(SConsoleTextEntry& entry);
    void ShowEntry(int world, SConsoleTextEntry& entry, int shownWorld) const;

    CDynArray<SConsoleTextEntry> m_worlds[kControllerWorlds];
    int32_t m_statusLineFree = 1;
};
