// CBuilding on the ground: placing a building on a tile (levelling, tunnel floor, the copula's
// site), its footprint in the tiles' layer fields and on the world map, the diagonal passage it
// closes, and the placement test with its grades and the footprint windows of the cursor.
#include "buildings/building.h"

#include "buildings/placement/building_ground.h"
#include "buildings/placement/placement_rules.h"
#include "objects/active/active_services.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/game/world_slots.h"
#include "world/terrain/slope_tests.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/footprint.h"
#include "world/tiles/map_object_shape.h"
#include "world/tiles/map_object_tiles.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"
#include "world/world_services.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kWorldMapMark = 64;
// A slot whose x offset reads this value counts as missing, even when the mesh lookup itself
// succeeds.
constexpr int kAbsentSlot = -32768;
// A stored level is kept while it lies within 256 of the anchor corner's altitude; a difference of
// exactly 256 still passes.
constexpr int kLevelSlack = 256;
// Height added to z per layer: a building on layer 1 stands at 2048 + 8192 = 10240.
constexpr int kLayerAltitude = 8192;

// The world whose rectangle holds the tile, and whether the world map shows it.
CWorld* WorldOf(int x, int y) { return WorldAtTile(x, y); }
// With no world at the tile the answer is false, so the ground work runs without reporting to the
// world map.
bool MapShows(CWorld* world) { return world != nullptr && WorldServices().worldMap->ShownWorld() == world; }

STileRect RectOf(CWorld* world) { return world ? world->rect : STileRect{0, 0, kPlaneSize, kPlaneSize}; }

// The tiles a tunnel floor is dug under: the footprint's tiles and one more on every side (the
// footprint's corner rectangle holds its tiles left..right - 1, top..bottom - 1).
SCornerRect TunnelTiles(const SCornerRect& footprint)
{
    // The result is read with both ends included. A footprint on columns 10 and 11 has corners
    // 10..12 and gives 9..12, which is one column more on either side; right needs no + 1 because
    // it already lies one past the last tile.
    return {footprint.left - 1, footprint.top - 1, footprint.right, footprint.bottom};
}

// The offset of a mesh slot at a heading; false when the mesh lacks it.
bool SlotOffset(const IObjectMesh* mesh, int slot, int heading, SMapOffset* out)
{
    // The mask wraps the heading into 0..255, and out->x is read only after the lookup has
    // succeeded. On false the contents of out must not be used.
    return mesh != nullptr && mesh->GetSlotPositionAt(slot, heading & 0xFF, out) && out->x != kAbsentSlot;
}

// The entrance slot a kind uses in the placement test: landing zones 48, recyclers and airports
// 47; 0 for none.
int EntranceSlotOfKind(int kind)
{
    if (kind == eBuildingLandingZone)
        return BuildingSlot::LandingEntrance;
    if (kind == eBuildingRecycler || kind == eBuildingAirport)
        return BuildingSlot::Entrance;
    // Zero doubles as "no slot", so callers test it before asking the mesh.
    return 0;
}

// The placement rules' questions answered from the owner and the cell lists.
class CBuildingPlacementWorld : public IPlacementWorld {
public:
    CBuildingPlacementWorld(CWorldPlayer* owner, const STileRect& rect) : m_owner(owner), m_rect(rect) {}
    // Without an owner the answer is no for every tile.
    bool AllowsBuildingAt(int x, int y) override { return m_owner != nullptr && m_owner->IsInStartArea(x, y); }
    bool IsTileClaimed(int x, int y, int layer) override { return CBuilding::IsTileClaimed(x, y, layer, m_rect); }
    // Looks at the surface layer only. *z is written only when the answer is true, and carried
    // buildings do not count.
    bool NeighbourBuildingZ(int x, int y, int* z) override
    {
        CMapObject* occupant = nullptr;
        GetTileOccupant(x, y, 0, &occupant, nullptr);
        CBuilding* building = CBuilding::From(occupant);
        const bool counts = building != nullptr && building->GetKind() != eBuildingCarried;
        if (counts)
            *z = building->GetPosition().z;
        // The occupant arrives with a reference that has to be given back on every path; z is read
        // before this because the building may not outlive the release.
        if (occupant)
            occupant->Release();
        return counts;
    }

private:
    CWorldPlayer* m_owner;
    STileRect m_rect;
};

