// Drawing a mesh for one object: the transform walk over its parts, each part handed to the
// renderer's mesh transform and face slots, the snow overlay, the mounted objects, and the
// skinned form; and the queries that need the animated transforms.

#include <cmath>

#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "core/containers/tables.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_cache.h"
#include "scene/mesh/mesh_instance.h"
#include "scene/mesh/mesh_walk.h"

namespace {

// Bits 12 to 20, a quick test on whether a part is worth a call to DrawMountedObjects, which then
// checks the single slot bits. A mount bit outside this mask would not be noticed by the drawers.
constexpr uint32_t kPartMountFlags = 0x1FF000;

// The walk hands out const parts, while the renderer's transform slots take parts they may write
// to.
CMeshPart* Mutable(const CMeshPart* part) { return const_cast<CMeshPart*>(part); }

// The snow overlay goes on textures drawn in one plain pass.
bool TakesSnow(const CTexture* texture)
{
    // A part without a texture still gets snow.
    if (texture == nullptr)
        return true;
    return !texture->IsSorted() && (texture->GetFlags() & (kTextureScroll64 | kTextureScroll4)) == 0 &&
           texture->GetVariantBCount() < 2 && texture->GetVariantDMask() == 0;
}

// Saves the current transform as a new level; false (nothing saved) when the stack is full.
bool Push()
{
    SRenderState& rs = RenderState();
    if (rs.modelTransformDepth >= kModelTransformStackDepth)
        return false;
    rs.modelTransformStack[rs.modelTransformDepth++] = rs.modelTransform;
    return true;
}

// Needs at least one saved level; the depth is not checked here.
void Pop()
{
    SRenderState& rs = RenderState();
    rs.modelTransform = rs.modelTransformStack[--rs.modelTransformDepth];
}

// The saved transform followed by a turn by a direction byte and a move (model units).
void PlaceAt(uint8_t direction, float x, float y, float z)
{
    const float s = SinTable[direction], c = CosTable[direction];
    SMatrix44 local;
    local.m[0][0] = c;
    local.m[0][1] = s;
    local.m[1][0] = -s;
    local.m[1][1] = c;
    local.m[3][0] = x;
    local.m[3][1] = y;
    local.m[3][2] = z;
    SRenderState& rs = RenderState();
    rs.modelTransform = rs.modelTransformStack[rs.modelTransformDepth - 1];
    rs.modelTransform.Multiply(local);
}

// Yaw, tilt and the mesh's frames from the object it is drawn for.
void TakeMotion(const IMeshInstance& object, CMeshBase& mesh)
{
    SRenderState& rs = RenderState();
    // The mask wraps the sum into a byte's range: direction 200 gives 264, which becomes 8.
    rs.modelYaw = (object.GetDirection() + 64) & 0xFF;
    rs.modelTilt = object.GetElevation();
    uint8_t frames[4];
    object.GetFrames(frames);
    for (int i = 0; i < 4; ++i)
        mesh.currentFrames[i] = frames[i];
}

// Draws a sub-mount at a point of the mesh it hangs on, then its own first sub-mount.
int32_t DrawSubMount(IMeshInstance& sub, const float point[3], int32_t mode, int32_t extra, int depth)
{
    CMeshBase* mesh = sub.GetMesh();
    if (mesh == nullptr || !Push())
        return 0;
    PlaceAt(sub.GetDirection(), point[0], point[1], point[2]);
    TakeMotion(sub, *mesh);
    int32_t hit = mesh->Draw(&sub, mode, extra);
    if (depth == 0)
        if (IMeshInstance* next = sub.GetSubMount(0))
            hit |= DrawSubMount(*next, mesh->bcPoints[0], mode, extra, depth + 1);
    Pop();
    return hit;
}

// Goes through the four mounts the part may declare and draws each one present at the owner's slot
// 4 + i, followed by its sub-mounts. It must run while the part's transform is current, because
// Push saves that as the base for the placement.
int32_t DrawMountedObjects(const CMesh& owner, const CMeshPart& part, IMeshInstance* instance, int32_t mode,
                           int32_t extra)
{
    if (instance == nullptr)
        return 0;
    SRenderState& rs = RenderState();
    const int32_t snow = rs.meshSnowSelector;
    rs.meshSnowSelector = 0; // no snow on mounts
    int32_t hit = 0;
    for (int32_t i = 0; i < 4; ++i) {
        if ((part.flags & (kPartMountSlot1 << i)) == 0)
            continue;
        IMeshInstance* mount = instance->GetMountedObject(i);
        if (mount == nullptr)
            continue;
        CMeshBase* mesh = mode == 1 || mode == 2 ? mount->GetAlternateMesh() : mount->GetMesh();
        // The null test comes first, so a mount without a mesh saves no level. A full stack skips
        // the mount, and then there is nothing to pop.
        if (mesh == nullptr || !Push())
            continue;
        const uint32_t savedSelector = rs.textureFrameSelector;
        const int32_t full = mount->GetMaxHitPoints();
        // Scales lost hit points to 0..15. With 100 at full and 25 left, 75 * 16 / 101 gives 11;
        // with none left, 1600 / 101 gives 15. The + 1 keeps the result below 16, and a maximum of
        // 0 counts as undamaged.
        const int32_t damage = full == 0 ? 0 : (full - mount->GetHitPoints()) * 16 / (full + 1);
        // After both shifts the side colour starts at bit 12 and the damage at bit 24, so the
        // colour must stay below 4096 to keep the two apart. Sub-mounts are drawn with the same
        // selector, as it is restored after them.
        rs.textureFrameSelector = (mount->GetSideColour() | static_cast<uint32_t>(damage) << 12) << 12;
        const SMeshSlot& slot = owner.slots[4 + i];
        float at[3] = {static_cast<float>(slot.position[0]), static_cast<float>(slot.position[1]),
                       static_cast<float>(slot.position[2])};
        // Slot 44 of the mount's mesh is the point that should meet the owner's slot. Its turned
        // position is subtracted: an owner x of 100 and a slot x of 30 place the mount at 70. If
        // the slot is missing, the mount's origin goes on the owner's slot. The kind test must
        // precede the cast, as effect meshes are not CMesh.
        if (instance->MountsAttachByInSlot() && mesh->kind == 0) {
            int16_t in[3];
            // GetSlotPositionAt takes 64 as unturned while PlaceAt takes 0, so adding 64 makes
            // both turn by the same angle.
            if (static_cast<CMesh*>(mesh)->GetSlotPositionAt(44, (mount->GetDirection() + 64) & 0xFF, in))
                for (int c = 0; c < 3; ++c)
                    at[c] -= in[c];
        }
        // Slots are stored in 1/256 tile, and the division brings them to model units.
        PlaceAt(mount->GetDirection(), at[0] / 256, at[1] / 256, at[2] / 256);
        TakeMotion(*mount, *mesh);
        rs.modelRotorAngle = mount->GetRotorAngle();
        hit |= mesh->Draw(mount, mode, extra);
        // Runs before the Pop, so the mount's level is still saved while its sub-mounts are placed
        // at its bcPoints.
        for (int32_t j = 0; j < 4; ++j)
            if (IMeshInstance* sub = mount->GetSubMount(j))
                hit |= DrawSubMount(*sub, mesh->bcPoints[j], mode, extra, 0);
        Pop();
        rs.textureFrameSelector = savedSelector;
    }
    rs.meshSnowSelector = snow;
    return hit;
}

} // namespace

