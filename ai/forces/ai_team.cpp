// The teams of a computer player: membership, the ground and air ticks, the orders a team gives
// its members, and the saved record. The scratch lists of the route checks are shared by all
// teams (the ticks run one at a time on the game thread).

#include "ai/forces/ai_team.h"

#include "ai/ai_command_log.h"
#include "ai/ai_player.h"
#include "core/app/game_session_parts.h"
#include "core/io/saved/object_stream.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/game_object.h"
#include "objects/map_object.h"
#include "objects/system/class_registry.h"
#include "players/world/world_player.h"
#include "units/unit.h"
#include "weapons/weapon.h"
#include "world/path/path_finder.h"
#include "world/save/save_walk.h"

#include <algorithm>
#include <cstdlib>

namespace {

TClassRegistration<CAITeam> s_aiTeamClass;

constexpr uint16_t kCommandMove = 7;
constexpr uint16_t kCommandAttack = 10;
constexpr uint16_t kCommandConvert = 16;
constexpr uint32_t kUnitClass = 0x300101;
constexpr uint32_t kBuildingClass = 0x10101;
constexpr uint32_t kActiveClass = 0x101;
// A unit stops short of a target tile that standing units hold once fewer than 5 steps (moves to
// a neighbour tile) are left.
constexpr int kStopShortTiles = 4;

// The test wants every bit of classId, not one shared bit. A class id of 0x300101 passes for
// kActiveClass, since 0x300101 & 0x101 is 0x101, but fails for kBuildingClass, since & 0x10101
// also leaves just 0x101. Null fails, so callers can pass lookup results straight in.
bool IsOfClass(CGameObject* object, uint32_t classId)
{
    return object != nullptr && (object->GetClassId() & classId) == classId;
}

// The class bits stand in for a run-time type check here: the static_cast is valid because an
// object with the 0x101 bits is taken to be a CActive.
CActive* AsActive(CGameObject* object)
{
    return IsOfClass(object, kActiveClass) ? static_cast<CActive*>(object) : nullptr;
}

CWeapon* AsWeapon(CGameObject* object)
{
    return IsOfClass(object, CAIPlayer::kWeaponClass) ? dynamic_cast<CWeapon*>(object) : nullptr;
}

// Calls f for every weapon on the four mounts and on the parts mounted on them; stops when f
// returns true.
template <class F>
bool AnyWeapon(CGameObject* unit, F f)
{
    if (unit == nullptr)
        return false;
    for (int i = 0; i < 4; ++i) {
        CGameObject* mounted = unit->GetMountedObject(i, 0);
        if (mounted == nullptr)
            continue;
        // The mount itself is tried before the part on it, so the mount wins when a caller takes
        // the first match. A mounted object that is not a weapon is still searched for a weapon in
        // its own slot 0.
        if (CWeapon* weapon = AsWeapon(mounted); weapon != nullptr && f(*weapon))
            return true;
        if (CWeapon* sub = AsWeapon(mounted->GetMountedObject(0, 0)); sub != nullptr && f(*sub))
            return true;
    }
    return false;
}

// Keeps a team alive through a step that may disband it (the list's reference is dropped then).
struct STeamHold {
    explicit STeamHold(CAITeam* team) : t(team) { t->AddRef(); }
    ~STeamHold() { t->Release(); }
    STeamHold(const STeamHold&) = delete;
    STeamHold& operator=(const STeamHold&) = delete;
    CAITeam* t;
};

} // namespace

// --- unit queries -----------------------------------------------------------------------------------

