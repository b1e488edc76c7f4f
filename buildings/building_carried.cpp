// A building on its way by air (kind 18): the lifter takes it and reserves its footprint at the
// destination; it either sets the building down there, drops it (it falls ever faster, crushes
// what is under it and is destroyed on impact), or gives the delivery up. The lifter's flight is
// its own; these are the building's side of it.

#include <algorithm>

#include "buildings/building.h"
#include "buildings/placement/building_ground.h"
#include "objects/system/object_services.h"
#include "world/terrain/slope_tests.h"
#include "world/tiles/footprint.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// The distance a falling building adds to its fall every tick.
constexpr int kFallStep = 7;
// Within this height of its landing altitude a falling building raises its dust.
constexpr int kDustHeight = 30;
// Altitudes are sorted into bands of this height for the search for air units. Dividing by it
// truncates, so altitude 300 lies in band 300 / 64 = 4.
constexpr int kBandHeight = 64;
constexpr int kHighestBand = 14;
// The altitude the dust takes on any layer but 0, in place of a ground corner.
constexpr int kUpperGround = 2048;

// The owner's world comes first; a building without an owner, or whose owner has no world, falls
// back to the current one. The result can still be null, so callers test it.
CWorld* WorldOf(CGameObject& object)
{
    CWorldPlayer* owner = object.GetOwner();
    CWorld* world = owner != nullptr ? ObjectServices::World().GetPlayerWorld(owner) : nullptr;
    return world != nullptr ? world : CurrentWorld();
}

// Without a world the whole plane counts as the limit.
STileRect WorldRect(CGameObject& object)
{
    CWorld* world = WorldOf(object);
    return world != nullptr ? world->rect : STileRect{0, 0, kPlaneSize, kPlaneSize};
}

// The terrain of a footprint that goes (widened by 2 left and up, 3 right and down) changed.
void ReportTerrainChanged(CGameObject& object, STileRect r)
{
    r.left -= 2;
    r.top -= 2;
    r.right += 3;
    r.bottom += 3;
    if (CWorld* world = WorldOf(object))
        world->OnTerrainChanged(r, 0, 0);
}

// The smallest rectangle around both, so tiles between them that belong to neither are included.
STileRect Join(const STileRect& a, const STileRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Every tile of the footprint word at anchor (x, y), in row order, with its index in the 4 x 4
// footprint (the mesh's height table index).
template <class Visit>
void ForEachFootprintTile(uint32_t word, int x, int y, Visit visit)
{
    // The anchor need not be the top left tile, so the word's own offsets are taken off first.
    // Mask bit 15 is row 0, column 0 and bit 0 is row 3, column 3: row 1, column 2 tests bit 9 and
    // passes index 6.
    const int left = x - FootprintColumnOffset(word);
    const int top = y - FootprintRowOffset(word);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (FootprintMask(word) & (1u << (15 - 4 * row - column)))
                visit(left + column, top + row, 4 * row + column);
}

bool InFootprint(uint32_t word, int x, int y, int tileX, int tileY)
{
    const int column = tileX - (x - FootprintColumnOffset(word));
    const int row = tileY - (y - FootprintRowOffset(word));
    // The range tests must come before the mask test: a column of 4 would otherwise read the bit
    // of the next row, and a row of 4 would shift by a negative count.
    return column >= 0 && column < 4 && row >= 0 && row < 4 && (FootprintMask(word) & (1u << (15 - 4 * row - column)));
}

int GroundCorner(int x, int y) { return IsPlaneTile(x, y) ? Planes().groundHeight[TileIndex(x, y)] : 0; }

// A copula that stands for its building while that is carried: it joins the building's footprint
// to its own.
bool CarriesItsBuilding(CBuilding& building)
{
    return building.GetTemplateKind() == eBuildingCopula && building.GetLinkedBuilding() != nullptr &&
           building.Data().buildTime != -1;
}

} // namespace

// The record is handed out whatever the answer is, and is null when the template isn't found, so a
// caller can't rely on it without a test.
bool CBuilding::GetTemplateFlags(int32_t templateRef, const CTemplateRecord** record)
{
    const CTemplateRecord* found = ObjectServices::GetRecord(templateRef);
    if (record != nullptr)
        *record = found;
    return found != nullptr && (found->GetValue(BuildingValue::BuildingFlags) & BuildingFlag::Storable) != 0;
}

