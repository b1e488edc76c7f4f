// The sample meshes built by meshbuild: every one loads through the mesh cache with its own
// textures, and the names the scene asks for exist.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "build_config.h"
#include "core/io/file_system.h"
#include "core/text/name_hash.h"
#include "render/texture.h"
#include "scene/mesh.h"
#include "scene/mesh_cache.h"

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
