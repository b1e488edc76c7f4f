/*
 * Delivers finished texts to the game interface or to a mission's briefing. ShowTextInInterface
 * picks the interface call by target and settles the colour first, using ConsoleSideColour for
 * coloured console lines. AddBriefingPage stores the page, then brings its world and the dialog
 * into view.
 */
#include "players/texts/text_targets.h"

#include "core/app/briefing_dialog.h"
#include "players/mission/mission_builtin_frame.h"
#include "players/mission/mission_script.h"
#include "players/player.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

int32_t ConsoleSideColour(int32_t colourNumber)
{
    if (colourNumber < 0 || colourNumber >= kSideColourCount)
        return -1;
    const CPlayer* player = GetPlayerSlot(colourNumber);
    // With player 3 on side colour 7, number 3 gives 7; with slot 3 empty it stays 3.
    const int32_t side = player != nullptr ? player->GetSideColor() : colourNumber;
    // The player's value is checked as well, so the result is -1 or a valid index.
    return side >= 0 && side < kSideColourCount ? side : -1;
}

void ShowTextInInterface(ETextTarget target, int worldSlot, int32_t place, int32_t colour, const CRefWString& text)
{
    IGameInterface* interface = GameRecord().interface;
    if (interface == nullptr)
        return;
    switch (target) {
    case ETextTarget::ToolbarTooltip:
        interface->SetMissionToolbarTooltip(worldSlot, place, text);
        return;
    case ETextTarget::ToolbarTextCol:
        // The colour is already a side index here. A -1 let through would make the same call as
        // the uncoloured case below.
        if (colour >= 0 && colour < kSideColourCount)
            interface->SetMissionToolbarText(worldSlot, place, text, colour);
        return;
    case ETextTarget::ToolbarText:
        interface->SetMissionToolbarText(worldSlot, place, text, -1);
        return;
    case ETextTarget::ConsoleTextCol: {
        const int32_t side = ConsoleSideColour(colour);
        if (side >= 0)
            interface->SetMissionConsoleText(worldSlot, place, text, side);
        return;
    }
    case ETextTarget::ConsoleText:
        interface->SetMissionConsoleText(worldSlot, place, text, -1);
        return;
    }
}

void AddBriefingPage(CMissionScript& mission, const CRefWString& text)
{
    // The page is in the list before the view moves and the dialog opens: the dialog shows the
    // pages of the mission of the world on show.
    mission.Briefings().Add(text);
    const int missionSlot = SlotOfWorld(mission.GetWorld());
    if (IInterfaceServices* interface = GameServices().interface) {
        const int view = interface->CurrentViewIndex();
        // A negative view or slot skips the switch, but the page stays stored and the dialog call
        // still follows.
        if (view >= 0 && missionSlot >= 0 && interface->ViewWorldSlot(view) != missionSlot)
            interface->ShowMissionWorldInView(view, missionSlot);
    }
    ShowBriefingDialog(1);
}
