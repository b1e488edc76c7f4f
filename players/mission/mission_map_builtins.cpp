/*
 * Carries out the mission script's calls that act on its world. The table at the end ties each
 * built-in's index to a handler, and the bind function registers or removes those rows. A handler
 * takes the mission object from the call's receiver, except in SelectUnit, which has none. It then
 * reads its arguments by position and either reports a refused call and returns 0 or passes the
 * work to the world, the world players, the map or the interface. Several indices share one
 * handler that branches on call.index, so the table and those branches must agree. The handlers
 * keep no state between calls.
 */
#include "players/mission/mission_map_builtins.h"

#include <functional>
#include <vector>

#include "objects/game_object.h"
#include "objects/map_object.h"
#include "objects/system/type_mask.h"
#include "platform/x86/guest_handles.h"
#include "players/mission/mission_builtin_frame.h"
#include "players/mission/mission_script.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_rows.h"
#include "script/script_error.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/missions/mission_manager.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"
#include "world/world_map.h"

namespace {

// The mission's world, or null (no receiver, or a mission without a world).
CWorld* WorldOf(const SBuiltinCall& call)
{
    // The receiver is looked up without a report, so a handler that must refuse a call without one
    // tests MissionReceiver itself; the null from here does not tell a missing receiver from a
    // missing world.
    CMissionScript* mission = MissionReceiver(call);
    return mission != nullptr ? mission->GetWorld() : nullptr;
}

// Gives a script the number it knows an object by, or 0 for a null object or when there is no
// handle table. The object goes in as its CRefPersistent base, the same base SelectUnit casts back
// to, so both directions must keep using that type.
uint32_t HandleOf(CGameObject* object)
{
    CGuestHandles* handles = MissionManagerHandles();
    return handles != nullptr && object != nullptr ? handles->HandleOf(static_cast<CRefPersistent*>(object)) : 0;
}

// --- weather -------------------------------------------------------------------------------------
// Each forwards its arguments unchanged; the weather clamps them. A mission without a world has
// no weather.

uint32_t Rain(SBuiltinCall& call)
{
    // Word 0 is the receiver, so the script's own arguments start at 1. A missing receiver is
    // reported with the arguments as they came, while a mission that merely has no world skips the
    // call without a report; both give 0.
    if (MissionReceiver(call) == nullptr) {
        FormatScriptErrorInt7(BuiltinName(call), call.Word(0), call.Int(1), call.Int(2), call.Int(3), call.Int(4),
                              call.Int(5), call.Int(6), call.Int(7));
        return 0;
    }
    if (CWorld* world = WorldOf(call)) {
        // Rain and Snow take the same seven arguments. Index 2201 adds rain, and the other index
        // bound to this handler falls to the else and adds snow.
        if (call.index == 2201)
            world->AddRain(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6), call.Int(7));
        else
            world->AddSnow(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6), call.Int(7));
    }
    return 0;
}

uint32_t Storm(SBuiltinCall& call)
{
    if (MissionReceiver(call) == nullptr) {
        FormatScriptErrorInt9(BuiltinName(call), call.Word(0), call.Int(1), call.Int(2), call.Int(3), call.Int(4),
                              call.Int(5), call.Int(6), call.Int(7), call.Int(8), call.Int(9));
        return 0;
    }
    if (CWorld* world = WorldOf(call))
        world->AddStorm(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6), call.Int(7),
                        call.Int(8), call.Int(9), nullptr);
    return 0;
}

// Direction and speed of the shower are drawn at random by the weather (-1).
uint32_t MeteorRain(SBuiltinCall& call)
{
    if (MissionReceiver(call) == nullptr) {
        FormatScriptErrorInt8(BuiltinName(call), call.Word(0), call.Int(1), call.Int(2), call.Int(3), call.Int(4),
                              call.Int(5), call.Int(6), call.Int(7), call.Int(8));
        return 0;
    }
    if (CWorld* world = WorldOf(call))
        world->AddMeteorRain(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6), call.Int(7),
                             call.Int(8), -1, -1, nullptr);
    return 0;
}

uint32_t Wind(SBuiltinCall& call)
{
    if (MissionReceiver(call) == nullptr) {
        FormatScriptErrorInt5(BuiltinName(call), call.Word(0), call.Int(1), call.Int(2), call.Int(3), call.Int(4),
                              call.Int(5));
        return 0;
    }
    if (CWorld* world = WorldOf(call))
        world->AddWind(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5));
    return 0;
}

