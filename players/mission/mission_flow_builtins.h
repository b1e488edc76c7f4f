#pragma once
// The mission script type's built-ins of the mission's flow and its texts: where it runs
// (GetWorldNum, GetPlayer, GetMissionTime), the goals (RegisterGoal, EnableGoal, SetGoalState,
// GetGoalState, IsGoalEnabled), the buttons and talk switches, the resources and terrain type,
// the resource divisor (no receiver), the console text displays and toolbar texts (kept and shown
// by the game's interface, IGameInterface) and the results screen's statistics table.
//
// Goal numbers beyond CMissionScript::kMaxGoals are refused with the report, as negative ones
// are; GetPlayer refuses numbers outside 0 to 15 the same way; a colour index outside 0 to 15
// leaves a text plain.

void BindMissionFlowBuiltins(bool bind);