// The ground corner of the anchor tile is only the fallback; when a common level is found for the
// whole footprint rectangle, that level wins.
int CBuilding::GetLandingAltitude(int tileX, int tileY, int heading)
{
    int altitude = GroundCorner(tileX, tileY);
    const STileRect r = FootprintAt(*this, tileX, tileY, heading);
    int level = 0;
    if (FindAreaLevelAltitude(r.left, r.top, r.right, r.bottom, WorldRect(*this), &level, nullptr))
        altitude = level;
    return altitude;
}

// Starts from the centre of the tile, at 256 units to a tile: tile 10 gives 2688. Only a copula
// whose linked building names this very template as its carried one is shifted further, by the
// mesh's slot offset for the heading.
void CBuilding::GetDropPosition(int tileX, int tileY, int heading, SMapPosition* out)
{
    *out = SMapPosition{uint16_t(tileX * 256 + 128), uint16_t(tileY * 256 + 128), 0};
    CBuilding* linked = m_linkedBuilding;
    if (GetTemplateKind() != eBuildingCopula || m_data.buildTime == -1 || linked == nullptr ||
        linked->GetTemplateValue(BuildingValue::CarriedTemplate) != GetTemplateRef() || linked->GetMesh() == nullptr)
        return;
    SMapOffset offset;
    // An x of -32768 marks a slot without a position; the tile centre then stands.
    if (linked->GetMesh()->GetSlotPositionAt(BuildingSlot::CopulaOffset, heading, &offset) && offset.x != -32768) {
        out->x = uint16_t(out->x + offset.x);
        out->y = uint16_t(out->y + offset.y);
    }
}

void CBuilding::BeginCarriage(int tileX, int tileY, int heading, int landingAltitude)
{
    SBuildingData& d = m_data;
    d.levelAltitude = landingAltitude;
    d.kind = eBuildingCarried;
    SelectTickHandler();
    SetFlagBits(BuildingObjectFlag::RefreshOffer);
    ClearFlagBits(ObjectFlag::Regenerating);
    // Tile and heading are kept because CancelCarriage and Land must unmark exactly the tiles
    // marked here, even if the building ends up elsewhere.
    d.reservedHeading = uint8_t(heading);
    d.reservedTile = SMapPosition{uint16_t(tileX), uint16_t(tileY), 0};
    MarkReservedFootprint(1, tileX, tileY, heading);
    SetFlagBits(BuildingObjectFlag::FootprintReserved);
    CActive::RegisterId();
    PickVariant();
    STileRect r = FootprintAt(*this, tileX, tileY, heading);
    if (CarriesItsBuilding(*this))
        r = Join(r, LinkedFootprintAtReservation());
    ReportTerrainChanged(*this, r);
}

// Puts the building where it was let go and arms CarriedTick, which does nothing until the state
// is Falling. The altitude stored by BeginCarriage is replaced, since the fall ends on whatever
// lies under this point.
void CBuilding::StartFall(const SMapPosition& position, const SDirection& direction)
{
    SBuildingData& d = m_data;
    SetPosition(position, direction, 1);
    const int tileX = position.TileX();
    const int tileY = position.TileY();
    const int structure = IsPlaneTile(tileX, tileY) ? Planes().topHeight[0][TileIndex(tileX, tileY)] & 0x1FFF : 0;
    // The fall stops at the higher of ground and structure top, so a building dropped over a
    // structure ends on top of it.
    d.levelAltitude = std::max(GroundCorner(tileX, tileY), structure);
    d.state = BuildingState::Falling;
    // The timer counts the ticks fallen and sets the speed, so it has to start at zero.
    d.timer = 0;
    d.working = 1;
}

void CBuilding::CancelCarriage()
{
    SBuildingData& d = m_data;
    // The flag guards the unmarking, so a second call, or one with no reservation, only reaches
    // the release of the limit count.
    if (HasFlags(BuildingObjectFlag::FootprintReserved)) {
        MarkReservedFootprint(0, d.reservedTile.x, d.reservedTile.y, d.reservedHeading);
        ClearFlagBits(BuildingObjectFlag::FootprintReserved);
        STileRect r = FootprintAt(*this, d.reservedTile.x, d.reservedTile.y, d.reservedHeading);
        if (CarriesItsBuilding(*this))
            r = Join(r, LinkedFootprintAtReservation());
        ReportTerrainChanged(*this, r);
    }
    ReleaseLimitCount();
}

