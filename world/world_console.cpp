// The console entries of the game flow (saving, loading, time of day, autosave, the end-mission
// button) and of the world module (start points, margin, height scale, tuning values, world-map
// settings). Handlers act on the current world and do nothing (0) without one.

#include "core/console/console.h"
#include "world/game_flow_service.h"
#include "world/game_record.h"
#include "world/game_state.h"
#include "world/path/path_debug.h"
#include "world/saved_game.h"
#include "world/terrain_thresholds.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_map.h"
#include "world/world_slots.h"

#include <cstdio>

namespace {

constexpr int kMaxWord = 259;

// "Game.SaveGame <file> <description>": two words, the description of one word.
int32_t ConsoleSaveGame(const char* line)
{
    char name[kMaxWord + 1] = {};
    char description[kMaxWord + 1] = {};
    if (line == nullptr || std::sscanf(line, "%259s %259s", name, description) != 2)
        return 0;
    return SaveGame(name, ToWideString(description).GetText(), 1);
}

int32_t ConsoleLoadGame(const char* name)
{
    return LoadGame(name, 1);
}

void ConsoleSetTime(int32_t step)
{
    SetDayTime(step);
}

void ConsoleEndMissionButton(int32_t flag)
{
    if (CWorld* world = CurrentWorld())
        world->missionScript->EnableEndMissionButton(flag != 0 ? 1 : 0);
}

void PrintStartingPoints()
{
    CWorld* world = CurrentWorld();
    if (world == nullptr)
        return;
    for (int slot = 0; slot < 16; ++slot) {
        const SLevelPlayerSlot& s = world->levelInfo.slots[slot];
        if (s.slotFlags & CLevelInfo::kSlotUsed)
            Console().PrintF("Player 0x%02x - 0x%02x, 0x%02x\n", slot, world->rect.left + s.startX,
                             world->rect.top + s.startY);
    }
}

void FillLabels(int32_t)
{
    FillLabelGridRandom();
}

int32_t WorldMargin(int32_t value)
{
    CWorld* world = CurrentWorld();
    if (world == nullptr)
        return 0;
    if (value != 0) {
        world->margin = value;
        RefreshWorlds(world, 0);
    }
    return world->margin;
}

int32_t HeightScale(int32_t value)
{
    CWorld* world = CurrentWorld();
    if (world == nullptr)
        return 0;
    if (value != 0) {
        world->heightScale = value;
        RefreshWorlds(world, 0);
    }
    return world->heightScale;
}

int32_t WorldMapFlags(int32_t value)
{
    CWorld* world = CurrentWorld();
    if (world == nullptr)
        return 0;
    if (value >= 0)
        world->SetFlags(static_cast<uint32_t>(value));
    return static_cast<int32_t>(world->flags);
}

} // namespace

int RegisterGameConsoleCommands()
{
    SAutoSaveSettings& autoSave = AutoSaveSettings();
    return CConsoleEntry().MakeIntCommandString(&ConsoleSaveGame, "Game.SaveGame").Register() &&
           CConsoleEntry().MakeIntCommandString(&ConsoleLoadGame, "Game.LoadGame").Register() &&
           CConsoleEntry().MakeCommandInt(&ConsoleSetTime, "Game.SetTime").SetRange(0, 255).Register() &&
           CConsoleEntry().MakeIntVariable(&autoSave.enabled, "Game.UseAutoSave").Register() &&
           CConsoleEntry().MakeIntVariable(&autoSave.minutes, "Game.AutoSaveTime").Register() &&
           CConsoleEntry().MakeCommandInt(&ConsoleEndMissionButton, "World.EndMission").Register()
               ? 1
               : 0;
}

int RegisterWorldVariables()
{
    STerrainThresholds& t = TerrainThresholds();
    auto* initFlags = reinterpret_cast<uint32_t*>(&WorldMapInitFlags());
    return CConsoleEntry().MakeCommand(&PrintStartingPoints, "World.StartingPoints").Register() &&
           CConsoleEntry().MakeCommandInt(&FillLabels, "Private.Test").Register() &&
           CConsoleEntry().MakeIntCommandInt(&WorldMargin, "World.Margin").Register() &&
           CConsoleEntry().MakeIntVariable(&t.joinDiff, "Private.JoinDiff").SetRange(0, 256).Register() &&
           CConsoleEntry().MakeIntVariable(&t.joinXYDiff, "Private.JoinXYDiff").SetRange(0, 256).Register() &&
           CConsoleEntry().MakeIntVariable(&t.angleDiff, "Private.AngleDiff").SetRange(0, 256).Register() &&
           CConsoleEntry().MakeIntVariable(&t.rockAngle, "Private.RockAngle").SetRange(0, 256).Register() &&
           CConsoleEntry().MakeIntVariable(&t.deepWater, "Private.DeepWater").SetRange(0, 8192).Register() &&
           CConsoleEntry().MakeIntCommandInt(&HeightScale, "Private.HeightScale").SetRange(0, 32)
               .SetDefaultArgument(0).Register() &&
           CConsoleEntry().MakeIntVariable(&PathInfoType(), "Private.InfoType").Register() &&
           CConsoleEntry().MakeIntCommandInt(&WorldMapFlags, "WorldMap.Flags").SetDefaultArgument(-1).Register() &&
           CConsoleEntry().MakeIntCommandInt(&WorldMapScaleCommand, "WorldMap.Scale").Register() &&
           CConsoleEntry().MakeDwordVariable(initFlags, "WorldMap.InitFlags").Register()
               ? 1
               : 0;
}
