#pragma once
// CLevelEditor: the interface controller of the level editor (interface mode 3). It keeps the
// game interface's camera, cursor and selection handling and replaces what reacts to the mouse,
// the keyboard, menu commands and the per-frame step: panels, dialogs and keys post editor
// messages (editor_state.h), and the per-frame step carries out one a frame (editor_messages.cpp).
// It owns the brush state (CEditorToolState) and the values of every tool; the terrain tools
// work on the grids of the current world and clip to its rectangle, the edit rectangle:
//   altitude_brush.cpp   tool 1: brush mask, the eleven altitude kinds, Crack, undo snapshots
//   terrain_tools.cpp    tools 2, 8, 9: terrain kinds and trash, resources, tunnel tiles;
//                        removal of objects from a rectangle; trash scatter and kind fill
//   water_tools.cpp      tool 10 and the deposit count: flood fills over explicit stacks
//   terrain_rect_update.cpp  the re-derivation of an edited rectangle by chosen passes
//   editor_input.cpp     tool selection, held button, clicks and keys
//   editor_messages.cpp  the per-frame step and the messages
//   level_loading.cpp    opening a level in place of the editor's world
//   slope_limit.cpp      the slope limit, object settling and reflooding
//   whole_map_commands.cpp  range fit, water clearing, inversion, noise, textures by altitude
//   terrain_generation.cpp  gradient noise and spectral synthesis (complex_fft.cpp)
//   heightmap_import.cpp "Editor.LoadBmp"
//   editor_pending.cpp   what the tools call of the object placement and tool panel, which
//                        change nothing yet
// There is one editor at a time, the program's controller while the game state is 3; all its
// work runs on the main thread.

#include "editor/editor_host.h"
#include "editor/editor_object_panel.h"
#include "editor/editor_palette.h"
#include "editor/editor_state.h"
#include "editor/editor_tool_state.h"
#include "core/containers/ref_object.h"
#include "interface/controller/game_interface.h"
#include "objects/commands/command.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CConsole;
class CGameObject;
class CLevelInfo;
class CWorld;
class CWorldPlayer;

// Editor tools.
namespace EditorTool {
constexpr int kView = 0;
constexpr int kAltitudes = 1;
constexpr int kTerrain = 2;
constexpr int kStartPoints = 3;
constexpr int kMarkPoints = 4;
constexpr int kObjects = 5;
constexpr int kScatter = 6;
constexpr int kBridges = 7;
constexpr int kResources = 8;
constexpr int kTunnels = 9;
constexpr int kWater = 10;
} // namespace EditorTool

// Altitude kinds of tool 1.
namespace AltitudeKind {
constexpr int kSmooth = 0;
constexpr int kCone = 1;
constexpr int kRandom = 2;
constexpr int kFlat = 3;
constexpr int kMinMax = 4;
constexpr int kAverage = 5;
constexpr int kEnlarge = 6;
constexpr int kPassable = 7;
constexpr int kConstance = 8;
constexpr int kCrack = 9;
constexpr int kNormalize = 10;
} // namespace AltitudeKind

// Pass bits of UpdateTerrainRect.
namespace TerrainPass {
constexpr uint32_t kTiles = 0x01;
constexpr uint32_t kInnerClasses = 0x02;
constexpr uint32_t kSmallRegions = 0x04;
constexpr uint32_t kJoins = 0x08;
constexpr uint32_t kWater = 0x10;
constexpr uint32_t kTilesAfterAltitudes = 0x20;
constexpr uint32_t kDropCells = 0x40;
constexpr uint32_t kAll = 0xFFFF;
} // namespace TerrainPass

// The tunnel pieces: 64 no piece, 65 marked for a tunnel.
constexpr uint8_t kTunnelPieceNone = 64;
constexpr uint8_t kTunnelPieceMarked = 65;

// The bit number of the n-th set bit of the variant set (n = 1 + (random AND 15)), counted
// cyclically over bits 0..15; -1 for an empty set, which has no variant to give.
int ChooseTunnelVariant(uint32_t variants, int random);

