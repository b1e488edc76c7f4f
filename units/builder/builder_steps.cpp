// Testing and starting one build step (a building, a wall piece, a trench section, a levelled
// patch, a road tile, a bridge piece or the bank and end works of a bridge), with its payment, and
// the job set-up that the builder's script gives it.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "objects/system/object_creation.h"
#include "objects_passive/construction_site.h"
#include "objects_passive/passive.h"
#include "objects_passive/pieces/pieces.h"
#include "objects/active/active_services.h"
#include "players/world/world_player.h"
#include "units/builder/builder_services.h"
#include "units/builder/builder_unit.h"
#include "units/builder/line_planning.h"
#include "world/tiles/tile_planes.h"
#include "world/terrain/slope_tests.h"
#include "world/tiles/approach_tile.h"
#include "world/tiles/footprint.h"
#include "world/tiles/map_object_shape.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_map.h"

namespace {

// Values of building templates the builder reads (the building class keeps them).
namespace BuildingRecord {
// Cost, Kind and Flags are indices for GetTemplateValue. The two limits are bits within the Flags
// value, and VariantKind is one value of Kind.
constexpr int Cost = 6;
constexpr int Kind = 33;
constexpr int Flags = 35;
constexpr int32_t CivilLimit = 0x100;
constexpr int32_t MilitaryLimit = 0x200;
constexpr int32_t VariantKind = 15;
} // namespace BuildingRecord

// The low three bits of a tile's terrain byte marked as dug (bit 2 cleared, bits 0 and 1 set).
constexpr uint8_t kDugTerrain = 3;
// Compared and stored under TileWord::kClassMask in the tile word.
constexpr uint32_t kRoadKind = 4;

// Has no range check of its own; callers test IsPlaneTile first.
uint32_t TileWordAt(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }

} // namespace

int32_t CBuilderUnit::OwnerMoney() { return ActiveServices::Get().GetMoney(GetOwner()); }

void CBuilderUnit::PayNow(int32_t cost)
{
    // Does not look at the balance, so a caller has to compare money and cost beforehand. The sum
    // is both taken from the owner's money and added to the spending record.
    CActiveWorld& players = ActiveServices::Get();
    players.AddMoney(GetOwner(), -cost);
    players.AddSpending(GetOwner(), false, cost);
}

void CBuilderUnit::UpdateMapAt(int kind, int tileX, int tileY, int layer)
{
    CWorldMap& map = WorldMap();
    // The map picture is touched only when it shows the world this builder is in; changes in other
    // worlds are left out.
    if (map.ShownWorld() != nullptr && map.ShownWorld() == CurrentWorld())
        map.UpdateWorldMapAt(kind, tileX, tileY, layer);
}

void CBuilderUnit::MarkTrenchTerrain(int tileX, int tileY)
{
    // Tiles outside the planes are ignored, so callers may pass cells that hang over the edge.
    if (!IsPlaneTile(tileX, tileY))
        return;
    uint8_t& byte = Planes().terrainKind[TileIndex(tileX, tileY)];
    // Replaces the kind bits and keeps the rest of the byte.
    byte = uint8_t((byte & ~CornerByte::kKindMask) | kDugTerrain);
    UpdateMapAt(8, tileX, tileY, 0);
}

void CBuilderUnit::TerrainChanged(int left, int top, int right, int bottom)
{
    CWorld* world = BuilderWorld();
    // Right and bottom are exclusive: a change of tile x alone is reported as x - 1 to x + 2,
    // which takes in one neighbour on either side.
    if (world != nullptr)
        world->OnTerrainChanged(STileRect{left, top, right, bottom}, 0, 0);
}

int CBuilderUnit::IsJobTileUsable(int kind, int tileX, int tileY, int layer, int allowOwnTile, int trenchException)
{
    // Supplies the builder's own tile and the map rectangle to the free function of the same name;
    // without a map no tile is usable.
    const STileRect* rect = MapRect();
    if (rect == nullptr)
        return 0;
    return ::IsJobTileUsable(kind, tileX, tileY, layer, SJobTileOwner{GetTileX(), GetTileY(), *rect}, allowOwnTile,
                             trenchException);
}

// --- the test -------------------------------------------------------------------------------------

