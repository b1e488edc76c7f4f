// Research planning of computer players: research variants and the plan taken from one, and the
// role rules that hold back the owner's research or answer the enemy's.

#include "players/tech/design_chooser.h"

#include "objects/parameters/parameter_database.h"
#include "objects/parameters/research_record.h"
#include "objects/system/random_streams.h"
#include "players/player.h"
#include "players/tech/computer_player_view.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// The role of the owner's running research names the roles of which the enemy must have a
// research (any one suffices) before the owner may go on with it.
struct SGuardRow {
    int32_t role;
    std::array<int32_t, 3> needed; // 0 ends a shorter row
};
constexpr SGuardRow kGuardTable[] = {
    {1, {6, 20, 1}}, {8, {2, 0, 0}}, {9, {4, 0, 0}}, {13, {10, 0, 0}},
    {14, {11, 0, 0}}, {23, {6, 22, 0}}, {24, {24, 0, 0}},
};

// The role of the enemy's running research gives the role of the research that answers it.
struct SCounterRow {
    int32_t enemyRole;
    int32_t ownRole;
};
constexpr SCounterRow kCounterTable[] = {
    {1, 1}, {2, 8}, {4, 9}, {6, 23}, {10, 13}, {11, 14}, {20, 1}, {22, 23}, {24, 24},
};

const SGuardRow* GuardRowOf(int32_t role)
{
    for (const SGuardRow& row : kGuardTable)
        if (row.role == role)
            return &row;
    return nullptr;
}

std::optional<int32_t> CounterRoleOf(int32_t enemyRole)
{
    for (const SCounterRow& row : kCounterTable)
        if (row.enemyRole == enemyRole)
            return row.ownRole;
    return std::nullopt;
}

// The research of the first queue entry being researched, or -1.
int32_t RunningResearch(const CPlayer& player)
{
    for (const SResearchEntry& entry : player.GetResearchQueue())
        if (entry.state == SResearchEntry::kResearching)
            return entry.research;
    return -1;
}

} // namespace

// --- variants and roles ------------------------------------------------------------------------------

void CDesignChooser::SetVariantCount(int32_t count)
{
    variantCount = count;
    ReleaseVariants();
    if (count <= 0)
        return;
    variants = std::make_unique<std::vector<CResearchVariant*>>();
    for (int32_t i = 0; i < std::min(count, kMaxVariants); ++i) {
        variants->push_back(new CResearchVariant); // the creator's reference is the chooser's
    }
}

int CDesignChooser::AddResearchToVariant(int32_t variant, int32_t research)
{
    if (!variants || variant < 0 || size_t(variant) >= variants->size())
        return 0;
    CIntArray& researches = (*variants)[size_t(variant)]->GetResearches();
    if (std::find(researches.begin(), researches.end(), research) != researches.end())
        return 0;
    researches.Add(research);
    return 1;
}

void CDesignChooser::SetVariantGroup(int32_t variant, int32_t group)
{
    if (variants && variant >= 0 && size_t(variant) < variants->size())
        (*variants)[size_t(variant)]->SetGroup(group);
}

void CDesignChooser::SetResearchRole(const char* researchName, int32_t role)
{
    const int32_t research = researchName != nullptr ? Database().FindDataByName(researchName) : -1;
    for (const SResearchRole& pair : researchRoles)
        if (pair.research == research)
            return; // the first role given stays
    researchRoles.push_back(SResearchRole{research, role});
}

int32_t CDesignChooser::GetResearchRole(int32_t research) const
{
    for (const SResearchRole& pair : researchRoles)
        if (pair.research == research)
            return pair.role;
    return -1;
}

int CDesignChooser::IsResearchOfOwnerRace(int32_t research, const CDesignChooser& chooser)
{
    if (chooser.owner == nullptr)
        return 0;
    const SResearchRecord* record = chooser.Database().GetResearchRecord(research);
    return record != nullptr && record->race == chooser.owner->race ? 1 : 0;
}

int32_t CDesignChooser::FindResearchOfRole(int32_t role, const CDesignChooser& raceOf) const
{
    for (const SResearchRole& pair : researchRoles)
        if (pair.role == role && IsResearchOfOwnerRace(pair.research, raceOf) != 0)
            return pair.research;
    return -1;
}

int CDesignChooser::IsResearchHeld(int32_t research) const
{
    if (owner == nullptr)
        return 0;
    const int position = owner->FindResearch(research);
    return position >= 0 && owner->GetResearchQueue()[size_t(position)].state == SResearchEntry::kHeld ? 1 : 0;
}

// --- the plan ------------------------------------------------------------------------------------------

