/*
 * Supplies the working set of services that the world code calls through WorldServices(), together
 * with the few interface bodies that do more than return a constant. Defaults() fills the table
 * with pointers to static objects; the program context keeps the table, and ResetWorldServices()
 * writes the same pointers back. Weather and path sectors point to their real classes even there,
 * so a reset restores those two as working services. The seams at the end look at the table when
 * they are asked, and so report what is installed at that moment.
 */
#include "world/world_services.h"

#include "core/app/program_context.h"
#include "objects/map_object.h"
#include "script/script_instance.h"
#include "world/tiles/map_object_tiles.h"
#include "world/path/path_sectors.h"
#include "world/weather.h"

// The base ignores the module but still makes an object, because the world calls its mission
// object without a null test.
std::unique_ptr<IMissionScript> IMissionScriptFactory::Create(CWorld&, CScriptModule*)
{
    return std::make_unique<IMissionScript>();
}

void IMissionScriptFactory::HandOverInstance(CScriptModule* module, CScriptInstance* instance)
{
    // Handing over the same instance twice must not destroy it, hence the second comparison.
    if (m_handedInstance != nullptr && m_handedInstance != instance)
        DestroyScriptInstance(m_handedInstance);
    m_handedModule = instance != nullptr ? module : nullptr;
    m_handedInstance = instance;
}

CScriptInstance* IMissionScriptFactory::TakeHandedInstance(CScriptModule* module)
{
    // A module that doesn't match leaves the instance waiting for a later call. On a match both
    // fields are cleared, so the caller owns the instance and a later hand-over won't destroy it.
    if (m_handedInstance == nullptr || module == nullptr || module != m_handedModule)
        return nullptr;
    CScriptInstance* instance = m_handedInstance;
    m_handedInstance = nullptr;
    m_handedModule = nullptr;
    return instance;
}

uint32_t IMapObjectServices::FootprintWord(CMapObject& object, int heading)
{
    const IObjectMesh* mesh = object.GetMesh();
    // Bits 6 and 7 of the heading choose one of four quarters: 100 gives 1, 200 gives 3, and 256
    // wraps to 0.
    return mesh ? mesh->GetFootprintWord((heading >> 6) & 3) : 0x8000; // one tile, standing on it
}

int IMapObjectServices::RefreshObjectsOnTerrain(CWorld& world, const STileRect& rect, int layer)
{
    return RecloseFootprintEdgesInRect(world, rect, layer) ? 1 : 0;
}

void IMapObjectServices::RefreshObjectsOnTerrainLate(CWorld& world, const STileRect& rect, int layer)
{
    ResettleObjectsInRect(world, rect, layer);
}

void IMapObjectServices::PlacedInWorld(CGameObject& object)
{
    if (IsKind(object.GetClassId(), ClassId::MapObject))
        // Placement has listed, counted and stamped the object already: only its id is due.
        static_cast<CMapObject&>(object).EnterIdRegistry();
}

namespace {
IMissionScriptFactory g_missionScripts;
CWeatherFactory g_weather; // the weather lives in this library
ITerrainServices g_terrain;
IWorldMapServices g_worldMap;
CPathSectorServices g_pathSectors; // the path finder lives in this library
IProgressServices g_progress;
IPlayerServices g_players;
IEditorServices g_editor;
IMapObjectServices g_objects;

SWorldServices Defaults()
{
    // The pointers are matched to the members of SWorldServices by position, so both must keep the
    // same order.
    return {&g_missionScripts, &g_weather, &g_terrain, &g_worldMap, &g_pathSectors,
            &g_progress,       &g_players, &g_editor,  &g_objects};
}

} // namespace

SWorldServices& WorldServices() { return ProgramContext().Bundle(&Defaults); }

void ResetWorldServices() { WorldServices() = Defaults(); }

namespace {
// The seams of the worlds' services (core/app/service_seam.h).
const CServiceSeam g_missionScriptsSeam{"IMissionScriptFactory",
                                        [] { return IsRealService(WorldServices().missionScripts); }};
const CServiceSeam g_weatherSeam{"IWeatherFactory", [] { return IsRealService(WorldServices().weather); }};
const CServiceSeam g_terrainSeam{"ITerrainServices", [] { return IsRealService(WorldServices().terrain); }};
const CServiceSeam g_worldMapSeam{"IWorldMapServices", [] { return IsRealService(WorldServices().worldMap); }};
const CServiceSeam g_pathSectorsSeam{"IPathSectorServices", [] { return IsRealService(WorldServices().pathSectors); }};
const CServiceSeam g_progressSeam{"IProgressServices", [] { return IsRealService(WorldServices().progress); }};
const CServiceSeam g_playersSeam{"IPlayerServices", [] { return IsRealService(WorldServices().players); }};
const CServiceSeam g_editorSeam{"IEditorServices", [] { return IsRealService(WorldServices().editor); }};
const CServiceSeam g_objectsSeam{"IMapObjectServices", [] { return IsRealService(WorldServices().objects); }};
} // namespace