void CBuilding::Land(int tileX, int tileY, int heading)
{
    SBuildingData& d = m_data;
    if (HasFlags(BuildingObjectFlag::FootprintReserved)) {
        // Unmarks the stored reservation, not the tile passed in, as the two may differ.
        MarkReservedFootprint(0, d.reservedTile.x, d.reservedTile.y, d.reservedHeading);
        ClearFlagBits(BuildingObjectFlag::FootprintReserved);
    }
    // The reference held until the end keeps the building alive while the calls below place it and
    // clear what is under it.
    AddRef();
    // The carried kind gives way to the template's own before the tick handler is selected again.
    d.kind = GetTemplateKind();
    SelectTickHandler();
    if (HasFlags(ObjectFlag::MayRegenerate))
        SetFlagBits(ObjectFlag::Regenerating);
    SetFlagBits(BuildingObjectFlag::RefreshOffer);
    MarkStateFlags(0x08);
    SetCellPosition(tileX, tileY, 0, heading, 1);
    if (d.kind == eBuildingSupplyCenter)
        AddSupplyCarrier();
    ClearPiecesUnder(tileX, tileY, 0, heading);
    if (d.kind == eBuildingAirport && HasTemplateVariants())
        if (CBuilding* part = PlaceSecondPart(tileX, tileY, 0, heading, true))
            part->ClearPiecesUnder(part->GetTileX(), part->GetTileY(), 0, part->GetHeading());
    Release();
}

// Raises dust along the outer edge only: a side shared by two footprint tiles is skipped. A full 2
// x 2 footprint gives 8 effects, two for each tile.
void CBuilding::SpawnLandingDust(int tileX, int tileY, int layer, int heading)
{
    const int32_t effect = GetTemplateValue(BuildingValue::DustEffect);
    if (effect == -1)
        return;
    const uint32_t word = GetTypeFootprintWord(heading);
    struct SSide {
        int dx, dy; // the neighbour
        int px, py; // the point on the edge, 1/256 tile from the tile's corner
        int cx, cy; // the corner whose altitude it takes
        uint8_t heading;
    };
    // Headings run 256 to the full circle, so the four sides are 64 apart and each effect faces
    // outwards.
    static constexpr SSide kSides[] = {
        {0, -1, 128, 0, 0, 0, 0},
        {1, 0, 256, 128, 1, 0, 64},
        {0, 1, 128, 256, 0, 1, 128},
        {-1, 0, 0, 128, 0, 0, 192},
    };
    ForEachFootprintTile(word, tileX, tileY, [&](int x, int y, int) {
        if (layer == 0 && IsPlaneTile(x, y)) {
            // On the ground layer, tiles of classes 8 to 10 raise no dust.
            const int tileClass = int(Planes().tileWord[TileIndex(x, y)] & TileWord::kClassMask);
            if (tileClass >= 8 && tileClass <= 10)
                return;
        }
        for (const SSide& side : kSides) {
            if (InFootprint(word, tileX, tileY, x + side.dx, y + side.dy))
                continue;
            const int z = layer == 0 ? GroundCorner(x + side.cx, y + side.cy) : kUpperGround;
            // The low 13 bits of z hold the altitude and the layer is added above them in steps of
            // 8192, hence the mask.
            const SMapPosition at{uint16_t(x * 256 + side.px), uint16_t(y * 256 + side.py),
                                  uint16_t((z & 0x1FFF) + 8192 * layer)};
            ObjectServices::World().StartAnimatedEffect(effect, at, side.heading, GetVisibility());
        }
    });
}

