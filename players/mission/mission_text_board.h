#pragma once
// CMissionTextBoard: the texts a mission script shows the player, per world slot: its console
// text displays (small text areas the script opens, fills and closes) and the three toolbar text
// slots with their tooltips. The mission built-ins write here; the game interface draws from
// here. This class keeps the texts and the slot bookkeeping and draws nothing: the game
// interface derives from it, draws in the hooks and installs itself with SetMissionTextBoard.
// Until then the program runs on this stand-in (it is named in the start-up log).
//
// A coloured text keeps the side colour index (0 to 15) it is shown in; -1 is no colour. The
// interface wraps it in the colour markup of that side colour when it draws.

#include <array>
#include <cstdint>
#include <vector>

#include "core/text/ref_string.h"

struct SConsoleDisplay {
    bool used = false;
    int32_t slot = 0;
    int32_t area[4] = {}; // the four values the interface lays the display's windows out from
    CRefWString text;
    int32_t colour = -1;
};

struct SToolbarText {
    CRefWString text;
    int32_t colour = -1;
    CRefWString tooltip;
};

class CMissionTextBoard {
public:
    static constexpr int kWorldSlots = 4;
    static constexpr int kToolbarSlots = 3;
    static constexpr int kSideColours = 16;
    // The most console displays a world's list holds: a script that opens more gets -1.
    static constexpr int kMaxConsoleDisplays = 256;

    virtual ~CMissionTextBoard() = default;

    // Opens a display at the end of the world slot's list; its slot number (its place in the
    // list), or -1 for a world slot outside 0 to 3 or a full list.
    int32_t AddConsoleDisplay(int worldSlot, int32_t a, int32_t b, int32_t c, int32_t d);
    // Closes the display and marks its slot free; when no slot of the world is in use any more
    // the whole list goes, so the next display gets slot 0 again. Free or unknown slots: nothing.
    void RemoveConsoleDisplay(int worldSlot, int32_t slot);
    // Sets an open display's text (colour -1: plain). A slot out of range or free is ignored; the
    // display is redrawn only when its text or colour changed.
    void AssignConsoleText(int worldSlot, int32_t slot, const CRefWString& text, int32_t colour);
    // Toolbar slots 0 to 2; others are ignored.
    void SetToolbarText(int worldSlot, int32_t slot, const CRefWString& text, int32_t colour);
    void SetToolbarTooltip(int worldSlot, int32_t slot, const CRefWString& text);
    // A new game: every display of every world is closed and the toolbar texts and tooltips are
    // emptied.
    void Clear();

    const std::vector<SConsoleDisplay>& Displays(int worldSlot) const;
    const SToolbarText* Toolbar(int worldSlot, int32_t slot) const;

protected:
    // What the interface draws in; the stand-in draws nothing.
    virtual void OnDisplayOpened(int /*worldSlot*/, const SConsoleDisplay& /*display*/) {}
    virtual void OnDisplayClosed(int /*worldSlot*/, int32_t /*slot*/) {}
    virtual void OnDisplayTextChanged(int /*worldSlot*/, const SConsoleDisplay& /*display*/) {}
    virtual void OnToolbarChanged(int /*worldSlot*/, int32_t /*slot*/) {}

private:
    SConsoleDisplay* OpenDisplay(int worldSlot, int32_t slot);

    std::array<std::vector<SConsoleDisplay>, kWorldSlots> m_displays;
    std::array<std::array<SToolbarText, kToolbarSlots>, kWorldSlots> m_toolbars;
};

// The program's board: the installed one, or the stand-in.
CMissionTextBoard& MissionTextBoard();
// Null puts the stand-in back.
void SetMissionTextBoard(CMissionTextBoard* board);