int CBuilderUnit::CheckBuildJob()
{
    // Decides in the Check state whether the job may go ahead. The answer can be out of date by
    // the time the begin animation ends, so the Execute methods repeat the tests that matter to
    // them.
    switch (m_jobKind) {
    case BuildJob::Building:
        // The stored direction is a heading, and the placement test wants a quarter: 192 / 64 = 3.
        if (m_building != nullptr &&
            BuilderBuildings::Get().CanPlaceAt(m_building, m_buildX, m_buildY, m_buildLayer, m_buildDirection / 64))
            return 1;
        // The owner's computer player hears that the site failed, so that its plan lets it go.
        if (m_building != nullptr)
            if (CWorldPlayer* owner = GetOwner())
                owner->AIFindPath(m_buildX, m_buildY, m_buildLayer, m_buildDirection, m_building->GetTemplateRef(),
                                  m_building);
        ReleaseJobObjects();
        return 0;
    case BuildJob::Wall:
        return m_points.GetCount() > 0 &&
                       IsJobTileUsable(BuildJob::Wall, m_points[0].x, m_points[0].y, GetLayer(), 1, 1)
                   ? 1
                   : 0;
    case BuildJob::Trench:
    case BuildJob::Road:
        // Nothing is tested here for these two; ExecuteTrench and ExecuteRoad refuse unsuitable
        // work themselves.
        return 1;
    case BuildJob::FlatTerrain:
        return PlanLevelling();
    case BuildJob::WideBridge:
    case BuildJob::NarrowBridge: {
        if (m_bankWorks != 0 || m_endWorks != 0)
            return 1;
        if (m_pointIndex < 0 || m_pointIndex >= m_points.GetCount())
            return 0;
        const SBuildPoint& p = m_points[m_pointIndex];
        if (!IsPlaneTile(p.x, p.y))
            return 0;
        const uint32_t word = TileWordAt(p.x, p.y);
        // The tile must have no occupant on layer 0 and no bridge yet. Otherwise it is accepted
        // only if the builder itself stands on it.
        if (TileWord::Occupant(word, 0) == 0 && (word & TileWord::kClassMask) != TileWord::kClassBridge)
            return 1;
        return p.x == GetTileX() && p.y == GetTileY() ? 1 : 0;
    }
    default:
        return 0;
    }
}

int CBuilderUnit::PlanLevelling()
{
    // Plans the levelling of the 2 by 2 patch at the first point: which corners to move, the
    // height to bring them to, and the ticks and step size to do it with. Returns 1 when there is
    // something to level. ExecuteLevelling later relies on the mask stored here.
    if (m_points.GetCount() == 0 || Value(BuilderValue::LevellingRate) == 0)
        return 0;
    // Cleared before the tests that follow, so that a plan given up further down does not leave
    // the marks of an earlier patch.
    m_levelMask = 0;
    const STileRect* rect = MapRect();
    if (rect == nullptr)
        return 0;
    const int x0 = m_points[0].x, y0 = m_points[0].y, layer = GetLayer();
    SWorldPlanes& planes = Planes();
    int64_t sum = 0;
    int count = 0;
    // The mean comes from the 4 by 4 square around the patch, so the surroundings weigh in. Tiles
    // off the map are left out of both sum and count.
    for (int y = y0 - 1; y <= y0 + 2; ++y)
        for (int x = x0 - 1; x <= x0 + 2; ++x)
            if (rect->Contains(x, y)) {
                sum += AltitudeAt(x, y, layer);
                ++count;
            }
    if (count == 0)
        return 0;
    const int mean = int(sum / count);
    int marked = 0;
    int64_t markedSum = 0;
    int largest = 0;
    uint32_t mask = 0;
    for (int y = y0; y <= y0 + 1; ++y)
        for (int x = x0; x <= x0 + 1; ++x) {
            if (!rect->Contains(x, y))
                continue;
            const int h = AltitudeAt(x, y, layer);
            const int d = std::abs(h - mean);
            const int index = TileIndex(x, y);
            const int terrain = TerrainKindOfLayer(planes.tileWord[index], layer);
            const int water = planes.waterHeight[index] & kWaterLevelMask;
            // A corner stays as it is when it is held, already within 16 of the mean, 512 or more
            // away from it, of an excluded terrain kind, or when water reaches its height or the
            // mean. With a mean of 100, a corner at 110 is skipped and one at 130 passes the
            // distance test.
            if (IsCornerHeld(x, y, layer) || d <= 16 || d >= 512 ||
                (planes.terrainKind[index] & CornerByte::kKindMask) == 1 || (terrain >= 8 && terrain <= 10) ||
                water >= h || water >= mean)
                continue;
            // Bit 0 is the corner (x0, y0), bit 1 its neighbour in x, bit 2 its neighbour in y and
            // bit 3 the diagonal one. ExecuteLevelling decodes the mask with the same formula, so
            // the two must change together.
            mask |= 1u << (2 * (y - y0) + (x - x0));
            ++marked;
            markedSum += h;
            if (d > largest)
                largest = d;
        }
    if (marked == 0)
        return 0;
    m_levelMask = mask;
    // The target is the average of the marked corners, not the mean of the square: corners at 130
    // and 170 give 150.
    m_levelHeight = int32_t(markedSum / marked);
    uint32_t deviation = 0;
    for (int y = y0; y <= y0 + 1; ++y)
        for (int x = x0; x <= x0 + 1; ++x)
            if (mask & (1u << (2 * (y - y0) + (x - x0))))
                deviation += uint32_t(std::abs(AltitudeAt(x, y, layer) - m_levelHeight));
    // The rate counts in 256ths of a tick per unit of height: a rate of 512 and a deviation of 40
    // give 80 ticks. The product is taken in 64 bits so that it cannot overflow before the
    // division.
    const uint32_t ticks = uint32_t(uint64_t(uint32_t(Value(BuilderValue::LevellingRate))) * deviation / 256);
    // At least one tick, because the next line divides by it.
    m_workTicks = ticks < 1 ? 1 : int32_t(ticks);
    // The largest distance from the mean spread over the ticks. A distance of 70 over 80 ticks
    // rounds down to 0, which is raised to 1 so that the corners do move.
    m_levelStep = largest / m_workTicks;
    if (m_levelStep < 1)
        m_levelStep = 1;
    return 1;
}

