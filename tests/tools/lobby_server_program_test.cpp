// The test lobby server as a program: it listens, writes its certificate, lets a client make an
// account and log in over TLS, and ends on SIGTERM; the sample data's machine settings store it
// as a lobby server and trust its certificate.
#include "core/io/files/file_system.h"
#include "lobby/lobby_fakes.h"
#include "platform/sockets/socket_pump.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <string>

// The caller's environment, handed on to the server process by posix_spawn.
extern char** environ;

namespace lobby_server_program_test {
namespace {

using namespace lobbytest;

// Checks the condition about every 20 ms for up to 60 seconds. It is tested before the deadline,
// so a condition that already holds succeeds even late. With a pump the waiting time is spent
// inside Pump, so that socket work goes on while the test waits; without one, poll on no
// descriptors is a plain sleep.
bool WaitFor(const std::function<bool()>& done, CSocketPump* pump = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (pump != nullptr)
            pump->Pump(20);
        else
            ::poll(nullptr, 0, 20);
    }
    return true;
}

TEST(LobbyServerProgram, ServesAClientAndEndsOnRequest)
{
    testsupport::TempDir dir;
    const std::string program = std::string(TORVANE_BUILD_DIR) + "/tools/lobby_server/lobby_server";
    const std::string certificate = dir.File("lobby.pem");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is the server's standard output. Sent to a file, it can be read again and again
    // while the server runs.
    posix_spawn_file_actions_addopen(&actions, 1, dir.File("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Port 0 leaves the choice of a free port to the system, so the real number has to be read
    // from the server's output below.
    std::vector<std::string> words = {program, "--port", "0", "--certificate", certificate};
    // These pointers lead into the strings of `words`, which must stay unchanged until posix_spawn
    // has returned. The array ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    const std::string head = "lobby_server: listening on port ";
    std::string out;
    // Waiting for the line end keeps a half-written port number from being read.
    ASSERT_TRUE(WaitFor([&] {
        out = testsupport::ReadTextFile(dir.File("out.txt"));
        return out.find('\n') != std::string::npos;
    }));
    // rfind with position 0 matches only at the very start of the output.
    ASSERT_EQ(out.rfind(head, 0), 0u) << out;
    const int port = std::stoi(out.substr(head.size()));
    EXPECT_NE(testsupport::ReadTextFile(certificate).find("BEGIN CERTIFICATE"), std::string::npos);
    // This file is what the client is given to trust, so it must hold the certificate without its
    // key.
    EXPECT_EQ(testsupport::ReadTextFile(certificate).find("PRIVATE KEY"), std::string::npos);

    {
        // The pump and the file system are declared before the client that uses them, so they are
        // destroyed after it. The block ends the client before the server is told to stop.
        CSocketPump pump;
        pump.SetTrustedCertificates(certificate);
        CFileSystem files;
        files.SetOutputPath(dir.File("out").c_str());
        SLobbyEnvironment environment;
        environment.sockets = &pump;
        environment.files = &files;
        CRecordingClient client(environment);
        Bytes info(16, 0);
        PutText(&info, "English");
        ASSERT_TRUE(client.Create(info.data(), uint32_t(info.size())));
        ASSERT_TRUE(client.Connect(u"localhost", port, u"Dee", u"pw"));
        ASSERT_TRUE(WaitFor([&] { return !client.log.empty(); }, &pump));
        // No account exists yet, so the first login is refused; creating one then gives the second
        // log entry, with result 0.
        EXPECT_EQ(client.log[0], "LoginResult 1 \"translateBNErrorNoSuchAccount\" \"\"");
        ASSERT_TRUE(client.SendCreate(u"Dee", u"pw", u"", 0xFFFFFFFFu, u"", -1, -1, u""));
        ASSERT_TRUE(WaitFor([&] { return client.GetState() == eLobbyReady; }, &pump));
        EXPECT_EQ(client.log[1].rfind("LoginResult 0 ", 0), 0u) << client.log[1];
    }

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Death by the signal itself would make WIFEXITED false, so this demands that the server
    // handles SIGTERM and exits by its own doing.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LobbyServerProgram, TheSampleSettingsStoreItAsALobbyServer)
{
    const std::string machine = testsupport::ReadTextFile(std::string(TORVANE_BUILD_DIR) + "/data/machine.reg");
    const std::string key = "[HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Torvane\\BaseGame\\Network\\Corvanet]\n";
    const size_t at = machine.find(key);
    ASSERT_NE(at, std::string::npos) << machine;
    const std::string section = machine.substr(at + key.size());
    // Without the escapes the value is two quoted strings in a row, "Test lobby" and "localhost".
    // The match at position 0 makes it the first entry under the key.
    EXPECT_EQ(section.rfind("\"AddressIP\"=\"\\\"Test lobby\\\"\\\"localhost\\\"\"\n", 0), 0u) << section;
    EXPECT_NE(
        section.find("\"TrustedCertificates\"=\"" + std::string(TORVANE_BUILD_DIR) + "/output/lobby_server.pem\""),
        std::string::npos)
        << section;
}

} // namespace
} // namespace lobby_server_program_test
