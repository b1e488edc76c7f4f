// The judgement half of the placement cursor: for the current kind and state, whether the tile
// under the mouse (and the line, row, rectangle or footprint that hangs on it) can take the
// order. The answer is remembered: a repeated test at the same tile costs nothing. Each test
// erases the placement's own old marks, draws the overlays below them again, stores the new
// point, tests, applies the layer rule and draws the new marks.

#include "interface/placement/placement_cursor.h"

#include "interface/placement/placement_host.h"
#include "interface/placement/placement_objects.h"
#include "interface/placement/tile_marks.h"
#include "objects/active/active_services.h"
#include "objects/game_object.h"
#include "objects/sight/object_search.h"
#include "players/world/world_player.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"

namespace {

// Class mask by which GetCommandMarks picks the mine layers out of the selection.
constexpr CTypeMask kMineLayerClass = 0x1300101;

// Terrain flag bits of lines and areas.
constexpr uint8_t kGroundWork = 0x01;
constexpr uint8_t kLiquidWork = 0x02;
// Only widens kGroundWork: it is read inside the ground test, so alone it allows no tile.
constexpr uint8_t kBridgeAllowed = 0x04;
// Selects a rule of its own in TileMeetsTerrainRule; with it set, the ground, liquid and bridge
// bits are not read.
constexpr uint8_t kDigging = 0x08;
// Excludes shore tiles on layer 0 only, for digging and for ground work.
constexpr uint8_t kNoShore = 0x10;

bool IsLiquidClass(uint32_t c) { return c >= 8 && c <= 10; }

// The mine commands (close, medium, far and line) take their terrain from the mine layers.
bool IsMineCommand(int32_t command) { return command >= 35 && command <= 38; }

// One command with its fixed line parameters, which depend on neither the unit nor the selection.
struct SCommandMarks {
    int32_t command;
    SLineMarks marks;
};
// The second value of each row is the terrain flag set: 0x18 is kDigging with kNoShore, 0x11 is
// kGroundWork with kNoShore, 0x03 is kGroundWork with kLiquidWork.
constexpr SCommandMarks kCommandMarks[] = {
    {29, {1, 0x18, 18, 19}}, // trench
    {30, {1, 0x18, 16, 17}}, // flat terrain
    {31, {1, 0x11, 20, 21}}, // wall
    {32, {1, 0x11, 16, 17}}, // road
    {48, {0, 0x03, 35, 35}}, // air-bridge line
};

// The terrain flags a mine layer's 3-bit value asks for.
uint8_t MineFlags(int32_t value) { return value == 1 ? 3 : value == 2 ? 2 : 1; }

} // namespace

// --- the line and area parameters ----------------------------------------------------------------

SLineMarks CPlacementCursor::GetCommandMarks(int32_t command, CGameObject* unit)
{
    for (const SCommandMarks& row : kCommandMarks)
        if (row.command == command)
            return row.marks;
    if (!IsMineCommand(command))
        return SLineMarks{};
    // The flags of all mine layers concerned are joined, so a mixed selection accepts terrain that
    // suits any of them. Values 2 and 0 give 2 | 1 = 3, ground and liquid, and the bridge bit
    // below makes it 7.
    uint8_t flags = 0;
    if (unit != nullptr) {
        flags |= MineFlags(Objects().MineLayerValue(unit));
    } else if (CObjectRefArray* selection = Host().Selection()) {
        const CWorldPlayer* controller = Host().ControllerWorldPlayer();
        for (int32_t i = 0; CGameObject* object = selection->LiveAt(i); ++i) {
            const CWorldPlayer* owner = object->GetOwner();
            // Objects of other classes, without an owner or of another player are passed over, so
            // they cannot widen the terrain.
            if (!IsKind(object->GetClassId(), kMineLayerClass) || owner == nullptr || controller == nullptr ||
                owner->playerBit != controller->playerBit)
                continue;
            flags |= MineFlags(Objects().MineLayerValue(object));
        }
    }
    // Without a matching mine layer the order is judged as plain ground work.
    if (flags == 0)
        flags = kGroundWork;
    // Mines for ground may also lie on bridge tiles; a liquid-only set stays at 2 and gets no
    // bridges.
    if (flags & kGroundWork)
        flags |= kBridgeAllowed;
    return SLineMarks{1, flags, 27, 28};
}

