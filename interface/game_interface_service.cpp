/*
 * Gives the rest of the program one object through which to create, lay out and tear down the
 * interface shell. The shell pointer doubles as the sign that the interface exists, which makes
 * repeated creation or destruction harmless.
 */
#include "interface/game_interface_service.h"

#include "core/text/ref_string.h"
#include "interface/interface_layout.h"
#include "interface/world_map_host.h"
#include "ui/toolkit_service.h"

#include <cstdio>

CGameInterfaceService::CGameInterfaceService(CInterfaceToolkitService* toolkit) : m_toolkit(toolkit) {}

CGameInterfaceService::~CGameInterfaceService() { DestroyInterface(); }

void CGameInterfaceService::ShowConsoleLine(const char16_t* text)
{
    // The named copy keeps the narrow text alive until it is written.
    const CRefString line = ToNarrowString(text);
    std::fputs(line.GetText(), stdout);
    std::fflush(stdout);
}

// The leading :: picks the free function; without it the method would call itself forever.
void CGameInterfaceService::SetInterfaceScreenSize(int width, int height) { ::SetInterfaceScreenSize(width, height); }

void CGameInterfaceService::CreateInterface()
{
    if (m_shell)
        return;
    // The host is set before the shell is built, so it is already there during the shell's
    // constructor.
    SetInterfaceHost(this);
    m_shell = std::make_unique<CInterfaceShell>();
}

void CGameInterfaceService::LayoutInterface(int width, int height)
{
    ::LayoutInterface(width, height, kDefaultScheme, 0);
}

void CGameInterfaceService::DestroyInterface()
{
    if (!m_shell)
        return;
    // The map view goes while the shell still exists, and the host is cleared last.
    RemoveWorldMapView();
    m_shell.reset();
    SetInterfaceHost(nullptr);
}

// The input keeps no speed factor of its own yet; the position is what the layout needs.
void CGameInterfaceService::PlaceMouse(int32_t x8, int32_t y8, float /*speed*/)
{
    if (m_toolkit != nullptr && m_toolkit->Input() != nullptr)
        m_toolkit->Input()->SetMousePosition(x8, y8);
}

void CGameInterfaceService::AddMiniMapElements(CDialog* map) { AddWorldMapView(map); }

void CGameInterfaceService::SkipProfileScreen() { SkipProfilesWhenPlayerKnown(); }
