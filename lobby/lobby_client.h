#pragma once
// The online lobby: the game's client of the lobby servers, where players chat in channels,
// find, create and join games (then played as ordinary network sessions) and look at ladders
// and player statistics. This folder holds the client's connection and protocol; the screens
// that show it live above it.
//
// CLobbyClient is one connection to a lobby server:
//   1. the host name is looked up and a TCP connection made, secured by TLS;
//   2. a binary handshake of four blocks, each a u32 little-endian total length (counting its
//      own 4 bytes) and a payload: client information, the server's answer, the login
//      information, the login answer (lobby_handshake.cpp);
//   3. then 8-bit text lines in the code page, each ended by one NUL byte, both ways: the
//      commands (lobby_commands.cpp) and the replies (lobby_replies.cpp, lobby_statistics.cpp),
//      tokens by reply_tokens.h.
// Passwords never travel in clear: the whole connection runs over TLS 1.2 or newer, and the
// server's certificate is checked (the system's authorities and a trusted file the program
// names, and the host name that was connected to). TLS was chosen over a challenge-response
// login because account creation, the login blocks and the game passwords of the game lines
// all carry secrets, and TLS covers them all while the protocol inside stays as it is.
//
// The client is driven by the socket service's notifications (platform/sockets), which the
// main loop pumps: everything runs on the main thread, and the client takes no lock. The events
// it raises (OnLoginResult ... OnServerCounts) are abstract here; the game's client implements
// them. An event handler must not destroy the client.
//
// Files: lobby_types.h (records, limits), lobby_buffers.h (the two framings), reply_tokens.h
// (tokens, identifiers, field coding), lobby_banners.h (banner files and textures),
// lobby_client.cpp (connection and transport), lobby_handshake.cpp, lobby_commands.cpp,
// lobby_replies.cpp, lobby_statistics.cpp, lobby_service.h (what the program binds).

#include "lobby/lobby_banners.h"
#include "lobby/lobby_buffers.h"
#include "lobby/lobby_types.h"
#include "platform/sockets/socket_service.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CFileSystem;
class CReplyCursor;

// What a client works with; the program's lobby service gives it (lobby_service.h).
struct SLobbyEnvironment {
    ISocketService* sockets = nullptr;
    CFileSystem* files = nullptr;       // null: the program's file system
    ILobbyTextures* textures = nullptr; // null: banners are stored, no textures made
};

class CLobbyClient : private ISocketEvents {
public:
    // The error of OnConnectionLost when the client ended a connection whose server sent a
    // damaged or oversized answer block.
    static constexpr int kDamagedAnswer = kSocketConnectionAborted;

    explicit CLobbyClient(const SLobbyEnvironment& environment);
    ~CLobbyClient() override;
    CLobbyClient(const CLobbyClient&) = delete;
    CLobbyClient& operator=(const CLobbyClient&) = delete;

    // --- Connection ---
    // Keeps the client information block (its payload; the client adds the length prefix).
    // False when it passes the block limit.
    bool Create(const uint8_t* block, uint32_t size);
    // Starts looking up the host and connecting; a connection already open is closed first.
    // False when the look-up cannot start (the state is eLobbyConnecting all the same).
    bool Connect(const char16_t* host, int port, const char16_t* user, const char16_t* password);
    // Cancels a look-up, closes the socket and forgets what was half sent or received. The
    // state stays as it was. True.
    bool Disconnect();
    // The stored client information block with its prefix, and its size; null and 0 when none.
    const uint8_t* GetClientInfo(int* size) const;
    bool FreeClientInfo();
    bool IsIdle() const { return m_gamePhase == eGamePhaseIdle; }
    // Whether a socket is open (from Connect until Disconnect or a lost connection).
    bool IsSocketOpen() const { return m_socket != 0; }
    int32_t GetGamePhase() const { return m_gamePhase; }
    int32_t GetState() const { return m_state; }