// A copula on its site: it joins its owner's copulas, places its partner, starts working and
// sets up the levelling of the site for the building it erects (or its own footprint).
void PlaceCopulaSite(CBuilding& copula, int tileX, int tileY, int layer, int heading)
{
    SBuildingData& d = copula.Data();
    if (CWorldPlayer* owner = copula.GetOwner())
        owner->AddKind12Building(&copula);
    CBuilding* partner = copula.GetPartner();
    // Placing the partner runs SetCellPosition, which leads back into this function when the
    // partner is a copula too. The Placed test keeps a partner that already stands from being
    // placed again.
    if (partner != nullptr && !partner->HasFlags(ObjectFlag::Placed)) {
        partner->SetSeenMask(copula.GetSeenMask());
        const SMapPosition& site = partner->Data().sitePosition;
        partner->SetCellPosition(site.TileX(), site.TileY(), site.Layer(), partner->Data().siteHeading, 1);
    }
    copula.SetWorking(1);
    // The tunnel floor is flat, so nothing is levelled there; clearing this also skips the area
    // search and the surface painting below. The digging at the end does the ground work instead.
    if (layer == 1)
        d.levelGround = 0;

    // The site takes the shape of the building to come, laid at the copula's own tile and heading;
    // without a linked building the copula's own footprint serves.
    CBuilding* linked = copula.GetLinkedBuilding();
    CBuilding* shaped = linked ? linked : &copula;
    SCornerRect rect = FootprintCorners(shaped->GetTypeFootprintWord(heading), tileX, tileY);
    SMapOffset entrance;
    if (linked != nullptr && linked->GetTemplateKind() == eBuildingLandingZone &&
        SlotOffset(linked->GetMesh(), BuildingSlot::LandingEntrance, heading, &entrance)) {
        // 256 position units make one tile. A copula at x 5248 (the centre of tile 20) with an
        // offset of -300 gives 4948 >> 8 = 19, one column left of the anchor.
        const int ex = (copula.GetPosition().x + entrance.x) >> 8;
        const int ey = (copula.GetPosition().y + entrance.y) >> 8;
        WidenTowardEntrance(&rect, tileX, tileY, ex, ey);
    }
    // Kept as left, top, right, bottom with both ends included, like every corner rectangle.
    d.levelRect[0] = rect.left;
    d.levelRect[1] = rect.top;
    d.levelRect[2] = rect.right;
    d.levelRect[3] = rect.bottom;

    CWorld* world = WorldOf(tileX, tileY);
    const int corner = CornerAltitude(tileX, tileY, layer);
    // A preset level survives only when it is positive and near the ground: with a corner at 1200,
    // a level of 1000 stays and a level of 900 is replaced. On layer 1 the corner counts 2048, so
    // a stored 10240 is over the slack and is computed again to the same 10240.
    if (d.levelAltitude <= 0 || std::abs(d.levelAltitude - corner) > kLevelSlack) {
        d.levelAltitude = corner + kLayerAltitude * layer;
        if (d.levelGround) {
            // The search works on a copy, so when it fails the level remains the anchor corner's
            // altitude.
            int level = d.levelAltitude;
            if (FindAreaLevelAltitude(rect.left, rect.top, rect.right, rect.bottom, RectOf(world), &level, nullptr))
                d.levelAltitude = level;
        }
    }
    // The position has to carry the final level, so it is assigned only after the level has been
    // settled above.
    SMapPosition placed = copula.GetPosition();
    placed.z = uint16_t(d.levelAltitude);
    copula.AssignPosition(placed);

    const bool tellMap = MapShows(world);
    if (d.levelGround) {
        // Only the magnitude is used below, to size the step; the sign would tell whether the
        // ground rises or sinks.
        const int difference = LargestLevelDifference(rect, d.levelAltitude, layer);
        // Only the building's own footprint is painted. The extra row or column toward a landing
        // zone's entrance is levelled but keeps its surface.
        if (linked != nullptr &&
            (linked->GetTemplateValue(BuildingValue::BuildingFlags) & BuildingFlag::KeepsSurface) == 0)
            PaintBuiltSurface(FootprintCorners(linked->GetTypeFootprintWord(heading), tileX, tileY), tellMap);
        // Spreads the largest difference over the timer: 300 over 40 gives steps of 7. Without a
        // timer the whole difference is one step, which also avoids dividing by zero.
        d.levelStep = d.timer > 0 ? std::abs(difference) / d.timer : std::abs(difference);
        // Integer division can give 0, as with 10 over 40, and a step of 0 would never change the
        // ground.
        if (d.levelStep < 1)
            d.levelStep = 1;
        // With no build time the site is levelled at once, and clearing levelGround records that
        // no levelling is left to do.
        if (d.buildTime == 0) {
            LevelCorners(rect, d.levelAltitude, layer, tellMap);
            d.levelGround = 0;
        }
    }
    if (layer == 1 && linked != nullptr)
        DigTunnelFloor(TunnelTiles(FootprintCorners(linked->GetTypeFootprintWord(heading), tileX, tileY)),
                       linked->GetTemplateValue(BuildingValue::TunnelTexture), tellMap);
}

// The second part of a two-part airport: the building's part object, made from record 1 of its
// type for its owner when it has none.
CBuilding* SecondPartObject(CBuilding& building)
{
    // The part is made on first request and then kept. Placement tests and the cursor's footprint
    // masks come through here as well, so merely asking can create the object. Creation may fail,
    // so callers check the result for null.
    if (building.GetPartObject() == nullptr) {
        // The upper 16 bits name the type and the lower 16 the record, so 0x00120000 becomes
        // 0x00120001.
        const int32_t ref = int32_t((uint32_t(building.GetTemplateRef()) & 0xFFFF0000u) | 1u);
        CGameObject* made = ObjectServices::World().CreateObjectFromTemplate(ref, building.GetOwner(), 1);
        building.SetPartObject(CBuilding::From(made));
        // The local reference is dropped only after the part has been handed to the building, so
        // that it cannot vanish in between.
        if (made)
            made->Release();
    }
    return building.GetPartObject();
}
} // namespace

// A type counts as two-part when its table holds more than one record. The answer depends on the
// type, so it can hold for the second part too; callers that recurse into the part need their own
// stop.
bool CBuilding::IsTwoPartAirport() const
{
    const CTemplateSource* templates = ObjectServices::TemplateSource();
    return GetTemplateKind() == eBuildingAirport && templates != nullptr &&
           templates->GetTableRecordCount(GetTemplateRef()) > 1;
}

