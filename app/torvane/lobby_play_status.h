#pragma once
// The player scripts' victory and defeat reach the online lobby: the program's player script host
// is the interface's, and it reports the play status to the lobby client as well (the lobby
// sends it only while a lobby game runs).

#include "interface/player_script_host.h"
#include "screens/lobby/lobby_screens.h"

class CLobbyPlayerScriptHost final : public CInterfacePlayerScriptHost {
public:
    void SetLobbyPlayStatus(int status) override
    {
        IPlayerScriptHost::SetLobbyPlayStatus(status);
        ::SetLobbyPlayStatus(status);
    }
};
