// The unit type's built-ins that read and change an object directly, without an order: hit
// points, ammunition, shield and electronics figures and their refills, destroying, damaging and
// removing the object, its world, its owner and paint colour, its recycle percent, its unit script
// and its experience level; and the four train built-ins. Each tests its receiver itself and
// writes the error report its table names when the receiver is rejected; none keeps state.

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/containers/hash_map.h"
#include "core/text/resource_path.h"
#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "platform/x86/guest_handles.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/builtin_table.h"
#include "script/builtins/native_table.h"
#include "script/script_error.h"
#include "units/commandable/commandable.h"
#include "units/builtins/unit_builtins.h"
#include "units/unit_services.h"
#include "world/world_list.h"

namespace {

constexpr uint32_t kUnitScriptFile = 6145; // "Units\%s.qso" in the group of "Scripts"
constexpr uint8_t kOwnersDefault = 255;

CRefPersistent* ObjectOfWord(uint32_t word)
{
    CGuestHandles* handles = UnitScriptHandles();
    if (handles == nullptr || word == 0)
        return nullptr;
    return static_cast<CRefPersistent*>(handles->ObjectOf(word));
}

CGameObject* Receiver(const SBuiltinCall& call) { return dynamic_cast<CGameObject*>(ObjectOfWord(call.Word(0))); }

CActive* ActiveOf(CGameObject* object)
{
    return object != nullptr && IsKind(object->GetClassId(), ClassId::Active) ? static_cast<CActive*>(object) : nullptr;
}

CMapObject* LiveMapObject(CGameObject* object)
{
    return object != nullptr && IsKind(object->GetClassId(), ClassId::MapObject) && object->HasFlags(ObjectFlag::Alive)
               ? static_cast<CMapObject*>(object)
               : nullptr;
}

CWorldPlayer* PlayerOfWord(uint32_t word) { return dynamic_cast<CWorldPlayer*>(ObjectOfWord(word)); }

const char* Name(const SBuiltinCall& call) { return GetBuiltinDescriptor(call.index).name; }

uint32_t Figure(int value) { return uint32_t(value) & 0xFFFF; }

// --- figures of any object -----------------------------------------------------------------------

template <int (CGameObject::*Get)()>
uint32_t FigureHandler(SBuiltinCall& call)
{
    CGameObject* object = Receiver(call);
    if (object == nullptr) {
        FormatScriptErrorNoArgs(Name(call), 0);
        return 0;
    }
    return Figure((object->*Get)());
}

template <uint16_t (CGameObject::*Get)()>
uint32_t AmmoHandler(SBuiltinCall& call)
{
    CGameObject* object = Receiver(call);
    if (object == nullptr) {
        FormatScriptErrorNoArgs(Name(call), 0);
        return 0;
    }
    return (object->*Get)();
}

// --- refills of an active object -----------------------------------------------------------------

template <int (CActive::*Refill)()>
uint32_t RefillHandler(SBuiltinCall& call)
{
    CActive* active = ActiveOf(Receiver(call));
    if (active == nullptr)
        FormatScriptErrorNoArgs(Name(call), call.Word(0));
    else
        (active->*Refill)();
    return 0;
}

// --- destroying, removing, damaging --------------------------------------------------------------

// A hit of `damage` at the object's own position that the armour does not reduce (flag 1).
void HitThrough(CMapObject& object, int damage)
{
    const SMapPosition at = object.GetPosition();
    object.Hit(nullptr, at, 0, damage, 0, 1, nullptr, 0);
}

uint32_t KillUnit(SBuiltinCall& call)
{
    CMapObject* object = LiveMapObject(Receiver(call));
    if (object == nullptr) {
        FormatScriptErrorNoArgs(Name(call), call.Word(0));
        return 0;
    }
    HitThrough(*object, object->GetHitPoints() & 0xFFFF);
    return 0;
}

uint32_t RemoveUnit(SBuiltinCall& call)
{
    CMapObject* object = LiveMapObject(Receiver(call));
    if (object == nullptr) {
        FormatScriptErrorNoArgs(Name(call), call.Word(0));
        return 0;
    }
    // The mounts are told without a loss for the owner; the object leaves the map undestroyed.
    object->AddRef();
    object->OnRemoved(0);
    object->OnStage(0);
    object->Release();
    return 0;
}

// The percent of the current hit points; the percent is held to 0-100 and the product taken in 64
// bits, so no script value can overflow the damage or heal through a negative one.
uint32_t DamageUnit(SBuiltinCall& call)
{
    CMapObject* object = LiveMapObject(Receiver(call));
    if (object == nullptr) {
        FormatScriptErrorNoArgs(Name(call), call.Word(0));
        return 0;
    }
    const int64_t percent = std::clamp<int64_t>(call.Int(1), 0, 100);
    const int64_t damage = int64_t(object->GetHitPoints() & 0xFFFF) * percent / 100;
    HitThrough(*object, int(damage));
    return 0;
}

// --- world, owner, colour ------------------------------------------------------------------------

uint32_t IsInWorld(SBuiltinCall& call)
{
    CGameObject* object = Receiver(call);
    if (object == nullptr) {
        FormatScriptErrorNoArgs(Name(call), 0);
        return 0;
    }
    CActive* active = ActiveOf(object);
    CWorldPlayer* owner = active != nullptr ? active->GetOwner() : nullptr;
    if (owner == nullptr)
        return 0;
    CWorld* world = owner->GetWorld();
    int number = -1;
    for (int slot = 0; world != nullptr && slot < kWorldSlots; ++slot)
        if (GetWorldSlot(slot) == world) {
            number = slot;
            break;
        }
    return number == call.Int(1) ? 1 : 0;
}

uint32_t ChangePlayer(SBuiltinCall& call)
{
    CGameObject* object = Receiver(call);
    CWorldPlayer* player = PlayerOfWord(call.Word(1));
    if (object == nullptr || player == nullptr) {
        FormatScriptErrorObject(Name(call), call.Word(0), call.Word(1));
        return 0;
    }
    // Aircraft that are not units (transporters among them) keep their owner.
    if (IsKind(object->GetClassId(), ClassId::Aircraft))
        return 0;
    if (CActive* active = ActiveOf(object))
        active->ChangeOwner(player);
    return 0;
}

// The paint colour is the player's number, the index of the side colour the object is drawn in.
uint32_t Repaint(SBuiltinCall& call)
{
    CActive* active = ActiveOf(Receiver(call));
    CWorldPlayer* player = PlayerOfWord(call.Word(1));
    if (active == nullptr || player == nullptr) {
        FormatScriptErrorObject(Name(call), call.Word(0), call.Word(1));
        return 0;
    }
    active->SetColour(player->playerIndex & 0xFF);
    if (active->IsSeenBy(ActiveServices::Get().GetLocalPlayerBit()))
        active->SetLocalVisibility(1);
    return 0;
}

// --- recycle percent, script, level --------------------------------------------------------------

uint32_t SetRecyclePercent(SBuiltinCall& call)
{
    CActive* active = ActiveOf(Receiver(call));
    if (active == nullptr) {
        FormatScriptErrorInt(Name(call), call.Word(0), call.Int(1));
        return 0;
    }
    active->SetStatusByte(uint8_t(call.Word(1)));
    return 0;
}

// A unit or building that keeps 255 answers its owner's default for it; other objects 255.
uint32_t GetRecyclePercent(SBuiltinCall& call)
{
    CActive* active = ActiveOf(Receiver(call));
    if (active == nullptr) {
        FormatScriptErrorNoArgs(Name(call), call.Word(0));
        return 0;
    }
    const uint8_t own = active->GetStatusByte();
    const uint32_t id = active->GetClassId();
    CWorldPlayer* owner = active->GetOwner();
    if (own != kOwnersDefault || owner == nullptr ||
        !(IsKind(id, ClassId::Commandable) || IsKind(id, ClassId::Building)))
        return own;
    return uint32_t(owner->GetRecyclePercentOf(active));
}

uint32_t SetUnitScript(SBuiltinCall& call)
{
    CGameObject* object = Receiver(call);
    if (object == nullptr || !IsKind(object->GetClassId(), ClassId::Unit) || call.memory == nullptr)
        return 0;
    auto* unit = dynamic_cast<CCommandable*>(object);
    std::string name;
    if (unit == nullptr || !call.memory->ReadText(call.Word(1), name))
        return 0;
    SKey16 key{};
    FindFileByResourcePath(key.bytes, kUnitScriptFile, nullptr, name.c_str());
    if (std::all_of(std::begin(key.bytes), std::end(key.bytes), [](uint8_t b) { return b == 0; }))
        return 0;
    unit->ChangeScript(key);
    return 0;
}

uint32_t GetUnitLevel(SBuiltinCall& call)
{
    CActive* active = ActiveOf(Receiver(call));
    return active != nullptr ? active->GetStoredExperienceLevel() : 0;
}

uint32_t SetUnitLevel(SBuiltinCall& call)
{
    CActive* active = ActiveOf(Receiver(call));
    const int level = call.Int(1);
    if (active != nullptr && level >= 0 && level <= CActive::kMaxExperienceLevel)
        active->SetExperienceLevel(level);
    return 0;
}

// --- trains --------------------------------------------------------------------------------------

// A live engine or car; otherwise the report without arguments under `reportName` and null.
CGameObject* Train(const SBuiltinCall& call, const char* reportName)
{
    CGameObject* object = Receiver(call);
    if (object == nullptr || !object->HasFlags(ObjectFlag::Alive) || !IsKind(object->GetClassId(), ClassId::Train)) {
        FormatScriptErrorNoArgs(reportName, call.Word(0));
        return nullptr;
    }
    return object;
}

uint32_t StartTrain(SBuiltinCall& call)
{
    CGameObject* train = Train(call, Name(call));
    return train != nullptr
               ? uint32_t(UnitScriptWorld::Get().StartTrain(train, call.Int(1), call.Int(2), call.Int(3), call.Int(4)))
               : 0;
}

uint32_t StopMoving(SBuiltinCall& call)
{
    CGameObject* train = Train(call, Name(call));
    return train != nullptr ? uint32_t(UnitScriptWorld::Get().StopTrain(train)) : 0;
}

uint32_t IsTrainMoving(SBuiltinCall& call)
{
    CGameObject* train = Train(call, "IsTrainMoving");
    if (train == nullptr)
        return 0;
    const int state = UnitScriptWorld::Get().GetTrainRunState(train);
    return state == 1 || state == 2 || state == 3 || state == 5 ? 1 : 0;
}

// Reports under the name of IsTrainMoving, as scripts have always seen it.
uint32_t IsTrainGone(SBuiltinCall& call)
{
    CGameObject* train = Train(call, "IsTrainMoving");
    return train != nullptr && UnitScriptWorld::Get().GetTrainRunState(train) == 4 ? 1 : 0;
}

struct SEntry {
    int index;
    BuiltinHandler handler;
};

const SEntry kEntries[] = {
    {BuiltinIndex(EScriptType::Unit, "IsTrainGone"), &IsTrainGone},
    {BuiltinIndex(EScriptType::Unit, "IsTrainMoving"), &IsTrainMoving},
    {BuiltinIndex(EScriptType::Unit, "StopMoving"), &StopMoving},
    {BuiltinIndex(EScriptType::Unit, "StartTrain"), &StartTrain},
    {BuiltinIndex(EScriptType::Unit, "SetUnitLevel"), &SetUnitLevel},
    {BuiltinIndex(EScriptType::Unit, "GetUnitLevel"), &GetUnitLevel},
    {BuiltinIndex(EScriptType::Unit, "SetUnitScript"), &SetUnitScript},
    {BuiltinIndex(EScriptType::Unit, "GetObjectRecyclePercent"), &GetRecyclePercent},
    {BuiltinIndex(EScriptType::Unit, "SetObjectRecyclePercent"), &SetRecyclePercent},
    {BuiltinIndex(EScriptType::Unit, "Repaint"), &Repaint},
    {BuiltinIndex(EScriptType::Unit, "ChangePlayer"), &ChangePlayer},
    {BuiltinIndex(EScriptType::Unit, "IsInWorld"), &IsInWorld},
    {BuiltinIndex(EScriptType::Unit, "DamageUnit"), &DamageUnit},
    {BuiltinIndex(EScriptType::Unit, "RemoveUnit"), &RemoveUnit},
    {BuiltinIndex(EScriptType::Unit, "KillUnit"), &KillUnit},
    {BuiltinIndex(EScriptType::Unit, "RegenerateElectronics"), &RefillHandler<&CActive::ClearDamage>},
    {BuiltinIndex(EScriptType::Unit, "GetMaxElectronics"), &FigureHandler<&CGameObject::GetDisableThreshold>},
    {BuiltinIndex(EScriptType::Unit, "GetElectronics"), &FigureHandler<&CGameObject::GetDisableCounter>},
    {BuiltinIndex(EScriptType::Unit, "RegenerateShield"), &RefillHandler<&CActive::RestoreShield>},
    {BuiltinIndex(EScriptType::Unit, "GetMaxShield"), &FigureHandler<&CGameObject::GetMaxShieldPoints>},
    {BuiltinIndex(EScriptType::Unit, "GetShield"), &FigureHandler<&CGameObject::GetShieldPoints>},
    {BuiltinIndex(EScriptType::Unit, "RegenerateAmmo"), &RefillHandler<&CActive::ReloadWeaponMounts>},
    {BuiltinIndex(EScriptType::Unit, "GetMaxAmmo"), &AmmoHandler<&CGameObject::CountMaxAmmunition>},
    {BuiltinIndex(EScriptType::Unit, "GetAmmo"), &AmmoHandler<&CGameObject::CountAmmunition>},
    {BuiltinIndex(EScriptType::Unit, "RegenerateHP"), &RefillHandler<&CActive::RefillToMaximum>},
    {BuiltinIndex(EScriptType::Unit, "GetMaxHP"), &FigureHandler<&CGameObject::GetMaxHitPoints>},
    {BuiltinIndex(EScriptType::Unit, "GetHP"), &FigureHandler<&CGameObject::GetHitPoints>},
};

} // namespace

void BindUnitObjectBuiltins(bool bind)
{
    for (const SEntry& entry : kEntries) {
        if (bind)
            BindBuiltin(entry.index, entry.handler);
        else
            UnbindBuiltin(entry.index);
    }
}
