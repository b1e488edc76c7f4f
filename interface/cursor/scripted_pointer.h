#pragma once
// "Test.Mouse": the pointer and buttons driven from console lines, so that a scripted run of the
// program (an autoexec file of a headless run) can click and drag like a player. The events go
// onto the window's event queue and take the program's whole input path. Refused before
// "Test.Enable" and in a network game.
//
//   Test.Mouse focus           the window becomes active (the input only reads it then)
//   Test.Mouse at X Y          the pointer moves to screen pixel (X, Y)
//   Test.Mouse tile X Y        the pointer moves to the ground at the centre of tile (X, Y) in
//                              the current view (to the tunnel level's floor while the view
//                              shows it)
//   Test.Mouse where X Y       prints the pixel of that point ("Tile X Y is at pixel PX PY"),
//                              for a test that drives the pointer from outside
//   Test.Mouse pointer         prints the pointer's pixel as the interface last took it and the
//                              tile the ground pick found under it in the last view drawn
//                              ("Pointer at pixel PX PY over tile TX TY"), for a test that waits
//                              until the game has taken a move before it presses a button
//   Test.Mouse press B         button B (left, right or middle) goes down
//   Test.Mouse release B       button B goes up

#include <cstdint>

// Runs one command line; 1 when it was understood and posted.
int32_t RunScriptedPointerLine(const char* text);
// Registers "Test.Mouse" on the program console; 1 when added.
int RegisterScriptedPointerCommand();