    // --- Commands (lobby_commands.cpp): true unless the socket reported a hard error ---
    bool SendJoin(const char16_t* channel);
    bool SendChannelText(const char16_t* text);
    bool SendWhisper(const char16_t* user, const char16_t* text);
    bool SendLadderRequest(int32_t period);
    bool SendCreateGame(const char16_t* name, const char16_t* password, const uint8_t identifier[16]);
    bool SendJoinGame(const char16_t* name, const char16_t* password, const uint8_t identifier[16]);
    bool SendGameStart();
    bool SendGameStatus();
    bool SendGameResult();
    bool SendWhois(const char16_t* user);
    bool SendUpdate(const char16_t* email, uint32_t icqNumber, const char16_t* location, int32_t gender, int32_t age,
                    const char16_t* description);
    // A login with other credentials on the open connection, or a new account.
    bool SendLogin(const char16_t* user, const char16_t* password);
    bool SendCreate(const char16_t* user, const char16_t* password, const char16_t* email, uint32_t icqNumber,
                    const char16_t* location, int32_t gender, int32_t age, const char16_t* description);
    // A line the user typed, passed on unchanged (refused when it holds more than a line may).
    bool SendRawLine(const char16_t* text);
    // Sends what the line queue holds; what the socket does not take goes at the next
    // write-ready notification.
    bool SendQueuedLines();

    // --- Replies (lobby_replies.cpp, lobby_statistics.cpp) ---
    // One received line; answered is 1 when the parser calls itself for a "/$" or "/&" line.
    virtual int ParseReply(const char16_t* line, int answered);
    // The ladder table after the command word; false when the ladder number is not usable.
    bool ParseLadder(std::u16string_view rest);

    // --- Transport (lobby_client.cpp) ---
    int OnSendReady();
    int OnReceiveReady();
    bool SendBlock(const uint8_t* data, uint32_t size);
    bool ContinueBlockSend();
    bool StartBlockReceive(uint32_t size);
    bool ContinueBlockReceive();
    bool ReceiveLines();

    // --- Handshake (lobby_handshake.cpp) ---
    // The server answer: true when the code is 0; false after raising OnServerRefused, or for
    // a damaged payload (*damaged set).
    bool ReadServerAnswer(const uint8_t* data, uint32_t size, bool* damaged = nullptr);
    std::vector<uint8_t> BuildLoginBlock() const;
    // The login answer: 1 after an accepted one, OnLoginResult's result after a refused one,
    // -1 for a damaged payload (nothing is raised then).
    int ReadLoginAnswer(const uint8_t* data, uint32_t size);

    // --- What the client keeps ---
    const SLobbySession& Session() const { return m_session; }
    const CRefWString& GetServerName() const { return m_serverName; }
    const CRefWString& GetUserName() const { return m_userName; }
    const CRefWString& GetPassword() const { return m_password; }
    const std::vector<SLobbyGame>& OpenGames() const { return m_openGames; }
    const SLobbyGame& CurrentGame() const { return m_currentGame; }
    SLobbyPlayerSlot* GamePlayerSlots() { return m_playerSlots; }
    const SLobbyPlayerSlot* GamePlayerSlots() const { return m_playerSlots; }
    const SLobbyLadderRow* LadderRows() const { return m_ladderRows; }
    int32_t GetLadderKind() const { return m_ladderKind; }
    const SLobbyUserInfo& UserInfo() const { return m_userInfo; }
    const std::vector<LobbyKey>& BannerIdentifiers() const { return m_bannerIdentifiers; }
    ILobbyTexture* Banner(int index) const { return index >= 0 && index < 2 ? m_banners[index].get() : nullptr; }
    // The file a banner was loaded from (empty when none).
    const CRefString& BannerFile(int index) const { return m_bannerFiles[index & 1]; }
    const uint8_t* GetProgramKey() const { return m_programKey; }
    void SetProgramKey(const uint8_t key[16]);
    const CRefWString& GetLanguageVersion() const { return m_languageVersion; }
    void SetLanguageVersion(const CRefWString& text) { m_languageVersion = text; }
    // The queued outgoing bytes and the received bytes not yet split (for tests).
    const CLobbyLineBuffer& LineSendQueue() const { return m_lineSend; }
    const CLobbyLineBuffer& LineReceiveBuffer() const { return m_lineReceive; }

