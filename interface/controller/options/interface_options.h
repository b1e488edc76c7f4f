#pragma once
// The option values the interface keeps for the options store (screens/, which sets them by name
// with "interface.SetOption" and gathers them into the profile's options block) and for the
// panels and screens that read them. They are program-wide: the options outlive every game.
//
// The interface's own values, each with its setter and getter:
// - "SelectionType" (0 square boxes, 1 boxes turned with the view; start 0), read by box
//   selection and the placement cursor;
// - "ShowClock" (start 1): the console strip shows the time of day; setting it during a game or in
//   the editor makes the next clock-and-wind update write both indicators again;
// - "PauseInConstructionDialog" (1), "PauseInResearchDialog" (0), "PauseInUpgradeDialog" (1): the
//   unit designer and the research tree pause a game while they are open;
// - "ShowBuildingTooltips" and "ShowMessagesOnConsole": the console variables
//   "interface.ShowBuildingTooltips" and "interface.ShowPlayerTalkDescription".
// The options store's values that only the panels read (SPanelOptions): it sets them, this layer
// keeps them where the panels find them.

#include <cstdint>

void SetSelectionType(int32_t type);
int32_t GetSelectionType();
void SetShowClock(int32_t show);
int32_t GetShowClock();
void SetPauseInConstructionDialog(int32_t pause);
int32_t GetPauseInConstructionDialog();
void SetPauseInResearchDialog(int32_t pause);
int32_t GetPauseInResearchDialog();
void SetPauseInUpgradeDialog(int32_t pause);
int32_t GetPauseInUpgradeDialog();
void SetShowBuildingTooltips(int32_t show);
void SetShowMessagesOnConsole(int32_t show);

// The display options of the panels and screens (start values as below). Dialogs copy them when
// they are built and rebuild when a live value differs from their copy.
struct SPanelOptions {
    int32_t showCommandTooltips = 1;
    // Scroll arrows that cannot be used are hidden (1) or disabled (0).
    int32_t onlyRequiredTooltips = 0;
    int32_t showDescriptionsAsTooltips = 1;
    int32_t showHPProgress = 1;
    int32_t showShieldProgress = 1;
    int32_t showBuildBuildingTooltipsEx = 1;
    int32_t showResearchTooltipsEx = 1;
    int32_t showConstructorTooltipsEx = 1;
    // The strip of group shortcut buttons above the bottom panel.
    int32_t showGroupsDialog = 1;
};
SPanelOptions& PanelOptions();
