// The sample data's interface scheme laid out by the program's own code: every file the layout
// file names is found, and the game windows are built at every screen size.

#include "core/io/files/file_system.h"
#include "interface/layout/background_links.h"
#include "interface/layout/interface_layout.h"
#include "interface_fakes.h"
#include "platform/settings/settings.h"
#include "render/textures/texture.h"
#include "ui/ui_fakes.h"
#include "world/game/game_record.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

class SampleInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings().UseMemory();
        FileSystem().Reset();
        FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
        scope.toolkit.SetRenderer(&renderer);
        GameRecord().state = eGameSingle;
    }
    void TearDown() override
    {
        CloseInterfaceWindows(0);
        scope.state.ReleaseCompass();
        scope.toolkit.FreeInterfaceStyle();
        GameRecord().state = eGameStarting;
        FileSystem().Reset();
    }
    SInterfaceScope scope;
    CRecordingRenderer renderer;
};

TEST_F(SampleInterfaceTest, TheDefaultSchemeBuildsTheGameWindows)
{
    for (int width : {640, 1024, 1280}) {
        const int height = width * 3 / 4;
        renderer.width = float(width);
        renderer.height = float(height);
        scope.state.mode = 0;
        scope.state.flags = kInterfaceInitialFlags | kInterfacePanelShown | kInterfaceListShown | kInterfaceMapShown;
        ASSERT_EQ(LayoutInterface(width, height, "Default", 0), 1) << width;
        const SInterfaceState& s = scope.state;
        EXPECT_EQ(scope.host.pointer, "Interface\\CursorsMM.tex");
        EXPECT_EQ(scope.host.panelLights, "Interface\\Default.ild");
        ASSERT_NE(s.compass, nullptr);
        EXPECT_EQ(s.compass->GetFrameCount(), 2u);
        ASSERT_TRUE(s.bar && s.miniMap && s.infoPanel && s.listPanel && s.consoleStrip) << width;
        ASSERT_TRUE(s.verticalDivider && s.horizontalDivider) << width;
        // The bar lies along the bottom edge; the panels stand on it, inside the screen.
        EXPECT_EQ(s.bar->GetRect().bottom, height);
        EXPECT_EQ(s.bar->GetRect().Width(), width);
        for (const CDialog* panel : {s.miniMap.Get(), s.infoPanel.Get(), s.listPanel.Get()}) {
            EXPECT_EQ(panel->GetRect().bottom, s.bar->GetRect().top) << width;
            EXPECT_GT(panel->GetRect().Height(), 0) << width;
        }
        EXPECT_EQ(s.listPanel->GetRect().right, width);
        EXPECT_EQ(s.miniMap->GetRect().Width(), (width >= 1280 ? 256 : 128) + 8) << width;
        EXPECT_GT(s.consoleStrip->GetRect().Height(), 0) << "a line of the console font";
        // The strip's clock, wind and message line: a fifth, a fifth and three fifths of the
        // width, one line high; the controller and the console write into them.
        const SUiRect strip = s.consoleStrip->GetClientRect();
        int32_t left = strip.left;
        for (const auto& [id, fifths] : {std::pair{8482, 1}, std::pair{8483, 1}, std::pair{8484, 3}}) {
            const CUIElement* text = s.consoleStrip->GetItem(id);
            ASSERT_NE(text, nullptr) << id;
            EXPECT_EQ(text->GetRect().left, left) << id;
            EXPECT_EQ(text->GetRect().Width(), fifths * width / 5) << id;
            EXPECT_EQ(text->GetRect().top, strip.top) << id;
            left += fifths * width / 5;
        }
        s.consoleStrip->SetItemText(8484, u"Unit ready");
        CRefWString shown;
        s.consoleStrip->GetItemText(8484, &shown);
        EXPECT_EQ(shown.View(), u"Unit ready");
    }
}

TEST_F(SampleInterfaceTest, SharedBackgroundsLinkToOnePicture)
{
    CBackgroundLinks links;
    CRefString link;
    ASSERT_EQ(links.LookupById(3, &link), 1);
    EXPECT_STREQ(link.GetText(), "Interface\\Bkg0001.tex");
    EXPECT_NE(FileSystem().FindFile(link.GetText(), nullptr), nullptr);
    EXPECT_EQ(links.LookupById(1, &link), 0) << "the picture itself has no link";
}

} // namespace
