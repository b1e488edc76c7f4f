#pragma once
// A clock for tests: time moves only when the test moves it. Threads that sleep or wait on a
// CMonitor made with this clock block until the test advances the time past their deadline (or,
// for monitor waits, until they are notified). The test can see how many threads are blocked and
// the earliest deadline among them, so it can let a set of threads run until all of them wait
// and then step time to the next moment anything is due:
//
//     clock.WaitForBlocked(2);         // both loops are waiting
//     clock.AdvanceToNextDeadline();   // the earliest sleeper or timed wait is due now
//
// Do not call AdvanceNs or its kin while holding the lock of a monitor made with this clock.

#include "platform/cpu/clock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class CFakeClock final : public IClock {
public:
    explicit CFakeClock(uint64_t startNs = 0) : m_now(startNs) {}
    ~CFakeClock() override;

    uint64_t NowNs() const override;
    void SleepUntilNs(uint64_t deadlineNs) override;

    // Moves time forward and wakes every thread whose deadline has come.
    void AdvanceNs(uint64_t ns);
    void AdvanceMs(uint64_t ms) { AdvanceNs(ms * 1000000u); }
    void AdvanceToNs(uint64_t t); // no effect when t is not later than now
    // Moves time to the earliest deadline of a blocked thread; false when none has one.
    bool AdvanceToNextDeadline();

    // Threads now blocked in a sleep or a monitor wait of this clock (a notified or due thread
    // no longer counts, even before it has run again).
    size_t BlockedCount() const;
    // The earliest deadline among blocked threads; false when none waits with a time limit.
    bool NextDeadline(uint64_t* deadlineNs) const;
    // Waits in real time, at most timeoutMs, until at least n threads are blocked. The default
    // bound only ends a test that hangs: a loaded machine may take seconds to run a thread.
    bool WaitForBlocked(size_t n, int64_t timeoutMs = 60000) const;

protected:
    void BlockOn(CMonitor& monitor, std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 uint64_t deadlineNs) override;
    void Attach(CMonitor& monitor) override;
    void Detach(CMonitor& monitor) override;
    void Notified(CMonitor& monitor) override;

private:
    struct SWaiter {
        CMonitor* monitor; // null for a sleep
        uint64_t deadline;
        bool woken;
    };
    void Register(SWaiter* w);   // under m_stateMutex
    void Unregister(SWaiter* w); // under m_stateMutex
    void WakeMonitors();

    // Lock order: m_attachMutex, then a monitor's mutex, then m_stateMutex.
    mutable std::mutex m_stateMutex;
    mutable std::condition_variable m_stateChanged; // time moved or the blocked set changed
    uint64_t m_now;
    std::vector<SWaiter*> m_waiters;

    std::mutex m_attachMutex;
    std::vector<CMonitor*> m_monitors;
};
