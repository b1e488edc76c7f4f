// The platoon built-ins: the entries of the platoon script type through which a script steers a
// platoon. Each entry takes the receiving platoon from its first word and answers 0 (and does
// nothing) without one; member indices count from the leader, and where an entry accepts index -1
// it runs for every member. No entry writes an error text.
//
// The weapon entries ask the member through the armed unit's own entry of the same operation,
// with the member in place of the receiver and the member index taken off the arguments, so that
// a member answers exactly as it answers its own script.
//
// The ability, bound, relation and finish entries share their handlers with the commandable
// type's entries of the same operations; on a unit receiver they answer for that unit.

#include "units/platoon/platoon_builtins.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "platform/x86/guest_handles.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "units/platoon/platoon.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "world/game/game_services.h"
#include "world/world.h"

namespace {

// Turns argument word i back into an object pointer through the handle table. The result is null
// when there is no table, and also when the word stands for something that is not a CGameObject,
// because the dynamic_cast rejects it. Callers therefore test the result instead of checking the
// word itself.
CGameObject* ObjectArg(const SBuiltinCall& call, size_t i)
{
    CGuestHandles* handles = UnitScriptHandles();
    if (handles == nullptr)
        return nullptr;
    return dynamic_cast<CGameObject*>(static_cast<CRefPersistent*>(handles->ObjectOf(call.Word(i))));
}

// The reverse of ObjectArg. The object is converted to its CRefPersistent base before the lookup,
// the same type ObjectArg casts back from, so both directions agree on the address. A null object
// or an absent table gives the word 0, which is how a script sees that there is no object.
uint32_t ObjectWord(CGameObject* object)
{
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr && object != nullptr ? handles->HandleOf(static_cast<CRefPersistent*>(object)) : 0;
}

// A search result: the script keeps the handle, the counted reference goes back.
uint32_t FoundWord(CGameObject* found)
{
    // The handle has to be taken before the release: the search's reference may be the last one,
    // and the object could be gone afterwards. Entries that pass on a pointer for which they owe
    // no release, such as a member or a last attacker, call ObjectWord directly; sending those
    // through here would drop a reference that belongs to someone else.
    const uint32_t word = ObjectWord(found);
    if (found != nullptr)
        found->Release();
    return word;
}

// Also null when the receiver is a live object of another class, such as a unit. Entries that must
// serve units too start from ActiveArg instead.
CPlatoon* PlatoonArg(const SBuiltinCall& call) { return dynamic_cast<CPlatoon*>(ObjectArg(call, 0)); }

// The common frame of the platoon entries: it resolves the receiver, runs f on it and turns the
// outcome into the single result word that a handler must return.
template <class F>
uint32_t OnPlatoon(const SBuiltinCall& call, F f)
{
    CPlatoon* platoon = PlatoonArg(call);
    if (platoon == nullptr)
        return 0;
    // The branch is chosen at compile time from the return type of f, so a body that only acts
    // needs no return statement and still answers 0.
    if constexpr (std::is_void_v<decltype(f(*platoon))>) {
        f(*platoon);
        return 0;
    } else {
        // Signed results keep their bit pattern in the word: an f that returns -1 answers
        // 0xFFFFFFFF, which a script reading the word as signed sees as -1 again.
        return uint32_t(f(*platoon));
    }
}

// Runs f on the member at index, or on every member for -1 (summing what f returns).
template <class F>
int32_t ForMembers(CPlatoon& p, int index, F f)
{
    // The walk goes by index and reads the count afresh on each pass, so f must leave the member
    // list alone. As an example of the sum, members that return 2, 1 and 3 make the answer 6 for
    // index -1, while index 1 alone answers 1.
    if (index == -1) {
        int32_t sum = 0;
        for (int i = 0; i < p.GetMemberCount(); ++i)
            sum += f(*p.GetMember(i));
        return sum;
    }
    // For an index other than -1 the null test stands in for a range check: where GetMember has no
    // unit to give, f is not run and the answer is 0.
    CUnit* unit = p.GetMember(index);
    return unit != nullptr ? f(*unit) : 0;
}

// The armed unit's entry `unitIndex` asked for the member at word 1, with the words after the
// member index as its arguments.
uint32_t AskMember(SBuiltinCall& call, CUnit& member, int unitIndex, size_t firstArgument,
                   std::initializer_list<uint32_t> replaced = {})
{
    // Holds the receiver and up to seven arguments; further words of the caller are dropped. For
    // example, a platoon call with the words (platoon, 2, weapon, x, y, layer) and firstArgument 2
    // becomes (member, weapon, x, y, layer), so n ends at 5.
    std::array<uint32_t, 8> words{};
    size_t n = 0;
    words[n++] = ObjectWord(&member);
    // A replacement list takes the place of all the caller's arguments, and firstArgument is then
    // ignored. It serves entries whose words are laid out differently from the unit's entry. This
    // loop does not test n against the array size, so a list may hold at most seven words; the
    // ones used below hold two and three.
    if (replaced.size() != 0) {
        for (uint32_t w : replaced)
            words[n++] = w;
    } else {
        for (size_t i = firstArgument; i < call.words.size() && n < words.size(); ++i)
            words[n++] = call.words[i];
    }
    // The inner call is a separate record that borrows the local words array, which stays alive
    // until this function returns. It works on the same script memory as the outer call.
    SBuiltinCall inner;
    inner.index = unitIndex;
    inner.words = std::span<const uint32_t>(words.data(), n);
    inner.memory = call.memory;
    const uint32_t result = CallBuiltin(inner);
    // The cost of the forwarded call is charged to the outer one, so an order to every member adds
    // up the work of each. The end request below is only ever raised and not copied: when one
    // member asks to end the script call, a later member that does not ask cannot cancel it.
    call.work += inner.work;
    if (inner.endScriptCall)
        call.endScriptCall = true;
    return result;
}

// A member weapon query (index, weapon, ...) forwarded to one member.
template <int UnitIndex>
uint32_t MemberQuery(SBuiltinCall& call)
{
    // The index goes straight to GetMember, so -1 does not mean every member here: a query has one
    // answer, and answers of several members are not combined. The return type is spelled out
    // because the two arms of the conditional differ, one being a word and the other a plain 0.
    return OnPlatoon(call, [&](CPlatoon& p) -> uint32_t {
        CUnit* unit = p.GetMember(call.Int(1));
        return unit != nullptr ? AskMember(call, *unit, UnitIndex, 2) : 0;
    });
}

// A member weapon action (index, weapon, ...) for one member or, with -1, every member.
template <int UnitIndex>
uint32_t MemberAction(SBuiltinCall& call)
{
    // The members' answers are discarded. The inner lambda returns 0 only because ForMembers needs
    // something to sum, and the outer one returns nothing, so the script gets 0 whether or not any
    // member acted.
    return OnPlatoon(call, [&](CPlatoon& p) {
        ForMembers(p, call.Int(1), [&](CUnit& unit) {
            AskMember(call, unit, UnitIndex, 2);
            return 0;
        });
    });
}

// Reads the word as signed and raises negative values to 0, so 25 stays 25 while 0xFFFFFFFF, which
// is -1, becomes 0. The damage entries use it so that a negative answer of the unit's entry does
// not reach the script.
int NonNegative(uint32_t value) { return std::max(int32_t(value), 0); }

// The search radius of the member searches: the leader's sight range in cells.
int LeaderSightRadius(CPlatoon& p)
{
    // The member that searches supplies the search, but the leader supplies the radius, so the
    // same member may find more or less after the leader changes. Without a leader the radius is
    // 0.
    CUnit* leader = p.GetLeader();
    return leader != nullptr ? leader->GetSightRadius() : 0;
}

// Accepts any commandable receiver, a unit as well as a platoon. The bound, relation and sight
// entries build on it because both script types use them.
CActive* ActiveArg(const SBuiltinCall& call) { return dynamic_cast<CActive*>(ObjectArg(call, 0)); }

// The owner world's tile bounds moved in by its margin plus 1, for any active receiver.
STileRect Bounds(CActive& active)
{
    // The fallback when the receiver has no owner or the owner has no world: the full square of 0
    // to 255 in both directions.
    STileRect r{0, 0, 255, 255};
    CWorldPlayer* owner = active.GetOwner();
    if (owner != nullptr && owner->world != nullptr) {
        // The world's rectangle is copied and only the copy is shrunk. With a margin of 4, m is 5,
        // and a rectangle from 0 to 127 becomes 5 to 122 on that axis.
        const int m = owner->world->margin + 1;
        r = owner->world->rect;
        r.left += m;
        r.top += m;
        r.right -= m;
        r.bottom -= m;
    }
    return r;
}

// One handler for all four sides: the template argument picks the field of the rectangle. The
// plain and the Inner entry of a side are bound to the same instance, so both answer with the
// moved-in bound. A receiver that is not a commandable object gives 0, not the 0 to 255 fallback.
template <int32_t STileRect::*Field>
uint32_t BoundEntry(SBuiltinCall& call)
{
    CActive* active = ActiveArg(call);
    return active != nullptr ? uint32_t(Bounds(*active).*Field) : 0;
}

// Relation of another object's owner to the receiver's owner, by one of the owner player's masks.
enum class ERelation { Friendly, Neutral, Enemy };

// A platoon receiver answers through its own relation methods, and any other commandable through
// the masks of its owner's player. A change to the relation rules therefore has to be made in both
// places, or units and platoons will answer differently.
template <ERelation Relation>
uint32_t RelationEntry(SBuiltinCall& call)
{
    CActive* active = ActiveArg(call);
    if (auto* platoon = dynamic_cast<CPlatoon*>(active)) {
        CGameObject* object = ObjectArg(call, 1);
        // Relation is a template argument, so each instance only ever takes one of these cases;
        // the default stands for Enemy.
        switch (Relation) {
        case ERelation::Friendly:
            return uint32_t(platoon->IsFriendly(object));
        case ERelation::Neutral:
            return uint32_t(platoon->IsNeutral(object));
        default:
            return uint32_t(platoon->IsEnemy(object));
        }
    }
    auto* other = dynamic_cast<CActive*>(ObjectArg(call, 1));
    // Both objects need an owner, and below both owners need a player. If either is lacking, all
    // three relations answer 0, so a script cannot conclude from a 0 for enemy that the object is
    // friendly.
    if (active == nullptr || other == nullptr || active->GetOwner() == nullptr || other->GetOwner() == nullptr)
        return 0;
    const CPlayer* mine = active->GetOwner()->owner;
    const CPlayer* theirs = other->GetOwner()->owner;
    if (mine == nullptr || theirs == nullptr)
        return 0;
    // The player's own bit is added for the friendly test so that a player's own objects count as
    // friendly. With a playerBit of 0x0002 and an allyMask of 0x0004 the mask is 0x0006: an object
    // of player 0x0004 passes, and one of player 0x0008 does not.
    const uint16_t mask = Relation == ERelation::Friendly  ? uint16_t(mine->playerBit | mine->allyMask)
                          : Relation == ERelation::Neutral ? mine->neutralMask
                                                           : mine->enemyMask;
    return (theirs->playerBit & mask) != 0 ? 1 : 0;
}

// The handler of the entry bound as IsFriendOf, which answers by sight and not by allegiance: 1
// when the player behind the receiver's owner sees the object. An object that is not a CMapObject
// counts as unseen.
uint32_t SeenEntry(SBuiltinCall& call)
{
    CActive* active = ActiveArg(call);
    CGameObject* object = ObjectArg(call, 1);
    if (active == nullptr || object == nullptr || active->GetOwner() == nullptr || active->GetOwner()->owner == nullptr)
        return 0;
    auto* seen = dynamic_cast<CMapObject*>(object);
    return seen != nullptr && seen->IsSeenBy(active->GetOwner()->owner->playerBit) != 0 ? 1 : 0;
}

// Ability tests: any member that has the ability. The commandable's tests of one unit share
// the handler group and bind handlers of their own.
template <int Mask, int Fixed>
uint32_t AbilityEntry(SBuiltinCall& call)
{
    // Stops at the first member that passes, so the answer is 1 or 0 and not a count. An empty
    // platoon answers 0. Mask and Fixed go unchanged to the unit's HasAbility; the rows below pair
    // the masks 1 and 8 with 0, and 2 and 4 with 1.
    return OnPlatoon(call, [](CPlatoon& platoon) {
        for (int i = 0; i < platoon.GetMemberCount(); ++i)
            if (platoon.GetMember(i)->HasAbility(Mask, Fixed))
                return 1;
        return 0;
    });
}

// Hands word 1 to the platoon as the result of its command. The script sees it under the name
// RunQueuedOrder, and a receiver that is not a platoon is ignored.
uint32_t FinishEntry(SBuiltinCall& call)
{
    return OnPlatoon(call, [&](CPlatoon& p) { p.FinishCommand(call.Int(1)); });
}

// The unit's script-facing weapon entries that the member entries forward to.
namespace UnitEntry {
// These numbers are passed to CallBuiltin as they stand, while the platoon's own rows look up
// their index by name. If entries are inserted or moved in the native table, this block has to be
// brought into line by hand, or the member entries will forward to the wrong operation.
constexpr int PointSector = 175;
constexpr int ObjectSector = 176;
constexpr int ElectricDamage = 177;
constexpr int Damage = 178;
constexpr int Flag80 = 179;
constexpr int Flag2 = 180;
constexpr int Flag1 = 181;
constexpr int ClearTarget = 182;
constexpr int FireMode = 183;
constexpr int TestTile = 184;
constexpr int TestObject = 185;
constexpr int AttackPoint = 186;
constexpr int AttackObject = 187;
constexpr int ScanRange = 188;
constexpr int MinRange = 189;
constexpr int Range = 190;
constexpr int Kind = 191;
} // namespace UnitEntry

struct SEntry {
    int index;
    BuiltinHandler handler;
};

// Wraps a body in a handler that captures nothing; the body sees call and p. All return statements
// in one body must have the same type, hence the 0u beside word results. The preprocessor splits
// arguments at commas that are not inside parentheses, and braces do not protect them, so a body
// cannot contain a declaration such as int a, b.
#define PLATOON_ENTRY(n, body)                                                                                         \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t { return OnPlatoon(call, [&]([[maybe_unused]] CPlatoon & p) body); }     \
    }

