// The level as a whole: a new level from the new-level dialog, a level opened by name, the
// settings of the properties dialog and the races and deletions of the player list.

#include "editor/level_editor.h"

#include "core/io/files/file_system.h"
#include "interface/interface_host.h"
#include "core/text/translation.h"
#include "objects/system/type_mask.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/game_state.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/save/level_files.h"
#include "world/save/level_info.h"
#include "world/terrain/terrain_set.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <cstdio>
#include <cstring>

namespace {

// All the resources a level file keeps.
constexpr uint32_t kAllResources = 15;
// A start point marker's class id carries these bits.
constexpr uint32_t kStartMarkerKind = 0x80101;

// The key of the file, or false when the file system has none.
bool FindLevelFile(const char* format, const char* name, SFileInfo* info)
{
    CRefString path;
    path.Format(format, name);
    return FileSystem().FindFile(path.GetText(), info) != nullptr && info->hasKey;
}

// "Teren<index + 1>": the terrain set's name in the terrains folder.
CRefString TerrainSetName(int index)
{
    CRefString name;
    name.Format("Teren%d", index + 1);
    return name;
}

void RedrawWorldMap(CWorld* world)
{
    IWorldMapServices& map = *WorldServices().worldMap;
    if (world != nullptr && map.ShownWorld() == world)
        map.RedrawAll();
}

// The level's title as the world's name (the 8-bit text the level file keeps).
void NameWorld(CWorld* world, const CRefWString& title)
{
    if (world != nullptr)
        world->levelInfo.name = ToNarrowString(title.GetText()).GetText();
}

} // namespace

bool IsValidLevelName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    int length = 0;
    for (const char* c = name; *c != '\0'; ++c, ++length) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 0x20 || *c == '\\' || *c == '/' || *c == ':' || *c == '*' || *c == '?' || *c == '"' || *c == '<' ||
            *c == '>' || *c == '|')
            return false;
    }
    if (length > kMaxLevelNameLength)
        return false;
    // ".." or a name of dots alone climbs out of the levels folder; a trailing dot or space
    // names another file than the one written.
    if (std::strstr(name, "..") != nullptr || name[length - 1] == '.' || name[length - 1] == ' ')
        return false;
    return true;
}

void CLevelEditor::RestoreToolCursor()
{
    m_toolState.ResetCursors();
    int kind = 0;
    switch (currentTool) {
    case EditorTool::kAltitudes:
        kind = altitudeKind;
        break;
    case EditorTool::kTerrain:
        kind = terrainKind;
        break;
    case EditorTool::kResources:
        kind = tool8Kind;
        break;
    case EditorTool::kTunnels:
        kind = tunnelKind;
        break;
    default:
        break;
    }
    m_toolState.SetToolCursor(currentTool, kind);
}

void CLevelEditor::ResetPanelSelections()
{
    ListMarkPoints();
    currentMark = 0;
    m_panel.ShowNumber(0, 4);
    currentPlayer = 0;
    m_panel.ShowNumber(0, 3);
    m_panel.ShowObjectOptions(3, 0, 0);
    m_panel.RefillItemList();
}

int CLevelEditor::CreateNewLevel(const CEditorPropertiesRecord& message)
{
    SEditorState& s = EditorState();
    m_toolState.Deactivate();
    const int width = message.value4, height = message.value5;
    if (width <= 0 || height <= 0 || width > kMaxLevelSide || height > kMaxLevelSide)
        return 0;
    CWorld* world = CreateEditorWorld(width, height);
    if (world == nullptr)
        return 0;
    SetCurrentWorld(world);
    s.terrainSetIndex = message.value1;
    if (message.value1 >= 0)
        LoadTerrainSetNamed(TerrainSetName(message.value1).GetText());
    world->waterLevel = ClampSeaLevel(message.value3);
    RedrawWorldMap(world);
    s.levelTitle = ToWideString(message.title.GetText());
    s.levelFileName = message.fileName;
    if (!s.levelTitle.IsEmpty())
        NameWorld(world, s.levelTitle);
    world->levelInfo.waterKind = static_cast<uint8_t>(message.value2 & 0xFF);
    RedrawWorldMap(world);
    world->RebuildGrids(CWorld::kRebuildFull, 0);
    world->RefreshTerrainTextures(true, true);
    resourceTotal = 0;
    // The views and their cameras are made again for the new world, as at every start.
    EnterGameState(eGameEditor);
    OnWorldActivated(world);
    AttachFirstPlayer(world);
    CentreOnPoint((world->rect.left + world->rect.right) / 2, (world->rect.top + world->rect.bottom) / 2, 0);
    m_panel.SetLiquidKind(world->levelInfo.waterKind);
    ResetPanelSelections();
    RestoreToolCursor();
    // A new level is a change not yet saved.
    modified = 1;
    return 1;
}

