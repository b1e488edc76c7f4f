// The commandable built-ins: each takes its receiver from the first word (the root ones have
// none) and answers 0, doing nothing, for a missing receiver; objects pass as guest handles.
#include "units/commandable/commandable_builtins.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/text/translation.h"
#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/designs/unit_design.h"
#include "objects/lines/object_lines.h"
#include "objects/sight/fog_planes.h"
#include "objects/system/object_creation.h"
#include "platform/x86/guest_handles.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "units/commandable/commandable.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "world/game/game_record.h"
#include "world/tiles/map_object_tiles.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// These ids nest by their bits: the unit ids from kMilitaryClass to kBuilderClass share the bits
// 0x300101, and kDeliveryLifterClass 0x24300101 holds all bits of kLifterClass 0x4300101. Likewise
// 0x201 of kPassiveClass is contained in both the train and the tunnel entrance id. They are
// compared through IsKind, not with ==.
constexpr CTypeMask kTrainClass = 0x100201;
constexpr CTypeMask kTunnelEntranceClass = 0x80201;
constexpr CTypeMask kPassiveClass = 0x201;
constexpr CTypeMask kMilitaryClass = 0x10300101;
constexpr CTypeMask kDeliveryLifterClass = 0x24300101;
constexpr CTypeMask kLifterClass = 0x4300101;
constexpr CTypeMask kSupplyCarrierClass = 0x700101;
constexpr CTypeMask kMineLayerClass = 0x1300101;
constexpr CTypeMask kRepairerClass = 0x2300101;
constexpr CTypeMask kBuilderClass = 0xb00101;
constexpr int32_t kEntryFlag = 0x40;     // a tunnel entrance whose entry point stands for it
constexpr int kEntryBuildingKind = 14;    // a building whose entry point stands for it
constexpr int kBuildingValue136 = 34;     // the building value a script test reads (byte 136)
// Set by MarkObject. The value equals CommandableFlag::ByteCommand in commandable.h, so look at
// both before changing either.
constexpr uint32_t kChangedFlag = 0x100;
// Bit 26 counted from 0 (1 << 26 = 0x4000000), the bit that the built-in IsFlag26Set reads.
constexpr uint32_t kCarriedFlag = 0x4000000;
// Height that SpaceDistanceToTile gives the target when the receiver is on layer 1, in place of a
// height read from the planes.
constexpr int kLayerOneHeight = 2048;

// Resolves a script word to an object. Word 0 and an absent handle table both give null, so
// callers need only one null test. The static_cast checks nothing at run time; the concrete class
// is established by the dynamic_cast in the helpers below.
CRefPersistent* ObjectOfWord(uint32_t word)
{
    CGuestHandles* handles = UnitScriptHandles();
    if (handles == nullptr || word == 0)
        return nullptr;
    return static_cast<CRefPersistent*>(handles->ObjectOf(word));
}

// A dynamic_cast of null is null, so a zero handle and an object of the wrong class look the same
// to a handler: both count as a missing argument.
CGameObject* ObjectArg(const SBuiltinCall& call, int index) { return dynamic_cast<CGameObject*>(ObjectOfWord(call.Word(index))); }
CActive* ActiveArg(const SBuiltinCall& call, int index) { return dynamic_cast<CActive*>(ObjectOfWord(call.Word(index))); }
CCommandable* CommandableArg(const SBuiltinCall& call, int index)
{
    return dynamic_cast<CCommandable*>(ObjectOfWord(call.Word(index)));
}

// Accepts null and answers false, which lets the handlers pass an unchecked argument straight in.
bool Is(CGameObject* object, CTypeMask kind) { return object != nullptr && IsKind(object->GetClassId(), kind); }

// The class test comes first, so the flags value is read only from an object that is a tunnel
// entrance, never through a null pointer.
bool IsEntryTunnel(CGameObject* object)
{
    return Is(object, kTunnelEntranceClass) && (object->GetTemplateValue(LineValue::Flags) & kEntryFlag) != 0;
}

// Takes the movement word from the unit's template, extracts its class and asks whether that is an
// air class. Null and non-units give false, so a caller wanting ground units must test for
// ClassId::Unit as well.
bool IsFlyingUnit(CGameObject* object)
{
    return Is(object, ClassId::Unit) && MovementWord::IsAirClass(MovementWord::Class(object->GetTemplateValue(UnitValue::Movement)));
}