// The sum of the resource bytes of the edit rectangle (which 0) or of the deposit under the
// cell (which 1), as money.
int CountResources(int which, int cellX = -1, int cellY = -1);
// The sum of the resource bytes of the edit rectangle, in resource units.
int SumResourceUnits();
// Resource counts as money, by the game's resource value ratio.
int ResourcesAsMoney(int units);
// Trash on corners spread over the edit rectangle in blocks of terrain size + 4.
void ScatterTrash(int terrainSize);

// The game's operations on the editor's behalf that live in higher or neighbouring layers: the
// immediate bridges and tunnels of the builder. The program binds them.
class IEditorLineBuilder {
public:
    virtual ~IEditorLineBuilder() = default;
    virtual int BuildBridge(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/, int32_t /*templateRef*/) { return 0; }
    virtual int BuildLinkedBridge(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/, int32_t /*templateRef*/) { return 0; }
    virtual int DigTunnel(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/, int /*piece*/) { return 0; }
    virtual int DigWideTunnel(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/, int /*piece*/) { return 0; }
};

// The builder's immediate bridges and tunnel lines (units/builder/immediate_lines.h).
class CBuilderEditorLines final : public IEditorLineBuilder {
public:
    int BuildBridge(int x1, int y1, int x2, int y2, int32_t templateRef) override;
    int BuildLinkedBridge(int x1, int y1, int x2, int y2, int32_t templateRef) override;
    int DigTunnel(int x1, int y1, int x2, int y2, int piece) override;
    int DigWideTunnel(int x1, int y1, int x2, int y2, int piece) override;
};

// The commands of the editor's menu.
namespace EditorMenu {
constexpr int kEnd = 8202;
constexpr int kOptions = 8201;
constexpr int kSave = 40324;
constexpr int kNew = 40352;
constexpr int kOpen = 40353;
constexpr int kProperties = 40355;
constexpr int kSaveAs = 40359;
constexpr int kPlayerList = 1327;
} // namespace EditorMenu

// Level names are file names in the levels folder: at most this long, and not every text is one
// (IsValidLevelName).
constexpr int kMaxLevelNameLength = 64;
// The largest side of a level the editor makes, and the side of the land it falls back on.
constexpr int kMaxLevelSide = 256;
constexpr int kDefaultLevelSide = 64;

// A name a level may be saved and opened under: not empty, not too long, no folder separators,
// drive colons, wildcards or control characters, no "..", no trailing dot or space.
bool IsValidLevelName(const char* name);
// Whether a unit of the movement kind may be saved where it stands: on a wet tile only kinds 1
// and 2, on a dry one kinds 3-5 anywhere and the others but on steep tiles (classes 11 and 12)
// of the surface.
bool UnitStandsRightOnTile(int movementKind, bool wet, int layer, uint32_t tileClass);
// A sea level within the altitudes the editor writes.
int ClampSeaLevel(int level);

// The editor's properties record: the new-level, map-settings and terrain-generation messages.
class CEditorPropertiesRecord : public CCommand {
    TORVANE_POOLED_CLASS(CEditorPropertiesRecord)
public:
    explicit CEditorPropertiesRecord(uint16_t number) : CCommand(number) {}
    CRefString fileName;
    CRefString title;
    int32_t value1 = 0, value2 = 0, value3 = 0, value4 = 0, value5 = 0;
};

// The player list's message 410: the block travels in the record (a 32-bit parameter holds no
// pointer).
class CEditorPlayerRecord : public CCommand {
    TORVANE_POOLED_CLASS(CEditorPlayerRecord)
public:
    CEditorPlayerRecord() : CCommand(410) {}
    SPlayerBlock block;
};

class CLevelEditor : public CGameInterface {
public:
    explicit CLevelEditor(std::unique_ptr<IEditorHost> host = nullptr,
                          std::unique_ptr<IPlacementCursor> cursor = nullptr);
    ~CLevelEditor() override;