uint32_t RemoveCloud(SBuiltinCall& call)
{
    if (MissionReceiver(call) == nullptr) {
        FormatScriptErrorInt2(BuiltinName(call), call.Word(0), call.Int(1), call.Int(2));
        return 0;
    }
    if (CWorld* world = WorldOf(call))
        world->RemoveCloud(call.Int(1), call.Int(2));
    return 0;
}

// Lighting (2195) and Meteor (2194): one strike at a tile centre.
uint32_t Strike(SBuiltinCall& call)
{
    if (MissionReceiver(call) == nullptr) {
        FormatScriptErrorInt3(BuiltinName(call), call.Word(0), call.Int(1), call.Int(2), call.Int(3));
        return 0;
    }
    if (CWorld* world = WorldOf(call)) {
        // Index 2195 strikes lightning and every other index drops a meteor. The table binds just
        // these two here, so a third built-in on this handler would need its own branch.
        if (call.index == 2195)
            world->StrikeLightning(call.Int(1), call.Int(2), call.Int(3));
        else
            world->DropMeteor(call.Int(1), call.Int(2), call.Int(3));
    }
    return 0;
}

// --- areas ---------------------------------------------------------------------------------------

struct SAreaArguments {
    // Kept at the script's full 32 bits so that CheckArea can see bits above the low 16;
    // AreaAction narrows it only after the check has passed.
    uint32_t mask;
    int32_t x, y, layer, radius;
};

// The checks every area action makes, in order; the world to act on, or null after the report.
CWorld* CheckArea(const SBuiltinCall& call, SAreaArguments* a, bool withPercent)
{
    *a = {call.Word(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5)};
    CMissionScript* mission = MissionReceiver(call);
    CWorld* world = mission != nullptr ? mission->GetWorld() : nullptr;
    // The tests run left to right and stop at the first failure, so world is known to be non-null
    // before its rectangle is read. A mask of 0xFFFF passes and 0x10000 is refused. The radius is
    // not tested, and argument 6 is looked at only when withPercent is set, since the other forms
    // need not carry a percent.
    const bool ok = mission != nullptr && (a->mask & ~0xFFFFu) == 0 && world != nullptr &&
                    world->rect.Contains(a->x, a->y) && (a->layer == 0 || a->layer == 1) &&
                    (!withPercent || (call.Int(6) >= 0 && call.Int(6) <= 100));
    if (ok)
        return world;
    // The report has to match the number of arguments the built-in takes, so the percent is added
    // only for the form that was checked for it. The values come from the structure, which was
    // filled before the checks and so holds them even on refusal.
    if (withPercent)
        FormatScriptErrorInt6(BuiltinName(call), call.Word(0), int32_t(a->mask), a->x, a->y, a->layer, a->radius,
                              call.Int(6));
    else
        FormatScriptErrorInt5(BuiltinName(call), call.Word(0), int32_t(a->mask), a->x, a->y, a->layer, a->radius);
    return nullptr;
}

// The cells an area visits, charged to the calling script as work.
uint64_t AreaWork(int32_t radius)
{
    // A radius of 10 gives 10 / 4 + 2 = 4 cells a side and 4 * 4 * 4 = 64 units of work; a radius
    // of 0 still costs 2 * 2 * 4 = 16, and a negative one costs nothing. The 64-bit type keeps the
    // square from overflowing for the largest 32-bit radius.
    const int64_t cells = radius < 0 ? 0 : radius / 4 + 2;
    return uint64_t(cells * cells * 4);
}

// Shared by the six area built-ins, which differ only in the CWorldPlayer function they end in. A
// refused call leaves before the work is set, so only calls that passed CheckArea are charged
// here.
uint32_t AreaAction(SBuiltinCall& call)
{
    SAreaArguments a;
    // DamageArea (2191) is the one form whose sixth argument is checked as a percent. The longer
    // ShowArea form (2189) also has a sixth argument, but hands it on unchecked.
    CWorld* world = CheckArea(call, &a, call.index == 2191);
    if (world == nullptr)
        return 0;
    const uint16_t mask = uint16_t(a.mask);
    switch (call.index) {
    case 2193:
        CWorldPlayer::KillArea(world, mask, a.x, a.y, a.layer, a.radius);
        break;
    case 2192:
        CWorldPlayer::ClearArea(world, mask, a.x, a.y, a.layer, a.radius);
        break;
    case 2191:
        CWorldPlayer::DamageArea(world, mask, a.x, a.y, a.layer, a.radius, call.Int(6));
        break;
    // The two ShowArea forms differ in the last value: 2190 has no argument for it and passes 0,
    // while 2189 passes the script's argument 6.
    case 2190:
        CWorldPlayer::ShowArea(world, mask, a.x, a.y, a.layer, a.radius, 0);
        break;
    case 2189:
        CWorldPlayer::ShowArea(world, mask, a.x, a.y, a.layer, a.radius, call.Int(6));
        break;
    case 2188:
        CWorldPlayer::HideArea(world, mask, a.x, a.y, a.layer, a.radius);
        break;
    default:
        break;
    }
    // The charge follows from the radius alone, whatever the number of objects that were found or
    // changed.
    call.work = AreaWork(a.radius);
    return 0;
}

