// Where the computer player's base is, which player it fights and how the computer players of
// a world pool their money.

#include "ai/ai_command_log.h"
#include "ai/ai_player.h"

#include "buildings/building.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "objects/game_object.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/world.h"

#include <algorithm>
#include <cstdint>

namespace {

// The slot is the upper half of the word, so 0x00030001 gives 3. Objects that are not buildings
// give -1, which matches none of the slots searched for below.
int32_t SlotOf(CGameObject* object)
{
    CBuilding* building = CBuilding::From(object);
    return building != nullptr ? int32_t(building->Data().reservedWord >> 16) : -1;
}

CGameObject* FirstStandingInSlot(CObjectRefArray** list, int slot)
{
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CGameObject* object = (**list)[i];
        if (SlotOf(object) == slot && !object->HasFlags(ObjectFlag::Disabled))
            return object;
    }
    return nullptr;
}

// Unlike the slot search, this accepts disabled objects, which makes it the fallback when no
// building in a wanted slot is standing.
CGameObject* FirstLive(CObjectRefArray** list)
{
    int32_t i = -1;
    return NextLiveObject(list, &i) ? (**list)[i] : nullptr;
}

// Both bytes are world player indices, not player slot numbers. The command is logged before it is
// queued, and the reference from its creation is dropped at the end.
void QueueRelation(CWorldPlayer* self, uint16_t number, int other)
{
    auto* command = new CCommand(number);
    command->m_bytes[0] = uint8_t(self->playerIndex);
    command->m_bytes[1] = uint8_t(other);
    LogAICommand(self->playerIndex, *command, nullptr);
    self->QueueOrder(command, nullptr);
    command->Release();
}

} // namespace

// Besides filling out, this overwrites the player's own basePoint, also when it is called on
// another player's object. It returns the object the point came from, or null if the point is the
// level's start position or stayed 0,0.
CGameObject* CAIPlayer::UpdateBasePoint(SAIPoint* out)
{
    basePoint.x = basePoint.y = 0;
    basePoint.z = 0;
    if (out != nullptr)
        *out = basePoint;
    CGameObject* found = nullptr;
    if (worldPlayer != nullptr) {
        CObjectRefArray** buildings = worldPlayer->GetBuildingList();
        // Slots are tried in the order 3, 4, 5, 0, then any live building, then any live unit. The
        // first hit decides, so the base point can jump when a preferred building is lost or
        // disabled.
        found = FirstStandingInSlot(buildings, 3);
        if (found == nullptr)
            found = FirstStandingInSlot(buildings, 4);
        if (found == nullptr) {
            // With nothing standing in slot 3 or 4 the target list is dropped, even if a later
            // fallback still finds a base point.
            targetList.Clear();
            found = FirstStandingInSlot(buildings, 5);
            if (found == nullptr)
                found = FirstStandingInSlot(buildings, 0);
        }
        if (found == nullptr)
            found = FirstLive(buildings);
        if (found == nullptr)
            found = FirstLive(worldPlayer->GetUnitList());
    }
    if (found != nullptr) {
        basePoint.x = int16_t(found->GetPosition().TileX());
        basePoint.y = int16_t(found->GetPosition().TileY());
    } else if (CWorld* world = World()) {
        const int p = PlayerNumber();
        // The mask keeps the index within 16 slots. The start position is relative to the world's
        // rectangle, so its corner is added, and only the low 8 bits are kept: 250 + 10 becomes 4.
        const SLevelPlayerSlot& slot = world->levelInfo.slots[p & 15];
        if ((slot.slotFlags & 1) != 0) {
            basePoint.x = int16_t((slot.startX + world->rect.left) & 0xFF);
            basePoint.y = int16_t((slot.startY + world->rect.top) & 0xFF);
        }
    }
    if (out != nullptr)
        *out = basePoint;
    return found;
}

// The range test comes before the slot lookup because enemyPlayer is -1 when there is no enemy.
// The result is also null when the enemy has no player in this world, so callers must check it.
CWorldPlayer* CAIPlayer::EnemyInWorld() const
{
    if (enemyPlayer < 0 || enemyPlayer >= 16 || (features & AIFeature::HasEnemy) == 0 || worldPlayer == nullptr)
        return nullptr;
    CPlayer* enemy = GetPlayerSlot(enemyPlayer);
    return enemy != nullptr ? enemy->GetWorldPlayer(worldPlayer->GetWorldIndex()) : nullptr;
}

// On false, out is left untouched. On true, the enemy's base point has been worked out afresh,
// with the side effects of UpdateBasePoint on the enemy's own state.
bool CAIPlayer::EnemyBasePoint(SAIPoint* out)
{
    CAIPlayer* theirs = AIPlayerOf(EnemyInWorld());
    if (theirs == nullptr)
        return false;
    theirs->UpdateBasePoint(out);
    return true;
}

