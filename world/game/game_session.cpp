#include "world/game/game_session.h"

#include "core/app/game_session_part.h"
#include "core/containers/tables.h"
#include "objects/sight/fog_planes.h"
#include "objects/tick_roster.h"
#include "world/game/game_record.h"
#include "world/game/hidden_commands.h"
#include "world/missions/mission_manager.h"
#include "world/missions/results_data.h"
#include "world/path/path_search_state.h"
#include "world/services/object_id_registry.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world_list.h"
#include "world/world_map.h"

namespace {
// The current session (see the header): set only by CGameSessionScope.
CGameSession* g_current = nullptr;

// Destroys a part while the session still reaches it: what its destructor releases may read it.
template <class T>
void FreePart(std::unique_ptr<T>& part)
{
    delete part.get();
    part.release();
}

void MakeCurrent(CGameSession* session)
{
    g_current = session;
    SetCurrentGameSessionParts(session ? &session->Parts() : nullptr);
    SetCurrentRandomStates(session ? &session->Random() : nullptr);
    SetCurrentFogPlanes(session ? &session->Fog() : nullptr);
    SetCurrentWorldPlanes(session ? &session->Planes() : nullptr);
    SetCurrentTickRoster(session ? &session->Roster() : nullptr);
    // The console's session variables show and set the session in use.
    if (session != nullptr)
        session->Missions().FollowProgramConsole();
}
} // namespace

CGameSession::CGameSession()
    : m_random(std::make_unique<SRandomStates>()), m_objectIds(std::make_unique<CObjectIdRegistry>()),
      m_fog(std::make_unique<SFogPlanes>()), m_planes(std::make_unique<SWorldPlanes>()),
      m_roster(std::make_unique<CTickRoster>()), m_pathSearch(std::make_unique<SPathSearchState>()),
      m_worldSlots(std::make_unique<SWorldSlots>()), m_record(std::make_unique<SGameRecord>()),
      m_missions(std::make_unique<CMissionManager>()), m_worldMap(std::make_unique<CWorldMap>(*this)),
      m_hiddenCommands(std::make_unique<SHiddenCommandState>()), m_results(std::make_unique<SResultsData>())
{
}

CGameSession::~CGameSession()
{
    // What the mission manager, the cell lists and the registry release may reach the rest of the
    // session, so the session is current while its parts go: those first, then the rest in the
    // reverse order of their making.
    CGameSessionScope scope(*this);
    FreePart(m_missions);
    DeleteAllCellLists();
    m_parts.Clear();
    FreePart(m_objectIds);
    FreePart(m_results);
    FreePart(m_hiddenCommands);
    FreePart(m_worldMap);
    FreePart(m_record);
    FreePart(m_worldSlots);
    FreePart(m_pathSearch);
    m_roster->Clear();
    FreePart(m_roster);
    FreePart(m_planes);
    FreePart(m_fog);
    FreePart(m_random);
}

CGameSession& CurrentGameSession()
{
    if (g_current == nullptr)
        StopWithoutGameSession("world state");
    return *g_current;
}

CGameSession* FindCurrentGameSession() { return g_current; }

CGameSessionScope::CGameSessionScope(CGameSession& session) : m_previous(g_current) { MakeCurrent(&session); }

CGameSessionScope::~CGameSessionScope() { MakeCurrent(m_previous); }
