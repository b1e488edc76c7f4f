#pragma once
// The network lock: one re-entrant lock per session that serialises everything touching the
// session's shared state: the transport's message handler, the send thread, the network tick and
// the session operations. The thread that holds it may take it again; each take is paired with
// one release on the same thread, and the lock is free again when the depth returns to 0. Waits
// have no time limit.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CNetworkLock {
public:
    void Acquire();
    void Release();
    // Whether the calling thread holds the lock.
    bool IsHeldByMe();
    int32_t Depth();

private:
    std::mutex m_guard;
    std::condition_variable m_free;
    std::thread::id m_owner;
    int32_t m_depth = 0;
};

// Holds the lock for a scope.
class CNetworkLockScope {
public:
    explicit CNetworkLockScope(CNetworkLock& lock) : m_lock(lock) { m_lock.Acquire(); }
    ~CNetworkLockScope() { m_lock.Release(); }
    CNetworkLockScope(const CNetworkLockScope&) = delete;
    CNetworkLockScope& operator=(const CNetworkLockScope&) = delete;

private:
    CNetworkLock& m_lock;
};
