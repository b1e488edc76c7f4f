// CPlacementCursor: its life, the start of each placement kind, clicks, rotation, hiding, the
// periodic update and the switch of world player. The tests of each kind are placement_test.cpp,
// the marks placement_marks.cpp, the overlays placement_overlays.cpp.

#include "interface/placement/placement_cursor.h"

#include "interface/placement/placement_host.h"
#include "interface/placement/placement_objects.h"
#include "interface/placement/tile_marks.h"
#include "objects/commands/command.h"
#include "objects/game_object.h"
#include "objects/sight/fog_planes.h"
#include "players/world/world_player.h"
#include "world/world.h"

#include <algorithm>

namespace {

// Frames between two periodic updates: with all orders shown, and with build orders only.
constexpr int32_t kUpdatePeriodAllOrders = 10;
constexpr int32_t kUpdatePeriodBuildOrders = 15;

// The object belongs to a world player of the world.
bool BelongsTo(CGameObject* object, CWorld* world)
{
    // An object without an owner belongs to no world here, so it is never matched when a world is
    // removed.
    const CWorldPlayer* owner = object != nullptr ? object->GetOwner() : nullptr;
    return owner != nullptr && owner->GetWorld() == world;
}

} // namespace

CPlacementCursor::CPlacementCursor(IPlacementHost* host, IPlacementObjects* objects)
{
    // After the two fallbacks both m_host and m_objects point at something, which Host() and
    // Objects() rely on: they dereference without a test. A service passed in stays the caller's;
    // only the fallback made here is owned.
    if (host == nullptr) {
        m_ownHost = std::make_unique<IPlacementHost>();
        host = m_ownHost.get();
    }
    if (objects == nullptr) {
        m_ownObjects = std::make_unique<CGamePlacementObjects>();
        objects = m_ownObjects.get();
    }
    m_host = host;
    m_objects = objects;
    RestoreMarkPalette();
}

// The plain pointer goes to the other constructor first and the ownership follows in the body.
// Moving a unique_ptr does not move the object it holds, so m_host keeps pointing at the same
// host.
CPlacementCursor::CPlacementCursor(std::unique_ptr<IPlacementHost> host) : CPlacementCursor(host.get(), nullptr)
{
    m_ownHost = std::move(host);
}

// Defined here and not in the header, because the unique_ptr members need the full host and
// objects types to delete them and the header only declares those names.
CPlacementCursor::~CPlacementCursor() = default;

STileRect CPlacementCursor::WorldRect() const
{
    const CWorld* world = m_worldPlayer != nullptr ? m_worldPlayer->GetWorld() : nullptr;
    return world != nullptr ? world->rect : STileRect{};
}

int32_t CPlacementCursor::WorldMargin() const
{
    const CWorld* world = m_worldPlayer != nullptr ? m_worldPlayer->GetWorld() : nullptr;
    return world != nullptr ? world->margin : 0;
}

bool CPlacementCursor::IsHidden(int32_t x, int32_t y, int32_t layer) const
{
    // Without a world player there is no fog to ask, so nothing counts as hidden.
    if (m_worldPlayer == nullptr)
        return false;
    // Tiles beside the grid lie in no cell the player has seen.
    if (x < 0 || y < 0 || x >= 256 || y >= 256)
        return true;
    // Fog is kept per cell of 4 x 4 tiles: tile (13, 6) reads cell (3, 1). A set player bit means
    // hidden, and any layer other than 0 reads plane 1.
    return (GetFogWord(layer != 0 ? 1 : 0, x >> 2, y >> 2) & m_worldPlayer->playerBit) != 0;
}

// --- life ------------------------------------------------------------------------------------------

void CPlacementCursor::Reset()
{
    // The marks go first: erasing a building's footprint needs the preview, which the next step
    // lets go.
    if (m_state != ePlacementIdle)
        HideMarks();
    ReleasePreview();
    m_orderGroups.clear();
}

void CPlacementCursor::ReleasePreview()
{
    m_preview = nullptr;
    m_unit = nullptr;
}

