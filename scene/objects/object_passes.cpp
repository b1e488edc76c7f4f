// Collecting the objects of a view, their order, the effect buckets and the spot pass.

#include "scene/objects/object_passes.h"

#include <algorithm>

#include "core/containers/tables.h"
#include "objects/map_object.h"
#include "objects/object_distance.h"
#include "render/render_state.h"
#include "render/camera/views.h"
#include "objects_special/targeted_effect.h"
#include "scene/mesh/effect_mesh.h"
#include "scene/mesh/mesh.h"
#include "weapons/projectiles/projectile.h"
#include "scene/terrain/terrain_scene.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/footprint.h"
#include "world/tiles/map_object_shape.h"
#include "world/services/object_world_service.h"

namespace {

// A tile is seen when the window marks it visible or under water.
constexpr uint8_t kSeenTile = kVertexVisible | kVertexUnderWater;

// Used twice for a view: Collect lights the terrain with it, and DrawObjectSpots draws the cones
// and flares from it.
SMeshLightSource LightSource(const CGameObject& object)
{
    SMeshLightSource s;
    s.x = object.GetPosition().x;
    s.y = object.GetPosition().y;
    s.direction = object.GetDirection().heading;
    s.lights = object.GetLights();
    return s;
}

} // namespace

// The kind is tested once here and decides whether the life queries reach the object. The object
// is held by reference and must outlive this owner; the passes create one on the stack around a
// single use.
CMapObjectEffectOwner::CMapObjectEffectOwner(CMapObject& object)
    : m_object(object), m_timed(IsKind(object.GetClassId(), ClassId::MapEffect))
{
}

int32_t CMapObjectEffectOwner::GetLifetime() const { return m_timed ? m_object.GetTotalLife() : 1; }

int32_t CMapObjectEffectOwner::GetRemainingLife() const { return m_timed ? m_object.GetRemainingLife() : 1; }

bool CMapObjectEffectOwner::IsEffectShown() const { return !m_timed || m_object.IsWithinLife() != 0; }

void CMapObjectEffectOwner::GetTargetPoint(int32_t out[3]) const
{
    const auto* projectile = dynamic_cast<const CProjectile*>(&m_object);
    // For an object that is not a projectile the output stays untouched, so the caller must have
    // set it beforehand.
    if (projectile == nullptr)
        return;
    SMapPosition target;
    projectile->GetTargetPoint(&target);
    out[0] = target.x;
    out[1] = target.y;
    out[2] = target.Height();
}

void CMapObjectEffectOwner::GetEffectPosition(int32_t out[3]) const
{
    const SMapPosition& p = m_object.GetPosition();
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.Height();
}

uint8_t CMapObjectEffectOwner::GetHeading() const { return m_object.GetDirection().heading; }
uint8_t CMapObjectEffectOwner::GetTilt() const { return m_object.GetDirection().tilt; }
uint8_t CMapObjectEffectOwner::GetRoll() const { return m_object.GetDirection().roll; }

void CopyColourBytes(const CGameObject& object, CMeshBase& mesh)
{
    mesh.currentFrames[0] = object.GetAnimationCounter();
    for (int i = 0; i < 3; ++i)
        mesh.currentFrames[i + 1] = object.GetCounterByte(i);
}

// A request for the low-resolution mesh falls back to the normal one when the object has no second
// mesh. The cast yields null both for a missing mesh and for one that is not a CMeshBase, so
// callers need a single null test.
CMeshBase* IObjectPassHost::MeshOf(const CGameObject& object, bool lowResolution)
{
    IObjectMesh* mesh = lowResolution && object.GetSecondMesh() != nullptr ? object.GetSecondMesh() : object.GetMesh();
    return dynamic_cast<CMeshBase*>(mesh);
}

