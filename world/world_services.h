#pragma once
// What the world model needs of subsystems that are built on top of it: the mission script,
// terrain sets and terrain drawing, the world-map picture, path sectors, the weather, loading
// progress, the local player and the level editor. Each is a small interface whose default does
// nothing; the subsystem that owns the service installs its implementation in WorldServices(),
// and tests install fakes.

#include "objects/map_position.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>
#include <string>
#include <memory>

class CScriptInstance;
class CScriptModule;
class CStream;
class CWorld;
class CPlayer;
class CWorldPlayer;
class CTexture;
class CGameObject;
class CMapObject;
class IGameInterface;

// The world's mission object: holds the mission's script instance and one world player per slot.
class IMissionScript {
public:
    virtual ~IMissionScript() = default;
    virtual CWorldPlayer* AddPlayer(CPlayer*) { return nullptr; }
    virtual int RemovePlayer(CPlayer*) { return 0; }
    // Sends the script its removal event unless flag is set, then forgets the world players.
    virtual int Reset(int /*flag*/) { return 1; }
    virtual int BindWorldPlayers() { return 1; }
    // The mission script's per-tick events.
    virtual void Tick(uint32_t /*flags*/) {}
    // The mission script's artefact event for an artefact of that value reached by an object of
    // the world player: whether the artefact is taken. Without a mission script: not taken.
    virtual int ArtefactEvent(int32_t /*value*/, CWorldPlayer* /*taker*/) { return 0; }
    // The mission script's event for a unit handed to a player of the world.
    virtual void OnUnitAdded(CGameObject* /*unit*/) {}
    // The campaign's event n (0 to 8) with four words, passed on to the mission's script.
    virtual void OnCampaignEvent(int /*n*/, uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/, uint32_t /*d*/) {}
    // Whether the mission runs a script.
    virtual bool HasScript() { return false; }
    // The end value the campaign reads when the mission ends (what the mission's "EndMission"
    // stored; a mission object starts with 1). 0 without a mission object.
    virtual int32_t MissionResult() { return 0; }
    // Shows (1) or hides (0) the interface's end-mission button for this mission.
    virtual void EnableEndMissionButton(int /*show*/) {}
    // The playable rectangle the mission script set {left, top, right, bottom} in tiles; all 0
    // while it set none.
    virtual void GetGameRect(int32_t rect[4]) { rect[0] = rect[1] = rect[2] = rect[3] = 0; }
    // The mission's flags word: bit 2 (4) silences the voices of units, bit 3 (8) the talk
    // messages of the players.
    virtual uint32_t GetFlags() { return 0; }
    // The mission object in a saved world: an object reference (none here). 1 while the stream
    // is good.
    virtual int Save(CStream& stream);
    virtual int Load(CStream& stream);
};

class IMissionScriptFactory {
public:
    virtual ~IMissionScriptFactory() = default;
    // The mission object of a new world, running the given mission script module (or none).
    virtual std::unique_ptr<IMissionScript> Create(CWorld&, CScriptModule* module);
    // A running instance of a module that the next world made with that module takes in place of
    // a new one (its variables already set: the game settings' options). The factory owns it
    // from here; a second hand-over, or one of null, destroys an instance not taken.
    virtual void HandOverInstance(CScriptModule* module, CScriptInstance* instance);

protected:
    // Takes the handed instance when it belongs to the module; null otherwise.
    CScriptInstance* TakeHandedInstance(CScriptModule* module);

private:
    CScriptModule* m_handedModule = nullptr;
    CScriptInstance* m_handedInstance = nullptr;
};

// The world's weather object.
class IWorldWeather {
public:
    virtual ~IWorldWeather() = default;
    // After a saved game was loaded: clear the cells' weather values and apply the running
    // effects of kinds 0 and 1 again.
    virtual void ReapplyAfterLoad() {}
    virtual void Tick(uint32_t /*flags*/) {}
    // The first and the second activity test.
    virtual bool IsActive() { return false; }
    virtual bool IsSecondActive() { return false; }
    // The effects that mission scripts start (positions and radii in tiles).
    virtual void AddRain(int /*x*/, int /*y*/, int /*radius*/, int /*rise*/, int /*full*/, int /*fall*/, int /*level*/,
                         int /*id*/)
    {
    }
    virtual void AddSnow(int /*x*/, int /*y*/, int /*radius*/, int /*rise*/, int /*full*/, int /*fall*/, int /*level*/)
    {
    }
    virtual void AddStorm(int /*x*/, int /*y*/, int /*radius*/, int /*rise*/, int /*full*/, int /*fall*/,
                          int /*rainLevel*/, int /*frequency*/, int /*power*/, CWorldPlayer* /*owner*/)
    {
    }
    virtual void AddMeteorRain(int /*x*/, int /*y*/, int /*radius*/, int /*rise*/, int /*full*/, int /*fall*/,
                               int /*frequency*/, int /*power*/, int /*direction*/, int /*elevation*/,
                               CWorldPlayer* /*owner*/)
    {
    }
    // The number of wind effects after adding.
    virtual int AddWind(int /*rise*/, int /*full*/, int /*fall*/, int /*strength*/, int /*direction*/) { return 0; }
    // Non-zero when a cloud was shortened.
    virtual int RemoveCloud(int /*x*/, int /*y*/) { return 0; }
    virtual void StrikeLightning(int /*x*/, int /*y*/, int /*power*/) {}
    virtual void DropMeteor(int /*x*/, int /*y*/, int /*power*/) {}
    // The weather record of a saved world: the persistent base, the owner, the effect list and
    // fifteen values. These bodies write the record of a weather without effects and read one
    // past; 1 while the stream is good.
    virtual int Save(CStream& stream);
    virtual int Load(CStream& stream);
};

