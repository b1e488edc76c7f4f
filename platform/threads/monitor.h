#pragma once
// Threads: a monitor is one mutex and one condition variable guarding a set of plain state (a
// semaphore count, a stop flag, a pause flag, ...). Waiting for "any of" several of them is one
// predicate wait on the monitor; whoever changes the state does so under the lock and calls
// NotifyAll. Timed waits run on an IClock, so that a CFakeClock can drive them in tests.
//
//     CMonitor monitor(clock);
//     int semaphore = 1; bool stop = false;          // guarded by monitor
//     {
//         auto lock = monitor.Lock();
//         monitor.Wait(lock, [&] { return semaphore > 0 || stop; });
//         if (stop) return;
//         --semaphore;
//     }
//
// Threads themselves are std::thread.

#include "platform/cpu/clock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CMonitor {
public:
    using Guard = std::unique_lock<std::mutex>;

    explicit CMonitor(IClock& clock = SystemClock());
    ~CMonitor();
    CMonitor(const CMonitor&) = delete;
    CMonitor& operator=(const CMonitor&) = delete;

    IClock& Clock() const { return m_clock; }
    Guard Lock() { return Guard(m_mutex); }

    // Wakes every waiter to test its predicate again. Call after changing the guarded state
    // (with or without the lock held).
    void NotifyAll();

    // Blocks until pred() holds. The lock is held when pred runs and on return.
    template <class Pred>
    void Wait(Guard& lock, Pred pred)
    {
        while (!pred())
            m_clock.BlockOn(*this, m_cv, lock, IClock::kNoDeadline);
    }

    // Blocks until pred() holds or the clock reaches deadlineNs. Returns pred() at the end.
    template <class Pred>
    bool WaitUntil(Guard& lock, uint64_t deadlineNs, Pred pred)
    {
        while (!pred()) {
            if (m_clock.NowNs() >= deadlineNs)
                return pred();
            m_clock.BlockOn(*this, m_cv, lock, deadlineNs);
        }
        return true;
    }

    template <class Pred>
    bool WaitForNs(Guard& lock, uint64_t timeoutNs, Pred pred)
    {
        uint64_t now = m_clock.NowNs();
        uint64_t deadline = timeoutNs > IClock::kNoDeadline - now ? IClock::kNoDeadline : now + timeoutNs;
        return WaitUntil(lock, deadline, pred);
    }

    template <class Pred>
    bool WaitForMs(Guard& lock, int64_t timeoutMs, Pred pred)
    {
        return WaitForNs(lock, timeoutMs <= 0 ? 0 : uint64_t(timeoutMs) * 1000000u, pred);
    }

private:
    friend class CFakeClock;
    IClock& m_clock;
    std::mutex m_mutex;
    std::condition_variable m_cv;
};
