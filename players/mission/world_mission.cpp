/*
 * Connects a world to its mission object by passing the world's calls on to one held
 * CMissionScript and adapting results where the interface wants something else. The held pointer
 * is non-null after construction, because the constructor makes a mission when given none and Load
 * swaps in just an object that passed its checks, so the forwarding methods use it untested. The
 * factory builds the pair for a new world, and BindMissionScripts puts that factory into the world
 * services.
 */
#include "players/mission/world_mission.h"

#include "core/io/saved/object_stream.h"
#include "players/mission/mission_builtins.h"
#include "players/mission/mission_script.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "script/script_instance.h"
#include "world/game/game_record.h"
#include "world/world.h"

CWorldMission::CWorldMission(CWorld& world, CMissionScript* mission) : m_world(world), m_mission(mission)
{
    if (m_mission == nullptr)
        m_mission = new CMissionScript(&world, nullptr);
}

CWorldMission::~CWorldMission() { m_mission->Release(); }

CWorldPlayer* CWorldMission::AddPlayer(CPlayer* player)
{
    m_mission->AddPlayer(player);
    return nullptr;
}

int CWorldMission::RemovePlayer(CPlayer* player)
{
    m_mission->RemovePlayer(player);
    return 1;
}

int CWorldMission::Reset(int flag) { return m_mission->Reset(flag); }

int CWorldMission::BindWorldPlayers()
{
    // The game's player list can have empty places, which are skipped.
    for (CPlayer* player : GameRecord().players)
        if (player != nullptr)
            m_mission->AddPlayer(player);
    return 1;
}

void CWorldMission::Tick(uint32_t) { m_mission->MissionTick(); }

int CWorldMission::ArtefactEvent(int32_t value, CWorldPlayer* taker)
{
    // The script is told the player's index, not the taker, so a taker without an owning player
    // raises no event and the answer is 0.
    const CPlayer* owner = taker != nullptr ? taker->GetOwner() : nullptr;
    return owner != nullptr ? m_mission->OnArtefactTouched(value, owner->playerIndex) : 0;
}

void CWorldMission::OnUnitAdded(CGameObject* unit) { m_mission->OnUnitAdded(unit); }

void CWorldMission::OnCampaignEvent(int n, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    m_mission->OnCampaignEvent(n, a, b, c, d);
}

bool CWorldMission::HasScript() { return m_mission->GetInstance() != nullptr; }

int32_t CWorldMission::MissionResult() { return m_mission->GetEndValue(); }

void CWorldMission::EnableEndMissionButton(int show) { m_mission->SetMissionFlag(MissionFlag::kEndMissionButton, show != 0); }

void CWorldMission::GetGameRect(int32_t rect[4])
{
    for (int i = 0; i < 4; ++i)
        rect[i] = m_mission->GetGameRect()[i];
}

uint32_t CWorldMission::GetFlags() { return m_mission->GetMissionFlags(); }

int CWorldMission::Save(CStream& stream)
{
    WriteObjectReference(&stream, m_mission);
    return stream.IsGood() ? 1 : 0;
}

int CWorldMission::Load(CStream& stream)
{
    // The read hands over a reference, so each path below must either keep it in m_mission or
    // release it.
    CMissionScript* loaded = ReadHeldObject<CMissionScript>(&stream);
    if (loaded == nullptr) {
        // A world saved without a mission object keeps the plain one it was made with.
        return stream.IsGood() ? 1 : 0;
    }
    // A mission that belongs to another world is refused, and this world keeps the mission it had.
    if (loaded->GetWorld() != &m_world) {
        loaded->Release();
        stream.SetError(kStreamRefused);
        return 0;
    }
    // The old mission goes only after the new one has passed the check, so m_mission is valid at
    // each exit.
    m_mission->Release();
    m_mission = loaded;
    return stream.IsGood() ? 1 : 0;
}

std::unique_ptr<IMissionScript> CMissionScriptFactory::Create(CWorld& world, CScriptModule* module)
{
    CScriptInstance* instance = module != nullptr ? CreateScriptInstance(module, nullptr) : nullptr;
    // The object takes the instance and raises its "made" event before the world loads anything.
    return std::make_unique<CWorldMission>(world, new CMissionScript(&world, instance));
}

namespace {
CMissionScriptFactory g_factory;
IMissionScriptFactory* g_previousFactory = nullptr;
} // namespace

void BindMissionScripts(bool bind)
{
    IMissionScriptFactory*& installed = WorldServices().missionScripts;
    if (bind) {
        // Binding twice must not record this factory as its own predecessor, or unbinding would
        // put it straight back.
        if (installed != &g_factory)
            g_previousFactory = installed;
        installed = &g_factory;
    } else if (installed == &g_factory && g_previousFactory != nullptr) {
        installed = g_previousFactory;
        g_previousFactory = nullptr;
    }
    BindMissionBuiltins(bind);
}
