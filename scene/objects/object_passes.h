#pragma once
// CObjectPasses: the map objects of the view being drawn. Each view first collects the objects
// of the cells around its visible terrain window into a main list of ordinary meshes and twelve
// buckets of effect geometry, dropping the dead entries of those cell lists on the way. The frame
// view then runs the passes at their fixed points between the terrain batches:
//   - the first shadow pass lays the shadow decals of the main list on the terrain and keeps
//     their batch numbers in the decal list (object_shadows.cpp);
//   - the main pass draws the main list farthest first with mounted objects and state markers
//     and finds the object under the cursor (object_main_pass.cpp);
//   - the buckets are drawn back to front, and the active objects among them report how much
//     they shake the camera;
//   - the second shadow pass draws the decal list and the projected shadows;
//   - the spot pass draws the mesh lights' cones and flares.
//
// Objects are ordered by an integer octagonal distance from the camera's eye (the largest axis
// distance plus half the middle plus a quarter of the smallest, no square root), farthest first;
// objects at equal distance keep the order in which the cells listed them, so the order never
// depends on where objects lie in memory. The lists keep their room from frame to frame, so a
// steady frame allocates nothing.
//
// The objects are read through the object model's queries; what the passes need of the game
// around them (the local side, the world's clock, tile classes) comes through IObjectPassHost.
// The camera is the camera system's current view, the window and the lights the terrain scene's.
// Main thread, inside a frame.

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "core/containers/ref_object.h"
#include "scene/frame_view.h"
#include "scene/mesh/effect_mesh.h"

class CCameraSystem;
class CGameObject;
class CMapObject;
class CMesh;
class CMeshBase;
class CTerrainScene;
struct SMapPosition;
struct SMatrix44;

class IObjectPassHost {
public:
    virtual ~IObjectPassHost() = default;
    // The owner player index of the world player the interface controls; -1 when none.
    virtual int32_t LocalSide() { return -1; }
    // The world shows every object to every side.
    virtual bool SeesEverything() { return false; }
    // The tick counter of the controlled world player's world.
    virtual int32_t WorldTick() { return 0; }
    // The surface tile class of a tile (0..15).
    virtual int32_t TileClass(int32_t /*x*/, int32_t /*y*/) { return 0; }
    // The player bits of the controlled player and its allies; an object owned outside them is
    // foreign to the interface.
    virtual uint16_t FriendlyMask() { return 0; }
    // The object the interface's cursor rules last found under the pointer, or null.
    virtual CGameObject* HoverObject() { return nullptr; }
    // The group byte of an active object: the number + 1 of the group it was last put in, -1 for
    // none.
    virtual int32_t GroupByte(CMapObject& /*object*/) { return -1; }
    // The scene mesh of an object: its mesh, or its low-resolution (second) mesh; null when the
    // object has none that the scene can draw.
    virtual CMeshBase* MeshOf(const CGameObject& object, bool lowResolution);
};

// The switches the passes read at every use ("Graph.*").
struct SObjectPassSettings {
    float lowResDistance = 400.0f; // squared tiles beyond which the low-resolution mesh is drawn
    int32_t angle = -1;            // every object faces this heading unless -1
    int32_t showSideColour = 0;
    int32_t selection = 1;
    int32_t meshShadow = 1;
    int32_t objectShadows = 1;
    int32_t meshSpots = 1;
    int32_t strangeShadow = 0;
    float shadowShip = 0.25f;
    // The selection marks: which pieces show, and how long damage and repairs keep marks shown.
    int32_t selectionShowHP = 1;
    int32_t selectionShowShield = 1;
    int32_t selectionShowAmmo = 1;
    int32_t selectionShowExperience = 1;
    int32_t selectionShowDamaged = 1;
    int32_t damagedSelectionTicks = 60;
    int32_t selectionShowRepair = 1;
    int32_t repairSelectionTicks = 20;
    int32_t dynamicSelection = 1; // hovered objects are marked like selected ones, half transparent
};

// A map object as the owner of the effect mesh drawn for it: map effects and projectiles answer
// their life counters (and a projectile its target point); other objects count as always shown,
// at life 1 of 1.
class CMapObjectEffectOwner final : public IEffectOwner {
public:
    explicit CMapObjectEffectOwner(CMapObject& object);
    int32_t GetLifetime() const override;
    int32_t GetRemainingLife() const override;
    bool IsEffectShown() const override;
    void GetTargetPoint(int32_t out[3]) const override;
    void GetEffectPosition(int32_t out[3]) const override;
    uint8_t GetHeading() const override;
    uint8_t GetTilt() const override;
    uint8_t GetRoll() const override;

private:
    CMapObject& m_object;
    bool m_timed;
};

// One collected object and its sort key.
struct SDrawnObject {
    CMapObject* object; // held by its cell for the frame
    CMeshBase* mesh;    // its normal mesh
    int32_t distance;
    int32_t order; // position in the collection: the tie-break
};
using CDrawnObjectList = CDynArray<SDrawnObject>;

// The rotation of a heading, pitch and roll (bytes) and a translation, as the passes place meshes:
// at heading, pitch and roll 0 model +x points to world -y and model +y to world +x.
void BuildObjectMatrix(SMatrix44& m, uint8_t heading, uint8_t pitch, uint8_t roll, float x, float y, float z);
// The octagonal distance between two points in 1/256 tile.
int32_t OctagonalDistance(int32_t dx, int32_t dy, int32_t dz);
// The object's four colour bytes (its animation counter and the three counter bytes after it)
// become the current frames of the mesh it is drawn with: the mesh is shared, so every object
// sets them before it is drawn.
void CopyColourBytes(const CGameObject& object, CMeshBase& mesh);

