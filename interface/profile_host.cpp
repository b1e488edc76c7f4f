/*
 * Answers the player profiles from live interface state. Each options call looks up the bound
 * store and falls back to the base class when there is none, so a store bound later is used from
 * the next call on. Scheme changes are written to the shared interface state before the layout
 * runs.
 */
#include "interface/profile_host.h"

#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"

namespace {

// The options store, bound by the program (none: the profiles keep the block they read).
const TServiceSlot<IProfileOptions> g_optionsSlot{"IProfileOptions", nullptr};

} // namespace

void CInterfaceProfileHost::BuildOptionsRecord(SOptionsRecord* record)
{
    if (IProfileOptions* options = g_optionsSlot.Find())
        options->BuildOptionsRecord(record);
    else
        IProfileHost::BuildOptionsRecord(record);
}

void CInterfaceProfileHost::ApplyOptionsRecord(const SOptionsRecord& record)
{
    if (IProfileOptions* options = g_optionsSlot.Find())
        options->ApplyOptionsRecord(record);
    else
        IProfileHost::ApplyOptionsRecord(record);
}

void CInterfaceProfileHost::ResetOptions(CProfiles& profiles)
{
    if (IProfileOptions* options = g_optionsSlot.Find())
        options->ResetOptions(profiles);
    else
        IProfileHost::ResetOptions(profiles);
}

int CInterfaceProfileHost::InterfaceMode() { return InterfaceState().mode; }

int CInterfaceProfileHost::LayoutInterface(const char* scheme)
{
    SInterfaceState& s = InterfaceState();
    s.scheme = CRefString(scheme != nullptr ? scheme : "");
    // The leading :: is needed: without it the name would find this one-argument method instead of
    // the free function.
    return ::LayoutInterface(s.screenWidth, s.screenHeight, s.scheme.GetText(), 0);
}

void BindInterfaceProfileHost(bool bind)
{
    // Static because the profiles are handed its address, which has to stay valid after this
    // function returns.
    static CInterfaceProfileHost host;
    Profiles().SetHost(bind ? &host : nullptr);
}