// --- the start ----------------------------------------------------------------------------------

int CBuilderUnit::ExecuteBuildStep()
{
    // Starts the step for the current job. HandleStepResult acts on the answer: Started means that
    // the work is under way, Wait that the same step is to be tried again, Fail that the attempt
    // ends.
    switch (m_jobKind) {
    case BuildJob::Building:
        return ExecuteBuilding();
    case BuildJob::Wall:
        return ExecuteWall();
    case BuildJob::Trench:
        return ExecuteTrench();
    case BuildJob::FlatTerrain:
        return ExecuteLevelling();
    case BuildJob::Road:
        return ExecuteRoad();
    case BuildJob::WideBridge:
    case BuildJob::NarrowBridge:
        return m_bankWorks != 0 || m_endWorks != 0 ? ExecuteBridgeWorks() : ExecuteBridgePiece();
    default:
        return StepResult::Fail;
    }
}

int CBuilderUnit::ExecuteBuilding()
{
    if (m_building == nullptr)
        return StepResult::Wait;
    CBuilderBuildings& buildings = BuilderBuildings::Get();
    const int32_t cost = m_building->GetTemplateValue(BuildingRecord::Cost);
    // The full cost is not compared: a building with a price waits here only when the balance is
    // exactly 0.
    if (cost != 0 && OwnerMoney() == 0)
        return StepResult::Wait;
    // Tested again, because the ground may have been taken while the builder turned and played its
    // begin animation.
    if (!buildings.CanPlaceAt(m_building, m_buildX, m_buildY, m_buildLayer, m_buildDirection / 64)) {
        CGameObject* building = m_building;
        // The member is emptied before the release, so it does not point to an object that may be
        // gone.
        m_building = nullptr;
        building->Release();
        return StepResult::Fail;
    }
    const int32_t flags = m_building->GetTemplateValue(BuildingRecord::Flags);
    CWorldPlayer* owner = GetOwner();
    // Buildings under a civil or military limit draw their cost from the matching group of the
    // owner before they can start.
    if (buildings.IsBuilding(m_building) && (flags & (BuildingRecord::CivilLimit | BuildingRecord::MilitaryLimit))) {
        int32_t amount = cost;
        if (m_building->GetTemplateValue(BuildingRecord::Kind) == BuildingRecord::VariantKind) {
            // This kind also reserves the cost of record 1 of the same type. The upper half of a
            // reference selects the type and the lower half the record, so 0x00050000 leads to
            // 0x00050001.
            const int32_t second = int32_t((uint32_t(m_building->GetTemplateRef()) & 0xFFFF0000u) | 1u);
            if (const CTemplateRecord* record = ObjectServices::GetRecord(second))
                amount += record->GetValue(BuildingRecord::Cost);
        }
        if (owner == nullptr)
            return StepResult::Wait;
        // If both limit bits are set, the civil group is the one used.
        const int32_t taken = (flags & BuildingRecord::CivilLimit) ? owner->ReserveCivilBuildings(amount)
                                                                   : owner->ReserveMilitaryBuildings(amount);
        // Nothing has been placed yet and m_building is kept, so the step can be tried again
        // later.
        if (taken <= 0)
            return StepResult::Wait;
        // Stores what was taken, which is the figure to give back, not what was asked for.
        buildings.SetReservedAmount(m_building, taken);
    }
    if (m_site != nullptr) {
        static_cast<CMapObject*>(m_site)->SetSeenMask(GetSeenMask());
        // When the building has no construction object, m_site and m_building are the same object
        // and it is placed directly. Otherwise the site learns what it is to raise before it is
        // put on the map.
        if (m_site != m_building)
            buildings.StartRaising(m_site, m_building, m_buildX, m_buildY, m_buildLayer, m_buildDirection);
        m_site->SetCellPosition(m_buildX, m_buildY, m_buildLayer, m_buildDirection, 1);
    }
    // Only the reference in m_building is given up; m_site keeps its own for the work that
    // follows.
    CGameObject* building = m_building;
    m_building = nullptr;
    building->Release();
    return StepResult::Started;
}

