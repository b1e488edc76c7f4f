// Player built-ins of spying, statistics values, world-map signs and strikes, and of transport
// between the player's worlds: transport directions, transporter and virtual-factory maximums,
// transport permissions between world slots and the main base.
#include "players/builtins/player_builtins.h"
#include "players/builtins/player_builtins_local.h"
#include "players/builtins/player_spying.h"

#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_rows.h"
#include "script/script_error.h"
#include "world/game/game_record.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_map.h"

#include <string>

using namespace playerbuiltins;

namespace {

// Virtual-factory lists are indexed by production index; indices from here up are refused
// (get: 0, set: nothing), so that a script cannot grow them without bound.
constexpr int32_t kMaxFactoryIndex = 4095;

// --- spying, statistics, signs, strikes ----------------------------------------------------------

// The target player of the spying built-ins: the number argument (1105, 1103) or the player
// object's number (1104, 1102); null when it holds no player.
CPlayer* SpyTarget(const SBuiltinCall& call)
{
    // Starting at -1 lets a missing player object fail the same range check as a bad number, so
    // both cases end as null.
    int32_t number = -1;
    if (call.index == 1105 || call.index == 1103) {
        // These two indices carry a plain number from the script, which may be out of range; the
        // check at the end catches that before it is used as a slot.
        number = call.Int(1);
    } else if (CWorldPlayer* target = WorldPlayerAt(call, 1)) {
        number = target->playerIndex;
    }
    return number >= 0 && number < kPlayerSlots ? GetPlayerSlot(number) : nullptr;
}

// Serves both overloads, since SpyTarget already hides whether the target came as a number or as
// an object. Arguments 2 and 3 go to SpyOnPlayer unchanged.
uint32_t SpyPlayer(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOf(call);
    CPlayer* target = SpyTarget(call);
    // A receiver without an owner counts as a failure too, because spying is recorded between
    // players and not between world players.
    if (owner == nullptr || target == nullptr) {
        FormatScriptErrorNoArgs("QS_SpyPlayer", call.Word(0));
        return 0;
    }
    SpyOnPlayer(*owner, *target, call.Int(2), call.Int(3));
    return 0;
}

uint32_t IsSpyingPlayer(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOf(call);
    CPlayer* target = SpyTarget(call);
    if (owner == nullptr || target == nullptr) {
        FormatScriptErrorNoArgs("QS_IsSpyingPlayer", call.Word(0));
        return 0;
    }
    // The mask belongs to the target and holds the bits of those who spy on it. The result is the
    // owner's bit, not 1: with playerBit 4 and a mask of 6 the script gets 4, with a mask of 2 it
    // gets 0.
    return uint32_t(owner->playerBit & target->spiedByMask);
}

// (index) at 1101; (kind, index) at 1100.
uint32_t GetStatisticValue(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorNoArgs("QS_GetStatisticValue", 0);
        return 0;
    }
    // The index decides how many arguments are read, so the one-argument form never touches
    // argument 2. The statistics sit in the world player, which is why no owner is needed here,
    // and the indices are passed on without a range check.
    return uint32_t(call.index == 1101 ? receiver->statistics.GetValue(call.Int(1))
                                       : receiver->statistics.GetArrayValue(call.Int(1), call.Int(2)));
}

// The world of a local receiver, for the signs of this machine's world map; null otherwise.
CWorld* LocalWorldOf(const SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorNoArgs(NameOf(call), 0);
        return nullptr;
    }
    // Only a missing receiver is reported. A receiver that is ownerless or played on another
    // machine is an ordinary case here, so the callers get null and do nothing.
    if (receiver->GetOwner() == nullptr || receiver->GetOwner()->isLocal == 0)
        return nullptr;
    return receiver->GetWorld();
}

