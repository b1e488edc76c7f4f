#pragma once
// Meshes: what units, buildings and passive objects are drawn from, and what the game logic asks
// of an object's shape (attachment slots, lights, the 4 x 4 footprint of boxes turned to the four
// directions, the extents of the base geometry).
//
// A mesh is a flat list of parts (render/mesh_part.h, where the renderers read them) starting at
// the root part held inside the mesh. The records below are read by the game logic directly, and
// the binary ".msh" file stores them as they lie in memory (little-endian).

#include <cstddef>
#include <cstdint>

#include "core/containers/dyn_array.h"
#include "core/text/ref_string.h"
#include "objects/system/object_services.h"
#include "render/mesh_part.h"
#include "render/renderer_table.h"

class CConsole;
class CStream;
class CTerrainScene;
class CTexture;
class IMeshInstance;

// An attachment slot (44 bytes, stored as is). x = kMissingSlot marks a missing slot.
struct SMeshSlot {
    int16_t position[3]; // 1/256 tile
    uint8_t direction;
    uint8_t angle;
    int32_t packedValue; // low half: first value x 256, high half: second value x 256
    int32_t valueFlags;
    int16_t target[3];
    uint8_t pad1[2];
    float extra[4];
    uint8_t extraCount;
    uint8_t angle2;
    uint8_t pad2[2];
};
static_assert(sizeof(SMeshSlot) == 44 && offsetof(SMeshSlot, target) == 16 && offsetof(SMeshSlot, extraCount) == 40);

inline constexpr int16_t kMissingSlot = -32768;
inline constexpr int kMeshSlotCount = 50;

struct SMeshSpotLight {
    float position[3];
    float color[3];
    float length;
    int32_t direction;
    float halfConeTangent;
    float coneRadius;
    float slope;
    float intensity;
};
static_assert(sizeof(SMeshSpotLight) == 48);

struct SMeshOmniLight {
    float position[3];
    float color[3];
    float range;
};
static_assert(sizeof(SMeshOmniLight) == 28);

// A cached shadow mask: 32 x 32 bits (bit x of row y), its projected bounds and the light key.
struct SMeshShadow {
    uint32_t rows[32];
    float minX, maxX, minY, maxY;
    int32_t key;
};

// What the light operations read of the object a mesh is drawn for.
struct SMeshLightSource {
    int32_t x = 0, y = 0; // 1/256 tile
    uint8_t direction = 0;
    uint8_t lights = 0; // bits 0-3 switch spot lights 1-4 on, bits 4-7 omni lights 1-4
};

// What meshes and effect meshes share, and the common block of the binary file. It is also the
// mesh that game objects hold (IObjectMesh): the shape they stand on the tile grid with is read
// from the footprint words, side-flag words, box heights and extents below.
class CMeshBase : public IObjectMesh {
public:
    CMeshBase();
    CMeshBase(const CMeshBase&) = delete;
    CMeshBase& operator=(const CMeshBase&) = delete;
    virtual ~CMeshBase();

    void AddRef() override { ++refCount; }
    // Gives the reference back to the mesh cache (ReleaseMesh): the last one destroys the mesh.
    void Release() override;
    int32_t GetRefCount() const { return refCount; }

    // IObjectMesh: the animations' lengths, the first box height as the object's height,
    // a slot turned by an object's heading, and the footprint of a heading quarter with its side
    // flags (a set side bit leaves the diagonal past that corner open), box heights and extents.
    int GetFrameCount() const override { return animationLengths[0]; }
    int GetAnimationLength(int animation) const override
    {
        return animation >= 0 && animation < 4 ? animationLengths[animation] : 0;
    }
    int GetHeight() const override { return boxHeights[0]; }
    bool GetSlotPositionAt(int slot, int heading, SMapOffset* out) const override;
    int GetSlotTurn(int slot) const override
    {
        return slot >= 0 && slot < kMeshSlotCount && slots[slot].position[0] != kMissingSlot ? slots[slot].direction
                                                                                             : 0;
    }
    uint32_t GetFootprintWord(int quarter) const override { return footprintWords[quarter & 3]; }
    uint64_t GetCornerMask(int quarter) const override { return sideFlagWords[quarter & 3]; }
    int GetTileHeight(int index) const override { return index >= 0 && index < 16 ? boxHeights[index] : 0; }
    int GetExtent(int index) const override { return index >= 0 && index < 4 ? extents[index] : 0; }

