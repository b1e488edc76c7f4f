// The main tick of the computer player: a scheduler that runs each decision step on one tick of
// its period, shifted by the player number (P or 2P) so that the computer players of one world
// spread their work over different ticks. Every step's calls are counted (RunSeam); steps that
// belong to later work are only counted.

#include "ai/ai_player.h"

#include "objects/game_object.h"
#include "players/player.h"
#include "players/tech/design_chooser.h"
#include "players/world/world_player.h"
#include "script/script_instance.h"
#include "units/unit.h"
#include "world/world.h"

namespace {

// T mod period == phase, unsigned; a period below 1 never matches.
bool Due(uint32_t tick, int32_t period, int phase)
{
    // The period test comes first and so guards the modulo against zero. A remainder is below its
    // period, so a phase must be too, or it never matches. With period 400 and phase 193 this
    // holds on ticks 193, 593 and 993.
    return period >= 1 && tick % uint32_t(period) == uint32_t(phase);
}

// Every bit of classId must be present; further bits in the object's class id do no harm.
bool IsOfClass(CGameObject* object, uint32_t classId)
{
    return object != nullptr && (object->GetClassId() & classId) == classId;
}

} // namespace

// Gives -1 without an owner or a chooser. Callers compare with -1 before they request anything for
// an optional slot.
int32_t CAIPlayer::CurrentDesign(int slot) const
{
    CPlayer* owner = Owner();
    CDesignChooser* chooser = owner != nullptr ? owner->GetDesignChooser() : nullptr;
    return chooser != nullptr ? chooser->Repick(slot, 0) : -1;
}

int32_t CAIPlayer::CountTypeEntries(int32_t design) const
{
    return worldPlayer != nullptr ? worldPlayer->CountTypeEntries(design) : 0;
}

int32_t CAIPlayer::CountProductionRequests(int slot) const
{
    int32_t n = 0;
    for (const SAIRequest& request : productionRequests)
        if (request.slot == slot)
            ++n;
    return n;
}

// Two caps apply: at most two requests wait per slot, and nothing is added once the slot's current
// design has three entries. With one request waiting and two entries the call still succeeds; the
// next one finds two waiting and returns 0. The design serves only for the cap and is not stored
// in the request.
int CAIPlayer::RequestProduction(int slot, int32_t value)
{
    if (CountProductionRequests(slot) > 1)
        return 0;
    const int32_t design = CurrentDesign(slot);
    if (CountTypeEntries(design) > 2)
        return 0;
    productionRequests.Append(SAIRequest{value, slot});
    return 1;
}

// Both ends are included, so PoolCount(3, 12) sums ten pools. The range is not checked and must
// lie within groundPools.
int32_t CAIPlayer::PoolCount(int first, int last) const
{
    int32_t n = 0;
    for (int i = first; i <= last; ++i)
        n += groundPools[i].Count();
    return n;
}

// Looks only at air pool 3 and ground pool 12. The test receives each entry's pointer unchecked
// and therefore has to accept null.
int CAIPlayer::CountInPoolsMatching(bool (*test)(CGameObject*)) const
{
    int n = 0;
    for (const CAIObjectList* pool : {&airPools[3], &groundPools[12]})
        for (const SAIObjectEntry& e : *pool)
            if (test(e.object))
                ++n;
    return n;
}

// Searches two levels of mounts with four places each: a weapon may sit on the unit itself or on
// something the unit carries.
int CAIPlayer::CarriesWeaponKind4(CGameObject* unit)
{
    if (unit == nullptr)
        return 0;
    const auto isKind4Weapon = [](CGameObject* object) {
        // The class test goes first because it also rejects null, which keeps the template query
        // from running on an empty mount.
        return IsOfClass(object, kWeaponClass) &&
               object->GetTemplateValue(ChooserValue::WeaponKind) == 4;
    };
    for (int i = 0; i < 4; ++i) {
        CGameObject* mounted = unit->GetMountedObject(i, 0);
        if (mounted == nullptr)
            continue;
        if (isKind4Weapon(mounted))
            return 1;
        for (int j = 0; j < 4; ++j)
            if (isKind4Weapon(mounted->GetMountedObject(j, 0)))
                return 1;
    }
    return 0;
}

void CAIPlayer::TickTeams(uint32_t /*tick*/)
{
    // Visits the lists in the order 0, 3, 1, 4, 2, 5. A change of this order changes the order in
    // which teams give their commands.
    for (int k = 0; k < 3; ++k)
        for (int list : {k, k + 3}) {
            CAITeamList& teams = teamLists[list];
            for (int32_t i = teams.Count() - 1; i >= 0; --i) {
                if (i >= teams.Count())
                    continue; // a team tick may shorten the list
                CAITeam* team = teams[i].team;
                if (team == nullptr)
                    continue;
                // The extra reference keeps the team valid until Tick returns, even if the team
                // leaves its list during its own tick.
                team->AddRef();
                RunSeam(EAIStep::TeamTick);
                team->Tick(0);
                team->Release();
            }
        }
}

