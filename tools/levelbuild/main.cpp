// levelbuild: builds a level of the sample data from its readable description.
//
//   levelbuild <level.txt> <data folder>
//
// The description's syntax is in level_source.h. The land is made, shaped and classified with
// the game's own world and editor code, and written with the game's level writers into
// "<data folder>/Levels/<name>.lnd" and ".mis"; the terrain set it names must already be in
// "<data folder>/Terrains". Object lines are placed by the game's own line reader as the game
// would place them, so the standard parameter file ("Parameters\Torvane.par"), the meshes the
// templates name ("Meshes") and the unit scripts ("Scripts/Units") must be in the data folder too.
#include "buildings/building_services.h"
#include "core/io/files/file_system.h"
#include "editor/editor_terrain.h"
#include "objects/lines/object_lines.h"
#include "objects/parameters/parameter_files.h"
#include "objects/system/object_services.h"
#include "weapons/weapon_object_services.h"
#include "players/player_services.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_cache.h"
#include "script/modules/file_system_module_files.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "script/script_runtime.h"
#include "tools/levelbuild/level_source.h"
#include "units/unit_services.h"
#include "world/game/game_services.h"
#include "world/game/game_session.h"
#include "world/game/game_state.h"
#include "world/missions/missions.h"
#include "world/services/object_model_services.h"
#include "world/terrain/terrain_set.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/game/world_slots.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int kLowestAltitude = 768;
constexpr int kHighestAltitude = 6719;

// The world as the program has it at the front end, for the object lines: the object classes (mines among them),
// the players, the buildings, the parameter database with the standard parameter file and the mesh cache as the
// objects' meshes; undone on leaving, after the units.
class CWorldSetup {
public:
    CWorldSetup()
    {
        BindWeaponClassServices();
        BindPlayerServices(true);
        BindBuildingServices(true);
        ProgramContext().Bind<CMeshLibrary>(&SceneMeshLibrary());
        // The meshes' part textures are looked up in "Textures", as the program's scene does.
        SetMainMeshTextureFolder("Textures");
        GameServices().objects = &m_objectModel;
        InitHashTables();
        InitWorld();
        EnterGameState(eGameFrontEnd);
    }
    ~CWorldSetup()
    {
        RemoveWorld(nullptr, 1);
        ShutdownWorld();
        BindBuildingServices(false);
        BindPlayerServices(false);
        StopParameterDatabase();
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ReleaseAllMeshes();
        SetMainMeshTextureFolder("");
    }

private:
    CObjectModelServices m_objectModel;
};

// What the units of object lines need while the level is built: the script runtime for their
// scripts; undone, with the world, on leaving.
class CUnitSetup {
public:
    CUnitSetup()
    {
        ProgramContext().Bind<IScriptModuleFiles>(&m_moduleFiles);
        // Without the processor no unit can be made: its object line then places no object.
        m_scripts.Start(nullptr);
        BindUnitServices(&m_scripts.Handles());
    }
    ~CUnitSetup()
    {
        // The units and their script instances go with the world, before the modules.
        RemoveWorld(nullptr, 1);
        BindUnitServices(nullptr);
        ScriptModuleCache().Free();
        m_scripts.Stop();
        ProgramContext().Bind<IScriptModuleFiles>(nullptr);
    }

private:
    CFileSystemModuleFiles m_moduleFiles;
    CScriptRuntime m_scripts;
};

int Fail(const std::string& problem)
{
    std::fprintf(stderr, "levelbuild: %s\n", problem.c_str());
    return 1;
}

// Calls f(x, y) for every tile or corner of the rectangle that lies in the world.
template <class F>
void ForEachIn(const CWorld& world, const SLevelRect& r, F&& f)
{
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, world.rect.bottom - world.rect.top); ++y)
        for (int x = std::max(r.x0, 0); x < std::min(r.x1, world.rect.right - world.rect.left); ++x)
            f(world.rect.left + x, world.rect.top + y);
}

void SetKind(int x, int y, int kind)
{
    uint8_t& corner = Planes().terrainKind[TileIndex(x, y)];
    corner = static_cast<uint8_t>((corner & ~CornerByte::kKindMask) | (kind & CornerByte::kKindMask));
}

