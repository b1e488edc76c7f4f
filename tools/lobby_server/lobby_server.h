#pragma once
// A lobby server for tests and for trying the game's lobby on one machine: it speaks the server
// side of the lobby protocol that lobby/ implements (the four handshake blocks, then NUL-ended
// text lines) over TLS, with accounts, channels, game rooms, ladders and user information kept
// in memory only.
//
// What it answers:
//   handshake  client information -> answer 0 (a damaged block -> refused with a key); login
//              (or, after a refusal, a login or account block) -> the login answer with the
//              counts, the name tables (1 and 3: the ladders), the user number of the client's
//              program key, the first channel and the banners (sent, or named by key when the
//              client has them); a refused login carries a key and the account name.
//   /join      moves the user between channels (made on first use, dropped when empty and not
//              one of the standing channels); the others see "/&user" and "/$user" lines.
//   /send      "/send" to everyone in the same channel or game room, the sender too.
//   /msg       "/msg" to the target, "/msgc" back to the sender; "/error notExist" otherwise.
//   /ladder[m|w]  the ladder of every account with results, by points.
//   /plays     creates a game room ("/plays" back), takes its identifier and announces it
//              ("$play" to all), starts it ("&play" to all).
//   /playc     a join request ("/playc" with the acceptance), then the confirmation that puts
//              the user into the room ("$user" to the room).
//   /playi     noted; /playd, /playv, /play0 record a result and leave the room.
//   /whois     the user information with the results per ladder and period.
//   /update    the caller's profile ("/info" back).
// Anything else gets "/error notAvailable".
//
// The server runs on the thread that pumps its socket pump; CLobbyServerThread runs one on a
// thread of its own.

#include "platform/sockets/socket_pump.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SLobbyServerOptions {
    uint32_t address = 0x0100007F; // 127.0.0.1, first octet in the lowest byte
    uint16_t port = 17171;         // 0: any free port
    STlsIdentity identity;         // empty: a new self-signed one for "localhost" and 127.0.0.1
    std::string serverName = "Torvane test lobby";
    std::string welcome = "Welcome to the Torvane test lobby.";
    std::vector<std::string> channels = {"Lobby", "Skirmish"};
    std::vector<std::string> ladders = {"Skirmish"};
    // Texture files to send as the two banners (empty: none).
    std::vector<std::vector<uint8_t>> banners;
    // Accounts that exist from the start: name and password.
    std::vector<std::pair<std::string, std::string>> accounts;
};

class CLobbyServer final : private ISocketEvents {
public:
    CLobbyServer(CSocketPump& pump, SLobbyServerOptions options);
    ~CLobbyServer() override;
    CLobbyServer(const CLobbyServer&) = delete;
    CLobbyServer& operator=(const CLobbyServer&) = delete;

    // Listens; false (with the reason in *error) when it cannot.
    bool Start(std::string* error);
    uint16_t Port() const;
    const STlsIdentity& Identity() const { return m_options.identity; }
    int ConnectionCount() const { return int(m_connections.size()); }

private:
    struct SAccount;
    struct SConnection;
    struct SGame;
    // The profile fields of an account block.
    struct SProfile {
        std::string email;
        uint32_t icq = 0;
        std::string location;
        uint8_t age = 0;
        uint8_t gender = 0;
        std::string description;
    };

    void OnSocketEvent(SocketHandle socket, uint32_t event, int error) override;
    void Accept();
    void Read(SConnection& c);
    void Flush(SConnection& c);
    void Drop(SocketHandle socket);
    void Leave(SConnection& c, const std::string& destination);

    // Blocks.
    bool HandleBlock(SConnection& c, const uint8_t* data, uint32_t size);
    void SendBlock(SConnection& c, const std::vector<uint8_t>& payload);
    // create: the new account's profile, null for a login.
    void AnswerLogin(SConnection& c, const std::string& name, const std::string& password, const SProfile* create,
                     const std::vector<std::array<uint8_t, 16>>& keys);
    void RefuseLogin(SConnection& c, uint32_t code, const std::string& key, const std::string& argument);

    // Lines.
    void SendLine(SConnection& c, const std::string& line);
    void SendToPlace(const std::string& place, const std::string& line, const SConnection* except);
    void SendToAll(const std::string& line);
    void HandleLine(SConnection& c, const std::string& line);
    void EnterPlace(SConnection& c, const std::string& place, const std::string& origin);
    void Join(SConnection& c, const std::string& channel);
    void Whisper(SConnection& c, const std::string& user, const std::string& text);
    void Ladder(SConnection& c, const std::string& word);
    void GameCreate(SConnection& c, const std::vector<std::string>& fields);
    void GameJoin(SConnection& c, const std::vector<std::string>& fields);
    void GameResult(SConnection& c, int result);
    void Whois(SConnection& c, const std::string& user);
    void Update(SConnection& c, const std::vector<std::string>& fields);
    void SendCounts();
    SConnection* FindUser(const std::string& name);
    uint8_t UserNumber(const std::array<uint8_t, 16>& programKey);
    bool IsChannelUsed(const std::string& channel) const;

    CSocketPump& m_pump;
    SLobbyServerOptions m_options;
    SocketHandle m_listening = 0;
    std::map<SocketHandle, std::unique_ptr<SConnection>> m_connections;
    std::map<std::string, std::unique_ptr<SAccount>> m_accounts; // by lower-case name
    std::map<std::string, std::unique_ptr<SGame>> m_games;       // by name
    std::vector<std::string> m_channels;
    std::vector<std::array<uint8_t, 16>> m_programKeys; // user number - 1
    std::vector<std::array<uint8_t, 16>> m_bannerKeys;
};

// A server with a pump of its own on a thread: Start returns once it listens (or failed).
class CLobbyServerThread {
public:
    explicit CLobbyServerThread(SLobbyServerOptions options);
    ~CLobbyServerThread(); // stops the server
    bool Start(std::string* error);
    void Stop();
    uint16_t Port() const { return m_port; }
    const std::string& CertificatePem() const { return m_certificate; }

private:
    SLobbyServerOptions m_options;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    CSocketPump* m_pump = nullptr; // the thread's, while it runs
    std::mutex m_mutex;
    uint16_t m_port = 0;
    std::string m_certificate;
};
