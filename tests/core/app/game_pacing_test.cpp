#include "core/app/game_pacing.h"

#include "platform/cpu/fake_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kMs = 1'000'000;

// Polls until the condition holds; false when it still does not after a minute. The game thread
// runs on the fake clock, so the bound only ends a test that hangs, however loaded the machine.
template <class Condition>
bool WaitUntil(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Hooks that record the time of every game step and let a test act inside a tick.
struct SRecordingHooks : IGameLoopHooks {
    bool network = false;
    std::atomic<bool> quit{false};
    std::mutex mutex;
    std::vector<uint64_t> stepTimes;    // guarded by mutex
    std::vector<int32_t> stepFrames;    // FrameCounter at each step
    std::function<void(size_t)> onStep; // runs on the game thread with the step count
    IClock* clock = nullptr;
    CGamePacing* pacing = nullptr;

    bool IsNetworkGame() override { return network; }
    uint32_t SessionAllowedTick() override { return 1'000'000; }
    bool DispatchMessages() override { return !quit.load(); }
    void GameStep() override
    {
        size_t n;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stepTimes.push_back(clock->NowNs());
            stepFrames.push_back(pacing->FrameCounter());
            n = stepTimes.size();
        }
        if (onStep)
            onStep(n);
    }
    size_t Steps()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stepTimes.size();
    }
};

struct SPacingFixture {
    CFakeClock clock;
    SRecordingHooks hooks;
    CGamePacing pacing{hooks, clock};
    SPacingFixture()
    {
        hooks.clock = &clock;
        hooks.pacing = &pacing;
    }
};

TEST(GamePacingTest, ConsoleRatesRefuseValuesOutOfRangeAndKeepTheOldOnes)
{
    struct SCase {
        const char* name;
        bool (CGamePacing::*set)(int64_t);
        uint32_t (CGamePacing::*get)() const;
    };
    const SCase cases[] = {
        {"GameRate", &CGamePacing::ConsoleGameRate, &CGamePacing::GameRate},
        {"GraphRate", &CGamePacing::ConsoleGraphRate, &CGamePacing::GraphRate},
        {"GraphMinRate", &CGamePacing::ConsoleGraphMinRate, &CGamePacing::GraphMinRate},
    };
    for (const SCase& c : cases) {
        SRecordingHooks hooks;
        CGamePacing pacing(hooks);
        for (int64_t bad : {int64_t(0), int64_t(-1), int64_t(161), int64_t(1) << 40}) {
            EXPECT_FALSE((pacing.*c.set)(bad)) << c.name << " " << bad;
            EXPECT_EQ((pacing.*c.get)(), c.get == &CGamePacing::GraphMinRate ? 5u : 20u) << c.name;
        }
        for (int64_t good : {1, 160, 40}) {
            EXPECT_TRUE((pacing.*c.set)(good)) << c.name;
            EXPECT_EQ((pacing.*c.get)(), uint32_t(good)) << c.name;
        }
    }
    EXPECT_STREQ(CGamePacing::kValueNotInRange, "Value not in range\n");
}

TEST(GamePacingTest, PeriodsFollowTheRates)
{
    SRecordingHooks hooks;
    CGamePacing pacing(hooks);
    EXPECT_EQ(pacing.TickPeriodNs(), 50 * kMs);
    EXPECT_EQ(pacing.FramePeriodNs(), 50 * kMs);
    EXPECT_EQ(pacing.LongestFrameNs(), 200 * kMs);
    pacing.SetGameRate(40);
    pacing.SetGraphRates(100, 1);
    EXPECT_EQ(pacing.TickPeriodNs(), 25 * kMs);
    EXPECT_EQ(pacing.FramePeriodNs(), 10 * kMs);
    EXPECT_EQ(pacing.LongestFrameNs(), 1000 * kMs);
    pacing.SetFrameLockstep(true);
    EXPECT_EQ(pacing.LongestFrameNs(), 0u);
    pacing.SetFrameLockstep(false);
    EXPECT_EQ(pacing.LongestFrameNs(), 1000 * kMs);

    // Adjusting the tick period stays within the limit around the nominal period.
    EXPECT_EQ(pacing.AdjustTickPeriod(-500, 100), 1'000'000'000'000ull / (1100 * 40));
    EXPECT_EQ(pacing.AdjustTickPeriod(+500, 100), 1'000'000'000'000ull / (900 * 40));
}

