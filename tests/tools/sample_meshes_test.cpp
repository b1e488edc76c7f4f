// The sample meshes built by meshbuild: every one loads through the mesh cache with its own
// textures, and the names the scene asks for exist.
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
#include "core/io/file_system.h"
#include "core/text/name_hash.h"
#include "render/textures/texture.h"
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
    int meshes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TORVANE_DEFAULT_DATA_DIR) + "/Meshes")) {
        const std::string name = entry.path().stem().string();
        CMeshBase* base = GetMesh(name.c_str(), -1);
        ASSERT_NE(base, nullptr) << name;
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

// The sample meshes drawn by the Direct3D renderer on the OpenGL device (headless), lit by the
// default scene light; the frame is saved as <build>/screenshots/sample_meshes.png to be looked
// at, and checked loosely: the meshes cover the middle of each third and differ from the clear
// colour.
TEST_F(SampleMeshesTest, MeshesDrawOnTheDevice)
{
    ASSERT_TRUE(rendertest::HeadlessWindows().HasMainWindow());
    Direct3D().Close(false);
    ClearRendererTable(RendererTable());
    RenderState() = SRenderState{};
    ASSERT_TRUE(Direct3D().Open(0, d3d8::kDevHardware, 640, 480, 32, 0, false, &rendertest::HeadlessWindows()));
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
    ASSERT_EQ(RendererTable().BeginFrame(&clear, 1), 1);
    const char* names[3] = {"XXDEFAULT", "Tree1", "Crate1"};
    for (int i = 0; i < 3; ++i) {
        CMeshBase* mesh = GetMesh(names[i], -1);
        ASSERT_NE(mesh, nullptr);
        rs.modelTransform = SMatrix44();
        rs.modelTransform.m[3][0] = static_cast<float>(i - 1) * 1.3f;
        mesh->Draw(nullptr, 0, 0);
        EXPECT_EQ(rs.modelTransformDepth, 0);
        ReleaseMesh(mesh);
    }
    RendererTable().FlushTriangleQueue();
    std::vector<uint32_t> frame(640 * 480);
    RendererTable().ReadScreenPixels(0, 0, 639, 479, frame.data());
    RendererTable().EndFrame(1);

    SPngPicture picture;
    picture.width = 640;
    picture.height = 480;
    for (uint32_t p : frame)
        for (int shift : {0, 8, 16})
            picture.rgba.push_back(static_cast<uint8_t>(p >> shift));
    for (size_t i = 0; i < frame.size(); ++i)
        picture.rgba.insert(picture.rgba.begin() + static_cast<long>(i * 4 + 3), 255);
    std::filesystem::create_directories(std::string(TORVANE_BUILD_DIR) + "/screenshots");
    WritePngFile(std::string(TORVANE_BUILD_DIR) + "/screenshots/sample_meshes.png", picture);

    const uint32_t background = frame[5 * 640 + 5] & 0xFFFFFF;
    for (int i = 0; i < 3; ++i) {
        const int x = 320 + static_cast<int>((i - 1) * 1.3f * 150);
        bool covered = false;
        for (int y = 150; y < 330 && !covered; ++y)
            covered = (frame[static_cast<size_t>(y * 640 + x)] & 0xFFFFFF) != background;
        EXPECT_TRUE(covered) << names[i];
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

} // namespace
