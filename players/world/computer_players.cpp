#include "players/world/computer_players.h"

#include "players/player.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/missions/mission_manager.h"

namespace {

AIOptionReader g_aiOptionReader = nullptr;

} // namespace

void SetAIOptionReader(AIOptionReader reader) { g_aiOptionReader = reader; }

uint32_t GetAIOptionWord(const CWorldPlayer& worldPlayer)
{
    return worldPlayer.aiPlayer != nullptr && g_aiOptionReader != nullptr ? g_aiOptionReader(*worldPlayer.aiPlayer) : 0;
}

int HasAlliedAI(const CWorldPlayer& worldPlayer)
{
    const CPlayer* owner = worldPlayer.GetOwner();
    if (owner == nullptr)
        return 0;
    for (int i = 0; i < kPlayerSlots; ++i) {
        const CPlayer* ally = GameRecord().players[i];
        if (ally == nullptr || ally == owner || (owner->allyMask & ally->playerBit) == 0)
            continue;
        const CWorldPlayer* there = ally->GetWorldPlayer(worldPlayer.GetWorldIndex());
        if (there != nullptr && (GetAIOptionWord(*there) & 1) != 0)
            return 1;
    }
    return 0;
}

int HasWorldPlayerWithTech(const CPlayer& player, int world)
{
    return player.GetWorldPlayer(world) != nullptr && world >= 0 && world < 32 &&
                   (MissionManager().GetAvailableWorlds() & (1u << world)) != 0
               ? 1
               : 0;
}