// (x, y, layer, radius, mask): 1 when a live object of the masked players lies in the disc. Only
// the receiver is checked.
uint32_t IsUnitNearPoint(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    if (mission == nullptr) {
        FormatScriptErrorInt3(BuiltinName(call), call.Word(0), call.Int(1), call.Int(2), call.Int(3));
        return 0;
    }
    // The callback is handed lists of objects, and found stays set once any of them was not empty,
    // so a later empty list cannot undo an earlier hit.
    bool found = false;
    // The mask is the last argument here, not the first as in the area actions, and the cast drops
    // its upper half where CheckArea would refuse it: 0x10001 is searched as 1.
    CWorldPlayer::ForEachObjectInArea(
        mission->GetWorld(), uint16_t(call.Word(5)), call.Int(1), call.Int(2), call.Int(3), call.Int(4),
        [&found](std::vector<TRefPtr<CGameObject>>& listed) { found = found || !listed.empty(); });
    call.work = AreaWork(call.Int(4));
    return found ? 1 : 0;
}

// --- bounds, playable rectangle, view ------------------------------------------------------------

uint32_t Bound(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    if (mission == nullptr) {
        FormatScriptErrorNoArgs(BuiltinName(call), call.Word(0));
        return 0;
    }
    const CWorld* world = mission->GetWorld();
    if (world == nullptr)
        return 0;
    switch (call.index) {
    case 2184:
        return uint32_t(world->rect.left);
    case 2183:
        return uint32_t(world->rect.right);
    case 2182:
        return uint32_t(world->rect.top);
    // GetBottom has no case of its own and is answered here, so another index bound to this
    // handler would get the bottom edge too.
    default:
        return uint32_t(world->rect.bottom);
    }
}

// The four values are kept as given (a left above the right stays); only negatives are refused.
uint32_t SetGameRect(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    const int32_t l = call.Int(1), t = call.Int(2), r = call.Int(3), b = call.Int(4);
    if (mission == nullptr || l < 0 || t < 0 || r < 0 || b < 0) {
        FormatScriptErrorInt4(BuiltinName(call), call.Word(0), l, t, r, b);
        return 0;
    }
    // The rectangle is stored before the world map is told, so that the map finds the new values
    // if it reads them back from the mission. Without a world the values are still kept, and only
    // the notice is left out.
    mission->SetGameRect(l, t, r, b);
    if (mission->GetWorld() != nullptr)
        WorldMap().OnGameRectChanged(*mission->GetWorld());
    return 0;
}

uint32_t CallCamera(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    if (mission == nullptr) {
        FormatScriptErrorNoArgs(BuiltinName(call), call.Word(0));
        return 0;
    }
    IInterfaceServices& interface = *GameServices().interface;
    const int view = interface.CurrentViewIndex();
    // Only view indices 0 to 2 are accepted; with any other current view, or with no world to
    // show, the call does nothing and makes no report.
    if (view >= 0 && view <= 2 && mission->GetWorld() != nullptr)
        interface.ShowWorldInView(view, mission->GetWorld());
    return 0;
}

// --- markers -------------------------------------------------------------------------------------

uint32_t PointExist(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    if (mission == nullptr) {
        FormatScriptErrorInt(BuiltinName(call), call.Word(0), call.Int(1));
        return 0;
    }
    // FindMarker needs places to write its results, but only its return value matters here. A
    // marker that is not found is a plain 0 without a report, so a script can ask this before it
    // calls the GetPoint built-ins, which do report.
    int x = 0, y = 0, layer = 0, value = 0;
    const CWorld* world = mission->GetWorld();
    return world != nullptr && world->FindMarker(call.Word(1), &x, &y, &layer, &value) != 0 ? 1 : 0;
}

