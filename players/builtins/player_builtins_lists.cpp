// Player built-ins over the player's own lists: script data and script units kept by the owner,
// counts of the world player's units and buildings, the n-th unit, and the hand-over of units and
// buildings to another player over the whole world or a disc of it.
#include "players/builtins/player_builtins.h"
#include "players/builtins/alive_unit_view.h"
#include "players/builtins/player_builtins_local.h"
#include "players/builtins/player_script_lists.h"

#include "objects/active/active.h"
#include "objects/lines/object_lines.h"
#include "objects/system/type_mask.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_rows.h"
#include "script/script_error.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <vector>

using namespace playerbuiltins;

namespace {

constexpr CTypeMask kUnitClass = ClassId::Unit;
constexpr CTypeMask kBuildingClass = ClassId::Building;
// An object of this mask is left out of the disc count in GetNumberOfUnits even when it passes
// kUnitClass.
constexpr CTypeMask kUncountedUnitClass = 0x24300101;

bool IsOfClass(CGameObject* object, CTypeMask mask) { return object != nullptr && IsKind(object->GetClassId(), mask); }

uint32_t SetScriptData(SBuiltinCall& call)
{
    // Values are kept on the owner, so all world players of one CPlayer share them.
    CPlayer* owner = OwnerOf(call);
    if (owner == nullptr) {
        FormatScriptErrorInt2("SetScriptData", 0, call.Int(1), call.Int(2));
        return 0;
    }
    SetPlayerScriptData(*owner, call.Int(1), call.Int(2));
    return 0;
}

uint32_t GetScriptData(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOf(call);
    if (owner == nullptr) {
        FormatScriptErrorInt("GetScriptData", 0, call.Int(1));
        return 0;
    }
    return uint32_t(GetPlayerScriptData(*owner, call.Int(1)));
}

// (index, unit[, keep]): stores; (index): reads. All three report under one name.
uint32_t ScriptUnit(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOf(call);
    if (owner == nullptr) {
        FormatScriptErrorInt("GetScriptUnit", 0, call.Int(1));
        return 0;
    }
    // Index 1240 is the reading form; it has no unit argument, so it must return before word 2 is
    // read.
    if (call.index == 1240)
        return HandleOf(GetPlayerScriptUnit(*owner, call.Int(1)));
    // Only index 1241 passes the keep argument; the other storing form counts as keep 0.
    const int32_t keep = call.index == 1241 ? call.Int(3) : 0;
    SetPlayerScriptUnit(*owner, call.Int(1), GameObjectAt(call, 2), keep);
    return 0;
}

// The map cells of the world's rectangle, column by column, that hold objects of the player.
template <class F>
void ForEachPlayerObjectInWorld(CWorld& world, uint16_t playerBit, F&& f)
{
    const STileRect& rect = world.rect;
    // The low edge rounds down and the high edge up, so partly covered cells are visited: a
    // rectangle from 6 to 17 gives cells 1 to 4, which hold tiles 4 to 19.
    for (int cx = rect.left / 4; cx < (rect.right + 3) / 4; ++cx)
        for (int cy = rect.top / 4; cy < (rect.bottom + 3) / 4; ++cy) {
            // Cells beyond the grid are skipped before CellIndex addresses the mask plane with
            // them.
            if (cx < 0 || cy < 0 || cx >= kCellGridSize || cy >= kCellGridSize)
                continue;
            // The mask saves walking cells that hold nothing of this player. It speaks for the
            // whole cell, so one that passes can hold other players' objects too.
            if ((Planes().playerMask[CellIndex(cx, cy)] & playerBit) == 0)
                continue;
            ForEachLiveInCell(cx, cy, [&](CGameObject& object) { f(object); });
        }
}

// Whole-world (other) and disc (other, x, y, layer, radius) hand-overs of one class.
uint32_t GiveAll(SBuiltinCall& call, CTypeMask mask, bool disc)
{
    CWorldPlayer* receiver = Receiver(call);
    CWorldPlayer* other = WorldPlayerAt(call, 1);
    if (receiver == nullptr || other == nullptr) {
        if (disc)
            FormatScriptErrorObjectMore(NameOf(call), call.Word(0), call.Word(1), call.Int(2), call.Int(3), call.Int(5));
        else
            FormatScriptErrorObject(NameOf(call), call.Word(0), call.Word(1));
        return 0;
    }
    CWorld* world = receiver->GetWorld();
    if (world == nullptr)
        return 0;
    // The objects are gathered first: a new owner moves them between the players' lists.
    std::vector<TRefPtr<CGameObject>> chosen;
    if (disc) {
        // Arguments 2 to 5 are x, y, layer and radius. The walk hands over vectors of objects,
        // from which only those of the wanted class are kept.
        CWorldPlayer::ForEachObjectInArea(world, receiver->playerBit, call.Int(2), call.Int(3), call.Int(4),
                                          call.Int(5), [&](std::vector<TRefPtr<CGameObject>>& objects) {
                                              for (TRefPtr<CGameObject>& object : objects)
                                                  if (IsOfClass(object.Get(), mask))
                                                      chosen.push_back(object);
                                          });
    } else {
        ForEachPlayerObjectInWorld(*world, receiver->playerBit, [&](CGameObject& object) {
            // The cell mask does not tell whose object this is, so the owner is compared as well.
            if (IsOfClass(&object, mask) && object.GetOwner() == receiver)
                chosen.emplace_back(&object);
        });
    }
    // The counted references keep each gathered object in existence while earlier hand-overs
    // change the lists. Objects of the class that are not CActive are passed over.
    for (TRefPtr<CGameObject>& object : chosen)
        if (auto* active = dynamic_cast<CActive*>(object.Get()))
            active->ChangeOwner(other);
    call.work += chosen.size();
    return 0;
}

// Index 1227 is the disc form for units and 1225 the one for buildings; the other forms cover the
// whole world.
uint32_t GiveAllUnitsTo(SBuiltinCall& call) { return GiveAll(call, kUnitClass, call.index == 1227); }
uint32_t GiveAllBuildingsTo(SBuiltinCall& call) { return GiveAll(call, kBuildingClass, call.index == 1225); }

uint32_t GiveTo(SBuiltinCall& call)
{
    CWorldPlayer* other = WorldPlayerAt(call, 1);
    // A dynamic_cast of null gives null, so a missing object and one of the wrong type meet in the
    // same test below.
    auto* active = dynamic_cast<CActive*>(GameObjectAt(call, 2));
    // The cast alone does not suffice: the class id must also be of the Active kind. Nothing
    // changes hands until all the tests have passed.
    if (Receiver(call) == nullptr || other == nullptr || active == nullptr ||
        !IsKind(active->GetClassId(), ClassId::Active)) {
        FormatScriptErrorObject2("GiveTo", call.Word(0), call.Word(1), call.Word(2));
        return 0;
    }
    active->ChangeOwner(other);
    return 0;
}

uint32_t GetNumberOfBuildings(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        // The three forms take 0, 1 and 4 arguments, and the report must read only the words that
        // the called form has.
        if (call.index == 1220)
            FormatScriptErrorNoArgs("GetNumberOfBuildings", call.Word(0));
        else if (call.index == 1219)
            FormatScriptErrorInt("GetNumberOfBuildings", 0, call.Int(1));
        else
            FormatScriptErrorInt4("GetNumberOfBuildings", 0, call.Int(1), call.Int(2), call.Int(3), call.Int(4));
        return 0;
    }
    if (call.index == 1220) {
        // This form returns the list's length as it stands, without looking at the state of the
        // buildings. A missing list counts as 0.
        CObjectRefArray* list = *receiver->GetBuildingList();
        return list != nullptr ? uint32_t(list->GetCount()) : 0;
    }
    if (call.index == 1219)
        return uint32_t(CountPlayerBuildingsOfKind(*receiver, call.Int(1)));
    return uint32_t(CountPlayerBuildingsInDisc(*receiver, call.Int(1), call.Int(2), call.Int(3), call.Int(4)));
}