void CPlacementCursor::SetWorldPlayer(CWorldPlayer* worldPlayer)
{
    if (m_worldPlayer != nullptr) {
        // The old world's marks are erased from the old world's tiles: the primitives clip to the
        // rectangle of the world player held until it changes below.
        if (m_powerNetworkShown)
            MarkPowerDiscs(0);
        if (m_tunnelsShown)
            MarkTunnels(0);
        if (m_orderMarksShown)
            MarkAllGroups(0);
    } else if (worldPlayer != nullptr) {
        // Read only on the step from no world player to one. A switch between two players keeps
        // the flag as it was.
        m_pendingBuildingsShown = Objects().ShowsPendingBuildings(worldPlayer) ? 1 : 0;
    }
    m_worldPlayer = worldPlayer;
    if (worldPlayer != nullptr) {
        if (m_powerNetworkShown)
            CollectPowerDiscs();
        // The builder groups of the new world player and the pending-buildings group are the
        // order marks' to make; what belonged to the old world player goes.
        bool buildersAdded = false;
        if (m_orderMarksShown && Host().DrawNotSelectedBuilder() != 0) {
            std::erase_if(m_orderGroups, [](const auto& g) { return g->kind == eOrderGroupBuilder; });
            buildersAdded = AddBuilderGroups() != 0;
        }
        // At most one pending group is removed. The loop has to stop after the erase, which
        // invalidates the iterator.
        for (auto it = m_orderGroups.begin(); it != m_orderGroups.end(); ++it)
            if ((*it)->kind == eOrderGroupPending) {
                m_orderGroups.erase(it);
                break;
            }
        m_pendingCount = 0;
        // Both overlays are erased before either is drawn. They share one field per tile, so
        // erasing the tunnels after drawing the discs would take disc marks with them.
        if (m_powerNetworkShown || m_tunnelsShown || buildersAdded) {
            if (m_powerNetworkShown)
                MarkPowerDiscs(0);
            if (m_tunnelsShown)
                MarkTunnels(0);
            if (m_powerNetworkShown)
                MarkPowerDiscs(1);
            if (m_tunnelsShown)
                MarkTunnels(1);
            if (buildersAdded)
                MarkAllGroups(1);
        }
    }
    // An idle cursor rests in the middle of the new world: edges 10 and 110 give 60. Without a
    // world the rectangle is empty and the point becomes (0, 0). A placement in progress keeps its
    // point.
    if (m_state == ePlacementIdle) {
        const STileRect r = WorldRect();
        m_pointA = STilePosition{uint16_t((r.left + r.right) / 2), uint16_t((r.top + r.bottom) / 2), 0};
    }
    if (worldPlayer != nullptr)
        RestoreMarkPalette();
}

void CPlacementCursor::OnWorldRemoved(CWorld* world)
{
    if (world == nullptr)
        return;
    // The state is set directly and not through HideMarks, so nothing is written into the tiles of
    // the world that is going.
    if (BelongsTo(m_preview.Get(), world) || BelongsTo(m_unit.Get(), world)) {
        ReleasePreview();
        m_state = ePlacementIdle;
    }
    // Groups whose own object lives in the world go whole. The groups that stay are then searched
    // for single marks that reach into it through a command's target, a preview or a target
    // object.
    std::erase_if(m_orderGroups, [world](const auto& g) { return BelongsTo(g->object.Get(), world); });
    for (auto& group : m_orderGroups)
        std::erase_if(group->marks, [world](SOrderMark& mark) {
            CGameObject* commandTarget = mark.command ? mark.command->GetTarget() : nullptr;
            return BelongsTo(commandTarget, world) || BelongsTo(mark.preview.Get(), world) ||
                   BelongsTo(mark.target.Get(), world);
        });
}

// The overlays come before the test at the mouse, because the placement's own marks belong on top
// of them.
void CPlacementCursor::AfterLoad()
{
    RestoreMarkPalette();
    RedrawOverlays();
    RecheckAtMouse();
}

// --- starting ------------------------------------------------------------------------------------

void CPlacementCursor::StartTwoClickKind(uint8_t kind, uint8_t state, uint8_t layerMode, const SLineMarks& marks)
{
    // Used by the one-click kinds as well. Only these four fields are set; the points, the cells,
    // the rotation and the last result keep their values from the placement before.
    m_kind = kind;
    m_layerMode = layerMode;
    m_line = marks;
    m_state = state;
}

void CPlacementCursor::StartPointPlacement(uint8_t layerMode, int32_t pointMark)
{
    StartTwoClickKind(ePlacementPoint, ePlacementFollowing, layerMode, SLineMarks{});
    // A mark of 0 means the point is chosen without one; OnClick and HideMarks then have nothing
    // to erase.
    m_pointMark = pointMark;
    // Assembly-point marks are left out while a point is chosen.
    MarkAllGroups(0);
    RedrawOverlays();
}

