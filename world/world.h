#pragma once
// CWorld: one level map in play. Up to four worlds exist at once; all share the program-wide
// tile planes and cell grid (world/tiles/tile_planes.h) and each owns a disjoint rectangle of them,
// `rect`, outside which none of its operations writes. A world lists its map objects in the cell
// lists of its rectangle (world/tiles/cell_lists.h), rebuilds the planes derived from the land, and
// takes its content out of the shared planes again when it leaves play.
//
// Depends on the application core and the object model; the services of the subsystems above it
// (mission script, terrain drawing, world-map picture, path sectors, weather) are reached through
// world/world_services.h.

#include "core/io/saved/serializable.h"
#include "world/tiles/cell_lists.h"
#include "world/save/level_info.h"
#include "world/tiles/tile_rect.h"
#include "world/world_lists.h"
#include "world/world_services.h"

#include <cstdint>
#include <memory>
#include <string>

class CScriptModule;
class CStream;
class CTexture;

// The program-wide value of "WorldMap.InitFlags", or'ed into every new world's flags.
int32_t& WorldMapInitFlags();

// Worlds are owned by their world slot and deleted explicitly; the reference count is there
// only so that saved games can write and read worlds as objects of their object stream (the
// slot keeps the one reference). A saved world stores its rectangle first, no flags or count.
class CWorld : public CRefPersistent {
public:
    static constexpr uint32_t kClassId = 0x4004;

    // Bits of `flags`. The low bits are the options of the world map: bits 0-2 its mode (0 none,
    // 1 tile classes, 2 and 3 heights, 4 terrain types, 5 tunnel floor), bit 6 the tunnel level
    // shown. The height view follows the local player's option shared by all worlds; while it is
    // on and the map shows the surface, ApplyFlagRule turns the mode into a height mode.
    static constexpr uint32_t kFlagMapModeHeights = 1u << 1; // mode bit 1: modes 2 and 3
    static constexpr uint32_t kFlagMapModeKinds = 1u << 2;   // mode bit 2: modes 4 and 5
    static constexpr uint32_t kFlagMapShowsTunnels = 1u << 6;
    static constexpr uint32_t kFlagHeightView = 1u << 21;
    static constexpr uint32_t kFlagTerrainTextures = 1u << 22; // textures built and kept
    static constexpr uint32_t kSharedFlags = kFlagHeightView | kFlagTerrainTextures;
    static constexpr uint32_t kFlagSuspended = 1u << 31; // rebuilds and terrain work wait
    static constexpr uint32_t kConstructionFlags = 0x80001038;

    // Modes of RebuildGrids.
    static constexpr uint32_t kRebuildFull = 1u << 0;
    static constexpr uint32_t kRebuildQuiet = 1u << 1; // no terrain-change notification
    static constexpr uint32_t kRebuildStaySuspended = 1u << 31;

    // A world for a level (levelInfo copied) or, with none, an empty one to load into.
    explicit CWorld(const CLevelInfo* levelInfo = nullptr, CScriptModule* missionModule = nullptr);
    ~CWorld() override;
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    uint32_t GetClassId() const override { return kClassId; }

    // The saved-game record (world_save.cpp): rectangle, level info, land name, the land's
    // differences against its land file, the cells' object lists and the world's state. 1 or 0;
    // a container that fails marks the stream kStreamRefused and the record goes on. Loading
    // refuses a rectangle that breaks the world rule before any plane is touched.
    int Save(CStream* stream) override;
    int Load(CStream* stream) override;
    int SaveLandDelta(CStream& stream, const char* landName);
    int LoadLandDelta(CStream& stream, const char* landName);
    // Reads the planes of "Levels\<name>.lnd" into the world's rectangle (the water level is
    // skipped). 1, or 0 when the file is missing, not a land or not of the rectangle's size.
    int ReadLandBase(const char* landName);
    int SaveState(CStream& stream);
    int LoadState(CStream& stream);

    // Makes an empty land of width x height tiles at (left, top): 1, or 0 when the rectangle
    // breaks the world rule or the default terrain set cannot be loaded.
    int NewLand(int width, int height, int left, int top);
    // Writes the land file "Levels\<name>.lnd" (a new key when `key` is all zero; the version's
    // high word, when it has one, replaces the written version) and takes its key as the land
    // key. 1 or 0.
    int SaveLand(const char* name, const uint8_t key[16], uint32_t version);
    // Writes the level-info record and the mission body (the caller has written the
    // identification). 1 or 0.
    int SaveMission(CStream& stream);
    // Reads the mission body after the level-info record (options: level_files.h). 1 or 0.
    int LoadMissionBody(CStream& stream, int options);

    // Sets the rectangle from outside data; refused (false, nothing changed) unless it obeys
    // IsValidWorldRect.
    bool SetRect(const STileRect& r);

    int RebuildGrids(uint32_t mode, int argument);
    // Takes the world's content out of the shared planes: cell lists, path sectors, tunnels
    // and region planes. The land planes stay as they are.
    void Uninitialise() override;
    // After heights, water, tunnels or terrain kinds of the rectangle changed: classifies its
    // tiles (through the editor's terrain passes), rebuilds the path sectors when passability
    // changed, smooths the surface, and tells terrain drawing and the world-map picture. Does
    // nothing (1) while the world is suspended. The result is terrain drawing's.
    int OnTerrainChanged(const STileRect& r, int layer, int textureFlag);
    // With flag 0, bit 22 set and a terrain texture set held: updates that set over the
    // rectangle. 1.
    int RefreshTerrainRect(const STileRect& r, int flag);

