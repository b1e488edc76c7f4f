/*
 * Checks that waits on a monitor end for the right reason and at the right moment, mostly on a
 * fake clock that moves only when the test advances it. The usual course is to start a waiter
 * thread, hold back until the clock counts it as blocked, then change the shared flags under the
 * monitor's lock or advance time, and join. Results in plain variables are read only after the
 * join; those read while a thread still runs are atomic.
 */
#include "platform/cpu/fake_clock.h"
#include "platform/threads/monitor.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

const uint64_t kMs = 1000000;

// The wait set of a game loop: a count-1 semaphore, a stop flag and a pause flag.
struct SWaitSet {
    explicit SWaitSet(IClock& clock) : monitor(clock) {}
    CMonitor monitor;
    int semaphore = 0;
    bool stop = false;
    bool running = true; // not paused
};

enum class EWoke { eSemaphore, eStop, eTimeout };

// Waits for the semaphore or stop (with a time limit), taking the semaphore when it wins.
EWoke WaitSemaphoreOrStop(SWaitSet& set, uint64_t timeoutNs = IClock::kNoDeadline)
{
    // Held until return, except while the wait blocks, so seeing the semaphore and taking it are
    // one step: two waiters can't both take a count of 1.
    auto lock = set.monitor.Lock();
    if (!set.monitor.WaitForNs(lock, timeoutNs, [&] { return set.semaphore > 0 || set.stop; }))
        return EWoke::eTimeout;
    if (set.stop) // stop wins when both are there
        return EWoke::eStop;
    // The wait succeeded and stop is not set, so the count is above 0 here and can't go negative.
    --set.semaphore;
    return EWoke::eSemaphore;
}

TEST(MonitorTest, WaitAnyIsReleasedFromAnotherThread)
{
    struct {
        const char* what;
        int semaphore;
        bool stop;
        EWoke expected;
        int semaphoreAfter;
    } cases[] = {
        {"semaphore released", 1, false, EWoke::eSemaphore, 0},
        {"stop set", 0, true, EWoke::eStop, 0},
        {"both: stop wins and the semaphore stays", 1, true, EWoke::eStop, 1},
    };
    for (const auto& c : cases) {
        CFakeClock clock;
        SWaitSet set(clock);
        // Starts as a result that no case expects, so a waiter that stored nothing would fail the
        // check.
        EWoke woke = EWoke::eTimeout;
        std::thread waiter([&] { woke = WaitSemaphoreOrStop(set); });
        // Without this the flags could be set before the waiter blocks, and the case would pass
        // without any release from another thread.
        ASSERT_TRUE(clock.WaitForBlocked(1)) << c.what;
        {
            auto lock = set.monitor.Lock();
            set.semaphore = c.semaphore;
            set.stop = c.stop;
        }
        set.monitor.NotifyAll();
        waiter.join();
        EXPECT_EQ(woke, c.expected) << c.what;
        EXPECT_EQ(set.semaphore, c.semaphoreAfter) << c.what;
        EXPECT_EQ(clock.BlockedCount(), 0u);
    }
}

TEST(MonitorTest, NotifyWithoutChangeKeepsTheWaiterWaiting)
{
    CFakeClock clock;
    SWaitSet set(clock);
    EWoke woke = EWoke::eTimeout;
    std::thread waiter([&] { woke = WaitSemaphoreOrStop(set); });
    ASSERT_TRUE(clock.WaitForBlocked(1));
    set.monitor.NotifyAll(); // wakes it, the predicate is still false: it waits again
    ASSERT_TRUE(clock.WaitForBlocked(1));
    {
        auto lock = set.monitor.Lock();
        set.semaphore = 1;
        set.monitor.NotifyAll();
    }
    waiter.join();
    EXPECT_EQ(woke, EWoke::eSemaphore);
}

TEST(MonitorTest, TimedWaitEndsExactlyAtTheDeadlineOfTheFakeClock)
{
    // A start other than 0 shows that the limit counts from now: 1000 ms + 50 ms gives a deadline
    // of 1050 ms.
    CFakeClock clock(1000 * kMs);
    SWaitSet set(clock);
    // 0 means still waiting; it can't be a real end time, as the clock starts at 1000 ms.
    std::atomic<uint64_t> endedAt{0};
    EWoke woke = EWoke::eSemaphore;
    std::thread waiter([&] {
        woke = WaitSemaphoreOrStop(set, 50 * kMs);
        endedAt = clock.NowNs();
    });
    ASSERT_TRUE(clock.WaitForBlocked(1));
    uint64_t deadline = 0;
    ASSERT_TRUE(clock.NextDeadline(&deadline));
    EXPECT_EQ(deadline, 1050 * kMs);

    clock.AdvanceMs(49);
    ASSERT_TRUE(clock.WaitForBlocked(1)); // still waiting one millisecond before the deadline
    EXPECT_EQ(endedAt.load(), 0u);
    // Now 1050 ms: reaching the deadline is enough, it need not be passed.
    clock.AdvanceMs(1);
    waiter.join();
    EXPECT_EQ(woke, EWoke::eTimeout);
    EXPECT_EQ(endedAt.load(), 1050 * kMs);
}