void CPlacementCursor::StartLinePlacement(uint8_t layerMode, int32_t command)
{
    StartTwoClickKind(ePlacementLine, ePlacementLineFirst, layerMode, GetCommandMarks(command, nullptr));
}

void CPlacementCursor::StartDiagonalLinePlacement(uint8_t layerMode, int32_t command)
{
    StartTwoClickKind(ePlacementDiagonalLine, ePlacementLineFirst, layerMode, GetCommandMarks(command, nullptr));
}

void CPlacementCursor::StartAreaPlacement(uint8_t layerMode, int32_t command)
{
    // Lines, diagonal lines and areas share the same two states, so only m_kind tells an area from
    // a line when its marks are drawn or erased.
    StartTwoClickKind(ePlacementArea, ePlacementLineFirst, layerMode, GetCommandMarks(command, nullptr));
}

void CPlacementCursor::StartBridgeKind(uint8_t kind, uint8_t state, int32_t templateRef, uint8_t layerMode)
{
    StartTwoClickKind(kind, state, layerMode, SLineMarks{});
    m_templateRef = templateRef;
    // The layer comes from the view and not from the layer mode. It and the view rectangle are set
    // before the candidates are drawn.
    m_pointA.layer = uint16_t(Host().ViewLayer() != 0 ? 1 : 0);
    STileRect view;
    // When no usable view is found the empty rectangle is stored, so the first real view seen by
    // Update differs from it and gets its candidates drawn.
    m_viewRect = ClampedViewRect(&view) ? view : STileRect{};
    MarkBridgeCandidates(1);
}

void CPlacementCursor::StartLinkedPlacement(int32_t templateRef, int32_t layerMode)
{
    StartBridgeKind(ePlacementWideBridge, ePlacementWideBridgeFirst, templateRef, uint8_t(layerMode));
}

void CPlacementCursor::StartAdjacentPlacement(int32_t templateRef, int32_t layerMode)
{
    StartBridgeKind(ePlacementNarrowBridge, ePlacementNarrowBridgeFirst, templateRef, uint8_t(layerMode));
}

void CPlacementCursor::StartDiagonalTunnelPlacement(uint8_t layerMode)
{
    StartTwoClickKind(ePlacementDiagonalTunnel, ePlacementDiagonalTunnelFirst, layerMode, SLineMarks{});
}

void CPlacementCursor::StartTunnelPlacement(uint8_t layerMode)
{
    StartTwoClickKind(ePlacementTunnel, ePlacementTunnelFirst, layerMode, SLineMarks{});
}

void CPlacementCursor::MakePreview(int32_t templateRef)
{
    m_templateRef = templateRef;
    // Template -1 stands for no template and makes no preview.
    m_preview = TRefPtr<CGameObject>::Adopt(templateRef != -1 ? Objects().CreatePreview(templateRef, m_worldPlayer)
                                                              : nullptr);
    m_pointA.x = 0;
    m_pointA.y = 0;
    // Without a preview the placement goes on and its tests answer 0; the footprint stays.
    if (m_preview)
        ComputeFootprint();
}

void CPlacementCursor::ComputeFootprint()
{
    // The footprint is taken at one fixed spot, not at the tile under the mouse. It is computed
    // again when the preview or the rotation changes.
    const STileRect r = WorldRect();
    Objects().GetFootprint(m_preview.Get(), (r.right - r.left) / 2, (r.bottom - r.top) / 2, m_rotation, &m_footprint);
}

void CPlacementCursor::StartTemplatePlacement(int32_t templateRef, int32_t layerMode)
{
    StartTwoClickKind(ePlacementBuilding, ePlacementFollowing, uint8_t(layerMode), SLineMarks{});
    m_unit = nullptr;
    MakePreview(templateRef);
}

void CPlacementCursor::StartUnitBuildingPlacement(CGameObject* unit, uint8_t layerMode)
{
    StartTwoClickKind(ePlacementUnitBuilding, ePlacementFollowing, layerMode, SLineMarks{});
    // The cursor holds a counted reference to the unit until ReleasePreview. A null unit starts
    // the placement too, with template -1 and so without a preview.
    m_unit = TRefPtr<CGameObject>(unit);
    MakePreview(unit != nullptr ? Objects().UnitBuildingTemplate(unit) : -1);
}

