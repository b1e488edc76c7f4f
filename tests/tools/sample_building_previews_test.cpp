// The sample buildings as the animated preview buttons show them: each building type's own preview
// setting from the sample parameter file, its sample mesh drawn through the model preview into a
// cell of the size the upgrade designer gives its building cells on the 640 x 480 screen, turned
// a full round. Every corner of the model stays inside the cell at every turn.
#include "build_config.h"
#include "core/app/program_context.h"
#include "core/io/files/file_system.h"
#include "interface/panels/preview_meshes.h"
#include "objects/parameters/parameter_database.h"
#include "objects/parameters/parameter_files.h"
#include "render/mesh_transform_shared.h"
#include "render/render_state.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_cache.h"
#include "scene/model_preview.h"
#include "tests/scene/recording_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// The screen box of every vertex the preview transforms, about the centre of the view it fills.
struct SScreenBox {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    int points = 0;
};
SScreenBox g_box;

int32_t ProjectVertices(CMeshPart* part)
{
    const meshtransform::SProjector view;
    for (int32_t i = 0; i < part->vertexCount && i < part->vertices.GetCount(); ++i) {
        float w[3], x, y, z;
        meshtransform::ToScene(RenderState().modelTransform, part->vertices[i].position, w);
        view.Project(w, x, y, z);
        x -= view.centreX;
        y -= view.centreY;
        g_box.left = std::min(g_box.left, x);
        g_box.right = std::max(g_box.right, x);
        g_box.top = std::min(g_box.top, y);
        g_box.bottom = std::max(g_box.bottom, y);
        ++g_box.points;
    }
    return 1;
}

class SampleBuildingPreviewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileSystem().Reset();
        FileSystem().MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
        SetMainMeshTextureFolder("Textures");
        database.InitNameHashes(199, 101);
        ASSERT_EQ(OpenParameterFile(&database, &FileSystem()), 1);
        ProgramContext().Bind<CTemplateSource>(&database);
        SRenderState& rs = RenderState();
        rs.screenWidth = 640;
        rs.screenHeight = 480;
        rs.screenWidthF = 640.0f;
        rs.screenHeightF = 480.0f;
        // As a renderer sets them when it opens the 640 x 480 screen.
        rs.projectionScaleX = rs.projectionScaleY = 320.0f;
        rs.projectionHalfHeight = 240.0f;
        rs.colorScale = 1.0f;
        RendererTable().TransformMeshUnlit = &ProjectVertices;
        RendererTable().TransformMeshLit = &ProjectVertices;
    }
    void TearDown() override
    {
        ProgramContext().Bind<CTemplateSource>(nullptr);
        RenderState() = savedRender;
        ReleaseAllMeshes();
        SetMainMeshTextureFolder("");
        FileSystem().Reset();
    }

    // The model's screen box at each of 16 turns of a full round, drawn from the setting into the
    // cell.
    std::vector<SScreenBox> Turns(CMeshBase* mesh, const SPreviewSetting& setting, const SUiRect& cell)
    {
        SPreviewModel model;
        model.chassis = mesh;
        std::vector<SScreenBox> boxes;
        for (int step = 0; step < 16; ++step) {
            SPreviewView view;
            view.viewport = cell;
            view.distance = setting.z;
            view.alpha = setting.alpha;
            view.viewAngle = setting.beta;
            view.offsetX = setting.x;
            view.offsetY = setting.y;
            view.yaw = float(step) * std::numbers::pi_v<float> / 8.0f;
            g_box = SScreenBox{};
            preview.Begin();
            preview.DrawModel(model, view);
            preview.End();
            boxes.push_back(g_box);
        }
        return boxes;
    }
    static bool Inside(const SScreenBox& box, const SUiRect& cell)
    {
        const float halfWidth = float(cell.right - cell.left) / 2.0f;
        const float halfHeight = float(cell.bottom - cell.top) / 2.0f;
        return box.left >= -halfWidth && box.right <= halfWidth && box.top >= -halfHeight && box.bottom <= halfHeight;
    }

    // The references of the sample records of a class (record value 0) in tables of a category
    // (-1: any), each with at least `values` values.
    std::vector<int32_t> Records(int32_t classId, int category, int values)
    {
        std::vector<int32_t> refs;
        const std::vector<SParameterTable>& tables = database.GetTables();
        for (size_t t = 0; t < tables.size(); ++t)
            for (size_t r = 0; r < tables[t].records.size(); ++r) {
                const int32_t ref = int32_t(t << 16 | r);
                const CTemplateRecord* record = database.GetRecord(ref);
                if (record != nullptr && record->GetValueCount() >= values && record->GetValue(0) == classId &&
                    (category < 0 || tables[t].category == category))
                    refs.push_back(ref);
            }
        return refs;
    }

    SRenderState savedRender = RenderState();
    CParameterDatabase database;
    scenetest::CRecordingTable table;
    CSceneModelPreview preview;
};