    // A slot's position turned by a quarter direction (0, 64, 128, else 192) or by any direction
    // 0..255, in 1/256 tile; direction 64 is the mesh's own orientation. A missing slot (or a slot
    // number outside 0..49) copies its stored values (x = kMissingSlot) and gives false.
    bool GetSlotPosition(int32_t slot, int32_t direction, int16_t out[3]) const;
    bool GetSlotPositionAt(int32_t slot, int32_t direction, int16_t out[3]) const;

    // The common block; false on a short read or write, a wrong magic or an unknown version.
    virtual bool Load(CStream& stream);
    virtual bool Save(CStream& stream) const;
    // Reloads the textures from the current mesh texture folders.
    virtual void ReloadTextures() {}
    // Draws the mesh with the current modelTransform for an object (null for none); non-zero
    // when the hit-test point lies on it. mode 1 or 2 draws mounted objects with their alternate
    // meshes.
    virtual int32_t Draw(IMeshInstance* /*instance*/, int32_t /*mode*/, int32_t /*extra*/) { return 0; }

    int32_t refCount = 1;
    CRefString name;
    int32_t kind = 0;          // 0 mesh, 1 effect mesh
    int32_t layer = 0;         // the object buckets (0..11) that draw an effect mesh's objects
    int32_t footprintMask = 0; // bit (15 - i) for footprint cell i holding a box
    uint16_t animationLengths[4] = {};
    uint16_t currentFrames[4] = {};
    uint16_t formatNumber = 0; // of a text file; not kept in the binary file
    float bcPoints[4][3] = {};
    float ssPoints[4][3] = {};
    SMeshSpotLight spotLights[4] = {};
    SMeshOmniLight omniLights[4] = {};
    int16_t boxHeights[16] = {};
    uint8_t boxSides[16] = {};
    uint32_t footprintWords[4] = {};
    uint64_t sideFlagWords[4] = {};
    SMeshSlot slots[kMeshSlotCount];
    // Of the parts at nesting depth 0, in 1/256 tile: lowest y, highest y, highest x, lowest x.
    uint16_t extents[4] = {};
};

class CMesh : public CMeshBase {
public:
    CMesh() = default;
    ~CMesh() override;

    // The common block, the closing count and the part records; false on any failure, including
    // counts, indices or vertex links that do not fit the part. u and v are multiplied by the
    // renderer's texCoordScale afterwards.
    bool Load(CStream& stream) override;
    bool Save(CStream& stream) const override;
    // Reloads every part's texture from the first mesh texture folder that holds its file.
    void ReloadTextures() override;

    // Draws every part through the renderer's mesh slots (transform, hit test, faces, the snow
    // overlay on upward faces) and the objects mounted on the parts' "MI" slots. The model
    // transform stack is left as it was found.
    int32_t Draw(IMeshInstance* instance, int32_t mode, int32_t extra) override;
    // The same for a mesh whose parts carry skin weights (Direct3D only): the bones' weighted
    // vertices summed into the root part's, then drawn once.
    int32_t DrawSkinned(IMeshInstance* instance, int32_t mode, int32_t extra);
    // A mount slot's (4..7) position at the given animation frames, in 1/256 tile, turned as the
    // game logic sees the mesh; false when no part declares the slot.
    bool GetAnimatedSlotPosition(int32_t frame0, int32_t frame1, int32_t frame2, int32_t frame3, int32_t slot,
                                 int16_t out[3]);
    // Where weapon mount 0..3 points at the elevation (0..255), in 1/256 tile; -32768 in all
    // three when no part declares the mount.
    void GetMountPosition(int16_t out[3], int32_t mount, int32_t elevation) const;
    // The low byte of the first barrel part's value, 0 without one.
    uint8_t GetBarrelValue() const;