uint32_t GetNumberOfUnits(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        if (call.index == 1223)
            FormatScriptErrorNoArgs("GetNumberOfUnits", call.Word(0));
        else
            FormatScriptErrorInt4("GetNumberOfUnits", 0, call.Int(1), call.Int(2), call.Int(3), call.Int(4));
        return 0;
    }
    // This count and GetUnit use the same view, so a script that loops over the units walks the
    // list once while nothing changes.
    if (call.index == 1223)
        return uint32_t(AliveUnitView().Count(*receiver));
    int count = 0;
    CWorldPlayer::ForEachObjectInArea(receiver->GetWorld(), receiver->playerBit, call.Int(1), call.Int(2),
                                      call.Int(3), call.Int(4), [&](std::vector<TRefPtr<CGameObject>>& objects) {
                                          // The excluded mask is applied in the disc form only, so
                                          // the two forms can differ even for a disc that covers
                                          // the whole world.
                                          for (TRefPtr<CGameObject>& object : objects)
                                              if (IsOfClass(object.Get(), kUnitClass) &&
                                                  !IsOfClass(object.Get(), kUncountedUnitClass))
                                                  ++count;
                                      });
    return uint32_t(count);
}

uint32_t GetUnit(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorInt("GetUnit", 0, call.Int(1));
        return 0;
    }
    // With 3 alive units the valid indexes are 0 to 2. For any other index At returns null, which
    // goes through HandleOf without an error report.
    return HandleOf(AliveUnitView().At(*receiver, call.Int(1)));
}

