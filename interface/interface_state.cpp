#include "interface/interface_state.h"

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "interface/interface_host.h"
#include "render/textures/texture.h"
#include "render/camera/views.h"
#include "scene/terrain/terrain_scene.h"
#include "ui/toolkit.h"
#include "world/world_list.h"

namespace {

SInterfaceState* g_current = nullptr;

SInterfaceState& ProgramState()
{
    static SInterfaceState state;
    return state;
}

void CloseWindow(TRefPtr<CDialog>& window, bool clearSlide)
{
    if (!window)
        return;
    if (clearSlide)
        window->SetSlide(0, 0, 0);
    window->EndDialog(-1);
    window = TRefPtr<CDialog>();
}

} // namespace

SInterfaceState::~SInterfaceState()
{
    // The view cameras give their records back through the state in use: this one.
    CInterfaceStateScope scope(*this);
    for (auto& viewport : viewports)
        viewport.reset();
    ClearViewCameras();
    ReleaseCompass();
}

void SInterfaceState::ReleaseCompass()
{
    if (compass != nullptr)
        compass->Release();
    compass = nullptr;
}

SInterfaceState& InterfaceState() { return g_current != nullptr ? *g_current : ProgramState(); }

CInterfaceStateScope::CInterfaceStateScope(SInterfaceState& state) : m_previous(g_current) { g_current = &state; }
CInterfaceStateScope::~CInterfaceStateScope() { g_current = m_previous; }

CInterfaceShell::CInterfaceShell()
{
    SInterfaceState& s = InterfaceState();
    s.mode = kInterfaceModeNone;
    s.consoleStrip = TRefPtr<CDialog>();
    s.bar = TRefPtr<CDialog>();
    s.miniMap = TRefPtr<CDialog>();
    s.infoPanel = TRefPtr<CDialog>();
    s.listPanel = TRefPtr<CDialog>();
    s.verticalDivider = TRefPtr<CDialog>();
    s.horizontalDivider = TRefPtr<CDialog>();

    for (SClickRecord& click : s.clicks)
        click.time = kNoClick;
    s.exitAnswer = -1;
    s.endMissionAnswer = -1;
    s.ReleaseCompass();
    s.messageLines.SetSize(0);

    s.flags &= ~(kInterfaceInputOff | kInterfaceScrollOff);
    Cameras().viewsEnabled = 0;
    s.currentViewport = -1;
    InterfaceHost().ClearViewportCameras();
    Toolkit().ReleaseFocusElement();
}

CInterfaceShell::~CInterfaceShell() { DestroyInterface(); }

void SetInterfaceScreenSize(int32_t width, int32_t height)
{
    SInterfaceState& s = InterfaceState();
    s.screenWidth = width;
    s.screenHeight = height;
    s.flags &= ~(kInterfaceQuitOnFrontEnd | kInterfaceQuitOnDialogEnd | kInterfaceSuspendMask);
}

void SkipProfilesWhenPlayerKnown()
{
    const char* name = InterfaceHost().CurrentPlayerName();
    if (name != nullptr && name[0] != '\0')
        SkipProfileScreenForPlayer();
}

void SkipProfileScreenForPlayer()
{
    SInterfaceState& s = InterfaceState();
    if ((s.screenCode & 0xFFFF) == 0)
        s.screenCode = (s.screenCode & 0xFFFF0000u) | 1;
}

void CloseInterfaceWindows(uint32_t modeBits)
{
    SInterfaceState& s = InterfaceState();
    if ((modeBits & 2) == 0) {
        CloseWindow(s.miniMap, true);
        CloseWindow(s.infoPanel, true);
        CloseWindow(s.listPanel, true);
        if (s.barMenu) {
            s.barMenu->Dismiss();
            s.barMenu = TRefPtr<CMenu>();
        }
        CloseWindow(s.bar, false);
        CloseWindow(s.verticalDivider, false);
        CloseWindow(s.horizontalDivider, false);
        s.messageLines.SetSize(0);
        CloseWindow(s.consoleStrip, false);
        InterfaceHost().CloseCornerWindow();
    }
    // The front-end screen machine replaces its windows with CloseInterfaceWindows(2).
    if ((modeBits & 1) == 0) {
        CloseWindow(s.frontEndBackground, false);
        CloseWindow(s.frontEndScreen, false);
    }
}