int CPlacementCursor::TileMeetsTerrainRule(int32_t x, int32_t y, int32_t layer, uint8_t flags)
{
    if (!IsPlaneTile(x, y))
        return 0;
    const uint32_t word = Planes().tileWord[TileIndex(x, y)];
    // Below the surface a dug tile counts as class 0 and an undug one as 15. Class 15 is neither
    // ground (0..7) nor liquid (8..10), so work other than digging is refused there.
    const uint32_t c = layer == 0 ? word & TileWord::kClassMask : (word & TileWord::kTunnel) != 0 ? 0 : 15;
    const uint32_t occupant = TileWord::Occupant(word, layer != 0 ? 1 : 0);
    const bool surface = layer == 0;
    if (flags & kDigging) {
        // Digging refuses liquid, occupied and surface bridge tiles, those whose low three flag
        // bits equal 1, and shore under kNoShore. Other classes pass, including the 15 of an undug
        // tile.
        const uint8_t work = Planes().tileFlags[TileIndex(x, y)] & 7;
        if (IsLiquidClass(c) || occupant != 0 || (surface && c == TileWord::kClassBridge) || work == 1 ||
            ((flags & kNoShore) && surface && c == TileWord::kClassShore))
            return 0;
        return 1;
    }
    // Ground work wants class 0..7 and a tile that is free and no bridge. A surface bridge tile
    // let in by kBridgeAllowed passes whatever its occupant.
    const bool ground = (flags & kGroundWork) && c <= 7 && !((flags & kNoShore) && surface && c == TileWord::kClassShore) &&
                        ((occupant == 0 && !(surface && c == TileWord::kClassBridge)) ||
                         ((flags & kBridgeAllowed) && surface && c == TileWord::kClassBridge));
    // The occupant is not looked at for liquid tiles.
    const bool liquid = (flags & kLiquidWork) && IsLiquidClass(c);
    return ground || liquid ? 1 : 0;
}

void CPlacementCursor::CheckLineCells(CPositionArray& cells, int32_t layer, int32_t checkTerrain, uint8_t terrainFlags)
{
    const STileRect r = WorldRect();
    // Tiles are kept one further in than the world margin: with margin 2 and a world from 0 to 64,
    // x may run from 3 to 60.
    const int32_t margin = WorldMargin() + 1;
    // The third word of each cell is overwritten with the verdict, 1 allowed or 0 refused; the
    // layer therefore comes as a parameter.
    for (SMapPosition& cell : cells) {
        const int32_t x = cell.x, y = cell.y;
        const bool inside = x >= r.left + margin && x < r.right - margin && y >= r.top + margin && y < r.bottom - margin;
        if (!inside)
            cell.z = 0;
        else if (checkTerrain == 0)
            cell.z = 1;
        else
            cell.z = uint16_t(TileMeetsTerrainRule(x, y, layer, terrainFlags));
    }
}

// --- the test ----------------------------------------------------------------------------------------