// Rows 0 to 2 are where the model's x, y and z axes point in the world, and row 3 is the
// translation. Angles are bytes with 64 as a quarter turn: heading 64 with pitch and roll 0 gives
// sH = 1 and cH = 0, which makes the rotation the identity.
void BuildObjectMatrix(SMatrix44& m, uint8_t heading, uint8_t pitch, uint8_t roll, float x, float y, float z)
{
    // Negating in a byte wraps, so the result still indexes the tables: pitch 10 becomes 246.
    const uint8_t a = uint8_t(-pitch);
    const float sH = SinTable[heading], cH = CosTable[heading];
    const float sA = SinTable[a], cA = CosTable[a];
    const float sR = SinTable[roll], cR = CosTable[roll];
    const float rows[4][3] = {{cA * sH, -cA * cH, -sA},
                              {cR * cH - sR * sA * sH, cR * sH + sR * sA * cH, -sR * cA},
                              {cR * sA * sH + sR * cH, sR * sH - cR * sA * cH, cR * cA},
                              {x, y, z}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = rows[r][c];
        m.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
}

int32_t OctagonalDistance(int32_t dx, int32_t dy, int32_t dz) { return Distance3D(dx, dy, dz); }

// Numbers given by CollectViewObjects are unique, so two different entries never tie and
// std::sort, which is not stable, still gives one fixed result. Distance 512 goes before 256; at
// equal distance order 3 goes before order 7.
bool CObjectPasses::DrawsBefore(const SDrawnObject& a, const SDrawnObject& b)
{
    return a.distance != b.distance ? a.distance > b.distance : a.order < b.order;
}

CObjectPasses::CObjectPasses(CTerrainScene& terrain, CCameraSystem& cameras, IObjectPassHost& host)
    : m_terrain(terrain), m_cameras(cameras), m_host(host)
{
    // Sizing to the initial room before the Clear below makes the lists grow here rather than
    // during the first frames.
    m_main.SetSize(kInitialRoom, -1, 0);
    for (CDrawnObjectList& bucket : m_buckets)
        bucket.SetSize(kInitialRoom, -1, 0);
    m_decals.SetSize(kInitialRoom, -1, 0);
    Clear();
    ClearDecals();
}

// Leaves the decals and the shake value alone; they have their own resets in ClearDecals and
// TakeShake.
void CObjectPasses::Clear()
{
    m_main.SetSize(0, -1, 0);
    for (CDrawnObjectList& bucket : m_buckets)
        bucket.SetSize(0, -1, 0);
}

// Reading resets the value, so a second call returns 0 until a bucket draw reports a new shake.
int32_t CObjectPasses::TakeShake()
{
    const int32_t shake = m_shake;
    m_shake = 0;
    return shake;
}

void CObjectPasses::CollectViewObjects(int32_t ignoreVisibility, int32_t layer)
{
    const STerrainWindow& window = m_terrain.Frame().window;
    if (window.X0 == -1 || window.IsEmpty())
        return;
    STerrainWorld world;
    if (!m_terrain.Host().GetWorld(&world))
        return;
    // The window widened by four tiles, in the world's bounds, as cells of 4 x 4 tiles.
    const int32_t x0 = std::max(window.X0 - 4, world.rect.left), y0 = std::max(window.Y0 - 4, world.rect.top);
    const int32_t x1 = std::min(window.X1 + 4, world.rect.right), y1 = std::min(window.Y1 + 4, world.rect.bottom);
    // Comes after the early returns, so a view without a window or a world keeps the previous
    // lists.
    Clear();
    // The effects of this view light its terrain and count its world's ticks.
    EffectFrame().terrain = &m_terrain;
    // Must be set before the cell walk, because Collect already calls AddLights on effect meshes.
    EffectFrame().gameTick = uint32_t(m_host.WorldTick());
    const int32_t side = m_host.LocalSide();
    // One visit per object however many cells list it (large objects hold cell markers).
    AdvanceVisitPass(0);
    // The end is rounded up and exclusive: x1 = 130 gives 33, so the last cell is 32 with tiles
    // 128 to 131. The start rounds down, and the cap of 64 cells matches a map of 256 tiles.
    const int32_t cx1 = std::min((x1 + 3) / 4, 64), cy1 = std::min((y1 + 3) / 4, 64);
    for (int32_t cx = std::max(x0 / 4, 0); cx < cx1; ++cx)
        for (int32_t cy = std::max(y0 / 4, 0); cy < cy1; ++cy)
            ForEachLiveInCell(cx, cy, [&](CGameObject& entry) {
                // The returned host is collected, not the cell entry, and null skips the entry.
                // The kind test has to precede the static_cast because the cells list plain
                // CGameObjects.
                CGameObject* host = entry.TakePassMark(0);
                if (host != nullptr && IsKind(host->GetClassId(), ClassId::MapObject))
                    Collect(*static_cast<CMapObject*>(host), ignoreVisibility, layer, side);
            });
    // Numbered after the walk and continuously across the lists: with three entries in the main
    // list, the first bucket entry gets 3.
    int32_t order = 0;
    for (SDrawnObject& d : m_main)
        d.order = order++;
    for (CDrawnObjectList& bucket : m_buckets)
        for (SDrawnObject& d : bucket)
            d.order = order++;
}

// The order of the tests matters. Layer and visibility come first, so an object hidden from the
// side adds no light that would give it away. Lights are added before the view test, so an object
// just outside the visible tiles still lights the terrain inside them.
void CObjectPasses::Collect(CMapObject& object, int32_t ignoreVisibility, int32_t layer, int32_t side)
{
    if (object.GetPosition().Layer() != layer)
        return;
    if (ignoreVisibility == 0 && !m_host.SeesEverything()) {
        // Side 3 gives 0x0008. The range test keeps -1 out of the shift, where a negative count
        // would be undefined.
        const uint16_t mask = side >= 0 && side < 16 ? uint16_t(1u << side) : 0;
        if (object.IsSeenBy(mask) == 0)
            return;
    }
    CMeshBase* mesh = m_host.MeshOf(object, false);
    // Kind 0 is what permits the static_cast to CMesh; DrawObjectSpots relies on the same rule.
    if (mesh != nullptr && mesh->kind == 0) {
        const SMeshLightSource source = LightSource(object);
        static_cast<CMesh*>(mesh)->AddSpotLights(source, m_terrain);
        static_cast<CMesh*>(mesh)->AddOmniLights(source, m_terrain);
    } else if (auto* effect = dynamic_cast<CEffectMesh*>(mesh)) {
        const CMapObjectEffectOwner owner(object);
        effect->AddLights(&owner);
    }
    if (!IsInView(object))
        return;
    // Both zeros are placeholders: CollectViewObjects fills in the order, SortFarthestFirst the
    // distance.
    const SDrawnObject entry{&object, mesh, 0, 0};
    // The mesh's layer picks the bucket, clamped to 0..11, so layer 15 lands in 11. A targeted
    // effect goes to a bucket whatever its mesh kind. The main list is left with entries whose
    // mesh is null or of kind 0.
    if ((mesh != nullptr && mesh->kind != 0) || IsKind(object.GetClassId(), ClassId::TargetedEffect))
        m_buckets[mesh != nullptr ? std::clamp<int32_t>(mesh->layer, 0, kBucketCount - 1) : 0].Add(entry);
    else
        m_main.Add(entry);
}

// Tries the object's own tile first, then, for an object that is not large and covers several
// tiles, the other tiles of its footprint. The footprint depends on the heading, so turning an
// object can change the answer.
bool CObjectPasses::IsInView(CMapObject& object) const
{
    const uint8_t* visibility = m_terrain.Frame().visibility;
    const auto seen = [visibility](int32_t x, int32_t y) {
        // The bounds are checked before indexing because the callers probe past the map's edge:
        // from tile 255 the neighbour is 256.
        return x >= 0 && y >= 0 && x < 256 && y < 256 && (visibility[x * 256 + y] & kSeenTile) != 0;
    };
    // Tile (10, 20) counts as seen when (10, 20), (11, 20), (10, 21) or (11, 21) is marked.
    const auto group = [&](int32_t x, int32_t y) {
        return seen(x, y) || seen(x + 1, y) || seen(x, y + 1) || seen(x + 1, y + 1);
    };
    const int32_t tx = object.GetPosition().TileX(), ty = object.GetPosition().TileY();
    if (group(tx, ty))
        return true;
    if (object.IsLargeObject() != 0)
        return false;
    const uint32_t word = FootprintWordOf(object, object.GetDirection().heading);
    if (FootprintMask(word) == 0x8000 && (word >> 28) == 0)
        return false; // a single tile: its own group was the only one
    // Offsets run from -3 to 2 on both axes; the centre is left out because it was tested above.
    for (int32_t dy = -3; dy <= 2; ++dy)
        for (int32_t dx = -3; dx <= 2; ++dx)
            if ((dx != 0 || dy != 0) && FootprintCoversTile(word, tx, ty, tx + dx, ty + dy) && group(tx + dx, ty + dy))
                return true;
    return false;
}

// Works in 1/256 tile and measures from m_eye, which DrawObjectBuckets must have set for the
// current camera.
void CObjectPasses::SortFarthestFirst(CDrawnObjectList& list)
{
    for (SDrawnObject& d : list) {
        const SMapPosition& p = d.object->GetPosition();
        d.distance = OctagonalDistance(int32_t(p.x) - m_eye[0], int32_t(p.y) - m_eye[1], int32_t(p.z) - m_eye[2]);
    }
    std::sort(list.begin(), list.end(), DrawsBefore);
}

// Compares squares, so no root is needed: the default 400 means 20 tiles, and a distance of
// exactly 20 still gets the normal mesh.
bool CObjectPasses::IsLow(const SMapPosition& position) const
{
    float ex, ey, ez;
    m_cameras.GetEyePosition(&ex, &ey, &ez);
    const float dx = float(position.x) / 256.0f - ex, dy = float(position.y) / 256.0f - ey;
    const float dz = float(position.Height()) / 256.0f - ez;
    return dx * dx + dy * dy + dz * dz > settings.lowResDistance;
}

// Writes the shared render state although the method is const, so whatever is drawn next uses this
// transform. The returned heading lets the caller set a modelYaw that agrees with the matrix even
// when the angle setting replaced the object's own.
uint8_t CObjectPasses::PlaceObject(const CGameObject& object, bool useAngle, float lift) const
{
    const SMapPosition& p = object.GetPosition();
    const SDirection& d = object.GetDirection();
    const uint8_t heading = useAngle && settings.angle != -1 ? uint8_t(settings.angle) : d.heading;
    SMatrix44& m = RenderState().modelTransform;
    BuildObjectMatrix(m, heading, d.tilt, d.roll, float(p.x) / 256.0f, float(p.y) / 256.0f, float(p.Height()) / 256.0f);
    // Row 3 holds the translation, so this raises the placed mesh in world height without touching
    // its rotation; a lift of 64 is a quarter tile.
    m.m[3][2] += lift / 256.0f;
    return heading;
}

void CObjectPasses::DrawObjectBuckets(int32_t first, int32_t end)
{
    float ex, ey, ez;
    m_cameras.GetEyePosition(&ex, &ey, &ez);
    // The eye comes in tiles and is scaled to the 1/256 units of the object positions.
    m_eye[0] = int32_t(ex * 256.0f);
    m_eye[1] = int32_t(ey * 256.0f);
    m_eye[2] = int32_t(ez * 256.0f);
    SRenderState& rs = RenderState();
    for (int32_t b = std::max(first, 0); b < std::min(end, int32_t(kBucketCount)); ++b) {
        SortFarthestFirst(m_buckets[b]);
        for (const SDrawnObject& d : m_buckets[b]) {
            CMapObject& object = *d.object;
            // The list keeps the normal mesh, so the choice is made at each draw from the current
            // eye distance.
            CMeshBase* mesh = IsLow(object.GetPosition()) ? m_host.MeshOf(object, true) : d.mesh;
            if (mesh == nullptr)
                continue;
            const uint8_t heading = PlaceObject(object, false, 0.0f);
            // An effect mesh's picture follows its object's life.
            CMapObjectEffectOwner owner(object);
            // Meshes of kind 0 get no owner. The owner sits on the stack and is valid for this
            // iteration only.
            IMeshInstance* instance = mesh->kind != 0 ? &owner : nullptr;
            if (IsKind(object.GetClassId(), ClassId::TargetedEffect)) {
                // The emitter's own mesh, then each of its puffs at its place, turned by its
                // heading plus a quarter turn.
                mesh->Draw(instance, 0, 0);
                DrawEffectNodes(object);
                continue;
            }
            CopyColourBytes(object, *mesh);
            rs.modelYaw = heading;
            rs.modelTilt = 0;
            rs.modelRotorAngle = object.GetSpinAngle();
            rs.textureFrameSelector = object.GetColourScheme();
            mesh->Draw(instance, 0, 0);
            // Explosions and other map effects shake the camera of the view.
            if (IsKind(object.GetClassId(), ClassId::MapEffect))
                m_shake = std::max(m_shake, object.GetShakeStrength());
        }
    }
}

// Leaves modelTransform and modelYaw at the last puff drawn, so the caller must place the next
// object before drawing it. Puffs without a scene mesh are skipped.
void CObjectPasses::DrawEffectNodes(CMapObject& object)
{
    SRenderState& rs = RenderState();
    const auto place = [&rs](const SMapPosition& p, uint8_t heading) {
        // The byte wraps: heading 200 becomes 8. Heading 0 becomes 64, for which BuildObjectMatrix
        // leaves the mesh unrotated.
        const uint8_t turned = uint8_t(heading + 64);
        BuildObjectMatrix(rs.modelTransform, turned, 0, 0, float(p.x) / 256.0f, float(p.y) / 256.0f,
                          float(p.Height()) / 256.0f);
        rs.modelYaw = turned;
        rs.modelTilt = 0;
    };
    // A trail's puffs of effect meshes age with their own counters.
    if (const auto* emitter = dynamic_cast<const CTargetedEffect*>(&object)) {
        for (const STrailNode* node = emitter->GetTrailNodes(); node != nullptr; node = node->next) {
            CMeshBase* mesh = dynamic_cast<CMeshBase*>(node->mesh);
            if (mesh == nullptr)
                continue;
            place(node->position, node->heading);
            if (auto* effect = dynamic_cast<CEffectMesh*>(mesh))
                DrawEffectParticle(*effect, node->fullLife, node->life);
            else
                mesh->Draw(nullptr, 0, 0);
        }
        return;
    }
    // Adapts the place lambda to the visitor interface for emitters that are not a
    // CTargetedEffect. It refers to a local of this call, so the visited object must not keep it.
    class CNodeDrawer final : public CMapObject::IEffectNodeVisitor {
    public:
        explicit CNodeDrawer(decltype(place)& placeNode) : m_place(placeNode) {}
        void Visit(const SMapPosition& p, uint8_t heading, IObjectMesh* nodeMesh) override
        {
            CMeshBase* mesh = dynamic_cast<CMeshBase*>(nodeMesh);
            if (mesh == nullptr)
                return;
            m_place(p, heading);
            mesh->Draw(nullptr, 0, 0);
        }

    private:
        decltype(place)& m_place;
    } drawer(place);
    object.VisitEffectNodes(drawer);
}

// Takes the main list as the last collection left it and uses the normal mesh at every distance,
// without the low-resolution choice of the bucket pass.
void CObjectPasses::DrawObjectSpots()
{
    if (settings.meshSpots == 0)
        return;
    for (const SDrawnObject& d : m_main) {
        CMeshBase* mesh = d.mesh;
        if (mesh == nullptr || mesh->kind != 0)
            continue;
        const SMeshLightSource source = LightSource(*d.object);
        // Skipped before the shared mesh frames and the transform are touched.
        if (source.lights == 0)
            continue;
        CopyColourBytes(*d.object, *mesh);
        // Each light operation keeps its raise of the transform: each starts from the object.
        RenderState().modelYaw = PlaceObject(*d.object, false, 0.0f);
        static_cast<CMesh*>(mesh)->DrawSpotLights(source);
        // The heading is the same as above, so modelYaw still holds and the result can be dropped.
        PlaceObject(*d.object, false, 0.0f);
        static_cast<CMesh*>(mesh)->DrawOmniLights(source);
    }
}
