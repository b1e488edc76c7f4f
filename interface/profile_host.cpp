#include "interface/profile_host.h"

#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"

namespace {

IProfileOptions* g_options = nullptr;

} // namespace

void SetProfileOptions(IProfileOptions* options) { g_options = options; }

void CInterfaceProfileHost::BuildOptionsRecord(SOptionsRecord* record)
{
    if (g_options != nullptr)
        g_options->BuildOptionsRecord(record);
    else
        IProfileHost::BuildOptionsRecord(record);
}

void CInterfaceProfileHost::ApplyOptionsRecord(const SOptionsRecord& record)
{
    if (g_options != nullptr)
        g_options->ApplyOptionsRecord(record);
    else
        IProfileHost::ApplyOptionsRecord(record);
}

void CInterfaceProfileHost::ResetOptions(CProfiles& profiles)
{
    if (g_options != nullptr)
        g_options->ResetOptions(profiles);
    else
        IProfileHost::ResetOptions(profiles);
}

int CInterfaceProfileHost::InterfaceMode() { return InterfaceState().mode; }

int CInterfaceProfileHost::LayoutInterface(const char* scheme)
{
    SInterfaceState& s = InterfaceState();
    s.scheme = CRefString(scheme != nullptr ? scheme : "");
    return ::LayoutInterface(s.screenWidth, s.screenHeight, s.scheme.GetText(), 0);
}

void BindInterfaceProfileHost(bool bind)
{
    static CInterfaceProfileHost host;
    Profiles().SetHost(bind ? &host : nullptr);
}