// --- clicks, rotation, hiding --------------------------------------------------------------------

int CPlacementCursor::OnClick(int32_t x, int32_t y, int32_t layer)
{
    // Only the first click of a two-click kind stores this tile. A click that finishes a placement
    // leaves the points as they stand and does not look at where it fell.
    const STilePosition clicked{uint16_t(x), uint16_t(y), uint16_t(layer)};
    switch (m_state) {
    case ePlacementFollowing:
        if (m_kind == ePlacementPoint) {
            if (m_pointMark != 0) {
                WriteTileMark(m_pointA.x, m_pointA.y, m_pointA.layer, 0);
                RedrawOverlays();
            }
            m_state = ePlacementIdle;
            return 1;
        }
        if (m_kind == ePlacementBuilding || m_kind == ePlacementUnitBuilding) {
            // A building on an invalid tile refuses the click: 0 is returned, the state stays and
            // the player can go on. The other kinds finish without looking at the last result.
            if (m_lastResult == 0)
                return 0;
            // The erase needs the preview, the point, the rotation and the result the marks were
            // drawn with, so it comes before ReleasePreview. The template, point and rotation
            // outlive the release for GetResult and TakeResult.
            if (m_kind == ePlacementBuilding)
                MarkFootprint(m_preview.Get(), m_pointA, m_rotation, m_lastResult, 0);
            else
                MarkTile(m_pointA, m_lastResult, 0);
            RedrawOverlays();
            ReleasePreview();
            m_state = ePlacementIdle;
        }
        return 1;
    case ePlacementLineFirst:
    case ePlacementDiagonalTunnelFirst:
    case ePlacementTunnelFirst:
        m_pointA = clicked;
        // Each second state must directly follow its first state in the enumeration, as
        // ePlacementLineSecond follows ePlacementLineFirst. Putting a state between them would
        // break this step.
        ++m_state;
        return 0;
    case ePlacementLineSecond:
        if (m_kind == ePlacementArea)
            MarkOwnArea(0);
        else
            MarkOwnLine(0);
        RedrawOverlays();
        m_state = ePlacementIdle;
        return 1;
    case ePlacementWideBridgeFirst:
    case ePlacementNarrowBridgeFirst:
        // The candidates were drawn after StartBridgeKind had set the layer of m_pointA, so they
        // are erased before the click replaces that point.
        MarkBridgeCandidates(0);
        m_pointA = clicked;
        ++m_state;
        return 0;
    case ePlacementWideBridgeSecond:
    case ePlacementNarrowBridgeSecond:
        MarkBridgeCells(m_cells, m_pointA.layer, 0);
        RedrawOverlays();
        m_state = ePlacementIdle;
        return 1;
    case ePlacementDiagonalTunnelSecond:
    case ePlacementTunnelSecond:
        MarkTunnelCells(m_cells, m_pointA.layer, 0);
        RedrawOverlays();
        m_state = ePlacementIdle;
        return 1;
    // A click while idle also answers 1, so the return value alone does not prove that a placement
    // was running.
    default:
        return 1;
    }
}

int CPlacementCursor::Rotate(int32_t steps)
{
    if (m_kind != ePlacementBuilding || m_state != ePlacementFollowing || !m_preview)
        return 0;
    // The old footprint is erased with the old rotation. After the rotation changes, the call
    // would cover other tiles.
    MarkFootprint(m_preview.Get(), m_pointA, m_rotation, m_lastResult, 0);
    RedrawOverlays();
    // The mask keeps the rotation in 0 to 3: from 3 one step forward gives 4 and so 0. A step back
    // is passed as 3, so from 1 it also gives 4 and so 0.
    m_rotation = (m_rotation + steps) & 3;
    ComputeFootprint();
    // The tile is the same as before, so the test is forced; otherwise the cache would answer for
    // the old rotation.
    CheckPlacement(m_pointA.x, m_pointA.y, m_pointA.layer, 1, -1);
    return 1;
}

void CPlacementCursor::MarkOwnLine(int draw)
{
    MarkLineCells(m_cells, m_pointA.layer, uint32_t(m_line.validMark), uint32_t(m_line.invalidMark), draw);
}

