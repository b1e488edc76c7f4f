#include "platform/file/disk_commits.h"

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace platform {

CDiskCommits::~CDiskCommits()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void CDiskCommits::Commit(CNativeFile& file, std::string temp, std::string target, std::string tag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(SJob{std::move(file), std::move(temp), std::move(target), std::move(tag)});
    if (!m_worker.joinable())
        m_worker = std::thread([this] { Run(); });
    m_wake.notify_all();
}

bool CDiskCommits::HasUnsettled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_queue.empty() || !m_finished.empty();
}

std::vector<CDiskCommits::SFinished> CDiskCommits::Settle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty(); });
    return std::exchange(m_finished, {});
}

void CDiskCommits::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The queue is worked off before the end, so that no written file is dropped.
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        SJob& job = m_queue.front();
        lock.unlock();
        const bool synced = job.file.Sync();
        const bool closed = job.file.Close();
        // Plain system calls: the folder listings the lookups cache see the change by the folders'
        // modification times, and nothing here outlives the program's other parts.
        const std::string temp = NativePath(job.temp.c_str()), target = NativePath(job.target.c_str());
        const bool good = synced && closed && std::rename(temp.c_str(), target.c_str()) == 0;
        if (!good)
            ::unlink(temp.c_str());
        lock.lock();
        m_finished.push_back(SFinished{std::move(job.tag), good});
        m_queue.pop_front();
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

} // namespace platform