uint32_t AddWorldMapSign(SBuiltinCall& call)
{
    // Script arguments 3 and 4 change places on the way: a call with 10, 20, 3, 4, 5 reaches
    // AddSign as 10, 20, 4, 3, 5. Keep this order when editing the call.
    if (CWorld* world = LocalWorldOf(call))
        WorldMap().AddSign(*world, call.Int(1), call.Int(2), call.Int(4), call.Int(3), call.Int(5));
    return 0;
}

uint32_t RemoveWorldMapSign(SBuiltinCall& call)
{
    // Removal goes straight to the sign list of the world and takes its arguments in script order,
    // unlike adding, which goes through the world map.
    if (CWorld* world = LocalWorldOf(call))
        world->signs.RemoveSign(call.Int(1), call.Int(2), call.Int(3));
    return 0;
}

// Turns the text argument at position i into a record number. Text that cannot be read gives -1,
// which the callers pass on without testing it.
int32_t TemplateNamed(const SBuiltinCall& call, size_t i)
{
    std::string name;
    return TextAt(call, i, name) ? ObjectServices::FindRecordByName(name.c_str()) : -1;
}

// (x, y, template, count, spread, delay, pay) at 1095; (x, y, carrier, template, ...) at 1094.
uint32_t MakeBombingAttack(SBuiltinCall& call)
{
    // The attack is made by the world player itself, so an ownerless receiver is accepted. Both
    // overloads report under the same name.
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorNoArgs("MakeBombingAttack", 0);
        return 0;
    }
    // The carrier form has a second text at position 3, which moves the other template to 4 and
    // the later numbers up by one: the count is argument 4 here but argument 5 below.
    if (call.index == 1095)
        return uint32_t(receiver->MakeBombingAttack(call.Int(1), call.Int(2), TemplateNamed(call, 3), call.Int(4),
                                                    call.Int(5), call.Int(6), call.Int(7)));
    return uint32_t(receiver->MakeBombingAttackWithCarrier(call.Int(1), call.Int(2), TemplateNamed(call, 3),
                                                           TemplateNamed(call, 4), call.Int(5), call.Int(6),
                                                           call.Int(7), call.Int(8)));
}

// --- transport -----------------------------------------------------------------------------------

// Runs f on the receiver, or writes the built-in's report and returns 0.
template <class F>
uint32_t OnReceiver(SBuiltinCall& call, F f)
{
    // f gets references, so both the world player and its owner must exist before it runs; that is
    // why one test covers the two. Whatever f returns is cast to an unsigned word, so -1 reaches
    // the script as 0xFFFFFFFF.
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr || receiver->GetOwner() == nullptr) {
        FormatScriptErrorNoArgs(NameOf(call), 0);
        return 0;
    }
    return uint32_t(f(*receiver, *receiver->GetOwner()));
}

uint32_t SetBuildingsTransportDir(SBuiltinCall& call)
{
    // The comma runs the setter and then yields 0, because OnReceiver needs a value to cast. The
    // direction is kept by the world player, so it can differ between the worlds of one player.
    return OnReceiver(call, [&](CWorldPlayer& w, CPlayer&) { return w.SetBuildingsTransportDir(call.Int(1)), 0; });
}
uint32_t GetBuildingsTransportDir(SBuiltinCall& call)
{
    return OnReceiver(call, [](CWorldPlayer& w, CPlayer&) { return w.GetBuildingsTransportDir(); });
}
uint32_t SetUnitsTransportDir(SBuiltinCall& call)
{
    return OnReceiver(call, [&](CWorldPlayer& w, CPlayer&) { return w.SetUnitsTransportDir(call.Int(1)), 0; });
}
uint32_t GetUnitsTransportDir(SBuiltinCall& call)
{
    return OnReceiver(call, [](CWorldPlayer& w, CPlayer&) { return w.GetUnitsTransportDir(); });
}
uint32_t SetMaxBuildingTransporters(SBuiltinCall& call)
{
    // The assignment binds tighter than the comma, so the argument is stored and 0 is returned.
    // The maximum lives in the owner and therefore holds for all worlds of that player; it is
    // stored without a range check.
    return OnReceiver(call, [&](CWorldPlayer&, CPlayer& p) { return p.maxBuildingTransporters = call.Int(1), 0; });
}
uint32_t GetMaxBuildingTransporters(SBuiltinCall& call)
{
    return OnReceiver(call, [](CWorldPlayer&, CPlayer& p) { return p.maxBuildingTransporters; });
}
uint32_t SetMaxUnitTransporters(SBuiltinCall& call)
{
    // Stored in the owner and unchecked, like the building maximum, but in a field of its own, so
    // the two limits do not affect each other.
    return OnReceiver(call, [&](CWorldPlayer&, CPlayer& p) { return p.maxUnitTransporters = call.Int(1), 0; });
}
uint32_t GetMaxUnitTransporters(SBuiltinCall& call)
{
    return OnReceiver(call, [](CWorldPlayer&, CPlayer& p) { return p.maxUnitTransporters; });
}

