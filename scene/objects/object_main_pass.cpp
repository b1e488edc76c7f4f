// The main object pass: every object of the main list, farthest first, with its mounted objects
// and state markers; while it draws it finds the object under the mouse pointer.

#include <algorithm>

#include "objects/map_object.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"
#include "render/triangle_queue.h"
#include "render/camera/views.h"
#include "scene/day_cycle.h"
#include "scene/mesh/mesh.h"
#include "scene/objects/object_passes.h"
#include "scene/scene_renderer.h"
#include "scene/terrain/terrain_scene.h"
#include "players/player.h"
#include "players/world/world_player.h"

namespace {

constexpr int kMarkerSlot = 45;
constexpr int kMountSlot = 4; // mount i hangs on slot 4 + i
// Both the free room wanted in the triangle queue and the amount it grows by.
constexpr int32_t kQueueStep = 10000;
// The marker meshes in the order the scene resources load them.
enum EMarker { kNoiseMarker, kScreamMarker, kDisableMarker, kDisableBuildingMarker, kNoPowerMarker };

// A slot of a mesh in tiles of its model space; the origin when the mesh has no such slot.
void SlotPoint(const CMeshBase& mesh, int slot, float out[3])
{
    // The slot number is not checked here, and a missing slot is recognised by its first
    // coordinate alone.
    const SMeshSlot& s = mesh.slots[slot];
    for (int c = 0; c < 3; ++c)
        out[c] = s.position[0] == kMissingSlot ? 0.0f : float(s.position[c]) / 256.0f;
}

int32_t DamageLevel(CGameObject& object)
{
    const int32_t full = object.GetMaxHitPoints();
    // Dividing by one more than the full points keeps the result at 15 or below: of 100 points, 50
    // left gives 7 and 0 left gives 15. Full health gives 0, as does an object without hit points,
    // which would otherwise look like a division of nothing.
    return full == 0 ? 0 : (full - object.GetHitPoints()) * 16 / (full + 1);
}

// The owner's player index, -1 without an owner.
int32_t OwnerSide(CGameObject& object)
{
    const CWorldPlayer* worldPlayer = object.GetOwner();
    const CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    return player != nullptr ? player->playerIndex : -1;
}

} // namespace

// Makes the object the one under the pointer if it is nearer than the best so far. It is called
// once a mesh's Draw has reported a hit, and at is the origin of the mesh that was hit, not the
// point touched.
void CObjectPasses::Hit(CMapObject& object, const float at[3], SCursorSearch& search)
{
    if (settings.selection == 0 || object.IsSelectable() == 0 || m_terrain.Frame().pick.enabled == 0)
        return;
    const float(&m)[4][4] = m_cameras.viewMatrix;
    // The third column of the view matrix gives the depth along the view. The first hit is taken
    // at any depth; after that a smaller depth wins, and an equal one leaves the earlier object in
    // place.
    const float depth = m[0][2] * at[0] + m[1][2] * at[1] + m[2][2] * at[2] + m[3][2];
    if (search.found && !(depth < search.best))
        return;
    search.underCursor = TRefPtr<CGameObject>(&object);
    search.best = depth;
    search.found = true;
}

