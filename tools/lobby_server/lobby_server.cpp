/*
 * Runs a small lobby server: accounts, chat channels, private messages, game rooms, ladders and
 * player profiles, with its state kept in memory. Socket events reach OnSocketEvent, Read gathers
 * the bytes, and a connection sends length-prefixed blocks until its login succeeds and
 * zero-terminated text lines from then on. HandleLine picks the handler for a line by its first
 * word, and the handlers answer through SendLine or tell others through SendToPlace and SendToAll.
 * A connection's place string decides who hears what, while the maps of connections, accounts and
 * games are shared by the handlers without locks, so they have to run on the thread that pumps the
 * sockets. CLobbyServerThread provides such a thread, with the pump and the server as its locals.
 */
#include "tools/lobby_server/lobby_server.h"

#include "core/text/code_page.h"
#include "lobby/lobby_types.h"
#include "lobby/payload_reader.h"
#include "lobby/reply_tokens.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cctype>
#include <cstring>
#include <ctime>

namespace {

using Key = std::array<uint8_t, 16>;

// Flush switches between these two sets: write events are wanted just while output is waiting.
constexpr uint32_t kAllEvents = kSocketRead | kSocketWrite | kSocketClose;
constexpr uint32_t kReadAndClose = kSocketRead | kSocketClose;
constexpr size_t kMaxAccountName = 32;
constexpr size_t kMaxGameName = 64;
constexpr size_t kMaxChannelName = 64;

// The result is the key form of account names and command words. The cast is needed because
// tolower is undefined for negative values, which a plain char may give for bytes from 0x80 up.
std::string Lower(std::string text)
{
    for (char& ch : text)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// A field of a reply line: quoted, "%" and the double quote encoded.
std::string Quote(const std::string& text) { return "\"" + EncodeCommandField(text) + "\""; }

// One char comes out for each wide character, so the buffer can have its full size from the start.
std::string Narrow(const CRefWString& text)
{
    std::string narrow(size_t(text.GetLength()), '\0');
    for (int32_t i = 0; i < text.GetLength(); ++i)
        narrow[size_t(i)] = char(WideCharToCodePage(text.GetText()[i]));
    return narrow;
}

// Names the server accepts for accounts, games and channels: printable, no quotes, not empty.
bool IsGoodName(const std::string& name, size_t maxLength)
{
    if (name.empty() || name.size() > maxLength)
        return false;
    // The comparison uses the unsigned value: with a signed char the bytes from 0x80 up would be
    // negative and count as below 0x20, so accented letters would be refused.
    return std::all_of(name.begin(), name.end(), [](char ch) {
        const unsigned char c = static_cast<unsigned char>(ch);
        return c >= 0x20 && ch != '"' && ch != '%';
    });
}

// Days since 30 December 1899 with the time as the fraction, as in OLE dates; 25569 is the day
// number of 1 January 1970. 43200 seconds after that midnight gives 25569.5.
double OleNow() { return double(std::time(nullptr)) / 86400.0 + 25569.0; }

// The 16-byte key in a plain (uncompressed) file header, or all zero.
Key FileHeaderKey(const std::vector<uint8_t>& file)
{
    // The early returns hand back this zeroed key, which AnswerLogin takes as "no key" and so
    // sends the banner in full.
    Key key{};
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xA1 || file[2] != 0xD0 || (file[3] & 0x01) != 0)
        return key;
    const uint8_t flags = file[3];
    size_t at = 4;
    // The optional fields lie one after another in this order, so each one present moves the key.
    // With flags 0x38 and a length byte of 5, the key starts at 4 + 1 + 5 + 4 = 14 and takes the
    // bytes 14 to 29.
    if ((flags & 0x08) != 0) {
        if (at >= file.size())
            return key;
        at += 1 + file[at];
    }
    if ((flags & 0x10) != 0)
        at += 4;
    // The end is checked here, after the skips, so a file too short for its own flags keeps the
    // zero key instead of being read past its end.
    if ((flags & 0x20) != 0 && at + 16 <= file.size())
        std::copy(file.begin() + ptrdiff_t(at), file.begin() + ptrdiff_t(at + 16), key.begin());
    return key;
}

bool IsZero(const Key& key)
{
    return std::all_of(key.begin(), key.end(), [](uint8_t b) { return b == 0; });
}

} // namespace

// An account, stored in m_accounts under its lower-case name while name keeps the spelling it was
// made with. Accounts from the options keep the defaults below; one created at login takes its
// profile from the login block. The totals change in GameResult.
struct CLobbyServer::SAccount {
    std::string name;
    std::string password;
    std::string email;
    uint32_t icq = 0xFFFFFFFFu;
    std::string location;
    uint8_t age = 255;
    uint8_t gender = 255;
    std::string description;
    int32_t victories = 0;
    int32_t defeats = 0;
    int32_t games = 0;
    // A day number as OleNow gives it; Ladder and Whois print it just for accounts with at least
    // one game.
    double lastPlayed = 0.0;

    // Never below zero: 3 victories and 4 defeats give 30 - 20 = 10, while 1 victory and 3 defeats
    // would give -5 and count as 0.
    int32_t Points() const { return std::max(0, 10 * victories - 5 * defeats); }
};

