// Whatever a lobby server sends reaches the game's client and the open channel screen without
// harm: reply lines of every kind, mutated, parsed by the client whose events update the lists,
// the chat, the counts and open the ladder and user dialogs (closed again after each line).
#include "core/text/code_page.h"
#include "support/fuzz.h"
#include "tests/screens/lobby/lobby_fixture.h"
#include "ui/toolkit.h"

#include <gtest/gtest.h>

namespace lobby_events_fuzz_test {
namespace {

using namespace lobbytest;

class LobbyEventsFuzzTest : public LobbyScreensTest {};

TEST_F(LobbyEventsFuzzTest, AnyServerLineIsShownSafely)
{
    OpenChannel();
    Client().SetCurrentList(&Client().Users());
    const char* seeds[] = {
        "/$user \"Ann\" 7 \"#Lobby\"",
        "/&user \"Ann\" \"$Duel\"",
        "$channel \"Main\"",
        "&channel \"Main\"",
        "$play \"Duel\" a b 16777343 \"0f0e0d0c-0b0a-0908-0706-050403020100\"",
        "&play \"Duel\"",
        "/playc \"0f0e0d0c-0b0a-0908-0706-050403020100\" a b 1",
        "/plays \"k\" \"Duel\"",
        "/ladder 0 \"Ann\" 36526.5 1 2 3 -5 7 0 0 \"Bob\" 1e308 1 1 1 1 1 0 0",
        "/whois \"Ann\" 0 0 \"#Main\" \"a@b\" 12 \"Town\" 30 1 \"me\" 0 36526.5 1 2 3 4 5 6 7 1 2 3 4 5 6 7",
        "/send \"<b>a%22b%\" \"%4<p>\"",
        "/error notExist \"x\"",
        "/msg \"Bob\" \"psst\"",
        "/msgc \"Bob\" \"psst\"",
        "/admin \"down soon\"",
        "/info \"%s%n\"",
        "/join \"Lobby\"",
        "/syncstats 1 2 3 4 5 6 7",
    };
    std::vector<testsupport::Bytes> lines;
    for (const char* seed : seeds)
        lines.emplace_back(seed, seed + std::char_traits<char>::length(seed));
    const uint8_t key[16] = {};
    CToolkit& toolkit = Toolkit();
    const int32_t windows = toolkit.GetWindowCount();
    testsupport::FuzzReader(lines, 3000, [&](const uint8_t* data, size_t size) {
        std::u16string line;
        for (size_t i = 0; i < size; ++i)
            line.push_back(data[i] == 0 ? u' ' : CodePageCharToWide(data[i]));
        Client().GameToJoin() = CRefWString(u"Duel");
        Client().SendJoinGame(u"Duel", u"", key);
        Client().ParseReply(line.c_str(), 0);
        // The dialogs a line opened close again; the channel screen stays.
        while (toolkit.GetWindowCount() > windows)
            if (auto* opened = dynamic_cast<CDialog*>(toolkit.GetWindow(toolkit.GetWindowCount() - 1)))
                opened->EndDialog(-1);
            else
                break;
        if (screens.ActiveDialog() == nullptr)
            screens.SetActiveDialog(dialog.Get());
        if (Client().CurrentList() == nullptr) {
            Client().SetCurrentList(&Client().Users());
            RefillLobbyList();
        }
        ASSERT_EQ(List(1395)->GetCount(), int32_t(Client().Users().size()));
    });
    CListBox* chat = List(1372);
    ASSERT_NE(chat, nullptr);
    EXPECT_LE(chat->GetCount(), kLobbyChatLines);
}

} // namespace
} // namespace lobby_events_fuzz_test