// The base call comes first because all later steps read the position. The ground work then
// settles z, and the footprint is stamped last: LevelCorners moves a layer's top height only where
// the tile's field is still free, and the stamped top point needs the final z.
int CBuilding::SetCellPosition(int tileX, int tileY, int layer, int heading, int flags)
{
    CActive::SetCellPosition(tileX, tileY, layer, heading, flags);
    const IObjectMesh* mesh = GetMesh();
    // A provisional top point, replaced by the highest footprint tile when the footprint is
    // stamped below.
    m_data.topPoint = GetPosition();
    m_data.topPoint.z = uint16_t(m_data.topPoint.z + (mesh ? mesh->GetTileHeight(0) : 0));
    if (IsCopula())
        PlaceCopulaSite(*this, tileX, tileY, layer, heading);
    else
        PlaceOnGround(tileX, tileY, layer, heading, 1);
    // The value 4 marks a building in the layer field, and the -1 arguments select the building's
    // own tile, layer and heading.
    if (flags & 1)
        StampLayerField(4, -1, -1, -1, -1);
    return 1;
}

// Adjusts the ground first and takes z from it, then settles what hangs on the building standing:
// shield, operation, statistics, limit count and wall joints. With start at 0 everything but the
// operation still happens.
void CBuilding::PlaceOnGround(int tileX, int tileY, int layer, int heading, int start)
{
    SBuildingData& d = m_data;
    const uint32_t word = GetTypeFootprintWord(heading);
    const SCornerRect rect = FootprintCorners(word, tileX, tileY);
    CWorld* world = WorldOf(tileX, tileY);
    const bool tellMap = MapShows(world);
    const int32_t tunnelTexture = GetTemplateValue(BuildingValue::TunnelTexture);
    // Underground the floor is dug even when the texture is -1, which DigTunnelFloor treats as
    // base 0. A surface building with -1 digs nothing.
    if (layer != 0) {
        DigTunnelFloor(TunnelTiles(rect), tunnelTexture, tellMap);
        m_position.z = uint16_t(kTunnelFloorAltitude + kLayerAltitude * layer);
    } else {
        // Two rectangles are kept apart: the widened one is levelled, while the plain footprint is
        // painted and dug under.
        SCornerRect levelled = rect;
        SMapOffset entrance;
        if (GetTemplateKind() == eBuildingLandingZone &&
            SlotOffset(GetMesh(), BuildingSlot::LandingEntrance, heading, &entrance)) {
            int ex = 0, ey = 0;
            OffsetTile(tileX, tileY, entrance, &ex, &ey);
            WidenTowardEntrance(&levelled, tileX, tileY, ex, ey);
        }
        const int corner = CornerAltitude(tileX, tileY, 0);
        int level = d.levelAltitude;
        // Here 0 means that no level was preset. The search starts from the anchor corner's
        // altitude, the same reference the slack is measured against.
        if (level == 0 || std::abs(level - corner) > kLevelSlack) {
            level = corner;
            FindAreaLevelAltitude(levelled.left, levelled.top, levelled.right, levelled.bottom, RectOf(world), &level,
                                  nullptr);
        }
        LevelCorners(levelled, level, 0, tellMap);
        if ((GetTemplateValue(BuildingValue::BuildingFlags) & BuildingFlag::KeepsSurface) == 0)
            PaintBuiltSurface(rect, tellMap);
        if (tunnelTexture != -1) {
            DigTunnelFloor(TunnelTiles(rect), tunnelTexture, tellMap);
            // StampLayerField reports a change only on the building's own layer, so the tunnel
            // layer dug under a surface building has to be reported here.
            if (world)
                world->OnTerrainChanged({rect.left - 3, rect.top - 3, rect.right + 2, rect.bottom + 2}, 1, 0);
        }
        m_position.z = uint16_t(level);
    }
    // The shield level the owner's technology offers for the template's level type.
    const int32_t levelType = GetTemplateValue(BuildingValue::LevelType);
    // A shield type that is already set stays. Otherwise the found type is taken only if its upper
    // half matches the template's: for level type 0x00300000, a best of 0x00300002 sets shield 2.
    if (GetShieldType() == -1 && levelType != -1 && GetOwner() != nullptr) {
        const int32_t best = ActiveServices::Get().FindTypeOfKind(GetOwner(), levelType);
        if (best != -1 && (uint32_t(best) >> 16) == (uint32_t(levelType) >> 16))
            SetShieldLimited(best & 0xFFFF);
    }
    if (start && d.kind != eBuildingInert)
        StartOperation();
    // The second part is left out so that a two-part airport counts as one building.
    if (!IsSecondPart())
        CountStatistic(BuildingStatistic::Built, BuildingStatistic::ExtensionsBuilt, 1);
    // A building that already holds a reserved count must not reserve another, or it would use up
    // the limit twice.
    if ((GetTemplateValue(BuildingValue::BuildingFlags) & (BuildingFlag::CivilLimit | BuildingFlag::MilitaryLimit)) &&
        d.reservedLimit == 0)
        ReserveLimitCount();
    UpdateWallJoints(0);
}