    // --- the controller's operations ---
    // The game step's update has nothing to do in the editor: its per-frame step runs on the main
    // thread with the interface's frame (StepFrame: ProcessEditorMessages), where loading a level
    // may load textures.
    void Update(uint32_t flags) override;
    void StepFrame() override;
    void OnWorldActivated(CWorld* world) override;
    void OnWorldChanged(CWorld* world, int kept) override;
    int OnKeyDown(uint32_t scanCode, uint32_t extra) override;
    int OnLeftHeld(const SMapPosition& position, uint32_t buttons) override;
    int OnLeftDown(const SMapPosition& position, uint32_t extra) override;
    int OnLeftUp(const SMapPosition& position, uint32_t extra) override;
    int OnLeftDrag(const SMapPosition& press, const SMapPosition& current, uint32_t buttons) override;
    int OnMenuCommand(uint32_t message, int32_t command) override;
    int OnDialogMessage(CDialog* dialog, uint32_t message, int32_t id, int32_t extra) override;
    const CControllerMenu* GetMenu() override { return m_panel.GetMenu(); }
    void ClickObject(CGameObject* object) override;
    void ClickCell(int32_t x, int32_t y) override;
    int32_t GetCellCursorKind(int32_t x, int32_t y) override;
    int32_t GetObjectCursorKind(CGameObject* object) override;

    // Prepares the editor for a new level in the current world; 1.
    int NewMap(int width, int height, int random);
    // --- the level as a whole (level_loading.cpp) ---
    // Opens "Levels\<name>.mis" (or its land alone) in place of the editor's world: 1, or 0
    // when the name is not a level name or neither file loads (reported; the level being edited
    // and its name stay when the files do not even read as a level).
    int LoadLevel(const char* name);
    // A new world of the record's size, terrain set, sea level, liquid, title and file name: 1,
    // or 0 for a size the editor does not make.
    int CreateNewLevel(const CEditorPropertiesRecord& message);
    void ApplyMapSettings(const CEditorPropertiesRecord& message);
    void SetPlayerValues(const SPlayerBlock& block);
    void DeletePlayerObjects(int player);
    void RestoreToolCursor();

    // --- the menu and saving (level_saving.cpp) ---
    int OnQuestionAnswered(int32_t answer);
    int CheckWrongObjects(int remove);
    int CheckStartPoints(int report);
    // The numbers of the players of the set (bit i for player i) without a usable start, each
    // followed by a comma.
    CRefWString MissingStartPoints(uint32_t players);
    // Message 426: the name of the Save As dialog, or null when it was cancelled.
    void SaveAs(const char* name);
    // Writes the level's two files under the name: 1, or 0 (reported).
    int WriteLevel(const char* name);

    // --- the panel and its dialogs (editor_panel_hooks.cpp) ---
    SToolPanelState GetPanelState() const;
    CEditorObjectPanel& GetToolPanel() { return m_panel; }
    void SetPalette(const IToolPanelPalette* palette) { m_palette = palette; }
    int OnPanelSlide(int value);
    void OnViewLayerChanged();
    // Message 409: the players without objects go, then the player list opens.
    void OpenPlayerList();
    // A message box with the translated key and the name.
    void ReportEditorError(const char* key, const char* name);
    // Carries out the oldest queued message and moves the brush; 0.
    int ProcessEditorMessages();
    void HandleMessage(CCommand& message);

    // --- tool selection and input (editor_input.cpp) ---
    void SelectTool(int tool);
    int SelectPaletteValue(int value);
    void SetToolValue(int value);
    void OnGroundClick(int x, int y);
    void ExtendDirtyRect(const STileRect& r);

    // --- altitudes (altitude_brush.cpp) ---
    void BuildBrushMask();
    void UpdateBrushMask();
    void ApplyAltitudeBrush(const STileRect& rect, int mode);
    void DigCrack(const STileRect& rect, int mode);
    int IsAreaPassable(int left, int top, int right, int bottom) const;
    void SnapshotOrRestoreUndo(int restore, int tool);
    // Writes an altitude by the editor's range rule: 0 when the tile was left unchanged.
    int WriteAltitude(int x, int y, int value);
    void JitterAltitudes();

    // --- other tile data (terrain_tools.cpp, water_tools.cpp) ---
    void PaintTerrainKinds(const STileRect& rect, int mode);
    void PaintResources(const STileRect& rect, int mode);
    void PaintTunnels(const STileRect& rect, int mode);
    void RemoveObjectsInRect(const STileRect& rect, int layer, uint32_t kindMask);
    STileRect ApplyWaterTool(int x, int y, int mode);
    void FillTerrainKind();

