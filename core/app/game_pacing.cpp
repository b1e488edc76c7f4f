#include "core/app/game_pacing.h"

namespace {

constexpr uint64_t kNsPerMs = 1'000'000;
constexpr uint64_t kNsPerSecond = 1'000'000'000;

// Whole milliseconds from now to t, negative when t has passed (truncated toward zero).
int64_t MsUntil(uint64_t t, uint64_t now) { return int64_t(t - now) / int64_t(kNsPerMs); }

bool InRange(int64_t v) { return v >= CGamePacing::kMinRate && v <= CGamePacing::kMaxRate; }

} // namespace

CGamePacing::CGamePacing(IGameLoopHooks& hooks, IClock& clock) : m_hooks(hooks), m_clock(clock), m_monitor(clock) {}

CGamePacing::~CGamePacing()
{
    StopAndWait();
}

// ---- synchronisation --------------------------------------------------------------------------

void CGamePacing::AcquireFrame()
{
    auto lock = m_monitor.Lock();
    m_monitor.Wait(lock, [&] { return m_frameSemaphore > 0; });
    --m_frameSemaphore;
}

void CGamePacing::ReleaseFrame()
{
    {
        auto lock = m_monitor.Lock();
        m_frameSemaphore = 1;
    }
    m_monitor.NotifyAll();
}

int CGamePacing::FrameSemaphoreCount()
{
    auto lock = m_monitor.Lock();
    return m_frameSemaphore;
}

bool CGamePacing::IsStopped()
{
    auto lock = m_monitor.Lock();
    return m_stop;
}

bool CGamePacing::IsPauseSet()
{
    auto lock = m_monitor.Lock();
    return m_paused;
}

void CGamePacing::PostQuit()
{
    {
        auto lock = m_monitor.Lock();
        m_quit = true;
    }
    m_monitor.NotifyAll();
}

// ---- game thread control ----------------------------------------------------------------------

int CGamePacing::SetGameThreadRunning(bool run)
{
    if (run) {
        if (m_threadRunning.load()) {
            // A tick that stopped the thread and starts it again (a saved game loaded by a
            // console line that the game thread runs) takes its stop back: the thread runs on
            // rather than ending after the tick with nothing to start it again.
            auto lock = m_monitor.Lock();
            if (std::this_thread::get_id() == m_threadId && m_stop) {
                m_stop = false;
                return 1;
            }
            return 0;
        }
        JoinEndedThread(); // a thread that stopped itself has ended or is about to
        // The thread is made under the lock, so that it cannot ask whether it is the game thread
        // (a tick that stops and restarts it) before its id is known.
        auto lock = m_monitor.Lock();
        m_stop = false;
        m_threadRunning = true;
        m_thread = std::thread([this] { GameThreadMain(); });
        m_threadId = m_thread.get_id();
        return 1;
    }
    if (!m_threadRunning.load())
        return 0;
    StopAndWait();
    return 1;
}

void CGamePacing::StopAndWait()
{
    {
        auto lock = m_monitor.Lock();
        m_stop = true;
    }
    m_monitor.NotifyAll();
    JoinEndedThread();
}

void CGamePacing::JoinEndedThread()
{
    {
        // The game thread itself never touches m_thread, which the thread that starts it writes.
        auto lock = m_monitor.Lock();
        if (std::this_thread::get_id() == m_threadId)
            return;
    }
    if (m_thread.joinable())
        m_thread.join();
    auto lock = m_monitor.Lock();
    m_threadId = std::thread::id();
}

int CGamePacing::SetGamePaused(bool pause)
{
    {
        auto lock = m_monitor.Lock();
        if (m_paused == pause)
            return 0;
        m_paused = pause;
    }
    m_resync = true;
    m_monitor.NotifyAll();
    return 1;
}

bool CGamePacing::IsGamePaused()
{
    if (m_hooks.IsNetworkGame())
        return m_hooks.IsSessionPaused();
    return IsPauseSet();
}

// ---- rates ------------------------------------------------------------------------------------

void CGamePacing::RecomputeTickPeriod()
{
    uint32_t rate = m_gameRate.load();
    m_tickPeriod = kNsPerSecond / rate;
    m_lookAhead = int32_t(double(rate) * 0.05 * m_hooks.SessionLatency());
}

void CGamePacing::SetGameRate(uint32_t rate)
{
    if (rate == 0)
        return;
    m_gameRate = rate;
    RecomputeTickPeriod();
    m_resync = true;
}

void CGamePacing::SetGraphRates(uint32_t rate, uint32_t minimumRate)
{
    if (rate == 0 || minimumRate == 0)
        return;
    m_graphRate = rate;
    m_graphMinRate = minimumRate;
    m_framePeriod = kNsPerSecond / rate;
    m_longestFrame = kNsPerSecond / minimumRate;
}

void CGamePacing::SetFrameLockstep(bool on) { m_longestFrame = on ? 0 : kNsPerSecond / m_graphMinRate.load(); }

uint64_t CGamePacing::AdjustTickPeriod(int32_t deltaPerMille, int32_t limitPerMille)
{
    int64_t period = int64_t(m_tickPeriod.load());
    int64_t adjusted = period + period * deltaPerMille / 1000;
    uint64_t rate = m_gameRate.load();
    // Nanoseconds per tick at the nominal rate scaled by 1000 / (1000 +- limit).
    uint64_t scaled = kNsPerSecond * 1000;
    uint64_t low = scaled / (uint64_t(1000 + limitPerMille) * rate);
    uint64_t highDivisor = uint64_t(int64_t(1000) - limitPerMille) * rate;
    uint64_t high = highDivisor == 0 || limitPerMille >= 1000 ? ~uint64_t(0) : scaled / highDivisor;
    uint64_t result = adjusted < 0 ? 0 : uint64_t(adjusted);
    if (result < low)
        result = low;
    if (result > high)
        result = high;
    m_tickPeriod = result;
    return result;
}

