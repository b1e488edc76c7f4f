/*
 * Holds program-wide option values behind plain setters and getters. Some live in this file as
 * function-local statics, others in the interface state or controller flags, so a setter here may
 * write storage that other code reads directly.
 */
#include "interface/controller/options/interface_options.h"

#include "interface/controller/game_interface.h"
#include "interface/interface_state.h"
#include "world/game/game_record.h"

namespace {

struct SDialogPauseOptions {
    int32_t construction = 1;
    int32_t research = 0;
    int32_t upgrade = 1;
};

// The static is built with its start values on first call and shared by every later one.
SDialogPauseOptions& DialogPauses()
{
    static SDialogPauseOptions pauses;
    return pauses;
}

} // namespace

void SetSelectionType(int32_t type) { SelectionTypeOption() = type; }
int32_t GetSelectionType() { return SelectionTypeOption(); }

void SetShowClock(int32_t show)
{
    InterfaceState().showClock = show;
    // Game states above the editor's have no indicators to refresh; the option itself is already
    // stored.
    if (GameRecord().state > eGameEditor)
        return;
    // The cast yields null when there is no interface or it is of another type.
    if (auto* controller = dynamic_cast<CGameInterface*>(GameRecord().interface))
        controller->ForgetClockAndWind();
}

int32_t GetShowClock() { return InterfaceState().showClock; }

void SetPauseInConstructionDialog(int32_t pause) { DialogPauses().construction = pause; }
int32_t GetPauseInConstructionDialog() { return DialogPauses().construction; }
void SetPauseInResearchDialog(int32_t pause) { DialogPauses().research = pause; }
int32_t GetPauseInResearchDialog() { return DialogPauses().research; }
void SetPauseInUpgradeDialog(int32_t pause) { DialogPauses().upgrade = pause; }
int32_t GetPauseInUpgradeDialog() { return DialogPauses().upgrade; }

void SetShowBuildingTooltips(int32_t show) { ControllerFlags().showBuildingTooltips = show; }
void SetShowMessagesOnConsole(int32_t show) { ControllerFlags().showPlayerTalkDescription = show; }

// Callers get the live object, so a change shows at once to everyone reading through it.
SPanelOptions& PanelOptions()
{
    static SPanelOptions options;
    return options;
}