namespace AIUnit {

bool IsLive(CGameObject* object) { return object != nullptr && object->HasFlags(ObjectFlag::Alive); }
// Hands out a reference so that callers count by incrementing the result, as Advance does after
// its path query.
uint64_t& PathQueries()
{
    struct SPathQueries {
        uint64_t count = 0;
    };
    return SessionPart<SPathQueries>().count;
}

int IsSeenBy(CGameObject* object, uint16_t mask)
{
    auto* mapObject = dynamic_cast<CMapObject*>(object);
    return mapObject != nullptr && mapObject->IsSeenBy(mask) != 0 ? 1 : 0;
}

bool IsDead(CGameObject* object) { return object != nullptr && object->HasFlags(ObjectFlag::Disabled); }

// Turning counts as firing too, so a unit still bringing a weapon round is not treated as stuck by
// the ground tick.
int IsFiring(CGameObject* unit)
{
    return AnyWeapon(unit, [](CWeapon& w) {
               return w.GetFireState() == FireState::Engaging || w.GetFireState() == FireState::Turning;
           })
               ? 1
               : 0;
}

// The lambda returns true at the first non-null target, which ends the walk, so mount order
// decides between several targets. The target may already be dead; IsFighting adds that check.
CGameObject* WeaponTarget(CGameObject* unit)
{
    CGameObject* found = nullptr;
    AnyWeapon(unit, [&](CWeapon& w) {
        found = w.GetTarget();
        return found != nullptr;
    });
    return found;
}

int IsFighting(CGameObject* unit) { return IsLive(WeaponTarget(unit)) ? 1 : 0; }

int IsOccupied(CGameObject* unit)
{
    return IsOfClass(unit, kUnitClass) && unit->HasFlags(UnitFlag::Moving) ? 1 : 0;
}

int IsArmed(CGameObject* unit) { return unit != nullptr && unit->CountAmmunition() != 0 ? 1 : 0; }

int HasGroundTargetWeapon(CGameObject* unit)
{
    return AnyWeapon(unit, [](CWeapon& w) { return (w.GetFlagWord() & WeaponFlag::GroundTargets) != 0; }) ? 1 : 0;
}

int HasAirTargetWeapon(CGameObject* unit)
{
    return AnyWeapon(unit, [](CWeapon& w) { return (w.GetFlagWord() & WeaponFlag::AirTargets) != 0; }) ? 1 : 0;
}

int HasAbilityBit2(CGameObject* unit)
{
    auto* u = IsOfClass(unit, kUnitClass) ? dynamic_cast<CUnit*>(unit) : nullptr;
    return u != nullptr && u->HasAbility(4, 0) != 0 ? 1 : 0;
}

int Flies(CGameObject* object)
{
    return object != nullptr &&
                   MovementWord::IsAirClass(MovementWord::Class(object->GetTemplateValue(UnitValue::Movement)))
               ? 1
               : 0;
}

int TileX(CGameObject* object) { return object != nullptr ? object->GetPosition().TileX() : 0; }
int TileY(CGameObject* object) { return object != nullptr ? object->GetPosition().TileY() : 0; }

int OrderCommand(CGameObject* unit, CCommand* command)
{
    CActive* active = AsActive(unit);
    if (active == nullptr || command == nullptr)
        return 0;
    LogAICommandTo(*command, unit);
    return active->ExecuteCommand(command);
}

// The tile and layer travel as single bytes, so they must lie in 0..255: an x of 300 would arrive
// as 44. The command is created and released here, so a receiver that keeps it after
// ExecuteCommand needs its own reference. The result is that of ExecuteCommand, or 0 for an object
// that is not active.
int Order(CGameObject* unit, uint16_t number, int x, int y, int layer, CGameObject* object)
{
    CActive* active = AsActive(unit);
    if (active == nullptr)
        return 0;
    CCommand* command = new CCommand(number);
    command->m_bytes[0] = uint8_t(x);
    command->m_bytes[1] = uint8_t(y);
    command->m_bytes[2] = uint8_t(layer);
    command->SetTarget(object);
    LogAICommandTo(*command, unit);
    const int result = active->ExecuteCommand(command);
    command->Release();
    return result;
}

// Values other than 0 and 1 are ignored, as are objects that are not active.
void SetActive(CGameObject* unit, int value)
{
    if (CActive* active = AsActive(unit); active != nullptr && (value == 0 || value == 1))
        active->SetActiveFlag(value);
}

} // namespace AIUnit

using namespace AIUnit;

// --- membership and small operations -------------------------------------------------------------------

CAITeam::~CAITeam()
{
    ReleaseHeld(target);
    owner = nullptr;
}

// Drops the counted references to game objects but leaves owner alone. The destructor releases
// target once more, which relies on ReleaseHeld leaving the pointer null.
void CAITeam::DropObjectLinks()
{
    members.Clear();
    ReleaseHeld(target);
}

