// The lobby's screens against the test lobby server of tools/, over loopback TLS: the server
// choice connects with the profile's login, the channel screen opens, chat goes both ways, a
// game created from the channel screen is hosted by the multiplayer screens, and a listed game
// joined from it is joined at its host's address. The second user is a plain client on the same
// pump; the server runs on its own thread; every wait is on a condition.
#include "core/io/files/file_system.h"
#include "core/text/code_page.h"
#include "interface/interface_state.h"
#include "players/profiles/profiles.h"
#include "platform/settings/settings.h"
#include "support/temp_dir.h"
#include "tests/lobby/lobby_fakes.h"
#include "tests/screens/lobby/lobby_fixture.h"
#include "tools/lobby_server/lobby_server.h"
#include "ui/toolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace lobby_screens_server_test {
namespace {

using namespace lobbytest;

class LobbyScreensServerTest : public LobbyScreensTest {
protected:
    void SetUp() override
    {
        Settings().UseMemory();
        LobbyScreensTest::SetUp();
        controlsfixture::LoadTranslation("translateBNUser_sSendMessage_s", u"%s: %s");
        SLobbyServerOptions options;
        options.port = 0;
        options.accounts = {{"Ann", "secret"}, {"Bob", "pw"}};
        server = std::make_unique<CLobbyServerThread>(options);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        dir.Write("lobby.pem", server->CertificatePem());
        Settings()
            .Section(CLobbyService::kSettingsKey)
            .User()
            .SetString(CLobbyService::kTrustedCertificatesValue, dir.File("lobby.pem"));
        Settings().Section(CLobbyService::kSettingsKey).User().SetString("AddressIP", "\"Test\"\"localhost\"");
        screens.SetServerPort(server->Port());
        // A client made now trusts the server's certificate.
        screens.SetCurrent(screens.MakeClient());
        FileSystem().SetOutputPath(dir.File("out").c_str());
        CurrentProfile().accountName = CRefString("Ann");
        CurrentProfile().accountPassword = CRefString("secret");
        host.openScreens = true;
        // Entered from the multiplayer screen: the lobby's screen codes are 0xFF0E and the like.
        InterfaceState().screenCode = 0xFF04;
    }
    void TearDown() override
    {
        bob.reset();
        LobbyScreensTest::TearDown();
        server->Stop();
        CurrentProfile().accountName = CRefString();
        CurrentProfile().accountPassword = CRefString();
        Settings().UseMemory();
    }

    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            service.Sockets().Pump(20);
            host.ShowPending();
        }
        return true;
    }
    CDialog* Screen() { return host.screen.Get(); }
    CListBox* ScreenList(int32_t id) { return dynamic_cast<CListBox*>(Screen()->GetItem(id)); }
    bool ChatHas(const std::u16string& line)
    {
        CListBox* chat = ScreenList(1372);
        if (chat == nullptr)
            return false;
        for (int32_t i = 0; i < chat->GetCount(); ++i) {
            CRefWString text;
            chat->GetText(i, &text);
            if (text == line.c_str())
                return true;
        }
        return false;
    }
    bool BobSaw(const std::string& event)
    {
        return std::find(bob->log.begin(), bob->log.end(), event) != bob->log.end();
    }
    // Ann logs in from the server choice screen and reaches the channel screen.
    void LogInFromTheScreens()
    {
        host.ShowScreen(MakeLobbyScreenCode(LobbyScreen::kServerChoice));
        ASSERT_NE(ScreenList(1051), nullptr);
        ASSERT_EQ(ScreenList(1051)->GetCount(), 2) << "the fastest line and the server";
        ScreenList(1051)->SetCurSel(1);
        Screen()->SendMessage(0, 1429, 0);
        ASSERT_TRUE(screens.ServerChoiceConnecting());
        ASSERT_EQ(host.pending, MakeLobbyScreenCode(LobbyScreen::kConnecting));
        host.ShowPending();
        ASSERT_TRUE(PumpUntil([&] { return host.shown.back() == MakeLobbyScreenCode(LobbyScreen::kChannel); }))
            << ::testing::PrintToString(host.shown) << " "
            << (Client().PendingMessages().empty() ? "" : ToUtf8(Client().PendingMessages()[0].GetText()));
        ASSERT_TRUE(PumpUntil([&] { return Client().Users().size() >= 1; }));
    }
    void ConnectBob()
    {
        bob = std::make_unique<CRecordingClient>(service.Environment());
        Bytes info(16, 0x42);
        PutText(&info, "English");
        ASSERT_TRUE(bob->Create(info.data(), uint32_t(info.size())));
        ASSERT_TRUE(bob->Connect(u"localhost", server->Port(), u"Bob", u"pw"));
        ASSERT_TRUE(PumpUntil([&] { return BobSaw("UserEntered Ann  0") || bob->Session().currentChannel == u"Lobby"; }));
        ASSERT_TRUE(PumpUntil([&] { return Client().Users().size() >= 2; }));
    }
    void Type(const char16_t* text)
    {
        Screen()->SetItemText(1383, text);
        Screen()->SendMessage(kMessageEditEnter, 1383, 1);
    }

    std::unique_ptr<CLobbyServerThread> server;
    testsupport::TempDir dir;
    std::unique_ptr<CRecordingClient> bob;
};

