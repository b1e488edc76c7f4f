/*
 * Holds the one machine pointer that the program's script code shares, without owning it, and
 * builds separate machines that work like a given one.
 */
#include "script/script_machine.h"

#include "platform/x86/guest_machine.h"
#include "script/builtins/builtin_dispatch.h"
#include "script/script_runtime.h"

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

std::shared_ptr<CGuestMachine> MakeGuestSpace(const CGuestMachine& like)
{
    SGuestMachineConfig config = like.Config();
    // Takes the processor that machine really runs on, which can differ from the one its
    // configuration asked for.
    config.engine = like.Engine();
    auto space = std::make_shared<CGuestMachine>(config);
    if (!space->IsValid() || !BindBuiltinsToMachine(*space))
        return nullptr;
    space->SetErrorCallback(&ReportScriptFault);
    return space;
}
