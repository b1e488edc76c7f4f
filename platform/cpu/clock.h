#pragma once
// The program's clock: monotonic time in nanoseconds, sleeps, and the timed blocking that
// CMonitor (platform/threads) builds its waits on. Code that paces or times out takes an IClock&
// so that tests can hand it a CFakeClock (platform/cpu/fake_clock.h) and drive time by hand.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CMonitor;

class IClock {
public:
    // A deadline that never comes: the wait has no time limit.
    static constexpr uint64_t kNoDeadline = ~uint64_t(0);

    virtual ~IClock() = default;

    // Nanoseconds since an arbitrary start; never goes back.
    virtual uint64_t NowNs() const = 0;
    // Blocks the calling thread until the clock reads at least deadlineNs. A deadline that has
    // passed only gives the processor to another thread once (a sleep of 0).
    virtual void SleepUntilNs(uint64_t deadlineNs) = 0;
    void SleepForNs(uint64_t ns);
    void SleepForMs(int64_t ms); // a count <= 0 gives the processor away once

protected:
    friend class CMonitor;
    // The monitor's blocking step: waits on cv (lock held on entry and on return, released while
    // blocked) until notified, woken spuriously, or the clock reaches deadlineNs.
    virtual void BlockOn(CMonitor& monitor, std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                         uint64_t deadlineNs) = 0;
    // The monitor lifecycle and its notifications, for clocks that wake waiters themselves.
    virtual void Attach(CMonitor&) {}
    virtual void Detach(CMonitor&) {}
    virtual void Notified(CMonitor&) {}
};

// CLOCK_MONOTONIC.
IClock& SystemClock();