TEST(MonitorTest, TimedWaitReleasedBeforeItsDeadline)
{
    CFakeClock clock;
    SWaitSet set(clock);
    EWoke woke = EWoke::eTimeout;
    std::thread waiter([&] { woke = WaitSemaphoreOrStop(set, 50 * kMs); });
    ASSERT_TRUE(clock.WaitForBlocked(1));
    clock.AdvanceMs(20);
    {
        auto lock = set.monitor.Lock();
        set.semaphore = 1;
    }
    set.monitor.NotifyAll();
    waiter.join();
    EXPECT_EQ(woke, EWoke::eSemaphore);
    EXPECT_EQ(clock.NowNs(), 20 * kMs);
    EXPECT_FALSE(clock.AdvanceToNextDeadline()) << "nothing left waiting";
}

TEST(MonitorTest, ZeroTimeoutOnlyTests)
{
    CFakeClock clock;
    SWaitSet set(clock);
    // Runs on the test's own thread, so a wait that blocked here would hang, with nobody to
    // advance the clock.
    EXPECT_EQ(WaitSemaphoreOrStop(set, 0), EWoke::eTimeout);
    set.semaphore = 1;
    // The predicate counts even with no time to wait: a semaphore already there is taken, not
    // reported as a timeout.
    EXPECT_EQ(WaitSemaphoreOrStop(set, 0), EWoke::eSemaphore);
    EXPECT_EQ(clock.BlockedCount(), 0u);
}

TEST(MonitorTest, TimedWaitOnTheSystemClock)
{
    SWaitSet set(SystemClock());
    uint64_t start = SystemClock().NowNs();
    EXPECT_EQ(WaitSemaphoreOrStop(set, 5 * kMs), EWoke::eTimeout);
    // Only a lower bound, since real scheduling may wake the thread late.
    EXPECT_GE(SystemClock().NowNs() - start, 5 * kMs);

    std::thread releaser([&] {
        auto lock = set.monitor.Lock();
        set.semaphore = 1;
        set.monitor.NotifyAll();
    });
    // The releaser may run before or after this wait begins; either way the predicate sees the
    // semaphore, and the long limit is only a ceiling.
    EXPECT_EQ(WaitSemaphoreOrStop(set, 60000 * kMs), EWoke::eSemaphore);
    releaser.join();
}

TEST(FakeClockTest, SleepersWakeInDeadlineOrder)
{
    CFakeClock clock;
    std::atomic<uint64_t> wokeA{0}, wokeB{0};
    std::thread a([&] {
        clock.SleepForMs(30);
        wokeA = clock.NowNs();
    });
    std::thread b([&] {
        clock.SleepForMs(10);
        wokeB = clock.NowNs();
    });
    // Both must be blocked first: with only the 30 ms sleeper there, the first advance would skip
    // past 10 ms.
    ASSERT_TRUE(clock.WaitForBlocked(2));
    ASSERT_TRUE(clock.AdvanceToNextDeadline());
    b.join();
    EXPECT_EQ(wokeB.load(), 10 * kMs);
    EXPECT_EQ(wokeA.load(), 0u);
    ASSERT_TRUE(clock.WaitForBlocked(1));
    ASSERT_TRUE(clock.AdvanceToNextDeadline());
    a.join();
    EXPECT_EQ(wokeA.load(), 30 * kMs);
    clock.SleepForMs(0); // a sleep of 0 never blocks
    EXPECT_FALSE(clock.WaitForBlocked(1, 0));
}

// A loop paced by the clock as the game thread is: a tick, then a wait on the stop flag until
// the next tick is due. The test steps time from one due moment to the next.
TEST(FakeClockTest, DrivesAPacedLoopTickByTick)
{
    CFakeClock clock;
    SWaitSet set(clock);
    std::atomic<int> ticks{0};
    std::thread loop([&] {
        uint64_t next = clock.NowNs();
        auto lock = set.monitor.Lock();
        while (!set.stop) {
            ++ticks;
            // Added to the previous due time, not to the current time, so a late wake-up doesn't
            // shift later ticks.
            next += 50 * kMs;
            // The result isn't needed: the loop condition tests stop again under the same lock.
            set.monitor.WaitUntil(lock, next, [&] { return set.stop; });
        }
    });
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(clock.WaitForBlocked(1));
        EXPECT_EQ(ticks.load(), i);
        ASSERT_TRUE(clock.AdvanceToNextDeadline());
    }
    // Five advances of 50 ms lead to 250 ms; the first tick came at 0, so this is the sixth, with
    // the next due at 300 ms.
    ASSERT_TRUE(clock.WaitForBlocked(1));
    EXPECT_EQ(ticks.load(), 6);
    EXPECT_EQ(clock.NowNs(), 250 * kMs);
    {
        auto lock = set.monitor.Lock();
        set.stop = true;
    }
    set.monitor.NotifyAll();
    loop.join();
    // Stop ended the wait before 300 ms, so no seventh tick ran.
    EXPECT_EQ(ticks.load(), 6);
}

} // namespace
