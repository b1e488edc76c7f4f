#pragma once
// The fog of war: two planes of each game session, one for the surface and one for the tunnels,
// with one 16-bit word per 4x4-tile cell of the 64 x 64 cell grid (index cell y x 64 + cell x).
// Bit n is set while player n has not explored the cell. Sight passes clear bits; the players'
// area operations, the world-map picture, saved player state and drawing read and write the same
// words. A cell once explored stays explored for the rest of the session.

#include <cstdint>

constexpr int kFogGridSize = 64;
constexpr int kFogCellCount = kFogGridSize * kFogGridSize;
constexpr uint16_t kFogUnexplored = 0xFFFF;

// The fog planes of a game session (core/app/game_session_part.h), every cell covered (nothing
// explored) when made.
struct SFogPlanes {
    uint16_t planes[2][kFogCellCount];

    SFogPlanes();
};

// The plane of a layer of the current session: 0 the surface, 1 and above the tunnels.
uint16_t* FogPlane(int layer);

// The fog word of a cell; every player's bit is set (unexplored) outside the grid.
uint16_t GetFogWord(int layer, int cellX, int cellY);

// Only the game session's scope calls this (null: no session is current).
void SetCurrentFogPlanes(SFogPlanes* fog);
