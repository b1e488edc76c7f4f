/*
 * Connects world players with the computer players that steer them, through services looked up at
 * the time of the call. MakeComputerPlayer fills aiPlayer and the queries start from it: the
 * events by a cast, the option word through the reader. HasAlliedAI applies that word to the
 * owner's allies.
 */
#include "players/world/computer_players.h"

#include "core/app/program_context.h"

#include "players/player.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/missions/mission_manager.h"

namespace {

// Both optional: unbound, no computer players are made and none has options.
const TServiceSlot<IComputerPlayerFactory> g_factorySlot{"IComputerPlayerFactory", nullptr};
const TServiceSlot<IAIOptionReader> g_optionReaderSlot{"IAIOptionReader", nullptr};

} // namespace

void MakeComputerPlayer(CWorldPlayer& worldPlayer)
{
    IComputerPlayerFactory* factory = g_factorySlot.Find();
    if (factory == nullptr)
        return;
    CRefPersistent* made = factory->Make(worldPlayer);
    CRefPersistent* old = worldPlayer.aiPlayer;
    // Stored before the old one is released, so aiPlayer does not point at an object already let
    // go. A null from the factory also replaces the old one.
    worldPlayer.aiPlayer = made;
    if (old != nullptr)
        old->Release();
}

IComputerPlayerEvents* ComputerPlayerEventsOf(const CWorldPlayer& worldPlayer)
{
    return dynamic_cast<IComputerPlayerEvents*>(worldPlayer.aiPlayer);
}

uint32_t GetAIOptionWord(const CWorldPlayer& worldPlayer)
{
    IAIOptionReader* reader = g_optionReaderSlot.Find();
    return worldPlayer.aiPlayer != nullptr && reader != nullptr ? reader->OptionWord(*worldPlayer.aiPlayer) : 0;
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
        // Only the owner's mask was tested; whether the ally's mask includes the owner plays no
        // part.
        const CWorldPlayer* there = ally->GetWorldPlayer(worldPlayer.GetWorldIndex());
        if (there != nullptr && (GetAIOptionWord(*there) & 1) != 0)
            return 1;
    }
    return 0;
}

int HasWorldPlayerWithTech(const CPlayer& player, int world)
{
    // The range test must precede the shift, as shifting by 32 or more is undefined. World 2 tests
    // the mask value 4.
    return player.GetWorldPlayer(world) != nullptr && world >= 0 && world < 32 &&
                   (MissionManager().GetAvailableWorlds() & (1u << world)) != 0
               ? 1
               : 0;
}