    // --- lights and shadows (mesh_lights.cpp) ---
    // The switched-on lights of the object light the ground under them (the terrain's dynamic
    // light); a light counts only while its slot is present.
    void AddSpotLights(const SMeshLightSource& object, CTerrainScene& terrain) const;
    void AddOmniLights(const SMeshLightSource& object, CTerrainScene& terrain) const;
    // Flares and spot-light cones of the switched-on lights, with the object's transform in
    // modelTransform; drawn after the objects. Each raises modelTransform by the root part's
    // translation key first and keeps that change.
    void DrawSpotLights(const SMeshLightSource& object);
    void DrawOmniLights(const SMeshLightSource& object);
    // The shadow of direction 0..3 cast along the sun (x, y, z) turned by quarter turns, for a
    // key (the light setting): the texture with one reference for the caller, and the shadow's
    // bounds in model units. The mask and texture are rebuilt only when the key changes.
    CTexture* GetShadow(int32_t direction, int32_t key, const float sun[3], float* minX, float* maxX, float* minY,
                        float* maxY);
    void BuildShadow(int32_t direction, int32_t key, const float sun[3]);
    // The silhouette seen from above, as planShadowTexture.
    void BuildPlanShadow();

    // The part list's levels fit the drawer: no part closes more levels than are open, no level
    // lies deeper than the 15 transforms the drawer saves, and the closing count closes no more
    // than remain open.
    bool HasSoundNesting() const;

    // The turned footprint words, side-flag words and extents, from the boxes and the parts.
    void BuildFootprintWords();
    void ComputeMeshExtents();

    CMeshPart& Root() { return root; }
    const CMeshPart& Root() const { return root; }

    CTexture* planShadowTexture = nullptr;
    CTexture* directionShadowTextures[4] = {};
    SMeshShadow shadows[4] = {};
    // Levels the drawer closes after the last part: closingCount - 1.
    int32_t closingCount = 0;

private:
    CMeshPart root;
};

// The footprint words and side-flag words of the four directions from a mesh's footprint mask and
// box sides (an empty mask: only the direction bits).
void BuildTurnedFootprintWords(CMeshBase& mesh);

// The switches of the mesh drawer, read at every use.
struct SMeshDrawSettings {
    float shadowIntensity = 0.4f; // "Graph.ShadowIntensity": darkness of the direction shadows
    // "Graph.Bones": skinned meshes are drawn as rigid bones when non-zero.
    int32_t bones = 0;
    int32_t bonesSlots = 1; // "Graph.BonesSlots": skinned meshes draw their mounted objects
};
SMeshDrawSettings& MeshDrawSettings();
// "Graph.ShadowIntensity", "Graph.Bones" and "Graph.BonesSlots"; 1 when all were registered.
int32_t RegisterShadowConsoleVariables(CConsole& console);

// The mesh texture folders, set by the lighting section of a terrain. The getters return the bump
// folder when the renderer draws several passes (bit 1 of rendererFeatures).
void SetMeshTextureFolder(const char* folder);
void SetMainMeshTextureFolder(const char* folder);
void SetBumpMeshTextureFolder(const char* folder);
void SetBumpMainMeshTextureFolder(const char* folder);
const CRefString& GetMeshTextureFolder();
const CRefString& GetMainMeshTextureFolder();
// The texture of a part's file name (without folder), tried in the two current folders, then the
// plain "MeshTextures" and "MainMeshTextures" folders; only the last try falls back to the
// default texture.
CTexture* GetMeshTexture(const char* fileName);