bool ApplyEntry(CWorld& world, const SLevelEntry& e, std::string* error)
{
    SWorldPlanes& p = Planes();
    const STileRect all{0, 0, world.rect.right - world.rect.left, world.rect.bottom - world.rect.top};
    const SLevelRect whole{all.left, all.top, all.right, all.bottom};
    const std::vector<int>& n = e.numbers;
    if (e.word == "margin") {
        world.margin = n[0];
    } else if (e.word == "water-level") {
        world.waterLevel = n[0];
    } else if (e.word == "flood") {
        ForEachIn(world, e.rect, [&p, level = n[0]](int x, int y) {
            const int i = TileIndex(x, y);
            if (p.groundHeight[i] < level)
                p.waterHeight[i] =
                    static_cast<uint16_t>((p.waterHeight[i] & ~kWaterLevelMask) | (level & kWaterLevelMask));
        });
    } else if (e.word == "kind-below" || e.word == "kind-above") {
        const bool below = e.word == "kind-below";
        ForEachIn(world, whole, [&p, below, height = n[0], kind = n[1]](int x, int y) {
            const int h = p.groundHeight[TileIndex(x, y)];
            if (below ? h < height : h > height)
                SetKind(x, y, kind);
        });
    } else if (e.word == "kind") {
        ForEachIn(world, e.rect, [kind = n[0]](int x, int y) { SetKind(x, y, kind); });
    } else if (e.word == "tunnel") {
        if (n[0] < 0 || n[0] >= kNoTunnel) {
            *error = "tunnel codes are 0..63";
            return false;
        }
        ForEachIn(world, e.rect,
                  [&p, code = n[0]](int x, int y) { p.tunnelCode[TileIndex(x, y)] = static_cast<uint8_t>(code); });
    } else if (e.word == "resources") {
        ForEachIn(world, e.rect, [&p, amount = n[0]](int x, int y) {
            p.resources[TileIndex(x, y)] = static_cast<uint8_t>(std::clamp(amount, 0, 255));
        });
    } else if (e.word == "start") {
        if (n[0] < 0 || n[0] >= 16) {
            *error = "start slots are 0..15";
            return false;
        }
        world.levelInfo.SetPlayerStart(n[0], n[1], n[2]);
        const int race = n.size() > 3 ? n[3] & 0xF : 0;
        world.levelInfo.slots[n[0]].slotFlags |= static_cast<uint32_t>(race) << CLevelInfo::kRaceShift;
        // The slot's player, for the units of object lines that name it (and whose race the
        // mission file then keeps); it leaves with the world.
        CreatePlayerObject(n[0], n[0], race, 16, 0, 0, nullptr);
    } else if (e.word == "marker") {
        world.SetMarker(static_cast<uint32_t>(n[0]), world.rect.left + n[1], world.rect.top + n[2], n[3], n[4]);
    } else if (e.word == "object") {
        if (ReadMissionObjectLine(e.text.c_str(), 0, nullptr, nullptr, nullptr) == nullptr) {
            *error = "the object line \"" + e.text + "\" places no object";
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The level is made in a game session of its own (world/game/game_session.h).
    CGameSession session;
    CGameSessionScope currentSession(session);
    if (argc != 3) {
        std::fprintf(stderr, "usage: levelbuild <level.txt> <data folder>\n");
        return 2;
    }
    SLevelSource source;
    std::string error;
    if (!ReadLevelSource(argv[1], &source, &error))
        return Fail(error);
    const std::filesystem::path folder = std::filesystem::path(argv[1]).parent_path();
    SGreyImage image;
    if (!ReadGreyImage((folder / source.heightImage).string(), &image, &error))
        return Fail(error);

    const std::string dataFolder = argv[2];
    CFileSystem& files = FileSystem();
    files.SetOutputPath(dataFolder.c_str());
    const std::string terrainFile = "Terrains\\" + source.terrain + ".dat";
    files.MountPattern(dataFolder.c_str(), ">");
    BindEditorServices();
    const CWorldSetup setup;
    if (!LoadTerrainSetNamed(source.terrain.c_str()))
        return Fail("cannot load the terrain set " + terrainFile + " of " + dataFolder);

    const CUnitSetup units;
    auto* world = new CWorld();
    if (!world->NewLand(image.width, image.height, 0, 0))
        return Fail("a level's sides are multiples of 16 tiles, at most 256");
    SWorldPlanes& p = Planes();
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int grey = image.values[static_cast<size_t>(y * image.width + x)];
            const int h = std::clamp(source.heightBase + grey * source.heightScale, kLowestAltitude, kHighestAltitude);
            p.groundHeight[TileIndex(x, y)] = static_cast<uint16_t>(h);
            p.topHeight[0][TileIndex(x, y)] = static_cast<uint16_t>(h);
        }
    }
    world->levelInfo.name = source.name;
    world->terrainName = source.terrain;
    std::memcpy(world->levelInfo.landKey, source.landKey, sizeof source.landKey);
    if (!AddWorld(world, 0, -1))
        return Fail("cannot enter the world");
    for (const SLevelEntry& entry : source.entries)
        if (!ApplyEntry(*world, entry, &error))
            return Fail(std::string(argv[1]) + ": " + error);
    world->RebuildGrids(CWorld::kRebuildFull, 0);

    const int saved = SaveLevel(source.name.c_str(), source.missionKey, 0);
    RemoveWorld(nullptr, 1);
    if (!saved)
        return Fail("cannot write the level into " + dataFolder);
    return 0;
}
