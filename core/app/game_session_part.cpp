/*
 * Prints the misused part's name to stderr, then aborts the program.
 */
#include "core/app/game_session_part.h"

#include <cstdio>
#include <cstdlib>

void StopWithoutGameSession(const char* part)
{
    std::fprintf(stderr, "Game session state (%s) used while no game session was current\n", part);
    std::abort();
}
