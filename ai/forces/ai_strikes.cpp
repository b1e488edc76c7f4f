// Special-weapon strikes: the first ready special-weapon building fires at the enemy's base by a
// fixed order of building kinds; without one a carrier of weapon kind 4 attacks an enemy
// building, and a rich player lets an armed building shell the densest enemy cell.

#include "ai/ai_player.h"

#include "buildings/building.h"
#include "objects/active/active.h"
#include "objects/game_object.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "weapons/weapon.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <algorithm>
#include <cstdlib>

using AIUnit::TileX;
using AIUnit::TileY;

namespace {

constexpr uint16_t kCommandStop = 5;
constexpr uint16_t kCommandAttack = 10;
constexpr uint16_t kCommandAttackOnPoint = 11;
constexpr uint16_t kCommandSuperAttack = 295;
constexpr int32_t kReady = 26;

int32_t SlotOf(CGameObject* object)
{
    // The slot number sits in the upper 16 bits: 0x000E0000 gives 14. Anything that is not a
    // building gives -1, which no caller searches for.
    CBuilding* building = CBuilding::From(object);
    return building != nullptr ? int32_t(building->Data().reservedWord >> 16) : -1;
}

int32_t KindOf(CGameObject* object)
{
    CBuilding* building = CBuilding::From(object);
    return building != nullptr ? building->GetKind() : -1;
}

bool IsReady(CGameObject* object)
{
    CBuilding* building = CBuilding::From(object);
    return building != nullptr && building->Data().state == kReady;
}

// The first live enemy building of the kind (any kind for -1), or null; with `standing`, the
// first of them without the dead flag.
CGameObject* FirstOfKind(CWorldPlayer* enemy, int32_t kind, bool standing = false)
{
    if (enemy == nullptr)
        return nullptr;
    CObjectRefArray** list = enemy->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CGameObject* b = (**list)[i];
        if ((kind < 0 || KindOf(b) == kind) && !(standing && AIUnit::IsDead(b)))
            return b;
    }
    return nullptr;
}

int SuperAttack(CGameObject* building, CGameObject* target)
{
    // Positions have 256 steps to a tile. The lower 16 bits of z are reduced to their top three, a
    // level of 0..7: 0x6000 gives 3.
    return AIUnit::Order(building, kCommandSuperAttack, target->GetPosition().x / 256, target->GetPosition().y / 256,
                         (target->GetPosition().z & 0xFFFF) >> 13, target);
}

// Looks at four mounts, and at each both the object mounted there and the one that this object
// carries first, so that a weapon sitting on a turret is found as well.
bool HasKind7Weapon(CGameObject* object)
{
    for (int i = 0; i < 4 && object != nullptr; ++i) {
        CGameObject* mounted = object->GetMountedObject(i, 0);
        for (CGameObject* part : {mounted, mounted != nullptr ? mounted->GetMountedObject(0, 0) : nullptr}) {
            auto* weapon = part != nullptr && (part->GetClassId() & 0x102u) == 0x102u ? dynamic_cast<CWeapon*>(part) : nullptr;
            if (weapon != nullptr && weapon->GetTemplateValue(WeaponValue::Kind) == 7)
                return true;
        }
    }
    return false;
}

} // namespace

// Tests a square, not a circle: range 12 covers 25 by 25 tiles around the object. Without an enemy
// or an object the answer is 0, which callers read as unprotected.
int CAIPlayer::IsNearEnemyKind8Building(CGameObject* object, int range)
{
    CWorldPlayer* enemy = EnemyInWorld();
    if (enemy == nullptr || object == nullptr)
        return 0;
    const int x = TileX(object), y = TileY(object);
    CObjectRefArray** list = enemy->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CGameObject* b = (**list)[i];
        if (KindOf(b) == 8 && std::abs(TileX(b) - x) <= range && std::abs(TileY(b) - y) <= range)
            return 1;
    }
    return 0;
}

