/*
 * Works out how high an object stands on a tile and how it leans there. The tile class and the
 * kind of object select a height function; the pose code samples it at the object's centre and
 * four outline corners, derives height, pitch and roll, and then applies the sink or hover lift.
 * Bridges and upper layers bypass the sampling and give a level pose. Height functions write into
 * the point they are given, so code that needs several samples works on copies. The last function
 * passes marks to the world map after a chain of visibility tests.
 */
#include "world/tiles/ground_pose.h"

#include <cmath>

#include "core/containers/tables.h"
#include "objects/active/active_services.h"
#include "objects/map_object.h"
#include "objects/system/random_streams.h"
#include "world/game/game_record.h"
#include "world/terrain/terrain_height.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"

namespace {

constexpr int kHoverLift = 64;
constexpr int kSurfaceSink = 32;
constexpr int kRockingLimit = 16;
// A heading byte per radian (256 steps a turn).
constexpr double kAngleScale = 40.74486710170301;
// The unit record's surface switches: its passability words of terrain class 4 (tile class 8,
// shallow water) and class 5 (tile classes 9 and 10, deep water). A unit that may enter water
// stands on its surface there: switch A on classes 8 and 6, switch B on classes 9 and 10. Bit 12
// of its movement word (passable everywhere) acts as both.
constexpr int kSurfaceSwitchA = 37;
constexpr int kSurfaceSwitchB = 38;
constexpr int kUnitMovementWord = 43;
constexpr int32_t kSurfaceEverywhere = 0x1000;
// Passive flag word (template value 23): the deck lies on top of the mesh.
constexpr int kPassiveFlags = 23;
constexpr int32_t kDeckOnTop = 0x2;

int MovementKindOf(CMapObject& object) { return object.GetTemplateValue(TemplateValue::MovementKind); }

// Replaces the low 13 bits of z and keeps the three layer bits. The height comes back as passed
// in, not cut to 13 bits.
int SetHeightBits(SMapPosition& position, int height)
{
    position.z = uint16_t((position.z & 0xE000) | (height & 0x1FFF));
    return height;
}

// The angle is truncated towards zero and negative angles wrap into the byte, so -5 is stored as
// 251; readers that need the sign cast back to int8_t. Both arguments 0 give 0.
uint8_t AngleByte(int difference, int extent)
{
    return uint8_t(int(std::atan2(double(difference), double(extent)) * kAngleScale));
}

// The top of the bridge on a surface tile, or the surface height grid's value without one.
int BridgeTopOrSurface(int tileX, int tileY)
{
    CMapObject* bridge = nullptr;
    if (GetBridgeOnTile(tileX, tileY, 0, &bridge) && bridge != nullptr) {
        // The top is read before Release gives up the reference obtained from the lookup.
        const int top = GetObjectTopZ(*bridge);
        bridge->Release();
        return top;
    }
    return Planes().groundHeight[TileIndex(tileX, tileY)];
}

} // namespace

int MixedSurfaceHeight(SMapPosition& point)
{
    // Each sampler overwrites the z of its argument, so both get a copy and only the final height
    // reaches the point. Ground 500 and water 520 give max(500, 488) = 500.
    SMapPosition ground = point;
    SMapPosition second = point;
    const int height = std::max(SampleGroundHeight(ground), SampleWaterHeight(second) - kSurfaceSink);
    return SetHeightBits(point, height);
}

// Callers compare the returned pointer with SampleWaterHeight to decide on the surface sink. The
// mixed function has already taken the sink off the water height, so it must not be treated as
// water there.
HeightFunction ChooseHeightFunction(CMapObject& object, int tileClass)
{
    // Only the water classes and the mixed class 6 give anything but the ground.
    if (tileClass < 6 || tileClass == 7 || tileClass > 10)
        return &SampleGroundHeight;
    const CTypeMask classId = object.GetClassId();
    if (IsKind(classId, ClassId::Unit)) {
        const bool everywhere = (object.GetTemplateValue(kUnitMovementWord) & kSurfaceEverywhere) != 0;
        const bool switchA = everywhere || object.GetTemplateValue(kSurfaceSwitchA) != 0;
        const bool switchB = everywhere || object.GetTemplateValue(kSurfaceSwitchB) != 0;
        if ((switchA && tileClass == 8) || (switchB && (tileClass == 9 || tileClass == 10)))
            return &SampleWaterHeight;
        if (switchA && tileClass == 6)
            return &MixedSurfaceHeight;
        // A unit without the matching switch gets the ground height even on a water class.
        return &SampleGroundHeight;
    }
    if (IsKind(classId, ClassId::Mine) && tileClass >= 8 && tileClass <= 10)
        return &SampleWaterHeight;
    return &SampleGroundHeight;
}

