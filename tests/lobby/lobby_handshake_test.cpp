// The handshake blocks as the client reads and writes them: the server answer, the login block,
// the login answer with its session record and banners. And a fuzz run over both answers.
#include "core/io/files/file_system.h"
#include "lobby_fakes.h"
#include "support/fuzz.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace lobby_handshake_test {
namespace {

using namespace lobbytest;

struct SLoginAnswer {
    std::string message = "hello";
    std::vector<std::pair<uint8_t, std::string>> lists[3];
    uint8_t ownNumber = 3;
    std::string channel = "Lobby";
    // Per banner: the file's bytes, or (empty) the key to name.
    Bytes bannerFiles[2];
    Bytes bannerKeys[2] = {Bytes(16, 0), Bytes(16, 0)};
};

Bytes Accepted(const SLoginAnswer& a)
{
    Bytes p;
    PutU32(&p, 0);
    PutU32(&p, 99);
    PutText(&p, "ignored");
    PutText(&p, a.message);
    p.insert(p.end(), 8, 0xEE);
    // counter, players B, players A, channels, games B, counter, counter, games A, counter
    for (uint32_t word : {1u, 20u, 10u, 3u, 5u, 1u, 1u, 4u, 1u})
        PutU32(&p, word);
    for (const auto& list : a.lists) {
        for (const auto& [index, text] : list) {
            p.push_back(index);
            PutText(&p, text);
        }
        p.push_back(0xFF);
    }
    p.push_back(a.ownNumber);
    PutText(&p, a.channel);
    for (int i = 0; i < 2; ++i) {
        if (!a.bannerFiles[i].empty()) {
            PutU32(&p, uint32_t(a.bannerFiles[i].size()));
            p.insert(p.end(), a.bannerFiles[i].begin(), a.bannerFiles[i].end());
        } else {
            PutU32(&p, 0);
            p.insert(p.end(), a.bannerKeys[i].begin(), a.bannerKeys[i].end());
        }
    }
    return p;
}

// A texture file whose header carries the key (the body is not read here).
Bytes BannerFile(uint8_t keyByte)
{
    Bytes file = {0xFF, 0xA1, 0xD0, 0x20};
    file.insert(file.end(), 16, keyByte);
    file.insert(file.end(), {'b', 'o', 'd', 'y'});
    return file;
}

class CFakeTextures final : public ILobbyTextures {
public:
    std::unique_ptr<ILobbyTexture> LoadTexture(const char* fileName) override
    {
        loaded.emplace_back(fileName);
        return std::make_unique<ILobbyTexture>();
    }
    std::vector<std::string> loaded;
};

class LobbyHandshakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.SetOutputPath(dir.Path().string().c_str());
        client = MakeClient();
    }

    std::unique_ptr<CRecordingClient> MakeClient()
    {
        SLobbyEnvironment environment;
        environment.sockets = &sockets;
        environment.files = &files;
        environment.textures = &textures;
        return std::make_unique<CRecordingClient>(environment);
    }

    int Read(const Bytes& payload) { return client->ReadLoginAnswer(payload.data(), uint32_t(payload.size())); }

    testsupport::TempDir dir;
    CFileSystem files;
    CFakeSockets sockets;
    CFakeTextures textures;
    std::unique_ptr<CRecordingClient> client;
};