    // The error words of "error" replies and the translation keys of their messages, in table
    // order, ending with a null entry.
    struct SErrorKey {
        const char16_t* word;
        const char* key;
    };
    static const SErrorKey kErrorKeys[11];
    // The key for an error word, or null.
    static const char* ErrorKey(std::u16string_view word);

protected:
    // --- Events, raised on the main thread ---
    virtual int OnLoginResult(int code, const char16_t* text) = 0;
    virtual int OnConnectFailed(int error) = 0;
    virtual int OnServerRefused(int code, const char16_t* text) = 0;
    virtual int OnConnectionLost(int error) = 0;
    virtual int OnChannelMessage(const char16_t* user, const char16_t* text) = 0;
    virtual int OnWhisper(const char16_t* user, const char16_t* text, int outgoing) = 0;
    virtual int OnAdminMessage(const char16_t* text) = 0;
    virtual int OnServerText(const char16_t* text) = 0;
    virtual int OnChannelAdded(const char16_t* name) = 0;
    virtual int OnGameAdded(const char16_t* name) = 0;
    // origin is null when the line gave none.
    virtual int OnUserEntered(const char16_t* name, const char16_t* origin, int number) = 0;
    // destination is null when the line gave none.
    virtual int OnUserLeft(const char16_t* name, const char16_t* destination) = 0;
    virtual int OnChannelRemoved(const char16_t* name) = 0;
    virtual int OnGameRemoved(const char16_t* name) = 0;
    virtual int OnChannelJoined(const char16_t* channel) = 0;
    virtual int OnLadderReceived() = 0;
    virtual int OnGameCreated(int unused) = 0;
    // 0 joined, 1 no such game, 2 wrong password.
    virtual int OnJoinGameResult(int result) = 0;
    virtual int OnUserInfoReceived(int unused) = 0;
    virtual int OnServerCounts(const SLobbyServerCounts& counts) = 0;

    // The trace texts of the connection and the parser; dropped unless overridden.
    virtual void Trace(const char* /*text*/) {}

private:
    enum class EReceivePhase { None, Prefix, Payload };

    // ISocketEvents.
    void OnHostResolved(LookupHandle lookup, int error, uint32_t ipv4) override;
    void OnSocketEvent(SocketHandle socket, uint32_t event, int error) override;

    CFileSystem& Files() const;
    // Sends what the block send buffer holds; true when it is all gone.
    bool BlockSendStep();
    // One receive into the block receive buffer; false when the peer closed or the socket broke.
    bool BlockReceiveStep();
    // A damaged answer block: the connection ends and is reported lost.
    void RefuseAnswer();
    bool QueueLine(std::string_view line);
    bool AcceptsLine(size_t length) const;
    // The fields of a login or account block after the password, and the banner keys.
    void WriteBannerKeys(std::vector<uint8_t>* block) const;
    std::vector<uint8_t> BuildAccountBlock(bool create, const char16_t* email, uint32_t icqNumber,
                                           const char16_t* location, int32_t gender, int32_t age,
                                           const char16_t* description) const;
    bool SendAccountBlock(const std::vector<uint8_t>& block);
    // Game lines.
    std::string GameLine(const char* word, bool withPassword) const;
    void ParseListChange(bool addition, CReplyCursor& cursor, const CRefWString& word, int answered);
    void ParseCommandReply(const CRefWString& word, CReplyCursor& cursor);
    void ParsePlays(CReplyCursor& cursor);
    void ParsePlayc(CReplyCursor& cursor);
    void ParseUserInfo(CReplyCursor& cursor);
    void LoadBanner(int index, const CRefString& fileName);

    SLobbyEnvironment m_environment;
    int32_t m_state = eLobbyReady;
    int32_t m_gamePhase = eGamePhaseIdle;
    SLobbyLadderRow m_ladderRows[kLobbyLadderRows];
    int32_t m_ladderKind = 0;
    SLobbyPlayerSlot m_playerSlots[kLobbyPlayerSlots];
    uint8_t m_programKey[16] = {};
    SLobbyGame m_currentGame;
    std::vector<SLobbyGame> m_openGames;
    std::unique_ptr<ILobbyTexture> m_banners[2];
    CRefString m_bannerFiles[2];
    CRefWString m_userName;
    CRefWString m_password;
    std::vector<uint8_t> m_clientInfo; // with its prefix; empty when none
    SocketHandle m_socket = 0;
    uint32_t m_serverAddress = 0;
    LookupHandle m_lookup = 0;
    CRefWString m_serverName;
    std::string m_hostName; // the host as looked up, for the certificate check
    SLobbySession m_session;
    SLobbyUserInfo m_userInfo;
    int32_t m_port = 0;
    CLobbyBlockBuffer m_blockReceive;
    CLobbyBlockBuffer m_blockSend;
    EReceivePhase m_receivePhase = EReceivePhase::None;
    CLobbyLineBuffer m_lineReceive;
    CLobbyLineBuffer m_lineSend;
    CRefWString m_languageVersion;
    std::vector<LobbyKey> m_bannerIdentifiers;
};
