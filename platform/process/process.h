#pragma once
// Processes: starting a sibling program, the single-instance lock and the program's own path.

#include <string>
#include <vector>

// A started program. Dropping the handle does not stop or wait for the program.
class CChildProcess {
public:
    CChildProcess() = default;
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts the program at path with the arguments (each passed as one word, no shell). It
    // inherits the environment and the standard streams. Returns false when it could not start.
    bool Start(const std::string& path, const std::vector<std::string>& args);
    bool IsStarted() const { return m_pid > 0; }
    // Waits for the program to end: its exit code, or 128 + the signal that ended it; -1 when
    // nothing was started.
    int Wait();
    // Asks the program to end (SIGTERM); Wait then collects it.
    void Stop();

private:
    int m_pid = 0;
};

// The single-instance lock: an exclusive lock on a file named after the lock name, held while the
// object lives (or until Release). The lock goes with the process, also when it crashes, and is
// not passed on to programs it starts.
class CSingleInstanceLock {
public:
    CSingleInstanceLock() = default;
    ~CSingleInstanceLock();
    CSingleInstanceLock(const CSingleInstanceLock&) = delete;
    CSingleInstanceLock& operator=(const CSingleInstanceLock&) = delete;

    // Takes the lock "<folder>/<name>.lock" (characters other than letters, digits, '.', '_' and
    // '-' in the name become '_'). The folder defaults to DefaultLockFolder(). Returns false when
    // another holder has it or the file cannot be made.
    bool Acquire(const std::string& name, const std::string& folder = std::string());
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// $XDG_RUNTIME_DIR (one per user session), else /tmp/torvane-<user id>.
std::string DefaultLockFolder();

// The full path of the running program's file ("" when it cannot be read).
std::string ProgramPath();
// The folder of the running program, with a trailing '/'.
std::string ProgramFolder();