// Both ends are inclusive: 0 and 4095 pass, -1 and 4096 do not. The six factory built-ins below
// must ask this before they touch a list.
bool FactoryIndex(int32_t index) { return index >= 0 && index <= kMaxFactoryIndex; }

uint32_t SetMaxBuildingsVirtualFactoryCnt(SBuiltinCall& call)
{
    return OnReceiver(call, [&](CWorldPlayer&, CPlayer& p) {
        // A refused index is dropped without a report. Only the index is checked; the count in
        // argument 2 goes through as it came.
        if (FactoryIndex(call.Int(1)))
            p.SetBuildingsFactoryMax(call.Int(1), call.Int(2));
        return 0;
    });
}
uint32_t GetMaxBuildingsVirtualFactoryCnt(SBuiltinCall& call)
{
    return OnReceiver(call, [&](CWorldPlayer&, CPlayer& p) {
        // A refused index reads as 0, so a script cannot tell it from a stored maximum of 0.
        return FactoryIndex(call.Int(1)) ? p.GetBuildingsFactoryMax(call.Int(1)) : 0;
    });
}
uint32_t SetMaxUnitsVirtualFactoryCnt(SBuiltinCall& call)
{
    return OnReceiver(call, [&](CWorldPlayer&, CPlayer& p) {
        // Units have their own list in the owner, so the same index may carry one maximum for
        // buildings and another for units.
        if (FactoryIndex(call.Int(1)))
            p.SetUnitsFactoryMax(call.Int(1), call.Int(2));
        return 0;
    });
}
uint32_t GetMaxUnitsVirtualFactoryCnt(SBuiltinCall& call)
{
    return OnReceiver(call, [&](CWorldPlayer&, CPlayer& p) {
        return FactoryIndex(call.Int(1)) ? p.GetUnitsFactoryMax(call.Int(1)) : 0;
    });
}
uint32_t SetMaxUnitsVirtualFactoryReadyQueueCnt(SBuiltinCall& call)
{
    return OnReceiver(call, [&](CWorldPlayer&, CPlayer& p) {
        // The ready-queue maximum is held apart from the factory maximum of the same index;
        // setting one leaves the other as it was.
        if (FactoryIndex(call.Int(1)))
            p.SetUnitsReadyMax(call.Int(1), call.Int(2));
        return 0;
    });
}
uint32_t GetMaxUnitsVirtualFactoryReadyQueueCnt(SBuiltinCall& call)
{
    return OnReceiver(call, [&](CWorldPlayer&, CPlayer& p) {
        return FactoryIndex(call.Int(1)) ? p.GetUnitsReadyMax(call.Int(1)) : 0;
    });
}

// Guards both the flat permission table and GetWorldSlot, so it has to come before either is
// indexed with a script's number.
bool IsWorldNumber(int32_t w) { return w >= 0 && w < kWorldSlots; }

