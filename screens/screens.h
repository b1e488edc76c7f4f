#pragma once
// The screens and dialogs of the program: what a player meets before, between and beside games
// (the options store and its key bindings, game settings, saving and loading, the campaign
// choice, the unit designer, the research tree, results and statistics). They sit above the
// in-game interface (interface/) and the toolkit (ui/), whose controls they build, and reach the
// game only through the interface's services; nothing below this folder includes it.
