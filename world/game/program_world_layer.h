#pragma once
// The program's world layer: game state and game step, the parameter database, and the script
// runtime with the modules read through the program's file system, which the campaign screen's
// lists also read. Start-up (InitWorld) makes
// the script machine before the script types are registered; shutdown frees the modules and
// their instances before the machine goes.

#include "core/app/app_services.h"
#include "script/campaign_scripts.h"
#include "script/modules/file_system_module_files.h"
#include "script/script_runtime.h"
#include "world/game/game_flow_service.h"
#include "world/services/object_model_services.h"
#include "world/services/script_world_services.h"

class CGameSession;
class IWorldMapServices;

class CProgramWorldLayer : public IWorldLayer {
public:
    // The layer of the session its owner keeps current (the program's one session): InitWorld
    // binds that session's world-map picture.
    explicit CProgramWorldLayer(CGameSession& session) : m_session(session), m_scriptServices(m_scripts.Handles()) {}
    ~CProgramWorldLayer() override;

    void InitHashTables() override;
    void InitWorld() override;
    // The standard parameter file, when it could not be loaded: without its templates no level
    // can be played.
    std::string MissingGameData() const override;
    void ResetGameRecord() override;
    void ShutdownWorld() override;
    void GameStep() override;
    int TakeControl(int playerIndex) override;

    CScriptRuntime& Scripts() { return m_scripts; }

private:
    CGameSession& m_session;
    CObjectModelServices m_objectModel;
    CGameFlowService m_flow;
    CFileSystemModuleFiles m_moduleFiles;
    CCampaignScripts m_campaigns;
    CScriptRuntime m_scripts;
    CScriptWorldServices m_scriptServices;
    bool m_started = false;
    // The world-map binding before InitWorld bound the session's picture; ShutdownWorld puts it
    // back, since the picture goes with its session.
    IWorldMapServices* m_previousWorldMap = nullptr;
    IWorldMapServices* m_boundWorldMap = nullptr;
};
