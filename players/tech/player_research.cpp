// The player's research queue: researches queued after their prerequisites, paid in instalments
// every 21st tick, their time running down with the share of the price paid, sped up by the
// player's research buildings for races that need them.

#include "players/player.h"
#include "players/tech/design_chooser.h"

#include "objects/parameters/parameter_database.h"
#include "players/production/production_values.h"
#include "players/race_table.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "world/game/hidden_commands.h"

#include <algorithm>

namespace {

// Called after RecalculateResearch, so the world players are told when the time factor and the
// choice of current research are already up to date. Empty slots are skipped.
void TellResearchBuildingsChanged(CWorldPlayer* const (&worldPlayers)[kWorldSlots])
{
    for (CWorldPlayer* worldPlayer : worldPlayers)
        if (worldPlayer != nullptr)
            worldPlayer->NotifyResearchBuildingsChanged();
}

// ResearchStep tests the countdown before lowering it, so a reload of 20 lets 20 steps pass and
// pays on the 21st. SetResearchInstalment divides by the same constant.
constexpr int32_t kInstalmentPeriod = 20;
// Statistics words: money spent, money spent on research.
constexpr int kMoneySpentWord = 3;
constexpr int kResearchSpentWord = 7;
// Talk message: money is short.
constexpr int kTalkMoneyShort = 1;

// A race without a record, or with one too short to hold the flags, counts as needing no
// buildings, so its research runs without them.
bool RaceNeedsResearchBuildings(int32_t race)
{
    const SParameterRecord* record = GetRaceRecord(race);
    return record != nullptr && record->GetValueCount() > ProductionValue::RaceFlags &&
           (record->GetValue(ProductionValue::RaceFlags) & 1) != 0;
}

const SResearchRecord* ResearchRecord(const CPlayerTech& tech, int32_t research)
{
    const auto& table = tech.Database().GetResearch();
    return research >= 0 && size_t(research) < table.size() ? &table[size_t(research)] : nullptr;
}

// The time left from the share paid: all of it gone once the price is paid. A price of 0 or less
// counts as paid in full.
int32_t TicksLeftFromPayment(int32_t total, int32_t paid, int32_t price)
{
    if (price <= 0)
        return 0;
    // The product is taken in 64 bits because paid times total can exceed 32. The quotient rounds
    // down, so a positive total reaches 0 only with the full price paid: total 900, price 400,
    // paid 100 leaves 900 - 225 = 675.
    return total - int32_t(int64_t(paid) * total / price);
}

} // namespace

int CPlayer::MayResearch() const { return researchCentreCount > 0 || !RaceNeedsResearchBuildings(race) ? 1 : 0; }

int32_t CPlayer::ScaleResearchTime(int32_t ticks) const { return int32_t(float(ticks) * researchTimeFactor); }

int CPlayer::FindResearch(int32_t research) const
{
    for (size_t i = 0; i < researchQueue.size(); ++i)
        if (researchQueue[i].research == research)
            return int(i);
    return -1;
}

// Held entries get -1 and take no number: waiting, held, waiting becomes 1, -1, 2. Call it after a
// change to the queue's order or states.
void CPlayer::RenumberResearch()
{
    int32_t next = 1;
    for (SResearchEntry& entry : researchQueue)
        entry.number = entry.state == SResearchEntry::kHeld ? -1 : next++;
}

// Needs a valid currentResearch, which it uses as an index unchecked.
void CPlayer::SetResearchInstalment()
{
    const SResearchEntry& entry = researchQueue[size_t(currentResearch)];
    const int32_t owed = entry.price - entry.paid;
    // With 20 ticks or fewer left the whole remainder is one instalment. This also keeps the
    // period count below from being 0 and dividing by it.
    if (entry.ticksLeft <= kInstalmentPeriod) {
        researchInstalment = owed;
        return;
    }
    // Periods round down and the instalment rounds up, so the price is covered in time: 1001 owed
    // with 90 ticks left gives 4 periods of 251. ResearchStep caps the last one at what is still
    // owed.
    const int32_t periods = entry.ticksLeft / kInstalmentPeriod;
    researchInstalment = owed / periods + (owed % periods != 0 ? 1 : 0);
}

void CPlayer::StartCurrentResearch()
{
    if (currentResearch < 0 || size_t(currentResearch) >= researchQueue.size())
        return;
    SResearchEntry& entry = researchQueue[size_t(currentResearch)];
    if (MayResearch() && entry.state != SResearchEntry::kHeld && tech->ArePrerequisitesMet(entry.research)) {
        entry.state = SResearchEntry::kResearching;
        // A countdown of 0 makes the first instalment due at the next ResearchStep.
        researchPayCountdown = 0;
        SetResearchInstalment();
    } else {
        entry.state = SResearchEntry::kWaiting;
        currentResearch = -1;
    }
}

