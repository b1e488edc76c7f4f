#pragma once
// The guest machine that holds and runs the program's linked script code. The game makes one
// at start-up, binds the built-ins to it (BindBuiltinsToMachine) and installs it here before
// any module is loaded; modules and instances remember the machine they were placed in.

#include <memory>

class CGuestMachine;

CGuestMachine* GetScriptMachine();
// Installs the machine (null: none); returns the previous one. Every module and instance made
// in a machine must be gone before that machine is destroyed.
CGuestMachine* SetScriptMachine(CGuestMachine* machine);

// A guest space of its own for code that must not reach the program's modules: a new machine
// with the configuration and processor of `like`, every built-in bound, its faults reported
// like the program's (ReportScriptFault). Null when it cannot be made.
std::shared_ptr<CGuestMachine> MakeGuestSpace(const CGuestMachine& like);
