#include "ai/ai_services.h"

#include "ai/script/ai_builtins.h"
#include "ai/ai_player.h"
#include "players/world/computer_players.h"
#include "players/world/world_player.h"

namespace {

CRefPersistent* MakeAIPlayer(CWorldPlayer& worldPlayer) { return new CAIPlayer(&worldPlayer); }

uint32_t ReadFeatures(CRefPersistent& aiPlayer)
{
    auto* ai = dynamic_cast<CAIPlayer*>(&aiPlayer);
    return ai != nullptr ? ai->features : 0;
}

} // namespace

void BindComputerPlayers(bool bind)
{
    SetComputerPlayerFactory(bind ? &MakeAIPlayer : nullptr);
    SetAIOptionReader(bind ? &ReadFeatures : nullptr);
    BindComputerPlayerBuiltins(bind);
}

namespace {

// The steps that run for real; the main tick still counts their calls.
bool AIStepIsBuilt(EAIStep step)
{
    switch (step) {
    case EAIStep::CollectResourceTiles:
    case EAIStep::CollectNearResourceTiles:
    case EAIStep::FindResourceSite:
    case EAIStep::BuildSlot4:
    case EAIStep::BuildSlot3:
    case EAIStep::BuildSlot7:
    case EAIStep::BuildSlot19:
    case EAIStep::BuildSlot21:
    case EAIStep::BuildSlot17:
    case EAIStep::BuildTowersAndSpecialWeapons:
    case EAIStep::Rebuild:
    case EAIStep::ServeBuildingsWithSlot0:
    case EAIStep::ClearPlannedSites:
    case EAIStep::PickEnemy:
    case EAIStep::UpdateBasePoint:
    case EAIStep::UpdateTargetList:
    case EAIStep::ShareMoney:
    case EAIStep::LaunchAttack:
    case EAIStep::LaunchRaid:
    case EAIStep::SendConverter:
    case EAIStep::GrabEnemyUnits:
    case EAIStep::SteerTransporters:
    case EAIStep::OrderSuperAttacks:
    case EAIStep::DefendAgainstIncoming:
    case EAIStep::AnswerFireOnBase:
    case EAIStep::MineLayers:
    case EAIStep::TransporterCleanUp:
    case EAIStep::GatherIdleUnits:
    case EAIStep::TeamTick:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string AIStepSeamsLine()
{
    std::string line = "Computer player steps not built yet:";
    bool first = true;
    for (int i = 0; i < int(EAIStep::Count); ++i) {
        const auto step = EAIStep(i);
        // The design chooser's research runs with it.
        if (step == EAIStep::Research || AIStepIsBuilt(step))
            continue;
        line += first ? " " : ", ";
        line += AIStepName(step);
        first = false;
    }
    return first ? std::string("Computer player steps: all built.") : line;
}