// Gives at most one attack per call, by a fixed order of sources: slots 14, 15 and 16, then a
// carrier, then an armed building. The first source that is available ends the call even if it
// finds no target, so later ones get their turn only while the earlier ones are not ready.
void CAIPlayer::OrderSuperAttacks()
{
    if ((features & 0x80000) == 0 || enemyPlayer < 0 || worldPlayer == nullptr)
        return;
    CWorldPlayer* enemy = EnemyInWorld();
    auto firstReadyOfSlot = [&](int slot) -> CGameObject* {
        CObjectRefArray** list = worldPlayer->GetBuildingList();
        for (int32_t i = -1; NextLiveObject(list, &i);)
            if (SlotOf((**list)[i]) == slot && IsReady((**list)[i]))
                return (**list)[i];
        return nullptr;
    };
    // The order of the kinds decides, not the distance: a later kind is looked at only when no
    // live building of the earlier ones exists. An ending -1 accepts any building.
    auto firstOfKinds = [&](std::initializer_list<int32_t> kinds) -> CGameObject* {
        for (int32_t kind : kinds)
            if (CGameObject* b = FirstOfKind(enemy, kind))
                return b;
        return nullptr;
    };
    // Passes the building on only if no enemy building of kind 8 stands within 12 tiles, and
    // otherwise turns it into null, so that the search goes on.
    auto unprotected = [&](CGameObject* b) { return b != nullptr && IsNearEnemyKind8Building(b, 12) == 0 ? b : nullptr; };
    if (CGameObject* silo = firstReadyOfSlot(14)) {
        // Kind 8 comes first and protection is not tested here. These are the very buildings that
        // rule out targets for slot 16 and for the carrier below.
        if (CGameObject* target = firstOfKinds({8, 15, 11, 13, 4, 1, -1}))
            SuperAttack(silo, target);
        return;
    }
    if (CGameObject* launcher = firstReadyOfSlot(15)) {
        CGameObject* target = firstOfKinds({15, 11});
        // Failing kinds 15 and 11, the enemy's own building of slot 15 is preferred to the
        // remaining kinds.
        if (target == nullptr && enemy != nullptr) {
            CObjectRefArray** list = enemy->GetBuildingList();
            for (int32_t i = -1; target == nullptr && NextLiveObject(list, &i);)
                if (SlotOf((**list)[i]) == 15)
                    target = (**list)[i];
        }
        if (target == nullptr)
            target = firstOfKinds({13, 1, -1});
        if (target != nullptr)
            SuperAttack(launcher, target);
        return;
    }
    if (CGameObject* bomber = firstReadyOfSlot(16)) {
        CGameObject* target = nullptr;
        // Only the first building of each kind is tested. If it is protected the search moves on
        // to the next kind, not to a second building of the same one.
        for (int32_t kind : {15, 11, 13, 4, 1})
            if ((target = unprotected(FirstOfKind(enemy, kind))) != nullptr)
                break;
        if (target == nullptr)
            target = unprotected(FirstOfKind(enemy, -1));
        if (target != nullptr)
            SuperAttack(bomber, target);
        return;
    }
    CGameObject* carrier = nullptr;
    // The loop runs to the end, so the last carrier with ammunition is used.
    for (const SAIObjectEntry& e : groundPools[12])
        if (CarriesWeaponKind4(e.object) != 0 && e.object->CountAmmunition() != 0)
            carrier = e.object;
    if (carrier != nullptr) {
        // The stop goes out before the target is chosen, so the carrier halts even when no attack
        // follows.
        AIUnit::Order(carrier, kCommandStop, 0, 0, 0, nullptr);
        CGameObject* target = nullptr;
        // Here dead buildings are skipped as well, through the last argument of FirstOfKind.
        for (int32_t kind : {15, 11, 13, 4})
            if ((target = unprotected(FirstOfKind(enemy, kind, true))) != nullptr)
                break;
        // Else the first enemy building without own objects near it, and only when it is not
        // protected: a protected one ends the step without an order.
        if (target == nullptr)
            target = unprotected(FindUnguardedEnemyBuilding(-1));
        if (target != nullptr)
            AIUnit::Order(carrier, kCommandAttack, TileX(target), TileY(target), (target->GetPosition().z & 0xFFFF) >> 13,
                          target);
        return;
    }
    const CPlayer* owner = Owner();
    // Shelling is left to a player with at least 2000 money.
    if (owner == nullptr || owner->money < 2000)
        return;
    CGameObject* gun = nullptr;
    CObjectRefArray** own = worldPlayer->GetBuildingList();
    for (int32_t i = -1; gun == nullptr && NextLiveObject(own, &i);) {
        CBuilding* b = CBuilding::From((**own)[i]);
        if (b != nullptr && b->Data().state == 0 && HasKind7Weapon(b))
            gun = b;
    }
    CWorldPlayer* enemyHere = GetEnemyWorldPlayer();
    const CWorld* world = World();
    if (gun == nullptr || enemyHere == nullptr || world == nullptr)
        return;
    const int enemyIndex = enemyHere->playerIndex & 15;
    // The counts are kept for cells of 4 by 4 tiles: tile 50 lies in cell 12. The search reaches 9
    // cells, about 36 tiles, to each side of the gun.
    const int cx = TileX(gun) / 4, cy = TileY(gun) / 4;
    // The right edge is exclusive, so 1 is taken off before dividing: 128 gives cell 31 as the
    // last one, where 128 / 4 would lie outside the map.
    const int left = std::max(cx - 9, world->rect.left / 4), right = std::min(cx + 9, (world->rect.right - 1) / 4);
    const int top = std::max(cy - 9, world->rect.top / 4), bottom = std::min(cy + 9, (world->rect.bottom - 1) / 4);
    int bestCount = 0, bestX = 0, bestY = 0;
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y) {
            const int count = Planes().playerCounts[CellIndex(x, y)][enemyIndex];
            // A strict comparison keeps the first cell on a tie, going through x and then y, so
            // the choice depends only on the counts.
            if (count > bestCount) {
                bestCount = count;
                bestX = x;
                bestY = y;
            }
        }
    // The shot aims at the cell's upper left tile: cell 12 becomes tile 48. If the enemy has
    // nothing in reach no order is given.
    if (bestCount > 0)
        AIUnit::Order(gun, kCommandAttackOnPoint, bestX * 4, bestY * 4, 0, nullptr);
}