void CAITeam::SetTarget(CGameObject* object)
{
    if (object == target)
        return;
    // The new reference is taken before the old one is dropped, so an object kept alive only
    // through the old target cannot vanish in between. The target point is not touched; callers
    // that need it to match set it afterwards.
    if (object != nullptr)
        object->AddRef();
    ReleaseHeld(target);
    target = object;
}

bool CAITeam::HasLiveTarget() const { return IsLive(target); }

// TileX and TileY answer 0 for null, so calling this without a target would move the point to tile
// 0,0. The callers check the target first.
void CAITeam::SetTargetPointToTargetTile()
{
    targetX = TileX(target);
    targetY = TileY(target);
    targetZ = 0;
}

void CAITeam::AddMember(CGameObject* unit)
{
    if (unit == nullptr)
        return;
    SAIMember member;
    // The first member puts the target point on its own tile, so a new team starts with nowhere to
    // go. Later members store their offset from the first one in position units divided by 256: a
    // difference of 1280 is stored as 5.
    if (members.Count() == 0) {
        targetX = TileX(unit);
        targetY = TileY(unit);
        targetZ = 0;
    } else if (CGameObject* first = members[0].unit) {
        member.offset.x = int16_t((unit->GetPosition().x - first->GetPosition().x) >> 8);
        member.offset.y = int16_t((unit->GetPosition().y - first->GetPosition().y) >> 8);
    }
    // The member entry owns this reference; RemoveMember gives it back through ReleaseRefs.
    unit->AddRef();
    member.unit = unit;
    members.Append(member);
}

// The last entry takes the place of the removed one, so member order changes and removing the
// first member makes another the lead. The unit may be destroyed when its reference goes, so a
// caller that still needs it must hold one. Emptying the team clears its target and flags but does
// not disband it; the ticks do that.
int CAITeam::RemoveMember(CGameObject* unit)
{
    for (int32_t i = 0; i < members.Count(); ++i) {
        if (members[i].unit != unit)
            continue;
        SAIMember taken = members.TakeSwapLast(i);
        taken.ReleaseRefs();
        if (members.Count() == 0) {
            ReleaseHeld(target);
            stateFlags = 0;
        }
        return 1;
    }
    return 0;
}

// The area is a square with its edges included: x 50 and r 10 accept tiles 40 to 60. An empty team
// yields 1.
int CAITeam::AllMembersWithin(int x, int y, int r) const
{
    for (const SAIMember& m : members) {
        const int mx = TileX(m.unit), my = TileY(m.unit);
        if (mx < x - r || mx > x + r || my < y - r || my > y + r)
            return 0;
    }
    return 1;
}

bool CAITeam::AnyMemberFighting() const
{
    for (const SAIMember& m : members)
        if (IsFighting(m.unit) != 0)
            return true;
    return false;
}

// Wider than AnyMemberFighting: a moving unit counts, and so does a weapon target that is no
// longer alive. A team can therefore be busy without fighting.
bool CAITeam::AnyMemberBusy() const
{
    for (const SAIMember& m : members)
        if (IsOccupied(m.unit) != 0 || WeaponTarget(m.unit) != nullptr)
            return true;
    return false;
}

void CAITeam::MoveTo(int x, int y, int z)
{
    // One fighting member holds back the whole team: no orders go out, and target and target point
    // stay as they are.
    if (members.Count() == 0 || AnyMemberFighting())
        return;
    ReleaseHeld(target);
    for (const SAIMember& m : members) {
        Order(m.unit, kCommandMove, x, y, z, nullptr);
        SetActive(m.unit, 1);
    }
    targetX = x;
    targetY = y;
    targetZ = 0;
}

// After a true result the owner has let go of the team, so the ticks return at once and depend on
// their STeamHold to keep the object valid until then.
bool CAITeam::GoHome(int home)
{
    const SAIPoint base = owner->basePoint;
    if (AllMembersWithin(base.x, base.y, home) != 0) {
        owner->DisbandTeam(this);
        return true;
    }
    // When a member is fighting, MoveTo does nothing, yet the team is still marked returning and
    // loses its target below. Later tick passes call GoHome again once the fighting stops, and the
    // move orders go out then.
    MoveTo(base.x, base.y, 0);
    stateFlags = (stateFlags & ~AITeamState::Engaged) | AITeamState::Returning;
    ReleaseHeld(target);
    return false;
}

