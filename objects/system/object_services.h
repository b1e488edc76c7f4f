#pragma once
// What the game-object bases need of other subsystems: meshes (scene drawing), sound sets (the
// sound's packs of a sound-pack record, audio/packs/sound_set.h), template records (parameter
// database), object creation from templates, effects, cell lists and the game tick (world and
// special classes). Each subsystem installs its service at start-up; tests install fakes. A
// service that is not installed answers "none": no mesh, no sound set, no record, nothing
// created, nothing listed.

#include "core/app/program_context.h"

#include <cstdint>

#include "objects/map_position.h"

class CGameObject;
class CMapObject;
class CSoundSet; // audio/packs/sound_set.h
class CWorld;
class CWorldPlayer;

// A shared, counted mesh as game objects see it (the scene's meshes implement it).
class IObjectMesh {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // Frame count of the first animation; 0 counts as 1.
    virtual int GetFrameCount() const = 0;
    // Frame count of animation 0..3 (the first is GetFrameCount); 0 when the mesh has none.
    virtual int GetAnimationLength(int animation) const { return animation == 0 ? GetFrameCount() : 0; }
    virtual int GetHeight() const = 0;
    // Offset of attachment point `slot` turned by `heading` (0..255); false when there is none.
    virtual bool GetSlotPositionAt(int slot, int heading, SMapOffset* out) const = 0;
    // The turn byte of attachment point `slot` (0 for a missing one): what an object there is
    // turned by beside the owner's heading.
    virtual int GetSlotTurn(int /*slot*/) const { return 0; }
    // The shape that map objects stand on the tile grid with (a plain one-tile shape unless the
    // mesh says otherwise): the footprint word of a heading quarter (4 x 4 mask in bits 0-15,
    // anchor row in bits 28-29, anchor column in bits 30-31), the corner mask of a quarter (four
    // bits per mask tile from bit 63 down: a set bit leaves the diagonal past that corner open),
    // the height of mask tile 0..15, and the four half-extents of the outline in 1/256 tile.
    virtual uint32_t GetFootprintWord(int /*quarter*/) const { return 0x8000; }
    virtual uint64_t GetCornerMask(int /*quarter*/) const { return 0; }
    virtual int GetTileHeight(int /*index*/) const { return GetHeight(); }
    virtual int GetExtent(int /*index*/) const { return 0; }

protected:
    ~IObjectMesh() = default;
};

// One record of the parameter database as game objects read it: value i is the 32-bit word i.
class CTemplateRecord {
public:
    virtual const char* GetName() const = 0;
    virtual int GetValueCount() const = 0;
    // The number in value `index`; 0 for a text value or an index outside the record.
    virtual int32_t GetValue(int index) const = 0;
    // The text in value `index`; null for a number or an index outside the record.
    virtual const char* GetText(int index) const = 0;

protected:
    ~CTemplateRecord() = default;
};

class CMeshLibrary {
public:
    virtual ~CMeshLibrary() = default;
    // A mesh by name and variant with one more reference, or null.
    virtual IObjectMesh* GetMesh(const char* name, int variant) = 0;
};

class CSoundLibrary {
public:
    virtual ~CSoundLibrary() = default;
    // The sound set of a parameter record with one more reference, or null.
    virtual CSoundSet* AcquireSoundSet(int32_t recordId) = 0;
};

class CTemplateSource {
public:
    virtual ~CTemplateSource() = default;
    // The record of a template reference ((table << 16) | record), or null.
    virtual const CTemplateRecord* GetRecord(int32_t templateRef) const = 0;
    // The template reference of the first record with that name, or -1.
    virtual int32_t FindRecordByName(const char* name) const = 0;
    // The index of the first research entry with that name, or -1.
    virtual int32_t FindDataByName(const char* /*name*/) const { return -1; }
    // The name of research entry `index`; null for an index outside the research table.
    virtual const char* GetResearchName(int32_t /*index*/) const { return nullptr; }
    // The category and race of the table that holds the record of a template reference; false
    // when there is no such record.
    virtual bool GetTableOf(int32_t /*templateRef*/, int32_t* /*category*/, int32_t* /*race*/) const { return false; }
    // The number of records in the table of a template reference (its upper 16 bits); 0 when
    // there is no such table.
    virtual int32_t GetTableRecordCount(int32_t /*templateRef*/) const { return 0; }
};

