// The stored lobby servers: names and addresses with quotes and percent signs come back as they
// were saved, bare tokens are read too, an empty field does not end the list, the list box shows
// the choose-fastest line first, and a stored text of any shape reads without harm.
#include "lobby/lobby_service.h"
#include "platform/settings/settings.h"
#include "screens/lobby/server_list.h"
#include "support/fuzz.h"
#include "tests/ui/controls_fixture.h"
#include "ui/controls/list_box.h"

#include <gtest/gtest.h>

namespace server_list_test {
namespace {

SLobbyServer Server(const char16_t* name, const char16_t* address)
{
    SLobbyServer server;
    server.name = CRefWString(name);
    server.address = CRefWString(address);
    return server;
}

TEST(LobbyServerListTest, TextsReadBackAsTheyWereSaved)
{
    const std::vector<SLobbyServer> servers = {Server(u"Home \"best\" 100%", u"lobby.example"),
                                               Server(u"Second", u"10.0.0.2")};
    const std::string text = FormatServerList(servers);
    EXPECT_EQ(text, "\"Home %22best%22 100%25\"\"lobby.example\"\"Second\"\"10.0.0.2\"");
    const std::vector<SLobbyServer> back = ParseServerList(text);
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].name, servers[i].name);
        EXPECT_EQ(back[i].address, servers[i].address);
    }
    EXPECT_EQ(back[0].displayLine, u"<t1=0l><t2=50%l>Home \"best\" 100%<t+>lobby.example");
}

TEST(LobbyServerListTest, BareTokensAndEmptyFieldsRead)
{
    using namespace std::string_literals;
    struct SCase {
        std::string text;
        std::vector<std::pair<std::u16string, std::u16string>> servers;
    };
    const SCase cases[] = {
        {"Home localhost", {{u"Home", u"localhost"}}},
        {"\"\"\"a\" \"B\"\tb\n", {{u"", u"a"}, {u"B", u"b"}}}, // an empty name does not end the list
        {"\"<red>\"\"x\"\0\"ignored\""s, {{u"<red>", u"x"}}},  // the text ends at its zero byte
        {"  ", {}},
        {"\"%4\"", {{u"%4", u""}}}, // a percent sign without two digits stays
        {"\"ab%00cd\" \"x%00\" \"next\" y", {{u"ab", u"x"}, {u"next", u"y"}}}, // a field ends at a decoded zero
    };
    for (const SCase& c : cases) {
        const std::vector<SLobbyServer> servers = ParseServerList(c.text);
        ASSERT_EQ(servers.size(), c.servers.size()) << c.text;
        for (size_t i = 0; i < servers.size(); ++i) {
            EXPECT_EQ(servers[i].name, c.servers[i].first.c_str()) << c.text;
            EXPECT_EQ(servers[i].address, c.servers[i].second.c_str()) << c.text;
        }
    }
    EXPECT_EQ(ParseServerList("\"<b>\" x")[0].displayLine, u"<t1=0l><t2=50%l><<>b><t+>x") << "no markup";
}

class LobbyServerSettingTest : public controlsfixture::ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        Settings().UseMemory();
    }
    void TearDown() override
    {
        Settings().UseMemory();
        ControlsTest::TearDown();
    }
};

TEST_F(LobbyServerSettingTest, TheListBoxShowsTheFastestLineFirst)
{
    TRefPtr<CListBox> box = TRefPtr<CListBox>::Adopt(new CListBox);
    ASSERT_TRUE(box->Create(0x1111, {0, 0, 300, 200}, dialog.Get(), 1051, nullptr));
    std::vector<SLobbyServer> servers;
    EXPECT_EQ(LoadServerList(&servers, box.Get()), 0) << "nothing stored";
    EXPECT_EQ(box->GetCount(), 0);
    SaveServerList({Server(u"One", u"one.example")});
    EXPECT_EQ(LoadServerList(&servers, box.Get()), 1);
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(box->GetCount(), 2);
    // A value of another type or under two bytes counts as missing.
    Settings().Section(CLobbyService::kSettingsKey).User().SetDword(LobbyServerList::kValue, 7);
    box->ResetContent();
    EXPECT_EQ(LoadServerList(&servers, box.Get()), 0);
    EXPECT_TRUE(servers.empty());
}

TEST(LobbyServerListFuzzTest, AnyStoredTextReadsWithoutHarm)
{
    const std::string seed = FormatServerList({Server(u"Home \"q\" %", u"lobby.example"), Server(u"B", u"b")});
    testsupport::FuzzReader({testsupport::Bytes(seed.begin(), seed.end()),
                             testsupport::Bytes({'a', ' ', '"', '%', '2'})},
                            3000, [](const uint8_t* data, size_t size) {
                                const auto servers = ParseServerList(std::string_view(reinterpret_cast<const char*>(data), size));
                                ASSERT_LE(servers.size(), LobbyServerList::kMaxServers);
                                // What was read is saved and read back as as many servers.
                                ASSERT_EQ(ParseServerList(FormatServerList(servers)).size(), servers.size());
                            });
}

} // namespace
} // namespace server_list_test
