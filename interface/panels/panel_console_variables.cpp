/*
 * Gives the interface panels one shared record of switches and numbers, and binds its fields by
 * address to console names. Both registration functions build a temporary table and register it in
 * order. The animbutton table goes on after a refusal and keeps a result per entry, while the
 * interface table stops at the first refusal and keeps a single flag. Since the console writes the
 * record itself, no value has to be passed on to the panels.
 */
#include "interface/panels/panel_console_variables.h"

#include "core/console/console_entry.h"

SPanelConsoleVariables& PanelConsoleVariables()
{
    // Built on the first call and kept until the program ends, so the field addresses given to the
    // console stay valid after the registration functions return.
    static SPanelConsoleVariables variables;
    return variables;
}

int RegisterAnimButtonVariables(CConsole& console)
{
    SPanelConsoleVariables& v = PanelConsoleVariables();
    const CConsoleEntry entries[] = {
        CConsoleEntry().MakeIntVariable(&v.animUseConsole, "animbutton.useconsole"),
        CConsoleEntry().MakeFloatVariable(&v.animView.x, "animbutton.x"),
        CConsoleEntry().MakeFloatVariable(&v.animView.y, "animbutton.y"),
        CConsoleEntry().MakeFloatVariable(&v.animView.z, "animbutton.z"),
        CConsoleEntry().MakeFloatVariable(&v.animView.alpha, "animbutton.alpha"),
        CConsoleEntry().MakeFloatVariable(&v.animView.beta, "animbutton.beta"),
        CConsoleEntry().MakeFloatVariable(&v.animSpeedAlpha, "animbutton.speedAlpha"),
        CConsoleEntry().MakeFloatVariable(&v.animSpeedBeta, "animbutton.speedBeta"),
        CConsoleEntry().MakeFloatVariable(&v.animSpeedPhi, "animbutton.speedPhi"),
    };
    // The loop below uses one index for both arrays, so a tenth entry without a tenth result slot
    // would write past animRegistered.
    static_assert(sizeof entries / sizeof entries[0] == sizeof v.animRegistered / sizeof v.animRegistered[0]);
    int registered = 0;
    for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i) {
        // A refused entry stores 0 and the loop goes on: with one of the nine refused, the result
        // is 8.
        v.animRegistered[i] = entries[i].Register(console) != 0 ? 1 : 0;
        registered += v.animRegistered[i];
    }
    return registered;
}

void SetRightListClickSwitchesTab(int32_t value) { PanelConsoleVariables().rightListClickSwitchesTab = value; }

int RegisterInterfacePanelVariables(CConsole& console)
{
    SPanelConsoleVariables& v = PanelConsoleVariables();
    // Cleared first so that the early return below leaves 0 even when an earlier call had set 1.
    v.allRegistered = 0;
    const CConsoleEntry entries[] = {
        CConsoleEntry().MakeCommandInt(&SetRightListClickSwitchesTab, "interface.UseRightListClickToSwitchNextTab"),
        CConsoleEntry().MakeIntVariable(&v.showTabToolTips, "interface.ShowTabToolTips"),
        CConsoleEntry().MakeIntVariable(&v.showShortcutsInToolTips, "interface.ShowShortcutsInToolTips"),
        CConsoleEntry().MakeIntVariable(&v.showOtherToolTips, "interface.ShowOtherToolTips"),
        CConsoleEntry().MakeIntVariable(&v.showResearchTreeToolTips, "interface.ShowResearchTreeToolTips"),
        CConsoleEntry().MakeIntVariable(&v.showResearchTreeDialogFirst, "interface.ShowResearchTreeDialogFirst"),
        CConsoleEntry().MakeIntVariable(&v.oldResearchNextDialogButton, "interface.OldResearchNextDialogButton"),
        CConsoleEntry().MakeIntVariable(&v.showBuildingNumbers, "interface.ShowBuildingNumbers"),
        CConsoleEntry().MakeIntVariable(&v.showPauseProductionButton, "interface.ShowPauseProductionButton"),
        CConsoleEntry().MakeIntVariable(&v.showPauseResearchButton, "interface.ShowPauseResearchButton"),
        CConsoleEntry().MakeIntVariable(&v.oldPauseResProdButton, "interface.OldPauseResProdButton"),
        CConsoleEntry().MakeIntVariable(&v.showUpgradeAllShieldsButton, "interface.ShowUpgradeAllShieldsButton"),
        CConsoleEntry().MakeIntVariable(&v.oldUpgradeAllShieldsButton, "interface.OldUpgradeAllShieldsButton"),
        CConsoleEntry().MakeIntVariable(&v.showCommandList, "interface.ShowCommandList"),
        CConsoleEntry().MakeIntVariable(&v.showSelGroupList, "interface.ShowSelGroupList"),
    };
    // Entries before the refused one stay registered: a refusal of the third leaves two added and
    // the rest untried.
    for (const CConsoleEntry& entry : entries)
        if (entry.Register(console) == 0)
            return 0;
    v.allRegistered = 1;
    return 1;
}
