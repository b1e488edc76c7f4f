// The sample meshes built by meshbuild and the sample effect meshes: every one loads through the
// mesh cache with its own textures, and the names the scene asks for exist.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_config.h"
#include "platform/png/png_codec.h"
#include "render/direct3d_fixture.h"
#include "render/renderer.h"
#include "render/camera/views.h"
#include "core/io/files/file_system.h"
#include "core/text/name_hash.h"
#include "render/textures/texture.h"
#include "scene/mesh/effect_mesh.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_cache.h"

namespace {

class SampleMeshesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileSystem().Reset();
        FileSystem().MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
        SetMainMeshTextureFolder("Textures");
    }
    void TearDown() override
    {
        ReleaseAllMeshes();
        SetMainMeshTextureFolder("");
        FileSystem().Reset();
    }
};

TEST_F(SampleMeshesTest, EveryMeshLoadsWithItsOwnTextures)
{
    int meshes = 0, effects = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TORVANE_DEFAULT_DATA_DIR) + "/Meshes")) {
        const std::string name = entry.path().stem().string();
        CMeshBase* base = GetMesh(name.c_str(), -1);
        ASSERT_NE(base, nullptr) << name;
        if (base->kind != 0) {
            // An effect mesh (a text file of the data folder): it and its children show their own
            // pictures.
            const auto* effect = dynamic_cast<const CEffectMesh*>(base);
            ASSERT_NE(effect, nullptr) << name;
            EXPECT_EQ(entry.path().extension(), ".aod") << name;
            std::vector<const CEffectMesh*> open{effect};
            while (!open.empty()) {
                const CEffectMesh* e = open.back();
                open.pop_back();
                if (e->effectKind != kEffectShockwave) {
                    ASSERT_NE(e->GetTexture(), nullptr) << name;
                    EXPECT_NE(CompareNoCase(e->GetTexture()->GetName().GetText(), kDefaultTextureName), 0) << name;
                }
                for (int32_t i = 0; i < e->ChildCount(); ++i)
                    open.push_back(e->Child(i));
            }
            ReleaseMesh(base);
            ++effects;
            continue;
        }
        const CMesh& mesh = *static_cast<CMesh*>(base);
        EXPECT_NE(mesh.footprintMask, 0) << name;
        for (const CMeshPart* part = &mesh.Root(); part != nullptr; part = part->next) {
            if (part->faces.IsEmpty())
                continue;
            ASSERT_NE(part->GetTexture(), nullptr) << name;
            EXPECT_NE(CompareNoCase(part->GetTexture()->GetName().GetText(), kDefaultTextureName), 0) << name;
        }
        ReleaseMesh(base);
        ++meshes;
    }
    EXPECT_GE(meshes, 6);
    EXPECT_GE(effects, 4);
}

// The sample buildings and their copulas: a footprint box on every tile of their square, the
// points the building code asks for (approach and departure points, slot effects, the copula
// offset at the first tile), and a copula's three animations (opening, building, working loop).
TEST_F(SampleMeshesTest, BuildingsAndCopulasCarryTheirFootprintsSlotsAndAnimations)
{
    struct SCase {
        const char* name;
        int size;
        bool copula;
    };
    const SCase cases[] = {{"Headquarters", 3, false}, {"Factory", 3, false},     {"PowerPlant", 2, false},
                           {"Extractor", 2, false},    {"Accumulator", 2, false}, {"Copula2", 2, true},
                           {"Copula3", 3, true}};
    for (const SCase& c : cases) {
        CMeshBase* base = GetMesh(c.name, -1);
        ASSERT_NE(base, nullptr) << c.name;
        const CMesh& mesh = *static_cast<CMesh*>(base);
        int mask = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x)
                mask |= 1 << (15 - (x + 4 * y));
        EXPECT_EQ(mesh.footprintMask, mask) << c.name;
        for (int slot : {24, 25, 26, 27, 28, 29, 30, 31, 36, 37, 44})
            EXPECT_NE(mesh.slots[slot].position[0], kMissingSlot) << c.name << " slot " << slot;
        int16_t offset[3];
        EXPECT_TRUE(mesh.GetSlotPosition(44, 64, offset));
        EXPECT_EQ(offset[0], 0) << c.name << ": the copula stands on the first tile";
        EXPECT_EQ(offset[1], 0) << c.name;
        // The approach points lie outside the footprint, one before each side.
        int16_t north[3], south[3];
        mesh.GetSlotPosition(24, 64, north);
        mesh.GetSlotPosition(26, 64, south);
        EXPECT_LT(north[1], -128) << c.name;
        EXPECT_GT(south[1], (c.size - 1) * 256 + 128) << c.name;
        // The game objects read the lengths through the mesh interface.
        const IObjectMesh& shape = mesh;
        for (int animation = 1; animation <= 3; ++animation)
            EXPECT_EQ(shape.GetAnimationLength(animation) > 1, c.copula) << c.name << " animation " << animation;
        ReleaseMesh(base);
    }
}

