#pragma once
// The placement cursor: the state machine behind every order that needs a place on the map (a
// point, a line, a rectangle, a bridge row, a tunnel line, a building with its footprint and
// rotation, the building a selected object's template names). It keeps the chosen tiles, tests
// the tile under the mouse for the current kind (placement_test.cpp) and shows the answer as
// marks in the tile words of its world player's world (placement_marks.cpp, tile_marks.h). The
// same object owns the overlays that share those marks: the drag-selection rectangle, the power
// network, the tunnel overlay (placement_overlays.cpp) and the order marks (order_marks.h).
//
// Marks of one layer share one field, so they are drawn in a fixed stacking order that every
// erase restores: power discs, tunnel overlay, order marks, then the placement's own marks.
//
// The interface controller owns one CPlacementCursor and reaches it through IPlacementCursor
// (interface/cursor/placement_cursor.h; its operations map onto the cursor's own below). The
// cursor never issues orders: the controller starts a placement, feeds mouse tiles and clicks,
// and builds the order from the result. The level editor's tool state derives from
// CPlacementCursor.

#include "core/containers/ref_object.h"
#include "interface/cursor/placement_cursor.h"
#include "interface/placement/order_marks.h"
#include "interface/placement/placement_types.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCommand;
class CGameObject;
class CStream;
class CWorld;
class CWorldPlayer;
class IPlacementHost;
class IPlacementObjects;
struct SPendingBuilding;

class CPlacementCursor : public IPlacementCursor {
public:
    // Without services the game's own are used (the controller's host comes with the
    // controller; tests pass their fakes).
    explicit CPlacementCursor(IPlacementHost* host = nullptr, IPlacementObjects* objects = nullptr);
    // With a host of its own (the controller's).
    explicit CPlacementCursor(std::unique_ptr<IPlacementHost> host);
    ~CPlacementCursor() override;
    CPlacementCursor(const CPlacementCursor&) = delete;
    CPlacementCursor& operator=(const CPlacementCursor&) = delete;

    // --- life ---
    void SetWorldPlayer(CWorldPlayer* worldPlayer) override;
    CWorldPlayer* GetWorldPlayer() const override { return m_worldPlayer; }
    // Ends a placement (its marks go), lets the preview and the unit go and drops the order marks.
    void Reset();
    // Before the world goes: whatever the cursor holds of it is let go.
    void OnWorldRemoved(CWorld* world);
    // After a saved game was read: the palette, the overlays that are on, the test at the mouse.
    void AfterLoad();
    // The cursor's block of the saved game (placement_cursor_save.cpp); 1 when the stream is still
    // good. A damaged block (positions off the grid, layers other than 0 and 1, unknown kinds or
    // states) refuses the stream and leaves the cursor idle without order marks.
    int Save(CStream& stream);
    int Load(CStream& stream);
    int SaveState(CStream* stream) override { return Save(*stream); }
    int LoadState(CStream* stream) override { return Load(*stream); }
    void AfterStateLoaded() override { AfterLoad(); }

    // --- starting a placement (layer mode 1 surface, 2 tunnel level, 3 both) ---
    void StartPointPlacement(uint8_t layerMode, int32_t pointMark);
    void StartLinePlacement(uint8_t layerMode, int32_t command);
    void StartDiagonalLinePlacement(uint8_t layerMode, int32_t command);
    void StartAreaPlacement(uint8_t layerMode, int32_t command);
    void StartLinkedPlacement(int32_t templateRef, int32_t layerMode) override;
    void StartAdjacentPlacement(int32_t templateRef, int32_t layerMode) override;
    void StartDiagonalTunnelPlacement(uint8_t layerMode);
    void StartTunnelPlacement(uint8_t layerMode);
    void StartTemplatePlacement(int32_t templateRef, int32_t layerMode) override;
    void StartUnitBuildingPlacement(CGameObject* unit, uint8_t layerMode);

    // --- during a placement ---
    // The test at the tile: 0 invalid, 1 valid. force 0 answers a repeated tile from the cache;
    // player slot -1 tests for the cursor's own world player.
    uint8_t CheckPlacement(int32_t x, int32_t y, int32_t layer, int force, int32_t playerSlot);
    // 1 when the click finished the placement (the result is ready), 0 when it goes on or refuses.
    int OnClick(int32_t x, int32_t y, int32_t layer);
    int RotatePreview() override { return Rotate(1); }
    int RotatePreviewBack() override { return Rotate(3); }
    // Ends the placement without a result.
    void HideMarks() override;
    int TracksMouse() const;
    void RecheckAtMouse();
    // Once a frame.
    void Update();
    void ResetUpdateCountdown() { m_updateCountdown = 0; }

