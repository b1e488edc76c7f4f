// Linked into every benchmark program: the program's one game session, current from before the
// benchmarks start until the program ends, as the game keeps its session (world/game/game_session.h).
// The program's console is made first, so that it outlives the session: a session that ends
// points the console's session variables away from itself.
#include "core/console/console.h"
#include "world/game/game_session.h"

namespace {

struct SBenchSession {
    CConsole& console = Console();
    CGameSession session;
    CGameSessionScope current{session};
};
SBenchSession g_benchSession;

} // namespace
