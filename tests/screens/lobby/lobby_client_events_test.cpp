// The game's lobby client and the channel screen it keeps current: users entering and leaving
// with their marks and lines, what others write quoted so that it cannot act as markup, the
// ignore list and the input line's local commands, the chat's 100 lines, the counts, the
// fastest-server search, and the entry points around a lobby game.
#include "core/text/translate_callback.h"
#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "tests/screens/lobby/lobby_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lobby_client_events_test {
namespace {

using namespace lobbytest;
using controlsfixture::LoadTranslation;

bool Has(const std::vector<std::u16string>& lines, const std::u16string& wanted)
{
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

class LobbyClientEventsTest : public LobbyScreensTest {
protected:
    void SetUp() override
    {
        LobbyScreensTest::SetUp();
        for (const auto& [key, text] : std::vector<std::pair<std::string, std::u16string>>{
                 {"translateBNUser_sEnterChannel", u"in %s %s"},
                 {"translateBNUser_sLeftChannelJoinGame", u"game %s %s"},
                 {"translateBNUser_sLeftChannel", u"left %s"},
                 {"translateBNUser_sSendMessage_s", u"%s: %s"},
                 {"translateBNUser_sWhisperMessageFrom_s", u"from %s: %s"},
                 {"translateBNError_sNotExist", u"no %s"},
                 {"translateUserAddedToIgnored", u"added %s"},
                 {"translateUserAlreadyIgnored", u"already %s"},
                 {"translateUserRemovedFromIgnored", u"removed %s"},
                 {"translateUserNotFoundInIgnored", u"unknown %s"},
                 {"translateAllUsersRemovedFromIgnored", u"all removed"},
                 {"translateBNPlayers_d_dGames_d_dChannels_d", u"%d %d %d %d %d"},
                 {"translateUsers_Channels_Games", u"Users;Channels;Games"}})
            LoadTranslation(key, text);
        OpenChannel();
        Client().SetCurrentList(&Client().Users());
    }
};

TEST_F(LobbyClientEventsTest, UsersEnterAndLeaveWithTheirMarksAndLines)
{
    const int own = Client().Session().ownUserNumber;
    Client().OnUserEntered(u"Ann", nullptr, own);
    Client().OnUserEntered(u"Bob", u"#Skirmish", own + 1);
    Client().OnUserEntered(u"Cid", u"elsewhere", own + 2);
    ASSERT_EQ(Client().Users().size(), 3u);
    EXPECT_EQ(Client().Users()[0].data, 0);
    EXPECT_EQ(Client().Users()[1].data, 1);
    EXPECT_EQ(Lines(1395), (std::vector<std::u16string>{u"Ann", u"Bob", u"Cid"}));
    // An origin with a channel gives the line; one that begins with a letter gives none.
    EXPECT_EQ(Chat(), (std::vector<std::u16string>{u"in Bob #Skirmish"}));
    Client().OnUserLeft(u"Bob", u"$Duel");
    Client().OnUserLeft(u"Cid", u"");
    EXPECT_EQ(Lines(1395), (std::vector<std::u16string>{u"Ann"}));
    EXPECT_TRUE(Has(Chat(), u"game Bob Duel"));
    EXPECT_TRUE(Has(Chat(), u"left Cid"));
}

// Names and texts of others are quoted ("<" as "<<>"), in the chat and in the lists; a server
// notice with an error word becomes its message, any other notice its word and the rest.
TEST_F(LobbyClientEventsTest, WhatOthersSendCannotActAsMarkup)
{
    Client().OnUserEntered(u"<0xFFFF0000>Eve", nullptr, 9);
    Client().OnChannelMessage(u"<p>Eve", u"<ico1>hello");
    Client().OnChannelMessage(u"", u"notExist <Zed>");
    Client().OnChannelMessage(u"", u"weird rest of it");
    EXPECT_EQ(Lines(1395), (std::vector<std::u16string>{u"<<>0xFFFF0000>Eve"}));
    EXPECT_EQ(Client().Users()[0].text, u"<0xFFFF0000>Eve") << "the list keeps the name itself";
    EXPECT_TRUE(Has(Chat(), u"<<>p>Eve: <<>ico1>hello"));
    EXPECT_TRUE(Has(Chat(), u"no <<>Zed>"));
    EXPECT_TRUE(Has(Chat(), u"weird rest of it"));
}

TEST_F(LobbyClientEventsTest, TheIgnoreCommandsWorkWithoutRegardToCase)
{
    Enter(u"/ignore Bob");
    Enter(u"/ignore BOB");
    Client().OnChannelMessage(u"bOb", u"spam");
    Client().OnWhisper(u"BOB", u"psst", 0);
    Enter(u"/unignore bob");
    Enter(u"/unignore bob");
    Client().OnChannelMessage(u"Bob", u"back");
    Enter(u"/ignore Cid");
    Enter(u"/unignoreall");
    EXPECT_EQ(Chat(), (std::vector<std::u16string>{u"added Bob", u"already BOB", u"removed bob", u"unknown bob",
                                                   u"Bob: back", u"added Cid", u"all removed"}));
    EXPECT_TRUE(Client().Ignored().IsEmpty());
    // Not local commands: the bare word and capitals go to the server (not connected: nothing).
    Enter(u"/ignore");
    Enter(u"/IGNORE Dan");
    EXPECT_FALSE(Client().Ignored().Contains(u"Dan"));
    EXPECT_EQ(Chat().size(), 7u);
    EXPECT_EQ(lobbyui::Text(dialog.Get(), 1383), u"") << "the input line is cleared";
}

TEST_F(LobbyClientEventsTest, TheChatKeepsTheLastHundredLines)
{
    for (int i = 0; i < 150; ++i) {
        const std::string text = "line " + std::to_string(i);
        AddLobbyChatLine(std::u16string(text.begin(), text.end()).c_str());
    }
    const std::vector<std::u16string> lines = Chat();
    ASSERT_EQ(lines.size(), size_t(kLobbyChatLines));
    EXPECT_EQ(lines.front(), u"line 50");
    EXPECT_EQ(lines.back(), u"line 149");
    // A second target takes the lines while it is set.
    TRefPtr<CListBox> other = TRefPtr<CListBox>::Adopt(new CListBox);
    ASSERT_TRUE(other->Create(0x90a10101, {0, 0, 200, 200}, dialog.Get(), 4242, nullptr));
    EXPECT_EQ(SetLobbyChatTarget(other.Get()), 1);
    AddLobbyChatLine(u"to the setup");
    EXPECT_EQ(other->GetCount(), 1);
    EXPECT_EQ(SetLobbyChatTarget(nullptr), 1) << "the channel screen has its chat";
    AddLobbyChatLine(u"back");
    EXPECT_EQ(Chat().back(), u"back");
    // A channel screen that opens takes the chat back from a setup screen that went without
    // saying so (a started game takes the front end's windows and skins with it).
    SetLobbyChatTarget(other.Get());
    ChannelScreenProc(dialog.Get(), 1, 0, 0);
    EXPECT_EQ(screens.ChatTarget(), nullptr);
}

TEST_F(LobbyClientEventsTest, TheCountsFollowTheStatistics)
{
    SLobbyServerCounts counts{};
    counts[0] = 10, counts[1] = 20, counts[2] = 3, counts[3] = 4, counts[4] = 5;
    EXPECT_EQ(Client().OnServerCounts(counts), 1);
    EXPECT_EQ(lobbyui::Text(dialog.Get(), 1393), u"20 10 5 9 3");
    screens.SetActiveDialog(nullptr);
    EXPECT_EQ(Client().OnServerCounts(counts), 0);
}

// The server's text names a key; it is never used as a format, and a key without a translation
// shows as it is without entering the table.
TEST(LobbyServerTextTest, AServerKeyIsNeverAFormat)
{
    ITranslator* const previous = ProgramContext().Bind<ITranslator>(&TranslationTableLookup());
    controlsfixture::LoadTranslation("translateBNErrorAccountExists", u"The account %s exists.");
    CRefWString out;
    FormatServerText(out, "translateBNErrorAccountExists", u"%s%n");
    EXPECT_EQ(out.GetText(), std::u16string(u"The account %s%n exists."));
    FormatServerText(out, "%s%n%x unknown", u"Ann");
    EXPECT_EQ(out.GetText(), std::u16string(u"%s%n%x unknown"));
    EXPECT_EQ(HasTranslation("%s%n%x unknown"), 0);
    Translations().Clear();
    ProgramContext().Bind<ITranslator>(previous);
}

TEST_F(LobbyClientEventsTest, TheFirstCandidateToAnswerBecomesCurrent)
{
    screens.SetActiveDialog(nullptr);
    auto first = screens.MakeClient(), second = screens.MakeClient();
    screens.Candidates() = {first, second};
    first->OnConnectFailed(1);
    EXPECT_TRUE(host.shown.empty()) << "silent while a candidate remains";
    ASSERT_EQ(screens.Candidates().size(), 1u);
    second->OnLoginResult(0, u"");
    EXPECT_EQ(screens.Current(), second.get());
    EXPECT_TRUE(screens.Candidates().empty());
    EXPECT_EQ(host.shown, (std::vector<int32_t>{LobbyScreen::kChannel}));
    // The last candidate failing brings the server choice back with the message queued.
    auto third = screens.MakeClient();
    screens.Candidates() = {third};
    third->OnConnectFailed(1);
    EXPECT_EQ(host.shown.back(), LobbyScreen::kServerChoice);
    EXPECT_EQ(screens.Current()->PendingMessages().size(), 1u);
    screens.ReleaseRetired();
}

TEST_F(LobbyClientEventsTest, TheStatusTimerRegistersOnceAndIsDueAfterFiveMinutes)
{
    EXPECT_EQ(RegisterLobbyWithSession(), 1);
    EXPECT_EQ(RegisterLobbyWithSession(), 0);
    EXPECT_EQ(host.timers.size(), 1u);
    host.now += CGameLobbyClient::kStatusDelayMs - 1;
    EXPECT_FALSE(Client().IsStatusDue());
    host.now += 1;
    EXPECT_TRUE(Client().IsStatusDue());
    // Not connected: the result and the rejoin are refused, a result out of range always.
    EXPECT_EQ(SetLobbyPlayStatus(1), 0);
    EXPECT_EQ(RejoinLobbyChannel(), 0);
    EXPECT_EQ(SendLobbyRawLine(u"/who"), 0);
}

// A lobby game's creation hands over to the multiplayer screens; when hosting fails the player
// stays in the lobby with the failure queued.
TEST_F(LobbyClientEventsTest, ACreatedGameIsHostedByTheMultiplayerScreens)
{
    Client().OnGameCreated(0);
    EXPECT_EQ(host.hosted, 1);
    EXPECT_EQ(screens.ActiveDialog(), nullptr);
    EXPECT_EQ(Client().CurrentList(), nullptr);
    host.hostSucceeds = false;
    Client().OnGameCreated(0);
    EXPECT_EQ(Client().TakeChatQueue().size(), 1u);
}

} // namespace
} // namespace lobby_client_events_test