    // --- results ---
    void GetPosition(STilePosition* out) const { *out = m_pointA; }
    void GetLineEnds(STilePosition* a, STilePosition* b) const
    {
        *a = m_pointA;
        *b = m_pointB;
    }
    // The template, the first point and (building kind) the rotation; the preview and the unit
    // are let go.
    void TakeResult(int32_t* templateRef, STilePosition* position, int32_t* rotation);
    int32_t GetTemplate() const override { return m_templateRef; }

    // --- overlays ---
    // The drag-selection rectangle between two tiles (selection kind 1 adds, 2 removes).
    void MarkDragRectangle(int draw, const STilePosition& a, const STilePosition& b, int32_t cameraAngle,
                           int selectionKind);
    void TogglePowerNetwork() override;
    void ToggleTunnels();
    void RefreshPowerNetwork(int oldMarksGone);

    // --- the controller's names of the operations above ---
    void StartPointPlacement(int32_t level, int32_t parameter, int32_t command) override;
    void StartLinePlacement(int32_t mode, int32_t level, int32_t command) override;
    void StartAnchoredPlacement(CGameObject* building, int32_t level) override;
    void StartMode7Placement(int32_t level, int32_t command) override;
    void ToggleTunnelOverlay() override { ToggleTunnels(); }
    int TakeClick(int32_t x, int32_t y, int32_t level) override { return OnClick(x, y, level); }
    int32_t Check(int32_t x, int32_t y, int32_t level, uint32_t /*buttons*/) override
    {
        return CheckPlacement(x, y, level, 0, -1);
    }
    SMapPosition GetPoint(int end) const override;
    SPlacementResult GetResult() const override;
    void Clear() override { ResetUpdateCountdown(); }
    void DropMarks() override { Reset(); }
    void DrawBox(const SMapPosition& start, const SMapPosition& end, int32_t angle, int mode) override;
    void EraseBox(const SMapPosition& start, const SMapPosition& end, int32_t angle, int mode) override;
    void Tick() override { Update(); }
    void ForgetWorld(CWorld* world) override { OnWorldRemoved(world); }

    // --- the line and area parameters of a command (placement_test.cpp); unit: the mine layer
    // whose value decides, null for the selection's ---
    SLineMarks GetCommandMarks(int32_t command, CGameObject* unit);
    // Writes each cell's result into its third word (world rectangle less the margin plus one,
    // then the terrain rules).
    void CheckLineCells(CPositionArray& cells, int32_t layer, int32_t checkTerrain, uint8_t terrainFlags);
    // The per-tile terrain rule of lines and areas.
    static int TileMeetsTerrainRule(int32_t x, int32_t y, int32_t layer, uint8_t terrainFlags);

    // --- the marking primitives (placement_marks.cpp); draw 1 writes, 0 erases ---
    void MarkFootprint(CGameObject* building, const STilePosition& at, int32_t rotation, int32_t result, int draw);
    void MarkTile(const STilePosition& at, int32_t result, int draw);
    void MarkObjectTile(CGameObject* object, STilePosition* remembered, uint32_t code, int draw);
    void MarkLineCells(const CPositionArray& cells, int32_t layer, uint32_t validMark, uint32_t invalidMark, int draw);
    void MarkCheckedLineCells(const CPositionArray& cells, int32_t checkTerrain, uint8_t terrainFlags,
                              uint32_t validMark, uint32_t invalidMark, int draw);
    void MarkArea(const STilePosition& a, const STilePosition& b, int32_t layer, int32_t checkTerrain,
                  uint8_t terrainFlags, uint32_t invalidMark, uint32_t validMark, int draw);
    void MarkAreaRemainder(const STilePosition& a, const STilePosition& b, const STilePosition& progress, int32_t shape,
                           int32_t checkTerrain, uint8_t terrainFlags, uint32_t invalidMark, uint32_t validMark,
                           int draw);
    void MarkBridgeCells(const CPositionArray& cells, int32_t layer, int draw);
    void MarkTunnelCells(const CPositionArray& cells, int32_t layer, int draw);
    void MarkBridgeCandidates(int draw);

