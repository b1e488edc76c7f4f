/*
 * Answers script calls that read or change a player's money, limits, recycling, diplomacy and
 * identity. A handler turns word 0 of the call into a world player through the guest handle table
 * and steps on to its owner for values shared by all worlds of the player, such as money and
 * limits; statistics are kept by the world player. Related built-ins share a handler that branches
 * on call.index, so the numbers in the code must agree with those in kBindings. The binding
 * function at the end installs or removes the whole table.
 */
#include "players/builtins/player_economy_builtins.h"

#include <string>

#include "core/text/ref_string.h"
#include "core/text/translation.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "platform/x86/guest_handles.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "script/script_error.h"
#include "world/missions/mission_manager.h"

namespace {

// The world player a word names, or null.
CWorldPlayer* WorldPlayerOf(uint32_t word)
{
    // Without a handle table no word can be resolved, and word 0 is the script's null, so both
    // give null before any lookup.
    CGuestHandles* handles = MissionManagerHandles();
    if (handles == nullptr || word == 0)
        return nullptr;
    // The static cast goes back to the common base so that the dynamic cast can test the real
    // type. A handle to some other kind of object therefore comes out as null instead of being
    // used as a world player.
    return dynamic_cast<CWorldPlayer*>(static_cast<CRefPersistent*>(handles->ObjectOf(word)));
}

CWorldPlayer* Receiver(const SBuiltinCall& call) { return WorldPlayerOf(call.Word(0)); }

// Null means either no receiver or a receiver without an owner; callers that must tell the two
// apart use Receiver themselves.
CPlayer* OwnerOf(const SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    return receiver != nullptr ? receiver->GetOwner() : nullptr;
}

// Taking the name from the descriptor lets a handler shared by several built-ins report the one
// that was really called.
const char* Name(const SBuiltinCall& call) { return GetBuiltinDescriptor(call.index).name; }

// The receiver with an owner, or null after the no-argument report.
CPlayer* OwnerOrReport(const SBuiltinCall& call)
{
    // The report is already written when this returns null, so callers just return 0 and must not
    // report again.
    CPlayer* owner = OwnerOf(call);
    if (owner == nullptr)
        FormatScriptErrorNoArgs(Name(call), call.Word(0));
    return owner;
}

// --- money ---------------------------------------------------------------------------------------

constexpr int kMoneyCollected = 0;
// This total is written next to the first one, but GetMoneyCollectedByNow reads only the first.
constexpr int kMoneyCredited = 2;

// AddMoney (1250) adds to the money, SetMoney (1249) replaces it; both add the amount to the
// two money-collected totals of the receiver.
uint32_t ChangeMoney(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    CPlayer* owner = receiver != nullptr ? receiver->GetOwner() : nullptr;
    // Read before the owner test because the error report quotes the amount.
    const int32_t amount = call.Int(1);
    if (owner == nullptr) {
        FormatScriptErrorInt(Name(call), 0, amount);
        return 0;
    }
    // Money and totals wrap as 32-bit words do, never as undefined signed overflow.
    auto add = [](int32_t& value, int32_t n) { value = int32_t(uint32_t(value) + uint32_t(n)); };
    // With money 500 and both totals at 1000, SetMoney(200) leaves money 200 and totals 1200,
    // while AddMoney(200) leaves money 700 and totals 1200. A negative amount lowers the totals as
    // well.
    if (call.index == 1249)
        owner->money = amount;
    else
        add(owner->money, amount);
    add(receiver->statistics.words[kMoneyCollected], amount);
    add(receiver->statistics.words[kMoneyCredited], amount);
    return 0;
}

uint32_t GetMoney(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOrReport(call);
    return owner != nullptr ? uint32_t(owner->money) : 0;
}

uint32_t GetMoneyCollectedByNow(SBuiltinCall& call)
{
    // The total belongs to the world player, so no owner is needed and the answer covers this
    // world only, while GetMoney answers for the player as a whole.
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorNoArgs(Name(call), call.Word(0));
        return 0;
    }
    return uint32_t(receiver->statistics.words[kMoneyCollected]);
}

// --- limits --------------------------------------------------------------------------------------

