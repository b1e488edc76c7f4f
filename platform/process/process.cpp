/*
 * Wraps POSIX calls for child processes, a file lock and the program's own location. CChildProcess
 * holds a process id from Start until Wait has collected the child, and Stop in between just sends
 * a signal. CSingleInstanceLock holds an open descriptor instead, and closing it gives up the
 * lock.
 */
#include "platform/process/process.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool CChildProcess::Start(const std::string& path, const std::vector<std::string>& args)
{
    // A child not yet collected by Wait blocks a new start, since its id would be lost.
    if (m_pid > 0)
        return false;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    m_pid = pid;
    return true;
}

int CChildProcess::Wait()
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(m_pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    // Cleared even on failure: a collected id may be given to another process, which Stop must not
    // signal.
    m_pid = 0;
    if (r < 0)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child ended by SIGTERM (15) gives 143.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

void CChildProcess::Stop()
{
    // kill with 0 would signal the program's whole process group.
    if (m_pid > 0)
        kill(m_pid, SIGTERM);
}

CSingleInstanceLock::~CSingleInstanceLock() { Release(); }

bool CSingleInstanceLock::Acquire(const std::string& name, const std::string& folder)
{
    if (m_fd >= 0)
        return true;
    std::string dir = folder.empty() ? DefaultLockFolder() : folder;
    mkdir(dir.c_str(), 0700);
    std::string file = name;
    for (char& c : file) {
        // Replacing '/' keeps the file inside the folder. "my game/1" becomes "my_game_1", so both
        // names share one lock.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok)
            c = '_';
    }
    std::string path = dir + "/" + file + ".lock";
    // Close-on-exec: a program started from here must not keep holding the lock.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CSingleInstanceLock::Release()
{
    if (m_fd < 0)
        return;
    // The file stays: removing it would let a third process lock a new file while a second
    // one still waits on the old one.
    close(m_fd);
    m_fd = -1;
}

std::string DefaultLockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return runtime;
    return "/tmp/torvane-" + std::to_string(getuid());
}

std::string ProgramPath()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // A full buffer may mean a cut path, so it counts as unreadable.
    if (n <= 0 || size_t(n) >= sizeof buf)
        return std::string();
    return std::string(buf, size_t(n));
}

std::string ProgramFolder()
{
    std::string path = ProgramPath();
    // "/opt/app/game" gives "/opt/app/"; without a '/', npos + 1 is 0 and the result is empty.
    return path.substr(0, path.rfind('/') + 1);
}
