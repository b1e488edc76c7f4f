// Base defence: enemy units moving on the base or attacking its buildings are grouped into
// clusters, and the largest one is answered with a defence team sized by the force estimate, or,
// when it is large, on the ground and not heading for the base, with a long-range strike. Enemy
// units firing on buildings near the base are answered by the pool units that are not firing.

#include "ai/forces/ai_defence.h"

#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/game_object.h"
#include "players/player.h"
#include "players/tech/design_chooser.h"
#include "players/world/world_player.h"

#include <cstdlib>

using AIUnit::TileX;
using AIUnit::TileY;

namespace {

// For a move command, m_bytes[0] and m_bytes[1] carry the destination tile as x and y; every use
// in these functions relies on that layout.
constexpr uint16_t kCommandMove = 7;
constexpr uint16_t kCommandAttack = 10;

// Every bit of classId must be set in the object's class id, so 0x10101 is a stricter test than
// 0x101. Null gives false, which lets callers pass a command's target without checking it first.
bool IsOfClass(CGameObject* object, uint32_t classId)
{
    return object != nullptr && (object->GetClassId() & classId) == classId;
}

} // namespace

namespace AIClusters {

// The box must already hold a real point. With min <= max a coordinate can lie outside on one side
// only, which is why else-if is enough. The list entry gets its own reference.
void SCluster::Add(CGameObject* unit, int x, int y)
{
    if (x < minX)
        minX = x;
    else if (x > maxX)
        maxX = x;
    if (y < minY)
        minY = y;
    else if (y > maxY)
        maxY = y;
    unit->AddRef();
    units.Append(SAIObjectEntry{unit});
}

// The first cluster that fits wins, and clusters are not merged when their boxes grow into each
// other, so the grouping depends on the order of the units. With widen 10, a box spanning x 20 to
// 25 accepts 10 to 35; a point at 34 stretches it to 34, and from then on it accepts up to 44.
void Place(std::deque<SCluster>& clusters, CGameObject* unit, int x, int y, int widen)
{
    for (SCluster& c : clusters)
        if (x >= c.minX - widen && x <= c.maxX + widen && y >= c.minY - widen && y <= c.maxY + widen) {
            c.Add(unit, x, y);
            return;
        }
    // A new cluster has the box 0,0,0,0, so both corners are set to the point here; going through
    // Add would stretch the box from the map origin.
    SCluster& made = clusters.emplace_back();
    made.minX = made.maxX = x;
    made.minY = made.maxY = y;
    unit->AddRef();
    made.units.Append(SAIObjectEntry{unit});
}

} // namespace AIClusters

namespace {

// One list serves all computer players, so a call must empty it before use and again on leaving;
// otherwise one player would see another's clusters.
std::deque<AIClusters::SCluster>& Clusters()
{
    static std::deque<AIClusters::SCluster> clusters;
    return clusters;
}

} // namespace

// Clusters are built from where enemy units are going, not from where they stand: a move counts by
// its destination, an attack by the tile of its target. The later distance tests use the position
// of the cluster's first unit instead.
void CAIPlayer::DefendAgainstIncoming()
{
    CWorldPlayer* enemy = EnemyInWorld();
    if (enemy == nullptr)
        return;
    std::deque<AIClusters::SCluster>& clusters = Clusters();
    clusters.clear();
    bool underAttack = false;
    CObjectRefArray** units = enemy->GetUnitList();
    for (int32_t i = -1; NextLiveObject(units, &i);) {
        CGameObject* unit = (**units)[i];
        auto* active = IsOfClass(unit, 0x101) ? static_cast<CActive*>(unit) : nullptr;
        CCommand* command = active != nullptr ? active->GetCurrentCommand() : nullptr;
        if (command == nullptr)
            continue;
        int x = 0, y = 0;
        if (command->GetNumber() == kCommandMove) {
            x = command->m_bytes[0];
            y = command->m_bytes[1];
        } else if (command->GetNumber() == kCommandAttack && IsOfClass(command->GetTarget(), 0x10101) &&
                   command->GetTarget()->GetOwner() == worldPlayer) {
            x = TileX(command->GetTarget());
            y = TileY(command->GetTarget());
            underAttack = true;
        } else {
            continue;
        }
        AIClusters::Place(clusters, unit, x, y, 10);
    }
    AIClusters::SCluster* best = nullptr;
    for (AIClusters::SCluster& c : clusters) {
        // The strict comparison keeps the earlier cluster on a tie, and a covered cluster never
        // becomes best. With sizes 5 (covered), 3 and 3, the first cluster of 3 is chosen.
        if (c.units.Count() < 2 || (best != nullptr && c.units.Count() <= best->units.Count()))
            continue;
        CGameObject* first = c.units[0].object;
        const int fx = TileX(first), fy = TileY(first);
        bool covered = false;
        // A team covers the cluster if its members are within 15 of the first unit, or if its
        // target lies at most 10 tiles away on both axes. This keeps repeated calls from raising a
        // second team against the same group.
        for (const SAITeamEntry& e : teamLists[2])
            if (e.team != nullptr && (e.team->AllMembersWithin(fx, fy, 15) != 0 ||
                                      (std::abs(e.team->targetX - fx) <= 10 && std::abs(e.team->targetY - fy) <= 10))) {
                covered = true;
                break;
            }
        if (!covered)
            best = &c;
    }
    if (best == nullptr) {
        clusters.clear();
        return;
    }
    CGameObject* first = best->units[0].object;
    const int fx = TileX(first), fy = TileY(first);
    // An attack on an own object, or a clear 0x80000 bit, settles for defence without any path
    // estimate. Otherwise the cluster must be at least as close by path to this base as to the
    // enemy's; equal lengths mean defence.
    bool defend = underAttack || (features & 0x80000) == 0;
    if (!defend) {
        SAIPoint enemyBase;
        EnemyBasePoint(&enemyBase);
        defend = EstimatePathLength(fx, fy, basePoint.x, basePoint.y) <=
                 EstimatePathLength(fx, fy, enemyBase.x, enemyBase.y);
    }
    if (defend) {
        // The order matters: AssembleDefenceTeam sets the team's mode, and RegisterTeam chooses
        // the list by that mode. Registration adds a reference of its own, so the Release at the
        // end gives up only the one held here.
        CAITeam* team = NewTeam(CAITeam::kDefence, 0, false);
        const int32_t result = AssembleDefenceTeam(team, best->units);
        RegisterTeam(team);
        if (result > 0) {
            auto* command = new CCommand(kCommandMove);
            command->m_bytes[0] = uint8_t(fx);
            command->m_bytes[1] = uint8_t(fy);
            command->SetTarget(first);
            team->SetTargetFromCommand(command);
            command->Release();
            for (const SAIMember& m : team->members)
                AIUnit::SetActive(m.unit, 1);
        } else {
            DisbandTeam(team);
        }
        team->Release();
    } else {
        bool anyFlies = false;
        for (const SAIObjectEntry& e : best->units)
            anyFlies = anyFlies || AIUnit::Flies(e.object) != 0;
        // The strike needs at least 7 units, none of them flying; a smaller or mixed group gets no
        // answer on this path.
        if (!anyFlies && best->units.Count() > 6)
            StrikeAt(first);
    }
    clusters.clear();
}