// The object's position, or the entry point that stands for an entry building or tunnel.
SMapPosition ReferencePosition(CGameObject* object)
{
    const bool entryBuilding =
        Is(object, ClassId::Building) && object->GetTemplateValue(LineValue::BuildingKind) == kEntryBuildingKind;
    if (entryBuilding || IsEntryTunnel(object)) {
        // If the object is no CMapObject it has no entry point to ask for, and control falls
        // through to the plain position below.
        if (auto* shape = dynamic_cast<CMapObject*>(object)) {
            // The point starts as a copy of the object's position, so the object itself is not
            // moved by what GetEntryPoint writes. The heading is required by the call but dropped
            // here.
            SMapPosition point = object->GetPosition();
            int heading = 0;
            shape->GetEntryPoint(&point, &heading);
            return point;
        }
    }
    return object->GetPosition();
}

// The parameters are int, so two uint16_t coordinates are widened before the subtraction and a
// negative difference does not wrap.
int Diff(int a, int b) { return std::abs(a - b); }
// The top three bits of the 16-bit z word are the layer, the low 13 the height. For example 0x1FFF
// >> 13 is 0 while 0x2100 >> 13 is 1, so these two lie on different layers although their z words
// are close.
bool SameLayer(uint16_t a, uint16_t b) { return (a >> 13) == (b >> 13); }

// The world the receiver acts in: its owner's, else the current one.
CWorld* WorldOf(CGameObject* object)
{
    CWorldPlayer* owner = object != nullptr ? object->GetOwner() : nullptr;
    if (owner != nullptr)
        if (CWorld* world = ObjectServices::World().GetPlayerWorld(owner))
            return world;
    // Reached for a null object, an object without owner, and an owner for whom no world is found.
    // The result can itself be null, which BoundsOf checks.
    return CurrentWorld();
}

// The zero defaults matter: without a world the rectangle stays empty, and IsValidPosition then
// rejects all coordinates.
struct SMapBounds {
    int left = 0, top = 0, right = 0, bottom = 0, border = 0;
    int32_t play[4] = {}; // left, top, right, bottom of the play area
};

SMapBounds BoundsOf(CGameObject* receiver)
{
    SMapBounds b;
    if (CWorld* world = WorldOf(receiver)) {
        b.left = world->rect.left;
        b.top = world->rect.top;
        b.right = world->rect.right;
        b.bottom = world->rect.bottom;
        b.border = world->margin;
        if (world->missionScript)
            world->missionScript->GetGameRect(b.play);
    }
    return b;
}

