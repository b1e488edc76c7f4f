/*
 * Runs the level editor from start to end, prepares new levels and keeps the chosen tool in step
 * with the world being edited. The constructor saves the camera values and one interface flag, and
 * the destructor puts them back for the game. When a world leaves, OnWorldChanged drops object
 * references, players and undo data and selects the view tool; when one arrives, OnWorldActivated
 * sizes the undo data, takes over the players and lets FollowPanelPage pick the tool again. Much
 * of the data sits in the shared EditorState rather than in the editor object, and posted messages
 * wait for StepFrame.
 */
#include "editor/level_editor.h"

#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "core/io/files/file_system.h"
#include "editor/editor_terrain.h"
#include "editor/heightmap_import.h"
#include "interface/front_end/interface_window_proc.h"
#include "interface/interface_state.h"
#include "objects/system/random_streams.h"
#include "platform/cpu/clock.h"
#include "render/camera/views.h"
#include "players/player.h"
#include "scene/terrain/terrain_scene.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/terrain/terrain_set.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <algorithm>
#include <cstring>

TORVANE_DEFINE_POOL(CEditorPropertiesRecord, true)
TORVANE_DEFINE_POOL(CEditorPlayerRecord, true)

namespace {

constexpr uint32_t kInterfaceSavedBit = 0x8000;
constexpr uint16_t kFirstFrameMessage = 414;

// The terrain set number from its file name: the digit before the last '.', less one ("Teren3.dat"
// gives 2); -1 when the name has no '.' or no digit before it.
int TerrainSetIndexOf(const char* name)
{
    // Only the character just before the last '.' counts, so "Teren12.dat" gives 1, from the digit
    // 2.
    const char* dot = std::strrchr(name, '.');
    // The test for a leading '.' must come before dot[-1] is read, which would otherwise lie in
    // front of the string.
    if (dot == nullptr || dot == name || dot[-1] < '0' || dot[-1] > '9')
        return -1;
    return dot[-1] - '0' - 1;
}

} // namespace

int TerrainSetIndexFromFileName(const char* name) { return TerrainSetIndexOf(name); }

void ReportEditorMapChange(int kind, int x, int y, int layer)
{
    IWorldMapServices& map = *WorldServices().worldMap;
    if (CWorld* world = ::CurrentWorld(); world != nullptr && map.ShownWorld() == world)
        map.UpdateTile(kind, x, y, layer);
}

int ResourcesAsMoney(int units)
{
    const SEditorState& s = EditorState();
    if (s.resourceUnits == 0)
        return 0;
    // Multiplying before dividing keeps the fraction until the end: at 250 money for 8 units, 3
    // units give 750 / 8 = 93, while dividing first would give 0. The arithmetic is unsigned and
    // the product wraps at 32 bits.
    return static_cast<int>(static_cast<uint32_t>(units) * static_cast<uint32_t>(s.resourceMoney) /
                            static_cast<uint32_t>(s.resourceUnits));
}

// m_toolState takes a reference to the host, so m_host must stay declared before it in the class:
// members are initialised in declaration order. A null host is replaced by the interface's own.
CLevelEditor::CLevelEditor(std::unique_ptr<IEditorHost> host, std::unique_ptr<IPlacementCursor> cursor)
    : m_host(host ? std::move(host) : std::make_unique<CInterfaceEditorHost>()), m_toolState(*m_host, std::move(cursor))
{
    SEditorState& s = EditorState();
    s.resourceUnits = 8;
    s.resourceMoney = 250;
    RandomStates().state[RandomStream::Editor] = static_cast<uint32_t>(SystemClock().NowNs() / 1000000u);
    ReleaseEditorMessages();
    s.levelTitle = CRefWString();
    s.levelFileName = CRefString();
    s.flags = 0;
    s.terrainSetIndex = -1;
    BuildBrushMask();
    m_objectPalette.BuildObjectPalette();
    // The palette is kept as a plain pointer, which stays valid because it points at a member of
    // this same object.
    SetPalette(&m_objectPalette);
    // Must run before SetEditorCameraValues overwrites these fields, or the game's values would be
    // lost.
    SaveCameraValues();
    m_panel.ResetMenu();
    SInterfaceState& ui = InterfaceState();
    savedInterfaceFlag = ui.flags & kInterfaceSavedBit;
    ui.flags &= ~kInterfaceSavedBit;
}

