#pragma once
// CDiskCommits: the last part of writing a file, done on a worker thread. A file written under a
// temporary name beside its target reaches the disk (fsync), is closed and is renamed over the
// target there, so the thread that wrote it does not wait for the disk. The target keeps its old
// version until the rename, which follows only a good sync and close: after a crash, or when any
// of the three fails, the target is as it was and the temporary file is removed (or, after a
// crash, left beside the target). Commits finish in the order they were queued.
//
// Whoever queues commits reads the finished ones with Settle, which waits for any still queued:
// until then the target may still hold its old version.

#include "platform/file/native_file.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class CDiskCommits {
public:
    struct SFinished {
        std::string tag; // what Commit was given, for the caller
        bool good = false;
    };

    CDiskCommits() = default;
    CDiskCommits(const CDiskCommits&) = delete;
    CDiskCommits& operator=(const CDiskCommits&) = delete;
    // Finishes every queued commit first.
    ~CDiskCommits();

    // Queues the file open in `file` (left closed), written as `temp`, to replace `target`.
    void Commit(CNativeFile& file, std::string temp, std::string target, std::string tag);
    // True while a commit is queued or finished without being settled.
    bool HasUnsettled() const;
    // Waits until no commit is queued; the commits finished since the last call, in order.
    std::vector<SFinished> Settle();

private:
    struct SJob {
        CNativeFile file;
        std::string temp, target, tag;
    };
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // the worker: a job was queued, or the end
    std::condition_variable m_idle; // Settle: the queue ran empty
    std::deque<SJob> m_queue;       // the front is the job the worker is doing
    std::vector<SFinished> m_finished;
    bool m_stop = false;
    std::thread m_worker; // started by the first commit
};

} // namespace platform