void CAIPlayer::RescanUnits()
{
    // Cleared before the loop because OnUnitAdded returns at once while this flag is set; cleared
    // later, the rescan would file nothing.
    features2 &= ~AIFeature2::RescanUnits;
    CObjectRefArray** list = worldPlayer != nullptr ? worldPlayer->GetUnitList() : nullptr;
    if (list != nullptr)
        for (int32_t i = -1; NextLiveObject(list, &i);)
            OnUnitAdded((**list)[i], nullptr);
    if (CPlayer* owner = Owner())
        if (CDesignChooser* chooser = owner->GetDesignChooser())
            chooser->RepickAll();
}

void CAIPlayer::HandOnProductionRequests()
{
    // The index moves on only after a refusal, since removing an accepted request slides the next
    // one into its place. Refused requests keep their order and are tried again on the next round.
    for (int32_t i = 0; i < productionRequests.Count();) {
        const SAIRequest request = productionRequests[i];
        if (OrderProduction(request.value, request.slot) != 0)
            productionRequests.RemoveAt(i);
        else
            ++i;
    }
}

// Has two independent parts. The first chain takes at most one branch per tick; the second works
// on twice the production period. With a production period of 500 and p = 1, the first branch runs
// on ticks 4, 504 and so on, and slot 15 is considered on ticks 21, 521 and so on.
void CAIPlayer::RequestContinuousProduction(uint32_t tick, int p)
{
    const uint32_t t = tick;
    if (Due(t, productionPeriod, p + 3)) {
        const int32_t d6 = CurrentDesign(6);
        if ((features & 0x200000) != 0 && d6 != -1)
            RequestProduction(6, -1);
        // Slot 14 is skipped when its design equals that of slot 6, so that one design is not
        // requested through both slots.
        const int32_t d14 = CurrentDesign(14);
        if ((features & 0x200000) != 0 && d14 != -1 && d14 != d6 &&
            groundPools[0].Count() + groundPools[2].Count() < 4 && CountTypeEntries(d14) == 0)
            RequestProduction(14, -1);
        if ((features & 0x800000) != 0 && CurrentDesign(9) != -1)
            RequestProduction(9, -1);
    } else if ((features & 0x80000) != 0 && Due(t, productionPeriod, p + 20) && CurrentDesign(15) != -1) {
        // Slot 15 is requested only when no pooled unit carries such a weapon, its design has no
        // entry and no request is waiting.
        const int n = CountInPoolsMatching([](CGameObject* u) { return CarriesWeaponKind4(u) != 0; });
        if (n + CountTypeEntries(CurrentDesign(15)) < 1 && CountProductionRequests(15) == 0)
            RequestProduction(15, -1);
    } else if ((features2 & AIFeature2::Converters) != 0 && Due(t, 2400, p + 17) && CurrentDesign(21) != -1) {
        // Here the class id must be equal to kSlot21Class, not merely contain its bits, and units
        // with flag 0x4000000 set do not count.
        int n = 0;
        for (const SAIObjectEntry& e : groundPools[12])
            if (e.object != nullptr && e.object->GetClassId() == kSlot21Class &&
                (e.object->GetFlags() & 0x4000000u) == 0)
                ++n;
        if (n + CountTypeEntries(CurrentDesign(21)) < 1 && CountProductionRequests(21) == 0)
            RequestProduction(21, -1);
    }

    // Slots 0, 1 and 2 ask for a count of capable units below zero, which never holds: only the
    // slot-12 branch can request anything on this period.
    const int32_t period2 = productionPeriod >= 1 && productionPeriod <= 0x3FFFFFFF ? 2 * productionPeriod : 0;
    // period2 is 0, which Due never matches, when the production period is below 1 or too large to
    // double: 2 * 0x3FFFFFFF = 0x7FFFFFFE is the last result that fits.
    if ((features & 0x20000) != 0 && Due(t, period2, p + 10) && CurrentDesign(0) != -1)
        return;
    if ((features & 0x40000) != 0 && Due(t, period2, p + 15) && CurrentDesign(1) != -1)
        return;
    if ((features & 0x40000) != 0 && Due(t, period2, p + 8) && CurrentDesign(2) != -1)
        return;
    if ((features2 & AIFeature2::Slot12) != 0 && Due(t, period2, p + 11) && CurrentDesign(12) != -1) {
        const int converters = CountInPoolsMatching([](CGameObject* u) { return IsOfClass(u, kConverterClass); });
        if (PoolCount(3, 12) > 6 && converters < 2 && CountTypeEntries(CurrentDesign(12)) == 0 &&
            CountProductionRequests(12) == 0)
            RequestProduction(12, -1);
    }
}