// Built-ins 1191-1202 in groups of three (get, set, enable): civil buildings, military
// buildings, civil units, military units.
SLimitGroup* LimitGroupOf(CPlayer& player, int index)
{
    // Integer division gives the group: 1196 is 5 past the start and 5 / 3 = 1, the military
    // buildings. The default branch takes 1200 to 1202, so this must be called with limit
    // built-ins only.
    switch ((index - 1191) / 3) {
    case 0:
        return &player.civilBuildingsLimit;
    case 1:
        return &player.militaryBuildingsLimit;
    case 2:
        return &player.civilUnitsLimit;
    default:
        return &player.militaryUnitsLimit;
    }
}

uint32_t Limit(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOrReport(call);
    if (owner == nullptr)
        return 0;
    // A reference, so that the writes below change the player's own group and not a copy.
    SLimitGroup& group = *LimitGroupOf(*owner, call.index);
    // The remainder gives the action: for 1198, 7 / 3 = 2 picks civil units and 7 % 3 = 1 picks
    // set. Limit and switch are separate fields, so setting a limit does not turn it on, and
    // turning it off keeps the number.
    switch ((call.index - 1191) % 3) {
    case 0:
        return uint32_t(group.limit);
    case 1:
        group.limit = call.Int(1);
        return 0;
    default:
        group.enabled = call.Int(1);
        return 0;
    }
}

// --- recycling -----------------------------------------------------------------------------------

uint32_t SetBuildingTypeRecyclePercent(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    // An owner is demanded although the call below goes to the world player. The report carries
    // both arguments, which is why it differs from the one in the getter.
    if (receiver == nullptr || receiver->GetOwner() == nullptr) {
        FormatScriptErrorInt2(Name(call), 0, call.Int(1), call.Int(2));
        return 0;
    }
    receiver->SetBuildingTypeRecyclePercent(call.Int(1), call.Int(2));
    return 0;
}

uint32_t GetBuildingTypeRecyclePercent(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr || receiver->GetOwner() == nullptr) {
        FormatScriptErrorInt(Name(call), 0, call.Int(1));
        return 0;
    }
    // The answer comes from the world player and is asked per building type, while the units
    // further down have a single default percent.
    return uint32_t(receiver->GetBuildingTypeRecyclePercent(call.Int(1)));
}

uint32_t SetDefaultUnitsRecyclePercent(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr || receiver->GetOwner() == nullptr) {
        FormatScriptErrorInt(Name(call), 0, call.Int(1));
        return 0;
    }
    // Applies to the receiver's default and takes no type, so argument 1 is the percent here and
    // not a type as above.
    receiver->SetDefaultUnitsRecyclePercent(call.Int(1));
    return 0;
}

uint32_t GetDefaultUnitsRecyclePercent(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr || receiver->GetOwner() == nullptr) {
        FormatScriptErrorNoArgs(Name(call), call.Word(0));
        return 0;
    }
    return uint32_t(receiver->GetDefaultUnitsRecyclePercent());
}

// --- diplomacy -----------------------------------------------------------------------------------

// SetAlly (1245), SetNeutral (1246), SetEnemy (1247): the player command the diplomacy screen
// sends, run now for the receiver.
uint32_t Declare(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    // Argument 1 is a guest handle like the receiver, so an object that is not a world player
    // becomes null and is reported.
    CWorldPlayer* other = WorldPlayerOf(call.Word(1));
    if (receiver == nullptr || other == nullptr) {
        FormatScriptErrorObject(Name(call), call.Word(0), call.Word(1));
        return 0;
    }
    // SetAlly only picks the proposal command, so a script should check IsAlly for the outcome and
    // not take the call itself as an alliance.
    const uint16_t number = call.index == 1245   ? CommandNumber::ProposeAlliance
                            : call.index == 1246 ? CommandNumber::SetNeutral
                                                 : CommandNumber::SetEnemy;
    auto* command = new CCommand(number);
    // Byte 0 names the player who declares and byte 1 the one it is aimed at; swapping them would
    // reverse the declaration. Each index is cut to one byte.
    command->m_bytes[0] = uint8_t(receiver->playerIndex);
    command->m_bytes[1] = uint8_t(other->playerIndex);
    receiver->ExecutePlayerCommand(*command);
    // Drops the reference held since the command was created. It must come after the execution,
    // which still uses the command.
    command->Release();
    return 0;
}