void SetTransportAllowed(CPlayer& player, int32_t from, int32_t to, int32_t allowed)
{
    // The table is flat, with one row of kWorldSlots entries for each source world, so both
    // numbers must be checked singly. Without the test on the target, from 0 to kWorldSlots would
    // land on the entry for from 1 to 0. Bad numbers are ignored silently.
    if (IsWorldNumber(from) && IsWorldNumber(to))
        player.transportAllowed[from * kWorldSlots + to] = allowed;
}

uint32_t SetAllowTransportFromWorldToWorld(SBuiltinCall& call)
{
    return OnReceiver(call, [&](CWorldPlayer&, CPlayer& p) {
        // Writes one direction only; the way back keeps its own flag. Neither slot has to hold a
        // world at this moment.
        SetTransportAllowed(p, call.Int(1), call.Int(2), call.Int(3));
        return 0;
    });
}
uint32_t SetAllowTransportBetweenWorlds(SBuiltinCall& call)
{
    return OnReceiver(call, [&](CWorldPlayer&, CPlayer& p) {
        SetTransportAllowed(p, call.Int(1), call.Int(2), call.Int(3));
        // The second write swaps source and target, so worlds 1 and 2 get the same value in entry
        // (1, 2) and entry (2, 1).
        SetTransportAllowed(p, call.Int(2), call.Int(1), call.Int(3));
        return 0;
    });
}
uint32_t SetAllowTransportFromToWorld(SBuiltinCall& call)
{
    return OnReceiver(call, [&](CWorldPlayer&, CPlayer& p) {
        const int32_t w = call.Int(1);
        // SetTransportAllowed would refuse a bad number as well; leaving here spares the walk over
        // the slots.
        if (!IsWorldNumber(w))
            return 0;
        // Only slots that hold a world now are changed, in both directions. With worlds in slots 0
        // and 2 and w = 2, the entries (2, 0), (0, 2) and (2, 2) are written; a world put into
        // slot 1 later keeps whatever its entries held before.
        for (int i = 0; i < kWorldSlots; ++i)
            if (GetWorldSlot(i) != nullptr) {
                SetTransportAllowed(p, w, i, call.Int(2));
                SetTransportAllowed(p, i, w, call.Int(2));
            }
        return 0;
    });
}
// The stored flag itself, while both world slots hold a world.
uint32_t IsAllowedTransportFromWorldToWorld(SBuiltinCall& call)
{
    return OnReceiver(call, [&](CWorldPlayer&, CPlayer& p) {
        const int32_t from = call.Int(1), to = call.Int(2);
        // The number tests come first because they stop the evaluation before GetWorldSlot sees a
        // bad index. An empty slot answers 0 even when a permission is stored for it.
        if (!IsWorldNumber(from) || !IsWorldNumber(to) || GetWorldSlot(from) == nullptr || GetWorldSlot(to) == nullptr)
            return 0;
        // The value is returned as it was set, so a script that allowed transport with 5 reads 5
        // and not 1.
        return p.transportAllowed[from * kWorldSlots + to];
    });
}
uint32_t SetIsMainBasePlayer(SBuiltinCall& call)
{
    return OnReceiver(call, [&](CWorldPlayer& w, CPlayer&) {
        // A role of 0 is left alone, so this call cannot give a role to a world player that has
        // none. Otherwise a nonzero argument makes it 2 and zero makes it 1.
        if (w.worldRole != 0)
            w.worldRole = call.Int(1) != 0 ? 2 : 1;
        return 0;
    });
}