int CBuilderUnit::ExecuteWall()
{
    // Lays one wall piece at the first point, either directly or through a construction site. The
    // piece is created early because its cost and site are read from it, so each return below has
    // to release it.
    const int32_t wallTemplate = Value(BuilderValue::WallPiece);
    if (m_points.GetCount() == 0 || wallTemplate == -1 ||
        !IsJobTileUsable(BuildJob::Wall, m_points[0].x, m_points[0].y, GetLayer(), 1, 1))
        return StepResult::Fail;
    const int x = m_points[0].x, y = m_points[0].y, layer = GetLayer();
    // The next planned point counts as a neighbour although nothing stands there yet, so the new
    // piece already turns toward it. -1 means that there is none.
    const int nx = m_points.GetCount() > 1 ? m_points[1].x : -1;
    const int ny = m_points.GetCount() > 1 ? m_points[1].y : -1;
    int record = 0, heading = 0;
    GetJoinVariant(wallTemplate, x, y, layer, nx, ny, &record, &heading);
    // Keeps the type of the wall template and puts the chosen variant in the lower half:
    // 0x00070000 with variant 3 becomes 0x00070003.
    const int32_t pieceRef = int32_t((uint32_t(wallTemplate) & 0xFFFF0000u) | uint32_t(record & 0xFFFF));
    CGameObject* piece = CreateObjectFromTemplate(pieceRef, nullptr, 1);
    if (piece == nullptr)
        return StepResult::Fail;
    const int32_t cost = piece->GetTemplateValue(PieceValue::Cost);
    const int32_t siteTemplate = piece->GetTemplateValue(PieceValue::SiteTemplate);
    const int32_t money = OwnerMoney();
    // Without a site the whole price is due at once, so the money must cover it. With a site the
    // owner becomes its payer and a balance other than 0 is enough. At a cost of 50 and a balance
    // of 30, the first case waits and the second starts.
    if (cost != 0 && (siteTemplate == -1 ? money < cost : money == 0)) {
        piece->Release();
        return StepResult::Wait;
    }
    CGameObject* placed = nullptr;
    if (siteTemplate != -1) {
        CGameObject* made = CreateObjectFromTemplate(siteTemplate, nullptr, 1);
        // The kind is tested before the cast, since the template could name some other class of
        // object.
        if (made == nullptr || !IsKind(made->GetClassId(), CConstructionSite::kClassId)) {
            if (made != nullptr)
                made->Release();
            piece->Release();
            return StepResult::Fail;
        }
        auto* site = static_cast<CConstructionSite*>(made);
        site->SetSeenMask(GetSeenMask());
        // The payer and the piece are handed over before the site is placed on the map.
        site->SetPayer(GetOwner());
        site->Start(piece);
        site->SetCellPosition(x, y, layer, heading, 1);
        placed = site;
    } else {
        PayNow(cost);
        static_cast<CMapObject*>(piece)->SetSeenMask(GetSeenMask());
        piece->SetCellPosition(x, y, layer, heading, 1);
        placed = piece;
        // m_site needs a reference of its own here, because the creation reference of the piece is
        // released below. In the branch above, the creation reference of the site goes to m_site
        // instead.
        placed->AddRef();
    }
    // The new object is stored before the old one is released, so the member stays valid
    // throughout.
    CGameObject* old = m_site;
    m_site = placed;
    if (old != nullptr)
        old->Release();
    piece->Release();
    return StepResult::Started;
}

int CBuilderUnit::ExecuteTrench()
{
    // A tick count of 0 in the template means that this builder cannot dig trenches.
    if (m_points.GetCount() == 0 || Value(BuilderValue::TrenchTicks) == 0)
        return StepResult::Fail;
    m_workTicks = Value(BuilderValue::TrenchTicks);
    // The cells are built first because the targets and the marking work on that list. An empty
    // list fails the step before terrain is changed.
    BuildTrenchCells();
    SetTrenchTargets();
    if (m_cells.GetCount() == 0)
        return StepResult::Fail;
    for (int32_t i = 0; i < m_cells.GetCount(); ++i)
        MarkTrenchTerrain(m_cells[i].x, m_cells[i].y);
    const int x0 = m_points[0].x, y0 = m_points[0].y;
    // Covers three tiles on either side of the point, a square of 7 by 7.
    TerrainChanged(x0 - 3, y0 - 3, x0 + 4, y0 + 4);
    return StepResult::Started;
}