// Queue order decides: the first entry that is not held and has its prerequisites goes to
// StartCurrentResearch. The state of an entry that was running before is not reset here, so a
// caller that displaces one must set it to waiting first.
void CPlayer::PickCurrentResearch()
{
    currentResearch = -1;
    for (size_t i = 0; i < researchQueue.size(); ++i) {
        const SResearchEntry& entry = researchQueue[i];
        if (entry.state != SResearchEntry::kHeld && tech->ArePrerequisitesMet(entry.research)) {
            currentResearch = int32_t(i);
            StartCurrentResearch();
            return;
        }
    }
}

void CPlayer::AddResearch(int32_t research)
{
    int blocked = 0;
    AddResearchWithPrerequisites(research, &blocked);
}

// The result is 1 if anything was queued, even if only a prerequisite. `blocked` is only ever set
// to 1, not cleared, so the caller must start it at 0.
int CPlayer::AddResearchWithPrerequisites(int32_t research, int* blocked)
{
    std::vector<int32_t> visiting;
    int ignored = 0;
    return AddResearchChecked(research, blocked != nullptr ? blocked : &ignored, visiting);
}

// `visiting` holds the researches whose prerequisites are being queued: meeting one of them again
// means a prerequisite cycle, and a research on a cycle can never start, so it is treated as a
// disabled one.
int CPlayer::AddResearchChecked(int32_t research, int* blocked, std::vector<int32_t>& visiting)
{
    // A research already in the queue, held or not, is not reported as blocked, so one that
    // depends on it can still be queued behind it.
    if (FindResearch(research) >= 0)
        return 0;
    const SResearchRecord* record = ResearchRecord(*tech, research);
    if (record == nullptr || std::find(visiting.begin(), visiting.end(), research) != visiting.end()) {
        *blocked = 1;
        return 0;
    }
    visiting.push_back(research);
    int result = 0;
    int prerequisiteBlocked = 0;
    // Prerequisites are queued before the research itself and so stand ahead of it. A blocked one
    // does not end the loop: the others may still be queued although this research is then
    // refused, which is why the refusal below returns `result` and not 0.
    for (int32_t i = 0; i < record->GetRequiredCount(); ++i) {
        const int32_t prerequisite = record->GetRequiredIndex(i);
        if (prerequisite != research && !tech->completedResearch.Contains(prerequisite))
            result |= AddResearchChecked(prerequisite, &prerequisiteBlocked, visiting);
    }
    visiting.pop_back();
    if (tech->disabledResearch.Contains(research) || prerequisiteBlocked != 0) {
        *blocked = 1;
        return result;
    }
    SResearchEntry entry;
    entry.research = research;
    entry.price = record->GetCost();
    // The time is fixed with the factor of this moment; RecalculateResearch rescales queued
    // entries when the number of buildings changes.
    entry.totalTicks = entry.ticksLeft = ScaleResearchTime(record->GetTimeTicks());
    researchQueue.push_back(entry);
    if (currentResearch == -1 && MayResearch())
        PickCurrentResearch();
    RenumberResearch();
    return 1;
}

// Keeps currentResearch on the same entry when an earlier one goes: with current 3, removing 1
// makes it 2. The position must be valid, the numbers are left to the caller, and references into
// the queue are invalid afterwards.
void CPlayer::RemoveResearchAt(int position)
{
    researchQueue.erase(researchQueue.begin() + position);
    if (position == currentResearch) {
        currentResearch = -1;
        if (MayResearch())
            PickCurrentResearch();
    } else if (position < currentResearch) {
        --currentResearch;
    }
}

// Short money is still taken as a part payment: with 30 in hand and 50 asked, 30 is paid and the
// result is 0. A negative balance gives nothing and is not changed.
int CPlayer::PayResearch(int32_t amount, SResearchEntry& entry)
{
    // Only the first world player present keeps the statistics and gets the message, so a payment
    // is counted once however many slots are filled.
    CWorldPlayer* counter = nullptr;
    for (CWorldPlayer* worldPlayer : worldPlayers)
        if (worldPlayer != nullptr) {
            counter = worldPlayer;
            break;
        }
    const bool enough = money >= amount;
    const int32_t taken = enough ? amount : std::max(money, 0);
    money -= taken;
    entry.paid += taken;
    if (counter != nullptr) {
        counter->statistics.words[kResearchSpentWord] += taken;
        counter->statistics.words[kMoneySpentWord] += taken;
        if (!enough)
            counter->PlayTalk(kTalkMoneyShort, 0);
    }
    return enough ? 1 : 0;
}