// Writes a value into the layer field of each footprint tile, 0 to clear it, together with the
// tile heights, the world map marks and the terrain notice.
void CBuilding::StampLayerField(int value, int tileX, int tileY, int layer, int heading)
{
    const SBuildingData& d = m_data;
    // Clearing is skipped when the site passes to a successor: a replacing or converting copula,
    // or a copula in state 21 whose build time is not negative. The tiles then stay occupied, and
    // no mark or terrain notice goes out.
    if (value == 0) {
        const bool replaced = (d.endFlags & EndFlag::Replaced) && GetTemplateValue(BuildingValue::CopulaTemplate) != -1;
        const bool converted =
            (d.endFlags & EndFlag::Converted) && GetTemplateValue(BuildingValue::ConversionCopula) != -1;
        const bool takenOver = d.kind == eBuildingCopula && d.state == 21 && d.buildTime >= 0;
        if (replaced || converted || takenOver)
            return;
    }
    // One missing value replaces all three, so a caller cannot give a tile and leave only the
    // layer at -1.
    if (tileX == -1 || tileY == -1 || layer == -1) {
        tileX = GetPosition().TileX();
        tileY = GetPosition().TileY();
        layer = GetPosition().Layer();
    }
    if (heading == -1)
        heading = GetDirection().heading;
    const uint32_t word = GetTypeFootprintWord(heading);
    // Each sector spans 64 headings: 0..63 is sector 0 and 192..255 is sector 3.
    const int sector = (heading >> 6) & 3;
    const IObjectMesh* mesh = GetMesh();
    // The anchor may lie anywhere in the 4 x 4 window, so its offsets are taken off to reach the
    // window's top left tile.
    const int top = tileY - FootprintRowOffset(word);
    const int left = tileX - FootprintColumnOffset(word);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Bit 15 is row 0, column 0 and bit 0 is row 3, column 3; row 1, column 2 tests bit 15
            // - 4 - 2 = 9.
            if ((word & (1u << (15 - 4 * r - c))) == 0)
                continue;
            SetTileLayerField(value, left + c, top + r, layer, FootprintTileHeight(mesh, sector, r, c));
            MarkOnWorldMap(kWorldMapMark, left + c, top + r, layer, value != 0);
        }
    // Clearing leaves the old top point in place.
    if (value != 0)
        m_data.topPoint = FootprintTopPoint(word, mesh, sector, tileX, tileY, GetPosition().z);
    if (CWorld* world = WorldOf(tileX, tileY)) {
        // The notice reaches beyond the footprint because the tiles around it are affected as
        // well; it goes out for stamping and clearing alike.
        const STileRect r = FootprintRectAt(word, tileX, tileY);
        world->OnTerrainChanged({r.left - 2, r.top - 2, r.right + 3, r.bottom + 3}, layer, 0);
    }
}

namespace {

// The footprints a carried copula reserves besides its own at (x, y, heading): the building it
// brings (at the copula's offset from it, slot 44, when the copula is the building's own carried
// form) and, for a two-part airport, the second part at the airport's hook. `visit` gets each
// building with its tile and heading.
template <class F>
void ForEachReservedPart(CBuilding& copula, int x, int y, int heading, F&& visit)
{
    // Visits nothing unless a copula is being carried, has a linked building and its build time is
    // not -1. While carried, the kind says so and only the template kind still tells that it is a
    // copula, hence the two tests.
    CBuilding* linked = copula.GetLinkedBuilding();
    if (copula.GetKind() != eBuildingCarried || copula.GetTemplateKind() != eBuildingCopula || linked == nullptr ||
        copula.Data().buildTime == -1)
        return;
    SMapOffset offset;
    if (linked->GetTemplateValue(BuildingValue::CarriedTemplate) == copula.GetTemplateRef() &&
        SlotOffset(linked->GetMesh(), BuildingSlot::CopulaOffset, heading, &offset)) {
        // Works back from the copula's tile centre to the building's tile, so the offset is
        // subtracted: x = 20 with an offset of 300 gives 5120 - 300 + 128 = 4948, and 4948 >> 8 =
        // 19.
        x = (x * 256 - offset.x + 128) >> 8;
        y = (y * 256 - offset.y + 128) >> 8;
    }
    visit(*linked, x, y, heading);
    if (linked->IsTwoPartAirport())
        if (CBuilding* part = SecondPartObject(*linked)) {
            // The hook is taken from the shifted tile of the linked building, not from the
            // copula's tile.
            int hookX = 0, hookY = 0, hookHeading = 0;
            linked->GetHookPosition(x, y, heading, &hookX, &hookY, &hookHeading);
            visit(*part, hookX, hookY, hookHeading);
        }
}

} // namespace

void CBuilding::CloseFootprintEdges()
{
    const SBuildingData& d = m_data;
    // A copula in state 20 or 21 closes no edges at all.
    if (d.kind == eBuildingCopula && (d.state == 20 || d.state == 21))
        return;
    if (d.kind == eBuildingCarried) {
        // On its way the building holds only its reservation (and what a carried copula brings).
        if (!HasFlags(BuildingObjectFlag::FootprintReserved))
            return;
        // Reservations exist on the surface only, so the layer is 0 whatever layer the carrier is
        // on.
        CloseFootprintEdgesAt(*this, d.reservedTile.x, d.reservedTile.y, 0, d.reservedHeading);
        ForEachReservedPart(
            *this, d.reservedTile.x, d.reservedTile.y, d.reservedHeading,
            [](CBuilding& part, int x, int y, int heading) { CloseFootprintEdgesAt(part, x, y, 0, heading); });
        return;
    }
    CActive::CloseFootprintEdges();
    const int kind = GetTemplateKind();
    // The second part is left out so that the airport's lane is closed once, by its first part.
    if (kind == eBuildingRecycler || (kind == eBuildingAirport && !IsSecondPart())) {
        SMapPosition entry, exit;
        int heading = 0, exitHeading = 0;
        GetEntryPoint(&entry, &heading);
        GetExitPoint(&exit, &exitHeading);
        // The lane runs from the entry point in the entry heading and ends early at the exit tile;
        // the exit's own heading plays no part.
        CloseLaneDiagonals(entry.TileX(), entry.TileY(), entry.Layer(), heading, exit.TileX(), exit.TileY());
    }
}