// Read the bodies, not the names, to learn what a row does: PlatoonAttack takes a member out of
// the platoon, RemoveMemberAt makes a member the leader, UpdatePlatoonPosition stops the group,
// and CountMembers answers 1 as soon as one member is in state 1. Index -1 means every member only
// in rows that use ForMembers or test for it themselves.
const SEntry kEntries[] = {
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "FindCellObjectAtFirst"),
                  {
                      CUnit* leader = p.GetLeader();
                      return leader != nullptr ? FoundWord(leader->FindOwnBuildingNear(call.Int(1))) : 0u;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "FindCellObjectFirst"),
                  {
                      CUnit* leader = p.GetLeader();
                      return leader != nullptr ? FoundWord(leader->FindOwnBuilding(call.Int(1))) : 0u;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "GetFormation"),
                  { return p.GetGroupFlags() & GroupFlag::ClassMask; }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "SwapMembers"), { p.SwapMembers(call.Int(1), call.Int(2)); }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "SetFormationDirection"), { p.RotateFormation(call.Int(1)); }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "SetPlatoonFlags"),
                  {
                      const uint32_t mask = call.Word(1) & GroupFlag::ScriptModes;
                      p.SetGroupFlags(call.Int(2) != 0 ? p.GetGroupFlags() | mask : p.GetGroupFlags() & ~mask);
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "IsMember"),
                  {
                      CGameObject* object = ObjectArg(call, 1);
                      return object != nullptr && p.FindMember(object) >= 0 ? 1 : 0;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "RemoveMemberAt"), { p.MakeLeader(call.Int(1)); }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "GetMemberValueB"),
                  {
                      const SPlatoonMember* m = p.GetMemberEntry(call.Int(1));
                      return m != nullptr ? int32_t(m->offsetY) : 0;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "GetMemberValueA"),
                  {
                      const SPlatoonMember* m = p.GetMemberEntry(call.Int(1));
                      return m != nullptr ? int32_t(m->offsetX) : 0;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "SetMemberValues"),
                  {
                      if (SPlatoonMember* m = p.GetMemberEntry(call.Int(1))) {
                          // Offsets are kept in 16 bits, so larger script values wrap: 65535 is
                          // stored as -1 and 70000 as 4464. The layer offset is left as it was.
                          m->offsetX = int16_t(call.Int(2));
                          m->offsetY = int16_t(call.Int(3));
                      }
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "GetMember"), { return ObjectWord(p.GetMember(call.Int(1))); }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "GetMembersCount"), { return p.GetMemberCount(); }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberCanWeaponReachPoint"),
                  {
                      CUnit* unit = p.GetMember(call.Int(1));
                      if (unit == nullptr || !unit->IsInsideWorld(call.Int(3), call.Int(4), call.Int(5)))
                          return 0u;
                      return AskMember(call, *unit, UnitEntry::PointSector, 2);
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberCanWeaponReachObject"),
                  {
                      CUnit* unit = p.GetMember(call.Int(1));
                      if (unit == nullptr || ObjectArg(call, 3) == nullptr)
                          return 0u;
                      return AskMember(call, *unit, UnitEntry::ObjectSector, 2);
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberClearHeldObject"),
                  {
                      ForMembers(p, call.Int(1), [](CUnit& u) {
                          // Clears the same last attacker that MemberGetTarget reports, so after a
                          // call with index -1 that entry finds nothing until a member has a new
                          // attacker.
                          u.ClearLastAttacker();
                          return 0;
                      });
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberGetTarget"),
                  {
                      const int index = call.Int(1);
                      if (index != -1) {
                          // A single index answers for that member alone. With -1 the loop below
                          // starts at the leader and returns the first attacker it meets, so
                          // member order decides when several members have one.
                          CUnit* unit = p.GetMember(index);
                          return unit != nullptr ? ObjectWord(unit->GetLastAttacker()) : 0u;
                      }
                      for (int i = 0; i < p.GetMemberCount(); ++i)
                          if (CGameObject* attacker = p.GetMember(i)->GetLastAttacker())
                              return ObjectWord(attacker);
                      return 0u;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "CountMembers"),
                  {
                      for (int i = 0; i < p.GetMemberCount(); ++i)
                          if (p.GetMember(i)->GetState() == 1)
                              return 1;
                      return 0;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "GetPlatoonZ"), { return p.GetLayer(); }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "GetPlatoonY"), { return p.GetTileY(); }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "GetPlatoonX"), { return p.GetTileX(); }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "UpdatePlatoonPosition"),
                  {
                      if (p.GetMemberCount() > 0)
                          p.Stop();
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "IsAnyMemberBusy"),
                  { return p.GetMemberCount() > 0 ? p.IsInMotion() : 0; }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "PlatoonMoveTo"),
                  { p.MoveTo(call.Int(1), call.Int(2), call.Int(3)); }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "PlatoonAttack"),
                  {
                      auto* unit = dynamic_cast<CUnit*>(ObjectArg(call, 1));
                      if (unit != nullptr && unit->GetPlatoon() == &p)
                          p.RemoveMember(unit, false, false);
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "AddMember"),
                  {
                      auto* unit = dynamic_cast<CUnit*>(ObjectArg(call, 1));
                      if (unit == nullptr || unit->GetOwner() != p.GetOwner())
                          return;
                      if (unit->SetPlatoon(&p, 1) && p.IsSelected() && p.GetOwner() != nullptr &&
                          p.GetOwner()->GetInterface() != nullptr)
                          p.GetOwner()->GetInterface()->OnObjectJoinedPlatoon(&p, unit);
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberGetWeaponValueB"),
                  {
                      CUnit* unit = p.GetMember(call.Int(1));
                      return unit != nullptr ? NonNegative(AskMember(call, *unit, UnitEntry::ElectricDamage, 2)) : 0;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberGetWeaponValueA"),
                  {
                      CUnit* unit = p.GetMember(call.Int(1));
                      return unit != nullptr ? NonNegative(AskMember(call, *unit, UnitEntry::Damage, 2)) : 0;
                  }),
    {BuiltinIndex(EScriptType::Platoon, "MemberHasWeaponFlagC"), MemberQuery<UnitEntry::Flag80>},
    {BuiltinIndex(EScriptType::Platoon, "MemberHasWeaponFlagB"), MemberQuery<UnitEntry::Flag2>},
    {BuiltinIndex(EScriptType::Platoon, "MemberHasWeaponFlagA"), MemberQuery<UnitEntry::Flag1>},
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberSetActiveFlag"),
                  {
                      const int index = call.Int(1);
                      const int value = call.Int(2);
                      if (index == -1) {
                          // With -1 the platoon's own flag takes the value unchecked, while the
                          // members accept only 0 and 1. A value of 2 therefore changes the
                          // platoon and leaves its members as they were.
                          p.SetActiveFlag(value);
                          for (int i = 0; i < p.GetMemberCount(); ++i)
                              if (value == 0 || value == 1)
                                  p.GetMember(i)->SetActiveFlag(value);
                      } else if (CUnit* unit = p.GetMember(index); unit != nullptr && (value == 0 || value == 1)) {
                          // Addressing one member leaves the platoon's own flag untouched.
                          unit->SetActiveFlag(value);
                      }
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberAssignToBuilding"),
                  {
                      ForMembers(p, call.Int(1), [](CUnit& u) {
                          // Air units are passed over here, so an order to every member of a mixed
                          // group still reaches the others.
                          if (!u.IsAirUnit())
                              u.AssignToBuilding();
                          return 0;
                      });
                  }),
    {BuiltinIndex(EScriptType::Platoon, "MemberReloadWeapon"), MemberAction<UnitEntry::ClearTarget>},
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberSetWeaponFireMode"),
                  {
                      // 407 shares this handler with an object word as the mode: only 0 and 1 act.
                      const int32_t mode = call.Int(3);
                      if (mode != 0 && mode != 1)
                          return;
                      ForMembers(p, call.Int(1), [&](CUnit& u) {
                          // The mode has been checked once, before any member is asked, so a bad
                          // value changes nobody. The call (platoon, -1, 0, 1) asks each member
                          // with the words (member, 0, 1): the weapon word as given, then the
                          // mode.
                          AskMember(call, u, UnitEntry::FireMode, 0, {call.Word(2), uint32_t(mode)});
                          return 0;
                      });
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberCanWeaponAttackPoint"),
                  {
                      CUnit* unit = p.GetMember(call.Int(1));
                      if (unit == nullptr || !unit->IsInsideWorld(call.Int(3), call.Int(4), call.Int(5)))
                          return 0u;
                      return AskMember(call, *unit, UnitEntry::TestTile, 2) & 0xFF;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberCanWeaponAttackObject"),
                  {
                      CUnit* unit = p.GetMember(call.Int(1));
                      if (unit == nullptr || ObjectArg(call, 3) == nullptr)
                          return 0u;
                      return AskMember(call, *unit, UnitEntry::TestObject, 2) & 0xFF;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberWeaponFireAtPoint"),
                  {
                      ForMembers(p, call.Int(1), [&](CUnit& u) {
                          // The point is tested for each member through the unit's own check. A
                          // member that fails is skipped and the others still get the order,
                          // whereas a test before the loop would have to decide for all.
                          if (u.IsInsideWorld(call.Int(3), call.Int(4), call.Int(5)))
                              AskMember(call, u, UnitEntry::AttackPoint, 2);
                          return 0;
                      });
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberWeaponFireAtObject"),
                  {
                      if (ObjectArg(call, 3) == nullptr)
                          return;
                      ForMembers(p, call.Int(1), [&](CUnit& u) {
                          // The target in word 3 is the same for all members, so it is checked
                          // once before the loop. Forwarding starts at word 2, which keeps the
                          // weapon first and the object second, as the unit's entry expects them.
                          AskMember(call, u, UnitEntry::AttackObject, 2);
                          return 0;
                      });
                  }),
    {BuiltinIndex(EScriptType::Platoon, "MemberGetWeaponValueD"), MemberQuery<UnitEntry::ScanRange>},
    {BuiltinIndex(EScriptType::Platoon, "MemberGetWeaponRange"), MemberQuery<UnitEntry::MinRange>},
    {BuiltinIndex(EScriptType::Platoon, "MemberGetWeaponMinRange"), MemberQuery<UnitEntry::Range>},
    {BuiltinIndex(EScriptType::Platoon, "MemberGetWeaponValueE"), MemberQuery<UnitEntry::Kind>},
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberQuery1"),
                  { return ForMembers(p, call.Int(1), [](CUnit& u) { return u.CountWeapons(); }); }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "ClearPlatoonFlag"), { p.ClearFlagBits(ObjectFlag::Alive); }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "SetPlatoonMode"),
                  { p.SetFormationFromPositions(call.Int(1) != 0); }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberFindEnemyInRangeA"),
                  {
                      CUnit* unit = p.GetMember(call.Int(1));
                      return unit != nullptr ? FoundWord(unit->FindBestObject(uint32_t(call.Int(2)), 1, 1, 15,
                                                                              LeaderSightRadius(p)))
                                             : 0u;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberFindEnemyInRange"),
                  {
                      CUnit* unit = p.GetMember(call.Int(1));
                      return unit != nullptr ? FoundWord(unit->FindBestObject(15, 1, 1, 15, LeaderSightRadius(p))) : 0u;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberClearFoundObjects"),
                  {
                      if (CUnit* unit = p.GetMember(call.Int(1)))
                          unit->ClearFoundObjects();
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberGetNextFoundObject"),
                  {
                      CUnit* unit = p.GetMember(call.Int(1));
                      return unit != nullptr ? ObjectWord(unit->NextFoundObject()) : 0u;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberStartFoundObjects"),
                  {
                      CUnit* unit = p.GetMember(call.Int(1));
                      return unit != nullptr && unit->BeginFoundObjects() ? 1 : 0;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberGetFoundObjectsCount"),
                  {
                      CUnit* unit = p.GetMember(call.Int(1));
                      return unit != nullptr ? unit->GetFoundCount() : 0;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberSortFoundObjects"),
                  {
                      if (CUnit* unit = p.GetMember(call.Int(1)))
                          unit->SortFoundObjects();
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberFindObjectsInRange"),
                  {
                      if (CUnit* unit = p.GetMember(call.Int(1)))
                          unit->FindObjectsAround(call.Word(2), call.Word(3), call.Word(4), LeaderSightRadius(p));
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "MemberFindObjectInArea"),
                  {
                      CUnit* unit = p.GetMember(call.Int(1));
                      return unit != nullptr ? FoundWord(unit->FindBestObject(call.Word(2), call.Word(3), call.Int(4),
                                                                              call.Word(5), LeaderSightRadius(p)))
                                             : 0u;
                  }),
    {BuiltinIndex(EScriptType::Platoon, "HasAbility8"), AbilityEntry<8, 0>},
    {BuiltinIndex(EScriptType::Platoon, "HasAbilityEquipmentC"), AbilityEntry<4, 1>},
    {BuiltinIndex(EScriptType::Platoon, "HasAbilityEquipmentB"), AbilityEntry<2, 1>},
    {BuiltinIndex(EScriptType::Platoon, "HasAbility1"), AbilityEntry<1, 0>},
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "GetTileDistanceToPoint"),
                  { return p.GetMemberCount() > 0 ? p.GetDistance(call.Int(1), call.Int(2)) : 0; }),
    {BuiltinIndex(EScriptType::Platoon, "GetMapMaxYInner"), BoundEntry<&STileRect::bottom>},
    {BuiltinIndex(EScriptType::Platoon, "GetMapMaxXInner"), BoundEntry<&STileRect::right>},
    {BuiltinIndex(EScriptType::Platoon, "GetMapMinYInner"), BoundEntry<&STileRect::top>},
    {BuiltinIndex(EScriptType::Platoon, "GetMapMinXInner"), BoundEntry<&STileRect::left>},
    {BuiltinIndex(EScriptType::Platoon, "GetMapMaxY"), BoundEntry<&STileRect::bottom>},
    {BuiltinIndex(EScriptType::Platoon, "GetMapMaxX"), BoundEntry<&STileRect::right>},
    {BuiltinIndex(EScriptType::Platoon, "GetMapMinY"), BoundEntry<&STileRect::top>},
    {BuiltinIndex(EScriptType::Platoon, "GetMapMinX"), BoundEntry<&STileRect::left>},
    {BuiltinIndex(EScriptType::Platoon, "IsFriendOf"), SeenEntry},
    {BuiltinIndex(EScriptType::Platoon, "IsAllyOf"), RelationEntry<ERelation::Friendly>},
    {BuiltinIndex(EScriptType::Platoon, "IsNeutralTo"), RelationEntry<ERelation::Neutral>},
    {BuiltinIndex(EScriptType::Platoon, "IsEnemyOf"), RelationEntry<ERelation::Enemy>},
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "GetPlatoonOwner"),
                  {
                      CWorldPlayer* owner = p.GetOwner();
                      return owner != nullptr && owner->owner != nullptr ? owner->owner->sideColour : 0;
                  }),
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "GetPaintColor"),
                  {
                      CUnit* leader = p.GetLeader();
                      if (leader == nullptr)
                          return 0;
                      if (leader->GetColour() != 255)
                          return leader->GetColour();
                      CWorldPlayer* owner = p.GetOwner();
                      return owner != nullptr && owner->owner != nullptr ? owner->owner->sideColour : 0;
                  }),
    {BuiltinIndex(EScriptType::Platoon, "RunQueuedOrder"), FinishEntry},
    PLATOON_ENTRY(BuiltinIndex(EScriptType::Platoon, "AllMembersWeaponFireAtObject"),
                  {
                      CGameObject* target = ObjectArg(call, 1);
                      if (target == nullptr)
                          return;
                      for (int i = 0; i < p.GetMemberCount(); ++i)
                          AskMember(call, *p.GetMember(i), UnitEntry::AttackObject, 0,
                                    {uint32_t(-1), call.Word(1), uint32_t(-1)});
                  }),
};

#undef PLATOON_ENTRY

} // namespace

// Binds or unbinds from the same table, so a row added to kEntries is covered in both directions.
// Unbinding goes by index alone and does not look at which handler is installed there.
void BindPlatoonBuiltins(bool bind)
{
    for (const SEntry& entry : kEntries) {
        if (bind)
            BindBuiltin(entry.index, entry.handler);
        else
            UnbindBuiltin(entry.index);
    }
}
