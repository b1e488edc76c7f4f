/*
 * Crashes child processes on purpose and reads the reports they leave behind. RunChild forks,
 * installs the handler in the child alone and hands back the wait status, so the test process
 * survives each fault. The report is then read from a file named after the host in the test's own
 * temporary folder, where a second crash appends to the first. The mapping from signals to codes
 * and names is checked directly, without a child.
 */
#include "platform/crash/crash_handler.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// The folder the handler writes its reports to, with the slash the handler expects.
struct SCrashDir {
    // Must stay declared before dir: members are initialised in order of declaration, and dir is
    // built from this folder's path.
    testsupport::TempDir folder;
    std::string dir = folder.Path().string() + "/";
};

// The volatile pointer makes the compiler keep the write, and noinline keeps this function as a
// frame of its own in the call stack.
__attribute__((noinline)) void FaultOnPurpose(volatile int* p) { *p = 1; }

__attribute__((noinline)) void CallsTheFault(volatile int* p)
{
    FaultOnPurpose(p);
    // Work after the call keeps it from becoming a tail jump, which would drop this function's
    // frame from the reported stack.
    asm volatile("" ::: "memory");
}

// Runs body in a child with the handler installed; returns the child's wait status.
template <class Body>
int RunChild(const std::string& dir, Body body)
{
    // The child gets 0 here and never returns from this function: either a signal ends it inside
    // body, or _exit ends it with status 0, without running the exit handlers it inherited from
    // the test process.
    pid_t pid = fork();
    if (pid == 0) {
        InstallCrashHandler(dir);
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(CrashHandlerTest, FaultsAppendReportsAndEndTheProcessAsTheSignalWould)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps its own fault handler";
#endif
    SCrashDir d;
    int status = RunChild(d.dir, [] { CallsTheFault(nullptr); });
    // The handler has to let the signal kill the process after reporting. A handler that called
    // exit instead would fail here, since the parent would see a normal end.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    status = RunChild(d.dir, [] { std::abort(); });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    char host[256] = {};
    // One byte less than the buffer is offered, so the last zero stays and the name is terminated
    // even if it had to be cut.
    gethostname(host, sizeof(host) - 1);
    std::string report = testsupport::ReadTextFile(d.dir + host + ".err");
    ASSERT_FALSE(report.empty());
    // Two processes crashed: two headers, reports accumulate.
    EXPECT_EQ(Count(report, std::string(66, '*') + "\r\n"), 2u);
    EXPECT_NE(report.find("Unhandled Exception\r\n  Code: c0000005\r\n"
                          "  Description: EXCEPTION_ACCESS_VIOLATION\r\n"
                          "Exception address: 0x0000000000000000\r\n"),
              std::string::npos)
        << report;
    // The abort code has no name, so the report says so in place of a description; CrashCodeName
    // returns null for the same code in the mapping test below.
    EXPECT_NE(report.find("  Code: 40000015\r\n  Description unavailable\r\n"), std::string::npos);
    EXPECT_NE(report.find("Registers: RAX = 0x"), std::string::npos);
    EXPECT_NE(report.find("Registers: RIP = 0x"), std::string::npos);
    EXPECT_NE(report.find("\r\nCall stack:\r\n" + std::string(66, '-') + "\r\n"), std::string::npos);
    // The test program's frames print its module line once, then addresses.
    size_t first = report.find("Module: ");
    ASSERT_NE(first, std::string::npos);
    size_t end = report.find("\r\n", first);
    std::string moduleLine = report.substr(first, end - first);
    EXPECT_NE(moduleLine.find("test_platform"), std::string::npos) << moduleLine;
    size_t nextModule = report.find("Module: ", end);
    size_t addresses = 0;
    // Counts address lines between the first module line and the next. Searching from end includes
    // the line right after the module line, whose leading line break is the one found there.
    // Without another module line, nextModule is npos, the largest size_t, and the count runs to
    // the end of the report.
    for (size_t p = report.find("\r\n0x", end); p != std::string::npos && p < nextModule;
         p = report.find("\r\n0x", p + 1))
        ++addresses;
    EXPECT_GE(addresses, 2u) << "consecutive frames of one module share one module line\n" << report;
}

TEST(CrashHandlerTest, BadFramePointerEndsTheStackWalk)
{
    SCrashDir d;
    int status = RunChild(d.dir, [] {
        // A misaligned pointer, an aligned one in low memory and null. Each walk has to write its
        // heading and stop without faulting, so the child exits with 0 and the report holds three
        // headings but no module line.
        for (uintptr_t fp : {uintptr_t(0x1003), uintptr_t(0x1000), uintptr_t(0)})
            CrashWriteStack(fp, 0);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    char host[256] = {};
    gethostname(host, sizeof(host) - 1);
    std::string report = testsupport::ReadTextFile(d.dir + host + ".err");
    EXPECT_EQ(Count(report, "Call stack:"), 3u);
    EXPECT_EQ(Count(report, "Module: "), 0u);
}

TEST(CrashHandlerTest, SignalsMapToTheirCodes)
{
    struct SCase {
        int signal, code;
        uint32_t expected;
        const char* name;
    };
    // The signal alone does not decide: SIGFPE gives 0xC0000094 for an integer division and
    // 0xC000008E for a floating-point one, so the signal's detail code is part of each case.
    const SCase cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGFPE, FPE_INTDIV, 0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTDIV, 0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {SIGILL, ILL_ILLOPC, 0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {SIGILL, ILL_PRVOPC, 0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
        {SIGBUS, BUS_ADRALN, 0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {SIGTRAP, TRAP_BRKPT, 0x80000003, "EXCEPTION_BREAKPOINT"},
        {SIGTRAP, TRAP_TRACE, 0x80000004, "EXCEPTION_SINGLE_STEP"},
        {SIGABRT, 0, 0x40000015, nullptr},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CrashCodeForSignal(c.signal, c.code), c.expected) << c.signal;
        const char* name = CrashCodeName(c.expected);
        // EXPECT_STREQ takes two null pointers as equal, which is how the nameless abort case
        // passes.
        EXPECT_STREQ(name, c.name);
    }
}

} // namespace