// Each step of the walk makes one part's transform current in modelTransform; the part is then
// transformed, hit-tested, drawn, covered with snow if it takes any, and given its mounts. The hit
// results of parts and mounts are combined with OR. Without the two required renderer slots
// nothing is drawn and the result is 0.
int32_t CMesh::Draw(IMeshInstance* instance, int32_t mode, int32_t extra)
{
    SRendererTable& table = RendererTable();
    if (table.TransformMesh == nullptr || table.DrawMeshFaces == nullptr)
        return 0;
    SRenderState& rs = RenderState();
    CTexture* snowTexture = GetMeshLightTexture(kSnowTexture);
    const bool snow = MeshSettings().snow != 0 && rs.meshSnowSelector != 0 && snowTexture != nullptr &&
                      table.SetPlanarTexCoords != nullptr;
    int32_t hit = 0;
    CMeshWalk walk(*this);
    while (const CMeshPart* part = walk.Next()) {
        CMeshPart* drawn = Mutable(part);
        if (table.TransformMesh(drawn) != 0 && table.HitTestFaces != nullptr)
            hit |= table.HitTestFaces(&part->faces);
        table.DrawMeshFaces(part->GetTexture(), &part->faces, 1);
        if (snow && TakesSnow(part->GetTexture())) {
            // Replaces the part's texture coordinates, so it has to follow the part's own faces.
            // The same faces are then drawn a second time with the snow texture.
            table.SetPlanarTexCoords(drawn, 0, 1, 0, 1);
            const uint32_t selector = rs.textureFrameSelector;
            rs.textureFrameSelector = static_cast<uint32_t>(rs.meshSnowSelector);
            table.DrawMeshFaces(snowTexture, &part->faces, 2);
            // Put back at once, because the mounts and the parts still to come are drawn with the
            // object's own selector.
            rs.textureFrameSelector = selector;
        }
        if ((part->flags & kPartMountFlags) != 0)
            hit |= DrawMountedObjects(*this, *part, instance, mode, extra);
    }
    return hit;
}