// This runs in two steps: an enemy that is gone or no longer in the game is dropped first, then a
// new one is sought, but only if bit 0x10 of features2 is set and no enemy is left.
void CAIPlayer::PickEnemy()
{
    if (worldPlayer == nullptr)
        return;
    const int world = worldPlayer->GetWorldIndex();
    if (enemyPlayer >= 0) {
        CPlayer* enemy = enemyPlayer < 16 ? GetPlayerSlot(enemyPlayer) : nullptr;
        if (enemy == nullptr) {
            enemyPlayer = -1;
        } else {
            const CAIPlayer* theirs = AIPlayerOf(enemy->GetWorldPlayer(world));
            if (theirs == nullptr || (theirs->features & AIFeature::InGame) == 0) {
                enemyPlayer = -1;
                targetList.Clear();
            }
        }
    }
    if ((features2 & 0x10) == 0 || enemyPlayer >= 0)
        return;
    SAIPoint own;
    UpdateBasePoint(&own);
    int best = 1000000;
    for (int i = 0; i < 16; ++i) {
        CPlayer* player = GetPlayerSlot(i);
        CWorldPlayer* other = player != nullptr ? player->GetWorldPlayer(world) : nullptr;
        if (other == nullptr || other == worldPlayer)
            continue;
        CAIPlayer* theirs = AIPlayerOf(other);
        // Computer players are never candidates; with bit 0x20 set they are sent a neutral
        // relation instead. This happens on each search, before the in-game test.
        if (player->playerType == CPlayer::kComputerPlayerType) {
            if ((features2 & 0x20) != 0)
                QueueRelation(worldPlayer, CommandNumber::SetNeutral, other->playerIndex);
            continue;
        }
        if (theirs == nullptr || (theirs->features & AIFeature::InGame) == 0)
            continue;
        SAIPoint at;
        theirs->UpdateBasePoint(&at);
        const int d = AIUnit::OctagonalDistance(at.x - own.x, at.y - own.y);
        // The strict comparison leaves the lower slot number in place when two opponents are
        // equally far away.
        if (d < best) {
            best = d;
            enemyPlayer = i;
        }
    }
    if (enemyPlayer >= 0) {
        CPlayer* enemy = GetPlayerSlot(enemyPlayer);
        QueueRelation(worldPlayer, CommandNumber::SetEnemy, enemy->GetWorldPlayer(world)->playerIndex);
    } else {
        // Clearing bit 0x10 ends the search: later calls return early until the bit is set again.
        targetList.Clear();
        features2 &= ~0x10u;
    }
}

// Only the computer player with the lowest slot number does the sharing; for the others the loop
// finds an earlier one and returns -1. This keeps the pool from being divided several times in one
// round.
int32_t CAIPlayer::ShareMoney()
{
    if (worldPlayer == nullptr)
        return -1;
    const int self = PlayerNumber();
    for (int i = 0; i < self && i < 16; ++i)
        if (const CPlayer* player = GetPlayerSlot(i); player != nullptr && player->playerType == CPlayer::kComputerPlayerType)
            return -1;
    const int world = worldPlayer->GetWorldIndex();
    CPlayer* sharing[16] = {};
    int count = 0;
    int64_t sum = 0;
    CPlayer* own = nullptr;
    for (int i = 0; i < 16; ++i) {
        CPlayer* player = GetPlayerSlot(i);
        if (player == nullptr || player->playerType != CPlayer::kComputerPlayerType)
            continue;
        const CAIPlayer* theirs = AIPlayerOf(player->GetWorldPlayer(world));
        if (theirs == nullptr || (theirs->features & AIFeature::InGame) == 0)
            continue;
        // Balances are emptied while they are summed, so adding the share afterwards sets each
        // balance to exactly that share. Amounts of 100, 50 and 52 sum to 202: each player gets 67
        // and 1 is left over.
        sum += player->money;
        player->money = 0;
        sharing[count++] = player;
        if (theirs == this)
            own = player;
    }
    if (count == 0)
        return -1;
    // Every player gets the same share. The sum is taken in 64 bits, so the share, a mean of 32-bit
    // amounts, always fits.
    const int32_t share = int32_t(sum / count);
    for (int i = 0; i < count; ++i)
        sharing[i]->money += share;
    // What does not divide evenly stays with the player that shares, so that no money is lost.
    const int64_t rest = sum - int64_t(share) * count;
    // own stays null if this player did not pass the in-game test, and the first sharing player
    // then keeps the remainder.
    CPlayer* keeper = own != nullptr ? own : sharing[0];
    keeper->money = int32_t(std::min<int64_t>(int64_t(keeper->money) + rest, INT32_MAX));
    return share;
}
