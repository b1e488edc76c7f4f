#pragma once
// SToolbarState: what the controller shows in the bar and the console strip. Per world it keeps
// the texts and tooltips of the bar's three items (land name, money, energy) that the mission's
// scripts may set, saved with the game; and it remembers the money, energy, clock and wind it
// last wrote, so that the per-tick update writes only what changed.

#include "core/text/ref_string.h"

#include <cstdint>

class IControllerServices;

// The worlds a controller keeps state for (world slots 0-3).
constexpr int kControllerWorlds = 4;
constexpr int kToolbarItems = 3;

struct SToolbarState {
    CRefWString texts[kControllerWorlds][kToolbarItems];
    CRefWString tooltips[kControllerWorlds][kToolbarItems];
    // What the bar and the strip show; -1, 0x80000000 and 255: nothing yet.
    int32_t moneyShown = -1, energyShown = -1;
    int32_t windShown[2] = {static_cast<int32_t>(0x80000000u), static_cast<int32_t>(0x80000000u)};
    uint8_t clockShown[2] = {255, 255};

    // A world goes: its texts and tooltips are emptied.
    void ClearWorld(int world);
    // The bar items that the mission's scripts control (their bits of the hide mask) take the
    // world's texts.
    void ShowWorld(int world, IControllerServices& services, uint32_t hideMask) const;
    // The money and the energy into the bar when they differ from what it shows (always with
    // `force`); an item the hide mask hides keeps its text.
    void ShowMoney(int32_t money, uint32_t hideMask, bool force);
    void ShowEnergy(int32_t energy, uint32_t hideMask, bool force);
    // The clock (time of day) and the wind (x, y, strength) into the console strip when they
    // changed since they were last shown; the clock only when `showClock`, else it is emptied
    // once.
    void ShowClock(int hours, int minutes, bool showClock, IControllerServices& services);
    void ShowWind(int32_t x, int32_t y, int32_t strength, IControllerServices& services);
    // The clock and the wind are shown afresh at the next update.
    void ForgetClockAndWind();
};