// Buildings are tried in list order and the first one that qualifies is used, not the nearest or
// the most damaged. Both feature bits must be set.
void CAIPlayer::AnswerFireOnBase()
{
    if ((features & 0x2000) == 0 || (features2 & 0x1000) == 0 || worldPlayer == nullptr)
        return;
    const CPlayer* owner = Owner();
    const uint16_t bit = owner != nullptr ? owner->playerBit : 0;
    CGameObject* building = nullptr;
    CGameObject* attacker = nullptr;
    CObjectRefArray** buildings = worldPlayer->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(buildings, &i);) {
        CGameObject* b = (**buildings)[i];
        CGameObject* a = b->GetLastAttacker();
        if (a == nullptr || !a->HasFlags(ObjectFlag::Alive) || !IsOfClass(a, 0x300101) || AIUnit::IsFiring(a) == 0 ||
            AIUnit::IsSeenBy(a, bit) == 0)
            continue;
        // Distances are taken per axis, so the areas are squares. With the base at 50,50 a
        // building counts up to x 61 and its attacker up to x 64.
        if (std::abs(TileX(b) - basePoint.x) > 11 || std::abs(TileY(b) - basePoint.y) > 11 ||
            std::abs(TileX(a) - basePoint.x) > 14 || std::abs(TileY(a) - basePoint.y) > 14)
            continue;
        building = b;
        attacker = a;
        break;
    }
    if (building == nullptr)
        return;
    // Giving orders could otherwise let the attacker go away while it is still read below, so a
    // reference is held until the last order is out.
    attacker->AddRef();
    auto* toAttacker = new CCommand(kCommandMove);
    toAttacker->m_bytes[0] = uint8_t(TileX(attacker));
    toAttacker->m_bytes[1] = uint8_t(TileY(attacker));
    // This command leads to the building's tile but names the attacker as its target, unlike
    // toAttacker, which goes to the attacker's own tile.
    auto* toBuilding = new CCommand(kCommandMove);
    toBuilding->m_bytes[0] = uint8_t(TileX(building));
    toBuilding->m_bytes[1] = uint8_t(TileY(building));
    toBuilding->SetTarget(attacker);
    auto* attack = new CCommand(kCommandAttack);
    int given = 0;
    // Every idle unit of a list gets the order; the next list only while fewer than 6 had one.
    auto answer = [&](CAIObjectList& pool, CCommand* command) {
        // The limit is tested between lists, not between units: 4 orders from one list and 5 from
        // the next make 9, and only then are later lists skipped.
        if (given >= 6)
            return;
        for (int32_t i = 0; i < pool.Count(); ++i) {
            CGameObject* unit = pool[i].object;
            if (AIUnit::IsFiring(unit) != 0)
                continue;
            AIUnit::OrderCommand(unit, command);
            ++given;
        }
    };
    if (AIUnit::Flies(attacker) == 0) {
        answer(groundPools[3], toAttacker);
        answer(groundPools[9], toBuilding);
        answer(groundPools[8], toAttacker);
        answer(airPools[0], attack);
        answer(airPools[2], attack);
    } else {
        answer(groundPools[1], toAttacker);
        answer(groundPools[8], toAttacker);
        answer(airPools[1], attack);
        answer(airPools[2], attack);
        if (CPlayer* player = Owner())
            if (CDesignChooser* chooser = player->GetDesignChooser())
                chooser->StartRole8Research();
    }
    toAttacker->Release();
    toBuilding->Release();
    attack->Release();
    attacker->Release();
}
