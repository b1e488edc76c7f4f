#include "platform/process/process.h"
#include "platform/process/quit_signals.h"

#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <csignal>

using testsupport::ReadTextFile;
using testsupport::TempDir;

namespace {

TEST(ProcessTest, StartsAProgramWithItsArgumentsAsWords)
{
    TempDir dir;
    const std::string out = dir.File("args.txt");
    CChildProcess child;
    ASSERT_TRUE(
        child.Start("/bin/sh", {"-c", "printf '%s|' \"$@\" > \"$0\"; exit 7", out, "two words", "\"quoted\"", ""}));
    EXPECT_TRUE(child.IsStarted());
    EXPECT_EQ(child.Wait(), 7);
    EXPECT_EQ(ReadTextFile(out), "two words|\"quoted\"||");
    EXPECT_EQ(child.Wait(), -1) << "nothing left to wait for";
}

TEST(ProcessTest, AStoppedProgramEndsOnTheRequestAndIsCollected)
{
    CChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "trap 'exit 3' TERM; while :; do sleep 0.05; done"}));
    child.Stop();
    // Its own handler ends it (3), or the default action if the request came before the trap.
    const int code = child.Wait();
    EXPECT_TRUE(code == 3 || code == 128 + SIGTERM) << code;
    child.Stop(); // collected: no signal goes anywhere
    EXPECT_EQ(child.Wait(), -1);
}

TEST(ProcessTest, MissingProgramDoesNotStart)
{
    CChildProcess child;
    EXPECT_FALSE(child.Start("/nonexistent/Setup", {}));
    EXPECT_FALSE(child.IsStarted());
}

TEST(ProcessTest, SingleInstanceLockIsExclusivePerName)
{
    TempDir dir;
    const std::string folder = dir.Path().string();
    CSingleInstanceLock first, second, other;
    ASSERT_TRUE(first.Acquire("Halcyra", folder));
    EXPECT_FALSE(second.Acquire("Halcyra", folder));
    EXPECT_TRUE(other.Acquire("Other", folder));

    // A started program does not inherit the lock: it goes when this holder lets go.
    CChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "exit 0"}));
    EXPECT_EQ(child.Wait(), 0);
    first.Release();
    EXPECT_TRUE(second.Acquire("Halcyra", folder));

    // Names that are not plain file names stay inside the folder.
    CSingleInstanceLock odd;
    EXPECT_TRUE(odd.Acquire("../Hal/cyra", folder));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / ".._Hal_cyra.lock"));
}

TEST(ProcessTest, ProgramPathNamesThisTestProgram)
{
    std::string path = ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_EQ(ProgramFolder() + "test_platform", path);
}

} // namespace

// The first SIGINT or SIGTERM is only noted, for the frame loop to quit; a second one ends the
// process with the signal's own action.
TEST(QuitSignalsTest, TheFirstSignalIsNotedTheSecondEndsTheProcess)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        InstallQuitSignals();
        EXPECT_EQ(QuitSignal(), 0);
        std::raise(signal);
        EXPECT_EQ(QuitSignal(), signal);
        EXPECT_EXIT(std::raise(signal), ::testing::KilledBySignal(signal), "");
        RemoveQuitSignals();
        EXPECT_EQ(QuitSignal(), 0);
    }
}
