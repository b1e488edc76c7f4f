#pragma once
// What the player built-ins need of the layers above the players: the online lobby's play status
// of this machine's player, the interface's end-of-game message and message box, and the camera
// of the view that the local interface shows. The program binds the real service at start-up;
// until the lobby and the end-of-game dialog exist, the default below writes what would be shown
// or reported to the screen text (and with it the program's log), and keeps the
// one-message-per-game rule itself.

#include "core/app/program_context.h"

#include <string>

class IPlayerScriptHost {
public:
    virtual ~IPlayerScriptHost() = default;

    // Play status of the lobby: 0 defeat, 1 victory, 2 no result. Ignored when the game is not
    // connected to the lobby.
    virtual void SetLobbyPlayStatus(int status);
    // The end-of-game message: shown once per game; later calls do nothing.
    virtual void ShowEndOfGameMessage(const char16_t* text);
    // Whether this game's end-of-game message has been shown.
    virtual bool IsEndOfGameMessageShown() { return m_endMessageShown; }
    // A message box without an answer to wait for: the interface's message box when the program
    // bound one (IPlayerMessageBox), and a line of the screen text (and the log) always.
    virtual void ShowMessageBox(const char16_t* text);
    // The campaign-type camera built-ins for world slot w (-1: none) of the local view: the camera
    // set at once, or moved over `steps` updates.
    virtual void SetCamera(int /*x*/, int /*y*/, int /*distance*/, int /*alpha*/, int /*viewAngle*/, int /*lock*/,
                           int /*world*/)
    {
    }
    virtual void MoveCamera(int /*x*/, int /*y*/, int /*distance*/, int /*alpha*/, int /*viewAngle*/, int /*lock*/,
                            int /*world*/, int /*steps*/, int /*turn*/)
    {
    }
    // A new game starts: the end-of-game message may be shown again.
    virtual void ResetForNewGame() { m_endMessageShown = false; }

    // What the default wrote last (for the log and the tests).
    int LastLobbyStatus() const { return m_lastStatus; }

protected:
    bool m_endMessageShown = false;
    int m_lastStatus = -1;
};

// The bound host; the default one when none is bound.
IPlayerScriptHost& PlayerScriptHost();
// Null binds the default again. Not owned.

// The interface's message box with an OK button, which the program binds in its context for every
// player script host (the default one and any other that keeps the base ShowMessageBox). Unbound,
// the announcements go to the screen text alone.
class IPlayerMessageBox {
public:
    virtual ~IPlayerMessageBox() = default;
    // Shows the text with an OK button; false when it could not be shown.
    virtual bool Show(const char16_t* text) = 0;
};