    // --- re-derivation (terrain_rect_update.cpp) ---
    void UpdateTerrainRect(const STileRect& rect, uint32_t passes);

    // --- slope limit, object settling and reflooding (slope_limit.cpp) ---
    // The walk over the triangles of the rectangle (extend 0) or outward over the whole edit
    // rectangle while it still changes altitudes (extend 1); then settling, reflooding and the
    // re-derivation of what changed. 1 when an altitude changed.
    int LimitSlopes(const STileRect& rect, int extend, int limit);
    STileRect SettleObjects(const STileRect& rect);
    void RefloodWater(const STileRect& rect);
    // Settling puts every object of the rectangle (widened by 1) back onto the ground and
    // flattens the ground under buildings to the mean of their footprint; the result is the
    // rectangle widened to whole cells and 4 tiles more when ground was flattened.

    // --- whole-map commands (whole_map_commands.cpp) ---
    // Type 2 clamps into 768..6719, type 0 fits only a map outside it, type 1 always re-centres:
    // 1 when the map was shifted (or clamped).
    int FitAltitudeRange(int type);
    // 0: the undo snapshot of the current tool back; 1: every water level of the map to 0.
    void UndoOrClearWater(int what);
    void InvertAltitudes();
    // Kind 0 gradient noise (amplitude, persistence: float bits), 1 spectral synthesis (largest
    // scale, exponent); value3 flattens the map first.
    void ApplyNoise(int kind, int32_t value1, int32_t value2, int32_t value3);
    void AutoTextureByAltitude();

    // --- objects (object_placement.cpp) ---
    // The palette's selected object for the player on the tile: buildings and units through the
    // editor's object line, passive objects from their template.
    void PlaceObject(int player, int x, int y, int layer);
    // Takes the object out of the level (a building with what it holds; a player's start marker
    // stays); the reference stays the caller's.
    void RemoveObject(CGameObject* object);
    void RemoveBuilding(CGameObject* building);
    void RefreshPlayerLists(CWorldPlayer* worldPlayer);
    // The selected scatter set's objects on the free tiles of the rectangle, one draw a tile.
    void ScatterObjects(const STileRect& rect, int layer, int fill);

    // --- players, start and mark points (level_players.cpp) ---
    int EnsurePlayer(int player, int placeStart);
    int ChooseNewPlayerRace();
    void PlaceStartPoint(int player, int x, int y, int layer);
    void ListMarkPoints();
    void PlaceMarkPoint(int number, int x, int y, int layer);
    void RemoveMarkObject(int number);
    // Takes over one reference to the marker.
    void RemoveMarkPoint(CGameObject* marker);
    void ShowNumberedPoint(int number);
    void StepCurrentNumber(int delta);
    bool IsMarkPointMarker(CGameObject* object) const;
    // The players, start markers and mark points of a world becoming the edited one; and their
    // release when it is left.
    void ActivateLevelPlayers(CWorld* world);
    void ReleaseLevelPlayers();
    // The panel's item list shows the entries of the start (tool 3) or mark point (tool 4) list
    // again and selects the one of the number; refill false keeps the list as it is.
    void ShowListNumber(int number, int tool, bool refill = true);

    // --- operations whose own code comes with the editor's tool panel; until then they change
    // nothing (editor_pending.cpp) ---
    void ShowResourceAmount(int field, int amount);
    // The players, start points and mark points of the editor's player tools.
    void RemovePlayersWithoutObjects();
    // 1 when the player's start point stands (or was moved to) where a start may be.
    int FindStartNear(int player);
    void RemoveStartPointEntry(int player);

    CEditorToolState& ToolState() { return m_toolState; }
    CEditorPalette& Palette() { return m_objectPalette; }
    IEditorHost& Host() { return *m_host; }
    // Null gives back the builder's lines.
    void SetLineBuilder(IEditorLineBuilder* builder) { m_lineBuilder = builder != nullptr ? builder : &m_builderLines; }
    const int8_t* BrushMask() const { return &m_brushMask[0][0]; }

