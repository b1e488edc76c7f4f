/*
 * Advances the chosen stream's stored seed and returns 15 of its upper bits; seed 1 gives 41.
 */
#include "objects/random_streams.h"

#include "core/containers/tables.h"

int DrawRandom(int stream)
{
    uint32_t& seed = g_randomStates[stream];
    seed = seed * 214013u + 2531011u;
    return int((seed >> 16) & 0x7FFF);
}