void CLevelEditor::AttachFirstPlayer(CWorld* world)
{
    // The interface works for the first player in the world: the views draw the land for the
    // controlled player, and the tool state places for it.
    CPlayer* player = GetPlayerSlot(firstPlayer);
    if (player == nullptr)
        player = CreatePlayerObject(firstPlayer, firstPlayer, 0, 16, 0, 0, nullptr);
    if (player != nullptr && world != nullptr) {
        CGameInterface::SetWorldPlayer(player->GetWorldPlayer(0), -1);
        m_toolState.SetWorldPlayer(player->GetWorldPlayer(0));
    }
}

// The level's players: every used slot has its player, of the slot's race, so that the level is
// saved again with the races it was made with.
void CLevelEditor::TakeSlotPlayers(const CLevelInfo& level)
{
    for (int i = 0; i < kPlayerSlots; ++i) {
        const uint32_t flags = level.slots[i].slotFlags;
        if ((flags & CLevelInfo::kSlotUsed) == 0)
            continue;
        const int race = static_cast<int>((flags & CLevelInfo::kRaceMask) >> CLevelInfo::kRaceShift);
        if (CPlayer* player = GetPlayerSlot(i))
            player->race = race;
        else
            CreatePlayerObject(i, i, race, 16, 0, 0, nullptr);
    }
}

int CLevelEditor::LoadLevel(const char* name)
{
    m_toolState.Deactivate();
    SEditorState& s = EditorState();
    if (name == nullptr || !IsValidLevelName(name)) {
        ReportEditorError("translateEditorInvalidName", name);
        RestoreToolCursor();
        return 0;
    }
    SFileInfo info;
    int loaded = 0;
    // A damaged level must not cost the level being edited: its files are read through first,
    // and the world is only let go for one that reads whole.
    const auto refuseDamaged = [&] {
        ReportEditorError("translateEditorLevelDamaged", name);
        RestoreToolCursor();
        return 0;
    };
    // A land opens alone only when the level has no mission file: a mission that does not read
    // would otherwise lose its objects unnoticed.
    CLevelInfo header;
    const bool hasMission = FindLevelFile("Levels\\%s.mis", name, &info);
    if (hasMission) {
        if (!ReadLevelHeader(info.key.bytes, &header, 0) || !CheckLevelFiles(info.key.bytes))
            return refuseDamaged();
        RemoveWorld(nullptr, 0);
        // The players come first, so that the level's units have their owners.
        TakeSlotPlayers(header);
        loaded = LoadMission(info.key.bytes, nullptr, kAllResources, 0, -1);
    }
    if (loaded == 0 && FindLevelFile("Levels\\%s.lnd", name, &info)) {
        if (!hasMission && !CheckLandFile(info.key.bytes, -1, -1))
            return refuseDamaged();
        loaded = LoadLandscape(info.key.bytes, 0);
    }
    if (loaded == 0) {
        ReportEditorError("translateEditorLevelNotLoaded", name);
        // A mission whose body failed half way took the world with it: the editor goes on with
        // an empty land rather than none.
        if (hasMission && GetWorldSlot(0) == nullptr && CreateEditorWorld(kDefaultLevelSide, kDefaultLevelSide) != nullptr)
            SetCurrentWorld(GetWorldSlot(0));
        RestoreToolCursor();
        return 0;
    }
    CWorld* world = GetWorldSlot(0);
    SetCurrentWorld(world);
    s.levelFileName = CRefString(name);
    s.levelTitle = world != nullptr ? ToWideString(world->levelInfo.name.c_str()) : CRefWString();
    CRefString setName;
    FileSystem().GetNameByKey(&setName, Planes().terrainKey);
    s.terrainSetIndex = TerrainSetIndexFromFileName(setName.GetText());
    EnterGameState(eGameEditor);
    OnWorldActivated(world);
    if (world != nullptr)
        TakeSlotPlayers(world->levelInfo);
    if (ControlledWorldPlayer() == nullptr)
        AttachFirstPlayer(world);
    if (world != nullptr) {
        CentreOnPoint((world->rect.left + world->rect.right) / 2, (world->rect.top + world->rect.bottom) / 2, 0);
        m_panel.SetLiquidKind(world->levelInfo.waterKind);
    }
    ResetPanelSelections();
    RestoreToolCursor();
    SelectTool(currentTool);
    return 1;
}