    // --- the overlays (placement_overlays.cpp) ---
    void CollectPowerDiscs();
    void MarkPowerDiscs(int draw);
    void MarkDisc(const SPowerDisc& centre, int32_t radius, uint32_t code);
    void MarkTunnels(int draw);
    // The order marks (order_marks.cpp).
    void MarkAllGroups(int draw);
    void MarkGroup(SOrderMarkGroup& group, int draw);
    void MarkOrder(SOrderMark& mark, int draw, bool builderGroup);
    // --- keeping the order marks in step with the objects (order_mark_sync.cpp); the change
    // flags: 1 marks added, 2 marks removed ---
    int SyncSelectionGroups(bool buildersAdded);
    int AddBuilderGroups();
    void FillUnitGroup(CGameObject* unit, SOrderMarkGroup& group, int32_t kind);
    void FillBuildingGroup(CGameObject* building, SOrderMarkGroup& group);
    // The mark of a command of the unit (current or queued); false when it shows none. The build
    // and mine orders of builders and mine layers show their job as far as it is left to do.
    bool MakeCommandMark(CGameObject* unit, CCommand* command, bool current, SOrderMark* out);
    bool MakeBuilderJobMark(CGameObject* builder, CCommand* command, bool current, SOrderMark* out);
    bool MakeMineJobMark(CGameObject* unit, CCommand* command, bool current, SOrderMark* out);
    // The job a builder or mine layer works without a current order, as its current mark.
    bool MakeJobInWorkMark(CGameObject* unit, SOrderMark* out);
    // The target object, patrol point and carrier points the unit has now, each unless the
    // group's flags hold it already; true when one was added.
    bool AddUnitStateMarks(CGameObject* unit, SOrderMarkGroup& group);
    int SyncUnitGroup(SOrderMarkGroup& group);
    int SyncAssemblyPointMark(SOrderMarkGroup& group);
    // Following one mark: the change flags; *keep false when the mark went (its tiles erased).
    int SyncBuilderJobMark(CGameObject* builder, SOrderMarkGroup& group, SOrderMark& mark, bool* keep);
    int SyncMineJobMark(CGameObject* unit, SOrderMarkGroup& group, SOrderMark& mark, bool* keep);
    int SyncTargetMark(CGameObject* unit, SOrderMarkGroup& group, SOrderMark& mark, bool* keep);
    // The player's building orders not placed yet (order_mark_pending.cpp): the group made after
    // the builder groups when there is none (true), its marks, and its sync.
    bool AddPendingGroup();
    void FillPendingGroup(SOrderMarkGroup& group);
    bool MakePendingMark(const SPendingBuilding& entry, SOrderMark* out);
    int SyncPendingGroup(SOrderMarkGroup& group);
    // The building marks of the pending and builder groups rated again for their power reach.
    void RecheckBuildingMarks();
    // A mark that goes away is erased from the tiles, unless its group does not show it.
    void EraseMark(const SOrderMarkGroup& group, SOrderMark& mark);
    void RedrawAfterChange(int flags);
    void ToggleOrderMarks();
    void ToggleAllOrders();
    void OnBuilderAdded(CGameObject* object);
    void OnBuilderRemoved(CGameObject* object);
    bool AreAllOrdersShown() const { return m_allOrdersShown != 0; }
    // The controller's names of the same.
    void OnSelectionChanged() override { RedrawAfterChange(SyncSelectionGroups(false)); }
    void ToggleCommandSelection() override { ToggleOrderMarks(); }
    void ToggleExtendedCommandSelection() override { ToggleAllOrders(); }
    void OnObjectAdded(CGameObject* unit) override { OnBuilderAdded(unit); }
    void OnObjectRemoved(CGameObject* unit) override { OnBuilderRemoved(unit); }
    // The overlays below the placement's own marks, drawn again in their order: discs, tunnels
    // and (with `orderMarks`) the order marks.
    void RedrawOverlays(bool orderMarks = true);