// IsNeutral (1136), IsAlly (1137), IsEnemy (1138): the other's player bit in the mask, not 1.
uint32_t IsRelation(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    CWorldPlayer* other = WorldPlayerOf(call.Word(1));
    CPlayer* owner = receiver != nullptr ? receiver->GetOwner() : nullptr;
    const CPlayer* otherOwner = other != nullptr ? other->GetOwner() : nullptr;
    // Unlike Declare, this also needs both owners, since the masks and the bit are theirs. A
    // missing one answers 0 without a report, the same as "no such relation".
    if (owner == nullptr || otherOwner == nullptr)
        return 0;
    const uint16_t bit = otherOwner->playerBit;
    // With playerBit 8 and a mask of 12 the answer is 8; with a mask of 4 it is 0. Neutral and
    // enemy come from the owner's masks, but ally is read from the sight-share mask of the world
    // player, so that answer belongs to this one world.
    switch (call.index) {
    case 1136:
        return owner->neutralMask & bit;
    case 1137:
        return receiver->sightShareMask & bit;
    default:
        return owner->enemyMask & bit;
    }
}

// EnableGiveUnits (1122), EnableGiveMoney (1141); IsGiveUnitsEnabled (1121), IsGiveMoneyEnabled
// (1140). Silent without a receiver.
uint32_t GiveSwitch(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOf(call);
    if (owner == nullptr)
        return 0;
    // The index is used twice: here to choose the field, and below to choose between writing and
    // reading. Because value is a reference, the write reaches the owner.
    int32_t& value = call.index == 1121 || call.index == 1122 ? owner->canGiveUnits : owner->canGiveMoney;
    if (call.index == 1122 || call.index == 1141) {
        value = call.Int(1);
        return 0;
    }
    return uint32_t(value);
}

// --- identity ------------------------------------------------------------------------------------

uint32_t GetIFF(SBuiltinCall& call)
{
    // Returns the player's bit for use with masks; GetNumber gives the plain index instead.
    CPlayer* owner = OwnerOrReport(call);
    return owner != nullptr ? owner->playerBit : 0;
}

uint32_t GetNumber(SBuiltinCall& call)
{
    // The index is kept in the world player itself, so this works without an owner, unlike GetIFF.
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorNoArgs(Name(call), call.Word(0));
        return 0;
    }
    return uint32_t(receiver->playerIndex);
}

uint32_t GetSideColor(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOrReport(call);
    return owner != nullptr ? uint32_t(owner->GetSideColor()) : 0;
}

// Colours outside 0 to 15 are ignored without a report.
uint32_t SetSideColor(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOrReport(call);
    if (owner != nullptr)
        owner->SetSideColor(call.Int(1));
    return 0;
}

uint32_t GetRace(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOrReport(call);
    return owner != nullptr ? uint32_t(owner->race) : 0;
}

// (key): the player's name becomes the key's translation (the key itself without one).
uint32_t SetName(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    std::string key;
    // The tests run left to right, so the text is read only with guest memory present and a
    // nonzero address. The key is used later only if this came out true.
    const bool haveKey = call.memory != nullptr && call.Word(1) != 0 && call.memory->ReadText(call.Word(1), key);
    if (receiver == nullptr || !haveKey) {
        FormatScriptErrorText(Name(call), call.Word(0), haveKey ? key.c_str() : "");
        return 0;
    }
    // A missing owner is silent here, while a missing receiver or key was reported above.
    if (receiver->GetOwner() == nullptr)
        return 0;
    receiver->GetOwner()->SetName(Translate(key.c_str()));
    return 0;
}

// The name as UTF-16 characters in guest memory, ending in a zero character; 0 without an owner.
uint32_t GetName(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorNoArgs(Name(call), call.Word(0));
        return 0;
    }
    if (receiver->GetOwner() == nullptr || call.memory == nullptr)
        return 0;
    CRefWString wide;
    // Despite its name this call fills wide with the owner's name; the owner is the source and not
    // the target.
    receiver->GetOwner()->SetNameFrom(wide);
    std::string bytes;
    for (char16_t c : wide.View()) {
        // The low byte goes first: character 0x0141 is stored as 41 01, and a plain "A" as 41 00.
        // Names thus contain zero bytes, so the buffer must be handed over with its length and
        // never as a C string.
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    // The guest copy ends in one zero byte of its own; this one makes the terminator two bytes.
    bytes.push_back('\0');
    return call.memory->StoreText(bytes);
}

// One row of the binding table. Several rows may hold the same handler, which then tells its
// built-ins apart by call.index.
struct SBinding {
    int index;
    BuiltinHandler handler;
};