uint8_t CPlacementCursor::CheckPlacement(int32_t x, int32_t y, int32_t layer, int force, int32_t playerSlot)
{
    const STilePosition at{uint16_t(x), uint16_t(y), uint16_t(layer)};
    if (force == 0) {
        // Relies on the order of the state values: an unforced call in a state past the last
        // placement state answers 1 without testing.
        if (m_state > ePlacementTunnelSecond)
            return 1;
        const bool second = m_state == ePlacementLineSecond || m_state == ePlacementWideBridgeSecond ||
                            m_state == ePlacementNarrowBridgeSecond || m_state == ePlacementDiagonalTunnelSecond ||
                            m_state == ePlacementTunnelSecond;
        // In a second state the first point is fixed and pointB follows the mouse, so pointB is
        // the one to compare. Changes other than the tile, such as a new rotation, need force to
        // be tested again.
        if ((second ? m_pointB : m_pointA) == at)
            return m_lastResult;
    }
    uint8_t answer = 0;
    switch (m_kind) {
    case ePlacementPoint:
        answer = CheckPoint(at);
        break;
    case ePlacementLine:
    case ePlacementDiagonalLine:
        answer = CheckLine(at);
        break;
    case ePlacementArea:
        answer = CheckArea(at);
        break;
    case ePlacementWideBridge:
    case ePlacementNarrowBridge:
        answer = CheckBridge(at);
        break;
    case ePlacementDiagonalTunnel:
    case ePlacementTunnel:
        answer = CheckTunnel(at);
        break;
    case ePlacementBuilding:
        // The building tests return directly because they store m_lastResult themselves: it keeps
        // the full result 0..3, which the next erase needs, while the answer here is 0 or 1.
        return CheckBuilding(at, playerSlot);
    case ePlacementUnitBuilding:
        return CheckUnitBuilding(at);
    default:
        break;
    }
    m_lastResult = answer;
    return answer;
}

uint8_t CPlacementCursor::CheckPoint(const STilePosition& at)
{
    // The old mark is erased at the old point, so this comes before m_pointA changes. With no mark
    // code the tile fields are left alone.
    if (m_pointMark != 0) {
        WriteTileMark(m_pointA.x, m_pointA.y, m_pointA.layer, 0);
        RedrawOverlays();
    }
    m_pointA = at;
    if (m_pointMark != 0)
        WriteTileMark(at.x, at.y, at.layer, uint32_t(m_pointMark));
    // A hidden tile still gets its mark; just the answer refuses it.
    return IsHidden(at.x, at.y, at.layer) ? 0 : 1;
}

uint8_t CPlacementCursor::CheckLine(const STilePosition& at)
{
    if (m_state == ePlacementLineFirst) {
        m_pointA = at;
        return !IsHidden(at.x, at.y, at.layer) && LayerModeAllows(m_layerMode, at.layer) ? 1 : 0;
    }
    if (m_state != ePlacementLineSecond)
        return 0;
    // The old line goes while m_pointB and m_cells still describe it; after they change, its tiles
    // could no longer be found.
    MarkOwnLine(0);
    RedrawOverlays();
    m_pointB = at;
    CDynArray<SMapPosition> trace;
    // The trace runs with layer 0 in both ends, since the third word is about to hold the verdict;
    // the two line kinds differ only in the trace mode.
    TraceCellLine(SMapPosition{m_pointA.x, m_pointA.y, 0}, SMapPosition{m_pointB.x, m_pointB.y, 0},
                  m_kind == ePlacementLine ? kSingleLine : kSingleLine + 1, trace);
    m_cells.SetSize(0, -1, 1);
    for (const SMapPosition& tile : trace)
        m_cells.Add(tile);
    // The whole line is judged on the layer of its first end, whatever layer the mouse tile has.
    CheckLineCells(m_cells, m_pointA.layer, m_line.checkTerrain, m_line.terrainFlags);
    // Refused by the layer rule, the line stays undrawn; its old marks are already gone.
    if (!LayerModeAllows(m_layerMode, m_pointA.layer))
        return 0;
    MarkOwnLine(1);
    // Invalid tiles are only shown: the line goes where its second end is visible.
    return IsHidden(at.x, at.y, at.layer) ? 0 : 1;
}

uint8_t CPlacementCursor::CheckArea(const STilePosition& at)
{
    // The first corner of an area follows the same rule as the first end of a line.
    if (m_state == ePlacementLineFirst)
        return CheckLine(at);
    if (m_state != ePlacementLineSecond)
        return 0;
    // Erased before m_pointB moves, as the rectangle hangs on both corners.
    MarkOwnArea(0);
    RedrawOverlays();
    m_pointB = at;
    if (!LayerModeAllows(m_layerMode, m_pointA.layer))
        return 0;
    MarkOwnArea(1);
    // The terrain inside the rectangle is not tested here: the answer rests on the layer rule and
    // on the second corner being visible.
    return IsHidden(at.x, at.y, at.layer) ? 0 : 1;
}

