#pragma once
// The game session: the state of one simulation, made twice when two simulations run in one
// process (two peers of a network game in one test, the runs of the determinism harness). It
// owns the random streams, the object id registry with the network session's flags word, the fog
// planes, the world's planes with the cell lists and the tick roster, the path search state, the world slots with the
// current and the viewed world, the game record, the mission manager, the world-map picture, the
// hidden-command switches and the results of the last mission. No file-scope variable holds
// game state. What stays program-wide is what the screen shows once for the whole program (the
// loading dialog) and the services the program binds.
//
// The current session. The simulation does not hand the session down its calls: it reaches its
// state through the accessors it always used (RandomStates(), ObjectIdRegistry(), FogPlane(),
// PathSearchState(), GetWorldSlot(), GameRecord(), MissionManager(), Planes(), WorldMap(),
// HiddenCommandState(), ResultsData(), ...), and they read the session that is current. The
// console's session variables ("AI.*") follow the current session too: a session that becomes
// current points them at its own mission manager. A CGameSessionScope makes a session current for its lifetime and
// restores the one before. Who sets it: the program's main() (and levelbuild's) makes one session
// at start-up and keeps it current until the program ends; every test of the test programs runs
// in a fresh session of its own (tests/support/session/); a test that runs two simulations side
// by side makes a session for each and switches between ticks. The simulation itself never
// switches. There is one current session for all threads: the game thread and the main thread
// use it in turns under the frame semaphore, and a switch happens only while neither runs the
// simulation. Using the state while no session is current stops the program with a message.
//
// The layers below world cannot name this class; each keeps a pointer to the part it owns
// (core/app/game_session_part.h), which the scope sets together with the session.

#include "core/app/game_session_parts.h"

#include <cstdint>
#include <memory>

class CAICommandLog;
class CMissionManager;
class CObjectIdRegistry;
class CTickRoster;
class CWorldMap;
struct SFogPlanes;
struct SHiddenCommandState;
struct SResultsData;
struct SWorldPlanes;
struct SGameRecord;
struct SPathSearchState;
struct SRandomStates;
struct SWorldSlots;

class CGameSession {
public:
    // A session as a fresh program has it: every random state 1, no object ids given, no network
    // session, nothing explored, zero planes without cell lists, no path sectors, no worlds, a game
    // record in the start-up state, a mission manager without a campaign, an empty world-map
    // picture, no hidden command switched on and no results.
    CGameSession();
    ~CGameSession();
    CGameSession(const CGameSession&) = delete;
    CGameSession& operator=(const CGameSession&) = delete;

    SRandomStates& Random() { return *m_random; }
    CObjectIdRegistry& ObjectIds() { return *m_objectIds; }
    uint32_t& SessionFlags() { return m_sessionFlags; }
    SFogPlanes& Fog() { return *m_fog; }
    SWorldPlanes& Planes() { return *m_planes; }
    CTickRoster& Roster() { return *m_roster; }
    SPathSearchState& PathSearch() { return *m_pathSearch; }
    SWorldSlots& WorldSlots() { return *m_worldSlots; }
    SGameRecord& Record() { return *m_record; }
    CMissionManager& Missions() { return *m_missions; }
    CWorldMap& WorldMap() { return *m_worldMap; }
    SHiddenCommandState& HiddenCommands() { return *m_hiddenCommands; }
    SResultsData& Results() { return *m_results; }
    // The log that records the computer players' commands in this session; null records nothing.
    // The session does not own it.
    CAICommandLog*& AICommandLog() { return m_aiCommandLog; }
    // The parts the subsystems keep for themselves (core/app/game_session_parts.h).
    CGameSessionParts& Parts() { return m_parts; }

private:
    // Declared first, freed last: what the other parts release may still ask for a part.
    CGameSessionParts m_parts;
    // Made in this order; the destructor frees what holds objects (the mission manager, the cell
    // lists, the object id registry) first, then the rest in the reverse order.
    std::unique_ptr<SRandomStates> m_random;
    std::unique_ptr<CObjectIdRegistry> m_objectIds;
    uint32_t m_sessionFlags = 0;
    std::unique_ptr<SFogPlanes> m_fog;
    std::unique_ptr<SWorldPlanes> m_planes;
    std::unique_ptr<CTickRoster> m_roster;
    std::unique_ptr<SPathSearchState> m_pathSearch;
    std::unique_ptr<SWorldSlots> m_worldSlots;
    std::unique_ptr<SGameRecord> m_record;
    std::unique_ptr<CMissionManager> m_missions;
    std::unique_ptr<CWorldMap> m_worldMap;
    std::unique_ptr<SHiddenCommandState> m_hiddenCommands;
    std::unique_ptr<SResultsData> m_results;
    CAICommandLog* m_aiCommandLog = nullptr;
};

// The current session; stops the program when none is current.
CGameSession& CurrentGameSession();
// The current session, or null.
CGameSession* FindCurrentGameSession();

// Makes a session current for its lifetime (with the parts the layers below keep) and makes the
// one before current again afterwards.
class CGameSessionScope {
public:
    explicit CGameSessionScope(CGameSession& session);
    ~CGameSessionScope();
    CGameSessionScope(const CGameSessionScope&) = delete;
    CGameSessionScope& operator=(const CGameSessionScope&) = delete;

private:
    CGameSession* m_previous;
};