CLevelEditor::~CLevelEditor()
{
    SEditorState& s = EditorState();
    RestoreCameraValues();
    s.flags &= ~EditorFlag::kFreeCamera;
    s.undo.clear();
    // clear() alone keeps the capacity, and the buffer belongs to the shared state, so it would
    // not go with the editor.
    s.undo.shrink_to_fit();
    m_toolState.Deactivate();
    // Written again after the tool is deactivated, so the saved values stand whatever that step
    // did to the camera.
    RestoreCameraValues();
    SInterfaceState& ui = InterfaceState();
    // Only bit 0x8000 is put back; changes made to the other flags while the editor ran are kept.
    ui.flags = (ui.flags & ~kInterfaceSavedBit) | savedInterfaceFlag;
    Cameras().settings.margin = 1;
    // The game lights its terrain with the day's colours again.
    TerrainScene().lightValues.fixed = 0;
    heldObjectB = TRefPtr<CGameObject>();
    heldObjectA = TRefPtr<CGameObject>();
    selectedObject = TRefPtr<CGameObject>();
}

// The slot order here must match RestoreCameraValues, since the array carries no names.
void CLevelEditor::SaveCameraValues()
{
    CCameraSystem& c = Cameras();
    savedCamera[0] = c.zoomOverride;
    savedCamera[1] = c.settings.zoomA;
    savedCamera[2] = c.settings.viewAngleA;
    savedCamera[3] = c.settings.limit;
}

void CLevelEditor::RestoreCameraValues()
{
    CCameraSystem& c = Cameras();
    c.zoomOverride = savedCamera[0];
    c.settings.zoomA = savedCamera[1];
    c.settings.viewAngleA = savedCamera[2];
    c.settings.limit = savedCamera[3];
}

void CLevelEditor::SetEditorCameraValues()
{
    CCameraSystem& c = Cameras();
    c.zoomOverride = 40.0f;
    c.settings.zoomA = 0.0001f;
    c.settings.viewAngleA = 0.0001f;
    c.settings.limit = 10.0f;
}

// With random 0 the sizes are ignored and the current world is used as it stands. Otherwise a
// world is created and textured at random first; if none is created, the method returns before
// resetting anything.
int CLevelEditor::NewMap(int width, int height, int random)
{
    SEditorState& s = EditorState();
    if (random != 0) {
        if (CreateEditorWorld(width, height) == nullptr)
            return 1;
        const int kinds[4] = {3, 3, 3, 3};
        uint16_t candidates[kTerrainSetMaxTiles];
        const int n = GetTerrainTileCandidates(kinds, 0, candidates, 0);
        const STileRect map = ::CurrentWorld()->rect;
        // right and bottom lie one past the last tile, so a map from 0 to 64 is filled from 1 to
        // 62 and its outermost ring keeps its textures.
        for (int y = map.top + 1; y <= map.bottom - 2; ++y)
            for (int x = map.left + 1; x <= map.right - 2; ++x) {
                const int r = EditorRandom() - 1;
                // Scales the draw to a candidate index, in 64 bits so the product cannot overflow:
                // with n = 10, r = 16384 gives 163840 / 32767 = 5. A draw of 0 makes r negative
                // and takes the first candidate.
                const int index = r < 0 ? 0 : static_cast<int>(static_cast<int64_t>(n) * r / 32767);
                // With no candidates the array was never filled, so nothing may be read from it.
                if (n > 0)
                    Planes().textureWord[TileIndex(x, y)] = candidates[index];
            }
    }
    for (int32_t& enabled : s.kindEnabled)
        enabled = 1;
    // Only queued here; it is carried out from StepFrame, after the resets below are done.
    PostEditorMessage(kFirstFrameMessage, 0);
    paletteItem = -1;
    damaged = 0;
    hitPoints = 100;
    CRefString setName;
    FileSystem().GetNameByKey(&setName, Planes().terrainKey);
    s.terrainSetIndex = TerrainSetIndexOf(setName.GetText());
    // An inverted rectangle covers no tile, and 1000 lies beyond the largest level side of 256.
    s.dirty = STileRect{1000, 1000, 0, 0};
    CPlayer* player = GetPlayerSlot(0);
    // Player 0 is created when missing, so that the interface and the tool state can both be given
    // a world player to work for.
    if (player == nullptr)
        player = CreatePlayerObject(0, 0, 0, 16, 0, 0, nullptr);
    if (player != nullptr) {
        CGameInterface::SetWorldPlayer(player->GetWorldPlayer(0), -1);
        m_toolState.SetWorldPlayer(player->GetWorldPlayer(0));
    }
    firstPlayer = 0;
    if (CWorld* world = ::CurrentWorld()) {
        RefreshWorlds(world, 0);
        world->RefreshTerrainTextures(true, true);
    }
    tunnelKind = 0;
    paletteItem = -1;
    pendingAnswer = -1;
    tunnelSize = 1;
    tunnelVariants = 1;
    bridgeSize = 1;
    resourceTotal = 0;
    paletteColumn = 0;
    paletteRow = 0;
    currentMark = 0;
    hitPoints = 100;
    damaged = 0;
    cornerState = 0;
    objectState = 0;
    return 1;
}