    // --- the fields (public: the editor's Parts share them as one data model) ---
    int32_t currentTool = EditorTool::kTerrain;
    int32_t modified = 0;
    int32_t altitudeKind = AltitudeKind::kSmooth;
    int32_t altitudeForce = 15;
    int32_t altitudeBrushSize = 3;
    int32_t forceSinceNormalize = 0;
    int32_t terrainKind = 4;
    int32_t terrainSize = 2;
    int32_t pendingAnswer = -1;
    int32_t firstPlayer = 0;
    int32_t currentPlayer = 0;
    int32_t paletteRow = 0, paletteColumn = 0, paletteItem = -1;
    int32_t hitPoints = 100;
    int32_t damaged = 0;
    int32_t cornerState = 0;
    int32_t objectState = 0;
    int32_t scatterCycle = 0;
    int32_t currentMark = 0;
    int32_t scatterObjectSize = 0;
    int32_t scatterDensity = 2;
    int32_t scatterBrush = 1;
    int32_t bridgeSize = 1;
    int32_t tool8Kind = 0;
    int32_t resourceStep = 10;
    int32_t resourceBrush = 2;
    // The resources of the edit rectangle in resource units (the panel shows them as money).
    int32_t resourceTotal = 0;
    int32_t tunnelKind = 0;
    uint32_t tunnelVariants = 1;
    int32_t tunnelSize = 1;
    // The active object clicked last; the passive objects picked by a click whose template data
    // has flag 4 (A) or 0x80 (B).
    TRefPtr<CGameObject> selectedObject, heldObjectA, heldObjectB;
    // The start point marker of each player number.
    TRefPtr<CGameObject> startMarkers[16];

    // The camera values at construction: zoom override, "Graph.Zoom.A", "Graph.ViewAngle.A",
    // "Graph.Limit"; and bit 0x8000 of the interface flags word.
    float savedCamera[4] = {};
    uint32_t savedInterfaceFlag = 0;

private:
    CGameObject* MakeMarker(int32_t templateRef, CWorldPlayer* owner, int x, int y, int layer);
    void FollowPanelPage(const CWorld& world);
    void SaveCameraValues();
    void ResetPanelSelections();
    void AttachFirstPlayer(CWorld* world);
    void TakeSlotPlayers(const CLevelInfo& level);
    // Save: 1 when the level was written, 0 when a check stopped it or it waits for a name.
    int SaveCommand();
    void RestoreCameraValues();
    void SetEditorCameraValues();
    // One raised or lowered tile of a water fill; the fills themselves (water_tools.cpp).
    STileRect WaterFill(int x, int y, int level, bool raise);

    std::unique_ptr<IEditorHost> m_host;
    CEditorToolState m_toolState;
    CEditorPalette m_objectPalette;
    // The mark point markers and their numbers.
    struct SMarkMarker {
        TRefPtr<CGameObject> object;
        int number = 0;
    };
    std::vector<SMarkMarker> m_markMarkers;
    CBuilderEditorLines m_builderLines;
    CEditorObjectPanel m_panel;
    const IToolPanelPalette* m_palette = nullptr;
    IEditorLineBuilder* m_lineBuilder = &m_builderLines;
    int8_t m_brushMask[25][25] = {};
};

// The editor's console entries: "Editor.LoadBmp", "Editor.Singleplayer", "Editor.SetObjectPlayer",
// "Editor.Update", "Editor.CreateMargins". 1 when all were registered.
int RegisterEditorConsoleEntries(CConsole& console);

// "Editor.SetObjectPlayer": the editor's selected object (else the one under the pointer) goes
// to the player. 1, or 0 outside the editor, for a player outside 0..15 or missing, or without
// an active object. "Editor.LoadBmp" is ImportHeightmapBmp (heightmap_import.h).
int SetObjectPlayerCommand(int32_t player);
// The object line of a placed building or unit.
std::string EditorObjectLine(int x, int y, int rotation, int player, int hitPoints, int damaged, const char* name);
// Whether a start point may stand on the tile: dry, neither rock nor wall, joined to a neighbour.
bool IsUsableStartTile(int x, int y);
// The terrain set number of a terrain set's file name ("Teren3.dat" gives 2), -1 when the name
// says none.
int TerrainSetIndexFromFileName(const char* name);

// The world-map picture follows a changed tile when it shows the current world.
void ReportEditorMapChange(int kind, int x, int y, int layer = 0);