// The target point is written first as the fallback, so a target with no command, or one attacking
// something other than a building, leaves it in place. Advance passes the addresses of targetX and
// targetY themselves, which works because that first step then just assigns each to itself.
void CAITeam::FollowedDestination(int* x, int* y) const
{
    *x = targetX;
    *y = targetY;
    CActive* followed = AsActive(target);
    CCommand* command = followed != nullptr ? followed->GetCurrentCommand() : nullptr;
    if (command == nullptr)
        return;
    if (command->GetNumber() == kCommandMove) {
        *x = command->m_bytes[0];
        *y = command->m_bytes[1];
    } else if (command->GetNumber() == kCommandAttack && IsOfClass(command->GetTarget(), kBuildingClass)) {
        *x = TileX(command->GetTarget());
        *y = TileY(command->GetTarget());
    }
}

// Needs both a member outside the 20-tile square and the target point outside it. With x 100, a
// targetX of 79 is outside and 80 is not. The ticks pass the followed destination, so this
// measures how far that has drifted from the stored point; if the destination fell back to the
// point itself, the answer is false.
bool CAITeam::IsAway(int x, int y) const
{
    if (AllMembersWithin(x, y, 20) != 0)
        return false;
    return targetX < x - 20 || targetX > x + 20 || targetY < y - 20 || targetY > y + 20;
}

// --- the ticks ------------------------------------------------------------------------------------------

int CAITeam::Tick(int argument)
{
    if (owner == nullptr)
        return 0;
    if (mode == 1)
        TickAir(argument);
    else
        TickGround(argument);
    return 1;
}