// Each tick falls 7 units further than the one before. From 100 above a level of 0 the altitudes
// are 100, 93, 79, 58 and 30; the next would be -5, so the building is set on the level and
// destroyed. Landed means that the dust has been raised, which can be some ticks before the
// impact, so both states keep falling.
void CBuilding::CarriedTick()
{
    SBuildingData& d = m_data;
    if (d.state != BuildingState::Falling && d.state != BuildingState::Landed)
        return;
    const int fallen = d.timer;
    const int z = int(m_position.z & 0x1FFF) - kFallStep * fallen;
    SMapPosition at = m_position;
    if (d.levelAltitude < z) {
        d.timer = fallen + 1;
        // Only the altitude bits change; the bits above them are carried over.
        at.z = uint16_t((m_position.z & ~0x1FFF) | (z & 0x1FFF));
        SetPosition(at, GetDirection(), 3);
        // The timer has already been advanced, so the drop passed on is the distance of the coming
        // tick: what lies in the way is hit before the building reaches it.
        CrushAirUnits(kFallStep * d.timer);
        CrushObjectsBelow(kFallStep * d.timer, 0);
        if (z - d.levelAltitude <= kDustHeight && d.state != BuildingState::Landed) {
            SpawnLandingDust(GetTileX(), GetTileY(), 0, GetHeading());
            d.state = BuildingState::Landed;
        }
        return;
    }
    if (d.state != BuildingState::Landed) {
        SpawnLandingDust(GetTileX(), GetTileY(), 0, GetHeading());
        d.state = BuildingState::Landed;
    }
    // The last step is cut short at the level altitude, so the building never sinks below it.
    at.z = uint16_t((m_position.z & ~0x1FFF) | (d.levelAltitude & 0x1FFF));
    SetPosition(at, GetDirection(), 3);
    CrushAirUnits(kFallStep * fallen);
    CrushObjectsBelow(kFallStep * fallen, 1);
    d.working = 0;
    if (HasFlags(ObjectFlag::Placed))
        Kill(0, 0);
}

// Hits the units in the bands that the building fills or is about to fall through. At altitude 400
// over ground 50, d is (400 - 100) / 64 = 4; with a drop of 28 and a tile 128 high, a is 1 and h
// is 2, so bands 6, 5 and 4 are searched.
void CBuilding::CrushAirUnits(int drop)
{
    const int tileX = GetTileX();
    const int tileY = GetTileY();
    if (!IsPlaneTile(tileX, tileY))
        return;
    const int obstacle = Planes().groundHeight[TileIndex(tileX, tileY)] & 0x0FFF;
    const int d = (int(m_position.z & 0x1FFF) - 2 * obstacle) / kBandHeight;
    if (d < 1 || d > kHighestBand)
        return;
    // At least one band is searched however short the drop, and at most d + 1, which ends the
    // search at band 0.
    const int a = std::clamp(drop / kBandHeight, 1, d + 1);
    const IObjectMesh* mesh = GetMesh();
    // The hits may have effects that reach this building, so it holds a reference to itself until
    // the loop is done.
    AddRef();
    ForEachFootprintTile(GetTypeFootprintWord(GetHeading()), tileX, tileY, [&](int x, int y, int index) {
        if (!IsPlaneTile(x, y) || (Planes().flightMask[TileIndex(x, y)] & 0x7FFF) == 0)
            return;
        // The tile's height is capped so that d + h doesn't pass the highest band.
        const int h = std::min(mesh != nullptr ? mesh->GetTileHeight(index) / kBandHeight : 0, kHighestBand - d);
        for (int k = 0; k < a + h; ++k) {
            const int band = d + h - k;
            if (band < 0 || band > kHighestBand)
                continue;
            CMapObject* unit = nullptr;
            if (GetUnitOnTileMasked(x, y, band, &unit) && unit != nullptr)
                unit->Hit(nullptr, unit->GetPosition(), -1, kDestroyed, 0, 0, nullptr, 0);
            // The search hands out a reference, which is given back whether or not the unit was
            // hit.
            if (unit != nullptr)
                unit->Release();
        }
    });
    Release();
}

void CBuilding::CrushObjectsBelow(int drop, int force)
{
    const int bottom = int(m_position.z & 0x1FFF) - drop;
    AddRef();
    ForEachFootprintTile(GetTypeFootprintWord(GetHeading()), GetTileX(), GetTileY(), [&](int x, int y, int) {
        if (!IsPlaneTile(x, y))
            return;
        const int i = TileIndex(x, y);
        // Until the impact a tile is spared while the coming step stays at or above its top; force
        // skips this test, so on impact every footprint tile on the plane is searched.
        if (!force && bottom >= int(Planes().topHeight[0][i] & 0x1FFF))
            return;
        // A bridge tile is searched twice, so that something else found there after the first hit
        // is struck too.
        const int times = int(Planes().tileWord[i] & TileWord::kClassMask) == int(TileWord::kClassBridge) ? 2 : 1;
        for (int n = 0; n < times; ++n) {
            CMapObject* found = nullptr;
            // The building can find itself on its own tiles and must not be hit here; the
            // reference is still released below.
            if (FindTileObject(x, y, 0, &found) && found != nullptr && found != this)
                found->Hit(nullptr, found->GetPosition(), -1, kDestroyed, 0, 0, nullptr, 0);
            if (found != nullptr)
                found->Release();
        }
    });
    Release();
}
