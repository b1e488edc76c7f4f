#pragma once
// The campaign and global built-ins that set up the game around the missions: game time and
// ticks, the campaign's players and the local player's interface, the views' cameras, the
// interface flags, parts and tab, music, sounds and videos, messages, the end picture, leaving
// the game, the parameter files, the profile's campaign lists and the loading screen's steps.
// None has a receiver or writes an error report: an argument outside its range does nothing.

// Binds (true) or unbinds the handlers; the players' start-up does it.
void BindCampaignFrontBuiltins(bool bind);
