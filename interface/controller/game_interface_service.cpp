#include "interface/controller/game_interface_service.h"

#include "core/text/code_page.h"
#include "core/text/ref_string.h"
#include "interface/controller/game_interface.h"
#include "interface/interface_host.h"
#include "interface/layout/console_window.h"
#include "interface/layout/input_dispatch.h"
#include "interface/layout/interface_frame.h"
#include "interface/layout/interface_layout.h"
#include "interface/cursor/pointer_host.h"
#include "scene/scene_renderer.h"
#include "scene/scene_service.h"
#include "interface/layout/world_map_host.h"
#include "interface/minimap/mini_map.h"
#include "interface/toolkit_host.h"
#include "interface/profile_host.h"
#include "players/profiles/profiles.h"
#include "ui/text/text_markup.h"
#include "ui/toolkit.h"
#include "ui/toolkit_service.h"
#include "world/game/game_session.h"
#include "world/missions/mission_manager.h"

#include <cmath>
#include <cstdio>

namespace {

// The frame picks under the interface's pointer and draws the interface's overlay.
class CInterfaceFrameHooks final : public IFrameInterface {
public:
    void MousePosition8(int32_t* x, int32_t* y) override
    {
        if (const CInput* input = InterfaceInput()) {
            *x = input->GetMouseX();
            *y = input->GetMouseY();
        }
    }
    void DrawOverlay() override { DrawInterfaceOverlay(); }
} g_frameHooks;

} // namespace

CGameInterfaceService::CGameInterfaceService(CGameSession& session, CInterfaceToolkitService* toolkit)
    : m_session(session), m_toolkit(toolkit), m_pointerHost(session), m_toolkitHost(session)
{
}

CGameInterfaceService::~CGameInterfaceService() { DestroyInterface(); }

// Each message is a line of plain text: the tags of interface texts (the side colours of player
// names) are dropped, and a message that does not end its line is ended, so that the next one
// does not run on.
void CGameInterfaceService::ShowConsoleLine(const char16_t* text)
{
    if (text == nullptr || text[0] == 0)
        return;
    // The console window beside the console strip, while there is one.
    if (m_shell)
        ::ShowConsoleLine(text);
    const std::u16string plain = MarkupPlainText(text);
    std::string line = ToUtf8(plain.c_str());
    if (line.empty() || line.back() != '\n')
        line += '\n';
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

void CGameInterfaceService::SetInterfaceScreenSize(int width, int height) { ::SetInterfaceScreenSize(width, height); }

void CGameInterfaceService::CreateInterface()
{
    if (m_shell)
        return;
    ProgramContext().Bind<IInterfaceHost>(this);
    BindInterfaceProfileHost(true);
    m_shell = std::make_unique<CInterfaceShell>();
    // The frame picks under the interface's pointer and draws the interface's overlay.
    ProgramContext().Bind<IFrameInterface>(&g_frameHooks);
    ProgramContext().Bind<IPointerHost>(&m_pointerHost);
    // The toolkit's tooltips and covering dialogs ask the interface for the pointer, the screen
    // size and the views.
    Toolkit().SetHost(&m_toolkitHost);
}

void CGameInterfaceService::LayoutInterface(int width, int height)
{
    const CRefString& scheme = InterfaceState().scheme;
    ::LayoutInterface(width, height, scheme.IsEmpty() ? kDefaultScheme : scheme.GetText(), 0);
}

void CGameInterfaceService::RunInterfaceFrame()
{
    if (!m_shell)
        return;
    CInput* input = m_toolkit != nullptr ? m_toolkit->Input() : nullptr;
    if (input != InterfaceInput()) {
        ProgramContext().Bind<CInput>(input);
        if (input != nullptr)
            input->SetDispatcher([](const SInputMessage& m) { DispatchInterfaceInput(m); });
    }
    UpdateInterfaceFrame(InterfaceState().frameCounter);
}

void CGameInterfaceService::DestroyInterface()
{
    if (!m_shell)
        return;
    ProgramContext().Bind<IFrameInterface>(nullptr);
    ProgramContext().Bind<IPointerHost>(nullptr);
    Toolkit().SetHost(nullptr);
    RemoveWorldMapView();
    m_shell.reset();
    ProgramContext().Bind<CInput>(nullptr);
    BindInterfaceProfileHost(false);
    ProgramContext().Bind<IInterfaceHost>(nullptr);
}

// The compass: the dial with the needle turned by the camera's angle (radians into 256 steps).
void CGameInterfaceService::DrawCompass(CTexture* compass, const SUiRect& box, float angle)
{
    const int32_t steps = static_cast<int32_t>(std::floor(angle * 256.0f / (2.0f * 3.14159265f)));
    DrawDialSprite(float(box.left), float(box.top), float(box.right), float(box.bottom), steps, compass);
}

// The speed turns the devices' pixel motion into the input's eighths of a pixel.
void CGameInterfaceService::PlaceMouse(int32_t x8, int32_t y8, float speed)
{
    if (m_toolkit == nullptr || m_toolkit->Input() == nullptr)
        return;
    m_toolkit->Input()->SetMousePosition(x8, y8);
    m_toolkit->Input()->m_screenFactor = speed;
}

void CGameInterfaceService::AddMiniMapElements(CDialog* map) { BuildMiniMapContents(map, m_session.WorldMap()); }

void CGameInterfaceService::InstallPlayerBanner(const char* path, int colour)
{
    if (path != nullptr && colour >= 0)
        CopyBannerImage(path, uint32_t(colour));
}

// Called before the interface exists: the profile's name is asked of this service directly.
void CGameInterfaceService::SkipProfileScreen()
{
    if (CurrentPlayerName()[0] != '\0')
        SkipProfileScreenForPlayer();
}

const char* CGameInterfaceService::CurrentPlayerName()
{
    CurrentProfile().name.ToNarrow(m_playerName);
    return m_playerName.GetText();
}

const char* CGameInterfaceService::ProfileScheme(int mode)
{
    m_scheme = Profiles().GetModeProfileRecord(mode);
    if (m_scheme.IsEmpty())
        m_scheme = kDefaultScheme;
    return m_scheme.GetText();
}

uint32_t CGameInterfaceService::HideMask() { return m_session.Missions().State().interfaceFlags & kInterfacePartMask; }

void CGameInterfaceService::RefreshDialogPausedInfo()
{
    if (CGameInterface* controller = InterfaceController())
        controller->RefreshOpenDialogPausedInfo();
}
