#include "ai/ai_services.h"

#include "ai/ai_builtins.h"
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

std::string AIStepSeamsLine()
{
    std::string line = "Computer player steps not built yet:";
    for (int i = 0; i < int(EAIStep::Count); ++i) {
        const auto step = EAIStep(i);
        if (step == EAIStep::Research)
            continue; // the design chooser's research runs with it
        line += (i == 0 ? " " : ", ");
        line += AIStepName(step);
    }
    return line;
}