void CPlayer::CompleteCurrentResearch()
{
    // Copied out because the entry is erased on the next line.
    const int32_t research = researchQueue[size_t(currentResearch)].research;
    researchQueue.erase(researchQueue.begin() + currentResearch);
    currentResearch = -1;
    // An entry whose research the database no longer holds (a saved game of other data) just
    // leaves the queue.
    if (research >= 0) {
        tech->CompleteResearch(research);
        for (CWorldPlayer* worldPlayer : worldPlayers)
            if (worldPlayer != nullptr)
                worldPlayer->OnResearchCompleted(research, 0);
        if (designChooser != nullptr)
            designChooser->OnResearchCompleted();
    }
    // Comes after the completion is recorded, so that entries waiting for this research can be
    // chosen now.
    PickCurrentResearch();
    RenumberResearch();
}

void CPlayer::ResearchStep()
{
    // While paused or without a needed building nothing moves, not even the payment countdown.
    if (currentResearch < 0 || size_t(currentResearch) >= researchQueue.size() || !MayResearch() || researchPaused != 0)
        return;
    const SHiddenCommandState& hidden = HiddenCommandState();
    if (hidden.instantResearchAll != 0 || (hidden.instantResearchKind1 != 0 && playerType == 1)) {
        CompleteCurrentResearch();
        return;
    }
    SResearchEntry& entry = researchQueue[size_t(currentResearch)];
    if (researchPayCountdown-- <= 0) {
        researchPayCountdown = kInstalmentPeriod;
        if (entry.paid < entry.price) {
            if (PayResearch(std::min(researchInstalment, entry.price - entry.paid), entry) != 0) {
                researchShort = 0;
                // ticksLeft is still the value from before this payment. Near the end the rest is
                // asked for at once instead of waiting another period; if money runs out here, the
                // research counts as short.
                if (entry.ticksLeft < 19 && entry.price - entry.paid > 0)
                    researchShort = PayResearch(entry.price - entry.paid, entry) != 0 ? 0 : 1;
            } else {
                researchShort = 1;
            }
        } else {
            researchShort = 0;
        }
    }
    // Time follows the payment and is not counted down by itself, so a research without money
    // stands still.
    entry.ticksLeft = TicksLeftFromPayment(entry.totalTicks, entry.paid, entry.price);
    if (entry.ticksLeft <= 0) {
        // A total time of 0 gives 0 ticks left before the price is paid; such an entry stays until
        // it is paid in full.
        if (entry.paid < entry.price)
            entry.ticksLeft = 0;
        else
            CompleteCurrentResearch();
    }
}

void CPlayer::GrantResearch(int32_t research)
{
    // A granted research leaves the queue without a refund of what was paid on it.
    if (const int position = FindResearch(research); position >= 0) {
        RemoveResearchAt(position);
        RenumberResearch();
    }
    tech->CompleteResearch(research);
    for (CWorldPlayer* worldPlayer : worldPlayers)
        if (worldPlayer != nullptr)
            worldPlayer->OnResearchCompleted(research, 1);
    if (designChooser != nullptr)
        designChooser->OnResearchCompleted();
}

void CPlayer::CancelResearch(int32_t research)
{
    const int position = FindResearch(research);
    if (position < 0)
        return;
    SResearchEntry& entry = researchQueue[size_t(position)];
    for (CWorldPlayer* worldPlayer : worldPlayers) {
        if (worldPlayer == nullptr || entry.paid <= 0)
            continue;
        int32_t* words = worldPlayer->statistics.words;
        // Each world player's research statistic covers as much of the refund as it holds, and the
        // rest is paid back after the loop. With 500 paid and 300 recorded, 300 comes back here
        // and 200 below, so the player regains exactly what was paid.
        const int32_t back = std::clamp(words[kResearchSpentWord], 0, entry.paid);
        words[kResearchSpentWord] -= back;
        words[kMoneySpentWord] -= back;
        money += back;
        entry.paid -= back;
    }
    money += entry.paid;
    entry.paid = 0;
    // `entry` refers to a queue element and must not be used from here on.
    RemoveResearchAt(position);
    RenumberResearch();
    // Queued researches that require this one are cancelled and refunded too, and theirs in turn.
    // The recursion ends because each call removes its own entry before it looks for dependants.
    const auto& table = tech->Database().GetResearch();
    for (size_t j = 0; j < table.size(); ++j) {
        const SResearchRecord& dependant = table[j];
        if (int32_t(j) != research && (dependant.race == race || dependant.race == 0) && dependant.Requires(research) &&
            FindResearch(int32_t(j)) >= 0)
            CancelResearch(int32_t(j));
    }
}

