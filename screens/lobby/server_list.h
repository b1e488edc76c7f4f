#pragma once
// The stored lobby servers: the setting "AddressIP" of the key "Network\Corvanet", 8-bit text in
// the code page holding, for each server, its name and then its address, each a double-quoted
// field with "%" and the double quote percent-encoded ("%25", "%22"). Reading also takes bare
// tokens separated by blanks, tabs or line feeds, and reads until the text ends, so that an
// empty quoted field is not taken for the end of the list; a field ends at a decoded zero.

#include "screens/lobby/game_lobby_client.h"

#include <string>
#include <string_view>
#include <vector>

class CListBox;

namespace LobbyServerList {
constexpr const char* kValue = "AddressIP";
// At most this many servers are read.
constexpr size_t kMaxServers = 256;
} // namespace LobbyServerList

// The list box line of a server: name and address in two columns, neither read as markup.
CRefWString ServerDisplayLine(const CRefWString& name, const CRefWString& address);
// The servers of a stored text.
std::vector<SLobbyServer> ParseServerList(std::string_view text);
// The stored text of the servers.
std::string FormatServerList(const std::vector<SLobbyServer>& servers);

// Reads the setting into the list (emptied first) and the list box: line 0 the choose-fastest
// line when a server is stored, then one line per server. 0 when the setting is missing, not a
// text or shorter than 2 bytes (list and box stay empty).
int LoadServerList(std::vector<SLobbyServer>* servers, CListBox* box);
// Writes the setting into the user store; 1.
int SaveServerList(const std::vector<SLobbyServer>& servers);
