// Force estimates and team assembly: the duel of own units against enemy units, the survey of
// enemy units and towers along a route, and the two assemblies that fill a defence team and an
// attack team from the pools.

#include "ai/forces/ai_forces.h"

#include "objects/designs/unit_design.h"
#include "objects/game_object.h"
#include "players/player.h"
#include "world/path/path_finder.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace AIDuel {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Times are fixed point with 16 fractional bits: 200 hit points at 50 per step give 4 * 65536 =
// 262144. The product is formed in 128 bits because it may not fit in 64, and the quotient is
// clamped. A divisor of zero or less means that armour cancels the whole attack.
int64_t Divide(int64_t hitPoints, int64_t divisor)
{
    if (divisor <= 0)
        return CAIPlayer::kCannotKill;
    const __int128 q = (__int128(hitPoints) * 65536) / divisor;
    return q > kMax ? kMax : q < kMin ? kMin : int64_t(q);
}

} // namespace

// Addition overflows only when both operands have the same sign, so the sign of b tells which
// limit was passed. Without the clamp, a huge time would wrap and turn the duel's balance round.
int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t r = 0;
    if (!__builtin_add_overflow(a, b, &r))
        return r;
    return b > 0 ? kMax : kMin;
}

// Here the direction is reversed: subtracting a negative b can only overflow upwards.
int64_t SaturatingSub(int64_t a, int64_t b)
{
    int64_t r = 0;
    if (!__builtin_sub_overflow(a, b, &r))
        return r;
    return b < 0 ? kMax : kMin;
}

// A factor of 128 leaves the enemy as it is. The range is shifted by two bits more, which already
// yields the quarter that OwnTime takes from the own range. Armour is a percentage and stays
// unscaled. With f = 192, 200 hit points become 300, damage 20 becomes 30 and range 40 gives 15.
SScaled Scale(const CAIPlayer::SDesignFigures& enemy, int32_t f)
{
    SScaled s;
    s.hitPoints = (int64_t(enemy.hitPoints) * f) >> 7;
    s.damage = (int64_t(enemy.damage) * f) >> 7;
    s.rangeTerm = (int64_t(enemy.range) * f) >> 9;
    s.armour = enemy.armour;
    return s;
}

// Armour takes its percentage off the damage but not off the range term. Damage 100, range 40 and
// enemy armour 30 give 100 + 10 - 30 = 80, so 800 hit points last 10 * 65536.
int64_t OwnTime(const CAIPlayer::SDesignFigures& own, const SScaled& enemy)
{
    const int64_t d = own.damage;
    return Divide(enemy.hitPoints, d + own.range / 4 - enemy.armour * d / 100);
}

// This mirrors OwnTime, but the range term is not divided again because Scale has already
// quartered it.
int64_t EnemyTime(const SScaled& enemy, const CAIPlayer::SDesignFigures& own)
{
    const int64_t d = enemy.damage;
    return Divide(own.hitPoints, d + enemy.rangeTerm - int64_t(own.armour) * d / 100);
}

// The balance is the time own units need to kill minus the time they survive. While it is too high
// another own unit is drawn and its survival time subtracted; otherwise the next enemy adds its
// killing time. With a killing time of 10 and a survival time of 4 the balance runs 6, 2, -2, so
// three units beat the first enemy and the next raises it to 8. If own units run out, won stays
// false.
SResult Run(const std::function<bool(CAIPlayer::SDesignFigures*)>& next,
            const std::vector<CAIPlayer::SDesignFigures>& enemies, int32_t f, ERule rule)
{
    SResult r;
    CAIPlayer::SDesignFigures own;
    // Own units are asked for before the enemies are looked at, so even a duel without enemies has
    // drawn one unit, and noOwn takes precedence over noEnemy.
    if (!next(&own)) {
        r.noOwn = true;
        return r;
    }
    r.taken = 1;
    size_t e = 0;
    SScaled enemy;
    // Enemies whose scaled damage is not positive are passed over. As the shift rounds down, a
    // small factor can cause this too: damage 1 at factor 64 becomes 0.
    auto advance = [&]() {
        for (; e < enemies.size(); ++e) {
            enemy = Scale(enemies[e], f);
            if (enemy.damage > 0)
                return true;
        }
        return false;
    };
    if (!advance()) {
        r.noEnemy = true;
        return r;
    }
    int64_t balance = SaturatingSub(OwnTime(own, enemy), EnemyTime(enemy, own));
    for (;;) {
        // The rules differ only at a balance of exactly 0: MoreWhileNotNegative asks for one more
        // unit there, MoreWhileAboveZero regards the enemy as beaten.
        const bool more = rule == ERule::MoreWhileNotNegative ? balance >= 0 : balance > 0;
        if (more) {
            if (!next(&own))
                return r;
            ++r.taken;
            balance = SaturatingSub(balance, EnemyTime(enemy, own));
        } else {
            ++e;
            if (!advance()) {
                r.won = true;
                return r;
            }
            balance = SaturatingAdd(balance, OwnTime(own, enemy));
        }
    }
}

} // namespace AIDuel