    // --- what the cursor holds ---
    uint8_t GetKind() const { return m_kind; }
    uint8_t GetState() const { return m_state; }
    uint8_t GetLayerMode() const { return m_layerMode; }
    uint8_t GetLastResult() const { return m_lastResult; }
    int32_t GetRotation() const { return m_rotation; }
    CGameObject* GetPreview() const { return m_preview.Get(); }
    CGameObject* GetUnit() const { return m_unit.Get(); }
    const CPositionArray& GetCells() const { return m_cells; }
    const SLineMarks& GetLineMarks() const { return m_line; }
    const STileRect& GetViewRect() const { return m_viewRect; }
    const SPlacementFootprint& GetFootprintRecord() const { return m_footprint; }
    const std::vector<SPowerDisc>& GetPowerDiscs() const { return m_powerDiscs; }
    bool IsPowerNetworkShown() const { return m_powerNetworkShown != 0; }
    bool AreTunnelsShown() const { return m_tunnelsShown != 0; }
    bool AreOrderMarksShown() const { return m_orderMarksShown != 0; }
    int32_t GetUpdateCountdown() const { return m_updateCountdown; }
    std::vector<std::unique_ptr<SOrderMarkGroup>>& OrderGroups() { return m_orderGroups; }
    // The world rectangle and margin of the world player's world (empty without one).
    STileRect WorldRect() const;
    int32_t WorldMargin() const;
    // The 4 x 4-tile cell of the tile is hidden from the world player on the layer.
    bool IsHidden(int32_t x, int32_t y, int32_t layer) const;

protected:
    IPlacementHost& Host() const { return *m_host; }
    IPlacementObjects& Objects() const { return *m_objects; }

private:
    // placement_cursor.cpp
    void StartTwoClickKind(uint8_t kind, uint8_t state, uint8_t layerMode, const SLineMarks& marks);
    void StartBridgeKind(uint8_t kind, uint8_t state, int32_t templateRef, uint8_t layerMode);
    void MakePreview(int32_t templateRef);
    void ComputeFootprint();
    void ReleasePreview();
    int Rotate(int32_t steps);
    bool ClampedViewRect(STileRect* out) const;
    void RefreshCandidates(const STileRect& view);
    // The order-mark groups brought up to date; the change flags (1 added, 2 removed).
    int UpdateOrderGroups();
    bool IsLoadedStateValid() const;
    // The object is alive in a world, and in the cursor's world when it has an owner.
    bool LiesInWorld(CGameObject* object) const;
    // A selected object whose orders are shown.
    bool IsShownObject(CGameObject& object);
    // placement_test.cpp: the tests of each kind.
    uint8_t CheckPoint(const STilePosition& at);
    uint8_t CheckLine(const STilePosition& at);
    uint8_t CheckArea(const STilePosition& at);
    uint8_t CheckBridge(const STilePosition& at);
    uint8_t CheckTunnel(const STilePosition& at);
    uint8_t CheckBuilding(const STilePosition& at, int32_t playerSlot);
    uint8_t CheckUnitBuilding(const STilePosition& at);
    int32_t TestBuilding(const STilePosition& at, int32_t playerSlot);
    CGameObject* FirstSelectedBuilder();
    // The placement's own marks drawn (1) or erased (0) for the current state.
    void MarkOwnLine(int draw);
    void MarkOwnArea(int draw);

    std::unique_ptr<IPlacementHost> m_ownHost;
    std::unique_ptr<IPlacementObjects> m_ownObjects;
    IPlacementHost* m_host = nullptr;
    IPlacementObjects* m_objects = nullptr;

    int32_t m_updateCountdown = 0;
    uint8_t m_kind = ePlacementPoint;
    uint8_t m_layerMode = 0;
    int32_t m_pointMark = 0;
    SLineMarks m_line;
    CWorldPlayer* m_worldPlayer = nullptr; // not counted: the controller's, which outlives it
    int32_t m_pendingBuildingsShown = 0;
    uint8_t m_state = ePlacementIdle;
    CPositionArray m_cells;
    STilePosition m_pointA;
    STilePosition m_pointB;
    uint8_t m_lastResult = 0;
    int32_t m_templateRef = -1;
    int32_t m_spare = 0;
    TRefPtr<CGameObject> m_preview;
    int32_t m_rotation = 0;
    SPlacementFootprint m_footprint;
    TRefPtr<CGameObject> m_unit;
    STileRect m_viewRect;
    int32_t m_powerNetworkShown = 0;
    std::vector<SPowerDisc> m_powerDiscs;
    int32_t m_tunnelsShown = 0;
    int32_t m_orderMarksShown = 1;
    int32_t m_allOrdersShown = 1;
    std::vector<std::unique_ptr<SOrderMarkGroup>> m_orderGroups;
    int32_t m_pendingCount = 0;
};