uint8_t CPlacementCursor::CheckBridge(const STilePosition& at)
{
    if (m_state == ePlacementWideBridgeFirst || m_state == ePlacementNarrowBridgeFirst) {
        // The candidates follow a view that scrolls while the game stands still.
        STileRect view;
        if (Host().IsGamePaused() && ClampedViewRect(&view))
            RefreshCandidates(view);
        m_pointA = at;
        if (IsHidden(at.x, at.y, at.layer))
            return 0;
        // The neighbour test answers in several values; the cursor needs just zero or not.
        return Objects().CheckNeighbourJoin(m_kind, at, m_templateRef) != 0 ? 1 : 0;
    }
    // FillBridgeRow overwrites m_cells, so the old row must be erased from them first.
    MarkBridgeCells(m_cells, m_pointA.layer, 0);
    RedrawOverlays();
    m_pointB = at;
    int32_t result = Objects().FillBridgeRow(m_kind, m_pointA, m_pointB, m_templateRef, m_cells);
    // A hidden far end refuses the order, yet the row is still drawn below when the layer rule
    // allows it.
    if (IsHidden(at.x, at.y, at.layer))
        result = 0;
    if (!LayerModeAllows(m_layerMode, m_pointA.layer))
        return 0;
    MarkBridgeCells(m_cells, m_pointA.layer, 1);
    return result != 0 ? 1 : 0;
}

uint8_t CPlacementCursor::CheckTunnel(const STilePosition& at)
{
    if (m_state == ePlacementDiagonalTunnelFirst || m_state == ePlacementTunnelFirst) {
        m_pointA = at;
        // Digging is tested before sight, so a tile where no tunnel can start is refused even in
        // full view.
        if (Objects().CanStartDigging(at) == 0)
            return 0;
        // The start is refused only when the tile and its neighbours are all out of sight;
        // neighbours beside the grid count as out of sight.
        const int32_t x = at.x, y = at.y;
        const bool allHidden = IsHidden(x, y, at.layer) && IsHidden(x - 1, y, at.layer) &&
                               IsHidden(x + 1, y, at.layer) && IsHidden(x, y + 1, at.layer);
        return allHidden ? 0 : 1;
    }
    // As with bridges, the old cells are erased before FillTunnelLine replaces them.
    MarkTunnelCells(m_cells, m_pointA.layer, 0);
    RedrawOverlays();
    m_pointB = at;
    const int32_t result = Objects().FillTunnelLine(m_kind, m_pointA, m_pointB, m_cells);
    if (!LayerModeAllows(m_layerMode, m_pointA.layer))
        return 0;
    MarkTunnelCells(m_cells, m_pointA.layer, 1);
    // The far end needs no sight here; the line's own result decides.
    return result != 0 ? 1 : 0;
}

CGameObject* CPlacementCursor::FirstSelectedBuilder()
{
    CObjectRefArray* selection = Host().Selection();
    const CWorldPlayer* controller = Host().ControllerWorldPlayer();
    // Without a selection or a controlling player there is no builder, and TestBuilding falls back
    // to the general test.
    if (selection == nullptr || controller == nullptr)
        return nullptr;
    for (int32_t i = 0; CGameObject* object = selection->LiveAt(i); ++i) {
        const CWorldPlayer* owner = object->GetOwner();
        // The first living builder in selection order wins; sharing a player bit with the
        // controller is enough.
        if (IsKind(object->GetClassId(), ClassId::BuilderUnit) && object->HasFlags(ObjectFlag::Alive) &&
            owner != nullptr && (owner->playerBit & controller->playerBit) != 0)
            return object;
    }
    return nullptr;
}