using AIDuel::ERule;

// A null unit is rated as an empty design. Damage ratings above 10000 are replaced together with
// the range, since such a figure would outweigh all others in the duel.
CAIPlayer::SDesignFigures CAIPlayer::UnitProfile(CGameObject* unit) const
{
    CUnitDesign design;
    if (unit != nullptr)
        design.Set(unit);
    SDesignFigures f = RateDesign(design);
    if (f.damage > 10000) {
        f.damage = 10;
        f.range = 10;
    }
    return f;
}

// Factor 128 makes the scaling neutral, so the result is the plain killing time in units of
// 1/65536, or kCannotKill if armour stops all damage.
int64_t CAIPlayer::TimeToKill(const SDesignFigures& attacker, const SDesignFigures& defender)
{
    return AIDuel::OwnTime(attacker, AIDuel::Scale(defender, 128));
}

// --- the route survey -------------------------------------------------------------------------------

void CAIPlayer::SurveyRouteThreats(int fromX, int fromY, int toX, int toY, CAIObjectList& threats, int32_t* a,
                                   int32_t* b, int32_t* c)
{
    // The array is shared between calls, so it is emptied before the query and again once the
    // route has been walked. The three counters are only added to; the caller must set their
    // starting values.
    static CPathRegionArray route;
    route.RemoveAll();
    QueryPath(fromX, fromY, 0, toX, toY, 0, 0, route);
    ++AIUnit::PathQueries();
    auto survey = [&](int x, int y, int buildingRange) {
        CollectEnemyUnitsNear(x, y, 15, threats);
        SDefenceCount q;
        q.x = x;
        q.y = y;
        q.range = buildingRange;
        if (CountEnemyDefencesNear(q) > 0) {
            *a += q.t8;
            *b += q.t10;
            *c += q.t12;
        }
    };
    for (int i = 0; i < route.GetCount(); ++i)
        survey(route[i]->x, route[i]->y, 8);
    route.RemoveAll();
    // The destination is surveyed separately with a wider defence range, 10 instead of 8, and also
    // when the path query returned no regions.
    survey(toX, toY, 10);
    // Duplicates: the last occurrence of each unit stays.
    std::unordered_set<CGameObject*> seen;
    // Entries are marked first and removed from the back, so that a removal does not shift indices
    // still to be visited. A, B, A marks index 0 and leaves B, A.
    std::vector<bool> drop(size_t(threats.Count()), false);
    for (int32_t i = threats.Count() - 1; i >= 0; --i)
        if (!seen.insert(threats[i].object).second)
            drop[size_t(i)] = true;
    for (int32_t i = threats.Count() - 1; i >= 0; --i)
        if (drop[size_t(i)])
            threats.RemoveAt(i);
}

// --- taking units ---------------------------------------------------------------------------------------

CAITeam* CAIPlayer::NewTeam(int32_t kind, int32_t teamMode, bool checkRoute)
{
    // The caller holds the reference from creation and must release it. The team appears in no
    // team list until RegisterTeam is called.
    auto* team = new CAITeam;
    team->owner = this;
    team->taskKind = kind;
    team->mode = teamMode;
    team->stateFlags = checkRoute ? AITeamState::CheckRoute : 0;
    return team;
}

// Teams with mode 1 go into lists 3 to 5, all others into 0 to 2: kind 2 with mode 1 lands in list
// 5. The mode must therefore be final before this call. The list holds its own reference.
void CAIPlayer::RegisterTeam(CAITeam* team)
{
    const int kind = std::clamp(team->taskKind, 0, 2);
    team->AddRef();
    teamLists[team->mode == 1 ? kind + 3 : kind].Append(SAITeamEntry{team});
}

// The index is valid only on entry. The unit is searched for again after the order, because
// removing by the old index could drop a different unit; if it has already left the pool, nothing
// is removed.
void CAIPlayer::TakeFromPool(CAITeam* team, CAIObjectList& pool, int32_t index)
{
    CGameObject* unit = pool[index].object;
    team->AddMember(unit);
    AIUnit::Order(unit, 5, 0, 0, 0, nullptr);
    const int32_t at = IndexOfObject(pool, unit); // the stop may have changed the pool
    if (at >= 0)
        pool.RemoveAt(at);
}