TEST_F(SampleBuildingPreviewsTest, EveryBuildingFitsItsCellAtEveryTurn)
{
    // The sample designer's building cell: 80 pixels wide, as high as its strip.
    const SUiRect cell{14, 396, 94, 466};
    int buildings = 0;
    for (const int32_t ref : Records(0x10101, 4, 6)) {
        const CTemplateRecord* record = database.GetRecord(ref);
        const std::string name = record->GetName();
        SPreviewSetting setting;
        ASSERT_TRUE(FindPreviewSetting(ref, 5, 1, &setting)) << name;
        const char* meshName = record->GetText(3) != nullptr ? record->GetText(3) : record->GetText(1);
        ASSERT_NE(meshName, nullptr) << name;
        CMeshBase* mesh = GetMesh(meshName, -1);
        ASSERT_NE(mesh, nullptr) << name;
        const std::vector<SScreenBox> turns = Turns(mesh, setting, cell);
        for (size_t step = 0; step < turns.size(); ++step) {
            const SScreenBox& box = turns[step];
            ASSERT_GT(box.points, 0) << name;
            EXPECT_TRUE(Inside(box, cell))
                << name << " (" << meshName << ") from " << setting.z << " at turn " << step << ": " << box.left << ", "
                << box.top << " to " << box.right << ", " << box.bottom;
        }
        ReleaseMesh(mesh);
        ++buildings;
    }
    EXPECT_GE(buildings, 12);
}

// The weapons as the designer's weapon strip shows them: each drawn from its own preview setting
// (the plain view when it has none) into an element cell, turned a full round, stays in the cell
// and turns about the cell's middle (a weapon mesh read as a building's, moved by half a tile onto
// its footprint, swung round beside it).
TEST_F(SampleBuildingPreviewsTest, EveryWeaponSitsInTheMiddleOfItsCell)
{
    const SUiRect cell{14, 396, 94, 466};
    int weapons = 0;
    for (const int32_t ref : Records(0x102, -1, 2)) {
        const CTemplateRecord* record = database.GetRecord(ref);
        const std::string name = record->GetName();
        SPreviewSetting setting;
        if (!FindPreviewSetting(ref, 5, 1, &setting))
            setting = SPreviewSetting{};
        const char* meshName = record->GetText(1);
        ASSERT_NE(meshName, nullptr) << name;
        CMeshBase* mesh = GetMesh(meshName, -1);
        ASSERT_NE(mesh, nullptr) << name;
        const std::vector<SScreenBox> turns = Turns(mesh, setting, cell);
        for (size_t step = 0; step < turns.size(); ++step) {
            const SScreenBox& box = turns[step];
            ASSERT_GT(box.points, 0) << name;
            EXPECT_TRUE(Inside(box, cell)) << name << " at turn " << step;
            // Turning about its middle: at every turn the box's middle stays over the cell's
            // middle across (the view looks down at the ground under the model, so the box sits
            // a little low, as the chassis' do).
            EXPECT_LE(std::abs(box.left + box.right) / 2.0f, 4.0f)
                << name << " at turn " << step << ": " << box.left << " to " << box.right;
        }
        ReleaseMesh(mesh);
        ++weapons;
    }
    EXPECT_GE(weapons, 3);
}

} // namespace