// Forms of one name share a handler, which reads call.index to learn which arguments it has. A new
// form needs a row here and a case there.
constexpr SBinding kBindings[] = {
    {BuiltinIndex(EScriptType::Player, "SetScriptData"), &SetScriptData},
    {BuiltinIndex(EScriptType::Player, "GetScriptData"), &GetScriptData},
    {BuiltinIndex(EScriptType::Player, "GetScriptUnit", 2), &ScriptUnit},
    {BuiltinIndex(EScriptType::Player, "GetScriptUnit", 1), &ScriptUnit},
    {BuiltinIndex(EScriptType::Player, "GetScriptUnit"), &ScriptUnit},
    {BuiltinIndex(EScriptType::Player, "GiveAllUnitsTo", 1), &GiveAllUnitsTo},
    {BuiltinIndex(EScriptType::Player, "GiveAllUnitsTo"), &GiveAllUnitsTo},
    {BuiltinIndex(EScriptType::Player, "GiveAllBuildingsTo", 1), &GiveAllBuildingsTo},
    {BuiltinIndex(EScriptType::Player, "GiveAllBuildingsTo"), &GiveAllBuildingsTo},
    {BuiltinIndex(EScriptType::Player, "GiveTo"), &GiveTo},
    {BuiltinIndex(EScriptType::Player, "GetNumberOfBuildings", 2), &GetNumberOfBuildings},
    {BuiltinIndex(EScriptType::Player, "GetNumberOfBuildings", 1), &GetNumberOfBuildings},
    {BuiltinIndex(EScriptType::Player, "GetNumberOfBuildings"), &GetNumberOfBuildings},
    {BuiltinIndex(EScriptType::Player, "GetNumberOfUnits", 2), &GetNumberOfUnits},
    {BuiltinIndex(EScriptType::Player, "GetNumberOfUnits"), &GetNumberOfUnits},
    {BuiltinIndex(EScriptType::Player, "GetUnit"), &GetUnit},
};

} // namespace

void BindPlayerListBuiltins(bool bind) { Bind(kBindings, bind); }
