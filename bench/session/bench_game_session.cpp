// Linked into every benchmark program: the program's one game session, current from before the
// benchmarks start until the program ends, as the game keeps its session (world/game/game_session.h).
#include "world/game/game_session.h"

namespace {

struct SBenchSession {
    CGameSession session;
    CGameSessionScope current{session};
};
SBenchSession g_benchSession;

} // namespace
