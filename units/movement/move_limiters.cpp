#include "units/movement/move_limiters.h"

#include "core/app/game_session_parts.h"

#include <algorithm>

int CMoveLimiter::Request()
{
    // Every turn held up to the end of a window from now stays inside some window of this
    // request, so their room is kept free for them.
    int held = 0;
    for (int k = 0; k < kWindow; ++k)
        held += m_turns[k];
    if (m_counts[0] + m_turns[0] >= m_perTick || m_total + held >= m_perWindow)
        return 0;
    ++m_counts[0];
    ++m_total;
    return 1;
}

int CMoveLimiter::RequestOnTurn()
{
    if (m_turns[0] <= 0)
        return Request();
    --m_turns[0];
    if (m_counts[0] >= m_perTick || m_total >= m_perWindow) {
        m_firstRoom = 0; // the turn's room is free again
        return 0;
    }
    ++m_counts[0];
    ++m_total;
    return 1;
}

int CMoveLimiter::TurnOfRefused(int longest, bool* held)
{
    if (held != nullptr)
        *held = false;
    longest = std::clamp(longest, 1, kLongestTurn);
    // Every tick up to `longest` was full at an earlier search, and rooms only shrink: none has
    // room now.
    const int first = std::max(1, m_firstRoom - m_now);
    if (first > longest)
        return longest;
    // load[kWindow - 1 + r]: the requests of the tick r ahead (r <= 0: counted in the past
    // ticks of the window; r >= 0: turns held, those of this tick not yet taken too). The window
    // of the tick u ahead holds ticks u - 19 to u; a turn at k lies in the windows of k to k + 19,
    // and each of them must keep room for it.
    constexpr int kSpan = kWindow - 1 + kLongestTurn + kWindow;
    int load[kSpan] = {};
    for (int j = 0; j < kWindow; ++j)
        load[kWindow - 1 - j] += m_counts[j];
    for (int r = 0; r <= kLongestTurn; ++r)
        load[kWindow - 1 + r] += m_turns[r];
    int window[kLongestTurn + kWindow] = {}; // [u]: the window of the tick u ahead
    int sum = 0;
    for (int i = 0; i < kSpan; ++i) {
        sum += load[i];
        if (i >= kWindow)
            sum -= load[i - kWindow];
        if (i >= kWindow - 1)
            window[i - (kWindow - 1)] = sum;
    }
    // The room of a tick only shrinks until it comes (requests and turns are only added; a turn
    // that goes untaken starts the search from the next tick again), so the search starts at the
    // first tick that had room at the last search: many requests refused in one tick find their
    // turns in one pass over the ticks, not one pass each.
    for (int k = first; k <= longest; ++k) {
        bool room = m_turns[k] < m_perTick;
        for (int u = k; u < k + kWindow && room; ++u)
            room = window[u] < m_perWindow;
        if (room) {
            ++m_turns[k];
            if (held != nullptr)
                *held = true;
            m_firstRoom = m_now + k;
            return k;
        }
    }
    m_firstRoom = std::max(m_firstRoom, m_now + longest + 1);
    return longest;
}

void CMoveLimiter::Charge(int extra)
{
    if (extra <= 0)
        return;
    m_counts[0] += extra;
    m_total += extra;
}

void CMoveLimiter::ReleaseTurn(int ticksAhead)
{
    if (ticksAhead < 1 || ticksAhead > kLongestTurn || m_turns[ticksAhead] <= 0)
        return;
    --m_turns[ticksAhead];
    m_firstRoom = 0; // the tick of the turn has room again
}

void CMoveLimiter::Advance()
{
    m_total -= m_counts[kWindow - 1];
    std::copy_backward(m_counts, m_counts + kWindow - 1, m_counts + kWindow);
    m_counts[0] = 0;
    // A turn not taken gives its room back to the ticks after it.
    if (m_turns[0] > 0)
        m_firstRoom = 0;
    std::copy(m_turns + 1, m_turns + kLongestTurn + 1, m_turns);
    m_turns[kLongestTurn] = 0;
    ++m_now;
}

void CMoveLimiter::Reset()
{
    std::fill(m_counts, m_counts + kWindow, 0);
    m_total = 0;
    std::fill(m_turns, m_turns + kLongestTurn + 1, 0);
    m_now = 0;
    m_firstRoom = 0;
}

namespace {
// The limiters of the game session.
struct SMoveLimiters {
    CMoveLimiter route{5, 50};
    CMoveLimiter detour{1, 4};
    CMoveLimiter sharedRoute{kSharedRoutesPerTick * kSharedRouteShares, kSharedRoutesPerWindow * kSharedRouteShares};
};
} // namespace

CMoveLimiter& RouteLimiter() { return SessionPart<SMoveLimiters>().route; }

CMoveLimiter& DetourLimiter() { return SessionPart<SMoveLimiters>().detour; }

CMoveLimiter& SharedRouteLimiter() { return SessionPart<SMoveLimiters>().sharedRoute; }

void ResetMoveLimiters()
{
    RouteLimiter().Reset();
    DetourLimiter().Reset();
    SharedRouteLimiter().Reset();
}

void AdvanceMoveLimiters()
{
    RouteLimiter().Advance();
    DetourLimiter().Advance();
    SharedRouteLimiter().Advance();
}