TEST_F(LobbyHandshakeTest, AnAcceptedAnswerFillsTheSessionRecord)
{
    SLoginAnswer answer;
    answer.message = "a\r\nb\r";
    answer.lists[0] = {{0, "Skirmish"}, {5, "Teams"}};
    answer.lists[2] = {{1, "Ladder"}};
    EXPECT_EQ(Read(Accepted(answer)), 1);
    EXPECT_EQ(client->log, (std::vector<std::string>{"LoginResult 0 a\nb"})); // carriage returns dropped
    EXPECT_EQ(client->GetState(), eLobbyReady);
    const SLobbySession& s = client->Session();
    EXPECT_EQ(s.loginMessage, u"a\nb");
    EXPECT_EQ(s.currentChannel, u"Lobby");
    EXPECT_EQ(s.ownUserNumber, 3);
    EXPECT_EQ((std::vector<int32_t>{s.playersA, s.playersB, s.gamesA, s.gamesB, s.channels}),
              (std::vector<int32_t>{10, 20, 4, 5, 3}));
    // Indexes 0 and 5: six entries, those between empty.
    ASSERT_EQ(s.nameTables[0].size(), 6u);
    EXPECT_EQ(s.nameTables[0][0], u"Skirmish");
    EXPECT_TRUE(s.nameTables[0][3].IsEmpty());
    EXPECT_EQ(s.nameTables[0][5], u"Teams");
    EXPECT_TRUE(s.nameTables[1].empty());
    ASSERT_EQ(s.nameTables[2].size(), 2u);

    // A later answer with three empty lists leaves the tables; one that names an entry replaces
    // only that entry.
    SLoginAnswer second;
    EXPECT_EQ(Read(Accepted(second)), 1);
    EXPECT_EQ(client->Session().nameTables[0].size(), 6u);
    second.lists[0] = {{5, "Duels"}};
    Read(Accepted(second));
    EXPECT_EQ(client->Session().nameTables[0][0], u"Skirmish");
    EXPECT_EQ(client->Session().nameTables[0][5], u"Duels");
}

TEST_F(LobbyHandshakeTest, LongTextsAreCutToTheirField)
{
    SLoginAnswer answer;
    answer.message = std::string(400, 'm');
    answer.channel = std::string(300, 'c');
    EXPECT_EQ(Read(Accepted(answer)), 1);
    EXPECT_EQ(client->Session().loginMessage.GetLength(), LobbyLimits::kAnswerText);
    EXPECT_EQ(client->Session().currentChannel.GetLength(), LobbyLimits::kAnswerText);
}

// A damaged answer is read to its end before anything is kept: cut anywhere, it changes nothing.
TEST_F(LobbyHandshakeTest, ATruncatedAnswerChangesNothing)
{
    SLoginAnswer answer;
    answer.lists[0] = {{0, "Skirmish"}};
    answer.bannerFiles[0] = BannerFile(7);
    const Bytes whole = Accepted(answer);
    for (size_t length = 4; length < whole.size(); ++length) {
        EXPECT_EQ(client->ReadLoginAnswer(whole.data(), uint32_t(length)), -1) << length;
        ASSERT_TRUE(client->log.empty()) << length;
        ASSERT_TRUE(client->Session().currentChannel.IsEmpty()) << length;
        ASSERT_TRUE(client->Session().nameTables[0].empty()) << length;
    }
    EXPECT_TRUE(textures.loaded.empty());
    EXPECT_EQ(client->ReadLoginAnswer(whole.data(), 3), -1); // not even the code
}

TEST_F(LobbyHandshakeTest, ARefusedAnswerRaisesTheLoginResultWithItsText)
{
    Bytes refused;
    PutU32(&refused, 4);
    PutText(&refused, "\"translateBNWrongPassword\" \"Ann\"");
    client->SendLogin(u"Ann", u"pw"); // any state: a refusal leaves the client awaiting a login answer
    EXPECT_EQ(Read(refused), 1);
    EXPECT_EQ(client->Last(), "LoginResult 4 \"translateBNWrongPassword\" \"Ann\"");
    EXPECT_EQ(client->GetState(), eLobbyAwaitingLoginAnswer);
    Bytes bare;
    PutU32(&bare, 2);
    EXPECT_EQ(Read(bare), 1);
    EXPECT_EQ(client->Last(), "LoginResult 2 ");
}