// One client's state. It belongs to m_connections, and Drop destroys it, so a reference to it must
// not be used after a call that may drop the socket.
struct CLobbyServer::SConnection {
    // The phase moves forward only: ClientInfo, then FirstLogin, then Lines on success. A refused
    // login goes to Login, where it stays until a login succeeds; the blocks of FirstLogin and
    // Login have different layouts.
    enum class EPhase { ClientInfo, FirstLogin, Login, Lines };

    SocketHandle socket = 0;
    uint32_t peer = 0;
    EPhase phase = EPhase::ClientInfo;
    // Bytes received but not yet handled; Read removes whole blocks and lines from the front.
    std::vector<uint8_t> in;
    // Bytes not yet taken by the socket; Flush sends them in order from the front.
    std::vector<uint8_t> out;
    Key programKey{};
    // Set from programKey by UserNumber: 1 to 254, or 255 once those are used up.
    uint8_t userNumber = 0;
    std::string user; // logged in as (empty before)
    // "#channel", "$game" (a game room) or "*game" (a started game); empty: nowhere.
    std::string place;
    // Set and cleared by GameJoin alone; while it is filled, the next "/playc" counts as the
    // confirmation.
    std::string pendingJoin; // a game whose join was accepted and waits for its confirmation
};

// A game passes through three states: a room without an identifier, which is neither announced nor
// counted; an open game, once the identifier is set; and a started game, which is off the players'
// list but still counted as running.
struct CLobbyServer::SGame {
    std::string name;
    std::string password;
    // The socket ties the game to its host: GameCreate finds the game by it, and GameResult and
    // Drop remove the game by it.
    SocketHandle host = 0;
    uint32_t hostAddress = 0;
    std::string identifier; // empty until the host names it
    bool started = false;
};

CLobbyServer::CLobbyServer(CSocketPump& pump, SLobbyServerOptions options) : m_pump(pump), m_options(std::move(options))
{
    m_channels = m_options.channels;
    for (const auto& [name, password] : m_options.accounts) {
        auto account = std::make_unique<SAccount>();
        account->name = name;
        account->password = password;
        // Names that differ only in case share a key, so the later of two such options replaces
        // the earlier one.
        m_accounts[Lower(name)] = std::move(account);
    }
    for (const std::vector<uint8_t>& banner : m_options.banners)
        m_bannerKeys.push_back(FileHeaderKey(banner));
}

CLobbyServer::~CLobbyServer()
{
    // The sockets are closed directly and not through Drop, which would erase from the map during
    // this loop and send farewells to the other users.
    for (const auto& [socket, connection] : m_connections)
        m_pump.Close(socket);
    if (m_listening != 0)
        m_pump.Close(m_listening);
}

bool CLobbyServer::Start(std::string* error)
{
    // A self-signed identity is made only if the options bring no certificate. It is stored in
    // m_options, where CLobbyServerThread::Start reads the certificate afterwards.
    if (m_options.identity.certificatePem.empty() &&
        !CreateSelfSignedIdentity({"localhost", "127.0.0.1"}, &m_options.identity)) {
        *error = "no TLS identity could be made";
        return false;
    }
    m_listening = m_pump.Listen(m_options.address, m_options.port, this, &m_options.identity);
    if (m_listening == 0) {
        *error = "cannot listen on port " + std::to_string(m_options.port) + " (error " +
                 std::to_string(m_pump.LastError()) + ")";
        return false;
    }
    return true;
}

// Asks the listening socket for the port rather than repeating the option, so it has a meaning
// only after a successful Start.
uint16_t CLobbyServer::Port() const { return m_pump.LocalPort(m_listening); }

void CLobbyServer::OnSocketEvent(SocketHandle socket, uint32_t event, int error)
{
    if (socket == m_listening) {
        if (event == kSocketAccept)
            Accept();
        return;
    }
    // An event for a socket that Drop has already removed finds no entry and is ignored.
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    SConnection& c = *it->second;
    switch (event) {
    case kSocketConnect:
        if (error != kSocketOk)
            Drop(socket);
        return;
    case kSocketRead:
        // Read may drop the connection and destroy c, so nothing may touch c after this call.
        Read(c);
        return;
    case kSocketWrite:
        Flush(c);
        return;
    case kSocketClose:
        Drop(socket);
        return;
    default:
        return;
    }
}

void CLobbyServer::Accept()
{
    // One accept event may stand for several waiting clients, so this takes them until none is
    // left.
    for (;;) {
        const SocketHandle socket = m_pump.Accept(m_listening, this);
        if (socket == 0)
            return;
        auto c = std::make_unique<SConnection>();
        c->socket = socket;
        // Kept for the games this client may host: the "$play" lines pass the address on to the
        // other players.
        c->peer = m_pump.PeerAddress(socket);
        m_connections[socket] = std::move(c);
    }
}

// Removes a connection with its games and tells the others. Calling it again for the same socket
// does nothing. A client that had not logged in goes silently, since nobody was told of it.
void CLobbyServer::Drop(SocketHandle socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    // The connection leaves the map before any message goes out, so it is no target for them and
    // no longer counts as a user of its channel. The local pointer keeps it alive for Leave and
    // the loop below.
    std::unique_ptr<SConnection> c = std::move(it->second);
    m_connections.erase(it);
    m_pump.Close(socket);
    if (!c->user.empty()) {
        Leave(*c, "");
        for (auto game = m_games.begin(); game != m_games.end();) {
            if (game->second->host != socket) {
                ++game;
                continue;
            }
            // Only an open game stands on the players' list: one without an identifier was never
            // announced, and a started one was withdrawn when it started.
            const bool announced = !game->second->identifier.empty() && !game->second->started;
            // Copied first, because the erase destroys the key.
            const std::string name = game->first;
            game = m_games.erase(game);
            if (announced)
                SendToAll("&play " + Quote(name));
        }
        SendCounts();
    }
}

