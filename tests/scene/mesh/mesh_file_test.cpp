// The mesh records and the binary mesh file: round trips, the refusals of damaged files, the
// turned footprint words and the extents.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/files/file_system.h"
#include "core/io/streams/memory_stream.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "scene/mesh/mesh.h"
#include "support/fuzz.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a mesh in memory, saves it to bytes, and loads those bytes back whole, cut short, damaged
// or fuzzed, to pin down what the reader accepts. The fixture's mesh is made of vertices whose
// links follow fixed rules: the owner is the first vertex at a position, and the next links visit
// each distinct position once and end with -1. A damage case breaks one rule before saving, so the
// refusal has to come from loading. Texture folders, coordinate scale and renderer features are
// shared state that the tests change and put back. The footprint tests need no file and call
// BuildFootprintWords directly.
SMeshVertex Vertex(float x, float y, int16_t owner, int16_t next, int16_t normalShare = -1)
{
    SMeshVertex vertex{};
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.normal[2] = 1;
    vertex.u = x * 0.5f;
    vertex.v = y * 0.25f;
    vertex.normalShare = normalShare;
    vertex.positionOwner = owner;
    vertex.nextPosition = next;
    return vertex;
}

class MeshFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileSystem().Reset();
        SetMainMeshTextureFolder("Textures");
        // The texture has to exist under this folder and name before a load, because the loaded
        // root is expected to find this very object.
        hull = CreateTexture(1, 1, 1, 0, "Textures\\Hull.tex");
    }
    void TearDown() override
    {
        hull->Release();
        SetMainMeshTextureFolder("");
        // Loading multiplies texture coordinates by this scale, so any value but 1 would break the
        // byte-for-byte round trip of a later test.
        RenderState().texCoordScale = 1;
        RenderState().rendererFeatures = 0;
    }

    // A root of four vertices (vertex 3 shares the position of vertex 1) and two faces, and a
    // nested part with keys and a barrel value, as the text reader would leave them.
    void Fill(CMesh& mesh) const
    {
        mesh.footprintMask = 0x8000;
        mesh.animationLengths[1] = 2;
        mesh.currentFrames[1] = 1;
        mesh.boxHeights[0] = 512;
        mesh.spotLights[2].intensity = 0.75f;
        mesh.omniLights[0].range = 3;
        mesh.slots[45].position[0] = 12;
        mesh.slots[45].extraCount = 2;
        mesh.closingCount = 1;
        CMeshPart& root = mesh.Root();
        // The chain runs 0, 1, 2 and ends. Vertex 3 is not on it, because it names vertex 1 as the
        // owner of its position.
        root.vertices.Add(Vertex(-1, 0, 0, 1));
        root.vertices.Add(Vertex(0.5f, 2, 1, 2));
        // The last argument makes this vertex share the normal of vertex 0; the others keep the -1
        // for no share.
        root.vertices.Add(Vertex(0, -0.25f, 2, -1, 0));
        root.vertices.Add(Vertex(0.5f, 2, 1, 0));
        // The count is kept beside the array and has to match it, or the file is refused on
        // loading.
        root.vertexCount = 4;
        root.faces.Add(SMeshFace{{0, 1, 2}, 3});
        root.faces.Add(SMeshFace{{2, 3, 0}, 1});
        // This reference is for the part; the fixture keeps its own and releases it in TearDown.
        hull->AddRef();
        root.SetTexture(hull);
        CMeshPart* turret = root.Append(new CMeshPart);
        turret->vertices.Add(Vertex(100, 100, 0, -1));
        turret->vertexCount = 1;
        turret->flags = kPartNested | kPartBarrel;
        turret->position[2] = 0.5f;
        turret->animationIndex = 1;
        // More than a byte can hold: the file keeps 300 & 0xFF, which is 44.
        turret->barrelValue = 300;
        turret->translationKeys.Add(SMeshKeyVector{{1, 2, 3}});
        turret->translationKeys.Add(SMeshKeyVector{{4, 5, 6}});
        turret->rotationKeys.Add(SMeshKeyMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}});
    }

    static Bytes Save(const CMesh& mesh)
    {
        void* block = nullptr;
        int length = 0;
        {
            // The inner scope ends the stream before block and length are used. The block is then
            // freed here, once its bytes are copied.
            CMemoryStream stream(&block, &length, kStreamWrite, 0, 1 << 20);
            EXPECT_TRUE(mesh.Save(stream));
        }
        Bytes bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
        std::free(block);
        return bytes;
    }

    // Takes a copy because the stream wants a writable block. Empty input is passed as a null
    // block of length 0, which the shortest case of EveryShortenedFileIsRefused relies on.
    static bool Load(Bytes bytes, CMesh& mesh)
    {
        void* block = bytes.empty() ? nullptr : bytes.data();
        int length = static_cast<int>(bytes.size());
        CMemoryStream stream(&block, &length, kStreamRead);
        return mesh.Load(stream);
    }

    Bytes FixtureBytes() const
    {
        CMesh mesh;
        Fill(mesh);
        return Save(mesh);
    }

    CTexture* hull = nullptr;
};