int CBuilderUnit::ExecuteLevelling()
{
    // Marks the corners that PlanLevelling chose as dug; the heights themselves are not changed
    // here.
    const STileRect* rect = MapRect();
    if (m_points.GetCount() == 0 || rect == nullptr)
        return StepResult::Fail;
    const int x0 = m_points[0].x, y0 = m_points[0].y;
    // The patch is cut to the map, but the bit numbers below still count from x0 and y0, so the
    // mask keeps its meaning at the edge.
    const int xs = std::max(x0, int(rect->left)), xe = std::min(x0 + 1, int(rect->right) - 1);
    const int ys = std::max(y0, int(rect->top)), ye = std::min(y0 + 1, int(rect->bottom) - 1);
    for (int y = ys; y <= ye; ++y)
        for (int x = xs; x <= xe; ++x)
            if (m_levelMask & (1u << (2 * (y - y0) + (x - x0))))
                MarkTrenchTerrain(x, y);
    TerrainChanged(xs - 1, ys - 1, xe + 2, ye + 2);
    return StepResult::Started;
}

int CBuilderUnit::ExecuteRoad()
{
    if (m_points.GetCount() == 0 || Value(BuilderValue::RoadTicks) == 0)
        return StepResult::Fail;
    const int x = m_points[0].x, y = m_points[0].y, layer = GetLayer();
    if (!IsPlaneTile(x, y) || layer < 0 || layer >= kWorldLayers)
        return StepResult::Fail;
    // Changes the tile word in place, since this is a reference into the planes. The road is on
    // the map from the start of the step, and m_workTicks then sets how long the work lasts.
    uint32_t& word = Planes().tileWord[TileIndex(x, y)];
    if (layer == 0) {
        // A tile that already is road fails the step.
        if ((word & TileWord::kClassMask) == kRoadKind)
            return StepResult::Fail;
        word = (word & ~TileWord::kClassMask) | kRoadKind;
    } else {
        // On another layer the tile has no class of its own here; the bit of that layer is cleared
        // instead.
        word &= ~TileWord::LayerBit(layer);
    }
    UpdateMapAt(1, x, y, layer);
    TerrainChanged(x - 1, y - 1, x + 2, y + 2);
    m_workTicks = Value(BuilderValue::RoadTicks);
    return StepResult::Started;
}

