#pragma once
// Player script type built-ins over the player's economy and identity. Their receiver is a world
// player (the player in one world), named by its guest handle; "the player" below is its owner.
//
// Money: AddMoney, SetMoney (both also add their amount to the receiver's money-collected
// statistics, words 0 and 2; SetMoney adds the new amount, not the difference), GetMoney,
// GetMoneyCollectedByNow. Limits: Enable/Set/Get of the four limit groups, stored unchecked.
// Recycling: the building-kind and default unit recycle percents (low byte kept).
// Diplomacy: SetEnemy, SetNeutral and SetAlly build player commands 340-342 and run them at once
// through the receiver's command executor (never queued, never sent: every peer runs the same
// script); IsAlly, IsEnemy, IsNeutral; the give-units and give-money switches.
// Identity: GetIFF, GetNumber, Get/SetSideColor (0 to 15), GetRace, SetName (translated key),
// GetName.

void BindPlayerEconomyBuiltins(bool bind);