void CPlacementCursor::MarkOwnArea(int draw)
{
    // MarkArea takes the invalid mark before the valid one, the reverse of MarkLineCells. Both
    // have the same type, so the compiler does not notice a swap.
    MarkArea(m_pointA, m_pointB, m_pointA.layer, m_line.checkTerrain, m_line.terrainFlags,
             uint32_t(m_line.invalidMark), uint32_t(m_line.validMark), draw);
}

void CPlacementCursor::HideMarks()
{
    if (m_state == ePlacementIdle) {
        ReleasePreview();
        return;
    }
    // Tells whether tiles were wiped here, in which case the overlays sharing their field must be
    // drawn again at the end.
    bool cleared = true;
    switch (m_kind) {
    case ePlacementPoint:
        cleared = m_pointMark != 0;
        if (cleared)
            WriteTileMark(m_pointA.x, m_pointA.y, m_pointA.layer, 0);
        break;
    case ePlacementLine:
    case ePlacementDiagonalLine:
        // Before the first click a line has no marks on the map, so there is nothing to erase.
        // Areas and tunnels follow the same rule.
        cleared = m_state == ePlacementLineSecond;
        if (cleared)
            MarkOwnLine(0);
        break;
    case ePlacementArea:
        cleared = m_state == ePlacementLineSecond;
        if (cleared)
            MarkOwnArea(0);
        break;
    case ePlacementWideBridge:
    case ePlacementNarrowBridge:
        if (m_state == ePlacementWideBridgeFirst || m_state == ePlacementNarrowBridgeFirst) {
            MarkBridgeCandidates(0); // redraws the overlays itself
            cleared = false;
        } else {
            MarkBridgeCells(m_cells, m_pointA.layer, 0);
        }
        break;
    case ePlacementDiagonalTunnel:
    case ePlacementTunnel:
        cleared = m_state == ePlacementDiagonalTunnelSecond || m_state == ePlacementTunnelSecond;
        if (cleared)
            MarkTunnelCells(m_cells, m_pointA.layer, 0);
        break;
    case ePlacementBuilding:
        MarkFootprint(m_preview.Get(), m_pointA, m_rotation, m_lastResult, 0);
        ReleasePreview();
        break;
    case ePlacementUnitBuilding:
        MarkTile(m_pointA, m_lastResult, 0);
        ReleasePreview();
        break;
    default:
        cleared = false;
        break;
    }
    if (cleared)
        RedrawOverlays();
    // Set last, because the cases above read the state to know what is on the map. m_kind keeps
    // its value, so a kind means a running placement only together with the state.
    m_state = ePlacementIdle;
}

void CPlacementCursor::TakeResult(int32_t* templateRef, STilePosition* position, int32_t* rotation)
{
    *templateRef = m_templateRef;
    *position = m_pointA;
    *rotation = m_kind == ePlacementBuilding ? m_rotation : 0;
    // The state is left alone here; the click that finished the placement has already made it
    // idle.
    ReleasePreview();
}

// --- following the mouse -------------------------------------------------------------------------

int CPlacementCursor::TracksMouse() const
{
    switch (m_state) {
    case ePlacementIdle:
        return 0;
    case ePlacementLineFirst:
    case ePlacementWideBridgeFirst:
    case ePlacementNarrowBridgeFirst:
    case ePlacementDiagonalTunnelFirst:
    case ePlacementTunnelFirst:
        // The first point of a two-click kind is chosen by the click alone.
        return 0;
    default:
        return 1;
    }
}

void CPlacementCursor::RecheckAtMouse()
{
    if (TracksMouse() != 0) {
        int32_t x = 0, y = 0;
        // With the mouse off the map the last answer and its marks stay as they are.
        if (!Host().GetMouseTile(&x, &y) || !WorldRect().Contains(x, y))
            return;
        CheckPlacement(x, y, Host().ViewLayer() != 0 ? 1 : 0, 1, -1);
        return;
    }
    // In these states TracksMouse answers 0, so the candidates are drawn again in place of a test
    // at the mouse.
    if ((m_kind == ePlacementWideBridge && m_state == ePlacementWideBridgeFirst) ||
        (m_kind == ePlacementNarrowBridge && m_state == ePlacementNarrowBridgeFirst))
        MarkBridgeCandidates(1);
}