TEST_F(LobbyHandshakeTest, BannersAreStoredAndNamedByTheirKeysLater)
{
    SLoginAnswer answer;
    answer.bannerFiles[0] = BannerFile(0x11);
    answer.bannerFiles[1] = BannerFile(0x22);
    ASSERT_EQ(Read(Accepted(answer)), 1);
    EXPECT_EQ(textures.loaded, (std::vector<std::string>{"Banners\\00000000.tex", "Banners\\00000001.tex"}));
    EXPECT_NE(client->Banner(0), nullptr);
    EXPECT_NE(client->Banner(1), nullptr);
    EXPECT_EQ(dir.Read("Banners/00000001.tex"), BannerFile(0x22));

    // A file sent again is stored again, under a name no file has.
    answer.bannerFiles[1].clear();
    ASSERT_EQ(Read(Accepted(answer)), 1);
    EXPECT_EQ(textures.loaded.back(), "Banners\\00000002.tex");
    EXPECT_EQ(client->Banner(1), nullptr); // an all-zero key: no second banner
    EXPECT_TRUE(client->BannerFile(1).IsEmpty());

    // The next client knows the stored banners and sends their keys with its login.
    std::unique_ptr<CRecordingClient> next = MakeClient();
    ASSERT_EQ(next->BannerIdentifiers().size(), 3u);
    SLoginAnswer byKey;
    byKey.bannerKeys[0] = Bytes(16, 0x22);
    byKey.bannerKeys[1] = Bytes(16, 0x99); // a key no file has
    textures.loaded.clear();
    ASSERT_EQ(next->ReadLoginAnswer(Accepted(byKey).data(), uint32_t(Accepted(byKey).size())), 1);
    EXPECT_EQ(textures.loaded, (std::vector<std::string>{"Banners\\00000001.tex"}));
    EXPECT_EQ(next->Banner(1), nullptr);

    next->Connect(u"host", 17171, u"Ann", u"pw");
    const std::vector<uint8_t> login = next->BuildLoginBlock();
    Bytes expected;
    PutText(&expected, "Ann");
    PutText(&expected, "pw");
    PutU32(&expected, 0);
    PutU32(&expected, 0);
    PutU32(&expected, 3);
    for (const LobbyKey& key : next->BannerIdentifiers())
        expected.insert(expected.end(), key.begin(), key.end());
    EXPECT_EQ(login, expected);
}

TEST_F(LobbyHandshakeTest, TheServerAnswer)
{
    Bytes accepted;
    PutU32(&accepted, 0);
    PutText(&accepted, "");
    bool damaged = true;
    EXPECT_TRUE(client->ReadServerAnswer(accepted.data(), uint32_t(accepted.size()), &damaged));
    EXPECT_FALSE(damaged);
    Bytes refused;
    PutU32(&refused, 9);
    PutText(&refused, "translateOldVersion");
    EXPECT_FALSE(client->ReadServerAnswer(refused.data(), uint32_t(refused.size()), &damaged));
    EXPECT_FALSE(damaged);
    EXPECT_EQ(client->Last(), "ServerRefused 9 translateOldVersion");
    const uint8_t two[2] = {0, 0};
    EXPECT_FALSE(client->ReadServerAnswer(two, 2, &damaged));
    EXPECT_TRUE(damaged);
    EXPECT_EQ(client->log.size(), 1u);
}

TEST_F(LobbyHandshakeTest, FuzzedAnswersAreReadSafely)
{
    SLoginAnswer full;
    full.lists[0] = {{0, "Skirmish"}, {3, "Teams"}};
    full.lists[1] = {{1, "x"}};
    full.lists[2] = {{0, "Ladder"}};
    full.bannerFiles[0] = BannerFile(5);
    full.bannerKeys[1] = Bytes(16, 5);
    Bytes refused;
    PutU32(&refused, 1);
    PutText(&refused, "\"key\" \"arg\"");
    Bytes server;
    PutU32(&server, 3);
    PutText(&server, "translateNo");
    testsupport::FuzzReader({Accepted(full), Accepted(SLoginAnswer()), refused, server}, 3000,
                            [&](const uint8_t* data, size_t size) {
                                client->ReadLoginAnswer(data, uint32_t(size));
                                client->ReadServerAnswer(data, uint32_t(size));
                            });
    // Whatever came, the tables hold at most 255 entries and the texts fit their fields.
    for (const std::vector<CRefWString>& table : client->Session().nameTables) {
        EXPECT_LE(table.size(), 255u);
        for (const CRefWString& entry : table)
            EXPECT_LE(entry.GetLength(), LobbyLimits::kAnswerText);
    }
}

} // namespace
} // namespace lobby_handshake_test