TEST_F(MeshFileTest, SaveAndLoadKeepEveryStoredField)
{
    const Bytes bytes = FixtureBytes();
    CMesh loaded;
    ASSERT_TRUE(Load(bytes, loaded));
    // Saving again catches any stored field that loading loses. The checks below are still needed
    // for a field that both directions would skip or change in the same way.
    EXPECT_EQ(Save(loaded), bytes);

    EXPECT_EQ(loaded.closingCount, 1);
    EXPECT_EQ(loaded.currentFrames[1], 1);
    EXPECT_EQ(loaded.slots[45].position[0], 12);
    EXPECT_EQ(loaded.slots[0].position[0], kMissingSlot);
    EXPECT_FLOAT_EQ(loaded.spotLights[2].intensity, 0.75f);
    const CMeshPart& root = loaded.Root();
    ASSERT_EQ(root.vertexCount, 4);
    const SMeshVertex shared = Vertex(0.5f, 2, 1, 0);
    // Compares the whole record at once, so the position, normal, coordinates and links of the
    // sharing vertex are all covered.
    EXPECT_EQ(std::memcmp(&root.vertices[3], &shared, sizeof(SMeshVertex)), 0);
    ASSERT_EQ(root.faces.GetCount(), 2);
    EXPECT_EQ(root.faces[1].index[1], 3);
    // The texture is found again through the mesh texture folder.
    EXPECT_EQ(root.GetTexture(), hull);

    const CMeshPart* turret = root.next;
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->next, nullptr);
    EXPECT_EQ(turret->GetTexture(), nullptr);
    EXPECT_EQ(turret->flags, kPartNested | kPartBarrel);
    EXPECT_EQ(turret->barrelValue, 300 & 0xFF);
    EXPECT_EQ(turret->animationIndex, 1);
    ASSERT_EQ(turret->translationKeys.GetCount(), 2);
    EXPECT_FLOAT_EQ(turret->translationKeys[1].value[2], 6);
    EXPECT_EQ(turret->rotationKeys.GetCount(), 1);
    EXPECT_FLOAT_EQ(turret->position[2], 0.5f);
}

TEST_F(MeshFileTest, LoadingScalesTextureCoordinatesForTheRenderer)
{
    const Bytes bytes = FixtureBytes();
    // Raised only after the bytes are made, so the factor can only come from loading. Vertex 1 has
    // u = 0.25 and v = 0.5 in the file, which become 64 and 128.
    RenderState().texCoordScale = 256;
    CMesh loaded;
    ASSERT_TRUE(Load(bytes, loaded));
    EXPECT_FLOAT_EQ(loaded.Root().vertices[1].u, 0.5f * 0.5f * 256);
    EXPECT_FLOAT_EQ(loaded.Root().vertices[1].v, 2 * 0.25f * 256);
}

TEST_F(MeshFileTest, NextFlagZeroEndsThePartList)
{
    Bytes bytes = FixtureBytes();
    // If the reader went on past the turret, these bytes would either make a third part or fail
    // the load.
    bytes.insert(bytes.end(), 64, 0xAB);
    CMesh loaded;
    ASSERT_TRUE(Load(bytes, loaded));
    EXPECT_EQ(loaded.Root().next->next, nullptr);
}

TEST_F(MeshFileTest, EveryShortenedFileIsRefused)
{
    const Bytes bytes = FixtureBytes();
    // Starts at 0, so the empty file is included, and stops one byte short of the full file, so
    // even the last byte is needed.
    for (size_t size = 0; size < bytes.size(); ++size) {
        CMesh loaded;
        EXPECT_FALSE(Load(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size)), loaded)) << size;
    }
}

