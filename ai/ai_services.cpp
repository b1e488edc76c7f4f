/*
 * Makes the computer player known to the rest of the program. One static object serves both as the
 * factory for AI players and as the reader of their feature word, and binding installs or clears
 * both roles together with the script built-ins. The second half builds the log line about unbuilt
 * steps by walking the step enumeration and asking a switch which steps run for real. That switch
 * is kept by hand, so it must change along with the steps themselves.
 */
#include "ai/ai_services.h"

#include "core/app/program_context.h"

#include "ai/script/ai_builtins.h"
#include "ai/ai_player.h"
#include "players/world/computer_players.h"
#include "players/world/world_player.h"

namespace {

// The computer players are the AI players; their option word is their features.
class CAIPlayers final : public IComputerPlayerFactory, public IAIOptionReader {
public:
    CRefPersistent* Make(CWorldPlayer& worldPlayer) override { return new CAIPlayer(&worldPlayer); }
    uint32_t OptionWord(CRefPersistent& aiPlayer) override
    {
        // The interface hands over a base reference, so the type is checked at run time; an object
        // of another type reads as a word with no feature set.
        auto* ai = dynamic_cast<CAIPlayer*>(&aiPlayer);
        return ai != nullptr ? ai->features : 0;
    }
} g_aiPlayers;

} // namespace

void BindComputerPlayers(bool bind)
{
    ProgramContext().Bind<IComputerPlayerFactory>(bind ? &g_aiPlayers : nullptr);
    ProgramContext().Bind<IAIOptionReader>(bind ? &g_aiPlayers : nullptr);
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
        // A newly added step lands here and is listed as not built until it gets a case above.
        return false;
    }
}

} // namespace

std::string AIStepSeamsLine()
{
    std::string line = "Computer player steps not built yet:";
    bool first = true;
    // Relies on the step values running from 0 up to Count without gaps.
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