namespace {

// Takes units from the lists in order, each from its front, skipping units with the dead flag.
struct SPoolSource {
    CAIPlayer& ai;
    CAITeam* team;
    std::vector<CAIObjectList*> lists;
    // The position in lists survives between calls, so a list once exhausted is not visited again.
    // Within a list each call starts at the front, since taken units leave it.
    size_t at = 0;
    bool operator()(CAIPlayer::SDesignFigures* profile)
    {
        for (; at < lists.size(); ++at) {
            CAIObjectList& pool = *lists[at];
            for (int32_t i = 0; i < pool.Count(); ++i) {
                CGameObject* unit = pool[i].object;
                if (unit == nullptr || AIUnit::IsDead(unit))
                    continue;
                *profile = ai.UnitProfile(unit);
                // The unit moves to the team as soon as the duel asks for it. A duel that then
                // fails does not put it back, so the caller has to disband the team.
                ai.TakeFromPool(team, pool, i);
                return true;
            }
        }
        return false;
    }
};

// The order of the enemies is kept, which matters because the duel fights them one after another.
// Dead units are not filtered out here, in contrast to CompareForces.
std::vector<CAIPlayer::SDesignFigures> Profiles(const CAIPlayer& ai, CAIObjectList& units)
{
    std::vector<CAIPlayer::SDesignFigures> out;
    out.reserve(size_t(units.Count()));
    for (const SAIObjectEntry& e : units)
        out.push_back(ai.UnitProfile(e.object));
    return out;
}

int CountTeams(const CAITeamList& list) { return list.Count(); }

} // namespace

// The result is -1 on failure and otherwise an odd number that grows by two per unit: 3 units give
// 5. It is positive even when the pools ran out before all enemies were beaten, so it does not
// promise a win.
int32_t CAIPlayer::AssembleDefenceTeam(CAITeam* team, CAIObjectList& enemies)
{
    team->taskKind = CAITeam::kDefence;
    int flying = 0, antiAir = 0;
    for (const SAIObjectEntry& e : enemies) {
        if (AIUnit::Flies(e.object) != 0)
            ++flying;
        if (AIUnit::HasAirTargetWeapon(e.object) != 0)
            ++antiAir;
    }
    const int needed = attackScale > 49 ? 4 : 2;
    const int available = airPools[0].Count() + airPools[2].Count();
    std::vector<CAIObjectList*> order;
    if (flying == 0) {
        // Against enemies that all stay on the ground, aircraft are chosen only if none of them
        // can hit air targets and enough aircraft are there. Otherwise a ground team is built,
        // within its own limit on teams.
        if (antiAir > 0 || available < needed) {
            if (CountTeams(teamLists[2]) >= maxTeams[2])
                return -1;
            order = {&groundPools[3], &groundPools[6], &groundPools[5], &groundPools[8],
                     &groundPools[9], &groundPools[0], &groundPools[2]};
            team->mode = 0;
        } else {
            if (CountTeams(teamLists[5]) >= maxTeams[3])
                return -1;
            order = {&airPools[0], &airPools[2]};
            team->mode = 1;
        }
    } else if (flying < enemies.Count()) {
        if (CountTeams(teamLists[2]) >= maxTeams[2])
            return -1;
        order = {&groundPools[3], &groundPools[5], &groundPools[6], &groundPools[8], &groundPools[0], &groundPools[2]};
        team->mode = 0;
    } else {
        if (available < needed || CountTeams(teamLists[5]) >= maxTeams[3])
            return -1;
        order = {&airPools[1], &airPools[2]};
        team->mode = 1;
    }
    SPoolSource source{*this, team, order};
    const AIDuel::SResult r = AIDuel::Run(std::ref(source), Profiles(*this, enemies), teamScale, ERule::MoreWhileAboveZero);
    if (r.noOwn || r.noEnemy)
        return -1;
    return 1 + 2 * (r.taken - 1);
}