int32_t CMesh::DrawSkinned(IMeshInstance* instance, int32_t mode, int32_t extra)
{
    SRendererTable& table = RendererTable();
    if (table.ClearVertexRange == nullptr || table.TransformSkinnedPart == nullptr ||
        table.TransformVertexRange == nullptr || table.TransformMesh == nullptr || table.DrawMeshFaces == nullptr)
        return 0;
    const int32_t count = root.vertexCount;
    // The bones add their weighted share to these vertices, so the sums must start from zero.
    table.ClearVertexRange(0, count);
    int32_t hit = 0;
    // The rigid view shows each bone part as it lies, without the skin.
    const bool rigid = MeshDrawSettings().bones != 0;
    {
        CMeshWalk walk(*this);
        while (const CMeshPart* part = walk.Next()) {
            if (!rigid) {
                table.TransformSkinnedPart(&root, Mutable(part));
                continue;
            }
            // The root carries the skin and not a bone, so the rigid view leaves it out.
            if (part == &root)
                continue;
            if (table.TransformMesh(Mutable(part)) != 0 && table.HitTestFaces != nullptr)
                hit |= table.HitTestFaces(&part->faces);
            table.DrawMeshFaces(part->GetTexture(), &part->faces, 1);
        }
    }
    // The rigid view ends here, without drawing mounted objects.
    if (rigid)
        return hit;
    // By now the range holds the sum over all parts, so one transform and one draw of the root's
    // faces show the whole skin.
    table.TransformVertexRange(root.GetTexture(), &root.faces, 1, 0, count);
    table.DrawMeshFaces(root.GetTexture(), &root.faces, 1);
    table.ClearVertexRange(0, count);
    // The skinned faces are not hit-tested: the result is that of the mounted objects.
    hit = 0;
    // The first walk has run to its end, so a second one is needed to make each part's transform
    // current again for its mounts.
    CMeshWalk walk(*this);
    while (const CMeshPart* part = walk.Next())
        if ((part->flags & kPartMountFlags) != 0 && MeshDrawSettings().bonesSlots != 0)
            hit |= DrawMountedObjects(*this, *part, instance, mode, extra);
    return hit;
}

// Poses the mesh by walking it with the given frames and stops at the first part that declares the
// slot. The given frames stay in currentFrames, and the earlier modelYaw and modelTransform are
// not put back, so a caller that needs them must save them.
bool CMesh::GetAnimatedSlotPosition(int32_t frame0, int32_t frame1, int32_t frame2, int32_t frame3, int32_t slot,
                                    int16_t out[3])
{
    if (slot < 4 || slot > 7)
        return false;
    SRenderState& rs = RenderState();
    const int32_t depth = rs.modelTransformDepth;
    const int32_t frames[4] = {frame0, frame1, frame2, frame3};
    for (int i = 0; i < 4; ++i)
        currentFrames[i] = static_cast<uint16_t>(frames[i]);
    // The quarter turn that maps (x, y, z) to (y, -x, z): the game logic's view of the mesh.
    SMatrix44 turn;
    turn.m[0][0] = 0;
    turn.m[0][1] = -1;
    turn.m[1][0] = 1;
    turn.m[1][1] = 0;
    // Set before the walk begins, so that the parts' transforms build on this turn.
    rs.modelTransform = turn;
    rs.modelYaw = 0;
    CMeshWalk walk(*this);
    while (const CMeshPart* part = walk.Next()) {
        if ((part->flags & (kPartMountSlot1 << (slot - 4))) == 0)
            continue;
        const SMeshSlot& s = slots[slot];
        const float p[3] = {s.position[0] / 256.0f, s.position[1] / 256.0f, s.position[2] / 256.0f};
        const SMatrix44& m = rs.modelTransform;
        for (int c = 0; c < 3; ++c) {
            const float v = 256.0f * (p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c]);
            // Limits the value to -32767..32767, so that -40000 becomes -32767 and a found slot
            // cannot be mistaken for the missing mark -32768. Values inside the range are cut
            // toward zero: 300.6 gives 300.
            out[c] = static_cast<int16_t>(std::fabs(v) < 32767.0f ? static_cast<int32_t>(v) : (v < 0 ? -32767 : 32767));
        }
        // The walk stops here: the levels it opened are dropped.
        rs.modelTransformDepth = depth;
        return true;
    }
    return false;
}

