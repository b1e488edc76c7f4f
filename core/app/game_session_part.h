#pragma once
// A part of the current game session that a layer below world owns. What a game session is and
// who makes one current is said in world/game/game_session.h; the layers below world cannot name
// the session, so each keeps a pointer to its own part (core: the random states; objects: the fog
// planes), which the session's scope sets and clears together with the session.
//
// Reading a part while no session is current stops the program with a message: the state of a
// simulation is only ever used inside a session.

// Prints which part was read without a session and stops the program.
[[noreturn]] void StopWithoutGameSession(const char* part);

template <class T>
class TGameSessionPart {
public:
    // The part of the current session; stops the program when none is current.
    T& Get(const char* name) const
    {
        if (m_current == nullptr)
            StopWithoutGameSession(name);
        return *m_current;
    }
    T* Find() const { return m_current; }
    // Only the session's scope calls this (null: no session is current).
    void Set(T* part) { m_current = part; }

private:
    T* m_current = nullptr;
};
