/*
 * Computes and applies game rate changes, and switches the advanced command lists. The two step
 * functions are pure arithmetic; the local and network entry points read the current rate, step it
 * and pass it to the pacing service. They differ only in that the local ones leave the rate alone
 * in a network game.
 */
#include "interface/controller/options/game_speed.h"

#include "interface/controller/game_interface.h"
#include "interface/layout/input_dispatch.h"
#include "interface/interface_state.h"
#include "ui/controls/button.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

#include <algorithm>

namespace {

constexpr int32_t kBarAdvancedItem = 8456;

bool InNetworkGame() { return GameRecord().state == eGameNetwork; }

uint32_t Rate() { return GameServices().pacing->GameRate(); }

uint32_t Apply(uint32_t rate)
{
    GameServices().pacing->SetGameRate(rate);
    return rate;
}

} // namespace

// A rate of 48 would give 53 and is held at 50.
uint32_t GameSpeedStepUp(uint32_t rate) { return std::min(rate + GameSpeed::kStep, GameSpeed::kMaximum); }

uint32_t GameSpeedStepDown(uint32_t rate)
{
    // From 10 up a full step cannot fall below 5: 12 gives 7, and the next step gives 5.
    if (rate >= 2 * GameSpeed::kMinimumStep)
        return rate - GameSpeed::kStep;
    if (rate >= GameSpeed::kMinimumStep)
        return GameSpeed::kMinimumStep;
    return std::max(rate, 1u);
}

uint32_t IncreaseGameSpeed() { return InNetworkGame() ? Rate() : Apply(GameSpeedStepUp(Rate())); }
uint32_t DecreaseGameSpeed() { return InNetworkGame() ? Rate() : Apply(GameSpeedStepDown(Rate())); }
uint32_t ResetGameSpeed() { return InNetworkGame() ? Rate() : Apply(GameSpeed::kDefault); }

bool SetGameSpeed(uint32_t rate)
{
    if (rate == 0)
        return false;
    // In a network game a nonzero rate is accepted with true but not applied.
    if (!InNetworkGame())
        Apply(rate);
    return true;
}

uint32_t IncreaseGameSpeedNet() { return Apply(GameSpeedStepUp(Rate())); }
uint32_t DecreaseGameSpeedNet() { return Apply(GameSpeedStepDown(Rate())); }
uint32_t ResetGameSpeedNet() { return Apply(GameSpeed::kDefault); }

void ToggleAdvancedCommands()
{
    CGameInterface* controller = InterfaceController();
    if (controller == nullptr)
        return;
    controller->SetAdvancedCommands(controller->AdvancedCommands() == 0 ? 1 : 0);
    const SInterfaceState& s = InterfaceState();
    if (!s.bar)
        return;
    auto* button = dynamic_cast<CButton*>(s.bar->GetItem(kBarAdvancedItem));
    // Both sides are reduced to on or off, so different nonzero values count as equal.
    if (button != nullptr && (button->IsChecked() != 0) != (controller->AdvancedCommands() != 0))
        button->SetChecked(controller->AdvancedCommands());
}