// GetPointX (2173), GetPointY (2172), GetPointZ (2171). A missing marker is reported and gives
// the middle of the world (X and Y) or 0 (Z).
uint32_t GetPoint(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    if (mission == nullptr) {
        FormatScriptErrorInt(BuiltinName(call), call.Word(0), call.Int(1));
        return 0;
    }
    const CWorld* world = mission->GetWorld();
    int x = 0, y = 0, layer = 0, value = 0;
    if (world == nullptr || world->FindMarker(call.Word(1), &x, &y, &layer, &value) == 0) {
        FormatScriptErrorInt(BuiltinName(call), call.Word(0), call.Int(1));
        // Z has no middle to fall back on, and without a world there is no rectangle to take one
        // from, so both cases give 0.
        if (world == nullptr || call.index == 2171)
            return 0;
        const STileRect& r = world->rect;
        // With left 0 and right 127 the X answer is 63, as the integer division drops the half.
        return uint32_t(call.index == 2173 ? (r.left + r.right) / 2 : (r.top + r.bottom) / 2);
    }
    switch (call.index) {
    case 2173:
        return uint32_t(x);
    case 2172:
        return uint32_t(y);
    default:
        // The marker's layer is brought down to 0 or 1, the two layer numbers that GetUnit and the
        // area built-ins accept.
        return layer != 0 ? 1 : 0;
    }
}

// --- objects on tiles and the selection ----------------------------------------------------------

// GetUnit (x, y) on layer 0 (2187) or (x, y, layer) (2186): the object standing on the tile.
uint32_t GetUnit(SBuiltinCall& call)
{
    const bool withLayer = call.index == 2186;
    // Argument 3 is read only for the form that has it; the shorter form fixes the layer at 0,
    // which then always passes the layer test below.
    const int32_t x = call.Int(1), y = call.Int(2), layer = withLayer ? call.Int(3) : 0;
    CMissionScript* mission = MissionReceiver(call);
    const CWorld* world = mission != nullptr ? mission->GetWorld() : nullptr;
    // The null tests come first because the rectangle is read through world. An empty tile is not
    // an error: it passes these checks and gives 0 further down without a report.
    if (mission == nullptr || world == nullptr || !world->rect.Contains(x, y) || (layer != 0 && layer != 1)) {
        if (withLayer)
            FormatScriptErrorInt3(BuiltinName(call), call.Word(0), x, y, layer);
        else
            FormatScriptErrorInt2(BuiltinName(call), call.Word(0), x, y);
        return 0;
    }
    CMapObject* found = nullptr;
    FindTileObjectInLayer(x, y, layer, &found);
    if (found == nullptr)
        return 0;
    // The script gets the address only; the world keeps the object alive.
    const uint32_t handle = HandleOf(found);
    // Gives back the reference that came with the lookup, after the handle was made, so that the
    // object is not used once this function has let go of it.
    found->Release();
    return handle;
}

// (unit, add), no receiver: adds a commandable unit to the local interface's selection, or makes
// it (none for null) the selection.
uint32_t SelectUnit(SBuiltinCall& call)
{
    CGuestHandles* handles = MissionManagerHandles();
    CGameObject* unit = nullptr;
    // With no receiver, word 0 is the unit's handle and word 1 the add switch. The dynamic_cast
    // leaves unit null when the handle names something other than a game object.
    if (handles != nullptr && call.Word(0) != 0)
        unit = dynamic_cast<CGameObject*>(static_cast<CRefPersistent*>(handles->ObjectOf(call.Word(0))));
    IGameInterface* interface = GameRecord().interface;
    const bool commandable = unit == nullptr || IsKind(unit->GetClassId(), 0x101);
    // A null unit is allowed only when the script passed 0 itself. The last test catches a
    // non-zero handle that led to no game object, which would otherwise clear the player's
    // selection.
    if (interface == nullptr || !commandable || (unit == nullptr && call.Word(0) != 0)) {
        FormatScriptErrorInt(BuiltinName(call), call.Word(0), call.Int(1));
        return 0;
    }
    // Adding needs a unit, so a null one goes to SelectObject whatever the add switch says.
    if (unit != nullptr && call.Int(1) != 0)
        interface->AddObjectToSelection(unit);
    else
        interface->SelectObject(unit);
    return 0;
}

// --- world map signs -----------------------------------------------------------------------------

