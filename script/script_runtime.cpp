#include "script/script_runtime.h"

#include "objects/designs/unit_script_source.h"
#include "platform/x86/guest_machine.h"
#include "script/builtins/builtin_dispatch.h"
#include "core/text/screen_print.h"
#include "script/script_machine.h"
#include "script/script_services.h"
#include "script/modules/unit_script_modules.h"

#include <cstdio>

namespace {

// Says once per run, in one line, which processor runs the scripts.
void LogScriptProcessor()
{
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    std::fprintf(stderr, "Scripts run in the emulated processor.\n");
}

} // namespace

CScriptRuntime::CScriptRuntime() = default;

CScriptRuntime::~CScriptRuntime() { Stop(); }

bool CScriptRuntime::Start(IScriptGameServices* services)
{
    Stop();
    LogScriptProcessor();
    auto machine = std::make_unique<CGuestMachine>();
    if (!machine->IsValid() || !BindBuiltinsToMachine(*machine))
        return false;
    machine->SetErrorCallback(&ReportScriptFault);
    m_machine = std::move(machine);
    SetScriptMachine(m_machine.get());
    SetScriptGameServices(services);
    UnitScriptSource::Set(&ScriptUnitModules());
    ScriptOptionRows::Set(&ScriptModuleOptionRows());
    return true;
}

void CScriptRuntime::Stop()
{
    if (!m_machine)
        return;
    UnitScriptSource::Set(nullptr);
    ScriptOptionRows::Set(nullptr);
    SetScriptGameServices(nullptr);
    if (GetScriptMachine() == m_machine.get())
        SetScriptMachine(nullptr);
    m_machine.reset();
    m_handles = CGuestHandles();
}

void ReportScriptFault(const SGuestError& error)
{
    // A built-in that ended the call has written its own report already.
    if (error.fault == EGuestFault::eHandlerFailed)
        return;
    ScreenPrintf("\nError in script -> %s at %08X (address %08X, detail %u)", DescribeGuestFault(error.fault),
                 error.eip, error.address, error.detail);
}