    // Cell lists. A cell of -1 in either coordinate means the object's own cell.
    static int AddToCell(CGameObject* object, int cellX, int cellY);
    // 1 when removed: the given cell first, then every cell up to two cells around it.
    static int RemoveFromCell(CGameObject* object, int cellX, int cellY);
    static int RemoveFromOwnCell(CGameObject* object, int cellX, int cellY);
    // Tells the world's objects that are not active objects that another world left play.
    void NotifyWorldRemoved(CWorld* other);
    // After a saved game was loaded: derived planes, weather, object ids, then every placed
    // object's after-load step (once each, in cell order).
    void RebuildAfterLoad();
    // After a mission file's objects were read.
    void RebuildAfterMission();

    void SetFlags(uint32_t newFlags);
    void SyncFlagsAndPlayers();
    // If bit 21 is set and bit 6 clear: set bit 1 and clear bit 2; otherwise clear bit 1.
    static uint32_t ApplyFlagRule(uint32_t value);

    void RefreshTerrainTextures(bool force, bool redrawMap);

    // One game tick (flags as the game step passes them): the mission script, on the cell pass
    // the sight pass of every live object, the tick of every live object, the weather, the
    // scheduled creations, the spawn sequences and the track objects. Returns 0.
    int Tick(uint32_t tickFlags);
    void ScheduleAction(int32_t templateRef, int x, int y, int layer, int value, int player, int delay);
    // Counts every scheduled creation down; a creation whose delay was 0 or less happens now.
    void RunScheduledActions();
    // Both lists hold a reference to each object.
    void AddSpawnSequence(CGameObject* sequence);
    void AddTrackObject(CGameObject* object);

    // Markers: points in tiles (within 255 of the world's left and top), a layer flag and a
    // 12-bit value.
    void SetMarker(uint32_t id, int x, int y, int layerFlag, int value);
    int FindMarker(uint32_t id, int* x, int* y, int* layerFlag, int* value) const;
    // -1 when there is at least one marker, else 0.
    int HasMarkers() const { return markers.GetCount() > 0 ? -1 : 0; }
    // The node after `node` (-1: the first); -1 at the end.
    int32_t NextMarker(int32_t node, uint32_t* id, int* x, int* y, int* layerFlag, int* value) const;

    // The weather effects of the mission built-ins, passed on to the weather object (a rain
    // started here takes the next effect id).
    void AddRain(int x, int y, int radius, int rise, int full, int fall, int level);
    void AddSnow(int x, int y, int radius, int rise, int full, int fall, int level);
    void AddStorm(int x, int y, int radius, int rise, int full, int fall, int rainLevel, int frequency, int power,
                  CWorldPlayer* owner);
    void AddMeteorRain(int x, int y, int radius, int rise, int full, int fall, int frequency, int power, int direction,
                       int elevation, CWorldPlayer* owner);
    int AddWind(int rise, int full, int fall, int strength, int direction);
    int RemoveCloud(int x, int y);
    void StrikeLightning(int x, int y, int power);
    void DropMeteor(int x, int y, int power);

    int HasWeatherEffect() const { return weather && weather->IsActive() ? 1 : 0; }
    int HasSecondWeatherEffect() const { return weather && weather->IsSecondActive() ? 1 : 0; }
    int IsCellWeathered(int cellX, int cellY, int flag) const;
    int IsTileWeathered(int tileX, int tileY, int flag) const;
    void ClearWeatherCells();

    CWorldPlayer* AddPlayer(CPlayer* player) { return missionScript->AddPlayer(player); }
    int RemovePlayer(CPlayer* player) { return missionScript->RemovePlayer(player); }
    int ForwardMissionEvent(int flag) { return missionScript->Reset(flag); }

    // Saved with the world.
    STileRect rect;
    std::string terrainName;
    std::u16string terrainNameWide;
    std::unique_ptr<IMissionScript> missionScript;
    int32_t worldMapValues[3] = {0, -1, -1};
    uint32_t flags = 0;
    CTexture* terrainTextures = nullptr; // owned through ITerrainServices::ReleaseTexture
    uint8_t terrainTexturesKey[16] = {}; // the terrain key the set was built for
    int32_t waterLevel = 2048;
    int32_t heightScale = 16;
    int32_t margin = 16;
    int32_t editorValues[2] = {2, 5};
    int32_t tickCount = 0;
    int32_t landModified = 0;
    CLevelInfo levelInfo;
    int32_t hasTunnels = 0;
    // 1 when the world admits chassis of the second movement kind (the designer offers them and
    // their design page only then); the level's properties are to set it, 0 until they do.
    uint8_t secondKindChassis = 0;
    // The wind: base x, y and strength, then the current (gusting) x, y and strength. The
    // weather sets them; the rain and snow drawing reads the current vector.
    int32_t wind[6] = {};
    std::unique_ptr<IWorldWeather> weather;
    int32_t tailValues[2] = {20, 0};
    CObjectRefArray trackObjects;
    CObjectRefArray spawnSequences;
    CScheduledActionList scheduledActions;
    CMarkerMap markers;
    CMapSignList signs;

private:
    void ReleaseCellContent();
    void ReleaseTrackObjects();
    bool HoldsTexturesForLoadedTerrain() const;
    void ReleaseTunnelsAndRegions();
};
