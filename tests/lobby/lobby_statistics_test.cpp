// The ladder and user-information replies.
#include "core/app/system_services.h"
#include "core/io/files/file_system.h"
#include "core/text/translate_callback.h"
#include "lobby_fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace lobby_statistics_test {
namespace {

using namespace lobbytest;

// The login answer's name tables: table 1 (ladder numbers of user information) with three
// entries, table 3 (ladder names) with "Skirmish" at 0 and an empty entry at 1.
Bytes LoginWithLadders()
{
    Bytes p;
    PutU32(&p, 0);
    PutU32(&p, 0);
    PutText(&p, "");
    PutText(&p, "hi");
    p.insert(p.end(), 8, 0);
    for (int i = 0; i < 9; ++i)
        PutU32(&p, 0);
    for (uint8_t index : {0, 1, 2}) {
        p.push_back(index);
        PutText(&p, "L" + std::to_string(index));
    }
    p.push_back(0xFF);
    p.push_back(0xFF);
    p.push_back(0);
    PutText(&p, "Skirmish");
    p.push_back(1);
    PutText(&p, "");
    p.push_back(0xFF);
    p.push_back(1);
    PutText(&p, "Main");
    for (int banner = 0; banner < 2; ++banner) {
        PutU32(&p, 0);
        p.insert(p.end(), 16, 0);
    }
    return p;
}

// The local time text of 1 January 2000, noon UTC, worked out independently.
std::string NoonText()
{
    SSystemTime utc{};
    utc.year = 2000;
    utc.month = 1;
    utc.day = 1;
    utc.dayOfWeek = 6;
    utc.hour = 12;
    SSystemTime local{};
    EXPECT_EQ(UtcToLocalTime(utc, local), 1);
    char text[32];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u", unsigned(local.year), unsigned(local.month),
                  unsigned(local.day), unsigned(local.hour), unsigned(local.minute));
    return text;
}

std::string Utf8Of(const CRefWString& text) { return ToUtf8(text.GetText()); }

class LobbyStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.SetOutputPath(dir.Path().string().c_str());
        SLobbyEnvironment environment;
        environment.sockets = &sockets;
        environment.files = &files;
        client = std::make_unique<CRecordingClient>(environment);
        const Bytes login = LoginWithLadders();
        ASSERT_EQ(client->ReadLoginAnswer(login.data(), uint32_t(login.size())), 1);
        client->log.clear();
    }

    void Parse(const std::string& line)
    {
        CRefWString wide;
        CRefString(line.c_str()).ToWide(wide);
        client->ParseReply(wide.GetText(), 0);
    }

    testsupport::TempDir dir;
    CFileSystem files;
    CFakeSockets sockets;
    std::unique_ptr<CRecordingClient> client;
};

TEST_F(LobbyStatisticsTest, ALadderFillsItsRowsInRankOrder)
{
    Parse("/ladderm 0 \"Ann\" 36526.5 5 1 0 40 9 x y \"Bob\" 36526.5 2 3 1 -5 4 x y Cid 36526.5 0 0 0 0 0 x y");
    EXPECT_EQ(client->log, (std::vector<std::string>{"LadderReceived"}));
    EXPECT_EQ(client->GetLadderKind(), eLadderMonth);
    const SLobbyLadderRow* rows = client->LadderRows();
    EXPECT_EQ(Utf8Of(rows[0].name), "Ann");
    EXPECT_EQ(Utf8Of(rows[0].lastPlayed), NoonText());
    EXPECT_EQ((std::vector<int32_t>{rows[0].victories, rows[0].defeats, rows[0].disconnects, rows[0].points,
                                    rows[0].seventh}),
              (std::vector<int32_t>{5, 1, 0, 40, 9}));
    EXPECT_EQ(rows[1].points, 0); // never negative
    EXPECT_EQ(Utf8Of(rows[2].name), "Cid");
    for (int i = 3; i < kLobbyLadderRows; ++i)
        EXPECT_TRUE(rows[i].name.IsEmpty()) << i;

    // A ladder the name table does not have (or names with an empty entry) changes no row; the
    // kind is set and the event raised all the same.
    for (const char* line : {"/ladder 5 \"Zed\" 1 1 1 1 1 1 x y", "/ladder 1 \"Zed\" 1 1 1 1 1 1 x y",
                             "/ladderw -1 \"Zed\" 1 1 1 1 1 1 x y"}) {
        Parse(line);
        EXPECT_EQ(Utf8Of(client->LadderRows()[0].name), "Ann") << line;
    }
    EXPECT_EQ(client->GetLadderKind(), eLadderWeek);
    EXPECT_EQ(client->log.size(), 4u);

    // Rows past the tenth are read and dropped.
    std::string many = "/ladder 0";
    for (int i = 0; i < 12; ++i)
        many += " P" + std::to_string(i) + " 1 1 1 1 " + std::to_string(i) + " 1 x y";
    Parse(many);
    EXPECT_EQ(Utf8Of(client->LadderRows()[9].name), "P9");
    EXPECT_EQ(client->LadderRows()[9].points, 9);
}