TEST(GamePacingTest, TicksFollowTheGameRateAndAChangeTakesEffectAtTheNextTick)
{
    SPacingFixture f;
    ASSERT_EQ(f.pacing.SetGameThreadRunning(true), 1);
    EXPECT_EQ(f.pacing.SetGameThreadRunning(true), 0);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(f.clock.WaitForBlocked(1));
        ASSERT_TRUE(f.clock.AdvanceToNextDeadline());
    }
    ASSERT_TRUE(f.clock.WaitForBlocked(1));
    EXPECT_EQ(f.hooks.Steps(), 21u); // 0, 50, ..., 1000 ms
    EXPECT_TRUE(f.pacing.ConsoleGameRate(40));
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(f.clock.WaitForBlocked(1));
        ASSERT_TRUE(f.clock.AdvanceToNextDeadline());
    }
    ASSERT_TRUE(f.clock.WaitForBlocked(1));
    EXPECT_EQ(f.pacing.SetGameThreadRunning(false), 1);
    EXPECT_EQ(f.pacing.SetGameThreadRunning(false), 0);

    std::vector<uint64_t> t = f.hooks.stepTimes;
    ASSERT_EQ(t.size(), 29u);
    for (size_t i = 1; i <= 20; ++i)
        EXPECT_EQ(t[i] - t[i - 1], 50 * kMs) << i;
    for (size_t i = 22; i < t.size(); ++i)
        EXPECT_EQ(t[i] - t[i - 1], 25 * kMs) << i;
    EXPECT_EQ(f.pacing.GameThreadTick(), 29u);
    EXPECT_EQ(f.pacing.FrameSemaphoreCount(), 1);
}

// A single-player game on a machine too slow for its tick rate runs slower: every tick is timed
// from its own start. Stopping the thread from inside a tick leaves the frame semaphore free.
TEST(GamePacingTest, SlowTicksRunSlowerAndStoppingFromATickFreesTheFrame)
{
    SPacingFixture f;
    f.hooks.onStep = [&](size_t n) {
        f.clock.AdvanceMs(80);
        if (n == 20) {
            EXPECT_EQ(f.pacing.SetGameThreadRunning(false), 1);
        }
    };
    ASSERT_EQ(f.pacing.SetGameThreadRunning(true), 1);
    // The thread drives the clock itself; wait for it to end.
    ASSERT_TRUE(WaitUntil([&] { return !f.pacing.IsGameThreadRunning(); }));
    EXPECT_EQ(f.pacing.FrameSemaphoreCount(), 1);
    std::vector<uint64_t> t = f.hooks.stepTimes;
    ASSERT_EQ(t.size(), 20u);
    for (size_t i = 1; i < t.size(); ++i)
        EXPECT_EQ(t[i] - t[i - 1], 80 * kMs) << i;
    // The thread can be started again.
    f.hooks.onStep = nullptr;
    EXPECT_EQ(f.pacing.SetGameThreadRunning(true), 1);
    ASSERT_TRUE(f.clock.WaitForBlocked(1));
    EXPECT_EQ(f.pacing.SetGameThreadRunning(false), 1);
    EXPECT_EQ(f.hooks.Steps(), 21u);
}