// Touches only the occupant bits of the surface layer, with no tile heights, map marks or terrain
// notice. Switching off writes 0 without looking at what is there, so it needs the same tile and
// heading as the call that switched it on.
void CBuilding::MarkReservedFootprint(int on, int tileX, int tileY, int heading)
{
    const auto mark = [on](CBuilding& building, int x, int y, int h) {
        const uint32_t word = building.GetTypeFootprintWord(h);
        const int top = y - FootprintRowOffset(word);
        const int left = x - FootprintColumnOffset(word);
        // The plane test is needed because the tile word is indexed directly here; a footprint
        // near the border can reach outside.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if ((word & (1u << (15 - 4 * r - c))) && IsPlaneTile(left + c, top + r)) {
                    uint32_t& tile = Planes().tileWord[TileIndex(left + c, top + r)];
                    tile = TileWord::WithOccupant(tile, 0, on ? 4u : 0u);
                }
    };
    mark(*this, tileX, tileY, heading);
    // The same marking runs for what a carried copula brings, so the building and its second part
    // find their ground still reserved.
    ForEachReservedPart(*this, tileX, tileY, heading, mark);
}

void CBuilding::PaintOnWorldMap(int add)
{
    // A carried building does not stand on its tile, so it leaves no mark on the map.
    if (m_data.kind == eBuildingCarried)
        return;
    const SMapPosition& p = GetPosition();
    const uint32_t word = GetTypeFootprintWord(GetDirection().heading);
    const int top = p.TileY() - FootprintRowOffset(word);
    const int left = p.TileX() - FootprintColumnOffset(word);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (word & (1u << (15 - 4 * r - c)))
                MarkOnWorldMap(kWorldMapMark, left + c, top + r, p.Layer(), add);
}

// Here x and y of the position are tile numbers and z is the layer, not position units. The
// quarter is a quarter turn, 0 to 3.
int CBuilding::CanPlaceAt(const SMapPosition& tile, int quarter, int ignoreOccupied)
{
    return CheckPlacement(tile, quarter, ignoreOccupied, 0, SMapPosition{}, 0, 0);
}

// Tests the ground first, then the second part of a two-part airport, and grades the power last.
// Each failure on the ground refuses outright, while lack of power only lowers the grade.
int CBuilding::CheckPlacement(const SMapPosition& tile, int quarter, int ignoreOccupied, int allowOne,
                              const SMapPosition& allowedTile, int expectedAltitude, int isSecondPart)
{
    CWorldPlayer* owner = GetOwner();
    CWorld* world = owner ? owner->GetWorld() : nullptr;
    if (world == nullptr)
        world = WorldOf(tile.x, tile.y);
    const STileRect rect = RectOf(world);
    // Only four headings can be placed: quarter 3 gives 192, and the mask wraps 4 back to 0.
    const int heading = (quarter & 3) * 64;
    const int kind = GetTemplateKind();

    SPlacementSubject subject;
    subject.footprintWord = GetTypeFootprintWord(heading);
    subject.buildingFlags = GetTemplateValue(BuildingValue::BuildingFlags);
    subject.templateKind = kind;
    subject.computerOwner = owner != nullptr && owner->GetOwner() != nullptr && owner->GetOwner()->playerType == 2;
    subject.worldRect = rect;
    // Without the slot hasEntrance is false and the entrance offset must not be relied on.
    if (const int slot = EntranceSlotOfKind(kind))
        subject.hasEntrance = SlotOffset(GetMesh(), slot, heading, &subject.entranceOffset);

    SPlacementRequest request;
    request.at = {tile.x, tile.y, tile.z};
    request.ignoreOccupied = ignoreOccupied != 0;
    request.allowOne = allowOne != 0;
    request.allowedTile = {allowedTile.x, allowedTile.y, allowedTile.z};
    request.expectedAltitude = expectedAltitude;

    CBuildingPlacementWorld context(owner, rect);
    // The test hands back the level it found, which the second part must then match as its
    // expected altitude.
    int level = 0;
    if (!TestPlacementGround(subject, request, context, &level))
        return kPlacementRefused;

    int need = GetTemplateValue(BuildingValue::PowerNeed);
    // The part is of the same type and may count as a two-part airport itself, so isSecondPart is
    // what stops the recursion.
    if (IsTwoPartAirport() && !isSecondPart) {
        CBuilding* part = SecondPartObject(*this);
        if (part == nullptr)
            return kPlacementRefused;
        int hookX = 0, hookY = 0, hookHeading = 0;
        GetHookPosition(tile.x, tile.y, heading, &hookX, &hookY, &hookHeading);
        const SMapPosition hook{uint16_t(hookX), uint16_t(hookY), tile.z};
        // The test relies on kPlacementRefused being 0. The part's power grade is otherwise
        // dropped, because the power is graded once below for both parts together.
        if (!part->CheckPlacement(hook, (hookHeading >> 6) & 3, ignoreOccupied, allowOne, allowedTile, level, 1))
            return kPlacementRefused;
        // With needs of 30 and 20, one network must be able to supply 50; two networks giving 30
        // and 20 do not do.
        need += part->GetTemplateValue(BuildingValue::PowerNeed);
    }
    return CheckPower(tile, need);
}