int64_t CGamePacing::TicksBehind() const
{
    const uint64_t now = m_clock.NowNs();
    const uint64_t next = m_nextTickTime.load();
    const uint64_t period = m_tickPeriod.load();
    return now > next && period != 0 ? static_cast<int64_t>((now - next) / period) : 0;
}

bool CGamePacing::ConsoleGameRate(int64_t value)
{
    if (!InRange(value))
        return false;
    SetGameRate(uint32_t(value));
    return true;
}

bool CGamePacing::ConsoleGraphRate(int64_t value)
{
    if (!InRange(value))
        return false;
    SetGraphRates(uint32_t(value), m_graphMinRate.load());
    return true;
}

bool CGamePacing::ConsoleGraphMinRate(int64_t value)
{
    if (!InRange(value))
        return false;
    SetGraphRates(m_graphRate.load(), uint32_t(value));
    return true;
}

// ---- the frame loop (main thread) -------------------------------------------------------------

void CGamePacing::RunRenderLoop()
{
    m_renderLoopRunning = true;
    for (;;) {
        bool quit = !m_hooks.DispatchMessages();
        {
            auto lock = m_monitor.Lock();
            quit = quit || m_quit;
        }
        if (quit)
            break;
        AcquireFrame();
        uint64_t frameStart = m_clock.NowNs();
        m_frameStart = frameStart;
        m_hooks.RunInterfaceFrame();
        bool network = m_hooks.IsNetworkGame();
        if (!network)
            m_hooks.NetworkTick();
        m_hooks.SmoothCamera();
        m_hooks.DrawFrame();
        {
            auto lock = m_monitor.Lock();
            bool soundHere = m_stop || m_paused;
            lock.unlock();
            if (soundHere)
                m_hooks.UpdateAmbientSounds();
        }
        uint64_t rememberedTick = m_nextTickTime.load();
        {
            auto lock = m_monitor.Lock();
            ++m_frameCounter;
        }
        ReleaseFrame();

        int64_t sleepMs = MsUntil(frameStart + m_framePeriod.load(), m_clock.NowNs());
        m_clock.SleepForMs(sleepMs);

        if (m_longestFrame.load() == 0) {
            // Lockstep: each frame waits for one batch of ticks.
            while (m_threadRunning.load() && !IsStopped() && m_nextTickTime.load() == rememberedTick)
                m_clock.SleepForMs(0);
        }
    }
    m_renderLoopRunning = false;
    StopAndWait();
}

// ---- the game thread --------------------------------------------------------------------------

void CGamePacing::GameThreadMain()
{
    m_nextTickTime = m_clock.NowNs();
    RecomputeTickPeriod();
    m_resync = true;

    bool frameOverdue = false; // the last batch ended behind time because its frame ran out
    int32_t lastFrame = 0;
    for (;;) {
        {
            auto lock = m_monitor.Lock();
            m_monitor.Wait(lock, [&] { return !m_paused || m_stop; });
            if (m_stop)
                break;
            // A batch cut short by the longest frame lets one frame run before the ticks still
            // due, so catching up never starves the drawing.
            m_monitor.Wait(lock, [&] {
                return m_stop || (m_frameSemaphore > 0 &&
                                  (!frameOverdue || !m_renderLoopRunning.load() || m_frameCounter.load() != lastFrame));
            });
            if (m_stop)
                break;
            --m_frameSemaphore;
        }

        uint64_t rememberedFrameStart = 0;
        for (;;) {
            bool network = m_hooks.IsNetworkGame();
            if (m_resync.exchange(false) || !network)
                m_nextTickTime = m_clock.NowNs();
            m_hooks.RunScheduledCommands();
            if (network)
                m_hooks.NetworkTick();
            m_hooks.UpdateAmbientSounds();
            m_hooks.StepCamera();
            if (!network)
                m_hooks.GameStep();
            else if (uint32_t(m_lookAhead.load()) + m_hooks.SessionAllowedTick() > m_gameThreadTick.load() &&
                     !m_hooks.IsSessionPaused())
                m_hooks.GameStep();
            m_nextTickTime += m_tickPeriod.load();
            ++m_gameThreadTick;

            uint64_t now = m_clock.NowNs();
            int64_t remaining = MsUntil(m_nextTickTime.load(), now);
            rememberedFrameStart = m_frameStart.load();
            frameOverdue = false;
            lastFrame = m_frameCounter.load();
            if (remaining >= 0)
                break;
            uint64_t longest = m_longestFrame.load();
            if (longest == 0)
                break;
            if (now > rememberedFrameStart + longest) {
                frameOverdue = true;
                break;
            }
            auto lock = m_monitor.Lock();
            if (m_stop || m_paused)
                break;
        }

        if (IsStopped()) {
            ReleaseFrame();
            break;
        }
        ReleaseFrame();

        int64_t remaining = MsUntil(m_nextTickTime.load(), m_clock.NowNs());
        if (remaining > 0 && !m_resync.load()) {
            auto lock = m_monitor.Lock();
            m_monitor.WaitForMs(lock, remaining, [&] { return m_stop; });
        } else if (!IsPauseSet()) {
            m_clock.SleepForMs(0);
        }

        if (m_longestFrame.load() == 0) {
            // Lockstep: each batch waits for one frame.
            while (!IsStopped() && m_frameStart.load() == rememberedFrameStart)
                m_clock.SleepForMs(0);
        }
    }
    m_threadRunning = false;
}