void CLevelEditor::Update(uint32_t /*flags*/) {}

void CLevelEditor::StepFrame() { ProcessEditorMessages(); }

void CLevelEditor::OnWorldActivated(CWorld* world)
{
    CGameInterface::OnWorldActivated(world);
    modified = 0;
    if (world != nullptr) {
        const STileRect& r = world->rect;
        // One entry for each tile, 4096 for a 64 by 64 map. The size has to be set before the
        // snapshot below is taken.
        EditorState().undo.assign(static_cast<size_t>((r.right - r.left) * (r.bottom - r.top)), 0);
    }
    ActivateLevelPlayers(world);
    // Cleared again because taking over the players may touch the level, and that must not count
    // as an edit by the user.
    modified = 0;
    SnapshotOrRestoreUndo(0, currentTool);
    if (world != nullptr)
        FollowPanelPage(*world);
}

// The tool follows the page the panel shows (leaving the last world chose the view tool).
void CLevelEditor::FollowPanelPage(const CWorld& world)
{
    ShowListNumber(currentPlayer, EditorTool::kStartPoints);
    switch (m_panel.CurrentPageKind()) {
    case PanelPage::kTextures:
        SelectTool(EditorTool::kTerrain);
        break;
    case PanelPage::kAltitudes:
        SelectTool(EditorTool::kAltitudes);
        break;
    case PanelPage::kObjects:
        paletteItem = -1;
        // A group without a tool gives a negative number, which becomes 0, the view tool.
        SelectTool(std::max(m_objectPalette.GetGroupTool(paletteRow, paletteColumn), 0));
        m_panel.SelectItem(-1);
        break;
    case PanelPage::kSpecials: {
        ShowResourceAmount(8, ResourcesAsMoney(resourceTotal));
        int x, y;
        m_host->CursorCell(&x, &y);
        // CountResources already returns money, so unlike resourceTotal above it must not go
        // through ResourcesAsMoney.
        ShowResourceAmount(9, CountResources(1, x, y));
        m_panel.SetLiquidKind(world.levelInfo.waterKind);
        // The page's resource or water tool, as when the page is chosen: its controls stay in
        // reach of the mouse.
        SelectTool(m_panel.SpecialsTool());
        break;
    }
    case PanelPage::kTunnels:
        SelectTool(EditorTool::kTunnels);
        break;
    default:
        break;
    }
}

void CLevelEditor::OnWorldChanged(CWorld* world, int /*kept*/)
{
    m_toolState.Deactivate();
    // These references would otherwise keep objects of the departing world alive.
    selectedObject = TRefPtr<CGameObject>();
    heldObjectA = TRefPtr<CGameObject>();
    heldObjectB = TRefPtr<CGameObject>();
    // The level's players go with the world below, so the interface keeps none of its objects,
    // even when the world is only being replaced.
    CGameInterface::OnWorldChanged(world, 0);
    ReleaseLevelPlayers();
    EditorState().undo.clear();
    EditorState().undo.shrink_to_fit();
    SelectTool(EditorTool::kView);
}

// The pointer depends on the tool alone, so cells and objects both get the tool state's slot 0.
int32_t CLevelEditor::GetCellCursorKind(int32_t /*x*/, int32_t /*y*/) { return m_toolState.CursorSlot(0); }
int32_t CLevelEditor::GetObjectCursorKind(CGameObject* /*object*/) { return m_toolState.CursorSlot(0); }

namespace {

void UpdateCommand()
{
    if (CWorld* world = ::CurrentWorld())
        RefreshWorlds(world, 0);
}

void CreateMarginsCommand(const char* /*argument*/) {}

} // namespace

int RegisterEditorConsoleEntries(CConsole& console)
{
    int all = 1;
    // &= does not short-circuit, so a failed registration does not stop the later ones; a single 0
    // still makes the result 0.
    all &= CConsoleEntry().MakeCommandString(+[](const char* arguments) { ImportHeightmapBmp(arguments); }, "Editor.LoadBmp").Register(console);
    // The console is given the field's address, so the setting lives in the editor state and not
    // in an editor object.
    all &= CConsoleEntry()
               .MakeIntVariable(&EditorState().singlePlayerLevel, "Editor.Singleplayer")
               .SetRange(0, 1)
               .Register(console);
    all &= CConsoleEntry().MakeCommandInt(+[](int32_t player) { SetObjectPlayerCommand(player); }, "Editor.SetObjectPlayer").Register(console);
    all &= CConsoleEntry().MakeCommand(&UpdateCommand, "Editor.Update").Register(console);
    all &= CConsoleEntry().MakeCommandString(&CreateMarginsCommand, "Editor.CreateMargins").Register(console);
    return all;
}
