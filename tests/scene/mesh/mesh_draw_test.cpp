// The mesh drawer through a recording renderer table: the transform walk (nesting, rotors), the
// snow overlay, mounted objects, the skinned form, and the stack left as it was found.
#include <vector>

#include <gtest/gtest.h>

#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_cache.h"
#include "scene/mesh/mesh_instance.h"

namespace mesh_draw_test {

namespace {

// Puts recording fakes into the renderer's function table, draws small hand-built meshes and
// compares the recorded calls with values worked out by hand. During a draw each recording fake
// copies its arguments or what RenderState() holds at that moment, so values which the drawer
// changes and later puts back can still be checked. The records are globals because the table
// holds plain functions, and the fixture empties them before a test. The hit test answers by the
// number of recorded transforms, so it relies on a part's transform coming before its faces.
struct SCall {
    const CMeshPart* part;
    float x, y, z; // translation of the model transform
    int32_t rotor;
    int32_t depth;
};
// The selector is copied at the time of the call, since the drawer changes it for snow and mounted
// objects and restores it before returning.
struct SFaces {
    CTexture* texture;
    int32_t mask;
    uint32_t selector;
};
std::vector<SCall> g_transforms;
std::vector<SFaces> g_faces;
std::vector<const CMeshPart*> g_skinned;
int32_t g_hitPart = -1; // the transform call whose faces are hit

int32_t Transform(CMeshPart* part)
{
    const SRenderState& rs = RenderState();
    g_transforms.push_back({part, rs.modelTransform.m[3][0], rs.modelTransform.m[3][1], rs.modelTransform.m[3][2],
                            rs.modelRotorAngle, rs.modelTransformDepth});
    return 1;
}
// Compares the index of the newest transform with g_hitPart. At the default of -1 it answers 1
// only while no transform is recorded.
int32_t HitTest(const SFaceList*) { return static_cast<int32_t>(g_transforms.size()) - 1 == g_hitPart ? 1 : 0; }
void Faces(CTexture* texture, const SFaceList*, int32_t mask)
{
    g_faces.push_back({texture, mask, RenderState().textureFrameSelector});
}
void Planar(CMeshPart*, float, float, float, float) {}
// Keeps the bone alone, because the tests count the bones that were summed.
void Skinned(CMeshPart*, CMeshPart* bone) { g_skinned.push_back(bone); }
void Range(const void*, const void*, int32_t, int32_t, int32_t) {}
void Clear(int32_t, int32_t) {}

class MeshDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Emptied first, so that an entry without a fake here does not keep a function set
        // elsewhere.
        ClearRendererTable(RendererTable());
        RenderState() = SRenderState{};
        SRendererTable& t = RendererTable();
        t.TransformMesh = &Transform;
        t.HitTestFaces = &HitTest;
        t.DrawMeshFaces = &Faces;
        t.SetPlanarTexCoords = &Planar;
        t.TransformSkinnedPart = &Skinned;
        t.TransformVertexRange = &Range;
        t.ClearVertexRange = &Clear;
        g_transforms.clear();
        g_faces.clear();
        g_skinned.clear();
        g_hitPart = -1;
    }
    // The table, the render state and the draw settings outlive a test, so a setting such as bones
    // = 1 would otherwise reach the next one.
    void TearDown() override
    {
        ClearRendererTable(RendererTable());
        RenderState() = SRenderState{};
        MeshDrawSettings() = SMeshDrawSettings{};
    }

    // Appends a part with the flags and position.
    static CMeshPart& Add(CMesh& mesh, uint32_t flags, float x, float y, float z)
    {
        // Parts form one flat list in walk order. The tree is only in the flags: kPartNested opens
        // a level, and the low bits give the number of levels closed before the part.
        CMeshPart* last = &mesh.Root();
        while (last->next != nullptr)
            last = last->next;
        CMeshPart* part = last->Append(new CMeshPart);
        part->flags = flags;
        part->position[0] = x;
        part->position[1] = y;
        part->position[2] = z;
        return *part;
    }
};