class CObjectPasses {
public:
    static constexpr int kBucketCount = 12;
    static constexpr int kInitialRoom = 200;
    // Sun shadows: the shadow kind, the ground lift and heights in 1/256 tile.
    static constexpr float kFlyingHeight = 64.0f;
    static constexpr float kFloatingHeight = 32.0f;

    CObjectPasses(CTerrainScene& terrain, CCameraSystem& cameras, IObjectPassHost& host);
    CObjectPasses(const CObjectPasses&) = delete;
    CObjectPasses& operator=(const CObjectPasses&) = delete;

    SObjectPassSettings settings;

    // Fills the lists for the current view from the cells around the visible terrain window;
    // an empty window leaves them as they were. ignoreVisibility collects what the local side
    // cannot see too (the editor).
    void CollectViewObjects(int32_t ignoreVisibility, int32_t layer);
    // Draws buckets first .. end - 1, each farthest first.
    void DrawObjectBuckets(int32_t first, int32_t end);
    // The mesh lights' cones and flares of the main list.
    void DrawObjectSpots();
    // The main list with mounted objects and markers; the nearest selectable object hit under
    // the mouse (its carrier for a mounted object) replaces underCursor.
    void DrawMainObjects(TRefPtr<CGameObject>& underCursor);
    void DrawShadowPassOne();
    void DrawShadowPassTwo();
    // The selection marks of the main list: bracket corners in the owner's side colour and the
    // status block (ammunition pips, experience icon, group digits, gauge, hit-point and shield
    // bars) of the objects that are selected, hovered, damaged or repaired lately, or always shown
    // to the other players. hovered is the object under the cursor found in this frame.
    void DrawSelectionMarks(CGameObject* hovered);
    // One mark; brackets and bars are the template's bits that allow them (0: not shown). opaque
    // 0 draws it half transparent. 1 when something was drawn.
    int32_t DrawObjectMark(CMapObject& object, int32_t opaque, int32_t foreign, int32_t shown, int32_t brackets,
                           int32_t bars);
    // A tunnel view lays no shadow decals.
    void ClearDecals() { m_decals.SetSize(0, -1, 0); }

    // The camera-shake report of the drawn buckets: the largest strength since the last take.
    int32_t TakeShake();
    // The puffs a trail emitter laid, each with its own mesh.
    void DrawEffectNodes(CMapObject& object);

    const CDrawnObjectList& MainList() const { return m_main; }
    const CDrawnObjectList& Bucket(int32_t i) const { return m_buckets[i]; }
    const CDynArray<int32_t>& Decals() const { return m_decals; }

    // Public for the tests: the comparison of the sort (farthest first, then collection order).
    static bool DrawsBefore(const SDrawnObject& a, const SDrawnObject& b);

private:
    void Clear();
    void Collect(CMapObject& object, int32_t ignoreVisibility, int32_t layer, int32_t side);
    bool IsInView(CMapObject& object) const;
    void SortFarthestFirst(CDrawnObjectList& list);
    // Beyond the low-resolution distance from the eye.
    bool IsLow(const SMapPosition& position) const;
    // Sets modelTransform for an object: its heading (or "Graph.Angle" when asked), pitch and
    // roll at its position, its height raised by lift (1/256 tile); the heading used.
    uint8_t PlaceObject(const CGameObject& object, bool useAngle, float lift) const;
    // Main pass steps.
    struct SCursorSearch {
        TRefPtr<CGameObject>& underCursor;
        float best;
        bool found;
    };
    // A mounted object at a point of its carrier's model space (tiles); at depth 0 also what it
    // carries in its slot 0.
    void DrawMount(CGameObject& mount, const float at[3], bool low, CMapObject& carrier, SCursorSearch& search,
                   int32_t depth);
    // A hit on an object (or on what it carries) at a point in tiles.
    void Hit(CMapObject& object, const float at[3], SCursorSearch& search);
    void DrawMarkers(CMapObject& object, const CMeshBase& mesh, const SMatrix44& placed, int32_t side);
    void KeepQueueRoom();
    // Shadow pass steps.
    void DrawProjectedShadow(int32_t mode, float height, uint8_t heading, CMesh& mesh);
    void DrawSunShadowDecal(uint8_t heading, CMesh& mesh);
    void DrawTreeShadowDecal(uint32_t frame);
    void AddDecal(int32_t batch);

    CTerrainScene& m_terrain;
    CCameraSystem& m_cameras;
    IObjectPassHost& m_host;
    CDrawnObjectList m_main;
    CDrawnObjectList m_buckets[kBucketCount];
    CDynArray<int32_t> m_decals;
    int32_t m_eye[3] = {};
    int32_t m_shake = 0;
};

// Runs one of the frame view's object-pass steps for the current view; gameState 3 (the editor)
// collects what the local side cannot see too, and a tunnel view lays no shadow decals.
void RunObjectPassStep(CObjectPasses& passes, EObjectPassStep step, TRefPtr<CGameObject>& underCursor,
                       int32_t gameState);
// The program's passes over the current world, the terrain scene and the camera system; the
// switches are the scene's console variables.
CObjectPasses& ObjectPasses();
