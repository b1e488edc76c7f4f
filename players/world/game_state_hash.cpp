/*
 * Computes one number from the shared game state and offers a console command that prints it.
 * GameStepHash chains HashBytes, each call starting from the previous result, so the order of the
 * values counts as much as the values. Copies of the game can only be compared when they hash the
 * same fields in the same order.
 */
#include "players/world/game_state_hash.h"

#include "core/console/console.h"
#include "core/containers/tables.h"
#include "objects/map_object.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"

namespace {

constexpr uint64_t kHashStart = 1469598103934665603ull;

// FNV-1a over 64 bits.
uint64_t HashBytes(const void* data, size_t size, uint64_t hash)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

void PrintStateHash(int32_t period)
{
    const SGameRecord& record = GameRecord();
    // A period of 0 skips the modulo, which would divide by zero, and prints at whatever tick it
    // is; 50 prints at tick 100 but not at 101.
    if (record.state >= eGameFrontEnd || GetWorldSlot(0) == nullptr ||
        (period > 0 && record.tickCount % static_cast<uint32_t>(period) != 0))
        return;
    Console().PrintF("Tick %u state %016llx\n", record.tickCount, static_cast<unsigned long long>(GameStepHash()));
}

} // namespace

uint64_t GameStepHash()
{
    const uint32_t streams[] = {RandomStates().state[0], RandomStates().state[1]};
    uint64_t hash = HashBytes(streams, sizeof streams, kHashStart);
    const uint32_t tick = GameRecord().tickCount;
    hash = HashBytes(&tick, sizeof tick, hash);
    for (int p = 0; p < 16; ++p) {
        CPlayer* player = GetPlayerSlot(p);
        // An empty slot adds nothing to the hash, not even a marker.
        if (player == nullptr)
            continue;
        hash = HashBytes(&player->money, sizeof player->money, hash);
        for (int w = 0; w < kWorldSlots; ++w) {
            CWorldPlayer* worldPlayer = player->GetWorldPlayer(w);
            if (worldPlayer == nullptr)
                continue;
            // Units go in before buildings, each in list order, so the same objects listed in
            // another order give another hash.
            for (CObjectRefArray** list : {worldPlayer->GetUnitList(), worldPlayer->GetBuildingList()})
                for (int32_t i = -1; NextLiveObject(list, &i);) {
                    auto* object = dynamic_cast<CMapObject*>((**list)[i]);
                    if (object == nullptr)
                        continue;
                    const SMapPosition& at = object->GetPosition();
                    // Copied into a plain array of five 32-bit words, so no padding bytes of
                    // unknown content enter the hash.
                    const int32_t words[] = {object->GetObjectId(), at.x, at.y, at.z, object->GetHitPoints()};
                    hash = HashBytes(words, sizeof words, hash);
                }
        }
    }
    return hash;
}

int RegisterStateHashCommand()
{
    return CConsoleEntry().MakeCommandInt(&PrintStateHash, "Test.StateHash").SetRange(0, 100000).Register();
}
