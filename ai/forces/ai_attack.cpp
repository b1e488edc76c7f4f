// The offensive steps of the computer player: the main attack (a team sized by the force estimate,
// topped up with list-9 units, an anti-air escort, a converter and two units with ability
// equipment), the raid of four light units, the search for the nearest enemy target of a team,
// and the convert order.

#include "ai/ai_player.h"

#include "objects/commands/command.h"
#include "objects/game_object.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"

#include <algorithm>

using AIUnit::OctagonalDistance;
using AIUnit::TileX;
using AIUnit::TileY;

namespace {

constexpr uint16_t kCommandMove = 7;
constexpr uint16_t kCommandConvert = 16;

// The scratch list of threats along the route of an attack.
CAIObjectList& ThreatScratch()
{
    static CAIObjectList threats;
    return threats;
}

bool IsOfClass(CGameObject* object, uint32_t classId)
{
    // All bits of classId must be set; sharing only some of them is not enough.
    return object != nullptr && (object->GetClassId() & classId) == classId;
}

// Takes units from the pools, each walked from its end, skipping units with the dead flag, until
// the team has `size` members; the number taken.
int TakeFromEnds(CAIPlayer& ai, CAITeam* team, std::initializer_list<int> lists, int size)
{
    int taken = 0;
    for (int list : lists) {
        CAIObjectList& pool = ai.groundPools[list];
        for (int32_t i = pool.Count() - 1; i >= 0 && team->members.Count() < size; --i) {
            // Taking a unit changes the pool during the walk, so the index is checked against the
            // current count again before it is used.
            if (i >= pool.Count() || AIUnit::IsDead(pool[i].object))
                continue;
            ai.TakeFromPool(team, pool, i);
            ++taken;
        }
    }
    return taken;
}

// Sends the team to the target: a move order with the target's tile and the target object, then
// every member active.
void SendTeam(CAITeam* team, CGameObject* target)
{
    auto* command = new CCommand(kCommandMove);
    command->m_bytes[0] = uint8_t(TileX(target));
    command->m_bytes[1] = uint8_t(TileY(target));
    command->m_bytes[2] = 0;
    command->SetTarget(target);
    team->SetTargetFromCommand(command);
    // Drops the reference from creation once the team has taken its target from the command.
    command->Release();
    for (const SAIMember& m : team->members)
        AIUnit::SetActive(m.unit, 1);
}

} // namespace

// Works in stages: choose enemy and target, survey the route, assemble the team, top it up, send
// it. Once the target is referenced, each exit must release it and the team and empty the threat
// list, either through giveUp or at the end.
void CAIPlayer::LaunchAttack()
{
    if ((features & 0x4000) == 0)
        return;
    // With this feature bit attacks start only in part of a cycle. The counter moves every 64
    // ticks and wraps at 256, so of 16384 ticks the first 11200 are closed and the last 5184 open.
    if ((features2 & 0x10000) != 0 && ((GameRecord().tickCount >> 6) & 255) < 175)
        return;
    PickEnemy();
    CWorldPlayer* enemy = EnemyInWorld();
    if (enemy == nullptr)
        return;
    // Every enemy building is surveyed before the first attack.
    CObjectRefArray* enemyBuildings = *enemy->GetBuildingList();
    // Waits until the target list has at least as many entries as the enemy has buildings.
    if (enemyBuildings != nullptr && enemyBuildings->GetCount() > targetList.Count())
        return;
    int32_t value = 0;
    CGameObject* target = PickTarget(&value);
    if (target == nullptr)
        return;
    // Keeps the target alive while the team is assembled and sent.
    target->AddRef();
    int ox = basePoint.x, oy = basePoint.y;
    // The result may be ignored: on failure the point remains the base point.
    FindFreeTileNear(&ox, &oy, 4);
    CAIObjectList& threats = ThreatScratch();
    threats.Clear();
    int32_t a = 0, b = 0, c = 0;
    SurveyRouteThreats(ox, oy, TileX(target), TileY(target), threats, &a, &b, &c);
    CAITeam* team = NewTeam(CAITeam::kAttack, 0, (features2 & 0x1000) != 0);
    // Used for every failure after the team exists. Units may already have been taken into it, so
    // it is disbanded and not merely released.
    auto giveUp = [&]() {
        RegisterTeam(team);
        DisbandTeam(team);
        team->Release();
        threats.Clear();
        target->Release();
    };
    if (AssembleAttackTeam(team, threats, b, c) < 0) {
        giveUp();
        return;
    }
    // A team in mode 1 goes as assembled, without the minimum size, escort or support units below.
    if (team->mode == 1) {
        RegisterTeam(team);
    } else {
        const int minimum = attackScale >= 50 ? 5 : 2;
        // The minimum counts the members AssembleAttackTeam already chose, so this only fills the
        // gap.
        if (team->members.Count() < minimum)
            TakeFromEnds(*this, team, {3, 6, 5, 8}, minimum);
        if (team->members.Count() < minimum) {
            giveUp();
            return;
        }
        // A third of the survey's figure c, at least 2 and at most what the pool holds: c = 12
        // asks for 4 units, c = 4 still for 2.
        int share = c / 3 >= 2 ? c / 3 : 2;
        share = std::min(share, groundPools[9].Count());
        for (int i = 0; i < share && groundPools[9].Count() > 0; ++i)
            TakeFromPool(team, groundPools[9], 0);
        int32_t flying = 0, armedGround = 0;
        CountEnemyUnits(&flying, &armedGround);
        // Two or more enemy flyers call for an escort of up to four, counted across all five lists
        // in their order of preference.
        if (flying >= 2) {
            int escort = 0;
            for (int list : {7, 4, 1, 8, 5}) {
                CAIObjectList& pool = groundPools[list];
                for (int32_t i = pool.Count() - 1; i >= 0 && escort < 4; --i) {
                    if (i >= pool.Count() || AIUnit::IsDead(pool[i].object))
                        continue;
                    TakeFromPool(team, pool, i);
                    ++escort;
                }
            }
            // A short escort cancels the attack only with this feature bit; otherwise the team
            // leaves with what was found.
            if ((features & 0x1000) != 0 && escort < 4) {
                giveUp();
                return;
            }
        }
        CAIObjectList& support = groundPools[12];
        for (int32_t i = support.Count() - 1; i >= 0; --i)
            if (IsOfClass(support[i].object, kConverterClass)) {
                TakeFromPool(team, support, i);
                // One converter is enough, so the walk ends at the first one found from the end.
                break;
            }
        RegisterTeam(team);
        // Each round takes at most one unit and starts again from the end, since the previous take
        // changed the pool. Finding none is no failure.
        for (int round = 0; round < 2; ++round)
            for (int32_t i = support.Count() - 1; i >= 0; --i)
                if (AIUnit::HasAbilityBit2(support[i].object) != 0) {
                    TakeFromPool(team, support, i);
                    break;
                }
    }
    SendTeam(team, target);
    team->Release();
    threats.Clear();
    target->Release();
}