// Takes in all that the socket has, then handles each complete block or line. The phase is looked
// at anew for each message, so lines that arrive together with the login block are handled
// correctly once the login has succeeded.
void CLobbyServer::Read(SConnection& c)
{
    // The handle is copied because c may be gone after a Drop, while the map can still be asked
    // about the handle.
    const SocketHandle socket = c.socket;
    uint8_t chunk[4096];
    for (;;) {
        const int got = m_pump.Receive(socket, chunk, sizeof(chunk));
        if (got <= 0)
            break;
        c.in.insert(c.in.end(), chunk, chunk + got);
        // Limits the memory a client can take up. The check comes before any message is handled,
        // so it counts all bytes waiting, not the size of a single message.
        if (c.in.size() > LobbyLimits::kMaxBlockBytes + LobbyLimits::kMaxLineBytes) {
            Drop(socket);
            return;
        }
    }
    // Blocks while the handshake runs, then lines.
    size_t used = 0;
    // Handled bytes are only counted in used and are erased in one go at the end, so data stays
    // valid while a handler reads from it.
    while (m_connections.count(socket) != 0) {
        const uint8_t* data = c.in.data() + used;
        const size_t left = c.in.size() - used;
        if (c.phase != SConnection::EPhase::Lines) {
            if (left < 4)
                break;
            // The length is little-endian and counts its own four bytes: a block with 8 bytes of
            // payload starts with 12, 0, 0, 0. That is why totals below 4 are refused and the
            // handler gets total - 4.
            const uint32_t total = data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24;
            if (total < 4 || total > LobbyLimits::kMaxBlockBytes) {
                Drop(socket);
                return;
            }
            if (left < total)
                break;
            used += total;
            if (!HandleBlock(c, data + 4, total - 4)) {
                Drop(socket);
                return;
            }
            continue;
        }
        const void* end = std::memchr(data, 0, left);
        if (end == nullptr) {
            // Without a terminator the client may just not have sent the rest yet; only an
            // unfinished line longer than the limit ends the connection.
            if (left > LobbyLimits::kMaxLineBytes) {
                Drop(socket);
                return;
            }
            break;
        }
        const size_t length = size_t(static_cast<const uint8_t*>(end) - data);
        const std::string line(reinterpret_cast<const char*>(data), length);
        // The extra one steps over the terminating zero; without it the next line would be read as
        // empty.
        used += length + 1;
        HandleLine(c, line);
    }
    if (m_connections.count(socket) != 0)
        c.in.erase(c.in.begin(), c.in.begin() + ptrdiff_t(used));
}

// Sends as much as the socket takes and keeps the rest for the next write event, which calls this
// again.
void CLobbyServer::Flush(SConnection& c)
{
    // Write events are asked for before the first Send, so that they are already selected if the
    // socket stops taking data partway.
    m_pump.Select(c.socket, kAllEvents);
    while (!c.out.empty()) {
        const int sent = m_pump.Send(c.socket, c.out.data(), int(c.out.size()));
        if (sent <= 0)
            break;
        c.out.erase(c.out.begin(), c.out.begin() + sent);
    }
    // With nothing left to send, write events would only cause needless calls.
    if (c.out.empty())
        m_pump.Select(c.socket, kReadAndClose);
}

// Puts the total length before the payload, in the form Read expects from clients.
void CLobbyServer::SendBlock(SConnection& c, const std::vector<uint8_t>& payload)
{
    const uint32_t total = uint32_t(payload.size() + 4);
    for (int i = 0; i < 4; ++i)
        c.out.push_back(uint8_t(total >> (8 * i)));
    c.out.insert(c.out.end(), payload.begin(), payload.end());
    Flush(c);
}

void CLobbyServer::SendLine(SConnection& c, const std::string& line)
{
    c.out.insert(c.out.end(), line.begin(), line.end());
    c.out.push_back(0);
    Flush(c);
}