uint32_t AddWorldMapSign(SBuiltinCall& call)
{
    // The world can be fetched ahead of the receiver test because WorldOf returns null for a
    // missing receiver; the test below then decides whether that is reported.
    CWorld* world = WorldOf(call);
    if (MissionReceiver(call) == nullptr) {
        FormatScriptErrorNoArgs(BuiltinName(call), call.Word(0));
        return 0;
    }
    if (world != nullptr)
        WorldMap().AddSign(*world, call.Int(1), call.Int(2), call.Int(4), call.Int(3), call.Int(5));
    return 0;
}

uint32_t RemoveWorldMapSign(SBuiltinCall& call)
{
    CWorld* world = WorldOf(call);
    if (MissionReceiver(call) == nullptr) {
        FormatScriptErrorNoArgs(BuiltinName(call), call.Word(0));
        return 0;
    }
    // Signs are removed directly from the world's own list, while adding them goes through the
    // world map object.
    if (world != nullptr)
        world->signs.RemoveSign(call.Int(1), call.Int(2), call.Int(3));
    return 0;
}

// One row of the table: a built-in's index and the handler that serves it.
struct SBinding {
    int index;
    BuiltinHandler handler;
};

// Indices are looked up by name while compiling. The extra 1 picks one of two built-ins that share
// a name, as with ShowArea and GetUnit. The handlers compare against literal numbers, so if the
// built-ins are renumbered, the rows follow by name but the cases in the handlers must be changed
// by hand.
constexpr SBinding kBindings[] = {
    {BuiltinIndex(EScriptType::Mission, "Rain"), &Rain},
    {BuiltinIndex(EScriptType::Mission, "Snow"), &Rain},
    {BuiltinIndex(EScriptType::Mission, "Storm"), &Storm},
    {BuiltinIndex(EScriptType::Mission, "MeteorRain"), &MeteorRain},
    {BuiltinIndex(EScriptType::Mission, "Wind"), &Wind},
    {BuiltinIndex(EScriptType::Mission, "RemoveCloud"), &RemoveCloud},
    {BuiltinIndex(EScriptType::Mission, "Lighting"), &Strike},
    {BuiltinIndex(EScriptType::Mission, "Meteor"), &Strike},
    {BuiltinIndex(EScriptType::Mission, "KillArea"), &AreaAction},
    {BuiltinIndex(EScriptType::Mission, "ClearArea"), &AreaAction},
    {BuiltinIndex(EScriptType::Mission, "DamageArea"), &AreaAction},
    {BuiltinIndex(EScriptType::Mission, "ShowArea", 1), &AreaAction},
    {BuiltinIndex(EScriptType::Mission, "ShowArea"), &AreaAction},
    {BuiltinIndex(EScriptType::Mission, "HideArea"), &AreaAction},
    {BuiltinIndex(EScriptType::Mission, "IsUnitNearPoint"), &IsUnitNearPoint},
    {BuiltinIndex(EScriptType::Mission, "GetLeft"), &Bound},
    {BuiltinIndex(EScriptType::Mission, "GetRight"), &Bound},
    {BuiltinIndex(EScriptType::Mission, "GetTop"), &Bound},
    {BuiltinIndex(EScriptType::Mission, "GetBottom"), &Bound},
    {BuiltinIndex(EScriptType::Mission, "SetGameRect"), &SetGameRect},
    {BuiltinIndex(EScriptType::Mission, "CallCamera"), &CallCamera},
    {BuiltinIndex(EScriptType::Mission, "PointExist"), &PointExist},
    {BuiltinIndex(EScriptType::Mission, "GetPointX"), &GetPoint},
    {BuiltinIndex(EScriptType::Mission, "GetPointY"), &GetPoint},
    {BuiltinIndex(EScriptType::Mission, "GetPointZ"), &GetPoint},
    {BuiltinIndex(EScriptType::Mission, "GetUnit", 1), &GetUnit},
    {BuiltinIndex(EScriptType::Mission, "GetUnit"), &GetUnit},
    {BuiltinIndex(EScriptType::Mission, "SelectUnit"), &SelectUnit},
    {BuiltinIndex(EScriptType::Mission, "AddWorldMapSign"), &AddWorldMapSign},
    {BuiltinIndex(EScriptType::Mission, "RemoveWorldMapSign"), &RemoveWorldMapSign},
};

} // namespace

// Binding and unbinding walk the same table, so a row added there is covered in both directions.
void BindMissionMapBuiltins(bool bind)
{
    for (const SBinding& b : kBindings) {
        if (bind)
            BindBuiltin(b.index, b.handler);
        else
            UnbindBuiltin(b.index);
    }
}
