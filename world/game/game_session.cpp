#include "world/game/game_session.h"

#include "core/app/game_session_part.h"
#include "core/containers/tables.h"
#include "objects/sight/fog_planes.h"
#include "world/game/game_record.h"
#include "world/missions/mission_manager.h"
#include "world/path/path_search_state.h"
#include "world/services/object_id_registry.h"
#include "world/world_list.h"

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
    SetCurrentRandomStates(session ? &session->Random() : nullptr);
    SetCurrentFogPlanes(session ? &session->Fog() : nullptr);
}
} // namespace

CGameSession::CGameSession()
    : m_random(std::make_unique<SRandomStates>()),
      m_objectIds(std::make_unique<CObjectIdRegistry>()),
      m_fog(std::make_unique<SFogPlanes>()),
      m_pathSearch(std::make_unique<SPathSearchState>()),
      m_worldSlots(std::make_unique<SWorldSlots>()),
      m_record(std::make_unique<SGameRecord>()),
      m_missions(std::make_unique<CMissionManager>())
{
}

CGameSession::~CGameSession()
{
    // What the mission manager and the registry release may reach the rest of the session, so
    // the session is current while its parts go: those two first, then the rest in the reverse
    // order of their making.
    CGameSessionScope scope(*this);
    FreePart(m_missions);
    FreePart(m_objectIds);
    FreePart(m_record);
    FreePart(m_worldSlots);
    FreePart(m_pathSearch);
    FreePart(m_fog);
    FreePart(m_random);
}

CGameSession& CurrentGameSession()
{
    if (g_current == nullptr)
        StopWithoutGameSession("world state");
    return *g_current;
}

CGameSession* FindCurrentGameSession()
{
    return g_current;
}

CGameSessionScope::CGameSessionScope(CGameSession& session) : m_previous(g_current)
{
    MakeCurrent(&session);
}

CGameSessionScope::~CGameSessionScope()
{
    MakeCurrent(m_previous);
}