int CBuilderUnit::ExecuteBridgePiece()
{
    // Lays the piece for the current entry of the planned list. The entry's flag decides its part:
    // 1 is a middle piece, 2 an end piece, and others stop the job at this point.
    const int32_t bridgeTemplate = Value(BuilderValue::BridgePiece);
    if (m_points.GetCount() == 0 || m_pointIndex < 0 || m_pointIndex >= m_points.GetCount() || bridgeTemplate == -1)
        return StepResult::Fail;
    const SBuildPoint point = m_points[m_pointIndex];
    if (!IsPlaneTile(point.x, point.y))
        return StepResult::Fail;
    const uint32_t word = TileWordAt(point.x, point.y);
    // The builder may stand on the tile it is about to bridge, so its own tile is exempt from the
    // tests for an occupant and an existing bridge.
    const bool own = point.x == GetTileX() && point.y == GetTileY();
    if (!own && (TileWord::Occupant(word, 0) != 0 || (word & TileWord::kClassMask) == TileWord::kClassBridge))
        return StepResult::Fail;
    const bool wide = m_jobKind == BuildJob::WideBridge;
    // A wide bridge has two tiles side by side at its start, so its entries 0 and 1 both count as
    // the start.
    const bool atStart = m_pointIndex == 0 || (wide && m_pointIndex == 1);
    int code = -1;
    if (point.flag == 2) {
        if (atStart) {
            code = int8_t(m_startCode);
        } else {
            code = int8_t(m_endCode);
            // Records that the far end has been reached; pieces at the start do not set it.
            m_endPending = 1;
            SJobMark& mark = m_lastPoint.code == -1 ? m_lastPoint : m_prevPoint;
            mark = SJobMark{point.x, point.y, int16_t(int8_t(m_endCode))};
        }
    } else if (point.flag != 1) {
        // The list has no piece for this entry, so the last placed object is let go along with the
        // failure.
        CGameObject* old = m_site;
        m_site = nullptr;
        if (old != nullptr)
            old->Release();
        return StepResult::Fail;
    }
    int record = 0, heading = 0;
    std::vector<SBridgeTile> tiles(size_t(m_points.GetCount()));
    for (int32_t i = 0; i < m_points.GetCount(); ++i)
        tiles[size_t(i)] = SBridgeTile{uint16_t(m_points[i].x), uint16_t(m_points[i].y), uint16_t(m_points[i].flag)};
    ChooseBridgePiece(tiles.data(), int(tiles.size()), m_pointIndex, code, m_bridgeLevel, bridgeTemplate, &record,
                      &heading);
    const int32_t pieceRef = int32_t((uint32_t(bridgeTemplate) & 0xFFFF0000u) | uint32_t(record & 0xFFFF));
    CGameObject* made = CreateObjectFromTemplate(pieceRef, nullptr, 1);
    if (made == nullptr)
        return StepResult::Fail;
    // Piece methods are called after the cast below, so another class of object has to be turned
    // away here.
    if (!IsKind(made->GetClassId(), ClassId::Passive)) {
        made->Release();
        return StepResult::Fail;
    }
    auto* piece = static_cast<CPassive*>(made);
    const int32_t cost = piece->GetTemplateValue(PieceValue::Cost);
    const int32_t siteTemplate = piece->GetTemplateValue(PieceValue::SiteTemplate);
    const int32_t money = OwnerMoney();
    // The same rule as for walls: full price without a site, a balance other than 0 with one.
    if (cost != 0 && (siteTemplate == -1 ? money < cost : money == 0)) {
        piece->Release();
        return StepResult::Wait;
    }
    // Only a piece at the start is placed with a code. One at the far end gets -1 here, although
    // code holds its end code for the choice of piece and the banks.
    const int placeCode = atStart ? int8_t(m_startCode) : -1;
    // The ground grid under the laid tile gives way to the deck: at an end only the edge toward
    // the bridge (its code names that side), elsewhere the whole tile.
    const int bankSide = code >= 0 && code <= 3 ? code : -1;
    // Comes after the money test, so a step that has to wait leaves the ground untouched. A
    // negative deck height is taken as 0 here and below; cast to 16 bits, -1 would become 65535.
    piece->LowerBanks(point.x, point.y, std::max(m_deckHeight, 0), bankSide);
    CGameObject* placed = nullptr;
    if (siteTemplate == -1) {
        PayNow(cost);
        piece->SetSeenMask(GetSeenMask());
        piece->SetHeight(uint16_t(std::max(m_deckHeight, 0)));
        piece->PlaceBridge(point.x, point.y, heading, m_bridgeLevel, placeCode);
        placed = piece;
        placed->AddRef();
    } else {
        CGameObject* siteObject = CreateObjectFromTemplate(siteTemplate, nullptr, 1);
        if (siteObject == nullptr || !IsKind(siteObject->GetClassId(), CConstructionSite::kClassId)) {
            if (siteObject != nullptr)
                siteObject->Release();
            piece->Release();
            return StepResult::Fail;
        }
        auto* site = static_cast<CConstructionSite*>(siteObject);
        site->SetPayer(GetOwner());
        // The site receives the level and the code along with the piece, where the direct branch
        // passes them to PlaceBridge.
        site->SetBridgePlacement(m_bridgeLevel, placeCode);
        site->Start(piece);
        site->SetSeenMask(GetSeenMask());
        site->SetHeight(uint16_t(std::max(m_deckHeight, 0)));
        site->SetCellPosition(point.x, point.y, 0, heading, 1);
        placed = site;
    }
    CGameObject* old = m_site;
    m_site = placed;
    if (old != nullptr)
        old->Release();
    piece->Release();
    return StepResult::Started;
}

int CBuilderUnit::ExecuteBridgeWorks()
{
    // Prepares the bank or end works of a bridge. Cells with role 1 are marked as dug in both
    // cases; during end works the height change per cell is worked out as well. Nothing is charged
    // and the result is Started.
    bool marked = false;
    // Limited to the list, so a work count larger than the cells present does not read past its
    // end.
    const int cells = std::min(m_workCells, m_cells.GetCount());
    for (int32_t i = 0; i < cells; ++i) {
        SCellWork& cell = m_cells[i];
        if (cell.role == 1) {
            MarkTrenchTerrain(cell.x, cell.y);
            marked = true;
        }
        if (m_endWorks == 0)
            continue;
        const int a = AltitudeAt(cell.x, cell.y, GetLayer());
        // Cells with role 1 are brought to the deck height exactly, up or down. Others are only
        // lowered, to 32 below the deck. With a deck at 200, a role 1 cell at 150 gets +50,
        // another cell at 190 gets -22, and one at 160 stays.
        if (cell.role == 1) {
            cell.total = m_deckHeight - a;
        } else if (a > m_deckHeight - 32) {
            cell.total = m_deckHeight - a - 32;
        } else {
            cell.total = 0;
            cell.step = 0;
            continue;
        }
        // A hundredth of the way per step, but at least 1 in the right direction: 250 gives 2, 50
        // gives 1 and -22 gives -1.
        int step = cell.total / 100;
        if (step == 0 && cell.total != 0)
            step = cell.total > 0 ? 1 : -1;
        // The step is stored in a signed byte, so a total of 20000 is held to 127 rather than
        // wrapping to a negative value.
        cell.step = int8_t(std::clamp(step, -127, 127));
    }
    if (marked)
        TerrainChanged(m_workRect[0], m_workRect[1], m_workRect[2], m_workRect[3]);
    return StepResult::Started;
}