int CBuilding::CheckPower(const SMapPosition& tile, int need)
{
    const int kind = GetTemplateKind();
    if (kind == eBuildingGenerator)
        return kPlacementPowered;
    // Producers only have to reach a network; they are not asked what it can supply.
    const bool producer = kind == eBuildingPowerPlant || kind == eBuildingAccumulator;
    if (!producer && need == 0)
        return kPlacementPowered;
    // The tile's centre in position units: tile 20 gives 20 * 256 + 128 = 5248.
    const SMapPosition centre{uint16_t(tile.x * 256 + 128), uint16_t(tile.y * 256 + 128), 0};
    int32_t index = -1;
    bool inReach = false;
    // The index is the cursor of the walk and starts at -1. The first network that can supply the
    // need ends it; the others are only remembered as being in reach.
    while (CBuilding* root = NextNetworkInReach(&index, centre)) {
        if (producer || root->CanSupplyPower(need))
            return kPlacementPowered;
        inReach = true;
    }
    // A producer never gets here with inReach set, since any network in reach already returned for
    // it.
    if (inReach)
        return kPlacementNoSupply;
    if (kind != eBuildingPowerPlant)
        return kPlacementNoNetwork;
    // A power plant out of reach of every network may found the first one.
    CWorldPlayer* owner = GetOwner();
    if (owner == nullptr)
        return kPlacementPowered;
    // This points at the owner's own list pointer, so clearing it below changes the owner. A list
    // whose first entry is no longer alive counts as no network, and it is deleted so that a new
    // first plant can be founded.
    CObjectRefArray** roots = owner->GetStoreBuildingList();
    if (*roots != nullptr && (*roots)->LiveAt(0) == nullptr) {
        delete *roots;
        *roots = nullptr;
    }
    return *roots == nullptr ? kPlacementPowered : kPlacementNoNetwork;
}

// Grades the power alone, for both parts of a two-part airport, without testing the ground.
int CBuilding::CheckPowerForTemplate(const SMapPosition& tile)
{
    int need = GetTemplateValue(BuildingValue::PowerNeed);
    if (IsTwoPartAirport())
        if (CBuilding* part = SecondPartObject(*this))
            need += part->GetTemplateValue(BuildingValue::PowerNeed);
    return CheckPower(tile, need);
}

// Asks whether a tile is the entrance of a building nearby. Cells are 4 x 4 tiles, and an entrance
// can lie across a cell border from its building, so the neighbouring cells the tile touches are
// searched too, up to three in all.
bool CBuilding::IsTileClaimed(int tileX, int tileY, int layer, const STileRect& worldRect)
{
    int cells[3][2];
    int count = 0;
    const int cx = tileX >> 2;
    const int cy = tileY >> 2;
    cells[count][0] = cx;
    cells[count++][1] = cy;
    // Tile (7, 9) lies in cell (1, 2). Its column ends that cell, so (2, 2) is added; row 9 is the
    // second of its cell and adds nothing. Neighbours outside the world's rectangle are left out.
    if ((tileX & 3) == 3 && worldRect.Contains(tileX + 1, tileY)) {
        cells[count][0] = cx + 1;
        cells[count++][1] = cy;
    } else if ((tileX & 3) == 0 && worldRect.Contains(tileX - 1, tileY)) {
        cells[count][0] = cx - 1;
        cells[count++][1] = cy;
    }
    if ((tileY & 3) == 3 && worldRect.Contains(tileX, tileY + 1)) {
        cells[count][0] = cx;
        cells[count++][1] = cy + 1;
    } else if ((tileY & 3) == 0 && worldRect.Contains(tileX, tileY - 1)) {
        cells[count][0] = cx;
        cells[count++][1] = cy - 1;
    }
    for (int i = 0; i < count; ++i) {
        bool claimed = false;
        ForEachLiveInCell(cells[i][0], cells[i][1], [&](CGameObject& object) {
            CBuilding* building = From(&object);
            // The walk over the cell runs on after a hit, so the flag keeps later objects from
            // being tested for nothing.
            if (!claimed && building != nullptr && building->GetKind() != eBuildingCarried &&
                building->IsLandingPointTile(tileX, tileY, layer))
                claimed = true;
        });
        if (claimed)
            return true;
    }
    return false;
}

bool CBuilding::IsLandingPointTile(int tileX, int tileY, int layer)
{
    if (GetPosition().Layer() != layer)
        return false;
    // The building whose mesh supplies the slot. A copula answers for its linked building until
    // that one is placed, which keeps the future entrance free during construction.
    CBuilding* shaped = nullptr;
    const int templateKind = GetTemplateKind();
    if (templateKind == eBuildingLandingZone || templateKind == eBuildingRecycler || m_data.kind == eBuildingAirport)
        shaped = this;
    else if (m_data.kind == eBuildingCopula && m_linkedBuilding != nullptr &&
             !m_linkedBuilding->HasFlags(ObjectFlag::Placed)) {
        const int linkedKind = m_linkedBuilding->GetTemplateKind();
        if (linkedKind == eBuildingLandingZone || linkedKind == eBuildingRecycler || linkedKind == eBuildingAirport)
            shaped = m_linkedBuilding;
    }
    if (shaped == nullptr)
        return false;
    const int slot =
        shaped->GetTemplateKind() == eBuildingLandingZone ? BuildingSlot::LandingEntrance : BuildingSlot::Entrance;
    SMapOffset offset;
    // The offset comes from the shaped building's mesh but is turned and laid at this object's own
    // heading and position.
    if (!SlotOffset(shaped->GetMesh(), slot, GetDirection().heading, &offset))
        return false;
    return ((GetPosition().x + offset.x) >> 8) == tileX && ((GetPosition().y + offset.y) >> 8) == tileY;
}