// Handles one block of the handshake; false makes Read drop the connection. A malformed login
// block therefore ends it, while a well-formed login that is refused gets an answer and may be
// tried again.
bool CLobbyServer::HandleBlock(SConnection& c, const uint8_t* data, uint32_t size)
{
    CPayloadReader reader(data, size);
    if (c.phase == SConnection::EPhase::ClientInfo) {
        const uint8_t* key = nullptr;
        CRefString language;
        CPayloadWriter answer;
        if (!reader.Bytes(&key, 16) || !reader.NarrowText(&language, 1024) || !reader.AtEnd()) {
            // The phase stays ClientInfo here, so the client may send its information again.
            answer.U32(1);
            const std::string refusal = "translateBNErrorBadClient";
            answer.U32(uint32_t(refusal.size()));
            answer.Raw(reinterpret_cast<const uint8_t*>(refusal.data()), refusal.size());
            SendBlock(c, answer.Bytes());
            return true;
        }
        std::copy(key, key + 16, c.programKey.begin());
        c.userNumber = UserNumber(c.programKey);
        answer.U32(0);
        answer.U32(0);
        SendBlock(c, answer.Bytes());
        c.phase = SConnection::EPhase::FirstLogin;
        return true;
    }
    if (c.phase != SConnection::EPhase::FirstLogin && c.phase != SConnection::EPhase::Login)
        return false;
    CRefString name;
    CRefString password;
    uint32_t kind = 0;
    if (!reader.NarrowText(&name, 1024) || !reader.NarrowText(&password, 1024) || !reader.U32(&kind))
        return false;
    SProfile profile;
    // An account can be created only in the Login phase, that is after at least one refused login;
    // in the first login any kind but 0 is an error.
    const bool create = c.phase == SConnection::EPhase::Login && kind == 1;
    if (c.phase == SConnection::EPhase::FirstLogin) {
        // The first login carries one more number than later ones. Its value is not used, but it
        // has to be read to reach the key count behind it.
        uint32_t second = 0;
        if (kind != 0 || !reader.U32(&second))
            return false;
    } else if (create) {
        CRefString email, location, description;
        if (!reader.NarrowText(&email, 1024) || !reader.U32(&profile.icq) || !reader.NarrowText(&location, 1024) ||
            !reader.U8(&profile.age) || !reader.U8(&profile.gender) || !reader.NarrowText(&description, 1024))
            return false;
        profile.email = email.GetText();
        profile.location = location.GetText();
        profile.description = description.GetText();
    } else if (kind != 0) {
        return false;
    }
    uint32_t count = 0;
    // The count comes from the client and is checked before memory is taken for it. Each key needs
    // 16 bytes, so a payload of 100 bytes can hold at most 6.
    if (!reader.U32(&count) || count > (size / 16))
        return false;
    std::vector<Key> keys(count);
    for (Key& key : keys) {
        const uint8_t* bytes = nullptr;
        if (!reader.Bytes(&bytes, 16))
            return false;
        std::copy(bytes, bytes + 16, key.begin());
    }
    // Bytes left over mean that the layout was not the expected one, so the whole block is
    // refused.
    if (!reader.AtEnd())
        return false;
    AnswerLogin(c, name.GetText(), password.GetText(), create ? &profile : nullptr, keys);
    return true;
}

