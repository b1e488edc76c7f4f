#include "script/script_machine.h"

namespace {
CGuestMachine* g_machine = nullptr;
}

CGuestMachine* GetScriptMachine() { return g_machine; }

CGuestMachine* SetScriptMachine(CGuestMachine* machine)
{
    CGuestMachine* previous = g_machine;
    g_machine = machine;
    return previous;
}
