// The interface's answers to the campaign built-ins: views by number (-1 the current one), the
// world a view shows, the cameras they look through, and the interface flags.
#include "interface/campaign_views.h"
#include "interface/layout/interface_mode.h"
#include "tests/interface/viewport_fixture.h"

#include <gtest/gtest.h>

namespace {

using interfacetest::SViewportScope;

TEST(CampaignViewsTest, ViewsByNumberAndTheirCameras)
{
    SViewportScope scope;
    scope.state.flags = kInterfaceSideViews;
    scope.AddWorld(0);
    scope.AddWorld(2);
    scope.MakeController();
    SetInterfaceMode(1, 0);
    CInterfaceCampaignViews views;

    EXPECT_EQ(views.CurrentView(), 0);
    for (int view : {-1, 0, 1, 2})
        EXPECT_TRUE(views.ViewExists(view)) << view;
    for (int view : {-2, 3, 99})
        EXPECT_FALSE(views.ViewExists(view)) << view;

    EXPECT_TRUE(views.ShowWorldInView(2, 1));
    EXPECT_EQ(GetViewport(1)->CurrentWorldIndex(), 2);
    EXPECT_FALSE(views.ShowWorldInView(2, 3)) << "no such view";

    // The camera of view 1 moves; negative values keep its own.
    CCamera* camera = Cameras().ViewCamera(1);
    ASSERT_NE(camera, nullptr);
    const float distance = camera->distance;
    views.SetCamera(1, 300.0f, 400.0f, -1.0f, 1.0f, -1.0f);
    EXPECT_FLOAT_EQ(camera->x, 300.0f);
    EXPECT_FLOAT_EQ(camera->y, 400.0f);
    EXPECT_FLOAT_EQ(camera->distance, distance);

    // Saved and restored through the view's backup.
    views.SaveCamera(1);
    views.SetCamera(1, 10.0f, 20.0f, -1.0f, -1.0f, -1.0f);
    views.RestoreCamera(1);
    EXPECT_FLOAT_EQ(Cameras().ViewCamera(1)->x, 300.0f);

    views.SnapCamera(1);
    EXPECT_EQ(camera->snapHeight, 1);
    views.MoveCamera(1, 20, 50.0f, 60.0f, -1.0f, -1.0f, -1.0f, true);
    EXPECT_EQ(camera->smoothing, 1);
}

TEST(CampaignViewsTest, FlagsWithoutViews)
{
    SViewportScope scope;
    CInterfaceCampaignViews views;
    EXPECT_EQ(views.CurrentView(), -1);
    EXPECT_FALSE(views.ViewExists(-1));
    EXPECT_FALSE(views.ShowWorldInView(0, -1));
    views.SetCamera(-1, 1, 2, 3, 4, 5); // nothing to move, nothing breaks
    const uint32_t before = scope.state.flags;
    views.SetInterfaceFlags(1u << 23, true);
    EXPECT_EQ(scope.state.flags, before | (1u << 23));
    views.SetInterfaceFlags(1u << 23, false);
    EXPECT_EQ(scope.state.flags, before);
}

// Laying the interface out after a change of the part mask applies the mask: a panel it hides
// is no longer shown, and shows again once the mask lets it.
TEST(CampaignViewsTest, LayingTheInterfaceOutAppliesThePartMask)
{
    SViewportScope scope;
    scope.state.flags = kInterfacePanelShown | kInterfaceListShown;
    CInterfaceCampaignViews views;
    scope.host.hideMask = 0x1000000; // the list
    views.LayoutInterface();
    EXPECT_EQ(scope.state.flags & (kInterfacePanelShown | kInterfaceListShown), kInterfacePanelShown);
    scope.host.hideMask = 0;
    views.LayoutInterface();
    EXPECT_EQ(scope.state.flags & (kInterfacePanelShown | kInterfaceListShown),
              kInterfacePanelShown | kInterfaceListShown);
}

} // namespace
