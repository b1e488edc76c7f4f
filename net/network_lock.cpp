/*
 * A short-lived mutex guards owner and depth; the lock itself is held while the depth is above 0,
 * and other threads sleep until it returns to 0.
 */
#include "net/network_lock.h"

void CNetworkLock::Acquire()
{
    std::unique_lock<std::mutex> lock(m_guard);
    const std::thread::id me = std::this_thread::get_id();
    if (m_depth > 0 && m_owner == me) {
        ++m_depth;
        return;
    }
    // Sleeping gives m_guard back, so the owner can still get into Release.
    m_free.wait(lock, [&] { return m_depth == 0; });
    m_owner = me;
    m_depth = 1;
}

void CNetworkLock::Release()
{
    std::unique_lock<std::mutex> lock(m_guard);
    if (m_depth <= 0 || m_owner != std::this_thread::get_id())
        return; // not held by this thread: a programming error, ignored rather than corrupting the depth
    if (--m_depth == 0) {
        // Unlocked first, so the woken thread need not wait for m_guard again.
        lock.unlock();
        m_free.notify_one();
    }
}

bool CNetworkLock::IsHeldByMe()
{
    std::lock_guard<std::mutex> lock(m_guard);
    return m_depth > 0 && m_owner == std::this_thread::get_id();
}

int32_t CNetworkLock::Depth()
{
    std::lock_guard<std::mutex> lock(m_guard);
    return m_depth;
}