bool CPlacementCursor::ClampedViewRect(STileRect* out) const
{
    if (!Host().GetViewRect(out))
        return false;
    const STileRect w = WorldRect();
    // An empty world must stop here: std::clamp needs its lower bound not to exceed the upper. By
    // now the output already holds the unclamped view, so callers use it only on true.
    if (w.right <= w.left || w.bottom <= w.top)
        return false;
    // The right and bottom edges of the world lie outside it, hence the minus one. In a world from
    // 0 to 128, a view from -5 to 140 becomes 0 to 127.
    out->left = std::clamp(out->left, w.left, w.right - 1);
    out->right = std::clamp(out->right, w.left, w.right - 1);
    out->top = std::clamp(out->top, w.top, w.bottom - 1);
    out->bottom = std::clamp(out->bottom, w.top, w.bottom - 1);
    return true;
}

void CPlacementCursor::RefreshCandidates(const STileRect& view)
{
    if (view == m_viewRect)
        return;
    // The erase runs while m_viewRect still holds the rectangle the candidates were drawn for, and
    // the new view is stored only after it.
    MarkBridgeCandidates(0);
    m_viewRect = view;
    MarkBridgeCandidates(1);
}

void CPlacementCursor::Update()
{
    // After a run sets 10, the next ten calls return and the eleventh works. A countdown of 0, as
    // at the start or after ResetUpdateCountdown, lets the very next call work.
    if (m_updateCountdown-- > 0)
        return;
    m_updateCountdown = m_allOrdersShown == 1 ? kUpdatePeriodAllOrders : kUpdatePeriodBuildOrders;
    // A change in the order groups takes the whole turn; a moved view waits for the next periodic
    // update.
    if (const int flags = UpdateOrderGroups(); flags != 0) {
        RedrawAfterChange(flags);
        return;
    }
    if ((m_kind == ePlacementWideBridge && m_state == ePlacementWideBridgeFirst) ||
        (m_kind == ePlacementNarrowBridge && m_state == ePlacementNarrowBridgeFirst)) {
        STileRect view;
        if (ClampedViewRect(&view))
            RefreshCandidates(view);
    }
}

void CPlacementCursor::RedrawOverlays(bool orderMarks)
{
    // The order is the stacking order: later marks lie over earlier ones in the shared field. A
    // caller that draws its own marks does so after this call.
    if (m_powerNetworkShown)
        MarkPowerDiscs(1);
    if (m_tunnelsShown)
        MarkTunnels(1);
    if (orderMarks && m_orderMarksShown)
        MarkAllGroups(1);
}

// --- the controller's names ----------------------------------------------------------------------

void CPlacementCursor::StartPointPlacement(int32_t level, int32_t parameter, int32_t /*command*/)
{
    StartPointPlacement(uint8_t(level), parameter);
}

void CPlacementCursor::StartLinePlacement(int32_t mode, int32_t level, int32_t command)
{
    // Mode 5 depends on the command: with 0 it starts a diagonal tunnel, with any other a diagonal
    // line. Mode 6 ignores the command, and every mode besides 5 and 6 is a straight line.
    if (mode == 6)
        StartTunnelPlacement(uint8_t(level));
    else if (mode == 5 && command == 0)
        StartDiagonalTunnelPlacement(uint8_t(level));
    else if (mode == 5)
        StartDiagonalLinePlacement(uint8_t(level), command);
    else
        StartLinePlacement(uint8_t(level), command);
}

void CPlacementCursor::StartAnchoredPlacement(CGameObject* building, int32_t level)
{
    StartUnitBuildingPlacement(building, uint8_t(level));
}

void CPlacementCursor::StartMode7Placement(int32_t level, int32_t command) { StartAreaPlacement(uint8_t(level), command); }

SMapPosition CPlacementCursor::GetPoint(int end) const
{
    // Any end other than 0 means the second point, which has a meaning only for kinds with two
    // ends.
    const STilePosition& p = end == 0 ? m_pointA : m_pointB;
    return SMapPosition{p.x, p.y, p.layer};
}

SPlacementResult CPlacementCursor::GetResult() const
{
    SPlacementResult result;
    result.x = m_pointA.x;
    result.y = m_pointA.y;
    result.level = m_pointA.layer;
    // m_rotation survives from one placement to the next, so other kinds report 0 and not the last
    // building's rotation. Unlike TakeResult, this call keeps the preview and the unit.
    result.rotation = m_kind == ePlacementBuilding ? m_rotation : 0;
    result.templateRef = m_templateRef;
    return result;
}
