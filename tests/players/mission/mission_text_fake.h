#pragma once
// The game interface as the mission and player text built-ins reach it: it keeps what they hand
// over (per world slot the console text displays with their text and side colour, the three
// toolbar fields with text, colour and tooltip) and counts the calls that change something, so
// that the tests can read what a built-in passed on. The interface's own rules (what it draws,
// when it frees a list) have their tests with the interface.

#include "core/text/ref_string.h"
#include "world/game/game_services.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace missiontest {

struct SFakeDisplay {
    bool used = false;
    int32_t slot = 0;
    int32_t area[4] = {};
    CRefWString text;
    int32_t colour = -1;
};

struct SFakeToolbar {
    CRefWString text;
    int32_t colour = -1;
    CRefWString tooltip;
};

class CTextInterface : public IGameInterface {
public:
    static constexpr int kWorlds = 4;
    static constexpr int kFields = 3;

    int32_t AddConsoleTextDisplay(int world, int32_t row, int32_t left, int32_t width, int32_t style) override
    {
        if (world < 0 || world >= kWorlds)
            return -1;
        std::vector<SFakeDisplay>& list = displays[size_t(world)];
        SFakeDisplay display;
        display.used = true;
        display.slot = int32_t(list.size());
        display.area[0] = row;
        display.area[1] = left;
        display.area[2] = width;
        display.area[3] = style;
        list.push_back(display);
        return display.slot;
    }
    void RemoveConsoleTextDisplay(int world, int32_t index) override
    {
        if (SFakeDisplay* display = Open(world, index))
            display->used = false;
    }
    void SetMissionConsoleText(int world, int32_t index, const CRefWString& text, int32_t sideColour) override
    {
        SFakeDisplay* display = Open(world, index);
        if (display == nullptr || (display->colour == sideColour && display->text.View() == text.View()))
            return;
        display->text = text;
        display->colour = sideColour;
        ++displayRedraws;
        ++redraws[display->slot];
    }
    void SetMissionToolbarText(int world, int32_t field, const CRefWString& text, int32_t sideColour) override
    {
        if (SFakeToolbar* entry = Field(world, field)) {
            entry->text = text;
            entry->colour = sideColour;
            ++toolbarChanges;
        }
    }
    void SetMissionToolbarTooltip(int world, int32_t field, const CRefWString& text) override
    {
        if (SFakeToolbar* entry = Field(world, field)) {
            entry->tooltip = text;
            ++toolbarChanges;
        }
    }

    const std::vector<SFakeDisplay>& Displays(int world) const { return displays[size_t(world)]; }
    const SFakeToolbar* Toolbar(int world, int32_t field) const
    {
        return const_cast<CTextInterface*>(this)->Field(world, field);
    }

    std::array<std::vector<SFakeDisplay>, kWorlds> displays;
    std::array<std::array<SFakeToolbar, kFields>, kWorlds> toolbars;
    int displayRedraws = 0;
    int toolbarChanges = 0;
    std::map<int, int> redraws;

private:
    SFakeDisplay* Open(int world, int32_t index)
    {
        if (world < 0 || world >= kWorlds)
            return nullptr;
        std::vector<SFakeDisplay>& list = displays[size_t(world)];
        return index >= 0 && size_t(index) < list.size() && list[size_t(index)].used ? &list[size_t(index)] : nullptr;
    }
    SFakeToolbar* Field(int world, int32_t field)
    {
        if (world < 0 || world >= kWorlds || field < 0 || field >= kFields)
            return nullptr;
        return &toolbars[size_t(world)][size_t(field)];
    }
};

} // namespace missiontest
