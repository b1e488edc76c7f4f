// Opening a level in the editor: the level's mission file with its land, or its land alone when
// it has no mission file, replaces the editor's world.

#include "editor/level_editor.h"

#include "core/io/files/file_system.h"
#include "players/player.h"
#include "world/game/game_record.h"
#include "world/game/game_state.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// All the resources a level file keeps.
constexpr uint32_t kAllResources = 15;

// The key of the file, or false when the file system has none.
bool FindLevelFile(const char* format, const char* name, SFileInfo* info)
{
    CRefString path;
    path.Format(format, name);
    return FileSystem().FindFile(path.GetText(), info) != nullptr && info->hasKey;
}

} // namespace

int CLevelEditor::LoadLevel(const char* name)
{
    m_toolState.Deactivate();
    SFileInfo info;
    int loaded = 0;
    if (FindLevelFile("Levels\\%s.mis", name, &info)) {
        RemoveWorld(nullptr, 0);
        loaded = LoadMission(info.key.bytes, nullptr, kAllResources, 0, -1);
    }
    if (loaded == 0 && FindLevelFile("Levels\\%s.lnd", name, &info))
        loaded = LoadLandscape(info.key.bytes, 0);
    if (loaded == 0)
        return 0;
    CWorld* world = GetWorldSlot(0);
    SetCurrentWorld(world);
    currentMark = 0;
    currentPlayer = 0;
    SEditorState& s = EditorState();
    s.levelFileName = CRefString(name);
    s.levelTitle = world != nullptr ? ToWideString(world->levelInfo.name.c_str()) : CRefWString();
    CRefString setName;
    FileSystem().GetNameByKey(&setName, Planes().terrainKey);
    s.terrainSetIndex = TerrainSetIndexFromFileName(setName.GetText());
    // The views and their cameras are made again for the new world, as at every start of the
    // editor.
    EnterGameState(eGameEditor);
    OnWorldActivated(world);
    // The interface works for the first player in the new world: the views draw the land for
    // the controlled player, and the tool state places for it.
    CPlayer* player = GetPlayerSlot(firstPlayer);
    if (player == nullptr)
        player = CreatePlayerObject(firstPlayer, firstPlayer, 0, 16, 0, 0, nullptr);
    if (player != nullptr && world != nullptr && ControlledWorldPlayer() == nullptr) {
        CGameInterface::SetWorldPlayer(player->GetWorldPlayer(0), -1);
        m_toolState.SetWorldPlayer(player->GetWorldPlayer(0));
    }
    if (world != nullptr)
        CentreOnPoint((world->rect.left + world->rect.right) / 2, (world->rect.top + world->rect.bottom) / 2, 0);
    m_toolState.ResetCursors();
    SelectTool(currentTool);
    return 1;
}
