#pragma once
// The console command "interface.SetOption <Key> <value>": sets one option by name. It is how
// console files set options; the defaults step runs "player_init.con", whose lines are such
// commands. The key is compared without regard to case, in the order of the table, the first
// match acts; the value is read as an int and as a float from the first token after the key (a
// token that is not a number reads 0), and keys of several fields read the whole line again
// ("InterfaceScheme bottom variant flag", "SetAutoZoom auto zoomA angleA limit", "InterfaceForType
// scheme type", "SetSelections" and its six ints, "KeyBinding action key modifier").
//
// 1 when the key was recognised and set; 0 for fewer than two tokens, a token longer than 255
// characters, an unknown key, a key of several fields with fields missing, a "KeyBinding" out of
// range (action 0..188, key and modifier 0..255), a "GameRate" below 1 and a float value that is
// not finite; nothing changes then. No error text of its own.

#include <cstdint>

class CConsole;

int32_t SetOptionCommand(const char* line);
// 1 when "interface.SetOption" was registered.
int RegisterSetOptionCommand(CConsole& console);