TEST_F(LobbyStatisticsTest, UserInformationWithTwoLadders)
{
    std::string values;
    for (int i = 1; i <= 35; ++i)
        values += " " + std::to_string(i);
    Parse("/whois \"Ann\" 1 2 \"#Main\" \"a@b\" 4294967295 \"Town\" 30 1 \"hello\" 2 36526.5" + values + " 0 36526.5" +
          values + " 9");
    EXPECT_EQ(client->log, (std::vector<std::string>{"UserInfoReceived"}));
    const SLobbyUserInfo& info = client->UserInfo();
    EXPECT_EQ(Utf8Of(info.name), "Ann");
    EXPECT_EQ(Utf8Of(info.status), "translateOnChannel_s"); // the key's text, with "Main" for its %s
    EXPECT_EQ(Utf8Of(info.email), "a@b");
    EXPECT_EQ(info.icqNumber, 4294967295u);
    EXPECT_EQ(info.age, 30);
    EXPECT_EQ(info.gender, 1);
    EXPECT_EQ(Utf8Of(info.description), "hello");
    // The trailing 9 names no entry of table 1 (three entries): the list ends there.
    EXPECT_EQ(info.ladders, (std::vector<int32_t>{2, 0}));
    ASSERT_EQ(info.lastPlayed.size(), 2u);
    EXPECT_EQ(Utf8Of(info.lastPlayed[1]), NoonText());
    ASSERT_EQ(info.victories.size(), 10u);
    // Per period seven values: victories, defeats, disconnects, fourth, position, sixth, rank.
    EXPECT_EQ(info.victories[0], 1);
    EXPECT_EQ(info.defeats[0], 2);
    EXPECT_EQ(info.fourth[0], 4);
    EXPECT_EQ(info.position[0], 5);
    EXPECT_EQ(info.rank[0], 7);
    EXPECT_EQ(info.victories[1], 8);
    EXPECT_EQ(info.rank[9], 35);
    for (const std::vector<int32_t>* values7 :
         {&info.victories, &info.defeats, &info.disconnects, &info.fourth, &info.position, &info.sixth, &info.rank})
        EXPECT_EQ(values7->size(), 10u);

    // A second reply replaces everything, the last-played texts included.
    Parse("/whois \"Bob\" 1 2 \"\" \"\" 0 \"\" 0 0 \"\" 1 36526.5 1 2");
    EXPECT_EQ(info.ladders, (std::vector<int32_t>{1}));
    EXPECT_EQ(info.lastPlayed.size(), 1u);
    // Values missing at the end repeat the last number read, with a note on the trace.
    EXPECT_EQ(info.victories, (std::vector<int32_t>{1, 2, 2, 2, 2}));
    EXPECT_EQ(info.rank.size(), 5u);
    EXPECT_NE(std::find(client->traces.begin(), client->traces.end(), "ParseError"), client->traces.end());
    EXPECT_EQ(Utf8Of(info.status), "translateNotLoggedIn");
}

TEST_F(LobbyStatisticsTest, WhereTheUserIs)
{
    // With a translation the text takes the place after its first character.
    CTranslateFunction translator([](CRefWString& out, const char* key) {
        const std::string k = key;
        out = k == "translateOnChannel_s" ? u"on %s"
              : k == "translateInGame_s"  ? u"in room %s"
              : k == "translatePlaying_s" ? u"playing %s"
                                          : u"offline";
        return 1;
    });
    ITranslator* const previous = ProgramContext().Bind<ITranslator>(&translator);
    struct SCase {
        const char* status;
        const char* text;
    };
    const SCase cases[] = {{"#Main", "on Main"}, {"$Duel", "in room Duel"}, {"*Duel", "playing Duel"}, {"", "offline"}};
    for (const SCase& c : cases) {
        Parse("/whois Ann 0 0 \"" + std::string(c.status) + "\"");
        EXPECT_EQ(Utf8Of(client->UserInfo().status), c.text) << c.status;
    }
    ProgramContext().Bind<ITranslator>(previous);
}

} // namespace
} // namespace lobby_statistics_test