// The optional number picks a further overload of the same name, and both rows then lead to one
// handler that tells them apart by call.index. The indices compared in SpyTarget,
// GetStatisticValue and MakeBombingAttack must therefore stay in step with what BuiltinIndex gives
// for these rows.
constexpr SBinding kBindings[] = {
    {BuiltinIndex(EScriptType::Player, "QS_SpyPlayer", 1), &SpyPlayer},
    {BuiltinIndex(EScriptType::Player, "QS_SpyPlayer"), &SpyPlayer},
    {BuiltinIndex(EScriptType::Player, "QS_IsSpyingPlayer", 1), &IsSpyingPlayer},
    {BuiltinIndex(EScriptType::Player, "QS_IsSpyingPlayer"), &IsSpyingPlayer},
    {BuiltinIndex(EScriptType::Player, "QS_GetStatisticValue", 1), &GetStatisticValue},
    {BuiltinIndex(EScriptType::Player, "QS_GetStatisticValue"), &GetStatisticValue},
    {BuiltinIndex(EScriptType::Player, "AddWorldMapSign"), &AddWorldMapSign},
    {BuiltinIndex(EScriptType::Player, "RemoveWorldMapSign"), &RemoveWorldMapSign},
    {BuiltinIndex(EScriptType::Player, "MakeBombingAttack", 1), &MakeBombingAttack},
    {BuiltinIndex(EScriptType::Player, "MakeBombingAttack"), &MakeBombingAttack},
    {BuiltinIndex(EScriptType::Player, "SetBuildingsTransportDir"), &SetBuildingsTransportDir},
    {BuiltinIndex(EScriptType::Player, "GetBuildingsTransportDir"), &GetBuildingsTransportDir},
    {BuiltinIndex(EScriptType::Player, "SetUnitsTransportDir"), &SetUnitsTransportDir},
    {BuiltinIndex(EScriptType::Player, "GetUnitsTransportDir"), &GetUnitsTransportDir},
    {BuiltinIndex(EScriptType::Player, "SetMaxBuildingTransporters"), &SetMaxBuildingTransporters},
    {BuiltinIndex(EScriptType::Player, "GetMaxBuildingTransporters"), &GetMaxBuildingTransporters},
    {BuiltinIndex(EScriptType::Player, "SetMaxBuildingsVirtualFactoryCnt"), &SetMaxBuildingsVirtualFactoryCnt},
    {BuiltinIndex(EScriptType::Player, "GetMaxBuildingsVirtualFactoryCnt"), &GetMaxBuildingsVirtualFactoryCnt},
    {BuiltinIndex(EScriptType::Player, "SetMaxUnitTransporters"), &SetMaxUnitTransporters},
    {BuiltinIndex(EScriptType::Player, "GetMaxUnitTransporters"), &GetMaxUnitTransporters},
    {BuiltinIndex(EScriptType::Player, "SetMaxUnitsVirtualFactoryCnt"), &SetMaxUnitsVirtualFactoryCnt},
    {BuiltinIndex(EScriptType::Player, "GetMaxUnitsVirtualFactoryCnt"), &GetMaxUnitsVirtualFactoryCnt},
    {BuiltinIndex(EScriptType::Player, "SetMaxUnitsVirtualFactoryReadyQueueCnt"),
     &SetMaxUnitsVirtualFactoryReadyQueueCnt},
    {BuiltinIndex(EScriptType::Player, "GetMaxUnitsVirtualFactoryReadyQueueCnt"),
     &GetMaxUnitsVirtualFactoryReadyQueueCnt},
    {BuiltinIndex(EScriptType::Player, "SetAllowTransportFromWorldToWorld"), &SetAllowTransportFromWorldToWorld},
    {BuiltinIndex(EScriptType::Player, "SetAllowTransportBetweenWorlds"), &SetAllowTransportBetweenWorlds},
    {BuiltinIndex(EScriptType::Player, "SetAllowTransportFromToWorld"), &SetAllowTransportFromToWorld},
    {BuiltinIndex(EScriptType::Player, "IsAllowedTransportFromWorldToWorld"), &IsAllowedTransportFromWorldToWorld},
    {BuiltinIndex(EScriptType::Player, "SetIsMainBasePlayer"), &SetIsMainBasePlayer},
};

} // namespace

// Passes the whole table in one go, so a built-in added to kBindings is bound and unbound without
// any change here.
void BindPlayerWorldBuiltins(bool bind) { Bind(kBindings, bind); }
