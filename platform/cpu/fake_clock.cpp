#include "platform/cpu/fake_clock.h"

#include "platform/threads/monitor.h"

#include <algorithm>
#include <chrono>
#include <thread>

CFakeClock::~CFakeClock() = default;

uint64_t CFakeClock::NowNs() const
{
    std::lock_guard lock(m_stateMutex);
    return m_now;
}

void CFakeClock::Register(SWaiter* w)
{
    w->woken = w->deadline <= m_now;
    m_waiters.push_back(w);
    m_stateChanged.notify_all();
}

void CFakeClock::Unregister(SWaiter* w)
{
    m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), w));
    m_stateChanged.notify_all();
}

void CFakeClock::SleepUntilNs(uint64_t deadlineNs)
{
    std::unique_lock lock(m_stateMutex);
    if (deadlineNs <= m_now) {
        lock.unlock();
        std::this_thread::yield();
        return;
    }
    SWaiter w{nullptr, deadlineNs, false};
    Register(&w);
    m_stateChanged.wait(lock, [&] { return m_now >= deadlineNs; });
    Unregister(&w);
}

void CFakeClock::BlockOn(CMonitor& monitor, std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                         uint64_t deadlineNs)
{
    SWaiter w{&monitor, deadlineNs, false};
    {
        std::lock_guard state(m_stateMutex);
        Register(&w);
    }
    // Return only once the record says so, so that spurious wake-ups do not end the block. A
    // notification sent without the monitor's lock can mark the record just before this thread
    // starts waiting and then miss it; the short real-time wait picks such a mark up.
    for (;;) {
        {
            std::lock_guard state(m_stateMutex);
            if (w.woken)
                break;
        }
        cv.wait_for(lock, std::chrono::milliseconds(1));
    }
    std::lock_guard state(m_stateMutex);
    Unregister(&w);
}

void CFakeClock::Attach(CMonitor& monitor)
{
    std::lock_guard lock(m_attachMutex);
    m_monitors.push_back(&monitor);
}

void CFakeClock::Detach(CMonitor& monitor)
{
    std::lock_guard lock(m_attachMutex);
    m_monitors.erase(std::find(m_monitors.begin(), m_monitors.end(), &monitor));
}

void CFakeClock::Notified(CMonitor& monitor)
{
    std::lock_guard lock(m_stateMutex);
    for (SWaiter* w : m_waiters) {
        if (w->monitor == &monitor)
            w->woken = true;
    }
    m_stateChanged.notify_all();
}

void CFakeClock::WakeMonitors()
{
    // Taking each monitor's lock before notifying means a waiter that read the old time under
    // that lock is already inside its wait and cannot miss the wake-up.
    std::lock_guard lock(m_attachMutex);
    for (CMonitor* monitor : m_monitors) {
        std::lock_guard monitorLock(monitor->m_mutex);
        monitor->m_cv.notify_all();
    }
}

void CFakeClock::AdvanceToNs(uint64_t t)
{
    {
        std::lock_guard lock(m_stateMutex);
        if (t <= m_now)
            return;
        m_now = t;
        for (SWaiter* w : m_waiters) {
            if (w->deadline <= m_now)
                w->woken = true;
        }
        m_stateChanged.notify_all();
    }
    WakeMonitors();
}

void CFakeClock::AdvanceNs(uint64_t ns) { AdvanceToNs(NowNs() + ns); }

bool CFakeClock::AdvanceToNextDeadline()
{
    uint64_t deadline;
    if (!NextDeadline(&deadline))
        return false;
    AdvanceToNs(deadline);
    return true;
}

size_t CFakeClock::BlockedCount() const
{
    std::lock_guard lock(m_stateMutex);
    return size_t(std::count_if(m_waiters.begin(), m_waiters.end(), [](const SWaiter* w) { return !w->woken; }));
}

bool CFakeClock::NextDeadline(uint64_t* deadlineNs) const
{
    std::lock_guard lock(m_stateMutex);
    bool found = false;
    for (const SWaiter* w : m_waiters) {
        if (!w->woken && w->deadline != kNoDeadline && (!found || w->deadline < *deadlineNs)) {
            *deadlineNs = w->deadline;
            found = true;
        }
    }
    return found;
}

bool CFakeClock::WaitForBlocked(size_t n, int64_t timeoutMs) const
{
    std::unique_lock lock(m_stateMutex);
    return m_stateChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return size_t(std::count_if(m_waiters.begin(), m_waiters.end(), [](const SWaiter* w) { return !w->woken; })) >=
               n;
    });
}
