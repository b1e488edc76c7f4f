// The mesh cache: shared meshes by name and variant, the keep-alive list, the fallback mesh, and
// the slot queries.
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/files/file_system.h"
#include "core/io/streams/memory_stream.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_cache.h"
#include "support/temp_dir.h"

namespace {

// A one-vertex mesh whose fourth animation length tells which file it came from.
std::vector<uint8_t> MeshBytes(int32_t marker)
{
    CMesh mesh;
    SMeshVertex vertex{};
    vertex.nextPosition = -1;
    mesh.Root().vertices.Add(vertex);
    mesh.Root().vertexCount = 1;
    mesh.closingCount = 1;
    mesh.animationLengths[3] = static_cast<uint16_t>(marker);
    void* block = nullptr;
    int length = 0;
    {
        CMemoryStream stream(&block, &length, kStreamWrite);
        EXPECT_TRUE(mesh.Save(stream));
    }
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::free(block);
    return bytes;
}

int32_t Marker(CMeshBase* mesh) { return mesh->animationLengths[3]; }

class MeshCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MeshSettings().cache = 1;
        Write("Tank1", MeshBytes(1));
        Write("Tank12", MeshBytes(12));
    }
    void TearDown() override
    {
        ReleaseAllMeshes();
        // Every mesh a test took was given back: nothing is left behind.
        EXPECT_EQ(CachedMeshCount(), 0);
        MeshSettings().cache = 1;
        FileSystem().Reset();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes, const char* extension = ".msh")
    {
        dir.Write("Meshes/" + name + extension, bytes);
        FileSystem().Reset();
        FileSystem().MountPattern(dir.Path().c_str(), ">");
    }

    testsupport::TempDir dir;
};

TEST_F(MeshCacheTest, NamesAndVariantsShareOrCopy)
{
    CMeshBase* first = GetMesh("Tank1", -1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetRefCount(), 2); // the caller's and the keep-alive list's
    CMeshBase* again = GetMesh("TANK1", -1);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->GetRefCount(), 3);

    // A variant is its own copy of the same file; its key cannot meet another name's.
    CMeshBase* variant = GetMesh("Tank1", 2);
    CMeshBase* other = GetMesh("Tank12", -1);
    ASSERT_NE(variant, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(variant, first);
    EXPECT_NE(variant, other);
    EXPECT_EQ(Marker(variant), 1);
    EXPECT_EQ(Marker(other), 12);
    EXPECT_STREQ(variant->name.GetText(), "Tank1#2");
    EXPECT_EQ(GetMesh("Tank1#2", -1), nullptr);

    for (CMeshBase* mesh : {first, again, variant, other})
        ReleaseMesh(mesh);
}

TEST_F(MeshCacheTest, KeepAliveListHoldsMeshesUntilReleased)
{
    CMeshBase* kept = GetMesh("Tank1", -1);
    EXPECT_EQ(ReleaseMesh(kept), 1);
    EXPECT_EQ(CachedMeshCount(), 1);
    EXPECT_EQ(GetMesh("Tank1", -1), kept);
    ReleaseMesh(kept);
    ReleaseAllMeshes();
    EXPECT_EQ(CachedMeshCount(), 0);
    EXPECT_EQ(KeptMeshCount(), 0);

    MeshSettings().cache = 0;
    CMeshBase* loose = GetMesh("Tank1", -1);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->GetRefCount(), 1);
    EXPECT_EQ(ReleaseMesh(loose), 0);
    EXPECT_EQ(CachedMeshCount(), 0);
}

TEST_F(MeshCacheTest, MissingMeshesFallBackToTheDefaultMesh)
{
    // Without the default mesh in either form there is no mesh.
    EXPECT_EQ(GetMesh("Nowhere", -1), nullptr);

    Write("XXDEFAULT", MeshBytes(99));
    CMeshBase* fallback = GetMesh("Nowhere", -1);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(Marker(fallback), 99);
    EXPECT_STREQ(fallback->name.GetText(), "Nowhere");
    ReleaseMesh(fallback);

    // A file that is there but damaged gives no mesh, not the default one.
    std::vector<uint8_t> damaged = MeshBytes(5);
    damaged[4] = 2;
    Write("Broken", damaged);
    EXPECT_EQ(GetMesh("Broken", -1), nullptr);
}

TEST_F(MeshCacheTest, TextMeshesAreReadWhenThereIsNoBinaryFile)
{
    const std::string text = "Materials 0\n{\n}\nObject Root\n{\nObject Top\n{\nPosition 0,0,2\n}\n}\n";
    Write("Hut", std::vector<uint8_t>(text.begin(), text.end()), ".aod");
    CMeshBase* hut = GetMesh("Hut", -1);
    ASSERT_NE(hut, nullptr);
    // Finished as the binary file would be: one footprint cell, turned to the four directions.
    EXPECT_EQ(hut->footprintMask, 0x8000);
    EXPECT_NE(hut->footprintWords[0], 0u);
    EXPECT_EQ(static_cast<CMesh*>(hut)->closingCount, 2);
    ReleaseMesh(hut);

    // A text effect mesh cut short and a broken text mesh are refused, not replaced by the default.
    const std::string effect = "Dynamic\n";
    Write("Smoke", std::vector<uint8_t>(effect.begin(), effect.end()), ".aod");
    Write("XXDEFAULT", MeshBytes(99));
    EXPECT_EQ(GetMesh("Smoke", -1), nullptr);
    const std::string broken = "Materials 0\n{\n}\nObject Root\n{\n";
    Write("Torn", std::vector<uint8_t>(broken.begin(), broken.end()), ".aod");
    EXPECT_EQ(GetMesh("Torn", -1), nullptr);
}

