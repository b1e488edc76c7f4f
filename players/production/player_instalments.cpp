// The player's money paid in by instalments, the spying bought by a spy center and the countdown
// of the spying on the player.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "players/player.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"

namespace {

// Statistics words that an instalment grows: money paid in and money received.
constexpr int kMoneyReceivedWord = 0;
// Both words grow by the same amount with each instalment.
constexpr int kPaidInWord = 1;
// Bought spying: its price, the statistics words it is counted in (spent on other things, spent
// in all) and how long it lasts.
constexpr int32_t kSpyingPrice = 5000;
constexpr int kSpentOnOtherWord = 12;
constexpr int kSpentTotalWord = 3;
constexpr int32_t kSpyingTicks = 400;

// Adds in 64 bits and stops at the limits of the 32-bit value instead of wrapping: 2147483000 +
// 1000 gives 2147483647.
void AddSaturated(int32_t& value, int32_t amount)
{
    const int64_t sum = int64_t(value) + amount;
    value = int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

void CPlayer::PayIncomeInstalments()
{
    for (int32_t i = 0; i < incomeInstalments.GetCount();) {
        SIncomeInstalment& record = incomeInstalments[i];
        // The old value is tested and then lowered, so a countdown of 0 pays in this call. With a
        // period of 10, ten calls pass and the eleventh pays.
        if (record.countdown-- >= 1) {
            ++i;
            continue;
        }
        record.countdown = record.period;
        CWorldPlayer* payee = nullptr;
        for (int w = 0; w < kWorldSlots && payee == nullptr; ++w)
            payee = GetWorldPlayer(w);
        // Without a world player nothing is paid and the remainder is kept, but the countdown has
        // already restarted, so the next try comes a whole period later.
        if (payee == nullptr) {
            ++i;
            continue;
        }
        // The last payment is whatever is left: 250 in instalments of 100 is paid as 100, 100 and
        // 50.
        const bool last = record.instalment >= record.remaining;
        const int32_t amount = last ? record.remaining : record.instalment;
        AddSaturated(money, amount);
        AddSaturated(payee->statistics.words[kPaidInWord], amount);
        AddSaturated(payee->statistics.words[kMoneyReceivedWord], amount);
        if (last) {
            incomeInstalments.RemoveAt(i);
            continue;
        }
        record.remaining -= record.instalment;
        ++i;
    }
}

void CPlayer::SpyOnPlayer(int playerIndex, CWorldPlayer* worldPlayer)
{
    CPlayer* target = playerIndex >= 0 && playerIndex < kPlayerSlots ? GetPlayerSlot(playerIndex) : nullptr;
    // A target already spied on by this player is refused before money is taken, so a running
    // period cannot be extended.
    if (target == nullptr || (target->spiedByMask & playerBit) != 0 || money < kSpyingPrice)
        return;
    money -= kSpyingPrice;
    if (worldPlayer != nullptr) {
        AddSaturated(worldPlayer->statistics.words[kSpentOnOtherWord], kSpyingPrice);
        AddSaturated(worldPlayer->statistics.words[kSpentTotalWord], kSpyingPrice);
    }
    // The purchase also serves the players in sightShareMask, and each of them gets a countdown of
    // its own below.
    target->spiedByMask = uint16_t(target->spiedByMask | sightShareMask);
    target->notSpiedByMask = uint16_t(~target->spiedByMask);
    for (int i = 0; i < kPlayerSlots; ++i)
        if ((sightShareMask >> i) & 1)
            target->spyTicks[i] = kSpyingTicks;
    // World players hold a copy of the mask, which has to follow each change.
    for (int w = 0; w < kWorldSlots; ++w)
        if (CWorldPlayer* there = target->GetWorldPlayer(w))
            there->spiedByMask = target->spiedByMask;
    MarkWorldDirty();
}

void CPlayer::CountDownSpying()
{
    bool changed = false;
    for (int i = 0; i < kPlayerSlots; ++i) {
        // Slots at 0 are skipped, so a mask bit without a running countdown stays set.
        if (spyTicks[i] <= 0)
            continue;
        if (--spyTicks[i] == 0) {
            spiedByMask = uint16_t(spiedByMask & ~(1u << i));
            notSpiedByMask = uint16_t(~spiedByMask);
            changed = true;
        }
    }
    if (!changed)
        return;
    for (int w = 0; w < kWorldSlots; ++w)
        if (CWorldPlayer* worldPlayer = GetWorldPlayer(w))
            worldPlayer->spiedByMask = spiedByMask;
}