int CAITeam::TickGround(int /*argument*/)
{
    // Without a current enemy the whole ground tick is skipped, counters included. The air tick
    // asks only for an owner.
    if (owner == nullptr || owner->enemyPlayer < 0 || (owner->features & AIFeature::HasEnemy) == 0 ||
        owner->GetEnemyWorldPlayer() == nullptr)
        return 0;
    const STeamHold hold(this);
    // The steps below run on different remainders of this counter, which spreads the work over the
    // ticks. 1000 is a multiple of 5, 10, 20 and 200, so the spacing stays even when it wraps.
    tickCounter = (tickCounter + 1) % 1000;
    // Zero means not started: this counter and the next one run on every tick only after some step
    // has set them above zero.
    if (waitCounter > 0)
        ++waitCounter;
    if (stuckCounter > 0)
        ++stuckCounter;
    if (members.Count() == 0) {
        stateFlags = 0;
        owner->DisbandTeam(this);
        return 0;
    }
    CGameObject* first = FirstMember();
    // Stuck watch: the first member keeps an attack order without getting to fire.
    if (tickCounter % 20 == 0 && HasLiveTarget()) {
        // The counter starts at 1 and grows by one per tick, so checks 20 ticks apart see 21, 41
        // and so on. The seventh sees 141, the first value above 140, and ClearObstacle runs. It
        // then repeats every 20 ticks under the same conditions until the lead is seen firing.
        CActive* active = AsActive(first);
        CCommand* current = active != nullptr ? active->GetCurrentCommand() : nullptr;
        if (current != nullptr && current->GetNumber() == kCommandAttack && IsFiring(first) == 0 && IsArmed(first) != 0) {
            if (stuckCounter == 0)
                stuckCounter = 1;
            else if (stuckCounter > 140)
                ClearObstacle();
        }
    }
    if (tickCounter % 10 == 2 && IsFiring(first) != 0)
        stuckCounter = 0;
    const SAIPoint base = owner->basePoint;
    if (tickCounter % 10 == 4 && HasLiveTarget() && taskKind == kDefence) {
        int x = 0, y = 0;
        FollowedDestination(&x, &y);
        const bool away = IsAway(x, y);
        SAIPoint enemyBase;
        const bool hasEnemyBase = owner->EnemyBasePoint(&enemyBase);
        // Compares the path from the target to either base, so a defence team gives up a chase
        // that leads nearer to the enemy base than to its own. With no enemy base toEnemy is -1,
        // so any length of 0 or more counts as farther and the team turns back.
        const int32_t toOwn = owner->EstimatePathLength(targetX, targetY, base.x, base.y);
        const int32_t toEnemy = hasEnemyBase ? owner->EstimatePathLength(targetX, targetY, enemyBase.x, enemyBase.y) : -1;
        if (toOwn > toEnemy || away) {
            if (!AnyMemberFighting()) {
                if (AllMembersWithin(base.x, base.y, 10) != 0) {
                    owner->DisbandTeam(this);
                    return 0;
                }
                MoveTo(base.x, base.y, 0);
                // Without Engaged the Advance step at the end of the tick stays off, so the team
                // is not sent forward again while it walks back.
                stateFlags &= ~AITeamState::Engaged;
                ReleaseHeld(target);
            }
        }
    }
    // Also reached in the same tick when the block above has just dropped the target.
    if (tickCounter % 10 == 4 && !HasLiveTarget()) {
        if (taskKind == kAttack) {
            // A team on its way home does not look for a new target.
            if ((stateFlags & AITeamState::Returning) == 0) {
                int32_t value = 0;
                SetTarget(owner->PickTarget(&value));
                if (target != nullptr)
                    SetTargetPointToTargetTile();
            }
            if (HasLiveTarget()) {
                stateFlags = (stateFlags & ~AITeamState::Returning) | AITeamState::Engaged;
            } else if (!AnyMemberFighting()) {
                // Members still moving or aiming get no new orders, to let a march home go on; the
                // team is only checked for having arrived. Once nobody is busy, GoHome sends any
                // stragglers again.
                if (AnyMemberBusy()) {
                    if (AllMembersWithin(base.x, base.y, 10) != 0) {
                        owner->DisbandTeam(this);
                        return 0;
                    }
                } else if (GoHome(10)) {
                    return 0;
                }
            }
        } else if (taskKind == kDefence) {
            if (AnyMemberBusy()) {
                waitCounter = 0;
            } else {
                ReleaseHeld(target);
                // This adds to the per-tick count, so passes ten ticks apart see 1, 12, 23 and so
                // on. The tenth sees 100, which is not enough, and the eleventh sees 111 and sends
                // the team home. A busy member resets the wait.
                ++waitCounter;
                if (waitCounter > 100 && GoHome(10))
                    return 0;
            }
        }
    }
    if (tickCounter % 10 == 8)
        EngageTargets();
    if (tickCounter % 200 == 181)
        ReleaseMarkedMembers();
    // Remainder 181 of 200 is also 1 of 5, so this can follow ReleaseMarkedMembers in the same
    // tick with the team just emptied; hence the member count test. The flag test wants Engaged
    // set and Returning clear, whatever CheckRoute says.
    if (tickCounter % 5 == 1 && members.Count() > 0 && !AnyMemberBusy() && HasLiveTarget() &&
        (stateFlags & (AITeamState::Engaged | AITeamState::Returning)) == AITeamState::Engaged) {
        CGameObject* lead = FirstMember();
        if (TileX(lead) != targetX || TileY(lead) != targetY)
            Advance();
    }
    return 1;
}