int32_t CPlacementCursor::TestBuilding(const STilePosition& at, int32_t playerSlot)
{
    if (IsHidden(at.x, at.y, at.layer))
        return 0;
    CGameObject* preview = m_preview.Get();
    CWorldPlayer* ownOwner = preview->GetOwner();
    // Slots 0..15 name a player to test for; other values, such as -1, leave the preview with its
    // own owner.
    CWorldPlayer* slotOwner = playerSlot >= 0 && playerSlot < 16 ? ActiveServices::Get().GetWorldPlayer(playerSlot, 0)
                                                                  : nullptr;
    // The preview is lent to the slot's player so that the tests judge for that player. It is
    // given back at the end, so no return may be added in between.
    if (slotOwner != nullptr)
        Objects().SetOwner(preview, slotOwner);
    int32_t result = 0;
    CGameObject* builder = nullptr;
    // Extensions have their own test and go first. The builder test needs slot -1, a building
    // raised by a builder and a selected one; its tile is passed along so that the builder does
    // not block its own site. If any of these is missing, the general test applies.
    if (Objects().IsExtension(preview))
        result = Objects().CheckExtension(preview, at);
    else if (playerSlot == -1 && !Objects().IsOrderedWithoutBuilder(preview) && (builder = FirstSelectedBuilder()))
        result = Objects().CheckWithBuilder(
            preview, at, m_rotation,
            STilePosition{uint16_t(builder->GetPosition().TileX()), uint16_t(builder->GetPosition().TileY()),
                          uint16_t(builder->GetPosition().Layer())});
    else
        result = Objects().CanPlaceAt(preview, at, m_rotation);
    // A site that passed is still refused when it overlaps a building ordered but not placed yet;
    // this looks at the cursor's world player, even when another slot was tested.
    if (result != 0 && Objects().OverlapsPendingBuilding(m_worldPlayer, at.x, at.y, at.layer, m_footprint))
        result = 0;
    if (slotOwner != nullptr)
        Objects().SetOwner(preview, ownOwner);
    return result;
}

uint8_t CPlacementCursor::CheckBuilding(const STilePosition& at, int32_t playerSlot)
{
    if (!m_preview)
        return 0;
    // The erase needs the tile and result the marks were drawn with, so it precedes the updates of
    // m_pointA and m_lastResult.
    MarkFootprint(m_preview.Get(), m_pointA, m_rotation, m_lastResult, 0);
    RedrawOverlays();
    m_pointA = at;
    const int32_t result = TestBuilding(at, playerSlot);
    // Keeps the full result, say 2, for the next erase, although the caller gets 1.
    m_lastResult = uint8_t(result);
    // The layer rule overrides a good result: nothing is drawn and the remembered result becomes
    // 0.
    if (!LayerModeAllows(m_layerMode, at.layer)) {
        m_lastResult = 0;
        return 0;
    }
    MarkFootprint(m_preview.Get(), m_pointA, m_rotation, result, 1);
    return result > 0 ? 1 : 0;
}

uint8_t CPlacementCursor::CheckUnitBuilding(const STilePosition& at)
{
    // Both objects are needed: the unit is asked whether it can take the preview.
    if (!m_unit || !m_preview)
        return 0;
    // One tile is marked here instead of a footprint; it too is erased with the old point and
    // result.
    MarkTile(m_pointA, m_lastResult, 0);
    RedrawOverlays();
    m_pointA = at;
    int32_t result = 0;
    // A hidden tile keeps result 0 without asking the unit, and is still marked with it below.
    if (!IsHidden(at.x, at.y, at.layer)) {
        result = Objects().IsTilePassable(m_unit.Get(), m_preview.Get(), at);
        // The overlap test uses the preview's whole footprint, though a single tile is marked.
        if (result != 0 && Objects().OverlapsPendingBuilding(m_worldPlayer, at.x, at.y, at.layer, m_footprint))
            result = 0;
    }
    m_lastResult = uint8_t(result);
    if (!LayerModeAllows(m_layerMode, at.layer)) {
        m_lastResult = 0;
        return 0;
    }
    MarkTile(m_pointA, result, 1);
    return result > 0 ? 1 : 0;
}