void CDesignChooser::ChooseVariant()
{
    if (!variants || variants->empty() || owner == nullptr)
        return;
    NextRandom(); // drawn and not used: the shared sequence depends on it
    int32_t counts[4] = {};
    for (int i = 0; i < kPlayerSlots; ++i) {
        const CPlayer* player = GetPlayerSlot(i);
        if (player == nullptr || player->playerType != CPlayer::kComputerPlayerType ||
            player->playerIndex >= owner->playerIndex || player->GetDesignChooser() == nullptr)
            continue;
        const int32_t group = player->GetDesignChooser()->variantGroup;
        if (group >= 0 && group <= 3)
            ++counts[group];
    }
    // The first variant of the least used group decides, and that variant is the one taken.
    int chosen = -1;
    int32_t least = 16;
    for (size_t i = 0; i < variants->size(); ++i) {
        const int32_t group = (*variants)[i]->GetGroup();
        if (group >= 0 && group <= 3 && counts[group] < least) {
            chosen = int(i);
            least = counts[group];
        }
    }
    if (chosen < 0 || (*variants)[size_t(chosen)]->GetResearches().GetCount() == 0) {
        variantGroup = kNoGroup; // the variants stay for a later try
        return;
    }
    CResearchVariant& taken = *(*variants)[size_t(chosen)];
    researchPlan.assign(taken.GetResearches().begin(), taken.GetResearches().end());
    variantGroup = taken.GetGroup();
    ReleaseVariants();
}

void CDesignChooser::NextResearch()
{
    if (owner == nullptr)
        return;
    if (variantGroup == kNoGroup) {
        ChooseVariant();
        if (variantGroup == kNoGroup)
            return;
    }
    for (const SResearchEntry& entry : owner->GetResearchQueue())
        if (entry.state == SResearchEntry::kWaiting || entry.state == SResearchEntry::kResearching)
            return;
    RebuildCandidates();
    PickFromPlan();
}

void CDesignChooser::PickFromPlan()
{
    if (owner != nullptr) {
        for (size_t i = 0; i < researchPlan.size();) {
            const int32_t research = researchPlan[i];
            if (owner->tech->completedResearch.Contains(research)) {
                researchPlan.erase(researchPlan.begin() + std::ptrdiff_t(i));
                continue;
            }
            // Entries that queue nothing (disabled, or behind a disabled prerequisite) stay.
            if (research >= 0 && owner->AddResearchWithPrerequisites(research, nullptr) != 0) {
                planResearch = research;
                roleResearch = -1;
                return;
            }
            ++i;
        }
    }
    planResearch = -1;
    roleResearch = -1;
}

// --- roles -----------------------------------------------------------------------------------------------

void CDesignChooser::StartRole8Research()
{
    const int32_t research = FindResearchOfRole(8);
    if (research == -1) {
        roleResearch = -1;
        return;
    }
    if (owner == nullptr || owner->tech->completedResearch.Contains(research))
        return;
    if (IsResearchHeld(research) != 0)
        owner->ToggleResearchPause(research);
    else
        owner->AddResearchWithPrerequisites(research, nullptr);
    roleResearch = research;
}

void CDesignChooser::MirrorEnemyResearch()
{
    CComputerPlayerView* computer = ComputerPlayerOf(CurrentWorldPlayer());
    CWorldPlayer* enemyWorldPlayer = computer != nullptr ? computer->GetEnemyWorldPlayer() : nullptr;
    CPlayer* enemy = enemyWorldPlayer != nullptr ? enemyWorldPlayer->GetOwner() : nullptr;
    const CDesignChooser* enemyChooser = enemy != nullptr ? enemy->GetDesignChooser() : nullptr;
    if (enemyChooser == nullptr || owner == nullptr)
        return;
    auto enemyHas = [&](int32_t role) {
        const int32_t research = FindResearchOfRole(role, *enemyChooser);
        return research != -1 && enemyChooser->IsResearchHeld(research) == 0 &&
               enemy->tech->completedResearch.Contains(research);
    };

    // Holding back: a research the chooser did not start itself waits until the enemy has what
    // its role asks for.
    if (!owner->GetResearchQueue().empty()) {
        const int32_t running = RunningResearch(*owner);
        const int32_t role = running != -1 ? GetResearchRole(running) : -1;
        if (running != -1 && role != -1 && running != planResearch && running != roleResearch &&
            IsResearchHeld(running) == 0) {
            if (const SGuardRow* row = GuardRowOf(role)) {
                bool has = false;
                for (int32_t needed : row->needed)
                    has = has || (needed != 0 && enemyHas(needed));
                if (!has)
                    owner->ToggleResearchPause(running);
            }
        }
    }

    // Answering the enemy's running research.
    if (enemy->GetResearchQueue().empty())
        return;
    // Once the enemy has completed a role-2 research of its race, the owner's role-8 research is
    // started whatever the enemy researches now.
    const int32_t answer = FindResearchOfRole(8);
    const int32_t threat = FindResearchOfRole(2, *enemyChooser);
    if (answer != -1 && threat != -1 && !owner->tech->completedResearch.Contains(answer) &&
        enemy->tech->completedResearch.Contains(threat)) {
        owner->AddResearchWithPrerequisites(answer, nullptr);
        roleResearch = answer;
        return;
    }
    const int32_t enemyRunning = RunningResearch(*enemy);
    if (enemyRunning == -1)
        return;
    const int32_t enemyRole = GetResearchRole(enemyRunning);
    if (enemyRole == -1)
        return;
    const std::optional<int32_t> ownRole = CounterRoleOf(enemyRole);
    if (!ownRole)
        return;
    const int32_t research = FindResearchOfRole(*ownRole);
    if (research == -1)
        return;
    if (IsResearchHeld(research) != 0)
        owner->ToggleResearchPause(research);
    else
        owner->AddResearchWithPrerequisites(research, nullptr);
}