int GroundHeightAt(int tileX, int tileY)
{
    if (!IsPlaneTile(tileX, tileY))
        return kFlatGround;
    SMapPosition centre{uint16_t(TileCentre(tileX)), uint16_t(TileCentre(tileY)), 0};
    // Class 14 counts as water here, whereas ChooseHeightFunction gives the ground for it.
    switch (Planes().tileWord[TileIndex(tileX, tileY)] & TileWord::kClassMask) {
    case TileWord::kClassBridge:
        return BridgeTopOrSurface(tileX, tileY);
    case 8:
    case 9:
    case 10:
    case 14:
        return SampleWaterHeight(centre);
    case 6:
        return MixedSurfaceHeight(centre);
    default:
        return SampleGroundHeight(centre);
    }
}

// The sink applies only to kind 1 on a pure water height, the lift to kind 2 on every path, flat
// ground and bridges included. On a water height of 400, kind 1 gets 368 and kind 2 gets 464.
int GroundHeightForObject(CMapObject& object, int tileX, int tileY, int upperLayer)
{
    const int kind = MovementKindOf(object);
    int height;
    if (upperLayer) {
        height = kFlatGround;
    } else if (!IsPlaneTile(tileX, tileY)) {
        height = kFlatGround;
    } else {
        const int tileClass = int(Planes().tileWord[TileIndex(tileX, tileY)] & TileWord::kClassMask);
        if (tileClass == int(TileWord::kClassBridge)) {
            height = BridgeTopOrSurface(tileX, tileY);
        } else {
            const HeightFunction f = ChooseHeightFunction(object, tileClass);
            SMapPosition centre{uint16_t(TileCentre(tileX)), uint16_t(TileCentre(tileY)), 0};
            height = f(centre);
            if (kind == 1 && f == &SampleWaterHeight)
                height -= kSurfaceSink;
        }
    }
    return kind == 2 ? height + kHoverLift : height;
}

int GetObjectTopZ(CMapObject& object)
{
    // The z word is used unmasked, so on an upper layer the result still contains the layer bits.
    int top = object.GetPosition().z;
    if (IsKind(object.GetClassId(), ClassId::Passive) && (object.GetTemplateValue(kPassiveFlags) & kDeckOnTop) &&
        object.GetMesh())
        top += object.GetMesh()->GetHeight();
    return top;
}

