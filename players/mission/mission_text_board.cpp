/*
 * Keeps the console display texts and toolbar texts of each world slot and reports changes to a
 * derived board through hooks. Callers reach the current board through MissionTextBoard(), which
 * returns the one set with SetMissionTextBoard or a plain one kept here. A display begins with
 * AddConsoleDisplay, and the slot number that returns selects it for later text changes and
 * removal; toolbar slots exist from the start and are just overwritten. A change is stored before
 * its hook runs, except that Clear reports open displays while they are still in the list.
 */
#include "players/mission/mission_text_board.h"

#include "core/app/service_seam.h"

namespace {

CMissionTextBoard g_standIn;
CMissionTextBoard* g_board = &g_standIn;

bool ValidWorld(int worldSlot) { return worldSlot >= 0 && worldSlot < CMissionTextBoard::kWorldSlots; }

// Displays returns a reference, so a bad world slot needs an empty list that outlives the call.
const std::vector<SConsoleDisplay> kNoDisplays;

} // namespace

CMissionTextBoard& MissionTextBoard() { return *g_board; }

void SetMissionTextBoard(CMissionTextBoard* board) { g_board = board != nullptr ? board : &g_standIn; }

int32_t CMissionTextBoard::AddConsoleDisplay(int worldSlot, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (!ValidWorld(worldSlot))
        return -1;
    std::vector<SConsoleDisplay>& list = m_displays[size_t(worldSlot)];
    // Closed displays count too, because removal leaves their entries in place: 256 entries of
    // which 255 are closed still refuse a new one.
    if (list.size() >= size_t(kMaxConsoleDisplays))
        return -1;
    SConsoleDisplay display;
    display.used = true;
    display.slot = int32_t(list.size());
    display.area[0] = a;
    display.area[1] = b;
    display.area[2] = c;
    display.area[3] = d;
    list.push_back(display);
    OnDisplayOpened(worldSlot, list.back());
    return display.slot;
}

SConsoleDisplay* CMissionTextBoard::OpenDisplay(int worldSlot, int32_t slot)
{
    if (!ValidWorld(worldSlot))
        return nullptr;
    std::vector<SConsoleDisplay>& list = m_displays[size_t(worldSlot)];
    if (slot < 0 || size_t(slot) >= list.size() || !list[size_t(slot)].used)
        return nullptr;
    return &list[size_t(slot)];
}

void CMissionTextBoard::RemoveConsoleDisplay(int worldSlot, int32_t slot)
{
    SConsoleDisplay* display = OpenDisplay(worldSlot, slot);
    if (display == nullptr)
        return;
    // The entry stays in the list so that the other slot numbers keep their meaning: closing slot
    // 0 of three leaves 1 and 2 valid, and the next display gets slot 3.
    display->used = false;
    display->text = u"";
    OnDisplayClosed(worldSlot, slot);
    std::vector<SConsoleDisplay>& list = m_displays[size_t(worldSlot)];
    for (const SConsoleDisplay& d : list)
        if (d.used)
            return;
    list.clear();
    list.shrink_to_fit();
}

void CMissionTextBoard::AssignConsoleText(int worldSlot, int32_t slot, const CRefWString& text, int32_t colour)
{
    SConsoleDisplay* display = OpenDisplay(worldSlot, slot);
    if (display == nullptr)
        return;
    if (display->colour == colour && display->text.View() == text.View())
        return;
    display->text = text;
    display->colour = colour;
    OnDisplayTextChanged(worldSlot, *display);
}

void CMissionTextBoard::SetToolbarText(int worldSlot, int32_t slot, const CRefWString& text, int32_t colour)
{
    if (!ValidWorld(worldSlot) || slot < 0 || slot >= kToolbarSlots)
        return;
    SToolbarText& entry = m_toolbars[size_t(worldSlot)][size_t(slot)];
    entry.text = text;
    entry.colour = colour;
    OnToolbarChanged(worldSlot, slot);
}

void CMissionTextBoard::SetToolbarTooltip(int worldSlot, int32_t slot, const CRefWString& text)
{
    if (!ValidWorld(worldSlot) || slot < 0 || slot >= kToolbarSlots)
        return;
    m_toolbars[size_t(worldSlot)][size_t(slot)].tooltip = text;
    OnToolbarChanged(worldSlot, slot);
}

void CMissionTextBoard::Clear()
{
    for (int worldSlot = 0; worldSlot < kWorldSlots; ++worldSlot) {
        std::vector<SConsoleDisplay>& list = m_displays[size_t(worldSlot)];
        for (const SConsoleDisplay& display : list)
            if (display.used)
                OnDisplayClosed(worldSlot, display.slot);
        list.clear();
        list.shrink_to_fit();
        for (int32_t slot = 0; slot < kToolbarSlots; ++slot) {
            // Toolbar slots are reported after they are reset, so a hook that reads Toolbar finds
            // the emptied entry.
            m_toolbars[size_t(worldSlot)][size_t(slot)] = SToolbarText{};
            OnToolbarChanged(worldSlot, slot);
        }
    }
}

const std::vector<SConsoleDisplay>& CMissionTextBoard::Displays(int worldSlot) const
{
    return ValidWorld(worldSlot) ? m_displays[size_t(worldSlot)] : kNoDisplays;
}

const SToolbarText* CMissionTextBoard::Toolbar(int worldSlot, int32_t slot) const
{
    if (!ValidWorld(worldSlot) || slot < 0 || slot >= kToolbarSlots)
        return nullptr;
    return &m_toolbars[size_t(worldSlot)][size_t(slot)];
}

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_missionTextBoardSeam{"CMissionTextBoard", [] { return IsRealService(&MissionTextBoard()); }};
} // namespace