int CAITeam::TickAir(int /*argument*/)
{
    if (owner == nullptr)
        return 0;
    const STeamHold hold(this);
    // 200 is a multiple of the 10 and 20 used below, so the steps keep their spacing across the
    // wrap.
    tickCounter = (tickCounter + 1) % 200;
    if (waitCounter > 0)
        ++waitCounter;
    if (stuckCounter > 0)
        ++stuckCounter;
    if (members.Count() == 0) {
        stateFlags = 0;
        owner->DisbandTeam(this);
        return 0;
    }
    int unarmed = 0;
    for (const SAIMember& m : members)
        if (IsArmed(m.unit) == 0)
            ++unarmed;
    // Integer division rounds down, so 10 unarmed of 11 gives 90 and is not enough, while 11 of 12
    // gives 91. Teams of fewer than 12 turn back only when every member is out of ammunition. The
    // empty team returned above, so the divisor is not zero.
    if (unarmed * 100 / members.Count() > 90 && GoHome(15))
        return 0;
    const SAIPoint base = owner->basePoint;
    if (tickCounter % 10 == 6 && HasLiveTarget()) {
        if (taskKind == kAttack) {
            // A building stays the target until it is dead; any other target is swapped for the
            // nearest one the owner finds.
            if (!IsOfClass(target, kBuildingClass))
                if (CGameObject* nearer = owner->FindNearestEnemyTarget(this)) {
                    SetTarget(nearer);
                    SetTargetPointToTargetTile();
                }
        } else if (taskKind == kDefence) {
            // Without an enemy base there is nothing to weigh the chase against.
            SAIPoint enemyBase;
            if (owner->EnemyBasePoint(&enemyBase)) {
                int x = 0, y = 0;
                FollowedDestination(&x, &y);
                const bool away = IsAway(x, y);
                // Air teams compare distances across the map instead of path lengths. An offset of
                // 30, -40 counts as 40 + 15 = 55.
                const int toOwn = OctagonalDistance(targetX - base.x, targetY - base.y);
                const int toEnemy = OctagonalDistance(targetX - enemyBase.x, targetY - enemyBase.y);
                if ((toOwn > toEnemy || away) && !AnyMemberFighting() && GoHome(15))
                    return 0;
            }
        }
    }
    if (tickCounter % 10 == 3 && !HasLiveTarget()) {
        if (taskKind == kAttack) {
            if ((stateFlags & AITeamState::Returning) == 0) {
                int32_t value = 0;
                SetTarget(owner->PickTarget(&value));
                if (target != nullptr)
                    SetTargetPointToTargetTile();
            }
            // Staying out takes a fighting member, or a live target together with the Engaged
            // flag. Otherwise GoHome runs, and it drops a target picked just above.
            if (!AnyMemberFighting() && !(HasLiveTarget() && (stateFlags & AITeamState::Engaged) != 0) && GoHome(15))
                return 0;
        } else if (taskKind == kDefence) {
            if (AnyMemberFighting()) {
                waitCounter = 0;
            } else {
                ReleaseHeld(target);
                ++waitCounter;
                if (waitCounter > 100 && GoHome(15))
                    return 0;
            }
        }
    }
    if (tickCounter % 20 == 5)
        EngageTargets();
    // Repeats the attack order every ten ticks, so the target point follows a moving target and
    // members that have become free join in.
    if (tickCounter % 10 == 7 && HasLiveTarget())
        AttackWithSupport();
    return 1;
}

// --- orders ----------------------------------------------------------------------------------------------

int CAITeam::SetTargetFromCommand(CCommand* command)
{
    if (members.Count() == 0 || command == nullptr)
        return 0;
    const uint16_t number = command->GetNumber();
    // Other command numbers leave target and flags alone and go straight on to the orders below
    // with the current target.
    if (number == kCommandMove || number == kCommandAttack) {
        CGameObject* object = command->GetTarget();
        if (object == nullptr)
            return 0;
        SetTarget(object);
        stateFlags = (stateFlags & ~AITeamState::Returning) | AITeamState::Engaged;
        if (number == kCommandMove) {
            // This tile lasts only for a defence team whose target gives no destination of its
            // own; for other tasks Advance and AttackWithSupport reset the point to the target's
            // tile.
            targetX = command->m_bytes[0];
            targetY = command->m_bytes[1];
        } else {
            targetX = TileX(object);
            targetY = TileY(object);
        }
        targetZ = 0;
    }
    if (mode == 1)
        AttackWithSupport();
    else
        Advance();
    // 1 means the command was accepted, not that units moved: Advance gives no orders while a
    // member is busy.
    return 1;
}

namespace {

// The shared route of the advancing team and the threats along it.
CPathRegionArray& AdvanceRoute()
{
    static CPathRegionArray route;
    return route;
}

CAIObjectList& AdvanceThreats()
{
    static CAIObjectList threats;
    return threats;
}

} // namespace

