#pragma once
// CAITeam: a group of units of one computer player that moves and fights together. The attack,
// raid and defence steps form a team, fill it and send it; the main tick calls its tick on every
// second game tick, which keeps it on its target, picks new targets, watches for a stuck first
// member, sends the team home when the fight is lost or over and dissolves it when it is empty
// or home. Ground teams (mode other than 1) advance along the route waypoint by waypoint and
// check the forces on the way; air teams (mode 1) attack at once.

#include "ai/ai_lists.h"
#include "core/io/saved/serializable.h"

#include <cstdint>

class CAIPlayer;
class CCommand;

// Bits of CAITeam::stateFlags.
namespace AITeamState {
constexpr uint32_t Engaged = 1u << 0;   // on its way to or at the target
constexpr uint32_t Returning = 1u << 1; // moving to the own base point
constexpr uint32_t CheckRoute = 1u << 2; // compare forces along the route before advancing
} // namespace AITeamState

class CAITeam final : public CRefPersistent {
public:
    static constexpr uint32_t kClassId = 0x40004;
    // Task kinds.
    static constexpr int32_t kAttack = 0;
    static constexpr int32_t kHold = 1;
    static constexpr int32_t kDefence = 2;

    uint32_t GetClassId() const override { return kClassId; }
    // The saved record: members, target point, the seven reserved words, target, counters, task
    // kind, mode, state flags and the owner (a link back to the computer player).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    ~CAITeam() override;

    // 0 without an owner; else the air or ground tick, and 1.
    int Tick(int argument);
    int TickGround(int argument);
    int TickAir(int argument);
    // Sends the team by a move (7) or attack (10) order that names an object; 0 when the team
    // is empty or the order names no object.
    int SetTargetFromCommand(CCommand* command);

    void AddMember(CGameObject* unit);
    // 1 when the team held the unit (it leaves the team).
    int RemoveMember(CGameObject* unit);
    int AllMembersWithin(int x, int y, int r) const;
    void MoveTo(int x, int y, int z);
    void Advance();
    void AttackWithSupport();
    void AttackTarget(CGameObject* object);
    void EngageTargets();
    void ReleaseMarkedMembers();
    void ClearObstacle();

    // Replaces the target (counted); null drops it.
    void SetTarget(CGameObject* object);
    bool HasLiveTarget() const;
    CGameObject* FirstMember() const { return members.Count() > 0 ? members[0].unit : nullptr; }

    CAIMemberList members;
    int32_t targetX = 0;
    int32_t targetY = 0;
    int32_t targetZ = 0;
    int32_t reserved[7] = {};
    CAIPlayer* owner = nullptr; // not counted: the owner's team list holds the team
    CGameObject* target = nullptr; // counted
    uint32_t tickCounter = 0;
    uint32_t stateFlags = 0;
    int32_t taskKind = 0;
    int32_t mode = 0;
    uint32_t waitCounter = 0;
    uint32_t stuckCounter = 0;

private:
    template <class W>
    void WalkFields(W& w);
    // Sends the team home: disbands it when every member is within `home` tiles of the own base
    // point (returns true: the team is gone), else moves it there, marks it returning and drops
    // the target.
    bool GoHome(int home);
    bool AnyMemberFighting() const;
    bool AnyMemberBusy() const;
    // The destination of a followed target: its move order's tile, or the tile of the building
    // its attack order names, else the target point.
    void FollowedDestination(int* x, int* y) const;
    bool IsAway(int x, int y) const;
    void SetTargetPointToTargetTile();
};

// Unit queries the teams and steps share (a unit is any game object; the answers are 0 for
// objects that are not units).
namespace AIUnit {
// One of its mounted weapons (or one mounted on a mounted part) is in fire state 3 or 4.
int IsFiring(CGameObject* unit);
// The object its first weapon with a target holds, or null.
CGameObject* WeaponTarget(CGameObject* unit);
// Its weapon target exists and is alive.
int IsFighting(CGameObject* unit);
// Busy moving: teams do not count on it, and it is left where it is.
int IsOccupied(CGameObject* unit);
// Its mounted parts hold ammunition.
int IsArmed(CGameObject* unit);
// Its weapons hit ground (bit 0x80 of the weapon's flag word) or air targets (0x2).
int HasGroundTargetWeapon(CGameObject* unit);
int HasAirTargetWeapon(CGameObject* unit);
int HasAbilityBit2(CGameObject* unit);
// Movement class 3, 4 or 5.
int Flies(CGameObject* object);
// Alive and taking part in the world.
bool IsLive(CGameObject* object);
// One of the player bits of the mask is in the object's visibility mask.
int IsSeenBy(CGameObject* object, uint16_t mask);
// Carries the dead flag.
bool IsDead(CGameObject* object);
// Runs an order at once on an active object: the command number, the tile and layer in the
// parameter bytes and an object; returns the object's answer (0 for objects that take none).
int Order(CGameObject* unit, uint16_t number, int x, int y, int layer, CGameObject* object);
int OrderCommand(CGameObject* unit, CCommand* command);
void SetActive(CGameObject* unit, int value);
int TileX(CGameObject* object);
int TileY(CGameObject* object);
// Route queries the computer players have made (for measurements).
uint64_t& PathQueries();
// The larger axis difference plus half the smaller.
inline int OctagonalDistance(int dx, int dy)
{
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    return dx > dy ? dx + dy / 2 : dy + dx / 2;
}
} // namespace AIUnit