// Re-picks with the flag 1, where CurrentDesign passes 0. The phases lie four ticks apart to
// spread the work: for p = 1, slot 9 comes on tick 192, slot 6 on 196, slots 15 and 14 on 200 and
// slot 21 on 204, then again 400 ticks later.
void CAIPlayer::ForcedRepicks(uint32_t tick, int p)
{
    CPlayer* owner = Owner();
    CDesignChooser* chooser = owner != nullptr ? owner->GetDesignChooser() : nullptr;
    if (chooser == nullptr)
        return;
    if (Due(tick, 400, p + 191)) {
        chooser->Repick(9, 1);
    } else if (Due(tick, 400, p + 195)) {
        chooser->Repick(6, 1);
    } else if (Due(tick, 400, p + 199)) {
        chooser->Repick(15, 1);
        chooser->Repick(14, 1);
    } else if (Due(tick, 400, p + 203) && (features2 & AIFeature2::Converters) != 0) {
        chooser->Repick(21, 1);
    }
}

// Separate ifs may all fire on one tick, in the order written; within an else-if chain the first
// match wins and the others wait for their next round. Moving a step into or out of a chain
// therefore changes how often it runs.
void CAIPlayer::AIPlayerTick()
{
    CWorld* world = World();
    if (world == nullptr)
        return;
    const uint32_t t = uint32_t(world->tickCount);
    const int p = PlayerNumber();
    CPlayer* owner = Owner();
    CDesignChooser* chooser = owner != nullptr ? owner->GetDesignChooser() : nullptr;

    // 1. The first main tick's set-up.
    if (startPending != 0) {
        // Has to come before the other steps, because resourceTilesPresent decides below whether
        // near tiles are collected and mines are built.
        RunSeam(EAIStep::CollectResourceTiles);
        resourceTilesPresent = uint32_t(CollectResourceTiles());
        RunSeam(EAIStep::CollectNearResourceTiles);
        CollectNearResourceTiles();
        RunSeam(EAIStep::UpdateBasePoint);
        UpdateBasePoint(nullptr);
        startPending = 0;
    }
    // 2. The script, 3. the per-tick flags.
    if (scriptInstance != nullptr)
        StepScript();
    // Cleared after the script step, so the first PrepareMaps call from here on rebuilds the maps
    // even if the script has already caused a rebuild.
    mapPreparedThisTick = 0;
    reservedTilesPreparedThisTick = 0;
    // 4. Teams on every second tick.
    if (((t ^ uint32_t(p)) & 1) == 0)
        TickTeams(t);
    // 5.-7.
    if (resourceTilesPresent != 0 && Due(t, 200, p + 3)) {
        RunSeam(EAIStep::CollectNearResourceTiles);
        CollectNearResourceTiles();
    }
    if ((features2 & AIFeature2::CounterDesign) != 0 && Due(t, 60, p + 13) && chooser != nullptr)
        chooser->MirrorEnemyResearch();
    if (Due(t, 40, p + 3)) {
        RunSeam(EAIStep::UpdateTargetList);
        UpdateTargetList();
    }
    // 8. The unit rescan.
    if ((features2 & AIFeature2::RescanUnits) != 0 && t >= 3)
        RescanUnits();
    // 9.-13.
    if ((features2 & AIFeature2::ShareMoney) != 0 && Due(t, 400, 2 * p)) {
        RunSeam(EAIStep::ShareMoney);
        ShareMoney();
    }
    // An attack takes precedence: a raid or converter step that falls on the same tick is dropped
    // until its own period comes round again.
    if (Due(t, tacticsPeriod, 2 * p + 38)) {
        RunSeam(EAIStep::LaunchAttack);
        LaunchAttack();
    } else if (Due(t, 600, p + 499)) {
        RunSeam(EAIStep::LaunchRaid);
        LaunchRaid();
    } else if ((features2 & AIFeature2::Converters) != 0 && Due(t, 2400, p + 2354)) {
        RunSeam(EAIStep::SendConverter);
        SendConverter();
    }
    if ((features2 & AIFeature2::Converters) != 0) {
        if (Due(t, 200, p + 144)) {
            RunSeam(EAIStep::GrabEnemyUnits);
            GrabEnemyUnits();
        } else if (Due(t, 80, p + 53)) {
            RunSeam(EAIStep::SteerTransporters);
            SteerTransporters();
        }
    }
    if (Due(t, 400, p + 33)) {
        RunSeam(EAIStep::OrderSuperAttacks);
        OrderSuperAttacks();
    }
    if ((features2 & AIFeature2::BaseDefence) != 0) {
        if (Due(t, 140, 2 * p + 65)) {
            RunSeam(EAIStep::DefendAgainstIncoming);
            DefendAgainstIncoming();
        }
        // The flag is read again, so a change made during DefendAgainstIncoming counts on this
        // very tick.
        if ((features2 & AIFeature2::BaseDefence) != 0 && Due(t, 60, 2 * p + 13)) {
            RunSeam(EAIStep::AnswerFireOnBase);
            AnswerFireOnBase();
        }
    }
    // 14. Production requests handed on.
    if (Due(t, 60, p + 5))
        HandOnProductionRequests();
    // 15. Base building.
    if ((features2 & AIFeature2::RebuildMode) == 0 && owner != nullptr && owner->money != 0) {
        // The mine step never displaces a later one: its phase leaves 19 modulo 50, while the
        // 250-tick phases leave 23 or 48, all shifted by the same p. A new phase in this chain
        // should keep that distance.
        if (resourceTilesPresent != 0 && Due(t, 100, p + 19)) {
            // The race's permission for the resource-site step is the step's own test.
            if ((features & 0x10) != 0)
                RunSeam(EAIStep::FindResourceSite);
            // Runs whether or not bit 0x10 is set; the bit only decides whether the step is
            // counted.
            BuildMineStep();
        } else if (Due(t, 250, p + 23)) {
            RunSeam(EAIStep::BuildSlot4);
            BuildSlot4Step();
        } else if (Due(t, 250, p + 48)) {
            RunSeam(EAIStep::BuildSlot3);
            BuildSlot3Step();
        } else if (Due(t, 250, p + 73)) {
            RunSeam(EAIStep::BuildSlot7);
            BuildSlot7Step();
        } else if (Due(t, 250, p + 123)) {
            RunSeam(EAIStep::BuildSlot19);
            BuildSlot19Step();
        } else if (Due(t, 250, p + 148)) {
            RunSeam(EAIStep::BuildSlot21);
            BuildSlot21Step();
        } else if (Due(t, 250, p + 173)) {
            RunSeam(EAIStep::BuildSlot17);
            BuildSlot17Step();
        } else if (Due(t, 250, p + 223)) {
            RunSeam(EAIStep::BuildTowersAndSpecialWeapons);
            BuildTowersStep();
            BuildSpecialWeaponsStep();
        }
    } else if ((features2 & AIFeature2::RebuildMode) != 0 && Due(t, 20, 2 * p)) {
        // Rebuild mode replaces the whole chain above, and this branch does not look at the
        // owner's money.
        RunSeam(EAIStep::Rebuild);
        RebuildStep();
    }
    // 16., 17.
    if (Due(t, 150, 2 * p + 35)) {
        RunSeam(EAIStep::ServeBuildingsWithSlot0);
        ServeBuildingsWithSlot0();
    }
    if (Due(t, chooserPeriod, p + 1) && (features & 0x1000) != 0) {
        RunSeam(EAIStep::Research);
        if (chooser != nullptr)
            chooser->NextResearch();
    }
    // 18.
    if (Due(t, 250, p + 200)) {
        // Aims at three in total: with one unit in the list and one entry for the design, one more
        // is requested; with two and one, none is.
        if ((features & 0x100) != 0 && CountActiveBuildingsInSlot(7) != 0 &&
            class700101Units.Count() + CountTypeEntries(CurrentDesign(4)) < 3)
            RequestProduction(4, -1);
    } else if (Due(t, 500, p + 175)) {
        if ((features & 0x10000) != 0 && PoolCount(3, 12) > 6 &&
            converterUnits.Count() + CountTypeEntries(CurrentDesign(10)) < 1)
            RequestProduction(10, -1);
        // These two steps run on each such tick, whatever the slot-10 test above decided.
        RunSeam(EAIStep::MineLayers);
        UseMineLayers();
        RunSeam(EAIStep::TransporterCleanUp);
        CleanTransporters();
    }
    // 19., 20.
    if (Due(t, 40, 2 * p + 6)) {
        RunSeam(EAIStep::ClearPlannedSites);
        ClearPlannedSites();
    }
    if (Due(t, 100, p + 17)) {
        RunSeam(EAIStep::GatherIdleUnits);
        GatherIdleUnits(15);
    }
    // 21., 22. Continuous production requests; 23. forced re-picks.
    RequestContinuousProduction(t, p);
    ForcedRepicks(t, p);
}