// A valid position: inside the world rectangle, layer 0 or 1.
bool IsValidPosition(CGameObject* receiver, int x, int y, int layer)
{
    // The layer is checked before the world is looked up, so a bad layer is refused whatever the
    // world's size.
    if (layer < 0 || layer > 1)
        return false;
    const SMapBounds b = BoundsOf(receiver);
    // Left and top are inside, right and bottom are outside. With left 0 and right 128, x = 127
    // passes and x = 128 fails.
    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

// -1 stands for no owner or no object; IsHidden relies on it to treat such a receiver as seeing
// nothing.
int PlayerNumberOf(CGameObject* object)
{
    return object != nullptr && object->GetOwner() != nullptr ? ActiveServices::Get().GetPlayerNumber(object->GetOwner()) : -1;
}

// A bit mask rather than a number, so here no owner is 0 and not -1.
uint16_t PlayerBitOf(CGameObject* object)
{
    return object != nullptr && object->GetOwner() != nullptr ? ActiveServices::Get().GetPlayerBit(object->GetOwner()) : 0;
}

// Whether the 4 x 4-tile cell of the tile is hidden from the receiver's player on the layer.
bool IsHidden(CGameObject* receiver, int x, int y, int layer)
{
    const int player = PlayerNumberOf(receiver);
    // Each player has one bit in the fog word, so a number outside 0..15 has no bit to read, and
    // shifting by -1 would be undefined. Such a receiver is told that the tile is hidden.
    if (player < 0 || player > 15)
        return true;
    // A set bit means hidden. Shifting by 2 turns tiles into cells: tile (13, 6) lies in cell (3,
    // 1), and player 2 is answered by bit 2 of that cell's word.
    return ((GetFogWord(layer, x >> 2, y >> 2) >> player) & 1) != 0;
}

// The position of O that a distance from U measures to: O's own (or its nearest footprint tile's
// centre, with O's z word) and whether it was a footprint tile.
SMapPosition NearestPoint(CGameObject* u, CGameObject* o, bool footprint)
{
    SMapPosition at = o->GetPosition();
    auto* shape = dynamic_cast<CMapObject*>(o);
    // Three cases keep the object's own position: the caller wants no footprint, the object is no
    // map object, or it covers a single tile and has no nearer one to offer.
    if (!footprint || shape == nullptr || shape->GetSingleTile() != 0)
        return at;
    int tx = 0;
    int ty = 0;
    // Nearest is judged from the tile of u, so the chosen point changes as u moves around a large
    // object. Both objects must be non-null here; DistanceTo ensures that.
    NearestFootprintTile(*shape, u->GetTileX(), u->GetTileY(), &tx, &ty);
    // Tile numbers become position units again, so callers can use the result like an ordinary
    // position. Only x and y are replaced; z, and with it the layer, stays that of the object.
    at.x = uint16_t(TileCentre(tx));
    at.y = uint16_t(TileCentre(ty));
    return at;
}

// Measures in whole tiles, taking the tile of the point that NearestPoint chose.
int TileDistance(CGameObject* u, CGameObject* o, bool footprint)
{
    const SMapPosition at = NearestPoint(u, o, footprint);
    return PlaneEstimate(Diff(u->GetTileX(), at.TileX()), Diff(u->GetTileY(), at.TileY()));
}

// Measures in position units and ignores z, so layer and height do not count.
int PlaneDistance(CGameObject* u, CGameObject* o, bool footprint)
{
    const SMapPosition at = NearestPoint(u, o, footprint);
    return PlaneEstimate(Diff(u->GetPosition().x, at.x), Diff(u->GetPosition().y, at.y));
}

int SpaceDistance(CGameObject* u, CGameObject* o, bool footprint)
{
    const SMapPosition& own = u->GetPosition();
    const SMapPosition at = NearestPoint(u, o, footprint);
    // Across layers the z words differ by their layer bits, which are no height. The vertical part
    // is therefore left out and only the plane distance counts.
    if (!SameLayer(own.z, at.z))
        return PlaneEstimate(Diff(own.x, at.x), Diff(own.y, at.y));
    return SpaceEstimate(Diff(own.x, at.x), Diff(own.y, at.y), Diff(own.z, at.z));
}

int SpaceDistanceToTile(CGameObject* u, int x, int y)
{
    const SMapPosition& own = u->GetPosition();
    const int cx = TileCentre(x);
    const int cy = TileCentre(y);
    // The height planes may be indexed only for a tile that exists. For any other tile the answer
    // is the plane distance to where its centre would be, not 0.
    if (!IsValidPosition(u, x, y, 0) || !IsPlaneTile(x, y))
        return PlaneEstimate(Diff(own.x, cx), Diff(own.y, cy));
    int height = kLayerOneHeight;
    if (own.Layer() != 1) {
        const SWorldPlanes& p = Planes();
        // The target lies on the surface: the higher of ground and water. With ground 300 and
        // water 450 the height is 450. The masks strip the bits that are not part of the height
        // before the two are compared.
        height = std::max(int(p.groundHeight[TileIndex(x, y)] & 0x1FFF), int(p.waterHeight[TileIndex(x, y)] & kWaterLevelMask));
    }
    return SpaceEstimate(Diff(own.x, cx), Diff(own.y, cy), Diff(own.z, height));
}

uint32_t ResultOf(bool value) { return value ? 1u : 0u; }

// Runs f only on a receiver that exists and converts its result to a script word. A negative
// result wraps: -1 reaches the script as 0xFFFFFFFF, distinct from the 0 of a missing receiver.
template <class F>
uint32_t OnObject(const SBuiltinCall& call, F f)
{
    CGameObject* object = ObjectArg(call, 0);
    return object != nullptr ? uint32_t(f(object)) : 0;
}

// Distance built-ins: the receiver and a second object.
template <int (*Distance)(CGameObject*, CGameObject*, bool), bool Footprint>
uint32_t DistanceTo(SBuiltinCall& call)
{
    // The measure and the footprint choice are template arguments, so one body serves six table
    // rows. A 0 can mean a missing object as well as no distance.
    CGameObject* u = ObjectArg(call, 0);
    CGameObject* o = ObjectArg(call, 1);
    return u != nullptr && o != nullptr ? uint32_t(Distance(u, o, Footprint)) : 0;
}

template <CTypeMask Kind>
uint32_t KindTest(SBuiltinCall& call)
{
    return ResultOf(Is(ObjectArg(call, 0), Kind));
}

uint32_t RootDistance(SBuiltinCall& call)
{
    // No receiver: words 0 and 1 are the first point, 2 and 3 the second. From (2, 3) to (10, 7)
    // the differences are 8 and 4, giving 8 + 4 / 2 = 10.
    return uint32_t(PlaneEstimate(Diff(call.Int(0), call.Int(2)), Diff(call.Int(1), call.Int(3))));
}

uint32_t HighestPlayer(SBuiltinCall&)
{
    // Yields the highest occupied slot, not a count: with slots 0 and 3 filled the answer is 3.
    // With no player at all the script receives -1 as 0xFFFFFFFF.
    int highest = -1;
    for (int i = 0; i < kPlayerSlots; ++i)
        if (GameRecord().players[i] != nullptr)
            highest = i;
    return uint32_t(highest);
}

template <int Part>
uint32_t Location(SBuiltinCall& call)
{
    CGameObject* object = ObjectArg(call, 0);
    if (object == nullptr)
        return 0;
    // Goes through ReferencePosition, so for an entry building or entry tunnel the script gets the
    // tile and layer of the entry point.
    const SMapPosition at = ReferencePosition(object);
    return uint32_t(Part == 0 ? at.Layer() : Part == 1 ? at.TileY() : at.TileX());
}

uint32_t GetUnitName(SBuiltinCall& call)
{
    CCommandable* unit = CommandableArg(call, 0);
    if (unit == nullptr || call.memory == nullptr)
        return 0;
    // The name is held as wide text, while script memory takes narrow text, hence the conversion
    // before StoreText. The script receives what StoreText returns.
    CRefString narrow;
    unit->GetName().ToNarrow(narrow);
    return call.memory->StoreText(narrow.View());
}

uint32_t SetUnitName(SBuiltinCall& call)
{
    CCommandable* unit = CommandableArg(call, 0);
    std::string text;
    // Text that cannot be read leaves the old name untouched, whereas readable but empty text goes
    // on and restores a default name.
    if (unit == nullptr || call.memory == nullptr || !call.memory->ReadText(call.Word(1), text))
        return 0;
    CRefWString name;
    if (!text.empty()) {
        // The text is first tried as a translation key. Only when nothing is found is it taken
        // literally as the name.
        if (FindTranslation(name, text.c_str()) == 0)
            name = ToWideString(text.c_str());
    } else if (unit->GetDesignNumber() != -1) {
        // Empty text with a design number takes the name of the owner's design; -1 means the unit
        // has no design number.
        UnitPlayerServices::Get().GetDesignName(unit->GetOwner(), unit->GetDesignNumber(), &name);
    }
    // Second fallback, for a unit without design number and also for a design lookup that left the
    // name empty. The type's name is then asked for through a temporary design built from the
    // unit.
    if (text.empty() && name.IsEmpty()) {
        const CUnitDesign design(unit);
        CreationServices::Get().GetTypeName(&name, design);
    }
    unit->SetName(name);
    return 0;
}

uint32_t ResourceAt(SBuiltinCall& call, bool test)
{
    CGameObject* u = ObjectArg(call, 0);
    const int x = call.Int(1);
    const int y = call.Int(2);
    const int layer = call.Int(3);
    // The order of tests matters: the tile is known to be valid before the fog word and the
    // resource plane are indexed. A tile hidden from the receiver's player reads as 0, the same as
    // one without resources, so a script cannot tell the two apart.
    if (u == nullptr || layer != 0 || !IsValidPosition(u, x, y, layer) || !IsPlaneTile(x, y) || IsHidden(u, x, y, layer))
        return 0;
    const int value = Planes().resources[TileIndex(x, y)];
    return test ? ResultOf(value > 0) : uint32_t(value);
}

struct SEntry {
    int index;
    BuiltinHandler handler;
};

// Each row carries its own index, looked up from script type and name, so the order of rows has no
// effect. A new built-in needs only a row here; BindCommandableBuiltins picks it up for both
// binding and unbinding.
const SEntry kEntries[] = {
    {BuiltinIndex(EScriptType::Root, "Distance"), &RootDistance},
    {BuiltinIndex(EScriptType::Root, "GetMaxPlayerNum"), &HighestPlayer},
    {BuiltinIndex(EScriptType::Root, "GetLocationZ"), &Location<0>},
    {BuiltinIndex(EScriptType::Root, "GetLocationY"), &Location<1>},
    {BuiltinIndex(EScriptType::Root, "GetLocationX"), &Location<2>},
    {BuiltinIndex(EScriptType::Object, "MarkObject"),
     [](SBuiltinCall& call) -> uint32_t {
         if (CGameObject* object = ObjectArg(call, 0))
             object->SetFlagBits(kChangedFlag);
         return 0;
     }},
    {BuiltinIndex(EScriptType::Cmd, "HasLinkedObject"),
     [](SBuiltinCall& call) -> uint32_t {
         // The linked object belongs to CUnit, so a commandable that is no unit answers 0 here, as
         // does a missing receiver.
         auto* unit = dynamic_cast<CUnit*>(ActiveArg(call, 0));
         return ResultOf(unit != nullptr && unit->GetLinkedObject() != nullptr);
     }},
    {BuiltinIndex(EScriptType::Cmd, "GetUnitName"), &GetUnitName},
    {BuiltinIndex(EScriptType::Cmd, "SetUnitName"), &SetUnitName},
    {BuiltinIndex(EScriptType::Cmd, "GetBuildingKind"),
     [](SBuiltinCall& call) -> uint32_t {
         CGameObject* o = ObjectArg(call, 0);
         return Is(o, ClassId::Building) ? uint32_t(o->GetTemplateValue(kBuildingValue136)) : 0;
     }},
    {BuiltinIndex(EScriptType::Cmd, "GetBuildingState"),
     [](SBuiltinCall& call) -> uint32_t {
         CGameObject* o = ObjectArg(call, 0);
         return Is(o, ClassId::Building) ? uint32_t(o->GetTemplateValue(LineValue::BuildingKind)) : 0;
     }},
    {BuiltinIndex(EScriptType::Cmd, "IsPlayerPresent"),
     [](SBuiltinCall& call) -> uint32_t {
         const int index = call.Int(0);
         // Word 0 is a player number and not a handle. The range is tested before the array is
         // indexed.
         return ResultOf(index >= 0 && index <= 15 && GameRecord().players[index] != nullptr);
     }},
    {BuiltinIndex(EScriptType::Cmd, "IsFlag26Set"),
     [](SBuiltinCall& call) -> uint32_t {
         // Returns the masked bit itself, so a set flag reaches the script as 0x4000000 and not as
         // 1.
         return OnObject(call, [](CGameObject* o) { return o->GetFlags() & kCarriedFlag; });
     }},
    {BuiltinIndex(EScriptType::Cmd, "GetDirection"),
     [](SBuiltinCall& call) -> uint32_t {
         // Only the low byte passes, so the script sees a heading of 0..255.
         return OnObject(call, [](CGameObject* o) { return o->GetHeading() & 0xFF; });
     }},
    {BuiltinIndex(EScriptType::Cmd, "GetLayerDistanceTo"), &DistanceTo<&SpaceDistance, true>},
    {BuiltinIndex(EScriptType::Cmd, "GetPointDistanceTo"), &DistanceTo<&PlaneDistance, true>},
    {BuiltinIndex(EScriptType::Cmd, "GetTileDistanceToFound"), &DistanceTo<&TileDistance, true>},
    {BuiltinIndex(EScriptType::Cmd, "GetDistanceInLayer"), &DistanceTo<&SpaceDistance, false>},
    {BuiltinIndex(EScriptType::Cmd, "GetDistanceTo"), &DistanceTo<&PlaneDistance, false>},
    {BuiltinIndex(EScriptType::Cmd, "GetTileDistanceTo"), &DistanceTo<&TileDistance, false>},
    {BuiltinIndex(EScriptType::Cmd, "GetDistanceToPointZ"),
     [](SBuiltinCall& call) -> uint32_t {
         CGameObject* u = ObjectArg(call, 0);
         return u != nullptr ? uint32_t(SpaceDistanceToTile(u, call.Int(1), call.Int(2))) : 0;
     }},
    {BuiltinIndex(EScriptType::Cmd, "GetDistanceToPoint"),
     [](SBuiltinCall& call) -> uint32_t {
         CGameObject* u = ObjectArg(call, 0);
         if (u == nullptr)
             return 0;
         // The script passes a tile, but the result is in position units, measured to the tile's
         // centre. The tile is not checked against the world.
         return uint32_t(PlaneEstimate(Diff(u->GetPosition().x, TileCentre(call.Int(1))),
                                       Diff(u->GetPosition().y, TileCentre(call.Int(2)))));
     }},
    {BuiltinIndex(EScriptType::Cmd, "GetTileDistanceToPoint"),
     [](SBuiltinCall& call) -> uint32_t {
         CGameObject* u = ObjectArg(call, 0);
         // Tile numbers on both sides, so the result is in tiles, unlike the built-in above.
         return u != nullptr ? uint32_t(PlaneEstimate(Diff(u->GetTileX(), call.Int(1)), Diff(u->GetTileY(), call.Int(2)))) : 0;
     }},
    {BuiltinIndex(EScriptType::Cmd, "GetResourceAt"),
     [](SBuiltinCall& call) -> uint32_t { return ResourceAt(call, false); }},
    {BuiltinIndex(EScriptType::Cmd, "HasResourceAt"),
     [](SBuiltinCall& call) -> uint32_t { return ResourceAt(call, true); }},
    {BuiltinIndex(EScriptType::Cmd, "IsPointVisible"),
     [](SBuiltinCall& call) -> uint32_t {
         CGameObject* u = ObjectArg(call, 0);
         const int x = call.Int(1);
         const int y = call.Int(2);
         const int layer = call.Int(3);
         if (u == nullptr || !IsValidPosition(u, x, y, layer))
             return 0;
         return ResultOf(IsHidden(u, x, y, layer));
     }},
    {BuiltinIndex(EScriptType::Cmd, "GetOwnerSideColor"),
     [](SBuiltinCall& call) -> uint32_t { return OnObject(call, [](CGameObject* o) { return PlayerNumberOf(o); }); }},
    {BuiltinIndex(EScriptType::Cmd, "GetPaintColor"),
     [](SBuiltinCall& call) -> uint32_t {
         CActive* a = ActiveArg(call, 0);
         if (a == nullptr)
             return 0;
         // Colour 255 means the object has none of its own and takes its owner's player number.
         // Without an owner that number is -1, which the script sees as 0xFFFFFFFF.
         return uint32_t(a->GetColour() != 255 ? a->GetColour() : PlayerNumberOf(a));
     }},
    {BuiltinIndex(EScriptType::Cmd, "IsIdle"),
     [](SBuiltinCall& call) -> uint32_t {
         CCommandable* c = CommandableArg(call, 0);
         // Looks only at the pending order slot. TakeOrder empties that slot, so the answer can be
         // 1 while the object's state is still something other than Idle.
         return c != nullptr ? ResultOf(c->GetOrder().command == OrderNumber::None) : 0;
     }},
    {BuiltinIndex(EScriptType::Cmd, "IsInGroup"),
     [](SBuiltinCall& call) -> uint32_t {
         CCommandable* c = CommandableArg(call, 0);
         return c != nullptr ? ResultOf(c->GetState() == CommandableState::Waiting) : 0;
     }},
    {BuiltinIndex(EScriptType::Cmd, "SetOrderCommand"),
     [](SBuiltinCall& call) -> uint32_t {
         // Only fills the pending slot; the waiting begins when the state handler applies the
         // order. The value is cut to 16 bits, so 70000 would arrive as 4464.
         if (CCommandable* c = CommandableArg(call, 0))
             c->SetOrderArg4(OrderNumber::Wait, int16_t(call.Int(1)));
         return 0;
     }},
    {BuiltinIndex(EScriptType::Cmd, "IsTrain"), &KindTest<kTrainClass>},
    {BuiltinIndex(EScriptType::Cmd, "IsSpecialPassive"),
     [](SBuiltinCall& call) -> uint32_t { return ResultOf(IsEntryTunnel(ObjectArg(call, 0))); }},
    {BuiltinIndex(EScriptType::Cmd, "IsPassive"), &KindTest<kPassiveClass>},
    {BuiltinIndex(EScriptType::Cmd, "IsUnitClassA"), &KindTest<kMilitaryClass>},
    {BuiltinIndex(EScriptType::Cmd, "IsLinkedUnit"), &KindTest<ClassId::LinkedUnit>},
    {BuiltinIndex(EScriptType::Cmd, "IsUnitClassB"), &KindTest<kDeliveryLifterClass>},
    {BuiltinIndex(EScriptType::Cmd, "IsUnitType10"), &KindTest<kLifterClass>},
    {BuiltinIndex(EScriptType::Cmd, "IsUnitType5"), &KindTest<kSupplyCarrierClass>},
    {BuiltinIndex(EScriptType::Cmd, "IsUnitType3"), &KindTest<kMineLayerClass>},
    {BuiltinIndex(EScriptType::Cmd, "IsUnitType4"), &KindTest<kRepairerClass>},
    {BuiltinIndex(EScriptType::Cmd, "IsBuilderUnit"), &KindTest<kBuilderClass>},
    {BuiltinIndex(EScriptType::Cmd, "IsMobileUnit"),
     [](SBuiltinCall& call) -> uint32_t { return ResultOf(IsFlyingUnit(ObjectArg(call, 0))); }},
    {BuiltinIndex(EScriptType::Cmd, "IsStaticUnit"),
     [](SBuiltinCall& call) -> uint32_t {
         CGameObject* o = ObjectArg(call, 0);
         // The unit test is needed beside the negation, because IsFlyingUnit is also false for
         // buildings and for null.
         return ResultOf(Is(o, ClassId::Unit) && !IsFlyingUnit(o));
     }},
    {BuiltinIndex(EScriptType::Cmd, "IsGroundObject"),
     [](SBuiltinCall& call) -> uint32_t {
         CGameObject* o = ObjectArg(call, 0);
         return ResultOf((Is(o, ClassId::Unit) && !IsFlyingUnit(o)) || Is(o, ClassId::Building) || Is(o, kPassiveClass));
     }},
    {BuiltinIndex(EScriptType::Cmd, "IsBuilding"), &KindTest<ClassId::Building>},
    {BuiltinIndex(EScriptType::Cmd, "GetOwnerNumber"),
     [](SBuiltinCall& call) -> uint32_t {
         CActive* a = ActiveArg(call, 0);
         // A missing receiver gives -1 here, the same answer as an object without owner, so a
         // script does not mistake it for player 0.
         return a != nullptr ? uint32_t(PlayerNumberOf(a)) : uint32_t(-1);
     }},
    {BuiltinIndex(EScriptType::Cmd, "GetOwnerIFF"),
     [](SBuiltinCall& call) -> uint32_t {
         CActive* a = ActiveArg(call, 0);
         return a != nullptr ? PlayerBitOf(a) : 0;
     }},
};

} // namespace

// Approximates the straight-line distance without a square root: the larger part plus half the
// smaller, rounded down. For 8 and 6 it gives 8 + 3 = 11 where the exact value is 10. It never
// falls below the larger part, and signs do not matter.
int PlaneEstimate(int a, int b)
{
    a = std::abs(a);
    b = std::abs(b);
    return std::max(a, b) + std::min(a, b) / 2;
}

int SpaceEstimate(int a, int b, int c)
{
    int v[3] = {std::abs(a), std::abs(b), std::abs(c)};
    // Ascending order puts the largest part in v[2], so the weights 1, 1/2 and 1/4 follow size and
    // not axis. For 30, 100 and 40 the result is 100 + 20 + 7 = 127. With one part 0 it equals
    // PlaneEstimate of the other two.
    std::sort(v, v + 3);
    return v[2] + v[1] / 2 + v[0] / 4;
}

// Binding and unbinding walk the same table, so unbinding touches exactly the indices that binding
// filled.
void BindCommandableBuiltins(bool bind)
{
    for (const SEntry& entry : kEntries) {
        if (bind)
            BindBuiltin(entry.index, entry.handler);
        else
            UnbindBuiltin(entry.index);
    }
}