// Returns the number of units taken, or -1. On -1 the team may already hold units, as they are
// moved while the attempt is still running.
int32_t CAIPlayer::AssembleAttackTeam(CAITeam* team, CAIObjectList& threats, int32_t b, int32_t c)
{
    team->taskKind = CAITeam::kAttack;
    team->mode = 0;
    int flying = 0, pureAntiAir = 0;
    for (const SAIObjectEntry& e : threats) {
        if (AIUnit::Flies(e.object) != 0)
            ++flying;
        if (AIUnit::HasAirTargetWeapon(e.object) != 0 && AIUnit::HasGroundTargetWeapon(e.object) == 0)
            ++pureAntiAir;
    }
    // From a scale of 50 upwards, four aircraft are wanted for each counted anti-air threat,
    // between 4 and 15: none gives 4, b = 1 with two such units gives 12, and five in total are
    // capped at 15.
    const int airSize = attackScale < 50 ? 2 : std::clamp((b + pureAntiAir) * 4, 4, 15);
    if (airSize <= airPools[0].Count() + airPools[2].Count() && CountTeams(teamLists[3]) < maxTeams[1]) {
        team->mode = 1;
        int taken = 0;
        for (CAIObjectList* pool : {&airPools[0], &airPools[2]})
            while (taken < airSize && pool->Count() > 0) {
                TakeFromPool(team, *pool, 0);
                ++taken;
            }
        return taken == airSize ? taken : -1;
    }
    if (CountTeams(teamLists[0]) >= maxTeams[0])
        return -1;
    // With no threats there is nothing to measure a duel against, so a fixed size of 2 or 5 is
    // used. If the four lists hold fewer units than that, the code goes on to the duel, which ends
    // after a single unit for lack of enemies.
    if (threats.Count() == 0 && c == 0) {
        const int size = attackScale < 50 ? 2 : 5;
        const int have = groundPools[3].Count() + groundPools[6].Count() + groundPools[5].Count() + groundPools[8].Count();
        if (have >= size) {
            int taken = 0;
            for (int list : {3, 6, 5, 8}) {
                CAIObjectList& pool = groundPools[list];
                for (int32_t i = pool.Count() - 1; i >= 0 && taken < size; --i) {
                    // Taking a unit may shrink the pool by more than one entry, so the index is
                    // checked again before it is used.
                    if (i >= pool.Count() || AIUnit::IsDead(pool[i].object))
                        continue;
                    TakeFromPool(team, pool, i);
                    ++taken;
                }
            }
            return taken == size ? taken : -1;
        }
    }
    // The bonus raises the factor applied to the enemies. With c = 4 and one unit in
    // groundPools[9], 4 > 3 adds 32, so a scale of 128 becomes 160 and enemies count 1.25 times.
    // With two units there, 4 > 6 fails and nothing is added.
    const int32_t bonus = (features2 & 0x1000) != 0 && c > 0 && c > 3 * groundPools[9].Count() ? 8 * c : 0;
    const CPlayer* owner = Owner();
    // groundPools[9] is drawn on only when the owner has no money at all, and not when every
    // threat flies.
    const bool broke = owner != nullptr && owner->money == 0;
    std::vector<CAIObjectList*> order;
    auto add = [&](std::initializer_list<int> lists) {
        for (int l : lists)
            order.push_back(&groundPools[l]);
    };
    if (flying == 0) {
        add({3, 6, 5, 8});
        if (broke)
            add({9});
    } else if (flying == threats.Count()) {
        add({3, 5, 8, 4, 7});
    } else {
        add({3, 4, 6, 7, 5, 8});
        if (broke)
            add({9});
    }
    SPoolSource source{*this, team, order};
    const AIDuel::SResult r =
        AIDuel::Run(std::ref(source), Profiles(*this, threats), attackScale + bonus, ERule::MoreWhileNotNegative);
    if (r.noOwn)
        return -1;
    // Without an enemy that does damage, the one unit already drawn is enough. If units ran out
    // before the last enemy was beaten, the attempt counts as failed.
    if (r.noEnemy || r.won)
        return r.taken;
    return -1;
}

// This uses the same duel as the assemblies but only reads the team, so no unit changes hands. An
// empty enemy list gives 1 before the team is looked at, even for a null team.
int CAIPlayer::CompareForces(CAITeam* team, CAIObjectList& enemies, int32_t factor)
{
    if (enemies.Count() == 0)
        return 1;
    if (team == nullptr || team->members.Count() == 0)
        return -1;
    std::vector<SDesignFigures> enemyProfiles;
    for (const SAIObjectEntry& e : enemies)
        if (e.object != nullptr && !AIUnit::IsDead(e.object))
            enemyProfiles.push_back(UnitProfile(e.object));
    int32_t at = 0;
    auto next = [&](SDesignFigures* profile) {
        for (; at < team->members.Count(); ++at) {
            CGameObject* unit = team->members[at].unit;
            if (unit == nullptr || AIUnit::IsDead(unit))
                continue;
            *profile = UnitProfile(unit);
            if (profile->damage <= 0)
                continue;
            // The index moves on before returning, so the next call does not offer the same unit
            // twice. Units without damage are skipped, so a team made up only of such units counts
            // as having no units and loses.
            ++at;
            return true;
        }
        return false;
    };
    const AIDuel::SResult r = AIDuel::Run(next, enemyProfiles, factor, ERule::MoreWhileAboveZero);
    if (r.noOwn)
        return -1;
    if (r.noEnemy)
        return 1;
    return r.won ? 1 : -1;
}
