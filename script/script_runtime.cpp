/*
 * Starts and stops the script runtime: it makes the guest machine, installs it as the script
 * machine and binds the services and unit script tables in the program context. The runtime owns
 * the machine, while the other places hold plain pointers to it or to the bound objects, so Stop
 * clears those before the machine goes. Machine faults come back through ReportScriptFault.
 */
#include "script/script_runtime.h"

#include "objects/designs/unit_script_source.h"
#include "platform/settings/settings.h"
#include "platform/x86/guest_machine.h"
#include "script/builtins/builtin_dispatch.h"
#include "core/text/screen_print.h"
#include "script/script_machine.h"
#include "script/script_services.h"
#include "script/modules/unit_script_modules.h"

#include <cstdio>
#include <string>

namespace {

// The processor the setting Scripts\Engine asks for: "automatic" (the default: the translated
// processor where this host can run it), "emulated" or "translated".
EGuestEngine AskedScriptEngine()
{
    const std::string asked = Settings().Section("Scripts").ReadString("Engine", "automatic");
    if (asked == "emulated")
        return EGuestEngine::eEmulated;
    if (asked == "translated")
        return EGuestEngine::eTranslated;
    // Reached by any other text too; the comparison is exact, so "Emulated" with a capital also
    // ends here.
    return EGuestEngine::eAutomatic;
}

} // namespace

CScriptRuntime::CScriptRuntime() = default;

CScriptRuntime::~CScriptRuntime() { Stop(); }

bool CScriptRuntime::Start(IScriptGameServices* services)
{
    // A second Start replaces the running machine. The new one stays in a local until it is valid
    // and bound, so a failure leaves the runtime stopped.
    Stop();
    auto machine = std::make_unique<CGuestMachine>(SGuestMachineConfig{.engine = AskedScriptEngine()});
    if (!machine->IsValid() || !BindBuiltinsToMachine(*machine))
        return false;
    machine->SetErrorCallback(&ReportScriptFault);
    m_machine = std::move(machine);
    SetScriptMachine(m_machine.get());
    ProgramContext().Bind<IScriptGameServices>(services);
    ProgramContext().Bind<CUnitScriptSource>(&ScriptUnitModules());
    ProgramContext().Bind<CScriptOptionRows>(&ScriptModuleOptionRows());
    return true;
}

std::string CScriptRuntime::ProcessorLine() const
{
    if (!m_machine)
        return {};
    const EGuestEngine engine = m_machine->Engine();
    std::string line = std::string("Scripts run in the ") + GuestEngineName(engine) + " processor";
    std::string reason;
    // The reason appears only if this host cannot translate; an emulated processor chosen by the
    // setting on a capable host gives just "Scripts run in the ... processor."
    if (engine != EGuestEngine::eTranslated && !CanTranslateGuestCode(&reason))
        line += " (" + reason + ")";
    return line + ".";
}

void CScriptRuntime::Stop()
{
    if (!m_machine)
        return;
    ProgramContext().Bind<CUnitScriptSource>(nullptr);
    ProgramContext().Bind<CScriptOptionRows>(nullptr);
    ProgramContext().Bind<IScriptGameServices>(nullptr);
    // Another machine may have been installed since Start, and that one must stay in place.
    if (GetScriptMachine() == m_machine.get())
        SetScriptMachine(nullptr);
    m_machine.reset();
    // A fresh table, so that no handle entry carries over into the next Start.
    m_handles = CGuestHandles();
}

void ReportScriptFault(const SGuestError& error)
{
    // A built-in that ended the call has written its own report already.
    if (error.fault == EGuestFault::eHandlerFailed)
        return;
    ScreenPrintNotice("\nError in script -> %s at %08X (address %08X, detail %u)", DescribeGuestFault(error.fault),
                      error.eip, error.address, error.detail);
}
