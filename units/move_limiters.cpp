#include "units/move_limiters.h"

#include <algorithm>

int CMoveLimiter::Request()
{
    if (m_counts[0] >= m_perTick || m_total >= m_perWindow)
        return 0;
    ++m_counts[0];
    ++m_total;
    return 1;
}

void CMoveLimiter::Advance()
{
    m_total -= m_counts[kWindow - 1];
    std::copy_backward(m_counts, m_counts + kWindow - 1, m_counts + kWindow);
    m_counts[0] = 0;
}

void CMoveLimiter::Reset()
{
    std::fill(m_counts, m_counts + kWindow, 0);
    m_total = 0;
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
