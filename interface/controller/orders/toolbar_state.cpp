/*
 * Writes the money, energy, clock and wind, and the texts set per world, into the bar and the
 * strip. The methods for live values compare with what they last showed and return early when
 * nothing changed; ForgetClockAndWind resets that memory for the strip. The hide mask splits the
 * bar between two sources: an item whose bit is set takes the world's texts through ShowWorld, one
 * whose bit is clear takes the live number.
 */
#include "interface/controller/orders/toolbar_state.h"

#include "interface/controller/controller_services.h"

#include <string>

namespace {

// Writes a value as a decimal number into a bar item.
void WriteBarValue(int32_t item, int32_t value)
{
    const std::string text = std::to_string(value);
    // Copying char by char into UTF-16 is enough, as a decimal number holds only ASCII digits and
    // a minus sign.
    ControllerServices().SetBarItemText(item, std::u16string(text.begin(), text.end()).c_str());
}

} // namespace

void SToolbarState::ClearWorld(int world)
{
    for (int i = 0; i < kToolbarItems; ++i) {
        texts[world][i] = u"";
        tooltips[world][i] = u"";
    }
}

void SToolbarState::ShowWorld(int world, IControllerServices& services, uint32_t hideMask) const
{
    static constexpr uint32_t kMaskBits[kToolbarItems] = {kHideLandName, kHideMoney, kHideEnergy};
    static constexpr int32_t kBarItems[kToolbarItems] = {kBarLandName, kBarMoney, kBarEnergy};
    for (int i = 0; i < kToolbarItems; ++i) {
        if ((hideMask & kMaskBits[i]) == 0 || !services.HasBarItem(kBarItems[i]))
            continue;
        services.SetBarItemText(kBarItems[i], texts[world][i].GetText());
        services.SetBarItemTooltip(kBarItems[i], tooltips[world][i].GetText());
    }
}

void SToolbarState::ShowMoney(int32_t money, uint32_t hideMask, bool force)
{
    if (!force && money == moneyShown)
        return;
    // Remembered even while the item is hidden, so an amount that has not changed since is written
    // again only with `force`.
    moneyShown = money;
    if ((hideMask & kHideMoney) == 0)
        WriteBarValue(kBarMoney, moneyShown);
}

void SToolbarState::ShowEnergy(int32_t energy, uint32_t hideMask, bool force)
{
    if (!force && energy == energyShown)
        return;
    energyShown = energy;
    if ((hideMask & kHideEnergy) == 0)
        WriteBarValue(kBarEnergy, energyShown);
}

void SToolbarState::ShowClock(int hours, int minutes, bool showClock, IControllerServices& services)
{
    // The clock moves in steps of ten minutes: after 14:32, 14:37 changes nothing, while 14:40 is
    // written.
    if (hours == clockShown[0] && minutes / 10 == clockShown[1] / 10)
        return;
    if (showClock)
        services.SetStripItemText(kStripClock, services.FormatClockText(hours, minutes / 10 * 10).c_str());
    else if (clockShown[0] == 255)
        services.SetStripItemText(kStripClock, u"");
    clockShown[0] = static_cast<uint8_t>(hours);
    clockShown[1] = static_cast<uint8_t>(minutes);
}

void SToolbarState::ShowWind(int32_t x, int32_t y, int32_t strength, IControllerServices& services)
{
    if (x == windShown[0] && y == windShown[1])
        return;
    // A strength below 1 empties the item.
    services.SetStripItemText(kStripWind, strength < 1 ? u"" : services.FormatWindText(strength, x, y).c_str());
    windShown[0] = x;
    windShown[1] = y;
}

void SToolbarState::ForgetClockAndWind()
{
    windShown[0] = windShown[1] = static_cast<int32_t>(0x80000000u);
    clockShown[0] = clockShown[1] = 255;
}