void CAITeam::Advance()
{
    // A busy member stops the advance, so the next waypoint is ordered only after the whole team
    // has come to rest.
    if (members.Count() == 0 || !HasLiveTarget() || AnyMemberBusy())
        return;
    if (taskKind == kDefence)
        FollowedDestination(&targetX, &targetY);
    else
        SetTargetPointToTargetTile();
    CGameObject* lead = FirstMember();
    // The route is planned once, for the movement class of the first member, and everyone is sent
    // along it.
    const int movementClass = MovementWord::Class(lead->GetTemplateValue(UnitValue::Movement));
    CPathRegionArray& route = AdvanceRoute();
    route.RemoveAll();
    QueryPath(TileX(lead), TileY(lead), 0, targetX, targetY, 0, movementClass, route);
    ++PathQueries();
    const int n = route.GetCount();
    // More than four points guarantee that route[3] exists. The survey runs from there to the
    // target, leaving out the stretch next to the team.
    if (n > 4 && (stateFlags & AITeamState::CheckRoute) != 0 && taskKind == kAttack) {
        CAIObjectList& threats = AdvanceThreats();
        threats.Clear();
        int32_t a = 0, b = 0, c = 0;
        owner->SurveyRouteThreats(route[3]->x, route[3]->y, targetX, targetY, threats, &a, &b, &c);
        const int result = owner->CompareForces(this, threats, owner->attackScale);
        threats.Clear();
        if (result < 0) {
            route.RemoveAll();
            const SAIPoint base = owner->basePoint;
            if (AllMembersWithin(base.x, base.y, 10) == 0)
                MoveTo(base.x, base.y, 0);
            // MoveTo drops the target itself but is not called when the team already stands at its
            // base, so it is dropped here for both cases.
            ReleaseHeld(target);
            stateFlags = (stateFlags & ~AITeamState::Engaged) | AITeamState::Returning;
            return;
        }
    }
    if (n > 2) {
        // The members go to the next waypoint. A first member that stands still a few tiles short
        // of it stopped short there (units of the team, or of another team sent to the same
        // waypoint, hold it): sent there again at every advance, the team would never move on, so
        // it goes on to the waypoint after it.
        const int steps = std::max(std::abs(route[1]->x - TileX(lead)), std::abs(route[1]->y - TileY(lead)));
        // The distance is the larger axis difference: a lead 4 tiles away goes on to route[2], one
        // 5 tiles away is sent to route[1]. route[2] exists because n is above 2.
        const int next = steps <= kStopShortTiles ? 2 : 1;
        // The waypoint is copied out because the next line empties the shared route before the
        // orders run.
        const int wx = route[next]->x, wy = route[next]->y;
        route.RemoveAll();
        for (const SAIMember& m : members) {
            Order(m.unit, kCommandMove, wx, wy, 0, nullptr);
            SetActive(m.unit, 1);
        }
        return;
    }
    // Two points or fewer, an empty route included, lead to a direct attack order instead of a
    // move.
    route.RemoveAll();
    AttackTarget(target);
}

namespace {

// Units are judged by the owner's damage rating for this pair, while for other objects a weapon
// that can hit ground is enough.
bool CanHurt(CAIPlayer& owner, CGameObject* member, CGameObject* object)
{
    if (IsOfClass(object, kUnitClass))
        return owner.RateDamageAgainst(member, object) >= 1;
    return HasGroundTargetWeapon(member) != 0;
}

bool IsIdleConverter(CGameObject* member)
{
    return IsOfClass(member, CAIPlayer::kConverterClass) && CAIPlayer::IsConverterBusy(member) == 0;
}

} // namespace

void CAITeam::AttackWithSupport()
{
    if (members.Count() == 0 || !HasLiveTarget())
        return;
    if (taskKind == kDefence)
        FollowedDestination(&targetX, &targetY);
    else
        SetTargetPointToTargetTile();
    // Marks the team as engaged even if no member below qualifies for an order.
    stateFlags |= AITeamState::Engaged;
    CGameObject* object = target;
    object->AddRef(); // an order may drop the team's target
    for (const SAIMember& m : members) {
        if (IsIdleConverter(m.unit))
            Order(m.unit, kCommandConvert, 0, 0, 0, object);
        else if (!IsOfClass(m.unit, CAIPlayer::kConverterClass) && IsArmed(m.unit) != 0 && CanHurt(*owner, m.unit, object))
            Order(m.unit, kCommandAttack, targetX, targetY, 0, object);
    }
    object->Release();
}

void CAITeam::AttackTarget(CGameObject* object)
{
    if (object == nullptr)
        return;
    object->AddRef();
    // Clears the members' active flag before the attack; MoveTo and Advance set it again with
    // their move orders.
    if ((owner->features2 & 0x8000) != 0)
        for (const SAIMember& m : members)
            SetActive(m.unit, 0);
    for (const SAIMember& m : members) {
        // A member already aiming at a unit keeps that fight; one aiming at a building, or at
        // nothing, is redirected.
        if (IsOfClass(WeaponTarget(m.unit), kUnitClass))
            continue;
        if (CanHurt(*owner, m.unit, object))
            Order(m.unit, kCommandAttack, TileX(object), TileY(object), 0, object);
        else if (IsIdleConverter(m.unit))
            Order(m.unit, kCommandConvert, 0, 0, 0, object);
    }
    object->Release();
}