void CBuilding::GetMeshPointPair(int tileX, int tileY, int heading, int* x1, int* y1, int* x2, int* y2)
{
    *x1 = *y1 = *x2 = *y2 = -1;
    // A value of -1 means no point. Only the first pair can be filled here; the second stays at
    // -1.
    const int slot = EntranceSlotOfKind(GetTemplateKind());
    SMapOffset offset;
    if (slot != 0 && SlotOffset(GetMesh(), slot, heading, &offset))
        OffsetTile(tileX, tileY, offset, x1, y1);
}

void CBuilding::GetFootprintMasks(int tileX, int tileY, int heading, uint64_t* mask, uint64_t* marks, int* anchorColumn,
                                  int* anchorRow, uint64_t* secondMask, int* secondAnchorColumn, int* secondAnchorRow,
                                  int* dx, int* dy)
{
    const uint32_t word = GetTypeFootprintWord(heading);
    *mask = FootprintWindow(FootprintMask(word));
    *anchorColumn = FootprintColumnOffset(word);
    *anchorRow = FootprintRowOffset(word);
    // Marks are window bits relative to the first part's footprint, so the tile and the footprint
    // word have to go along with each point.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GetMeshPointPair(tileX, tileY, heading, &x1, &y1, &x2, &y2);
    *marks = (x1 != -1 ? WindowBitOfTile(word, tileX, tileY, x1, y1) : 0) |
             (x2 != -1 ? WindowBitOfTile(word, tileX, tileY, x2, y2) : 0);
    *secondMask = 0;
    *secondAnchorColumn = *secondAnchorRow = *dx = *dy = 0;
    // The second part's outputs are zeroed before this, so an early return leaves an empty second
    // mask.
    if (!IsTwoPartAirport())
        return;
    CBuilding* part = SecondPartObject(*this);
    if (part == nullptr)
        return;
    int hookX = 0, hookY = 0, hookHeading = 0;
    GetHookPosition(tileX, tileY, heading, &hookX, &hookY, &hookHeading);
    const uint32_t second = part->GetTypeFootprintWord(hookHeading);
    *secondMask = FootprintWindow(FootprintMask(second));
    *secondAnchorColumn = FootprintColumnOffset(second);
    *secondAnchorRow = FootprintRowOffset(second);
    *dx = hookX - tileX;
    *dy = hookY - tileY;
}

// Packs the masks and offsets into twelve words. Each 64-bit mask is split low half first:
// 0x0000000100000002 becomes 2, then 1.
void CBuilding::GetFootprintRecord(int tileX, int tileY, int heading, int32_t words[12])
{
    uint64_t mask = 0, marks = 0, secondMask = 0;
    int column = 0, row = 0, secondColumn = 0, secondRow = 0, dx = 0, dy = 0;
    GetFootprintMasks(tileX, tileY, heading, &mask, &marks, &column, &row, &secondMask, &secondColumn, &secondRow, &dx,
                      &dy);
    const int32_t record[12] = {int32_t(uint32_t(mask)),       int32_t(uint32_t(mask >> 32)),
                                int32_t(uint32_t(marks)),      int32_t(uint32_t(marks >> 32)),
                                column,                        row,
                                int32_t(uint32_t(secondMask)), int32_t(uint32_t(secondMask >> 32)),
                                secondColumn,                  secondRow,
                                dx,                            dy};
    std::copy(record, record + 12, words);
}

namespace {

// Tiles touching only at a corner have a distance of 2 and the same tile has 0, so neither counts.
bool IsSideNeighbour(int ax, int ay, int bx, int by) { return std::abs(ax - bx) + std::abs(ay - by) == 1; }

// A building of another kind than carried in one of the eight tiles around (x, y) that stands
// more than 48 away from the altitude.
bool HasConflictingNeighbour(int x, int y, int layer, int altitude, const STileRect& rect)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int u = x + dx;
            const int v = y + dy;
            // The plane test must come before the index into the tile words. An occupant value
            // other than 4 is no building, which spares the object lookup.
            if ((dx == 0 && dy == 0) || !rect.Contains(u, v) || !IsPlaneTile(u, v) ||
                TileWord::Occupant(Planes().tileWord[TileIndex(u, v)], layer) != 4)
                continue;
            CMapObject* occupant = nullptr;
            GetTileOccupant(u, v, layer, &occupant, nullptr);
            CBuilding* building = CBuilding::From(occupant);
            // A difference of exactly 48 is still accepted.
            const bool conflict = building != nullptr && building->GetKind() != eBuildingCarried &&
                                  std::abs(int(building->GetPosition().z) - altitude) > 48;
            if (occupant)
                occupant->Release();
            if (conflict)
                return true;
        }
    return false;
}

// The tile touches the parent's footprint side by side, or an extension's or an ordered
// extension's tile, and no building around it stands too high or too low.
bool IsNextToParentOrSibling(CBuilding& parent, int tileX, int tileY, int layer, int altitude, const STileRect& rect)
{
    // Each later search runs only while no contact has been found, so the parent's own footprint
    // is tried first.
    bool adjacent = TestAtOwnPosition(parent, tileX, tileY, layer);
    CObjectRefArray& extensions = parent.Extensions();
    for (int k = 0; !adjacent && k < extensions.GetCount(); ++k)
        if (CGameObject* sibling = extensions[k])
            adjacent = IsSideNeighbour(sibling->GetTileX(), sibling->GetTileY(), tileX, tileY);
    // Tiles of ordered extensions count like built ones, so a row of extensions can be ordered
    // ahead of its construction.
    CPositionArray& ordered = parent.OrderedExtensionTiles();
    for (int k = 0; !adjacent && k < ordered.GetCount(); ++k)
        adjacent = IsSideNeighbour(ordered[k].x, ordered[k].y, tileX, tileY);
    return adjacent && !HasConflictingNeighbour(tileX, tileY, layer, altitude, rect);
}
} // namespace

