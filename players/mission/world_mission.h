#pragma once
// The world's side of its mission object: CWorldMission is what a world holds as its
// IMissionScript (world/world_services.h). It keeps one reference to the world's
// CMissionScript and passes the world's calls on; a loaded world takes the saved object in
// place of the one it was made with. CMissionScriptFactory makes the mission object of every new
// world, with an instance of the mission's module when there is one.
//
// BindMissionScripts installs the factory and the mission built-ins (mission_builtins.h) at
// start-up; the program calls it with the players.

#include "world/world_services.h"

class CMissionScript;

class CWorldMission final : public IMissionScript {
public:
    // Takes over the caller's reference.
    CWorldMission(CWorld& world, CMissionScript* mission);
    ~CWorldMission() override;
    CWorldMission(const CWorldMission&) = delete;
    CWorldMission& operator=(const CWorldMission&) = delete;

    CMissionScript& Mission() { return *m_mission; }

    CWorldPlayer* AddPlayer(CPlayer* player) override;
    int RemovePlayer(CPlayer* player) override;
    int Reset(int flag) override;
    // Lists every player of the game again (after the world entered its slot).
    int BindWorldPlayers() override;
    void Tick(uint32_t flags) override;
    int ArtefactEvent(int32_t value, CWorldPlayer* taker) override;
    void OnUnitAdded(CGameObject* unit) override;
    void OnCampaignEvent(int n, uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
    bool HasScript() override;
    int32_t MissionResult() override;
    void EnableEndMissionButton(int show) override;
    void GetGameRect(int32_t rect[4]) override;
    uint32_t GetFlags() override;
    // The mission object as an object reference of the saved game.
    int Save(CStream& stream) override;
    int Load(CStream& stream) override;

private:
    CWorld& m_world;
    CMissionScript* m_mission; // one reference
};

class CMissionScriptFactory final : public IMissionScriptFactory {
public:
    std::unique_ptr<IMissionScript> Create(CWorld& world, CScriptModule* module) override;
};

// Installs (true) the mission object factory and the mission built-ins, or puts back the
// defaults (false).
void BindMissionScripts(bool bind);