void CLobbyServer::RefuseLogin(SConnection& c, uint32_t code, const std::string& key, const std::string& argument)
{
    CPayloadWriter answer;
    answer.U32(code);
    const std::string text = Quote(key) + " " + Quote(argument);
    answer.U32(uint32_t(text.size()));
    answer.Raw(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    SendBlock(c, answer.Bytes());
    // Even after a refused first login the next block has the layout of the Login phase, and may
    // then create an account.
    c.phase = SConnection::EPhase::Login;
}

// Logs a client in, or creates its account first if create is not null. The checks come before any
// change, so a refusal leaves accounts and user untouched. On success the client gets the large
// answer block, then the lists of channels and open games as lines, and only then enters its first
// channel.
void CLobbyServer::AnswerLogin(SConnection& c, const std::string& name, const std::string& password,
                               const SProfile* create, const std::vector<Key>& keys)
{
    const auto found = m_accounts.find(Lower(name));
    if (create) {
        if (!IsGoodName(name, kMaxAccountName) || password.empty()) {
            RefuseLogin(c, 3, "translateBNErrorBadAccountName", "");
            return;
        }
        if (found != m_accounts.end()) {
            RefuseLogin(c, 2, "translateBNErrorAccountExists", found->second->name);
            return;
        }
        auto account = std::make_unique<SAccount>();
        account->name = name;
        account->password = password;
        account->email = create->email;
        account->icq = create->icq;
        account->location = create->location;
        account->age = create->age;
        account->gender = create->gender;
        account->description = create->description;
        m_accounts[Lower(name)] = std::move(account);
    } else if (found == m_accounts.end()) {
        RefuseLogin(c, 1, "translateBNErrorNoSuchAccount", "");
        return;
    } else if (found->second->password.size() != password.size() ||
               !std::equal(password.begin(), password.end(), found->second->password.begin())) {
        RefuseLogin(c, 1, "translateBNErrorWrongPassword", found->second->name);
        return;
    } else if (FindUser(found->second->name) != nullptr) {
        RefuseLogin(c, 4, "translateBNErrorAlreadyLoggedIn", found->second->name);
        return;
    }
    const SAccount& account = *m_accounts.at(Lower(name));
    // Takes the account's own spelling, not the one typed. It is set before the counting below, so
    // the new user is included in the number online.
    c.user = account.name;
    c.phase = SConnection::EPhase::Lines;

    int32_t online = 0;
    for (const auto& [socket, other] : m_connections)
        online += other->user.empty() ? 0 : 1;
    int32_t open = 0;
    int32_t running = 0;
    // The conditional picks the counter to raise. With two open games, one started and one still
    // without an identifier, open becomes 2 and running 1.
    for (const auto& [gameName, game] : m_games)
        (game->started ? running : open) += game->identifier.empty() ? 0 : 1;

    CPayloadWriter answer;
    auto text = [&answer](const std::string& value) {
        answer.U32(uint32_t(value.size()));
        answer.Raw(reinterpret_cast<const uint8_t*>(value.data()), value.size());
    };
    auto list = [&answer, &text](const std::vector<std::string>& names) {
        // Each name follows its index byte and 0xFF ends the list, so the indices stop at 254 and
        // further names are left out.
        for (size_t i = 0; i < names.size() && i < 255; ++i) {
            answer.U8(uint8_t(i));
            text(names[i]);
        }
        answer.U8(0xFF);
    };
    answer.U32(0);
    answer.U32(0);
    text(m_options.serverName);
    text(m_options.welcome);
    // The temporary array lives until the end of the full expression, so the pointer is valid
    // during the call.
    answer.Raw(std::array<uint8_t, 8>{}.data(), 8);
    const uint32_t words[9] = {0,
                               uint32_t(m_accounts.size()),
                               uint32_t(online),
                               uint32_t(m_channels.size()),
                               uint32_t(open + running),
                               0,
                               0,
                               uint32_t(open),
                               0};
    for (const uint32_t word : words)
        answer.U32(word);
    list(m_options.ladders);
    list({"Torvane"});
    list(m_options.ladders);
    answer.U8(c.userNumber);
    const std::string first = m_channels.empty() ? std::string("Lobby") : m_channels[0];
    text(first);
    // The answer has two banner slots, and each starts with a size. A missing banner gives size 0
    // and a zero key, a banner whose key the client listed gives size 0 and that key, and any
    // other banner is sent whole.
    for (size_t i = 0; i < 2; ++i) {
        if (i >= m_options.banners.size()) {
            answer.U32(0);
            answer.Raw(Key{}.data(), 16);
        } else if (!IsZero(m_bannerKeys[i]) && std::find(keys.begin(), keys.end(), m_bannerKeys[i]) != keys.end()) {
            answer.U32(0);
            answer.Raw(m_bannerKeys[i].data(), 16);
        } else {
            answer.U32(uint32_t(m_options.banners[i].size()));
            answer.Raw(m_options.banners[i].data(), m_options.banners[i].size());
        }
    }
    SendBlock(c, answer.Bytes());

    for (const std::string& channel : m_channels)
        SendLine(c, "$channel " + Quote(channel));
    for (const auto& [gameName, game] : m_games)
        if (!game->identifier.empty() && !game->started)
            SendLine(c, "$play " + Quote(gameName) + " \"0\" \"0\" " + std::to_string(game->hostAddress) + " " +
                            Quote(game->identifier));
    EnterPlace(c, "#" + first, "");
    SendCounts();
}

// Gives clients with the same program key the same number, by the key's position in m_programKeys
// plus one. The first 254 different keys get 1 to 254; any further new key is not stored and gets
// 255.
uint8_t CLobbyServer::UserNumber(const Key& programKey)
{
    const auto it = std::find(m_programKeys.begin(), m_programKeys.end(), programKey);
    if (it != m_programKeys.end())
        return uint8_t(it - m_programKeys.begin() + 1);
    if (m_programKeys.size() >= 254)
        return 255;
    m_programKeys.push_back(programKey);
    return uint8_t(m_programKeys.size());
}

// Ignores case and returns null if the user is not online. The pointer holds only until that
// connection is dropped.
CLobbyServer::SConnection* CLobbyServer::FindUser(const std::string& name)
{
    const std::string wanted = Lower(name);
    for (const auto& [socket, c] : m_connections)
        if (!c->user.empty() && Lower(c->user) == wanted)
            return c.get();
    return nullptr;
}

void CLobbyServer::SendToPlace(const std::string& place, const std::string& line, const SConnection* except)
{
    // The handles are collected first and looked up again when their turn comes, so the walk over
    // m_connections is finished before anything is sent and a connection gone by then is skipped.
    std::vector<SocketHandle> targets;
    for (const auto& [socket, c] : m_connections)
        if (c.get() != except && !c->user.empty() && c->place == place)
            targets.push_back(socket);
    for (const SocketHandle socket : targets)
        if (m_connections.count(socket) != 0)
            SendLine(*m_connections[socket], line);
}

void CLobbyServer::SendToAll(const std::string& line)
{
    std::vector<SocketHandle> targets;
    for (const auto& [socket, c] : m_connections)
        if (!c->user.empty())
            targets.push_back(socket);
    for (const SocketHandle socket : targets)
        if (m_connections.count(socket) != 0)
            SendLine(*m_connections[socket], line);
}

void CLobbyServer::SendCounts()
{
    int32_t online = 0;
    for (const auto& [socket, c] : m_connections)
        online += c->user.empty() ? 0 : 1;
    int32_t open = 0;
    int32_t running = 0;
    for (const auto& [name, game] : m_games)
        (game->started ? running : open) += game->identifier.empty() ? 0 : 1;
    // The running games come before the open ones here, and games without an identifier are in
    // neither number.
    SendToAll("/syncstats " + std::to_string(m_accounts.size()) + " " + std::to_string(online) + " " +
              std::to_string(m_channels.size()) + " " + std::to_string(running) + " " + std::to_string(open) + " 0 0");
}

bool CLobbyServer::IsChannelUsed(const std::string& channel) const
{
    return std::any_of(m_connections.begin(), m_connections.end(),
                       [&](const auto& entry) { return entry.second->place == "#" + channel; });
}

// Takes the user out of its place and tells those who stay where it went; an empty destination is
// used when it goes nowhere. Nothing happens if the user is in no place.
void CLobbyServer::Leave(SConnection& c, const std::string& destination)
{
    if (c.place.empty())
        return;
    const std::string place = c.place;
    // Cleared before IsChannelUsed is asked, as the leaving user would otherwise keep its own
    // channel in use.
    c.place.clear();
    SendToPlace(place, "/&user " + Quote(c.user) + " " + Quote(destination), &c);
    // A channel made by its users goes when its last user leaves.
    if (place[0] == '#') {
        const std::string channel = place.substr(1);
        // Channels from the options stay even when they are empty.
        const bool standing =
            std::find(m_options.channels.begin(), m_options.channels.end(), channel) != m_options.channels.end();
        if (!standing && !IsChannelUsed(channel)) {
            m_channels.erase(std::remove(m_channels.begin(), m_channels.end(), channel), m_channels.end());
            SendToAll("&channel " + Quote(channel));
        }
    }
}

// Puts the user into a place it is not yet listed in; callers run Leave first if it was elsewhere.
// The newcomer gets a line for each user already there, and those users get one line about the
// newcomer.
void CLobbyServer::EnterPlace(SConnection& c, const std::string& place, const std::string& origin)
{
    c.place = place;
    const std::string number = std::to_string(c.userNumber);
    for (const auto& [socket, other] : m_connections)
        if (other.get() != &c && !other->user.empty() && other->place == place)
            SendLine(c, "$user " + Quote(other->user) + " " + std::to_string(other->userNumber));
    // A game room's host keeps its players in the game's slots: a plain addition there.
    if (place[0] == '$')
        SendToPlace(place, "$user " + Quote(c.user) + " " + number, &c);
    else
        SendToPlace(place, "/$user " + Quote(c.user) + " " + number + " " + Quote(origin), &c);
}

void CLobbyServer::Join(SConnection& c, const std::string& channel)
{
    if (!IsGoodName(channel, kMaxChannelName)) {
        SendLine(c, "/error invalidChannelName " + channel);
        return;
    }
    // Copied before Leave clears it, because the new channel is told where the user came from.
    const std::string origin = c.place;
    Leave(c, "#" + channel);
    // Looked up only after Leave, which may just have removed this very channel. A user alone in a
    // channel of its own who joins it again makes it vanish and come back: "&channel" goes to all,
    // then "$channel".
    if (std::find(m_channels.begin(), m_channels.end(), channel) == m_channels.end()) {
        m_channels.push_back(channel);
        SendToAll("$channel " + Quote(channel));
    }
    SendLine(c, "/join " + Quote(channel));
    EnterPlace(c, "#" + channel, origin);
}

// The recipient gets "/msg" and the sender gets "/msgc" as a receipt, both with the names as the
// accounts spell them.
void CLobbyServer::Whisper(SConnection& c, const std::string& user, const std::string& text)
{
    SConnection* target = FindUser(user);
    if (target == nullptr) {
        SendLine(c, "/error notExist " + user);
        return;
    }
    SendLine(*target,
             "/msg " + Quote(target->user) + " " + Quote(c.user) + " " + Quote(target->user) + " " + Quote(text));
    SendLine(c, "/msgc " + Quote(target->user) + " " + Quote(text));
}

void CLobbyServer::Ladder(SConnection& c, const std::string& word)
{
    std::vector<const SAccount*> ranked;
    for (const auto& [key, account] : m_accounts)
        if (account->games > 0)
            ranked.push_back(account.get());
    // The sort is stable, so accounts with equal points keep their order from m_accounts.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const SAccount* a, const SAccount* b) { return a->Points() > b->Points(); });
    std::string line = "/" + word + " 0";
    char date[32];
    for (const SAccount* account : ranked) {
        std::snprintf(date, sizeof(date), "%.6f", account->lastPlayed);
        line += " " + Quote(account->name) + " " + date + " " + std::to_string(account->victories) + " " +
                std::to_string(account->defeats) + " 0 " + std::to_string(account->Points()) + " " +
                std::to_string(account->games) + " 0 0";
    }
    SendLine(c, line);
}

// The same command has three meanings, told apart by the state of the game this connection hosts:
// with none it makes a room, with an unnamed one it sets the identifier and opens the game, and
// with a named one it starts it. A connection can therefore host only one game at a time.
void CLobbyServer::GameCreate(SConnection& c, const std::vector<std::string>& fields)
{
    const std::string& name = fields[1];
    const auto hosted =
        std::find_if(m_games.begin(), m_games.end(), [&](const auto& entry) { return entry.second->host == c.socket; });
    if (hosted == m_games.end()) {
        // A new game room: "/plays" key, name, password.
        if (!IsGoodName(name, kMaxGameName) || m_games.count(name) != 0) {
            SendLine(c, "/error invalidGameName " + name);
            return;
        }
        auto game = std::make_unique<SGame>();
        game->name = name;
        game->password = fields[2];
        game->host = c.socket;
        game->hostAddress = c.peer;
        m_games[name] = std::move(game);
        Leave(c, "$" + name);
        // The place is set directly instead of through EnterPlace: the room is new, so there is
        // nobody to list or to tell.
        c.place = "$" + name;
        SendLine(c, "/plays " + Quote(fields[0]) + " " + Quote(name));
        return;
    }
    SGame& game = *hosted->second;
    if (game.identifier.empty()) {
        // The host names its game: key, name, identifier. Now the game is open to all.
        uint8_t id[16];
        ParseGuidText(fields[2].c_str(), id);
        if (name != game.name) {
            SendLine(c, "/error gameNotExist " + name);
            return;
        }
        // Stored as FormatGuidText writes it, not as the host typed it. The start request and the
        // join confirmation are compared with this text character by character.
        game.identifier = FormatGuidText(id).GetText();
        SendToAll("$play " + Quote(game.name) + " \"0\" \"0\" " + std::to_string(game.hostAddress) + " " +
                  Quote(game.identifier));
        SendCounts();
        return;
    }
    if (name == game.name && fields[2] == game.identifier && !game.started) {
        game.started = true;
        SendToAll("&play " + Quote(game.name));
        // The room's players move together and without messages, so they still hear each other
        // under the new place, while nobody can join any more.
        for (const auto& [socket, other] : m_connections)
            if (other->place == "$" + game.name)
                other->place = "*" + game.name;
        SendCounts();
        return;
    }
    SendLine(c, "/error badGameGUID");
}

// Joining takes two "/playc" lines. The first gives the name and password, and if accepted it is
// remembered in pendingJoin; the second confirms with the identifier and brings the player into
// the room.
void CLobbyServer::GameJoin(SConnection& c, const std::vector<std::string>& fields)
{
    static const std::string kNoGame = "00000000-0000-0000-0000-000000000000";
    if (!c.pendingJoin.empty()) {
        // The confirmation: identifier, name, identifier.
        const auto game = m_games.find(c.pendingJoin);
        // Cleared whatever the outcome, so after a failed confirmation the player has to ask again
        // with name and password.
        c.pendingJoin.clear();
        if (game == m_games.end() || game->second->started || fields[0] != game->second->identifier) {
            SendLine(c, "/error gameNotExist " + fields[1]);
            return;
        }
        Leave(c, "$" + game->first);
        EnterPlace(c, "$" + game->first, "");
        return;
    }
    const auto game = m_games.find(fields[1]);
    if (game == m_games.end() || game->second->identifier.empty() || game->second->started) {
        SendLine(c, "/playc " + Quote(kNoGame) + " \"\" \"\" 0");
        return;
    }
    const bool accepted = game->second->password == fields[2];
    if (accepted)
        c.pendingJoin = game->first;
    // A wrong password still returns the game's identifier, with 0 at the end; the reply with
    // kNoGame above stands for a game that cannot be joined.
    SendLine(c, "/playc " + Quote(game->second->identifier) + " \"\" \"\" " + (accepted ? "1" : "0"));
}

// Books a result for the sender's own account: 0 is a defeat, 1 a victory, and 2 raises only the
// number of games. If the sender hosts a game, that game ends with it.
void CLobbyServer::GameResult(SConnection& c, int result)
{
    // The lookup cannot fail: lines are handled only after a login, which sets user from an
    // existing account.
    SAccount& account = *m_accounts.at(Lower(c.user));
    ++account.games;
    account.victories += result == 1 ? 1 : 0;
    account.defeats += result == 0 ? 1 : 0;
    account.lastPlayed = OleNow();
    for (auto game = m_games.begin(); game != m_games.end(); ++game) {
        if (game->second->host != c.socket)
            continue;
        const bool announced = !game->second->identifier.empty() && !game->second->started;
        const std::string name = game->first;
        m_games.erase(game);
        if (announced)
            SendToAll("&play " + Quote(name));
        SendCounts();
        // The loop has to stop here, as the erase has made the iterator invalid; GameCreate allows
        // one game per host, so no other is left to find.
        break;
    }
    Leave(c, "");
}

void CLobbyServer::Whois(SConnection& c, const std::string& user)
{
    const auto found = m_accounts.find(Lower(user));
    if (found == m_accounts.end()) {
        SendLine(c, "/error notExist " + user);
        return;
    }
    const SAccount& account = *found->second;
    const SConnection* online = FindUser(account.name);
    // The place goes out with its prefix, so a status of "$name" means a game room and "*name" a
    // started game; it is empty for a user who is offline or nowhere.
    const std::string status = online == nullptr ? std::string() : online->place;
    std::string line = "/whois " + Quote(account.name) + " 0 0 " + Quote(status) + " " + Quote(account.email) + " " +
                       std::to_string(account.icq) + " " + Quote(account.location) + " " + std::to_string(account.age) +
                       " " + std::to_string(account.gender) + " " + Quote(account.description);
    // The line ends after the description for accounts without games, so the statistics are an
    // optional tail.
    if (account.games > 0) {
        char date[32];
        std::snprintf(date, sizeof(date), "%.6f", account.lastPlayed);
        line += " 0 " + std::string(date);
        // The same totals for every period: victories, defeats, disconnects, fourth value,
        // position, sixth value, rank.
        for (int period = 0; period < kLobbyStatisticPeriods; ++period)
            line += " " + std::to_string(account.victories) + " " + std::to_string(account.defeats) + " 0 " +
                    std::to_string(account.games) + " 1 " + std::to_string(account.Points()) + " 1";
    }
    SendLine(c, line);
}

// Replaces the whole profile of the sender's own account. A field left out arrives as an empty
// string, so it clears the text or sets the number to 0 instead of keeping the old value.
void CLobbyServer::Update(SConnection& c, const std::vector<std::string>& fields)
{
    if (Lower(fields[0]) != Lower(c.user)) {
        SendLine(c, "/error notSufficientPermissions " + fields[0]);
        return;
    }
    SAccount& account = *m_accounts.at(Lower(c.user));
    account.email = fields[1];
    account.icq = uint32_t(std::strtoul(fields[2].c_str(), nullptr, 10));
    account.location = fields[3];
    account.age = uint8_t(std::strtoul(fields[4].c_str(), nullptr, 10));
    account.gender = uint8_t(std::strtoul(fields[5].c_str(), nullptr, 10));
    account.description = fields[6];
    SendLine(c, "/info " + Quote("Profile updated."));
}

// Splits a line into a command word, matched without regard to case, and its fields, and calls the
// matching handler. Anything after the 16th field is ignored.
void CLobbyServer::HandleLine(SConnection& c, const std::string& line)
{
    CRefWString wide;
    CRefString(line.c_str(), int32_t(line.size())).ToWide(wide);
    CReplyCursor cursor(wide.View());
    const std::string word = Lower(Narrow(cursor.Next()));
    std::vector<std::string> fields;
    while (!cursor.IsEmpty() && fields.size() < 16)
        fields.push_back(Narrow(cursor.Next()));
    // Filled up to at least 8 with empty strings, so the handlers can index without checking; the
    // highest index they use is 6, in Update. A new command that needs more than 8 must raise
    // this.
    fields.resize(std::max<size_t>(fields.size(), 8));
    if (word == "/join") {
        Join(c, fields[0]);
    } else if (word == "/send") {
        // Nobody is excepted, so the sender gets its own message back as well.
        SendToPlace(c.place, "/send " + Quote(c.user) + " " + Quote(fields[0]), nullptr);
    } else if (word == "/msg") {
        Whisper(c, fields[0], fields[1]);
    } else if (word == "/ladder" || word == "/ladderm" || word == "/ladderw") {
        Ladder(c, word.substr(1));
    } else if (word == "/plays") {
        GameCreate(c, fields);
    } else if (word == "/playc") {
        GameJoin(c, fields);
    } else if (word == "/playi") {
        // A game's status: nothing to answer.
    } else if (word == "/playd" || word == "/playv" || word == "/play0") {
        GameResult(c, word == "/playd" ? 0 : word == "/playv" ? 1 : 2);
    } else if (word == "/whois") {
        Whois(c, fields[0]);
    } else if (word == "/update") {
        Update(c, fields);
    } else {
        SendLine(c, "/error notAvailable " + (word.empty() ? std::string("-") : word));
    }
}

CLobbyServerThread::CLobbyServerThread(SLobbyServerOptions options) : m_options(std::move(options)) {}

CLobbyServerThread::~CLobbyServerThread() { Stop(); }

// Starts the thread and waits until the server listens or has failed, so the port and certificate
// are set when this returns true. On failure error holds the reason and the thread has already
// ended.
bool CLobbyServerThread::Start(std::string* error)
{
    std::mutex started;
    std::condition_variable ready;
    bool done = false;
    bool good = false;
    m_thread = std::thread([&, this] {
        CSocketPump pump;
        // Declared after the pump and so destroyed before it, since the server's destructor closes
        // its sockets through the pump.
        CLobbyServer server(pump, m_options);
        std::string why;
        const bool listening = server.Start(&why);
        {
            std::lock_guard<std::mutex> lock(started);
            good = listening;
            *error = why;
            if (listening) {
                m_port = server.Port();
                m_certificate = server.Identity().certificatePem;
                // m_pump is shared with Stop, which may run on another thread; m_mutex guards it
                // on both sides.
                std::lock_guard<std::mutex> own(m_mutex);
                m_pump = &pump;
            }
            done = true;
            // Under the lock: once it is released Start may return, and these are its locals.
            ready.notify_all();
        }
        if (!listening)
            return;
        while (!m_stop)
            pump.Pump(1000);
        // Stop uses the pump only under this lock and only if the pointer is set, so clearing it
        // here keeps Stop from waking a pump that is about to be destroyed with this function's
        // locals.
        std::lock_guard<std::mutex> own(m_mutex);
        m_pump = nullptr;
    });
    std::unique_lock<std::mutex> lock(started);
    // The condition also covers a thread that was ready before the wait began, and wake-ups
    // without a cause.
    ready.wait(lock, [&] { return done; });
    if (!good) {
        lock.unlock();
        // Once joined, the thread is no longer joinable, so a later Stop, also the destructor's,
        // returns at once.
        m_thread.join();
    }
    return good;
}

// Ends the thread and waits for it; it does nothing if no thread is running.
void CLobbyServerThread::Stop()
{
    if (!m_thread.joinable())
        return;
    // Set before the wake-up, so that the loop sees it when Pump returns; the other way round it
    // could go back to waiting.
    m_stop = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pump != nullptr)
            m_pump->Wake();
    }
    // Joined after the lock is released, because the thread needs m_mutex to clear m_pump and
    // would otherwise never finish.
    m_thread.join();
}