// Strikes at a given target with a carrier if there is one, otherwise with the slot 16 building.
// Returns 0 when nothing was ordered, else the result of the order.
int CAIPlayer::StrikeAt(CGameObject* target)
{
    if ((features & 0x80000) == 0 || target == nullptr || worldPlayer == nullptr)
        return 0;
    // Targets up to and including 24 tiles from the own base are refused.
    if (AIUnit::OctagonalDistance(TileX(target) - basePoint.x, TileY(target) - basePoint.y) <= 24)
        return 0;
    CGameObject* carrier = nullptr;
    for (const SAIObjectEntry& e : groundPools[12])
        if (CarriesWeaponKind4(e.object) != 0 && e.object->CountAmmunition() != 0)
            carrier = e.object;
    if (carrier != nullptr)
        return AIUnit::Order(carrier, kCommandAttack, TileX(target), TileY(target), 0, target);
    CObjectRefArray** list = worldPlayer->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CGameObject* b = (**list)[i];
        // The first building of slot 16 decides alone: if it is not ready the call ends without
        // looking at further ones.
        if (SlotOf(b) != 16)
            continue;
        if (!IsReady(b))
            return 0;
        return AIUnit::Order(b, kCommandSuperAttack, TileX(target), TileY(target), 0, target);
    }
    return 0;
}