int DestroyInterface()
{
    SInterfaceState& s = InterfaceState();
    IInterfaceHost& host = InterfaceHost();
    s.flags &= ~(kInterfaceInputOff | kInterfaceScrollOff);
    host.DeleteViewports();
    s.currentViewport = -1;
    host.ClearViewportCameras();
    CloseInterfaceWindows(0);
    s.ReleaseCompass();
    // The designer's lists hold game objects: they go with the interface, while the objects do.
    s.upgradableObjects.RemoveAll();
    s.designerBuilding = TRefPtr<CGameObject>();
    s.designerMultiSelection.RemoveAll();
    // No interface, no mode: a layout pass later in the shutdown (the end of a kept video
    // background) only stores the size, and no picture is taken again after the textures went.
    s.mode = kInterfaceModeNone;

    CToolkit& toolkit = Toolkit();
    while (toolkit.GetWindowCount() > 0)
        toolkit.RemoveTopWindow(toolkit.GetWindow(toolkit.GetWindowCount() - 1));
    toolkit.ReleaseFocusElement();
    toolkit.FreeInterfaceStyle();
    return 1;
}

void ClearViewCameras()
{
    TRefPtrArray<CViewportCamera>& list = InterfaceState().viewCameras;
    // One at a time from the end: each camera's destructor walks the list.
    while (list.GetCount() > 0) {
        CViewportCamera* camera = list[list.GetCount() - 1];
        camera->AddRef();
        list.RemoveAt(list.GetCount() - 1);
        camera->Release();
    }
}

int SaveInterfaceState(CObjectStream& stream)
{
    const SInterfaceState& s = InterfaceState();
    IInterfaceHost& host = InterfaceHost();
    Cameras().SaveCameras(stream);
    for (int i = 0; i < kViewportCount; ++i) {
        const int32_t world = host.HasViewport(i) ? host.ViewportWorldIndex(i) : -1;
        WriteValue(stream, world);
    }
    const int32_t words[5] = {
        static_cast<int32_t>(s.flags & kInterfacePanelShown),
        static_cast<int32_t>(s.flags & kInterfaceMapShown),
        static_cast<int32_t>(s.flags & kInterfaceSideViews),
        s.Has(kInterfaceInputOff) ? 0 : 1,
        s.Has(kInterfaceScrollOff) ? 0 : 1,
    };
    for (int32_t word : words)
        WriteValue(stream, word);
    return stream.IsGood() ? 1 : 0;
}

// A stored world index outside -1..3 comes from a damaged file: the record is refused before
// any of it is applied, since such an index would name a world slot that does not exist.
int LoadInterfaceState(CObjectStream& stream)
{
    SInterfaceState& s = InterfaceState();
    IInterfaceHost& host = InterfaceHost();
    if (Cameras().LoadCameras(stream) == 0 || !stream.IsGood())
        return 0;
    int32_t worlds[kViewportCount] = {-1, -1, -1};
    int32_t words[5] = {};
    for (int32_t& world : worlds)
        if (ReadValue(stream, world) == 0)
            return 0;
    for (int32_t& word : words)
        if (ReadValue(stream, word) == 0)
            return 0;
    for (int32_t world : worlds)
        if (world < -1 || world > 3)
            return 0;

    for (int i = 0; i < kViewportCount; ++i)
        if (worlds[i] != -1 && host.HasViewport(i) && GetWorldSlot(worlds[i]) != nullptr)
            host.ShowWorldInViewport(i, worlds[i]);
    const bool editor = s.mode == kInterfaceModeEditor;
    host.ShowPanelVariant(editor, words[0] != 0 ? 1 : 0);
    host.ShowMapVariant(editor, words[1] != 0 ? 1 : 0);
    // words[2], the side views, is kept in the record but not applied.
    s.flags = words[3] == 0 ? s.flags | kInterfaceInputOff : s.flags & ~kInterfaceInputOff;
    s.flags = words[4] == 0 ? s.flags | kInterfaceScrollOff : s.flags & ~kInterfaceScrollOff;
    return 1;
}

SMapPosition MapPositionUnderCursor()
{
    SInterfaceState& s = InterfaceState();
    const STerrainPick& pick = TerrainScene().Frame().pick;
    if (pick.x >= 0 && pick.y >= 0 && pick.layer >= 0) {
        s.lastMapPosition.x = static_cast<uint16_t>(pick.x * 256);
        s.lastMapPosition.y = static_cast<uint16_t>(pick.y * 256);
        s.lastMapPosition.z = static_cast<uint16_t>(pick.layer << kLayerShift);
    } else {
        s.lastMapPosition.z = kNoTileUnderCursor;
    }
    return s.lastMapPosition;
}

// The host's default status text goes to the console strip's line of the state.
void IInterfaceHost::SetStatusText(const char16_t* text) { InterfaceState().statusLine.SetText(text); }
