#pragma once
// The mission script type's built-ins that run the mission's clock and end it: SetTimer (2208),
// EndMission (2207) and RaiseCampaignEvent (2209, no receiver). Their receiver is the calling
// script's mission object (mission_script.h), named by its guest handle; a null or unknown
// receiver writes the script error report and does nothing.
//
// BindMissionBuiltins also binds the other mission families: the flow, goals and texts
// (mission_flow_builtins.h), the world's weather, areas, markers and signs
// (mission_map_builtins.h) and the text families with the briefing (players/texts/text_builtins.h).

void BindMissionBuiltins(bool bind);