// A thread started while the main thread holds the frame (a level started by the first screen,
// which then saves its restart point) runs no tick until the hold ends; stopping it meanwhile
// does not wait for the hold.
TEST(GamePacingTest, NoTickRunsWhileTheMainThreadHoldsTheFrame)
{
    SPacingFixture f;
    {
        CGamePacing::CFrameHold hold(f.pacing);
        ASSERT_EQ(f.pacing.SetGameThreadRunning(true), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        f.clock.AdvanceMs(200);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(f.hooks.Steps(), 0u);
        EXPECT_EQ(f.pacing.SetGameThreadRunning(false), 1);
        ASSERT_EQ(f.pacing.SetGameThreadRunning(true), 1);
    }
    ASSERT_TRUE(f.clock.WaitForBlocked(1));
    EXPECT_EQ(f.hooks.Steps(), 1u);
    EXPECT_EQ(f.pacing.SetGameThreadRunning(false), 1);
    EXPECT_EQ(f.pacing.FrameSemaphoreCount(), 1);
}

// A tick that stops and restarts the thread (a console line loading a saved game) leaves it
// running.
TEST(GamePacingTest, ATickThatStopsAndRestartsTheThreadKeepsItRunning)
{
    SPacingFixture f;
    f.hooks.onStep = [&](size_t n) {
        f.clock.AdvanceMs(50);
        if (n == 5) {
            EXPECT_EQ(f.pacing.SetGameThreadRunning(false), 1);
            EXPECT_EQ(f.pacing.SetGameThreadRunning(true), 1);
        }
    };
    ASSERT_EQ(f.pacing.SetGameThreadRunning(true), 1);
    EXPECT_TRUE(WaitUntil([&] { return f.hooks.Steps() >= 12; })) << f.hooks.Steps();
    EXPECT_TRUE(f.pacing.IsGameThreadRunning());
    EXPECT_EQ(f.pacing.SetGameThreadRunning(false), 1);
    EXPECT_FALSE(f.pacing.IsGameThreadRunning());
}

TEST(GamePacingTest, ResumingAfterAPauseRunsNoBurstOfTicks)
{
    SPacingFixture f;
    ASSERT_EQ(f.pacing.SetGameThreadRunning(true), 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(f.clock.WaitForBlocked(1));
        ASSERT_TRUE(f.clock.AdvanceToNextDeadline());
    }
    ASSERT_TRUE(f.clock.WaitForBlocked(1));
    EXPECT_EQ(f.pacing.SetGamePaused(true), 1);
    EXPECT_EQ(f.pacing.SetGamePaused(true), 0);
    EXPECT_TRUE(f.pacing.IsGamePaused());
    size_t before = f.hooks.Steps();
    f.clock.AdvanceMs(5000);
    ASSERT_TRUE(f.clock.WaitForBlocked(1));
    EXPECT_FALSE(f.clock.AdvanceToNextDeadline()) << "a paused thread waits without a time limit";
    EXPECT_LE(f.hooks.Steps(), before + 1); // the tick due at the pause may still run
    size_t paused = f.hooks.Steps();
    EXPECT_EQ(f.pacing.SetGamePaused(false), 1);
    ASSERT_TRUE(f.clock.WaitForBlocked(1));
    EXPECT_EQ(f.hooks.Steps(), paused + 1);
    ASSERT_TRUE(f.clock.AdvanceToNextDeadline());
    ASSERT_TRUE(f.clock.WaitForBlocked(1));
    EXPECT_EQ(f.hooks.Steps(), paused + 2);
    EXPECT_EQ(f.pacing.SetGameThreadRunning(false), 1);
}

// In a network game a stall is followed by catch-up batches, each ending when its frame has
// lasted the longest frame period; every due tick runs and the ticks stay on their grid.
TEST(GamePacingTest, NetworkStallIsCaughtUpInBatchesWithoutDroppingTicks)
{
    SPacingFixture f;
    f.hooks.network = true;
    f.pacing.SetGraphRates(20, 1); // longest frame 1000 ms
    bool stalled = false;
    f.hooks.onStep = [&](size_t n) {
        if (n == 10 && !stalled) {
            stalled = true;
            f.clock.AdvanceMs(5000);
        } else if (stalled) {
            f.clock.AdvanceMs(25); // slow ticks while catching up
        }
    };
    ASSERT_EQ(f.pacing.SetGameThreadRunning(true), 1);
    std::thread mainThread([&] { f.pacing.RunRenderLoop(); });
    // Run until the ticks have caught up with the clock.
    for (int i = 0; i < 100000; ++i) {
        ASSERT_TRUE(f.clock.WaitForBlocked(2));
        if (stalled && f.pacing.NextTickTimeNs() > f.clock.NowNs() && f.hooks.Steps() > 20)
            break;
        ASSERT_TRUE(f.clock.AdvanceToNextDeadline());
    }
    f.hooks.quit = true;
    f.pacing.PostQuit();
    f.clock.AdvanceMs(100);
    mainThread.join();
    EXPECT_FALSE(f.pacing.IsGameThreadRunning());

    std::vector<uint64_t> t = f.hooks.stepTimes;
    std::vector<int32_t> frames = f.hooks.stepFrames;
    EXPECT_EQ(t.size(), f.pacing.GameThreadTick()) << "every tick slot stepped";
    EXPECT_EQ(f.pacing.NextTickTimeNs(), t.size() * 50 * kMs) << "no tick dropped";
    // Group the ticks after the stall by the frame they ran after.
    std::map<int32_t, std::pair<uint64_t, uint64_t>> batches; // frame -> first, last step time
    std::map<int32_t, int> sizes;
    for (size_t i = 10; i < t.size(); ++i) {
        auto [it, added] = batches.try_emplace(frames[i], t[i], t[i]);
        if (!added)
            it->second.second = t[i];
        ++sizes[frames[i]];
    }
    int large = 0;
    for (auto& [frame, span] : batches) {
        EXPECT_LE(span.second - span.first, 1000 * kMs + 50 * kMs) << "frame " << frame;
        if (sizes[frame] > 10)
            ++large;
    }
    EXPECT_GE(large, 3) << "the catch-up took several batches";
}

} // namespace
