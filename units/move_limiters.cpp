#include "units/move_limiters.h"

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
    if (m_counts[0] >= m_perTick || m_total >= m_perWindow)
        return 0;
    ++m_counts[0];
    ++m_total;
    return 1;
}

int CMoveLimiter::TurnOfRefused(int longest, bool* held)
{
    if (held != nullptr)
        *held = false;
    longest = std::clamp(longest, 1, kLongestTurn);
    // The window of the tick k ahead holds the requests of ticks k - 19 to k: the counted ones
    // still in it and the turns given up to k.
    for (int k = 1; k <= longest; ++k) {
        int counted = 0;
        for (int j = 0; j + k < kWindow; ++j)
            counted += m_counts[j];
        int inWindow = counted;
        for (int back = std::max(1, k - kWindow + 1); back <= k; ++back)
            inWindow += m_turns[back];
        if (m_turns[k] < m_perTick && inWindow < m_perWindow) {
            ++m_turns[k];
            if (held != nullptr)
                *held = true;
            return k;
        }
    }
    return longest;
}

void CMoveLimiter::Advance()
{
    m_total -= m_counts[kWindow - 1];
    std::copy_backward(m_counts, m_counts + kWindow - 1, m_counts + kWindow);
    m_counts[0] = 0;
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
}

CMoveLimiter& RouteLimiter()
{
    static CMoveLimiter limiter(5, 50);
    return limiter;
}

CMoveLimiter& DetourLimiter()
{
    static CMoveLimiter limiter(1, 4);
    return limiter;
}

void ResetMoveLimiters()
{
    RouteLimiter().Reset();
    DetourLimiter().Reset();
}

void AdvanceMoveLimiters()
{
    RouteLimiter().Advance();
    DetourLimiter().Advance();
}