// The world side of map objects and the creations of the destroy chain.
class CObjectWorld {
public:
    virtual ~CObjectWorld() = default;
    virtual uint32_t GetGameTick() const { return 0; }
    // An object made from a template with its owner (null when none can be made); by default the
    // object model's own creation (object_creation.h).
    virtual CGameObject* CreateObjectFromTemplate(int32_t templateRef, CWorldPlayer* owner, int afterCreate);
    virtual CWorld* GetPlayerWorld(CWorldPlayer*) { return nullptr; }
    // The destruction effect: an animated effect (class 0x20401) from its pool, placed and its tile
    // marked, or a spawn sequence started in `world`.
    virtual void StartAnimatedEffect(int32_t, const SMapPosition&, int, uint16_t) {}
    virtual void StartSpawnSequence(int32_t, CWorld*, const SMapPosition&, const SDirection&, uint16_t) {}
    // A ballistic fragment's own placement.
    virtual void PlaceBallisticFragment(CGameObject*, const SMapPosition&, int) {}
    // Cell lists, the id registry and footprints of map objects.
    virtual void AddToCell(CGameObject*) {}
    virtual void RemoveFromCell(CGameObject*) {}
    virtual void RegisterId(CMapObject*) {}
    virtual void UnregisterId(CMapObject*) {}
    // The per-cell presence count of a player number (0..15) in cell `cellIndex` (64 x 64 grid)
    // changes by delta; the player's bit in the cell's mask follows whether the count is above 0.
    virtual void CountPresence(int /*cellIndex*/, int /*player*/, int /*delta*/) {}
    // The object's footprint word for a heading (4 x 4 mask, anchor in bits 28-31).
    virtual uint32_t GetFootprintWord(CMapObject*, int /*heading*/) { return 0x8000; }
    // Writes value into the layer field of the tiles under the footprint (-1: own tile, layer,
    // heading).
    virtual void StampLayerField(CMapObject*, int /*value*/, int /*x*/, int /*y*/, int /*layer*/, int /*heading*/) {}
    // Closes the tile connections around the footprint at the object's own tile and heading.
    virtual void CloseFootprintEdges(CMapObject*) {}
    // Height, pitch and roll from the ground under the object's outline; the height.
    virtual int ComputeGroundPose(CMapObject*, SMapPosition*, SDirection*, int /*special*/, int /*heightOnly*/)
    {
        return 0;
    }
    // Adds (1) or removes (0) the object's mark of a kind at a tile of the world-map picture.
    virtual void MarkOnWorldMap(CMapObject*, int /*kind*/, int /*x*/, int /*y*/, int /*layer*/, int /*add*/) {}
    // Whether a tile on a layer lies under the object's footprint for its heading.
    virtual int CoversTile(CMapObject*, int, int, int) { return 0; }
    // The current value of pass counter 0 (frames drawn) or 1 (sound passes).
    virtual uint32_t GetPassCounter(int) { return 0; }
    virtual void LaunchTargetedEffect(CMapObject*, int) {}
};

namespace ObjectServices {
// The services bound in the program's context (ProgramContext().Bind<CMeshLibrary> and so on; not
// owned); null when none is.
CMeshLibrary* MeshLibrary();
CSoundLibrary* SoundLibrary();
CTemplateSource* TemplateSource();

IObjectMesh* GetMesh(const char* name, int variant);
CSoundSet* AcquireSoundSet(int32_t recordId);
const CTemplateRecord* GetRecord(int32_t templateRef);
int32_t FindRecordByName(const char* name);
int32_t FindDataByName(const char* name);
const char* GetResearchName(int32_t index);
bool GetTableOf(int32_t templateRef, int32_t* category, int32_t* race);
int32_t GetTableRecordCount(int32_t templateRef);
CObjectWorld& World(); // a do-nothing world when none is installed
} // namespace ObjectServices