TEST_F(MeshDrawTest, NestedPartsComposeAndTheStackIsRestored)
{
    // root { A { C } B }
    CMesh mesh;
    Add(mesh, kPartNested, 1, 0, 0);
    Add(mesh, kPartNested, 0, 1, 0);
    // The 2 closes the levels of C and A before B opens its own, which makes B a sibling of A. The
    // closing count of 2 then ends B's level and the root's.
    Add(mesh, kPartNested | 2, 0, 0, 1);
    mesh.closingCount = 2;
    ASSERT_TRUE(mesh.HasSoundNesting());
    // A base of x = 10 shows that parts build on the caller's transform: A is at 11, C adds y = 1
    // to that, and B starts again from the base at (10, 0, 1).
    RenderState().modelTransform.m[3][0] = 10;
    // Index 2 is C, the deepest part, so its hit has to come back through the whole walk as the
    // result of Draw.
    g_hitPart = 2;
    EXPECT_EQ(mesh.Draw(nullptr, 0, 0), 1);
    ASSERT_EQ(g_transforms.size(), 4u);
    const float expected[4][3] = {{10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 0, 1}};
    const int32_t depths[4] = {0, 1, 2, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(g_transforms[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(g_transforms[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(g_transforms[i].z, expected[i][2]) << i;
        EXPECT_EQ(g_transforms[i].depth, depths[i]) << i;
    }
    EXPECT_EQ(RenderState().modelTransformDepth, 0);
    EXPECT_FLOAT_EQ(RenderState().modelTransform.m[3][0], 10.0f);
    EXPECT_FLOAT_EQ(RenderState().modelTransform.m[3][2], 0.0f);

    // Drawn while the stack is nearly full (a mount of a mount): the level that does not fit is
    // left out with what lies inside it, and the stack still comes back as it was.
    g_transforms.clear();
    // One level is free: A takes it and C finds none. B still closes two levels, so the walk has
    // to count the one that was left out.
    RenderState().modelTransformDepth = kModelTransformStackDepth - 1;
    mesh.Draw(nullptr, 0, 0);
    EXPECT_EQ(g_transforms.size(), 3u); // root, A, B: C's level did not fit
    EXPECT_EQ(RenderState().modelTransformDepth, kModelTransformStackDepth - 1);
}

TEST_F(MeshDrawTest, RotorsTurnInOppositeSenses)
{
    CMesh mesh;
    Add(mesh, kPartNested | kPartRotor, 0, 0, 0);
    // The 1 closes the first rotor's level, so the rotors are siblings. In a circle of 256, angle
    // 16 becomes 240 for the first and is 16 again for the second.
    Add(mesh, kPartNested | kPartRotor | 1, 0, 0, 0);
    mesh.closingCount = 2;
    RenderState().modelRotorAngle = 16;
    mesh.Draw(nullptr, 0, 0);
    ASSERT_EQ(g_transforms.size(), 3u);
    EXPECT_EQ(g_transforms[1].rotor, 256 - 16); // negated after the first rotor part
    EXPECT_EQ(g_transforms[2].rotor, 16);
}

TEST_F(MeshDrawTest, SnowGoesOnPlainTexturesOnly)
{
    // Created before LoadMeshLightTextures, which is expected to pick up this very texture by its
    // name.
    CTexture* snow = CreateTexture(1, 1, 1, 0, "Textures\\Snow.tex");
    LoadMeshLightTextures();
    CMesh mesh;
    mesh.Root().SetTexture(CreateTexture(1, 1, 1, 0));
    Add(mesh, 0, 0, 0, 0).SetTexture(CreateTexture(1, 1, 1, kTextureSorted));
    mesh.closingCount = 1;
    RenderState().meshSnowSelector = 5;
    RenderState().textureFrameSelector = 9;
    mesh.Draw(nullptr, 0, 0);
    // The calls come in the order root texture, snow over the root, sorted part.
    ASSERT_EQ(g_faces.size(), 3u);
    EXPECT_EQ(g_faces[1].texture, snow);
    EXPECT_EQ(g_faces[1].mask, 2);
    EXPECT_EQ(g_faces[1].selector, 5u);
    EXPECT_EQ(g_faces[2].mask, 1); // the sorted part: no snow
    EXPECT_EQ(RenderState().textureFrameSelector, 9u);
    ReleaseMeshLightTextures();
    snow->Release();
}

class CMount : public IMeshInstance {
public:
    CMeshBase* GetMesh() const override { return mesh; }
    int32_t GetMaxHitPoints() const override { return full; }
    int32_t GetHitPoints() const override { return left; }
    uint32_t GetSideColour() const override { return 3; }
    uint8_t GetDirection() const override { return 64; }
    CMeshBase* mesh = nullptr;
    int32_t full = 0, left = 0;
};

// Answers for mount 1 only, so the hull has to ask by the number in its part flag.
class COwner : public IMeshInstance {
public:
    IMeshInstance* GetMountedObject(int32_t slot) const override { return slot == 1 ? mount : nullptr; }
    IMeshInstance* mount = nullptr;
};

TEST_F(MeshDrawTest, MountedObjectsHangOnTheirSlots)
{
    CMesh turret;
    turret.closingCount = 1;
    CMesh hull;
    // Mount n goes with the flag kPartMountSlot1 << n and slot 4 + n: mount 1 uses slots[5] here,
    // and mount 2 uses slots[6] in MountQueries.
    hull.Root().flags = kPartMountSlot1 << 1;
    hull.slots[5].position[0] = 256;
    hull.slots[5].position[1] = 0;
    hull.slots[5].position[2] = 512;
    hull.closingCount = 1;
    CMount mount;
    mount.mesh = &turret;
    COwner owner;
    owner.mount = &mount;
    RenderState().textureFrameSelector = 1;
    RenderState().meshSnowSelector = 7;
    // A hit on the mounted turret has to count as a hit on the hull that carries it.
    g_hitPart = 1; // the turret's faces
    EXPECT_EQ(hull.Draw(&owner, 0, 0), 1);
    ASSERT_EQ(g_transforms.size(), 2u);
    // Slot positions count 256 to one model unit, so 256 becomes 1 and 512 becomes 2.
    EXPECT_FLOAT_EQ(g_transforms[1].x, 1.0f);
    EXPECT_FLOAT_EQ(g_transforms[1].z, 2.0f);
    // Full hit points 0: damage level 0; the side colour in the selector.
    EXPECT_EQ(g_faces[1].selector, 3u << 12);
    EXPECT_EQ(RenderState().textureFrameSelector, 1u);
    EXPECT_EQ(RenderState().meshSnowSelector, 7);
    EXPECT_EQ(RenderState().modelTransformDepth, 0);

    // With 0 of 100 hit points left the damage level is 15. It lies 12 bits above the side colour,
    // so the selector holds 3 from bit 12 and 15 from bit 24.
    mount.full = 100;
    mount.left = 0;
    g_faces.clear();
    hull.Draw(&owner, 0, 0);
    EXPECT_EQ(g_faces[1].selector, (3u | 15u << 12) << 12);
}

TEST_F(MeshDrawTest, SkinnedMeshesSumTheirBonesUnlessTheRigidViewIsAsked)
{
    CMesh mesh;
    mesh.Root().flags = kPartSkinned;
    Add(mesh, kPartNested | kPartSkinned, 0, 0, 0);
    mesh.closingCount = 2;
    // Both parts, the root included, are summed as bones, and the faces are then drawn once for
    // the whole mesh.
    mesh.DrawSkinned(nullptr, 0, 0);
    EXPECT_EQ(g_skinned.size(), 2u);
    EXPECT_TRUE(g_transforms.empty());
    ASSERT_EQ(g_faces.size(), 1u);

    MeshDrawSettings().bones = 1;
    g_skinned.clear();
    g_faces.clear();
    mesh.DrawSkinned(nullptr, 0, 0);
    EXPECT_TRUE(g_skinned.empty());
    EXPECT_EQ(g_transforms.size(), 1u); // the bone part, not the root
}

TEST_F(MeshDrawTest, MountQueries)
{
    CMesh mesh;
    int16_t out[3];
    // No part has the flag of mount 2 yet, so the query marks the output as missing instead of
    // leaving it unset.
    mesh.GetMountPosition(out, 2, 0);
    EXPECT_EQ(out[0], kMissingSlot);
    EXPECT_EQ(out[2], kMissingSlot);
    EXPECT_EQ(mesh.GetBarrelValue(), 0);
    CMeshPart& barrel = Add(mesh, kPartNested | kPartBarrel | (kPartMountSlot1 << 2), 1, 0, 0);
    barrel.barrelValue = 0x1234;
    mesh.closingCount = 2;
    mesh.slots[6].position[0] = 256;
    mesh.slots[6].position[1] = mesh.slots[6].position[2] = 0;
    // Only the low byte of the barrel value is reported: 0x1234 gives 0x34.
    EXPECT_EQ(mesh.GetBarrelValue(), 0x34);
    // Level elevation: the slot at the part's position, turned as the game logic sees it.
    mesh.GetMountPosition(out, 2, 0);
    // The part's x of 1 and the slot's 256 add up to (512, 0). Direction 0 turns (x, y) into (y,
    // -x), which gives (0, -512).
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], -512);
    EXPECT_TRUE(mesh.GetAnimatedSlotPosition(0, 0, 0, 0, 6, out));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], -512);
    EXPECT_EQ(RenderState().modelTransformDepth, 0);
    // Slot 4 was never filled in, so there is no position to report.
    EXPECT_FALSE(mesh.GetAnimatedSlotPosition(0, 0, 0, 0, 4, out));
}

} // namespace

} // namespace mesh_draw_test
