// The network lock, and the waiting status the players see while the turns do not come.

#include "core/io/streams/memory_stream.h"
#include "core/text/translation.h"
#include "net_fixture.h"

#include <cstdlib>
#include <cstring>

#include <atomic>
#include <thread>

namespace wait_status_test {

using namespace nettest;

TEST(NetworkLockTest, ItIsFreeAgainAfterAsManyReleasesAsTakes)
{
    CNetworkLock lock;
    lock.Acquire();
    lock.Acquire();
    lock.Acquire();
    EXPECT_EQ(lock.Depth(), 3);
    std::atomic<bool> taken{false};
    std::thread other([&] {
        lock.Acquire();
        taken = true;
        lock.Release();
    });
    lock.Release();
    lock.Release();
    // Still held: the other thread waits (a wait without a time-out, so it cannot have got in).
    EXPECT_FALSE(taken.load());
    EXPECT_TRUE(lock.IsHeldByMe());
    lock.Release();
    other.join();
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(lock.Depth(), 0);
}

class WaitStatusTest : public NetTest {
protected:
    // The texts of the waiting status, loaded as a language file.
    void SetUp() override
    {
        const std::pair<std::string, std::string> texts[] = {
            {"translateWaitingForInitialisation_i", "start %d"},
            {"translateWaitingForPlayer_s_i", "late %X %s %d"},
            {"translateWaitingForCommands", "commands"},
        };
        std::string file("LAN\0", 4);
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                file.push_back(static_cast<char>(v >> (8 * i)));
        };
        u32(1); // narrow texts
        u32(3);
        for (const auto& [key, text] : texts) {
            u32(static_cast<uint32_t>(key.size()));
            file += key;
            u32(static_cast<uint32_t>(text.size()));
            file += text;
        }
        void* block = std::malloc(file.size());
        std::memcpy(block, file.data(), file.size());
        int length = static_cast<int>(file.size());
        {
            CMemoryStream stream(&block, &length, kStreamRead);
            ASSERT_EQ(LoadLanguageFile(stream), 1);
        }
        std::free(block);
    }
    void TearDown() override
    {
        NetTest::TearDown();
        Translations().Clear();
    }
};

TEST_F(WaitStatusTest, TheStartCountsDownFrom180SecondsAndThenFallsSilent)
{
    StartSession(2);
    peers[1]->stepping = false; // never heard: no turn is ever issued
    StartGame();
    Step();
    EXPECT_EQ(peers[0]->game.status, u"start 180");
    clock.AdvanceMs(61'000);
    Step();
    EXPECT_EQ(peers[0]->game.status, u"start 119");
    clock.AdvanceMs(119'000);
    Step();
    EXPECT_EQ(peers[0]->game.status, u"start 0");
    clock.AdvanceMs(2'000);
    Step();
    EXPECT_EQ(peers[0]->game.status, u"");
}

TEST_F(WaitStatusTest, TheHostNamesTheLatePlayerAndCountsDownFromTheStartOfTheWait)
{
    StartSession(3);
    StartGame();
    Steps(60);
    EXPECT_EQ(peers[0]->game.status, u"") << "no wait";
    peers[2]->stepping = false;
    Steps(40);
    const std::u16string late = peers[0]->game.status;
    ASSERT_EQ(late.rfind(u"late FF000002 Player2 ", 0), 0u) << std::string(late.begin(), late.end());
    clock.AdvanceMs(10'000);
    Steps(1);
    EXPECT_EQ(peers[0]->game.status, u"late FF000002 Player2 20");
    clock.AdvanceMs(25'000);
    Steps(1);
    EXPECT_EQ(peers[0]->game.status, u"late FF000002 Player2 0");
    // A client that waits long enough shows that it waits for commands.
    EXPECT_EQ(peers[1]->game.status, u"commands");
}

} // namespace wait_status_test