// Simpler than LaunchAttack: no time window, survey or escort. Four units from lists 0 and 2 are
// required, and a team with fewer is disbanded.
void CAIPlayer::LaunchRaid()
{
    if ((features & 0x4000) == 0)
        return;
    PickEnemy();
    if (EnemyInWorld() == nullptr)
        return;
    int32_t value = 0;
    CGameObject* target = PickTarget(&value);
    if (target == nullptr)
        return;
    target->AddRef();
    CAITeam* team = NewTeam(CAITeam::kAttack, 0, false);
    TakeFromEnds(*this, team, {0, 2}, 4);
    RegisterTeam(team);
    if (team->members.Count() < 4)
        DisbandTeam(team);
    else
        SendTeam(team, target);
    team->Release();
    target->Release();
}

// Returns a pointer without adding a reference, or null if nothing qualifies. The origin is the
// first member, or a free tile near the base for a missing or empty team.
CGameObject* CAIPlayer::FindNearestEnemyTarget(CAITeam* team)
{
    CWorldPlayer* enemy = EnemyInWorld();
    if (enemy == nullptr)
        return nullptr;
    const bool withMembers = team != nullptr && team->members.Count() > 0;
    int ox = 0, oy = 0;
    if (withMembers) {
        ox = TileX(team->FirstMember());
        oy = TileY(team->FirstMember());
    } else {
        ox = basePoint.x;
        oy = basePoint.y;
        FindFreeTileNear(&ox, &oy, 4);
    }
    // Teams in mode 1 are measured in a straight line; for others the path estimate counts, where
    // -1 means no route.
    const bool straight = withMembers && team->mode == 1;
    auto distance = [&](CGameObject* object) {
        return straight ? OctagonalDistance(TileX(object) - ox, TileY(object) - oy)
                        : EstimatePathLength(ox, oy, TileX(object), TileY(object));
    };
    CGameObject* best = nullptr;
    // Also the upper limit: a target at this distance or farther is never chosen.
    int32_t bestDistance = 100000;
    auto pass = [&](CObjectRefArray** list, bool needFlag, bool allowNoRoute) {
        for (int32_t i = -1; NextLiveObject(list, &i);) {
            CGameObject* object = (**list)[i];
            if (needFlag && !object->HasFlags(ObjectFlag::Alive))
                continue;
            const int32_t d = distance(object);
            if (d == -1 && !allowNoRoute)
                continue;
            if (d < bestDistance) {
                best = object;
                bestDistance = d;
            }
        }
    };
    pass(enemy->GetBuildingList(), team != nullptr, false);
    // Reached only when no building had a usable route. -1 is now allowed and lower than any real
    // distance, so the first living building without a route is taken.
    if (best == nullptr)
        pass(enemy->GetBuildingList(), true, true);
    if (best == nullptr)
        pass(enemy->GetUnitList(), true, true);
    return best;
}

int CAIPlayer::OrderConvert(CGameObject* target)
{
    CGameObject* converter = nullptr;
    for (CAIObjectList* pool : {&groundPools[12], &airPools[3]}) {
        // The loop does not stop at a hit, so the last living converter of the pool is used. The
        // air pool is looked at only if the ground pool has none.
        for (const SAIObjectEntry& e : *pool)
            if (IsOfClass(e.object, kConverterClass) && !AIUnit::IsDead(e.object))
                converter = e.object;
        if (converter != nullptr)
            break;
    }
    if (converter == nullptr)
        return 0;
    AIUnit::Order(converter, kCommandConvert, 0, 0, 0, target);
    return 1;
}
