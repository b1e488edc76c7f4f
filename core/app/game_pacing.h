#pragma once
// The two paced loops of the running game. The main thread runs the frame loop (messages, input
// and interface, drawing, then a sleep to the end of the frame period); the game thread runs the
// simulation in fixed ticks. One frame semaphore of count 1 is held by the main thread for a whole
// frame and by the game thread for a whole batch of ticks, so the two never work at the same time.
//
// Time comes from an IClock (nanoseconds), so tests drive both loops with a CFakeClock. The
// services each loop calls are reached through IGameLoopHooks; subsystems not built yet are
// simply not called (the default hooks do nothing).

#include "platform/cpu/clock.h"
#include "platform/threads/monitor.h"

#include <atomic>
#include <cstdint>
#include <thread>

// What the loops call. Every hook runs on the thread named by its group.
class IGameLoopHooks {
public:
    virtual ~IGameLoopHooks() = default;

    // Game state and the network session.
    virtual bool IsNetworkGame() { return false; } // game state 2
    virtual bool IsSessionPaused() { return false; }
    virtual uint32_t SessionAllowedTick() { return 0; }
    virtual double SessionLatency() { return 0.0; }

    // Main thread: dispatches queued window messages; false when the quit message came.
    virtual bool DispatchMessages() { return true; }
    virtual void RunInterfaceFrame() {}
    virtual void SmoothCamera() {}
    virtual void DrawFrame() {}

    // Either thread (the game thread in network games and while it runs the sound).
    virtual void NetworkTick() {}
    virtual void UpdateAmbientSounds() {}

    // Game thread.
    virtual void RunScheduledCommands() {}
    virtual void StepCamera() {}
    virtual void GameStep() {}
};

class CGamePacing {
public:
    static constexpr const char* kValueNotInRange = "Value not in range\n";
    static constexpr int kMinRate = 1;
    static constexpr int kMaxRate = 160;

    explicit CGamePacing(IGameLoopHooks& hooks, IClock& clock = SystemClock());
    ~CGamePacing(); // stops the game thread
    CGamePacing(const CGamePacing&) = delete;
    CGamePacing& operator=(const CGamePacing&) = delete;

    // The main thread's loop; returns after the quit message (PostQuit or DispatchMessages
    // returning false), having stopped the game thread.
    void RunRenderLoop();
    void PostQuit();

    // 1 when the thread was started / stopped, 0 when it already ran / was not running. Stopping
    // from the game thread itself only signals it to end after the current tick.
    int SetGameThreadRunning(bool run);
    // 1 when the state changed (the next tick is then timed from now), 0 otherwise.
    int SetGamePaused(bool pause);
    bool IsGamePaused();

    void SetGameRate(uint32_t rate);
    void SetGraphRates(uint32_t rate, uint32_t minimumRate);
    void SetFrameLockstep(bool on);
    // Speeds up (delta < 0) or slows down the ticks by delta per mille, within limit per mille
    // of the nominal period; returns the new tick period in nanoseconds.
    uint64_t AdjustTickPeriod(int32_t deltaPerMille, int32_t limitPerMille);

    // The console's checked forms: a value outside 1..160 changes nothing and gives false
    // (the console then prints kValueNotInRange).
    bool ConsoleGameRate(int64_t value);
    bool ConsoleGraphRate(int64_t value);
    bool ConsoleGraphMinRate(int64_t value);

    uint32_t GameRate() const { return m_gameRate.load(); }
    uint32_t GraphRate() const { return m_graphRate.load(); }
    uint32_t GraphMinRate() const { return m_graphMinRate.load(); }
    uint64_t TickPeriodNs() const { return m_tickPeriod.load(); }
    uint64_t FramePeriodNs() const { return m_framePeriod.load(); }
    uint64_t LongestFrameNs() const { return m_longestFrame.load(); }
    int32_t NetworkLookAhead() const { return m_lookAhead.load(); }
    int32_t FrameCounter() const { return m_frameCounter.load(); }
    uint32_t GameThreadTick() const { return m_gameThreadTick.load(); }
    uint64_t NextTickTimeNs() const { return m_nextTickTime.load(); }
    // Whole tick periods the clock is past the next-tick time; 0 when that time has not come.
    int64_t TicksBehind() const;
    bool IsGameThreadRunning() const { return m_threadRunning.load(); }
    int FrameSemaphoreCount();

    // Holds the frame as a frame of the loop does: no batch of ticks runs while it lives. The
    // main thread takes it for work on the world outside its loop (laying out the first screen
    // may start a level, whose game thread would otherwise tick while the level is still being
    // set up and its restart point saved).
    class CFrameHold {
    public:
        explicit CFrameHold(CGamePacing& pacing) : m_pacing(pacing) { m_pacing.AcquireFrame(); }
        ~CFrameHold() { m_pacing.ReleaseFrame(); }
        CFrameHold(const CFrameHold&) = delete;
        CFrameHold& operator=(const CFrameHold&) = delete;

    private:
        CGamePacing& m_pacing;
    };

private:
    void GameThreadMain();
    void RecomputeTickPeriod();
    void AcquireFrame();
    void ReleaseFrame();
    bool IsStopped();
    bool IsPauseSet(); // pause event not signalled
    void StopAndWait();
    // Joins a game thread that has been told to stop; nothing when called on the game thread.
    void JoinEndedThread();

    IGameLoopHooks& m_hooks;
    IClock& m_clock;
    CMonitor m_monitor;
    // Guarded by m_monitor.
    int m_frameSemaphore = 1;
    bool m_stop = true;    // the stop event: set = the game thread is not running or must end
    bool m_paused = false; // the pause event, reset
    bool m_quit = false;

    std::thread m_thread;        // written and joined only by the threads that start and stop it
    std::thread::id m_threadId; // the game thread's id; guarded by m_monitor
    std::atomic<bool> m_threadRunning{false};
    std::atomic<bool> m_renderLoopRunning{false};

    std::atomic<uint32_t> m_gameRate{20};
    std::atomic<uint32_t> m_graphRate{20};
    std::atomic<uint32_t> m_graphMinRate{5};
    std::atomic<uint64_t> m_tickPeriod{50'000'000};
    std::atomic<uint64_t> m_framePeriod{50'000'000};
    std::atomic<uint64_t> m_longestFrame{200'000'000};
    std::atomic<uint64_t> m_frameStart{0};
    std::atomic<uint64_t> m_nextTickTime{0};
    std::atomic<bool> m_resync{false};
    std::atomic<int32_t> m_frameCounter{0};
    std::atomic<uint32_t> m_gameThreadTick{0};
    std::atomic<int32_t> m_lookAhead{0};
};
