#pragma once
// What the world model needs of subsystems that are built on top of it: the mission script,
// terrain sets and terrain drawing, the world-map picture, path sectors, the weather, loading
// progress, the local player and the level editor. Each is a small interface whose default does
// nothing; the subsystem that owns the service installs its implementation in WorldServices(),
// and tests install fakes.

#include "world/tile_rect.h"

#include <cstdint>
#include <memory>

class CWorld;
class CPlayer;
class CWorldPlayer;
class CTexture;

// The world's mission object: holds the mission's script instance and one world player per slot.
class IMissionScript {
public:
    virtual ~IMissionScript() = default;
    virtual CWorldPlayer* AddPlayer(CPlayer*) { return nullptr; }
    virtual int RemovePlayer(CPlayer*) { return 0; }
    // Sends the script its removal event unless flag is set, then forgets the world players.
    virtual int Reset(int /*flag*/) { return 1; }
    virtual int BindWorldPlayers() { return 1; }
};

class IMissionScriptFactory {
public:
    virtual ~IMissionScriptFactory() = default;
    virtual std::unique_ptr<IMissionScript> Create(CWorld&, int argument);
};

// The world's weather object.
class IWorldWeather {
public:
    virtual ~IWorldWeather() = default;
    // After a saved game was loaded: clear the cells' weather values and apply the running
    // effects of kinds 0 and 1 again.
    virtual void ReapplyAfterLoad() {}
};

class IWeatherFactory {
public:
    virtual ~IWeatherFactory() = default;
    virtual std::unique_ptr<IWorldWeather> Create(CWorld&) { return nullptr; }
};

// Terrain sets and terrain drawing.
class ITerrainServices {
public:
    virtual ~ITerrainServices() = default;
    // Loads the terrain set "<name>.dat" from "Terrains" unless it is the loaded one.
    virtual bool LoadTerrainSet(const char* /*name*/) { return false; }
    // The work after part of a world's land changed (classification, path sectors, smoothed
    // surface, drawing caches, world-map picture); returns the drawing's invalidation result.
    virtual int OnTerrainChanged(CWorld&, const STileRect&, int /*layer*/, int /*textureFlag*/)
    {
        return 1;
    }
    // Builds the terrain texture set of the world for the loaded terrain set.
    virtual CTexture* BuildTerrainTextureSet(CWorld&) { return nullptr; }
    virtual void ReleaseTexture(CTexture*) {}
};

// The world-map picture, which follows the viewed world.
class IWorldMapServices {
public:
    virtual ~IWorldMapServices() = default;
    virtual bool Exists() { return false; }
    virtual const CTexture* TextureSet() { return nullptr; }
    virtual void Refresh() {}
    virtual void Rebuild(int /*mode*/, int /*x*/, int /*y*/) {}
    virtual void UpdateAt(int /*x*/, int /*y*/) {}
};

// The path finder's 16 x 16-tile sectors.
class IPathSectorServices {
public:
    virtual ~IPathSectorServices() = default;
    // Removes the links of every region of the sectors of the rectangle on the layer, clears
    // bit 7 of their flags and empties the sectors' region lists.
    virtual void ClearSectors(const STileRect&, int /*layer*/) {}
};

class IProgressServices {
public:
    virtual ~IProgressServices() = default;
    virtual void Step(int /*step*/) {}
};

class IPlayerServices {
public:
    virtual ~IPlayerServices() = default;
    // The local player's option word, or null when there is no local player.
    virtual uint32_t* LocalPlayerOptionWord() { return nullptr; }
};

class IEditorServices {
public:
    virtual ~IEditorServices() = default;
    // Recomputes the tile classes of the rectangle on the layer; non-zero when path finding
    // must rebuild the sectors of the rectangle.
    virtual int ClassifyTerrainRect(CWorld&, const STileRect&, int /*layer*/) { return 0; }
};

struct SWorldServices {
    IMissionScriptFactory* missionScripts;
    IWeatherFactory* weather;
    ITerrainServices* terrain;
    IWorldMapServices* worldMap;
    IPathSectorServices* pathSectors;
    IProgressServices* progress;
    IPlayerServices* players;
    IEditorServices* editor;
};

// The installed services; every pointer is non-null (a do-nothing default until replaced).
SWorldServices& WorldServices();
// Puts every service back to its do-nothing default.
void ResetWorldServices();