void CAITeam::EngageTargets()
{
    // The members' orders may change the list: walk a copy.
    std::vector<CGameObject*> units;
    for (const SAIMember& m : members)
        units.push_back(m.unit);
    bool attacked = false;
    for (CGameObject* unit : units) {
        CGameObject* attacker = unit != nullptr ? unit->GetLastAttacker() : nullptr;
        // Each living attacker is answered by the whole team, not just by the member it hit. Since
        // AttackTarget passes over members aiming at a unit, several attackers can end up shared
        // among the team.
        if (IsOfClass(attacker, kActiveClass) && IsLive(attacker)) {
            AttackTarget(attacker);
            attacked = true;
        }
    }
    if (attacked)
        return;
    // Reached only when no member has a living attacker: the others are then called to help with
    // whatever a member is already aiming at.
    for (CGameObject* unit : units) {
        CGameObject* aim = WeaponTarget(unit);
        if (IsLive(aim))
            AttackTarget(aim);
    }
}

void CAITeam::ReleaseMarkedMembers()
{
    CAIObjectList released;
    // Walks from the end because RemoveMember fills the gap with the last entry, which has been
    // looked at by then. Walking forward would skip it.
    for (int32_t i = members.Count() - 1; i >= 0; --i) {
        CGameObject* unit = members[i].unit;
        if (!IsDead(unit))
            continue;
        // Taken before RemoveMember gives up the team's reference, so the unit outlives the move
        // to the released list and on to the owner's pools.
        unit->AddRef();
        released.Append(SAIObjectEntry{unit});
        RemoveMember(unit);
    }
    if (released.Count() > 0)
        owner->AddToUnitPools(released, mode);
}

void CAITeam::ClearObstacle()
{
    for (const SAIMember& m : members) {
        CGameObject* obstacle = owner->FindPassiveObjectNear(TileX(m.unit), TileY(m.unit), 5);
        if (obstacle == nullptr)
            continue;
        // The first obstacle found within 5 tiles of any member is attacked by all armed members,
        // and the search ends there. The lookup returns a counted object, released once the orders
        // are given.
        for (const SAIMember& other : members)
            if (IsArmed(other.unit) != 0)
                Order(other.unit, kCommandAttack, TileX(obstacle), TileY(obstacle), 0, obstacle);
        obstacle->Release();
        return;
    }
}

// --- the saved record ----------------------------------------------------------------------------------

template <class W>
void CAITeam::WalkFields(W& w)
{
    // Save and Load both run this one list, so its order is the layout of the record; moving,
    // adding or removing a line changes what older saves mean. target goes through Held as a
    // counted reference, owner through Link as an uncounted one.
    members.Walk(w);
    w.Value(targetX);
    w.Value(targetY);
    w.Value(targetZ);
    w.Values(reserved);
    w.Held(target);
    w.Value(tickCounter);
    w.Value(taskKind);
    w.Value(mode);
    w.Value(stateFlags);
    w.Value(waitCounter);
    w.Value(stuckCounter);
    w.Link(owner);
}

int CAITeam::Save(CStream* stream)
{
    if (!CRefPersistent::Save(stream))
        return 0;
    CSaveWriter writer(*stream);
    WalkFields(writer);
    // Errors are not checked field by field; the stream's error state is read once after the last
    // one.
    return stream->GetError() == kStreamGood ? 1 : 0;
}

int CAITeam::Load(CStream* stream)
{
    if (!CRefPersistent::Load(stream))
        return 0;
    // Gives up the reference held before loading, since the reader is about to put another pointer
    // in its place.
    ReleaseHeld(target);
    CLoadReader reader(*stream);
    WalkFields(reader);
    // A task kind outside 0..2 names no team list; the owner must be a computer player.
    if (stream->GetError() == kStreamGood && (taskKind < 0 || taskKind > 2))
        stream->SetError(kStreamRefused);
    return stream->GetError() == kStreamGood ? 1 : 0;
}