// --- the job set-up -----------------------------------------------------------------------------

void CBuilderUnit::SetBuildingJob(int tileX, int tileY, int layer, int direction, int32_t templateRef)
{
    // Arguments are checked before the current job is cancelled, so a bad call leaves the work in
    // hand as it was.
    const STileRect* rect = MapRect();
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    if (rect == nullptr || !rect->Contains(tileX, tileY) || layer < 0 || layer > 1 || direction < 0 || direction > 3 ||
        record == nullptr || !IsKind(uint32_t(record->GetValue(0)), ClassId::Building))
        return;
    CancelBuildWork(1);
    m_buildX = uint8_t(tileX);
    m_buildY = uint8_t(tileY);
    m_buildLayer = uint8_t(layer);
    // Kept as a heading: direction 3 is stored as 192.
    m_buildDirection = uint8_t(direction * 64);
    m_jobKind = BuildJob::Building;
    CGameObject* building = CreateObjectFromTemplate(templateRef, GetOwner(), 1);
    ReleaseJobObjects();
    m_building = building;
    // The job kind stays set without a building, and CheckBuildJob then turns the job down.
    if (building == nullptr)
        return;
    const int32_t siteTemplate = BuilderBuildings::Get().GetSiteTemplate(templateRef);
    if (siteTemplate != -1) {
        m_site = CreateObjectFromTemplate(siteTemplate, GetOwner(), 1);
    } else {
        m_site = building;
        // Both members point to the same object, and each needs its own reference because they are
        // released separately.
        building->AddRef();
    }
}

int CBuilderUnit::SetBuildJobKind(int kind)
{
    // Cancelling also resets the kind to None, so a number outside Wall to Road leaves the builder
    // without a job. The number passed in is returned either way.
    CancelBuildWork(1);
    if (kind >= BuildJob::Wall && kind <= BuildJob::Road)
        m_jobKind = uint16_t(kind);
    return kind;
}

int CBuilderUnit::AddBuildPoint(int tileX, int tileY, int layer)
{
    const STileRect* rect = MapRect();
    // Of the two layers, only layer 0 gets past this test.
    if (rect == nullptr || !rect->Contains(tileX, tileY) || layer < 0 || layer > 1 || layer == 1)
        return 0;
    if (m_jobKind != BuildJob::Wall && m_jobKind != BuildJob::Trench && m_jobKind != BuildJob::FlatTerrain &&
        m_jobKind != BuildJob::Road)
        return 0;
    // The first point has to be usable. Later ones are stored even if they are not, with flag 0,
    // and NextBuildPoint tests them again when their turn comes.
    const int flag = IsJobTileUsable(m_jobKind, tileX, tileY, layer, 1, 0);
    if (m_points.GetCount() == 0 && flag == 0)
        return 0;
    m_points.Add(SBuildPoint{int16_t(tileX), int16_t(tileY), int16_t(flag)});
    return 1;
}

int CBuilderUnit::HasBuildPoints() const
{
    switch (m_jobKind) {
    case BuildJob::Wall:
    case BuildJob::Trench:
    case BuildJob::FlatTerrain:
    case BuildJob::Road:
        return m_points.GetCount() > 0 ? 1 : 0;
    case BuildJob::WideBridge:
    case BuildJob::NarrowBridge:
        // A bridge still has work while bank or end works are pending, even if its index has run
        // past the list.
        return m_bankWorks != 0 || m_endWorks != 0 || (m_pointIndex >= 0 && m_pointIndex < m_points.GetCount()) ? 1 : 0;
    default:
        return 0;
    }
}

int CBuilderUnit::CanWorkAt(int tileX, int tileY, int layer)
{
    // Answers for any tile, not just the builder's own, whether the current job could be carried
    // out from there. ApplyOrder applies the same rules to the tile the builder stands on.
    if (!IsInsideWorld(tileX, tileY, layer))
        return 0;
    if (m_jobKind == BuildJob::Building) {
        if (m_site == nullptr)
            return 0;
        auto* site = static_cast<CMapObject*>(m_site);
        return IsEdgeAdjacent(site->GetSingleTile() != 0, site->GetTypeFootprintWord(m_buildDirection), m_buildX,
                              m_buildY, m_buildLayer, tileX, tileY, layer)
                   ? 1
                   : 0;
    }
    return m_jobKind >= BuildJob::Wall && m_jobKind <= BuildJob::Road ? IsAtWorkPlace(tileX, tileY, layer) : 0;
}

