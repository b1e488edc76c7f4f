#pragma once
// The campaign script's built-ins that keep the campaign's mission list and start missions
// (global type 2217-2249, campaign type 419, 420 and 425), over the current session's mission
// manager (mission_manager.h). None has a receiver and none writes a script error report:
// numbers outside the ranges they accept change nothing, and questions about them answer 0 (or
// -1 for GetMissionWord). A text argument the script cannot pass (null or unreadable) counts
// as an empty text. Bound while the world layer runs (InitWorld).

void BindCampaignBuiltins(bool bind);