class IWeatherFactory {
public:
    virtual ~IWeatherFactory() = default;
    virtual std::unique_ptr<IWorldWeather> Create(CWorld&) { return nullptr; }
};

// Terrain drawing: what the world asks of it when a terrain set loads, when land changes and
// when a world keeps terrain textures.
class ITerrainServices {
public:
    virtual ~ITerrainServices() = default;
    // Loads the terrain texture and lighting of a terrain set ("<name>.tex" in "Terrains");
    // 1 or 0.
    virtual int LoadEnvironmentLighting(const char* /*textureName*/) { return 1; }
    // Drops the cached terrain cells of the rectangle on the layer; its result is that of the
    // world's terrain change.
    virtual int InvalidateTerrainCells(CWorld&, const STileRect&, int /*layer*/) { return 1; }
    // Updates the world's terrain texture set over the rectangle (the set stays held meanwhile;
    // drawing unloads its surface when that was the last hold).
    virtual void UpdateTerrainTextureSet(CWorld&, CTexture* /*set*/, const STileRect&) {}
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
    // Recomputes the picture at a tile after a change of a kind: 1 tile class, 2 altitude or
    // water, 4 resources, 8 corner texture.
    virtual void UpdateTile(int /*kind*/, int /*x*/, int /*y*/, int /*layer*/) {}
    // Redraws the picture over a rectangle of the layer.
    virtual void RedrawRect(const STileRect&, int /*layer*/) {}
    // Redraws the whole picture.
    virtual void RedrawAll() {}
    // The world the picture shows (null: none), and showing or forgetting one.
    virtual CWorld* ShownWorld() { return nullptr; }
    virtual void ShowWorld(CWorld* /*world*/) {}
    virtual void HideWorld(CWorld* /*world*/) {}
    // The player the picture is drawn for (null: none).
    virtual CPlayer* MapPlayer() { return nullptr; }
    virtual void SetMapPlayer(CPlayer* /*player*/) {}
    virtual void ClearMapPlayer() {}
    // Loads the legend and side-colour textures; false when one is missing.
    virtual bool LoadPalettes() { return true; }
    // Releases the picture's textures and images (a new game starts without a picture).
    virtual void Free() {}
    // The picture's part of a saved game. These bodies write the state of a picture that shows
    // nothing and read one past.
    virtual void SaveState(CStream& stream);
    virtual void LoadState(CStream& stream);
    // Object marks: the viewing player's bit, the players whose objects are shown, whether an
    // area (4 x 4-tile cell of a layer) is hidden from the viewer, and adding (1) or removing (0)
    // the mark of a kind at a tile with its owner bit and colour index.
    virtual uint16_t ViewerBit() { return 0; }
    virtual uint16_t ShownPlayers() { return 0xFFFF; }
    virtual bool IsAreaHidden(int /*layer*/, int /*cellX*/, int /*cellY*/, uint16_t /*viewerBit*/) { return false; }
    virtual void MarkObject(int /*kind*/, int /*x*/, int /*y*/, int /*layer*/, uint16_t /*ownerBit*/, int /*colour*/,
                            int /*add*/)
    {
    }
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
    // Puts the editor's state back to its start (every game start does).
    virtual void ResetEditorState() {}
    // The editor's interface controller (the caller owns it), or null; and setting it up for a
    // new map of width x height tiles.
    virtual IGameInterface* CreateLevelEditor() { return nullptr; }
    virtual void SetupNewMap(IGameInterface* /*editor*/, int /*width*/, int /*height*/) {}
};