// A held entry keeps what was paid on it and goes on from there once released.
void CPlayer::ToggleResearchPause(int32_t research)
{
    const int position = FindResearch(research);
    if (position < 0)
        return;
    SResearchEntry& entry = researchQueue[size_t(position)];
    switch (entry.state) {
    case SResearchEntry::kWaiting:
        entry.state = SResearchEntry::kHeld;
        break;
    case SResearchEntry::kResearching:
        // Must be set before the new choice, or PickCurrentResearch could take the same entry
        // again.
        entry.state = SResearchEntry::kHeld;
        currentResearch = -1;
        if (MayResearch())
            PickCurrentResearch();
        break;
    default:
        entry.state = SResearchEntry::kWaiting;
        if (currentResearch == -1) {
            if (MayResearch())
                PickCurrentResearch();
        } else if (currentResearch > position && MayResearch()) {
            // The released entry comes first in the queue and takes over.
            researchQueue[size_t(currentResearch)].state = SResearchEntry::kWaiting;
            // If the released entry still lacks a prerequisite it is passed over, and the
            // displaced research may be chosen again.
            PickCurrentResearch();
        }
        break;
    }
    RenumberResearch();
}

// Only the list and the count are corrected here; the callers use the result to decide whether
// times must be recalculated.
int CPlayer::DropDeadResearchCentres()
{
    if (researchCentres == nullptr)
        return 0;
    const int32_t before = researchCentres->GetCount();
    researchCentres->DropDead();
    // Each building that went without being taken off the list leaves the count with it.
    const int dropped = before - researchCentres->GetCount();
    researchCentreCount = std::max(researchCentreCount - dropped, 0);
    return dropped;
}

int CPlayer::AddResearchBuilding(CGameObject* building)
{
    const bool dropped = DropDeadResearchCentres() > 0;
    if (researchCentres != nullptr)
        if (const int32_t at = researchCentres->IndexOf(building); at >= 0) {
            // The building is already listed and is not counted twice, but dead ones dropped above
            // may have changed the time factor.
            if (dropped) {
                RecalculateResearch();
                TellResearchBuildingsChanged(worldPlayers);
            }
            return at;
        }
    if (researchCentres == nullptr)
        researchCentres = new CObjectRefArray();
    const int32_t at = researchCentres->Add(building);
    ++researchCentreCount;
    RecalculateResearch();
    TellResearchBuildingsChanged(worldPlayers);
    return at;
}

void CPlayer::RemoveResearchBuilding(CGameObject* building)
{
    if (researchCentres == nullptr)
        return;
    const bool dropped = DropDeadResearchCentres() > 0;
    const int32_t at = researchCentres->IndexOf(building);
    if (at < 0) {
        if (dropped) {
            RecalculateResearch();
            TellResearchBuildingsChanged(worldPlayers);
        }
        return;
    }
    researchCentres->RemoveAt(at);
    if (researchCentres->GetCount() == 0) {
        delete researchCentres;
        researchCentres = nullptr;
    }
    --researchCentreCount;
    RecalculateResearch();
    TellResearchBuildingsChanged(worldPlayers);
}

void CPlayer::RecalculateResearch()
{
    const bool needsBuildings = RaceNeedsResearchBuildings(race);
    float factor = 1.0f;
    if (needsBuildings)
        factor = researchCentreCount >= 3 ? 0.7f : researchCentreCount == 2 ? 0.85f : 1.0f;
    // Guards the division below against a factor of 0 or less.
    const float old = researchTimeFactor > 0.0f ? researchTimeFactor : 1.0f;
    researchTimeFactor = factor;
    for (SResearchEntry& entry : researchQueue) {
        // Dividing by the old factor restores the unscaled time before the new one applies: 1000
        // ticks with one building become about 850 with two and 700 with three.
        entry.ticksLeft = int32_t(float(entry.ticksLeft) * (1.0f / old) * factor);
        entry.totalTicks = int32_t(float(entry.totalTicks) * (1.0f / old) * factor);
    }
    const bool hasCurrent = currentResearch >= 0 && size_t(currentResearch) < researchQueue.size();
    if (hasCurrent) {
        // The changed time alters the number of instalments, so the amount is worked out anew and
        // the next one falls due at once.
        researchPayCountdown = 0;
        SetResearchInstalment();
    }
    // Without its last building the current research goes back to waiting and keeps its payments;
    // a later call with a building present picks from the queue again.
    if (researchCentreCount == 0 && needsBuildings) {
        if (hasCurrent)
            researchQueue[size_t(currentResearch)].state = SResearchEntry::kWaiting;
        currentResearch = -1;
        return;
    }
    if (!hasCurrent)
        PickCurrentResearch();
}
