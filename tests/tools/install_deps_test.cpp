// The install script's wait for a package lock that another install holds: apt-get is replaced
// by a script on the PATH that reports a held lock a number of times before it succeeds.

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

struct SFakeAptGet {
    testsupport::TempDir dir;
    // The fake fails `lockedCalls` times with a lock message (or with `otherError`), then succeeds.
    SFakeAptGet(int lockedCalls, bool otherError = false)
    {
        std::ofstream script(dir.File("apt-get"));
        script << "#!/bin/sh\n"
               << "n=$(cat '" << dir.File("calls") << "' 2>/dev/null || echo 0)\n"
               << "n=$((n + 1)); echo $n > '" << dir.File("calls") << "'\n"
               << "if [ $n -le " << lockedCalls << " ]; then\n"
               << (otherError
                       ? "  echo 'E: Unable to locate package nothing' >&2\n"
                       : "  echo 'E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 7' >&2\n")
               << "  exit 100\nfi\nexit 0\n";
        script.close();
        std::system(("chmod +x '" + dir.File("apt-get") + "'").c_str());
    }
    // apt_get's exit status.
    int Run(int limitSeconds)
    {
        const std::string command = "PATH='" + dir.Path().string() +
                                    "':$PATH APT_WAIT_STEP=0 APT_WAIT_SECONDS=" + std::to_string(limitSeconds) +
                                    " bash -c 'source \"" TORVANE_SOURCE_DIR
                                    "/tools/apt_wait.sh\" && apt_get install -y nothing' 2>/dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Calls()
    {
        std::ifstream in(dir.File("calls"));
        int n = 0;
        in >> n;
        return n;
    }
};

TEST(InstallDeps, WaitsWhileAnotherInstallHoldsTheLock)
{
    SFakeAptGet apt(3);
    EXPECT_EQ(apt.Run(60), 0);
    EXPECT_EQ(apt.Calls(), 4);
}

TEST(InstallDeps, OtherFailuresEndAtOnce)
{
    SFakeAptGet apt(5, true);
    EXPECT_EQ(apt.Run(60), 100);
    EXPECT_EQ(apt.Calls(), 1);
}

TEST(InstallDeps, TheWaitIsBounded)
{
    SFakeAptGet apt(1000);
    // A limit of 0 gives up at the first held lock.
    EXPECT_EQ(apt.Run(0), 100);
    EXPECT_EQ(apt.Calls(), 1);
}

} // namespace
