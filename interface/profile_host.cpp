#include "interface/profile_host.h"

#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"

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