// BuiltinIndex turns each name into its number at compile time. The arithmetic in Limit relies on
// its twelve built-ins having consecutive numbers in the order get, set, enable.
constexpr SBinding kBindings[] = {
    {BuiltinIndex(EScriptType::Player, "AddMoney"), &ChangeMoney},
    {BuiltinIndex(EScriptType::Player, "SetMoney"), &ChangeMoney},
    {BuiltinIndex(EScriptType::Player, "GetMoney"), &GetMoney},
    {BuiltinIndex(EScriptType::Player, "GetMoneyCollectedByNow"), &GetMoneyCollectedByNow},
    {BuiltinIndex(EScriptType::Player, "GetCivilBuildingsLimit"), &Limit},
    {BuiltinIndex(EScriptType::Player, "SetCivilBuildingsLimit"), &Limit},
    {BuiltinIndex(EScriptType::Player, "EnableCivilBuildingsLimit"), &Limit},
    {BuiltinIndex(EScriptType::Player, "GetMilitaryBuildingsLimit"), &Limit},
    {BuiltinIndex(EScriptType::Player, "SetMilitaryBuildingsLimit"), &Limit},
    {BuiltinIndex(EScriptType::Player, "EnableMilitaryBuildingsLimit"), &Limit},
    {BuiltinIndex(EScriptType::Player, "GetCivilUnitsLimit"), &Limit},
    {BuiltinIndex(EScriptType::Player, "SetCivilUnitsLimit"), &Limit},
    {BuiltinIndex(EScriptType::Player, "EnableCivilUnitsLimit"), &Limit},
    {BuiltinIndex(EScriptType::Player, "GetMilitaryUnitsLimit"), &Limit},
    {BuiltinIndex(EScriptType::Player, "SetMilitaryUnitsLimit"), &Limit},
    {BuiltinIndex(EScriptType::Player, "EnableMilitaryUnitsLimit"), &Limit},
    {BuiltinIndex(EScriptType::Player, "SetBuildingTypeRecyclePercent"), &SetBuildingTypeRecyclePercent},
    {BuiltinIndex(EScriptType::Player, "GetBuildingTypeRecyclePercent"), &GetBuildingTypeRecyclePercent},
    {BuiltinIndex(EScriptType::Player, "SetDefaultUnitsRecyclePercent"), &SetDefaultUnitsRecyclePercent},
    {BuiltinIndex(EScriptType::Player, "GetDefaultUnitsRecyclePercent"), &GetDefaultUnitsRecyclePercent},
    {BuiltinIndex(EScriptType::Player, "SetAlly"), &Declare},
    {BuiltinIndex(EScriptType::Player, "SetNeutral"), &Declare},
    {BuiltinIndex(EScriptType::Player, "SetEnemy"), &Declare},
    {BuiltinIndex(EScriptType::Player, "IsNeutral"), &IsRelation},
    {BuiltinIndex(EScriptType::Player, "IsAlly"), &IsRelation},
    {BuiltinIndex(EScriptType::Player, "IsEnemy"), &IsRelation},
    {BuiltinIndex(EScriptType::Player, "IsGiveUnitsEnabled"), &GiveSwitch},
    {BuiltinIndex(EScriptType::Player, "EnableGiveUnits"), &GiveSwitch},
    {BuiltinIndex(EScriptType::Player, "IsGiveMoneyEnabled"), &GiveSwitch},
    {BuiltinIndex(EScriptType::Player, "EnableGiveMoney"), &GiveSwitch},
    {BuiltinIndex(EScriptType::Player, "GetIFF"), &GetIFF},
    {BuiltinIndex(EScriptType::Player, "GetNumber"), &GetNumber},
    {BuiltinIndex(EScriptType::Player, "GetSideColor"), &GetSideColor},
    {BuiltinIndex(EScriptType::Player, "SetSideColor"), &SetSideColor},
    {BuiltinIndex(EScriptType::Player, "GetRace"), &GetRace},
    {BuiltinIndex(EScriptType::Player, "SetName"), &SetName},
    {BuiltinIndex(EScriptType::Player, "GetName"), &GetName},
};

} // namespace

void BindPlayerEconomyBuiltins(bool bind)
{
    // Unbinding needs only the index, so it removes whatever handler is bound there.
    for (const SBinding& b : kBindings) {
        if (bind)
            BindBuiltin(b.index, b.handler);
        else
            UnbindBuiltin(b.index);
    }
}