TEST_F(MeshFileTest, DamagedRecordsAreRefused)
{
    struct SCase {
        const char* what;
        std::function<void(CMesh&)> damage;
    };
    // Each case breaks one link of the chain 0, 1, 2. Owner 3 is wrong because vertex 3 is itself
    // owned by vertex 1. The cycle runs from 2 back to 1, and ending at vertex 1 leaves the
    // position of vertex 2 unvisited.
    const SCase cases[] = {
        {"unknown version", [](CMesh&) {}},
        {"face index past the vertices", [](CMesh& m) { m.Root().faces[0].index[2] = 4; }},
        {"vertex count other than the vertices", [](CMesh& m) { m.Root().next->vertexCount = 0; }},
        {"normal share past the vertices", [](CMesh& m) { m.Root().vertices[2].normalShare = 4; }},
        {"position owner past the vertices", [](CMesh& m) { m.Root().vertices[3].positionOwner = -2; }},
        {"position owner that is not first", [](CMesh& m) { m.Root().vertices[2].positionOwner = 3; }},
        {"position chain in a cycle", [](CMesh& m) { m.Root().vertices[2].nextPosition = 1; }},
        {"position chain into a shared vertex", [](CMesh& m) { m.Root().vertices[1].nextPosition = 3; }},
        {"position chain skipping a position", [](CMesh& m) { m.Root().vertices[1].nextPosition = -1; }},
        {"position chain past the vertices", [](CMesh& m) { m.Root().vertices[2].nextPosition = 9; }},
        {"animation index past the four", [](CMesh& m) { m.Root().next->animationIndex = 4; }},
        {"more vertices than a part may hold",
         [](CMesh& m) {
             CMeshPart& part = *m.Root().next;
             part.vertices.SetSize(kMaxPartVertices + 1);
             // Links that are sound but for the count: the last vertex shares the first's position.
             for (int32_t i = 0; i < kMaxPartVertices; ++i)
                 part.vertices[i] = Vertex(0, 0, static_cast<int16_t>(i), static_cast<int16_t>(i + 1));
             // Replaces the link that would lead on to the extra vertex, which is not on the chain
             // because it shares a position.
             part.vertices[kMaxPartVertices - 1].nextPosition = -1;
             part.vertices[kMaxPartVertices] = Vertex(0, 0, 0, 0);
             // Has to follow the new size, or the part would be refused for its count and the
             // limit would go untested.
             part.vertexCount = part.vertices.GetCount();
         }},
    };
    for (const SCase& c : cases) {
        CMesh mesh;
        Fill(mesh);
        c.damage(mesh);
        Bytes bytes = Save(mesh);
        // A mesh has no field for the version, so this case alone is damaged in the saved bytes.
        if (std::strcmp(c.what, "unknown version") == 0)
            bytes[4] = 2;
        CMesh loaded;
        EXPECT_FALSE(Load(bytes, loaded)) << c.what;
    }
}

TEST_F(MeshFileTest, DamagedFilesNeverCrashTheReader)
{
    CMesh plain;
    plain.Root().vertices.Add(Vertex(0, 0, 0, -1));
    plain.Root().vertexCount = 1;
    // Starts from a full file and a minimal one. Refusing a damaged input is a correct result, so
    // only meshes that do load are examined.
    testsupport::FuzzReader({FixtureBytes(), Save(plain)}, 3000, [](const uint8_t* data, size_t size) {
        CMesh mesh;
        if (!Load(Bytes(data, data + size), mesh))
            return;
        // What loads can be drawn: every face and link stays inside its part.
        for (const CMeshPart* part = &mesh.Root(); part != nullptr; part = part->next) {
            ASSERT_EQ(part->vertexCount, part->vertices.GetCount());
            for (const SMeshFace& face : part->faces)
                for (uint16_t index : face.index)
                    ASSERT_LT(index, part->vertexCount);
            for (const SMeshVertex& vertex : part->vertices)
                ASSERT_LT(vertex.positionOwner, part->vertexCount);
        }
    });
}

TEST_F(MeshFileTest, TexturesAreLookedForInTheFoldersOfTheRendererFeatures)
{
    SetMeshTextureFolder("Plain");
    SetBumpMeshTextureFolder("Bump");
    // Both textures have the same file name, so only the folder order can decide which is found.
    CTexture* plain = CreateTexture(1, 1, 1, 0, "Plain\\Rock.tex");
    CTexture* bump = CreateTexture(1, 1, 1, 0, "Bump\\Rock.tex");
    CTexture* found = GetMeshTexture("Rock.tex");
    EXPECT_EQ(found, plain);
    // A successful lookup gives the caller a reference of its own, to be released apart from the
    // one held by the creator.
    found->Release();
    // With this feature value the bump folder wins over the plain one.
    RenderState().rendererFeatures = 2;
    found = GetMeshTexture("Rock.tex");
    EXPECT_EQ(found, bump);
    found->Release();
    // After the two current folders come the plain folders: "Textures\Hull.tex".
    found = GetMeshTexture("Hull.tex");
    EXPECT_EQ(found, hull);
    found->Release();
    EXPECT_EQ(GetMeshTexture("Missing.tex"), nullptr);
    plain->Release();
    bump->Release();
    // TearDown resets the main folder only, so these two are put back here.
    SetMeshTextureFolder("");
    SetBumpMeshTextureFolder("");
}