void CLevelEditor::ApplyMapSettings(const CEditorPropertiesRecord& message)
{
    SEditorState& s = EditorState();
    CWorld* world = ::CurrentWorld();
    if (message.value1 != s.terrainSetIndex && message.value1 >= 0) {
        uint8_t key[16];
        TerrainSetKeyByName(TerrainSetName(message.value1).GetText(), key);
        bool found = false;
        for (const uint8_t b : key)
            found |= b != 0;
        if (found && LoadTerrainSet(key) != 0)
            s.terrainSetIndex = message.value1;
    }
    if (world != nullptr) {
        world->waterLevel = ClampSeaLevel(message.value3);
        RedrawWorldMap(world);
        world->levelInfo.waterKind = static_cast<uint8_t>(message.value2 & 0xFF);
        RedrawWorldMap(world);
    }
    s.levelTitle = ToWideString(message.title.GetText());
    s.levelFileName = message.fileName;
    if (s.levelTitle.IsEmpty())
        s.levelTitle = ToWideString(s.levelFileName.GetText());
    NameWorld(world, s.levelTitle);
    InterfaceHost().RefreshInterfaceBar();
    modified = 1;
    if (world != nullptr) {
        m_panel.SetLiquidKind(world->levelInfo.waterKind);
        world->RefreshTerrainTextures(true, true);
    }
    RestoreToolCursor();
}

void CLevelEditor::SetPlayerValues(const SPlayerBlock& block)
{
    int n = 0;
    for (int i = 0; i < kPlayerSlots; ++i)
        if (CPlayer* player = GetPlayerSlot(i)) {
            if (block.races[i] >= 0)
                player->race = block.races[i];
            ++n;
        }
    const uint32_t deleted = block.deleteMask;
    for (int j = 0; j < kPlayerSlots && n > 1; ++j) {
        if ((deleted & (1u << j)) == 0 || GetPlayerSlot(j) == nullptr)
            continue;
        if (j == firstPlayer) {
            int k = -1;
            for (int i = 0; i < kPlayerSlots && k < 0; ++i)
                if (i != j && GetPlayerSlot(i) != nullptr && (deleted & (1u << i)) == 0)
                    k = i;
            if (k < 0)
                continue;
            CWorldPlayer* worldPlayer = GetPlayerSlot(k)->GetWorldPlayer(0);
            CGameInterface::SetWorldPlayer(worldPlayer, -1);
            m_toolState.SetWorldPlayer(worldPlayer);
            firstPlayer = k;
            m_toolState.SetToolCursor(currentTool, 0);
            ListMarkPoints();
        }
        if (j == currentPlayer) {
            currentPlayer = firstPlayer;
            m_panel.ShowNumber(currentPlayer, 0);
        }
        DeletePlayerObjects(j);
        modified = 1;
        --n;
    }
}

void CLevelEditor::DeletePlayerObjects(int player)
{
    CPlayer* slot = GetPlayerSlot(player);
    CWorld* world = ::CurrentWorld();
    if (slot == nullptr)
        return;
    if (world != nullptr) {
        ForEachLiveInRect(world->rect, [&](CGameObject& entry) {
            CMapObject* object = HostMapObject(entry);
            if (object == nullptr || !IsKind(object->GetClassId(), ClassId::Active))
                return;
            CWorldPlayer* owner = object->GetOwner();
            if (owner == nullptr || owner->playerIndex != player)
                return;
            if (!IsKind(object->GetClassId(), kStartMarkerKind)) {
                RemoveObject(object);
                return;
            }
            world->levelInfo.SetPlayerStart(player, -1, -1);
            RemoveStartPointEntry(player);
            if (currentTool == EditorTool::kStartPoints)
                m_panel.RefillItemList();
            object->OnStage(0);
        });
        world->levelInfo.SetPlayerStart(player, -1, -1);
    }
    RemovePlayer(slot);
}

int ClampSeaLevel(int level) { return level < 0 ? 0 : level > kMaxEditorAltitude ? kMaxEditorAltitude : level; }