TEST_F(LobbyScreensServerTest, APlayerLogsInChatsAndCreatesAGame)
{
    ASSERT_NO_FATAL_FAILURE(LogInFromTheScreens());
    EXPECT_EQ(screens.ActiveDialog(), Screen());
    ASSERT_NO_FATAL_FAILURE(ConnectBob());
    Type(u"hello <b>all");
    ASSERT_TRUE(PumpUntil([&] { return BobSaw("ChannelMessage Ann|hello <b>all"); }));
    ASSERT_TRUE(bob->SendChannelText(u"hi Ann"));
    ASSERT_TRUE(PumpUntil([&] { return ChatHas(u"Bob: hi Ann"); }));
    // A game named in the input line is created at once and handed to the multiplayer screens.
    Screen()->SetItemText(1383, u"Duel");
    Screen()->SendMessage(0, 1233, 0);
    ASSERT_TRUE(PumpUntil([&] { return host.hosted == 1; }));
    EXPECT_EQ(screens.ActiveDialog(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return BobSaw("GameAdded Duel"); }));
    // The game starts and ends: the server hears both, and Ann is back in the channel.
    EXPECT_EQ(AnnounceLobbyGameStart(), 1);
    EXPECT_EQ(SetLobbyPlayStatus(eGameResultVictory), 1);
    EXPECT_TRUE(Client().IsIdle());
    EXPECT_EQ(RejoinLobbyChannel(), 1);
    EXPECT_EQ(host.shown.back(), MakeLobbyScreenCode(LobbyScreen::kChannel));
    // The ladder has Ann's victory, in the own row's colour.
    ASSERT_TRUE(PumpUntil([&] { return screens.ActiveDialog() == Screen(); }));
    const int32_t windows = Toolkit().GetWindowCount();
    Screen()->SendMessage(0, 1024, 0);
    ASSERT_TRUE(PumpUntil([&] { return Toolkit().GetWindowCount() > windows; }));
    auto* ladder = dynamic_cast<CDialog*>(Toolkit().GetWindow(Toolkit().GetWindowCount() - 1));
    ASSERT_NE(ladder, nullptr);
    EXPECT_NE(lobbyui::Text(ladder, 1438).find(u"translateCVMyLadderColor1. <t+>Ann<t+>"), std::u16string::npos)
        << ToUtf8(lobbyui::Text(ladder, 1438).c_str());
    ladder->SendMessage(0, 1417, 0);
}

TEST_F(LobbyScreensServerTest, AListedGameIsJoinedAtItsHostsAddress)
{
    ASSERT_NO_FATAL_FAILURE(LogInFromTheScreens());
    ASSERT_NO_FATAL_FAILURE(ConnectBob());
    const uint8_t none[16] = {};
    ASSERT_TRUE(bob->SendCreateGame(u"Clash", u"", none));
    ASSERT_TRUE(PumpUntil([&] { return !Client().Games().empty(); }));
    EXPECT_EQ(Client().Games()[0].text, u"Clash");
    // Joining a game the client does not list fails here, with its own message.
    Client().GameToJoin() = CRefWString(u"Nowhere");
    TRefPtr<CDialog> join = OpenLobbyDialog(LobbyDialog::kGame, JoinGameDialogProc);
    ASSERT_TRUE(join);
    EXPECT_EQ(lobbyui::Text(join.Get(), 1156), u"Nowhere");
    join->SendMessage(0, 1, 0);
    EXPECT_TRUE(host.joined.empty());
    EXPECT_TRUE(ChatHas(u"translateCorvanetJoinFailed_s"));
    Client().GameToJoin() = CRefWString(u"Clash");
    join = OpenLobbyDialog(LobbyDialog::kGame, JoinGameDialogProc);
    ASSERT_TRUE(join);
    join->SendMessage(0, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return !host.joined.empty(); }));
    EXPECT_EQ(host.joined[0], 0x0100007Fu) << "127.0.0.1, first octet in the lowest byte";
}

} // namespace
} // namespace lobby_screens_server_test