// Called on the parent. The tile's own state is tested first, then claims, ordered tiles, borders,
// level and neighbours; the power grade is asked for only when all of them pass.
int CBuilding::CanPlaceExtension(CBuilding* extension, int tileX, int tileY, int layer, int ignoreOrderedTiles,
                                 int allowOccupied)
{
    if (layer != GetPosition().Layer() || !IsPlaneTile(tileX, tileY))
        return kPlacementRefused;
    CWorldPlayer* owner = GetOwner();
    const bool computer = owner != nullptr && owner->GetOwner() != nullptr && owner->GetOwner()->playerType == 2;
    const int i = TileIndex(tileX, tileY);
    const uint32_t word = Planes().tileWord[i];
    if (layer == 0) {
        const uint32_t tileClass = word & TileWord::kClassMask;
        // Ground of the conditional class is open to all owners but computer players.
        const bool allowed = tileClass == TileWord::kClassFree || tileClass == TileWord::kClassFreeInner ||
                             tileClass == TileWord::kClassSlope ||
                             (!computer && tileClass == TileWord::kClassConditional);
        if (!allowed)
            return kPlacementRefused;
    } else if ((word & TileWord::LayerBit(layer)) == 0) {
        return kPlacementRefused;
    }
    // Resources bar a tile on every layer but 1; the blocked flag bars it on its own layer.
    if ((Planes().resources[i] != 0 && layer != 1) || (Planes().tileFlags[i] & TileBlockedFlag(layer)))
        return kPlacementRefused;
    const bool occupied =
        TileWord::Occupant(word, layer) != 0 || (layer == 0 && (word & TileWord::kClassMask) == TileWord::kClassBridge);
    if (occupied && !allowOccupied)
        return kPlacementRefused;
    CWorld* world = owner ? owner->GetWorld() : nullptr;
    if (world == nullptr)
        world = WorldOf(tileX, tileY);
    const STileRect rect = RectOf(world);
    if (IsTileClaimed(tileX, tileY, layer, rect))
        return kPlacementRefused;
    // A tile already ordered is refused, so that the same extension is not ordered twice.
    if (!ignoreOrderedTiles)
        for (int k = 0; k < m_orderedExtensionTiles.GetCount(); ++k) {
            const SMapPosition& t = m_orderedExtensionTiles[k];
            if (t.x == tileX && t.y == tileY)
                return kPlacementRefused;
        }
    // Keeps two tiles free along each border. Right and bottom are exclusive, so in a world of
    // 0..64 the tiles 2 to 61 are allowed.
    if (tileX < rect.left + 2 || tileX > rect.right - 3 || tileY < rect.top + 2 || tileY > rect.bottom - 3)
        return kPlacementRefused;
    // The corners from one before the tile to one after it must agree on a level. That altitude is
    // then compared with the buildings around.
    int altitude = 0;
    if (!FindAreaLevelAltitude(tileX - 1, tileY - 1, tileX + 1, tileY + 1, rect, &altitude, nullptr))
        return kPlacementRefused;
    if (!IsNextToParentOrSibling(*this, tileX, tileY, layer, altitude, rect))
        return kPlacementRefused;
    // With no extension given only the ground is judged, and a passing tile gets the best grade.
    if (extension == nullptr || extension->GetTemplateKind() == eBuildingGenerator)
        return kPlacementPowered;
    return extension->CheckPower(SMapPosition{uint16_t(tileX), uint16_t(tileY), uint16_t(layer)},
                                 extension->GetTemplateValue(BuildingValue::PowerNeed));
}

// Called on the extension itself: it looks for a parent beside the tile and is refused without
// one. Tiles already ordered or occupied are not forgiven here.
int CBuilding::CanPlaceExtensionHere(const SMapPosition& tile)
{
    CBuilding* parent = FindExtensionParent(tile.x, tile.y, tile.z);
    return parent ? parent->CanPlaceExtension(this, tile.x, tile.y, tile.z, 0, 0) : kPlacementRefused;
}

// Tries the tiles above, below, left and right in that order and returns the first parent of the
// same owner with room for another extension.
CBuilding* CBuilding::FindExtensionParent(int tileX, int tileY, int layer)
{
    const int around[4][2] = {{tileX, tileY - 1}, {tileX, tileY + 1}, {tileX - 1, tileY}, {tileX + 1, tileY}};
    for (const auto& t : around) {
        CMapObject* occupant = nullptr;
        GetTileOccupant(t[0], t[1], layer, &occupant, nullptr);
        CBuilding* neighbour = From(occupant);
        CBuilding* candidate = nullptr;
        if (neighbour != nullptr && neighbour->GetOwner() == GetOwner()) {
            // A neighbour of the same template is a sibling, so its parent is the candidate;
            // otherwise the neighbour must name this template as its extension.
            if (GetTemplateRef() == neighbour->GetTemplateRef())
                candidate = neighbour->GetParent();
            else if (GetTemplateRef() == neighbour->GetTemplateValue(BuildingValue::ExtensionTemplate))
                candidate = neighbour;
        }
        // Only the neighbour's reference is given back; the candidate is returned as a plain
        // pointer with no reference of its own.
        if (occupant)
            occupant->Release();
        // A parent that is full is passed over and the search goes on, so a second parent beside
        // the tile can still take the extension.
        if (candidate != nullptr &&
            candidate->Extensions().GetCount() < candidate->GetTemplateValue(BuildingValue::MaxExtensions))
            return candidate;
    }
    return nullptr;
}
