/*
 * Drives an animated button through its creation, angles, keyed attachments and drawing, with no
 * real model renderer behind it. The fixture binds a recording preview in the program context; the
 * button's Draw reaches it there, and the tests read back the list of calls and the last model and
 * view. The meshes do little more than count references, which shows what the button holds and
 * lets go.
 */
#include "controls_fixture.h"
#include "objects/system/object_services.h"
#include "ui/controls/anim_button.h"
#include "ui/model_preview.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace controlsfixture;

namespace {

// A counted mesh that only counts.
class CCountedMesh final : public IObjectMesh {
public:
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    int GetFrameCount() const override { return 1; }
    int GetHeight() const override { return 0; }
    bool GetSlotPositionAt(int, int, SMapOffset*) const override { return false; }
    // Starts at 1 for the test's own hold, so anything above that is the button's. Reaching zero
    // deletes nothing, as the tests keep their meshes on the stack.
    int refs = 1;
};

// A preview that records what the button asks of it.
class CRecordingPreview final : public IModelPreview {
public:
    void Begin() override { calls.push_back("begin"); }
    void SetLighting(uint32_t diffuse, uint32_t, float, float, float) override
    {
        // Only the diffuse colour is kept, written in decimal, so tests compare it through
        // std::to_string.
        calls.push_back("light " + std::to_string(diffuse));
    }
    int DrawModel(const SPreviewModel& model, const SPreviewView& v) override
    {
        calls.push_back("model");
        lastModel = model;
        lastView = v;
        return 1;
    }
    int DrawAttachment(IObjectMesh*, float, float, float, float, float, float) override
    {
        calls.push_back("attachment");
        return 1;
    }
    void End() override { calls.push_back("end"); }
    std::vector<std::string> calls;
    SPreviewModel lastModel;
    SPreviewView lastView;
};

class AnimButtonTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        f.toolkit.SetSkin(kAnimButtonSkin, MakeTextSkin(2, 0).Get());
        ProgramContext().Bind<IModelPreview>(&preview);
    }
    void TearDown() override
    {
        // Unbound first, since the context was given the address of a member of this fixture.
        ProgramContext().Bind<IModelPreview>(nullptr);
        ControlsTest::TearDown();
    }
    TRefPtr<CAnimButton> Make(uint32_t style)
    {
        TRefPtr<CAnimButton> button = TRefPtr<CAnimButton>::Adopt(new CAnimButton);
        // The button is returned even when Create refuses, so callers look at made, which the next
        // Make overwrites.
        made = button->Create(kStyleVisible | kStylePopup | style, {10, 10, 110, 110}, dialog.Get(), 12, nullptr);
        return button;
    }
    CRecordingPreview preview;
    bool made = false;
};

} // namespace

TEST_F(AnimButtonTest, RefusedKindsAndTheAnglesItTurnsBy)
{
    for (uint32_t kind : {2u, 3u, 4u, 7u, 9u}) {
        Make(kind);
        EXPECT_FALSE(made) << kind;
    }
    // Kind 3 was refused in the loop above; the extra style bit lets it through.
    Make(3 | kAnimStyleCheckKinds);
    EXPECT_TRUE(made) << "a check box with style 0x1000";
    TRefPtr<CAnimButton> button = Make(0);
    ASSERT_TRUE(made);
    float x, y, z;
    // Spinning: 0.125 radians about x a frame (a tick here).
    button->GetAngles(4, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 0.5f);
    button->SetRotation(10, 0, 0);
    button->GetAngles(1, &x, &y, &z);
    // The rate of 10 is held to half a turn: one tick gives 3.1415925, not 10.
    EXPECT_FLOAT_EQ(x, 3.1415925f);
    TRefPtr<CAnimButton> still = Make(kAnimStyleStill);
    still->SetRotation(10, 0, 0);
    // By tick 7 a spinning button would have turned 7 x 3.1415925, about 22 radians; the still
    // style ignores the tick.
    still->GetAngles(7, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 3.1415925f) << "a fixed half turn";
    EXPECT_NE(button->GetChild(0), nullptr);
    EXPECT_EQ(button->GetChild(0)->GetParentDialog(), button.Get()) << "the overlay belongs to the button";
    EXPECT_EQ(button->GetChild(1), nullptr);
}

TEST_F(AnimButtonTest, KeyedAttachmentsShareBucketsAndComeBack)
{
    TRefPtr<CAnimButton> button = Make(0);
    CCountedMesh mesh;
    // Keys 5 and 277 collide, so the steps below show that entries sharing a bucket are counted,
    // replaced and removed separately.
    EXPECT_EQ(CAnimButton::KeyBucket(5), CAnimButton::KeyBucket(277));
    button->SetKey(5, &mesh, 0, 0, 0, 0, 0, 0);
    button->SetKey(277, &mesh, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(button->GetKeyCount(), 2);
    // One hold of the test and one for each key: 1 + 2 = 3.
    EXPECT_EQ(mesh.refs, 3);
    button->SetKey(5, &mesh, 1, 1, 1, 0, 0, 0);
    EXPECT_EQ(mesh.refs, 3) << "replacing releases the old attachment";
    button->RemoveKey(5);
    button->RemoveKey(277);
    EXPECT_EQ(button->GetKeyCount(), 0);
    EXPECT_EQ(mesh.refs, 1);
    button->SetKey(9, &mesh, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(button->GetKeyCount(), 1);
    button->Draw(0);
    EXPECT_EQ(button->GetKeyDrawn(9), 1);
    EXPECT_EQ(button->GetKeyDrawn(10), 0);
    // The dialog outlives this test's mesh.
    button->RemoveKey(9);
}

TEST_F(AnimButtonTest, DrawsTheModelWithTheLightOfItsLook)
{
    TRefPtr<CAnimButton> button = Make(0);
    CCountedMesh chassis, turret;
    IObjectMesh* meshes[9] = {&chassis, &turret};
    button->SetMeshes(meshes, 3, 8.0f, 1.0f, 2.0f, 0.5f, 0.7f);
    EXPECT_EQ(chassis.refs, 2);
    f.toolkit.SetFrameCounter(2);
    // The look without a light record draws no light.
    button->Draw(0);
    EXPECT_EQ(preview.calls, (std::vector<std::string>{"begin", "model", "end"}));
    EXPECT_EQ(preview.lastModel.chassis, &chassis);
    EXPECT_EQ(preview.lastModel.mounts[0], &turret);
    EXPECT_FLOAT_EQ(preview.lastView.yaw, 0.25f) << "0.125 a frame, two frames";
    EXPECT_FLOAT_EQ(preview.lastView.distance, 8.0f);
    EXPECT_EQ(preview.lastView.variant, 3);
    // With record 4 in the look's part, its first colour lights the model.
    SetRecords(f.toolkit.GetSkin(kAnimButtonSkin), 0, {{4, {0x123456, 0x404040, 1, 2, 3}}});
    // Emptied so that the index below counts from this draw: begin is entry 0 and the light entry
    // 1.
    preview.calls.clear();
    button->Draw(0);
    EXPECT_EQ(preview.calls[1], "light " + std::to_string(0x123456));
    // With no main mesh only the attachments and the overlay are drawn.
    IObjectMesh* none[9] = {};
    // Null meshes make the button drop its holds, taking chassis from 2 back to 1. This also
    // matters for cleaning up, as both meshes are locals that end before the dialog does.
    button->SetMeshes(none, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(chassis.refs, 1);
    preview.calls.clear();
    button->Draw(0);
    EXPECT_EQ(std::count(preview.calls.begin(), preview.calls.end(), "model"), 0);
}
