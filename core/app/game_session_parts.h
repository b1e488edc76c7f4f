#pragma once
// The parts of a game session that the subsystems keep for themselves: one object of each kind a
// subsystem asks for, made (value-initialised) the first time the session is asked for it and
// freed with the session. A subsystem above or below world keeps its game state in a struct of
// its own and reaches the current session's one through SessionPart<T>(), so that two sessions
// side by side in one process (two peers in a test, a replay beside a game) never share it.
//
//     struct SMakeWayState { uint16_t pass = 0; };
//     ++SessionPart<SMakeWayState>().pass;
//
// A part is found by its type, so each part has a type of its own (a struct named for what it
// holds), never a shared one such as a plain list.
//
// The game session (world/game/game_session.h) owns one CGameSessionParts and its scope makes it
// current together with the session. A part is plain game state: what it holds is freed with the
// session, while the session is still current; a part must not reach another part from its
// destructor.

#include "core/app/game_session_part.h"

#include <cstddef>
#include <vector>

class CGameSessionParts {
public:
    CGameSessionParts() = default;
    ~CGameSessionParts() { Clear(); }
    CGameSessionParts(const CGameSessionParts&) = delete;
    CGameSessionParts& operator=(const CGameSessionParts&) = delete;

    // This session's part of kind T, made on first use.
    template <class T>
    T& Get()
    {
        const size_t kind = KindOf<T>();
        if (kind < m_parts.size() && m_parts[kind].part != nullptr)
            return *static_cast<T*>(m_parts[kind].part);
        return *static_cast<T*>(Make(
            kind, [] { return static_cast<void*>(new T{}); }, [](void* part) { delete static_cast<T*>(part); }));
    }
    // The part of kind T if it was made, else null.
    template <class T>
    T* Find() const
    {
        const size_t kind = KindOf<T>();
        return kind < m_parts.size() ? static_cast<T*>(m_parts[kind].part) : nullptr;
    }
    // Frees every part, the newest first; a part asked for afterwards is made afresh.
    void Clear();

private:
    struct SSlot {
        void* part = nullptr;
        void (*free)(void*) = nullptr;
    };
    // A number for each kind of part, given on its first use in the program (the same in every
    // session).
    static size_t NextKind();
    template <class T>
    static size_t KindOf()
    {
        static const size_t kind = NextKind();
        return kind;
    }
    void* Make(size_t kind, void* (*make)(), void (*free)(void*));

    std::vector<SSlot> m_parts;  // by kind
    std::vector<size_t> m_order; // kinds in the order they were made
};

// The current session's parts (set by the session's scope; null when no session is current).
void SetCurrentGameSessionParts(CGameSessionParts* parts);
CGameSessionParts* FindCurrentGameSessionParts();

// The current session's part of kind T; stops the program when no session is current.
template <class T>
T& SessionPart()
{
    CGameSessionParts* parts = FindCurrentGameSessionParts();
    if (parts == nullptr)
        StopWithoutGameSession("session part");
    return parts->Get<T>();
}
