#pragma once
// The two limiters of expensive movement requests. Each counts the requests it allowed over a
// sliding window of the last 20 game ticks and refuses a request once the current tick or the
// window is full. The route limiter serves route searches and make-way requests for a unit's own
// tile (5 a tick, 50 a window), the detour limiter detours (1 a tick, 4 a window).
//
// A request that is refused is made again after a wait. Were every refused request to wait the
// same time, requests refused together would come back together, and of many units given an
// order in one tick only the limit of one tick would start in each wait. The limiter therefore
// gives each refused request its turn: the first later tick whose limits, with the turns already
// given, still have room (TurnOfRefused), so that the requests come back at the rate the limits
// allow.
//
// Both are program-wide and used on the game thread only, by one unit at a time. The game flow
// resets them when a game starts and advances them once per game tick, before the players' ticks
// (BindUnitServices installs both through the world's unit counters).

#include <cstdint>

class CMoveLimiter {
public:
    static constexpr int kWindow = 20;
    // The farthest turn a refused request is given.
    static constexpr int kLongestTurn = 40;

    CMoveLimiter(int perTick, int perWindow) : m_perTick(perTick), m_perWindow(perWindow) {}

    // 1 when the request is allowed (and counted in the tick and the window), 0 when refused.
    int Request();
    // For a request just refused: the ticks to wait (1 to `longest`, at most kLongestTurn) until
    // the first tick with room for it, counting the turns given before; that turn is counted.
    // `longest` when no tick up to then has room.
    int TurnOfRefused(int longest);
    // Starts a new tick: the oldest tick leaves the window, the turns come one tick nearer.
    void Advance();
    void Reset();

    int GetTickCount() const { return m_counts[0]; }
    int GetWindowTotal() const { return m_total; }

private:
    int m_perTick;
    int m_perWindow;
    int m_counts[kWindow] = {}; // [0] is the current tick
    int m_total = 0;
    int m_turns[kLongestTurn + 1] = {}; // [k]: turns given for k ticks ahead
};

CMoveLimiter& RouteLimiter();
CMoveLimiter& DetourLimiter();

// Both limiters with zeroed counters (a game is initialised).
void ResetMoveLimiters();
// Once per game tick.
void AdvanceMoveLimiters();