// Footprint words: a box in cell 1 (row 0, column 1) with side bit 1, turned to each direction.
TEST(MeshFootprint, OneBoxTurnsWithItsSides)
{
    CMesh mesh;
    // Cell = 4 * row + column, and cell 0 is the highest of the 16 mask bits, so cell 1 is bit 14.
    mesh.footprintMask = 1 << (15 - 1);
    mesh.boxSides[1] = 1;
    mesh.BuildFootprintWords();
    struct SCase {
        int cell;       // turned cell
        uint64_t sides; // its turned side bits
        uint32_t a, b, row, column;
    };
    // Entry 1 is the unturned footprint. Each further entry moves (row, column) to (column, 3 -
    // row): (0, 1), (1, 3), (3, 2), and round to (2, 0) for entry 0. The side bit moves down one
    // place each time, from 1 round to 8, then 4, then 2.
    const SCase cases[4] = {
        {8, 0x2, 3, 0, 2, 0},
        {1, 0x1, 0, 0, 0, 1},
        {7, 0x8, 0, 3, 1, 3},
        {14, 0x4, 3, 3, 3, 2},
    };
    for (int i = 0; i < 4; ++i) {
        const SCase& c = cases[i];
        const uint32_t word = mesh.footprintWords[i];
        EXPECT_EQ(word & 0xFFFF, 1u << (15 - c.cell)) << i;
        // The top four bits tell where cell 0 lands after the turn: row 3, column 0 for entry 0,
        // and row 0, column 3 for entry 2.
        EXPECT_EQ(word >> 30, c.b) << i;
        EXPECT_EQ((word >> 28) & 3, c.a) << i;
        EXPECT_EQ((word >> 26) & 3, c.row) << i;
        EXPECT_EQ((word >> 24) & 3, c.column) << i;
        // Each cell has four side bits, cell 0 in the highest four. Cells without a box are all
        // ones, so only the box's own four bits are replaced: for cell 8 they start at bit 28.
        uint64_t expected = ~0ull;
        expected &= ~(0xFull << (60 - 4 * c.cell));
        expected |= c.sides << (60 - 4 * c.cell);
        EXPECT_EQ(mesh.sideFlagWords[i], expected) << i;
    }
}

TEST(MeshFootprint, FullFootprintIsTheSameInEveryDirection)
{
    CMesh mesh;
    mesh.footprintMask = 0xFFFF;
    mesh.BuildFootprintWords();
    for (int i = 0; i < 4; ++i) {
        // The mask drops the top four bits, which change with the direction even when the
        // footprint does not.
        EXPECT_EQ(mesh.footprintWords[i] & 0x0FFFFFFF, 0x0A00FFFFu) << i; // centre row and column 2
        // Every cell has a box with no side bits set, so no cell is left at all ones.
        EXPECT_EQ(mesh.sideFlagWords[i], 0u) << i;
    }
}

TEST(MeshFootprint, ExtentsCoverOnlyThePartsAtTheBase)
{
    CMesh mesh;
    mesh.Root().vertices.Add(Vertex(-1, -0.25f, 0, -1));
    mesh.Root().vertices.Add(Vertex(0.5f, 2, 1, -1));
    CMeshPart* nested = mesh.Root().Append(new CMeshPart);
    // The nested part's vertex at x = 100 would give an extent of 25600 if it were counted.
    nested->flags = kPartNested;
    nested->vertices.Add(Vertex(100, -100, 0, -1));
    CMeshPart* back = nested->Append(new CMeshPart);
    back->flags = 1; // closes the nested level: back at the base
    back->vertices.Add(Vertex(1.5f, 0, 0, -1));
    mesh.BuildFootprintWords();
    // Extents are distances from the origin in 256ths, positive on the low sides too: y = -0.25
    // gives 64 and x = -1 gives 256. The 384 comes from x = 1.5 of the part after the nested one.
    EXPECT_EQ(mesh.extents[0], 64);  // lowest y
    EXPECT_EQ(mesh.extents[1], 512); // highest y
    EXPECT_EQ(mesh.extents[2], 384); // highest x
    EXPECT_EQ(mesh.extents[3], 256); // lowest x
}

} // namespace