// Game objects hold the cache's meshes through the objects' mesh library and read their shape
// from them: the footprint of each heading quarter with the object's own tile on the mesh's first
// box, the side flags as corner masks (all open where there is no box), the box heights, the
// extents and the slots turned by the object's heading.
TEST_F(MeshCacheTest, ObjectsHoldTheCachedMeshesAndReadTheirShape)
{
    const std::string text = "Static\n{\nPlugIn 133\n}\nMaterials 1\n{\nTexture Wall.tex\n}\nObject Wall\n{\n"
                             "VertexList 3\n{\nVertex 0,0,0\nVertex 2,-1,0.5\nVertex 2,0,0\n}\n"
                             "UVVertexList 1\n{\nUVVertex 0,0\n}\nNormalList 1\n{\nNormal 0,0,1\n}\n"
                             "FaceList 1\n{\nFace 0,1,2,0,0,0,0,0,0,0\n}\n"
                             "Boxes 2\n{\nBox 0.5,-0.5,0.5,0,0,0,0,0,0,0,0,0\nBox 1.5,-0.5,0.25,0,0,1,0,0,0,1,0,0\n}\n"
                             "Slots 1\n{\nSlot CE,1,-0.5,0.3\n}\n}\n";
    Write("Wall", std::vector<uint8_t>(text.begin(), text.end()), ".aod");
    IObjectMesh* held = SceneMeshLibrary().GetMesh("Wall", -1);
    ASSERT_NE(held, nullptr);
    CMeshBase* cached = GetMesh("Wall", -1);
    EXPECT_EQ(held, static_cast<IObjectMesh*>(cached));
    ReleaseMesh(cached);

    EXPECT_EQ(held->GetHeight(), 128);
    EXPECT_EQ(held->GetTileHeight(0), 128);
    EXPECT_EQ(held->GetTileHeight(1), 64);
    EXPECT_EQ(held->GetTileHeight(16), 0);
    for (int quarter = 0; quarter < 4; ++quarter) {
        const uint32_t word = held->GetFootprintWord(quarter);
        const int row = int(word >> 28) & 3, column = int(word >> 30) & 3;
        EXPECT_EQ(__builtin_popcount(word & 0xFFFF), 2) << quarter;
        EXPECT_NE(word & (1u << (15 - 4 * row - column)), 0u) << quarter;
        // The first box's side flags are all closed, the cells without boxes all open.
        const uint64_t corners = held->GetCornerMask(quarter);
        EXPECT_EQ((corners >> (60 - 4 * (4 * row + column))) & 0xF, 0u) << quarter;
        int open = 0;
        for (int cell = 0; cell < 16; ++cell)
            open += ((corners >> (60 - 4 * cell)) & 0xF) == 0xF ? 1 : 0;
        EXPECT_EQ(open, 14) << quarter;
        EXPECT_EQ(__builtin_popcountll(corners), 14 * 4 + 2) << quarter;
    }
    // Centred on the first box's tile: x from -0.5 to 1.5, y (negated) from -0.5 to 0.5.
    EXPECT_EQ(held->GetExtent(0), 128);
    EXPECT_EQ(held->GetExtent(1), 128);
    EXPECT_EQ(held->GetExtent(2), 384);
    EXPECT_EQ(held->GetExtent(3), 128);
    SMapOffset offset;
    int16_t turned[3] = {};
    ASSERT_TRUE(held->GetSlotPositionAt(45, 96, &offset));
    ASSERT_TRUE(static_cast<CMeshBase*>(cached)->GetSlotPositionAt(45, 96, turned));
    EXPECT_EQ(offset.x, turned[0]);
    EXPECT_EQ(offset.y, turned[1]);
    EXPECT_EQ(offset.z, 76);
    EXPECT_FALSE(held->GetSlotPositionAt(3, 0, &offset));

    held->AddRef();
    held->Release();
    EXPECT_EQ(cached->GetRefCount(), 2); // the object's and the keep-alive list's
    held->Release();
}

TEST(MeshSlots, PositionsTurnWithTheDirection)
{
    CMesh mesh;
    mesh.slots[44].position[0] = 100;
    mesh.slots[44].position[1] = 50;
    mesh.slots[44].position[2] = 7;
    struct SCase {
        int32_t direction;
        int16_t x, y;
    };
    const SCase cases[] = {{0, 50, -100}, {64, 100, 50}, {128, -50, 100}, {192, -100, -50}, {32, -100, -50}};
    for (const SCase& c : cases) {
        int16_t out[3] = {};
        ASSERT_TRUE(mesh.GetSlotPosition(44, c.direction, out));
        EXPECT_EQ(out[0], c.x) << c.direction;
        EXPECT_EQ(out[1], c.y) << c.direction;
        EXPECT_EQ(out[2], 7);
        if (c.direction % 64 != 0)
            continue;
        // Any direction agrees with the quarter turns up to rounding.
        ASSERT_TRUE(mesh.GetSlotPositionAt(44, c.direction, out));
        EXPECT_NEAR(out[0], c.x, 1) << c.direction;
        EXPECT_NEAR(out[1], c.y, 1) << c.direction;
    }
    int16_t out[3] = {};
    EXPECT_FALSE(mesh.GetSlotPosition(3, 64, out));
    EXPECT_EQ(out[0], kMissingSlot);
    EXPECT_FALSE(mesh.GetSlotPositionAt(50, 10, out));
    EXPECT_EQ(out[0], kMissingSlot);
}

} // namespace