// Draws each object in the order body, mounts, markers, setting the shared render state afresh for
// each one. Mounts and markers work from the copy of the transform taken right after the object is
// placed.
void CObjectPasses::DrawMainObjects(TRefPtr<CGameObject>& underCursor)
{
    SRenderState& rs = RenderState();
    const SRendererTable& table = RendererTable();
    const int32_t side = m_host.LocalSide();
    float ex, ey, ez;
    m_cameras.GetEyePosition(&ex, &ey, &ez);
    // The eye is stored in 1/256 tile, the same unit as the slot positions, before the list is
    // sorted.
    m_eye[0] = int32_t(ex * 256.0f);
    m_eye[1] = int32_t(ey * 256.0f);
    m_eye[2] = int32_t(ez * 256.0f);
    SortFarthestFirst(m_main);
    SCursorSearch search{underCursor, 10000.0f, false};
    CTexture* sideColour = SceneResources().sideColor;
    for (const SDrawnObject& d : m_main) {
        CMapObject& object = *d.object;
        const bool low = IsLow(object.GetPosition());
        CMeshBase* normal = d.mesh;
        // A low object is drawn with its other mesh, but the normal one still supplies the mount
        // and marker points, so both have to exist.
        CMeshBase* mesh = low ? m_host.MeshOf(object, true) : normal;
        if (mesh == nullptr || normal == nullptr)
            continue;
        const uint8_t heading = PlaceObject(object, true, 0.0f);
        const SMatrix44 placed = rs.modelTransform;
        CopyColourBytes(object, *mesh);
        rs.modelYaw = heading;
        rs.modelTilt = 0;
        // Set for each object because a rotor part negates the shared angle as it is drawn.
        rs.modelRotorAngle = object.GetSpinAngle();
        rs.effectAnimation = object.GetAnimationValue() & 0xFF;
        // Damage goes into the bits from 24 up, the side colour into 12 to 23 and the colour
        // scheme below: damage 7, side colour 3 and scheme 1 give 0x07003001. DrawMount does not
        // set it, so mounts use their carrier's.
        rs.textureFrameSelector = uint32_t(DamageLevel(object)) << 24 | (object.GetSideColourIndex() & 0xFFF) << 12 |
                                  object.GetColourScheme();
        if (settings.showSideColour != 0 && sideColour != nullptr) {
            // The whole mesh in the owner's colour: the side-colour image stays bound.
            sideColour->Bind(rs.textureFrameSelector, kFullDetail);
            // Set after the bind above, which it would otherwise affect, and cleared once the
            // mounts are drawn, so that the markers can bind their own textures.
            rs.textureBindSuppressed = 1;
        }
        if (mesh->Draw(nullptr, 0, 0) != 0) {
            const float at[3] = {placed.m[3][0], placed.m[3][1], placed.m[3][2]};
            Hit(object, at, search);
        }
        for (int32_t slot = 0; slot < 4; ++slot) {
            // Each mount starts from the object's own transform, since drawing the body or another
            // mount may have moved it.
            rs.modelTransform = placed;
            if (CGameObject* mount = object.GetMountedObject(slot, 0)) {
                float at[3];
                SlotPoint(*normal, kMountSlot + slot, at);
                DrawMount(*mount, at, low, object, search, 0);
            }
        }
        DayCycle().current.diffuseWork = DayCycle().current.diffuse;
        rs.textureBindSuppressed = 0;
        DrawMarkers(object, *normal, placed, side);
        KeepQueueRoom();
        if (rs.rendererOpen != 0 && table.SetCursorPosition != nullptr)
            table.SetCursorPosition(rs.hitTestX,
                                    rs.projectionScaleY > 0.0f ? rs.screenHeightF - rs.hitTestY : rs.hitTestY);
    }
    rs.textureBindSuppressed = 0;
}