// Works from the stored part positions without walking transforms, so animation frames have no
// influence. The first part in the list that declares the mount decides the result.
void CMesh::GetMountPosition(int16_t out[3], int32_t mount, int32_t elevation) const
{
    out[0] = out[1] = out[2] = kMissingSlot;
    if (mount < 0 || mount > 3)
        return;
    int32_t depth = 0;
    for (const CMeshPart* part = &root; part != nullptr; part = part->next) {
        // Counts the nesting depth as HasSoundNesting does, with the root left out.
        if (part != &root)
            depth += ((part->flags & kPartNested) != 0 ? 1 : 0) - static_cast<int32_t>(part->flags & kPartCloseMask);
        if ((part->flags & (kPartMountSlot1 << mount)) == 0)
            continue;
        const SMeshSlot& slot = slots[4 + mount];
        const int32_t x = slot.position[0], y = slot.position[1], z = slot.position[2];
        // Elevation turns mounts at depth 1 and no others. Elsewhere the slot gets just the
        // quarter turn (x, y, z) to (y, -x, z), and the part's own position is not added.
        if (depth != 1) {
            out[0] = static_cast<int16_t>(y);
            out[1] = static_cast<int16_t>(-x);
            out[2] = static_cast<int16_t>(z);
            return;
        }
        const float s = SinTable[static_cast<size_t>(elevation & 0xFF)],
                    c = CosTable[static_cast<size_t>(elevation & 0xFF)];
        // For a slot at (100, 20, 30) on a part at the origin, elevation 64 (sine 1, cosine 0)
        // gives turnedZ 100 and turnedX -30, so the result is (20, 30, 100). Elevation 0 gives
        // (20, -100, 30), the same as the branch above.
        const float turnedZ = static_cast<float>(z) * c + static_cast<float>(x) * s;
        const float turnedX = static_cast<float>(x) * c - static_cast<float>(z) * s;
        // Part positions are in model units; times 256 they match the slot's 1/256 tile.
        out[0] = static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(y) + part->position[1] * 256));
        out[1] = static_cast<int16_t>(static_cast<int32_t>(-(turnedX + part->position[0] * 256)));
        out[2] = static_cast<int16_t>(static_cast<int32_t>(turnedZ + part->position[2] * 256));
        return;
    }
}

uint8_t CMesh::GetBarrelValue() const
{
    for (const CMeshPart* part = &root; part != nullptr; part = part->next)
        if ((part->flags & kPartBarrel) != 0)
            return static_cast<uint8_t>(part->barrelValue & 0xFF);
    return 0;
}

SMeshDrawSettings& MeshDrawSettings()
{
    static SMeshDrawSettings settings;
    return settings;
}

int32_t RegisterShadowConsoleVariables(CConsole& console)
{
    SMeshDrawSettings& s = MeshDrawSettings();
    int32_t all = 1;
    all &= CConsoleEntry()
               .MakeFloatVariable(&s.shadowIntensity, "Graph.ShadowIntensity")
               .SetRangeFloat(0, 1)
               .Register(console);
    // The two switches get no range because they are compared with 0 where they are read, so any
    // other value means on.
    all &= CConsoleEntry().MakeIntVariable(&s.bones, "Graph.Bones").Register(console);
    all &= CConsoleEntry().MakeIntVariable(&s.bonesSlots, "Graph.BonesSlots").Register(console);
    return all;
}
