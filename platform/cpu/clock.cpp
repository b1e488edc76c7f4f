// The system clock: CLOCK_MONOTONIC, which is also the clock of std::chrono::steady_clock here.
#include "platform/cpu/clock.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <sched.h>
#include <time.h>

namespace {

class CSystemClock final : public IClock {
public:
    uint64_t NowNs() const override
    {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
    }

    void SleepUntilNs(uint64_t deadlineNs) override
    {
        // A deadline that has passed still gives up the processor once, so a loop with zero sleeps
        // lets other threads run.
        if (deadlineNs <= NowNs()) {
            sched_yield();
            return;
        }
        timespec ts;
        ts.tv_sec = time_t(deadlineNs / 1000000000u);
        ts.tv_nsec = long(deadlineNs % 1000000000u);
        // The deadline is absolute, so a sleep interrupted by a signal can restart with the same
        // value and does not get longer.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }

protected:
    void BlockOn(CMonitor&, std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 uint64_t deadlineNs) override
    {
        static_assert(std::chrono::steady_clock::is_steady);
        if (deadlineNs > uint64_t(INT64_MAX)) { // kNoDeadline or too far to count in chrono
            cv.wait(lock);
            return;
        }
        // The wait may end before the deadline without a notification, so the caller has to test
        // its condition again.
        cv.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs)));
    }
};

} // namespace

void IClock::SleepForNs(uint64_t ns)
{
    uint64_t now = NowNs();
    // Stops at kNoDeadline when now + ns would wrap, since a wrapped sum would lie in the past and
    // end the sleep at once.
    SleepUntilNs(ns > kNoDeadline - now ? kNoDeadline : now + ns);
}

void IClock::SleepForMs(int64_t ms)
{
    if (ms <= 0)
        SleepUntilNs(0);
    else
        SleepForNs(uint64_t(ms) * 1000000u);
}

IClock& SystemClock()
{
    static CSystemClock clock;
    return clock;
}
