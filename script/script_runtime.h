#pragma once
// CScriptRuntime: the program's script runtime while the world layer runs. Start makes the guest
// machine, binds every built-in of the table to it and installs it, together with the services
// the root built-ins use and the unit script source of the object model; Stop undoes all of it
// in the opposite order. Modules and instances must be gone (the module cache freed) before Stop.
//
// Scripts hold game objects as handles (platform/x86/guest_handles.h); the runtime owns the one
// handle table of the program, which the services turn back into objects.

#include <memory>
#include <string>

#include "platform/x86/guest_handles.h"

class CGuestMachine;
class IScriptGameServices;
struct SGuestError;

class CScriptRuntime {
public:
    CScriptRuntime();
    ~CScriptRuntime();
    CScriptRuntime(const CScriptRuntime&) = delete;
    CScriptRuntime& operator=(const CScriptRuntime&) = delete;

    // False, with nothing installed, when the machine cannot be made. `services` (not owned,
    // may be null) serve the root built-ins until Stop.
    bool Start(IScriptGameServices* services);
    void Stop();
    bool IsRunning() const { return m_machine != nullptr; }

    CGuestMachine* Machine() const { return m_machine.get(); }
    CGuestHandles& Handles() { return m_handles; }
    // One line for the log that says which processor runs the scripts (and why not the
    // translated one when it cannot run here); empty while the runtime is not running.
    std::string ProcessorLine() const;

private:
    std::unique_ptr<CGuestMachine> m_machine;
    CGuestHandles m_handles;
};

// The report of a script call that the processor ended (a fault, the budget), written to the
// screen text like the built-ins' own script errors.
void ReportScriptFault(const SGuestError& error);