// Surface tiles other than bridges are sampled under the rotated outline; the rest take the level
// branch at the end. The tile and layer come from the position passed in, not from the object's
// own, so a pose can be computed for a place where the object does not stand.
int ComputeGroundPose(CMapObject& object, SMapPosition& position, SDirection& direction, bool handleSpecialGround,
                      bool heightOnly)
{
    const int tileX = position.x >> 8;
    const int tileY = position.y >> 8;
    const int layer = position.Layer();
    SWorldPlanes& planes = Planes();
    // The ground vertices under the object are read below: their load starts beside the tile
    // word's, which is needed first.
    __builtin_prefetch(&planes.groundHeight[TileIndex(tileX, tileY)]);
    const uint32_t word = planes.tileWord[TileIndex(tileX, tileY)];
    const int groundClass = int(TileWord::Class(word, layer));
    const int kind = MovementKindOf(object);
    int height;
    if (layer == 0 && groundClass != int(TileWord::kClassBridge)) {
        const HeightFunction f = ChooseHeightFunction(object, groundClass);
        // On the ground the five samples read the plane directly (the height is written into the
        // position below).
        const uint16_t* ground = f == &SampleGroundHeight ? planes.groundHeight : nullptr;
        const int h0 = ground ? SurfaceGroundHeight(ground, position.x, position.y) : f(position);
        const IObjectMesh* mesh = object.GetMesh();
        // Without a mesh all extents are 0, the four corners fall on the centre, and pitch and
        // roll come out as 0.
        const int e0 = mesh ? mesh->GetExtent(0) : 0;
        const int e2 = mesh ? mesh->GetExtent(1) : 0;
        const int e4 = mesh ? mesh->GetExtent(2) : 0;
        const int e6 = mesh ? mesh->GetExtent(3) : 0;
        const float s = SinTable[direction.heading];
        const float c = CosTable[direction.heading];
        // Rotates the outline by the heading. At heading 0 the corners are 0 = (-e0, -e4), 1 =
        // (e2, -e6), 2 = (e0, e4) and 3 = (-e2, e6), so 0 and 2 are opposite, as are 1 and 3.
        const int q0 = int(e4 * s - e0 * c);
        const int q1 = int(e4 * c + e2 * s);
        const int q2 = int(e6 * s + e2 * c);
        const int q3 = int(e6 * c - e0 * s);
        auto sample = [&](int dx, int dy) {
            SMapPosition corner{uint16_t(position.x + dx), uint16_t(position.y + dy), position.z};
            return ground ? SurfaceGroundHeight(ground, corner.x, corner.y) : f(corner);
        };
        int corners[4];
        corners[0] = sample(q0, -q1);
        corners[2] = sample(-q0, q1);
        corners[1] = sample(q2, -q3);
        corners[3] = sample(-q2, q3);
        // The highest corner, the first sampled (0, 2, 1, 3) winning among equals.
        int highest = 0;
        for (int k : {2, 1, 3})
            if (corners[k] > corners[highest])
                highest = k;
        // The largest of the centre and the two diagonal means, so the object rests on a ridge
        // under its middle instead of sinking into it.
        height = std::max({h0, (corners[0] + corners[2]) / 2, (corners[1] + corners[3]) / 2});
        if (!heightOnly) {
            const int* s4 = corners;
            int second;
            // The second corner is the higher of the two next to the highest one, so the pair
            // always forms an edge of the outline, never a diagonal.
            if (highest == 0 || highest == 2)
                second = s4[1] <= s4[3] ? 3 : 1;
            else
                second = s4[2] <= s4[0] ? 0 : 2;
            const int low = std::min(highest, second);
            const int high = std::max(highest, second);
            int pitch = 0;
            int roll = 0;
            // The slope is taken from this highest edge and the centre height. Across the edge it
            // is the edge's mean against the height, along the edge half the difference of its
            // ends. Corners 120, 110, 80, 90 with a centre of 100 give height 100, edge 0-1, pitch
            // 115 - 100 = 15 and roll (120 - 110) / 2 = 5.
            if (low == 0 && high == 1) {
                pitch = (s4[0] + s4[1]) / 2 - height;
                roll = (s4[0] - s4[1]) / 2;
            } else if (low == 0 && high == 3) {
                pitch = (s4[0] - s4[3]) / 2;
                roll = (s4[0] + s4[3]) / 2 - height;
            } else if (low == 1 && high == 2) {
                pitch = (s4[1] - s4[2]) / 2;
                roll = height - (s4[1] + s4[2]) / 2;
            } else {
                pitch = height - (s4[2] + s4[3]) / 2;
                roll = (s4[3] - s4[2]) / 2;
            }
            direction.tilt = AngleByte(pitch, e4);
            // Tilt is set for every kind, roll only for 1 and 3 here; kind 2 gets its roll at the
            // end. Kind 3 rocks during 8 of every 16 ticks, and bit 3 of the tile product decides
            // which half, so objects on different tiles need not move together.
            if (kind == 1) {
                direction.roll = AngleByte(roll, e0);
            } else if (kind == 3 && (((tileX * tileY) ^ int(GameRecord().tickCount)) & 8) == 0) {
                // Floating objects rock: the roll stays within 16 of the slope and takes one
                // random step.
                const int slope = int8_t(AngleByte(roll, e0));
                const int current = int8_t(direction.roll);
                int next = current;
                if (current - slope > kRockingLimit)
                    next = slope + kRockingLimit;
                else if (slope - current > kRockingLimit)
                    next = slope - kRockingLimit;
                // Random numbers from 0 to 32767 become 0 to 48. The chance of a step up shrinks
                // with the room left below slope + 16: on the slope itself q below 16 goes up, 16
                // to 31 down, and 32 or more stays. At the upper limit no step up is possible, at
                // the lower limit no step down.
                const int q = NextRandom() * 16 * 3 / 32767;
                if (q < int(int8_t(uint8_t(slope + kRockingLimit))) - next)
                    ++next;
                else if (q < 32)
                    --next;
                direction.roll = uint8_t(next);
            }
        }
        // Applied after the slope is computed, because pitch and roll are measured against the
        // bare surface height.
        if (kind == 1 && f == &SampleWaterHeight)
            height -= kSurfaceSink;
        else if (kind == 2)
            height += kHoverLift;
        SetHeightBits(position, height);
    } else {
        // A return of 0 here means nothing was computed; position and direction are untouched.
        if (!handleSpecialGround)
            return 0;
        if (layer > 0) {
            SetHeightBits(position, kFlatGround);
            height = kFlatGround;
        } else {
            height = BridgeTopOrSurface(tileX, tileY);
            SetHeightBits(position, height);
        }
        if (kind == 2)
            height += kHoverLift;
        if (!heightOnly)
            direction.tilt = direction.roll = 0;
    }
    // Comes last because it must replace the roll of 0 that the level branch writes.
    if (!heightOnly && kind == 2)
        direction.roll = uint8_t(object.GetHoverBank());
    return height;
}

void MarkOnWorldMap(CMapObject& object, int kind, int tileX, int tileY, int layer, int add)
{
    // An object without an owner has no player bit, uses colour 16 and skips the shown-players
    // filter below.
    CWorldPlayer* owner = object.GetOwner();
    const uint16_t ownerBit = owner ? ActiveServices::Get().GetPlayerBit(owner) : 0;
    const int colour = owner ? object.GetColour() : 16;
    IWorldMapServices& map = *WorldServices().worldMap;
    const uint16_t viewer = map.ViewerBit();
    if (!object.IsSeenBy(viewer))
        return;
    // Hidden areas are looked up in blocks of 4 x 4 tiles. Like the other tests, this one applies
    // to removing a mark as well as to adding it.
    if (map.IsAreaHidden(layer, tileX / 4, tileY / 4, viewer))
        return;
    if (owner && !(ownerBit & map.ShownPlayers()))
        return;
    CWorld* shown = map.ShownWorld();
    if (shown == nullptr || !shown->rect.Contains(tileX, tileY))
        return;
    map.MarkObject(kind, tileX, tileY, layer, ownerBit, colour, add);
}
