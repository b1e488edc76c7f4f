#pragma once
// The console variables of the interface panels and screens: the "animbutton." values that place
// and turn the model of every animated preview button when "animbutton.useconsole" is set, and the
// "interface." switches of tooltips, optional buttons and lists. The panels read them every time
// they decide; the console writes them (the main thread for typed lines and autoexec files, the
// game thread for scheduled lines, both under the frame semaphore).
//
// One record for the program (PanelConsoleVariables); the program registers its entries at
// start-up. A name the console already has is refused: its variable keeps its start value and
// stays out of the console.

#include <cstdint>

class CConsole;

// The view of a preview model (the five floats of a preview-setting record): placement x and y,
// camera distance z and two view angles. The default is the view of a model without a setting.
struct SPreviewSetting {
    float x = 0.0f;
    float y = 0.0f;
    float z = 2.0f;
    float alpha = 0.0f;
    float beta = 1.0f;
};

struct SPanelConsoleVariables {
    // "animbutton.*": with useconsole set, these replace every model's own view and spin.
    int32_t animUseConsole = 0;
    SPreviewSetting animView{0.5f, 0.4f, 1.5f, 0.0f, 1.0f};
    float animSpeedAlpha = 0.125f;
    float animSpeedBeta = 0.0f;
    float animSpeedPhi = 0.0f;
    // The registration result of each of the nine "animbutton." entries, in table order.
    int32_t animRegistered[9] = {};

    // "interface.*", in registration order.
    int32_t rightListClickSwitchesTab = 1; // set through its command
    int32_t showTabToolTips = 1;
    int32_t showShortcutsInToolTips = 1;
    int32_t showOtherToolTips = 1;
    int32_t showResearchTreeToolTips = 1;
    int32_t showResearchTreeDialogFirst = 0;
    int32_t oldResearchNextDialogButton = 0;
    int32_t showBuildingNumbers = 1;
    int32_t showPauseProductionButton = 1;
    int32_t showPauseResearchButton = 1;
    int32_t oldPauseResProdButton = 0;
    int32_t showUpgradeAllShieldsButton = 1;
    int32_t oldUpgradeAllShieldsButton = 0;
    int32_t showCommandList = 1;
    int32_t showSelGroupList = 0;
    // 1 once every "interface." entry was registered.
    int32_t allRegistered = 0;
};

SPanelConsoleVariables& PanelConsoleVariables();

// Registers the nine "animbutton." variables, each on its own; the number registered.
int RegisterAnimButtonVariables(CConsole& console);
// Registers the "interface." entries in order; the first refusal stops it. 1 when all were added.
int RegisterInterfacePanelVariables(CConsole& console);
// The handler of "interface.UseRightListClickToSwitchNextTab".
void SetRightListClickSwitchesTab(int32_t value);
