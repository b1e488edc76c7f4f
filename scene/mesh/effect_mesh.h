#pragma once
// Effect meshes: explosions, smoke, muzzle flashes, beams, lightning, ground marks and wakes. An
// effect mesh is not modelled geometry but a small description of an animated, usually blended
// picture (a camera-facing square, a quad in the owner's plane, a decal on the ground, a strip
// between two points, a scaled copy of a modelled mesh) with child effects placed relative to
// it. It lives in the mesh cache beside CMesh (base kind 1) and is drawn by the object passes for
// the map object that holds it, whose life counters drive the animation.
//
// Files: the text form (first line "Dynamic", read by ReadEffectMesh, effect_mesh_text.cpp) and
// the binary form (the common mesh block, then the effect record with its children,
// CEffectMesh::Load and Save, effect_mesh.cpp). Drawing: the timing, atlas, colour, fog and
// state rules, Smoke, ScaleableObject, particles and lights in effect_draw.cpp; explosions,
// ground marks and beams in effect_kinds.cpp.
//
// Where the readers are stricter than a plain reading of the format: the end of the input inside
// the skipped block after "Dynamic" fails the file; a nested "Object" block that fails fails the
// whole file; nesting is limited to the depth of the model transform stack; a looping animation
// (frame period not 0) needs at least one frame. An effect without an atlas ("Frames" missing or
// with zero columns or rows) shows the whole texture as one cell.
//
// Drawing uses the renderer table and state, the current camera, the terrain scene's light and
// fog (through SEffectFrame) and the scene's own random generator: the jagged beams are seeded
// per game tick, so a path stands still within a tick and while the game is paused.
// Main thread only, inside the frame.

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "core/text/ref_string.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_instance.h"

class CStream;
class CTerrainScene;
class CTexture;

enum EEffectKind : int32_t {
    kEffectNone = 0,
    kEffectExplosion = 1,
    kEffectTrack = 2,
    kEffectScaleableObject = 3,
    kEffectMappedExplosion = 4,
    kEffectFlatExplosion = 5,
    kEffectLaser = 6,
    kEffectLaserWall = 7,
    kEffectShockwave = 8,
    kEffectLine = 9,
    kEffectElectricalCannon = 10,
    kEffectLighting = 11,
    kEffectSmoke = 12,
    kEffectKilwater = 13,
};

enum EEffectLightType : int32_t {
    kEffectLightNone = 0,
    kEffectLightConst = 1,
    kEffectLightPyramid = 2,
    kEffectLightTrapezium = 3,
    kEffectLightRandom = 4,
};

// What effect drawing asks of the object it draws for. A null owner stands for the defaults:
// life 1 of 1, loop phase 0, always shown, no target point.
class IEffectOwner : public IMeshInstance {
public:
    virtual int32_t GetLifetime() const = 0;
    virtual int32_t GetRemainingLife() const = 0;
    // Tick offset added to the game tick counter for looping animations.
    virtual int32_t GetLoopPhase() const { return 0; }
    // False: nothing at all is drawn or lit this frame.
    virtual bool IsEffectShown() const { return true; }
    // The point a beam ends at, in 1/256 tile; objects without one leave out as it is (zeroed
    // by the caller).
    virtual void GetTargetPoint(int32_t /*out*/[3]) const {}
    // Position in 1/256 tile (z without the layer bits) and the direction bytes.
    virtual void GetEffectPosition(int32_t out[3]) const = 0;
    virtual uint8_t GetHeading() const = 0;
    virtual uint8_t GetTilt() const { return 0; }
    virtual uint8_t GetRoll() const { return 0; }
};

// What the frame around the effects offers: the terrain scene for light and fog (none: no fog,
// no tint, no lights) and the game tick counter of the world drawn. The object passes set it
// before they draw a view.
struct SEffectFrame {
    CTerrainScene* terrain = nullptr;
    uint32_t gameTick = 0;
};
SEffectFrame& EffectFrame();

class CEffectMesh : public CMeshBase {
public:
    // The longest mesh or texture name the binary form may hold.
    static constexpr uint32_t kMaxNameLength = 1024;

    CEffectMesh();
    ~CEffectMesh() override;

    // The binary form: the common block, the effect record, the children, the layer. False on a
    // short read, a name too long or holding a terminator, a looping animation without frames,
    // or children nested deeper than the model transform stack.
    bool Load(CStream& stream) override;
    bool Save(CStream& stream) const override;
    // Looks the texture up again in the current mesh texture folders (children too).
    void ReloadTextures() override;
    // Draws for an owner (an IEffectOwner, or null); mode is handed to the children unchanged,
    // extra non-zero draws without fog. Returns 0.
    int32_t Draw(IMeshInstance* instance, int32_t mode, int32_t extra) override;
    int32_t DrawEffect(const IEffectOwner* owner, int32_t passThrough, int32_t fogOff);
    // Puts the effect's light into the terrain light map (children too); nothing without an
    // owner or while it is not shown.
    void AddLights(const IEffectOwner* owner);