int CBuilderUnit::NextBuildPoint()
{
    if (m_jobKind == BuildJob::WideBridge || m_jobKind == BuildJob::NarrowBridge) {
        // Bank and end works do not use up a list entry, so the index moves on only when a piece
        // was the last thing done.
        if (m_bankWorks == 0 && m_endWorks == 0)
            ++m_pointIndex;
        // An index past the end empties the list. StartEndWorks then decides whether there is more
        // to do.
        if (m_pointIndex >= m_points.GetCount())
            m_points.SetSize(0, -1, 1);
        return StartEndWorks();
    }
    if (m_jobKind != BuildJob::Wall && m_jobKind != BuildJob::Trench && m_jobKind != BuildJob::FlatTerrain &&
        m_jobKind != BuildJob::Road)
        return 0;
    if (m_points.GetCount() == 0)
        return 0;
    // The last two finished points are remembered before the first entry is removed from the list.
    m_prevPoint = m_lastPoint;
    m_lastPoint = SJobMark{m_points[0].x, m_points[0].y, 1};
    m_points.RemoveAt(0);
    // Points that have become unusable are thrown away until one fits, so on success the next
    // point is at index 0 again.
    while (m_points.GetCount() > 0) {
        if (IsJobTileUsable(m_jobKind, m_points[0].x, m_points[0].y, GetLayer(), 1, 1))
            return 1;
        m_points.RemoveAt(0);
    }
    return 0;
}

int CBuilderUnit::FindWorkPoint()
{
    // Chooses the tile to work from and stores it in m_workX, m_workY and m_workLayer. The
    // builder's own tile is the default, used when no case below applies.
    int x = GetTileX(), y = GetTileY(), layer = GetLayer();
    if (m_jobKind == BuildJob::Building && m_site != nullptr) {
        // A free tile on the ring around the site's footprint where this builder can stand, the
        // ground closest to the level the site will be levelled to first, then the nearest; the
        // building's entrance tiles stay free. None: the site's own tile.
        auto* site = static_cast<CMapObject*>(m_site);
        const SApproachSubject subject = ApproachSubjectOf(*site, m_buildX, m_buildY, m_buildLayer, m_buildDirection);
        const STileRect area = FootprintRectAt(subject.footprint, m_buildX, m_buildY);
        int level = kFlatGround; // off the surface
        if (m_buildLayer == 0) {
            // The ground under the building's tile is the starting value, which
            // FindAreaLevelAltitude may replace with the level for the whole footprint.
            level = IsPlaneTile(m_buildX, m_buildY) ? Planes().groundHeight[TileIndex(m_buildX, m_buildY)] : 0;
            if (const STileRect* rect = MapRect())
                FindAreaLevelAltitude(area.left, area.top, area.right, area.bottom, *rect, &level, nullptr);
        }
        CBuilderBuildings& buildings = BuilderBuildings::Get();
        int entrances[4] = {-1, -1, -1, -1};
        // A copula stands in for the building to come, so the entrances are taken from the
        // building itself.
        CGameObject* shaped = buildings.IsCopula(m_site) ? m_building : m_site;
        if (shaped != nullptr)
            buildings.GetMeshPointPair(shaped, m_buildX, m_buildY, m_buildDirection, entrances);
        // A missing entrance, marked by a negative coordinate, becomes kNoTile and keeps no tile
        // free.
        auto packed = [](int ex, int ey) { return ex < 0 || ey < 0 ? kNoTile : PackTile(ex, ey); };
        x = m_buildX;
        y = m_buildY;
        layer = m_buildLayer;
        STilePosition found;
        if (FindApproachTileLevel(subject, m_position, (GetMovementWord() >> 3) & 7, level,
                                  packed(entrances[0], entrances[1]), packed(entrances[2], entrances[3]), found)) {
            x = found.x;
            y = found.y;
            layer = found.layer;
        }
    } else if (m_jobKind >= BuildJob::Wall && m_jobKind <= BuildJob::Road && m_jobKind != BuildJob::WideBridge &&
               m_jobKind != BuildJob::NarrowBridge && m_points.GetCount() > 0) {
        // If no suitable tile is found, the point itself becomes the goal.
        if (!FindTrenchWorkPoint(m_jobKind, &x, &y, 1)) {
            x = m_points[0].x;
            y = m_points[0].y;
        }
        layer = 0;
    } else if (m_jobKind == BuildJob::WideBridge || m_jobKind == BuildJob::NarrowBridge) {
        // The place for bank and end works is already set, so the stored tile is left unchanged.
        if (m_bankWorks != 0 || m_endWorks != 0)
            return m_workX;
        if (m_pointIndex >= 0 && m_pointIndex < m_points.GetCount()) {
            if (!FindBridgeWorkPoint(m_pointIndex, &x, &y)) {
                x = m_points[m_pointIndex].x;
                y = m_points[m_pointIndex].y;
            }
            layer = 0;
        }
    }
    m_workX = uint8_t(x);
    m_workY = uint8_t(y);
    m_workLayer = uint8_t(layer);
    // Returns x alone; y and the layer have to be read from the members.
    return m_workX;
}
