#pragma once
// The guest machine that holds and runs the program's linked script code. The game makes one
// at start-up, binds the built-ins to it (BindBuiltinsToMachine) and installs it here before
// any module is loaded; modules and instances remember the machine they were placed in.

class CGuestMachine;

CGuestMachine* GetScriptMachine();
// Installs the machine (null: none); returns the previous one. Every module and instance made
// in a machine must be gone before that machine is destroyed.
CGuestMachine* SetScriptMachine(CGuestMachine* machine);
