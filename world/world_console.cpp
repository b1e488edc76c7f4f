// The console entries of the game flow (saving, loading, time of day, autosave, the end-mission
// button) and of the world module (start points, margin, height scale, tuning values, world-map
// settings). Handlers act on the current world and do nothing (0) without one.

#include "core/console/console.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/text/name_hash.h"
#include "platform/file/disk.h"
#include "world/game/game_flow_service.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/game_state.h"
#include "world/path/path_debug.h"
#include "world/save/saved_game.h"
#include "world/terrain/terrain_thresholds.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_map.h"
#include "world/missions/missions.h"
#include "world/game/world_slots.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxWord = 259;

int g_gameCommandsRegistered = 0;

// A file name from a console line as a name inside the output folder: "/" becomes "\\", empty
// and "." parts are dropped; absolute names, drive letters and ".." parts are refused (false).
// The saves the console names are the game's own files, so nothing outside that folder can be
// written over or read in their place.
bool OutputFileName(const char* text, std::string* out)
{
    if (text == nullptr || text[0] == '\\' || text[0] == '/' || std::strchr(text, ':') != nullptr)
        return false;
    out->clear();
    std::string part;
    for (const char* p = text;; ++p) {
        if (*p != 0 && *p != '\\' && *p != '/') {
            part += *p;
            continue;
        }
        if (part == "..")
            return false;
        if (!part.empty() && part != ".") {
            if (!out->empty())
                *out += '\\';
            *out += part;
        }
        part.clear();
        if (*p == 0)
            break;
    }
    return !out->empty() && IsSafeOutputName(out->c_str());
}

// The file of a console save. A name without a folder is a save of the current game mode's saves
// folder as the save list names them: a number is that save's file ("%06d.sav", below the
// companions' 100000), any other name gets the extension ".sav" when it has none. A name with a
// folder is that file of the output folder. False for a name that is refused.
bool ConsoleSaveFile(const char* text, std::string* out)
{
    std::string file;
    if (!OutputFileName(text, &file))
        return false;
    if (file.find('\\') != std::string::npos) {
        *out = file;
        return true;
    }
    CRefString path;
    if (std::all_of(file.begin(), file.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        if (file.size() > 6 || std::stoi(file) >= kCompanionOffset)
            return false;
        MakeSaveFileName(&path, std::stoi(file));
    } else {
        GameServices().players->GetModeSavesFolder(&path);
        if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
            path += "\\";
        path += file.c_str();
        const size_t dot = file.find_last_of('.');
        if (dot == std::string::npos || EqualsNoCaseText(file.c_str() + dot, ".sav") == 0)
            path += ".sav";
    }
    *out = path.GetText();
    return true;
}

// "Game.SaveGame <file> <description>": two words, the description of one word.
int32_t ConsoleSaveGame(const char* line)
{
    char name[kMaxWord + 1] = {};
    char description[kMaxWord + 1] = {};
    std::string file;
    if (line == nullptr || std::sscanf(line, "%259s %259s", name, description) != 2 || !ConsoleSaveFile(name, &file))
        return 0;
    return SaveGame(file.c_str(), ToWideString(description).GetText(), 1);
}

// "Game.LoadGame <file>": a save the game wrote into its output folder, never a file of the
// data folders under the same name.
int32_t ConsoleLoadGame(const char* name)
{
    std::string file;
    if (!ConsoleSaveFile(name, &file) || FileSystem().GetOutputPath().IsEmpty())
        return 0;
    SFileInfo info;
    const char* found = FileSystem().FindFile(file.c_str(), &info);
    std::string folder = platform::ResolvePathNoCase(FileSystem().GetOutputPath().GetText());
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const std::string path = found != nullptr ? found : "";
    const bool inside = path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                        (path[folder.size()] == '/' || path[folder.size()] == '\\');
    if (!inside)
        return 0;
    return LoadGame(file.c_str(), 1);
}

// "Game.StartCampaign <name> [level]": starts the campaign "Scripts\Campaigns\<name>.qso" at
// the level (0 to 2, 0 when left out). The name is a plain module name (letters, digits, "_"
// and "-"), so that the line cannot reach another folder.
int32_t ConsoleStartCampaign(const char* line)
{
    char name[kMaxWord + 1] = {};
    int level = 0;
    if (line == nullptr || std::sscanf(line, "%259s %d", name, &level) < 1 || level < 0 || level > 2)
        return 0;
    for (const char* c = name; *c != '\0'; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_' && *c != '-')
            return 0;
    return StartCampaign(name, level);
}

void ConsoleSetTime(int32_t step) { SetDayTime(step); }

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

void FillLabels(int32_t) { FillLabelGridRandom(); }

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
    g_gameCommandsRegistered =
        CConsoleEntry().MakeIntCommandString(&ConsoleSaveGame, "Game.SaveGame").Register() &&
                CConsoleEntry().MakeIntCommandString(&ConsoleLoadGame, "Game.LoadGame").Register() &&
                CConsoleEntry().MakeIntCommandString(&ConsoleStartCampaign, "Game.StartCampaign").Register() &&
                CConsoleEntry().MakeCommandInt(&ConsoleSetTime, "Game.SetTime").SetRange(0, 255).Register() &&
                CConsoleEntry().MakeIntVariable(&autoSave.enabled, "Game.UseAutoSave").Register() &&
                CConsoleEntry().MakeIntVariable(&autoSave.minutes, "Game.AutoSaveTime").Register() &&
                CConsoleEntry().MakeCommandInt(&ConsoleEndMissionButton, "World.EndMission").Register()
            ? 1
            : 0;
    return g_gameCommandsRegistered;
}

int GameConsoleCommandsRegistered() { return g_gameCommandsRegistered; }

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
                   CConsoleEntry()
                       .MakeIntCommandInt(&HeightScale, "Private.HeightScale")
                       .SetRange(0, 32)
                       .SetDefaultArgument(0)
                       .Register() &&
                   CConsoleEntry().MakeIntVariable(&PathInfoType(), "Private.InfoType").Register() &&
                   CConsoleEntry()
                       .MakeIntCommandInt(&WorldMapFlags, "WorldMap.Flags")
                       .SetDefaultArgument(-1)
                       .Register() &&
                   CConsoleEntry().MakeIntCommandInt(&WorldMapScaleCommand, "WorldMap.Scale").Register() &&
                   CConsoleEntry().MakeDwordVariable(initFlags, "WorldMap.InitFlags").Register()
               ? 1
               : 0;
}