// What the world asks of the object classes beyond the shared operation table: their shapes,
// the words the world passes test, and the targeted effect that a hit launches. The defaults
// describe a plain single-tile object.
class IMapObjectServices {
public:
    virtual ~IMapObjectServices() = default;
    // The footprint word of the object for a heading (4 x 4 mask, offsets in bits 28-31).
    virtual uint32_t FootprintWord(CMapObject&, int heading);
    // Non-zero: the object is skipped by the world passes.
    virtual uint32_t SuspendedWord(CMapObject&) { return 0; }
    // Bits 0-2 of the flags byte of a passive object's template: non-zero for bridges.
    virtual int BridgeBits(CMapObject&) { return 0; }
    // The placed-in-world step a mission's objects get once they are all read.
    virtual void PlacedInWorld(CGameObject&);
    // The next object of a track object's chain of linked objects, or null.
    virtual CGameObject* NextLinkedObject(CGameObject&) { return nullptr; }
    // After a terrain edit of the rectangle on the layer: the objects around it that shape
    // passage edges close them again (1 when any was told); the late pass, after the passability
    // passes, lets the objects around it settle on the changed ground.
    virtual int RefreshObjectsOnTerrain(CWorld&, const STileRect&, int /*layer*/);
    virtual void RefreshObjectsOnTerrainLate(CWorld&, const STileRect&, int /*layer*/);
    // A targeted effect from its pool (one reference for the caller), or null.
    virtual CMapObject* NewTargetedEffect() { return nullptr; }
    virtual void MarkEffectDirty(CMapObject& /*effect*/) {}
    virtual void SetEffectTarget(CMapObject& /*effect*/, CGameObject* /*target*/) {}
    // Starts a spawn sequence of a type in a world (null: the current one) at a position; the
    // objects it makes are seen by the mask.
    virtual void StartSpawnSequence(int32_t /*templateRef*/, CWorld* /*world*/, const SMapPosition& /*position*/,
                                    const SDirection& /*angles*/, uint16_t /*seenMask*/)
    {
    }
    // One tick of a spawn sequence / a track object in the world; 0 when the world is to drop it.
    virtual int TickSpawnSequence(CGameObject& /*sequence*/, CWorld& /*world*/) { return 0; }
    virtual int TickTrackObject(CGameObject& /*object*/, CWorld& /*world*/) { return 0; }
    // The destruction effect of the object model when it is an animated effect: one from its
    // pool, set up, seen by the mask, placed and its tile marked.
    virtual void StartAnimatedEffect(int32_t /*templateRef*/, const SMapPosition& /*position*/, int /*heading*/,
                                     uint16_t /*seenMask*/)
    {
    }
    // Launches a ballistic fragment (made from a template, not yet placed) from a position.
    virtual void LaunchFragment(CGameObject& /*fragment*/, const SMapPosition& /*position*/, int /*heading*/) {}
    // Creates an artefact from its template at a tile for a player.
    virtual void CreateArtefact(int32_t /*templateRef*/, int /*x*/, int /*y*/, int /*layer*/, int /*value*/,
                                int /*player*/)
    {
    }
    // Passive pieces in the lines of levels: a corner or edge piece placed with its quarter (the
    // piece state), and the keyword line of a passive object with one of its own (its tiles less
    // the origin); false when the object has none.
    virtual void PlacePieceWithState(CGameObject& /*piece*/, int /*x*/, int /*y*/, int /*layer*/, int /*heading*/,
                                     int /*state*/)
    {
    }
    virtual bool WritePieceLine(CGameObject& /*object*/, int /*originX*/, int /*originY*/, std::string* /*out*/)
    {
        return false;
    }
    // A bridge piece placed at deck height z with its build direction; a track piece placed with
    // its full orientation.
    virtual void PlaceBridgePiece(CGameObject& /*piece*/, int /*x*/, int /*y*/, int /*heading*/, int /*z*/,
                                  int /*state*/)
    {
    }
    virtual void PlaceTrackPiece(CGameObject& /*piece*/, int /*x*/, int /*y*/, int /*layer*/, int /*z*/,
                                 int /*heading*/, int /*pitch*/, int /*roll*/)
    {
    }
    // The order a train car of a level line starts with when its world starts (mode, parameter
    // and target tile, -1, -1 for none).
    virtual void SetTrainStartOrder(CGameObject& /*car*/, int /*mode*/, int /*parameter*/, int /*targetX*/,
                                    int /*targetY*/)
    {
    }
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
    IMapObjectServices* objects;
};

// The services of the current program context (core/app/program_context.h), filled in by the
// program; every pointer is non-null (a do-nothing default until replaced).
SWorldServices& WorldServices();
// Puts every service back to its do-nothing default.
void ResetWorldServices();
