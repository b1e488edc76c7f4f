#pragma once
// The screens and dialogs of the program: what a player meets before, between and beside games
// (the options store and its key bindings, game settings, saving and loading, the campaign
// choice, the unit designer, the research tree, results and statistics). They sit above the
// in-game interface (interface/) and the toolkit (ui/), whose controls they build, and reach the
// game only through the interface's services; nothing below this folder includes it.
//
// Files: options/ holds the options store (options_store.h: the profile's options block gathered,
// applied and reset; options_record.h: its layout), the console command "interface.SetOption"
// (option_command.h) and the key bindings (key_bindings.h: the action table, key names and the
// text of a binding; keyboard_page.h: the Keyboard page's editing rules).