// Draws a mount at a point of its carrier and, at depth 0, the one object mounted on it; the
// recursive call passes 1, which ends it there. A hit on either counts for the carrier, so a
// turret selects its vehicle.
void CObjectPasses::DrawMount(CGameObject& mount, const float at[3], bool low, CMapObject& carrier,
                              SCursorSearch& search, int32_t depth)
{
    SRenderState& rs = RenderState();
    const SMatrix44 saved = rs.modelTransform;
    CMeshBase* normal = m_host.MeshOf(mount, false);
    CMeshBase* mesh = low ? m_host.MeshOf(mount, true) : normal;
    if (mesh == nullptr || normal == nullptr)
        return;
    // The object matrix keeps a mesh's own orientation at 64, so a mount heading of 0 lines up
    // with the carrier. The cast wraps the sum: 224 becomes 32.
    const uint8_t heading = uint8_t(mount.GetDirection().heading + 64);
    SMatrix44 local;
    BuildObjectMatrix(local, heading, 0, 0, at[0], at[1], at[2]);
    rs.modelTransform.Multiply(local);
    // Kept because drawing can leave modelTransform shifted; the hit test and the sub-mount both
    // need the mount's own placement.
    const SMatrix44 composed = rs.modelTransform;
    rs.modelYaw = heading;
    rs.modelTilt = mount.GetDirection().tilt;
    rs.modelRotorAngle = mount.GetSpinAngle();
    CopyColourBytes(mount, *mesh);
    if (mesh->Draw(nullptr, 0, 0) != 0) {
        const float origin[3] = {composed.m[3][0], composed.m[3][1], composed.m[3][2]};
        Hit(carrier, origin, search);
    }
    if (depth == 0)
        if (CGameObject* sub = mount.GetMountedObject(0, 0)) {
            rs.modelTransform = composed;
            float point[3];
            SlotPoint(*normal, kMountSlot, point);
            DrawMount(*sub, point, low, carrier, search, 1);
        }
    rs.modelTransform = saved;
}

// Decides which state markers apply, then draws them all at one point. Their Draw results are
// ignored, so the pointer cannot pick an object through its marker.
void CObjectPasses::DrawMarkers(CMapObject& object, const CMeshBase& mesh, const SMatrix44& placed, int32_t side)
{
    bool shown[5] = {};
    shown[kNoiseMarker] = object.IsNoisyFor(side) != 0 && object.IsNoisy() != 0;
    const uint32_t classId = object.GetClassId();
    const bool disabled = object.HasFlags(ObjectFlag::Disabled);
    if (IsKind(classId, ClassId::Active)) {
        const bool building = IsKind(classId, ClassId::Building);
        // Either bit 0 or bit 8 of the alarm word is enough.
        shown[kScreamMarker] = (object.GetAlarmWord() & 0x101) != 0;
        shown[building ? kDisableBuildingMarker : kDisableMarker] = disabled;
        // Shown for the local side's own buildings. The test for side >= 0 matters because
        // OwnerSide answers -1 for an object without an owner, which would match a local side of
        // -1.
        shown[kNoPowerMarker] = building && !disabled && object.ShowsNoPower() != 0 && side >= 0 &&
                                OwnerSide(object) == side && m_host.WorldTick() > 80;
    }
    if (!(shown[0] || shown[1] || shown[2] || shown[3] || shown[4]))
        return;
    // Markers stand at the mesh's marker point turned with the object (its origin without one).
    float p[3];
    SlotPoint(mesh, kMarkerSlot, p);
    SRenderState& rs = RenderState();
    SMatrix44 at = placed;
    for (int c = 0; c < 3; ++c)
        at.m[3][c] += p[0] * placed.m[0][c] + p[1] * placed.m[1][c] + p[2] * placed.m[2][c];
    // The index serves both arrays, so the marker meshes have to keep the order of EMarker, and
    // their count must not exceed the five entries of shown.
    for (int i = 0; i < kMarkerMeshCount; ++i) {
        CMeshBase* marker = SceneResources().markerMeshes[i];
        if (!shown[i] || marker == nullptr)
            continue;
        rs.modelTransform = at;
        marker->Draw(nullptr, 0, 0);
    }
}

// Runs after each object so that the next one finds room for 10000 more triangles. With a capacity
// of 20000, a count of 10000 still fits; 10001 grows the queue to 30000 keys and 90000 vertices,
// three for each triangle.
void CObjectPasses::KeepQueueRoom()
{
    const SRendererTable& table = RendererTable();
    CTriangleQueueKeys& keys = TriangleQueueKeys();
    const int32_t capacity = keys.GetCount();
    if (table.ReserveVertices == nullptr || TriangleQueueCount() + kQueueStep <= capacity)
        return;
    table.ReserveVertices(-1, 3 * (capacity + kQueueStep));
    keys.SetSize(capacity + kQueueStep);
}