    // Replaces the texture (one reference taken over from the caller).
    void SetTexture(CTexture* newTexture);
    CTexture* GetTexture() const { return texture; }
    int32_t ChildCount() const { return children.GetCount(); }
    CEffectMesh* Child(int32_t i) const { return children[i]; }
    // Appends a child; the effect owns it from here.
    void AddChild(CEffectMesh* child) { children.Add(child); }

    // The derived per-direction footprint and side-flag words (no extents).
    void BuildEffectFootprintWords();

    int32_t effectKind = kEffectNone;
    int32_t lightType = kEffectLightNone;
    int32_t firstFrame = 0;
    int32_t frameCount = 0;
    int32_t frameColumns = 0;
    int32_t frameRows = 0;
    int32_t framePeriod = 0;
    int32_t windowStart = 0;
    int32_t windowEndGap = 0;
    float cellWidth = 0;
    float cellHeight = 0;
    float startRect[4] = {}; // left, top, right, bottom
    float endRect[4] = {};
    float depthOffset = 0;
    float halfWidth = 0;
    int32_t reserved = 0;
    int32_t additive = 0;
    float lightColor[3] = {};
    float color[3] = {};
    float lightScale = 0;
    int32_t alphaByLife = 0;
    float alphaEnd = 0;
    float alphaStart = 0;
    float scaleEnd = 0;
    float scaleStart = 0;
    float startPosition[3] = {};
    float endPosition[3] = {};
    CMeshBase* sourceMesh = nullptr; // one counted reference, fetched on the first draw
    CRefString meshName;

private:
    friend class CEffectTextReader;
    bool LoadAtDepth(CStream& stream, int32_t depth);
    void DrawSmoke(const IEffectOwner* owner, int32_t fogOff);
    void DrawScaleable(const IEffectOwner* owner);
    void DrawExplosion(const IEffectOwner* owner, int32_t fogOff);
    void DrawFlatExplosion(const IEffectOwner* owner, int32_t fogOff);
    void DrawMappedExplosion(const IEffectOwner* owner);
    void DrawTrack(const IEffectOwner* owner);
    void DrawLaser(const IEffectOwner* owner, int32_t fogOff);
    void DrawElectricalCannon(const IEffectOwner* owner, int32_t fogOff);
    void DrawLightning(const IEffectOwner* owner, int32_t fogOff);
    void DrawChildren(const IEffectOwner* owner, int32_t passThrough, int32_t fogOff);

    CTexture* texture = nullptr; // one counted reference
    CDynArray<CEffectMesh*> children;
};

// The timing of an effect for an owner: the frame (cell index), the phase p (0..1) and 1 - p,
// and the atlas cell in texture coordinates (times texCoordScale). shown false: not drawn.
struct SEffectTiming {
    bool shown = false;
    int32_t frame = 0;
    float p = 0, q = 1;
    float uLeft = 0, vTop = 0, uRight = 0, vBottom = 0;
};
SEffectTiming ComputeEffectFrame(const CEffectMesh& effect, const IEffectOwner* owner);
// The same from explicit counters (particles): no loop phase.
SEffectTiming ComputeEffectFrameFrom(const CEffectMesh& effect, int32_t lifetime, int32_t remaining, bool hasOwner,
                                     int32_t loopPhase);
// The alpha by the owner's life, on the colour scale.
float ComputeLifeAlpha(const CEffectMesh& effect, const IEffectOwner* owner);
// The light strength by the light type; below 0 never.
float GetEffectLightStrength(const CEffectMesh& effect, const IEffectOwner* owner);

// A particle of a trail: its effect mesh, lifetime and remaining ticks. modelTransform holds the
// particle's position and its direction + 64. Returns 0.
int32_t DrawEffectParticle(CEffectMesh& effect, uint16_t lifetime, uint16_t remaining);

// The text form from its first line on; false on any error (the caller destroys the effect).
bool ReadEffectMesh(CStream& stream, CEffectMesh& effect);
// The same after the first line "Dynamic" (the mesh cache has read it).
bool ReadEffectMeshBody(CStream& stream, CEffectMesh& effect);
// The defaults, then one object block when the current line begins with "Object", then the
// default layer. depth counts the enclosing blocks.
bool ReadEffectObject(CStream& stream, const char* currentLine, CEffectMesh& effect, int32_t depth);
// The texture of an effect's file name: the mesh texture folder (when set) without fallback, then
// the main mesh texture folder with the default texture as fallback. One reference for the caller.
CTexture* LookUpEffectTexture(const char* fileName);
// The mesh cache's reader of binary effect meshes.
CMeshBase* MakeEffectMesh();