TEST_F(SampleMeshesTest, TheFallbackAndTheMarkersExist)
{
    for (const char* name : {"XXDEFAULT", "Noise", "Scream", "Disable", "DisableBuilding", "NoPower"}) {
        SFileInfo info;
        EXPECT_NE(FileSystem().FindFile((std::string("Meshes\\") + name + ".msh").c_str(), &info), nullptr) << name;
    }
    // A name without a file draws as the fallback mesh.
    CMeshBase* missing = GetMesh("NoSuchMesh", -1);
    ASSERT_NE(missing, nullptr);
    EXPECT_GT(static_cast<CMesh*>(missing)->Root().faces.GetCount(), 0);
    ReleaseMesh(missing);
}

} // namespace

namespace {

// Sample meshes drawn by the Direct3D renderer on the OpenGL device (headless), lit by the
// default scene light, in a row from the left to the right at the given spacing; the frame is saved
// as <build>/screenshots/<file>.png to be looked at, and checked
// loosely: each mesh covers the middle of its place. Large meshes are drawn at a smaller scale.
struct SDrawnMesh {
    const char* name;
    uint16_t frames[4];
};

void DrawMeshRow(const std::vector<SDrawnMesh>& meshes, float spacing, float scale, const char* file)
{
    std::vector<uint32_t> frame(640 * 480);
    EXPECT_TRUE(rendertest::HeadlessWindows().HasMainWindow());
    Direct3D().Close(false);
    ClearRendererTable(RendererTable());
    RenderState() = SRenderState{};
    EXPECT_TRUE(Direct3D().Open(0, d3d8::kDevHardware, 640, 480, 32, 0, false, &rendertest::HeadlessWindows()));
    Direct3D().ReserveVertices(50000, 3000);
    SelectMeshTransform(1);
    SRenderState& rs = RenderState();
    rs.sceneLight.direction[0] = 0.707f;
    rs.sceneLight.direction[1] = -0.707f;
    rs.sceneLight.direction[2] = 1.7f;
    rs.sceneLight.directional = {0.5f, 0.5f, 0.5f};
    rs.sceneLight.constant = {0.25f, 0.25f, 0.25f};

    // A view from the south, slightly above: screen x = scene x, screen y down = scene z up.
    CCameraSystem& cameras = Cameras();
    const CCamera savedCamera = cameras.current;
    const SViewRecord savedView = cameras.currentView;
    float savedMatrix[4][4];
    std::memcpy(savedMatrix, cameras.viewMatrix, sizeof savedMatrix);
    const float savedFocal = cameras.focalScale;
    const float view[4][4] = {{1, 0, 0, 0}, {0, 0.3f, 0.1f, 0}, {0, -0.9f, 0.03f, 0}, {0, 0.45f, 0.3f, 1}};
    std::memcpy(cameras.viewMatrix, view, sizeof view);
    cameras.focalScale = 45;
    cameras.currentView.centreX = 320;
    cameras.currentView.centreY = 240;
    cameras.current.tunnelView = 1; // nothing under water

    const SColor4 clear{40, 60, 90, 255};
    EXPECT_EQ(RendererTable().BeginFrame(&clear, 1), 1);
    const float middle = static_cast<float>(meshes.size() - 1) / 2;
    for (size_t i = 0; i < meshes.size(); ++i) {
        CMeshBase* mesh = GetMesh(meshes[i].name, -1);
        EXPECT_NE(mesh, nullptr) << meshes[i].name;
        if (mesh == nullptr)
            continue;
        std::memcpy(mesh->currentFrames, meshes[i].frames, sizeof mesh->currentFrames);
        rs.modelTransform = SMatrix44();
        for (int axis = 0; axis < 3; ++axis)
            rs.modelTransform.m[axis][axis] = scale;
        rs.modelTransform.m[3][0] = (static_cast<float>(i) - middle) * spacing;
        mesh->Draw(nullptr, 0, 0);
        EXPECT_EQ(rs.modelTransformDepth, 0);
        std::memset(mesh->currentFrames, 0, sizeof mesh->currentFrames);
        ReleaseMesh(mesh);
    }
    RendererTable().FlushTriangleQueue();
    RendererTable().ReadScreenPixels(0, 0, 639, 479, frame.data());
    RendererTable().EndFrame(1);

    SPngPicture picture;
    picture.width = 640;
    picture.height = 480;
    for (uint32_t p : frame) {
        for (int shift : {0, 8, 16})
            picture.rgba.push_back(static_cast<uint8_t>(p >> shift));
        picture.rgba.push_back(255);
    }
    std::filesystem::create_directories(std::string(TORVANE_BUILD_DIR) + "/screenshots");
    WritePngFile(std::string(TORVANE_BUILD_DIR) + "/screenshots/" + file + ".png", picture);

    const uint32_t background = frame[5 * 640 + 5] & 0xFFFFFF;
    for (size_t i = 0; i < meshes.size(); ++i) {
        const int x = 320 + static_cast<int>((static_cast<float>(i) - middle) * spacing * 150);
        bool covered = false;
        for (int y = 120; y < 360 && !covered; ++y)
            covered = (frame[static_cast<size_t>(y * 640 + x)] & 0xFFFFFF) != background;
        EXPECT_TRUE(covered) << meshes[i].name;
    }

    cameras.current = savedCamera;
    cameras.currentView = savedView;
    std::memcpy(cameras.viewMatrix, savedMatrix, sizeof savedMatrix);
    cameras.focalScale = savedFocal;
    UnloadAllTextures();
    Direct3D().Close(false);
    Direct3D().ReserveVertices(0, 0);
    ClearRendererTable(RendererTable());
    RenderState() = SRenderState{};
}

TEST_F(SampleMeshesTest, MeshesDrawOnTheDevice)
{
    DrawMeshRow({{"XXDEFAULT", {}}, {"Tree1", {}}, {"Crate1", {}}}, 1.3f, 1, "sample_meshes");
}

// The buildings, and a copula closed, half open with its building half grown and its crane
// turned, and open with the building all grown (saved to be looked at).
TEST_F(SampleMeshesTest, BuildingsAndACopulaAtWorkDraw)
{
    DrawMeshRow({{"Headquarters", {}},
                 {"Factory", {}},
                 {"PowerPlant", {}},
                 {"Extractor", {}},
                 {"Accumulator", {}},
                 {"Copula2", {0, 0, 0, 0}},
                 {"Copula2", {0, 5, 10, 4}},
                 {"Copula2", {0, 9, 19, 8}}},
                0.8f, 0.2f, "sample_buildings");
}

// The six wall shapes and the seven narrow bridge shapes at heading 0, and the road piece (saved
// to be looked at).
TEST_F(SampleMeshesTest, WallBridgeAndRoadPiecesDraw)
{
    DrawMeshRow({{"WallPiece", {}},
                 {"WallEnd", {}},
                 {"WallStraight", {}},
                 {"WallBend", {}},
                 {"WallJunction", {}},
                 {"WallCross", {}},
                 {"RoadPiece", {}}},
                0.7f, 0.45f, "sample_walls");
    DrawMeshRow({{"BridgePiece", {}},
                 {"BridgeStraight", {}},
                 {"BridgeBend", {}},
                 {"BridgeJunction", {}},
                 {"BridgeCross", {}},
                 {"BridgeForkEast", {}},
                 {"BridgeForkWest", {}}},
                0.6f, 0.45f, "sample_bridges");
}

} // namespace
