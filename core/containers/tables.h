#pragma once
// Lookup tables and the game's random states.
//
// Directions are bytes: 256 steps per full turn, step = pi/128 with pi taken as 3.1415926535.
// The tables are computed at compile time (constant-initialised), so they hold their values
// before any static initialiser runs and are identical on every machine and every run.
//   SinTable, CosTable, TanTable [direction] - float; sine at 128, cosine at 64 and 192 and
//       tangent at 128 are exactly 0; tangent at 64 and 192 is a very large value.
//   DistanceTable [a][b]   - floor(sqrt(a*a + b*b)) for 0 <= a, b <= 64.
//   BitCountTable [byte]   - the number of set bits.
//   RandomByteTable [k]    - (r * 255) / 32767 for the k-th draw r of the generator seeded with 17.
//
// The generator rule shared by all of the game's random streams:
//   state = state * 214013 + 2531011 (32-bit wrap-around), value = (state >> 16) & 0x7FFF.
// The game never uses the C library's rand().

#include <array>
#include <cstdint>

constexpr int kDistanceTableSize = 65;
constexpr int kRandomStateCount = 7;

extern const std::array<float, 256> SinTable;
extern const std::array<float, 256> CosTable;
extern const std::array<float, 256> TanTable;
extern const std::array<std::array<int16_t, kDistanceTableSize>, kDistanceTableSize> DistanceTable;
extern const std::array<uint8_t, 256> BitCountTable;
extern const std::array<uint8_t, 256> RandomByteTable;

// One draw of the generator on state: 0..32767.
constexpr int32_t DrawRandom(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFF);
}

// The seven states of the game's random streams: 0 game logic, 1 map effects, 3 level editor,
// 4 visual variants; 2, 5 and 6 are only reset. A game session starts them all at 1, as every
// peer of a network game does. Drawn only under the frame semaphore.
struct SRandomStates {
    uint32_t state[kRandomStateCount] = {1, 1, 1, 1, 1, 1, 1};
};

// The random states of the current game session (core/app/game_session_part.h).
SRandomStates& RandomStates();
// Only the game session's scope calls this (null: no session is current).
void SetCurrentRandomStates(SRandomStates* states);
