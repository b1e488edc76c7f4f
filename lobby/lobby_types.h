#pragma once
// The records the lobby client keeps: connection state, game phase, ladder periods and results,
// the session record of the login answer, games, ladder rows, the user information, and the
// limits that every length read from the server is checked against.

#include "core/text/ref_string.h"

#include <array>
#include <cstdint>
#include <vector>

// The connection's handshake step (CLobbyClient::GetState).
enum ELobbyState : int32_t {
    eLobbyReady = 0, // no handshake running: text lines flow (also before Connect)
    eLobbyConnecting = 1,
    eLobbyAwaitingServerAnswer = 4,
    eLobbySendingLogin = 5,
    eLobbyAwaitingLoginAnswer = 7,
};

// Where the user stands with a game of the lobby.
enum ELobbyGamePhase : int32_t {
    eGamePhaseIdle = 0,
    eGamePhaseInGameRoom = 21, // a game room was created or joined
    eGamePhaseStarted = 22,    // the created game was announced as started
};

enum ELadderPeriod : int32_t {
    eLadderAllTime = 0, // "/ladder"
    eLadderMonth = 1,   // "/ladderm"
    eLadderWeek = 2,    // "/ladderw"
};

// The local game result, the second value of the first game player slot.
enum ELobbyGameResult : int32_t {
    eGameResultNone = -1,
    eGameResultDefeat = 0,  // "/playd"
    eGameResultVictory = 1, // "/playv"
    eGameResultNeutral = 2, // "/play0"
};

// Limits. What the server sends is checked against them by one rule: a text longer than the
// field that keeps it is cut to the field; a length that runs past the data that holds it, a
// block prefix below 4 or above the block limit, and a line above the line limit are refused
// (a refused answer block ends the connection; a refused line is dropped).
namespace LobbyLimits {
// A block on the wire, its 4-byte prefix included (banner textures travel in the login answer).
constexpr uint32_t kMaxBlockBytes = 4u << 20;
// One text line without its NUL, in either direction.
constexpr uint32_t kMaxLineBytes = 64u << 10;
// Lines waiting to be sent; a command that would pass it is refused.
constexpr uint32_t kMaxQueuedBytes = 1u << 20;
// Texts of the login answer, in bytes.
constexpr int32_t kAnswerText = 267;
// The user name and password of a login block, and the host name, in bytes.
constexpr int32_t kCredential = 1023;
// Game names, game passwords and the channel of the game lines, in bytes.
constexpr int32_t kGameField = 254;
// A number field of a reply, in characters.
constexpr int32_t kNumberField = 19;
// Names of the game player slots and ladder rows, in UTF-16 units.
constexpr int32_t kName = 255;
// The last-played text of a ladder row, in UTF-16 units.
constexpr int32_t kTimeText = 265;
} // namespace LobbyLimits

// A game of the lobby: the open games the server announced and the user's current game.
struct SLobbyGame {
    std::array<uint8_t, 16> identifier{};
    CRefWString name;
    CRefWString password; // empty in the open games
    // The host's IPv4 address, first octet in the lowest byte. In the current game nonzero only
    // while a join waits for the server's "playc" reply.
    uint32_t hostAddress = 0;
};

struct SLobbyPlayerSlot {
    CRefWString name;
    int32_t values[2] = {0, 0}; // values[1] of slot 0: the local game result (ELobbyGameResult)
};
constexpr int kLobbyPlayerSlots = 16;

// What the login answer fills in and the replies keep current.
struct SLobbySession {
    CRefWString loginMessage;
    CRefWString currentChannel;
    int32_t playersA = 0;
    int32_t playersB = 0;
    int32_t gamesA = 0;
    int32_t gamesB = 0;
    int32_t channels = 0;
    // Table 1 bounds the ladder numbers of user information, table 3 names the ladders; table 2
    // is kept and not read.
    std::vector<CRefWString> nameTables[3];
    uint8_t ownUserNumber = 0;
};

struct SLobbyLadderRow {
    CRefWString name; // empty: the table ends before this row
    int32_t victories = 0;
    int32_t defeats = 0;
    int32_t disconnects = 0;
    CRefWString lastPlayed; // local date and time of the player's last game
    int32_t points = 0;     // never negative
    int32_t seventh = 0;    // stored, not shown
};
constexpr int kLobbyLadderRows = 10;

// Per ladder and period: the five periods in the order all time, week, month, previous week,
// previous month.
constexpr int kLobbyStatisticPeriods = 5;

struct SLobbyUserInfo {
    CRefWString name;
    CRefWString status; // translated: where the user is
    CRefWString email;
    uint32_t icqNumber = 0; // 4294967295 when not given
    CRefWString location;
    uint8_t age = 0;    // 255 when not given
    uint8_t gender = 0; // 255 when not given
    CRefWString description;
    // Ladder numbers (entries of name table 1) in reply order; the value arrays below hold
    // kLobbyStatisticPeriods values per ladder, index period + 5 x the ladder's position.
    std::vector<int32_t> ladders;
    std::vector<int32_t> victories;
    std::vector<int32_t> defeats;
    std::vector<int32_t> disconnects;
    std::vector<int32_t> position; // -1: none
    std::vector<int32_t> sixth;
    std::vector<int32_t> rank; // -1: none
    std::vector<int32_t> fourth;
    std::vector<CRefWString> lastPlayed; // per ladder

    void ClearStatistics();
};

// The nine numbers of a "syncstats" reply: the seven the server sent (missing ones 0) and two 0.
using SLobbyServerCounts = std::array<uint32_t, 9>;
