// The transport direction panel on top of a building panel: where it stands docked and undocked,
// a click on a direction orders it and moves the check mark at once (a checked one does nothing,
// the centre has no action), the docking strip slides the panel between its two places, and a
// scheme without the direction skins gives a panel without buttons.
#include "interface/build/build_panel.h"
#include "interface/build/transport_dir_panel.h"
#include "interface/interface_state.h"
#include "interface/panels/latch_button.h"
#include "interface/panels/panel_controller.h"
#include "players/world/world_player.h"
#include "tests/ui/text_fixture.h"
#include "tests/ui/ui_fakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace textfixture;

class CDirectionController : public IPanelController {
public:
    CWorldPlayer* worldPlayer = nullptr;
    bool docked = true;
    std::vector<int32_t> orders;
    bool Exists() override { return true; }
    CWorldPlayer* WorldPlayer() override { return worldPlayer; }
    bool IsTransportPanelDocked() override { return docked; }
    void SetTransportPanelDocked(bool d) override { docked = d; }
    void OrderSetTransportDirection(int32_t direction) override { orders.push_back(direction); }
};

int32_t DummyProc(CDialog*, uint32_t, int32_t, int32_t) { return 1; }

class TransportDirPanel : public ::testing::Test {
protected:
    static constexpr int32_t kCell = 20, kStrip = 12, kBorder = 4;
    void SetUp() override
    {
        m_savedState = InterfaceState().flags;
        InterfaceState().flags &= ~kInterfaceMirrored;
        InterfaceState().screenWidth = 800;
        InterfaceState().screenHeight = 600;
        m_worldPlayer.SetBuildingsTransportDir(3);
        m_controller.worldPlayer = &m_worldPlayer;
        ProgramContext().Bind<IPanelController>(&m_controller);
        f.toolkit.SetSkin(0, MakeSkin(2).Get());
        ASSERT_EQ(m_buildPanel->Create(kDialogVisible | kDialogPixels, {500, 400, 800, 600}, f.toolkit.GetSkin(0)), 1);
        ASSERT_EQ(m_buildPanel->Open(&DummyProc, 0, 0, 0), 1);
    }
    void TearDown() override
    {
        if (m_panel) {
            m_panel->SetSlide(0, 0, 0);
            m_panel->EndDialog(-1);
        }
        m_buildPanel->EndDialog(-1);
        ProgramContext().Bind<IPanelController>(nullptr);
        InterfaceState().flags = m_savedState;
    }
    void InstallDirectionSkins(bool slideTable = true)
    {
        for (int32_t skin = 87; skin <= 95; ++skin) {
            TRefPtr<CSkin> cell = MakeSkin(0, kCell, kCell);
            cell->m_fixedWidth = cell->m_fixedHeight = kCell;
            f.toolkit.SetSkin(skin, cell.Get());
        }
        TRefPtr<CSkin> strip = MakeSkin(0, 40, kStrip);
        strip->m_fixedHeight = kStrip;
        f.toolkit.SetSkin(96, strip.Get());
        f.toolkit.SetSkin(97, MakeSkin(kBorder, 32, 32, slideTable ? std::vector<int32_t>{4, 0, 30, 60, 85, 100}
                                                                 : std::vector<int32_t>{})
                                  .Get());
    }
    void MakePanel()
    {
        m_panel = TRefPtr<CTransportDirPanel>::Adopt(new CTransportDirPanel);
        ASSERT_EQ(m_panel->Create(m_buildPanel.Get(), true), 1);
    }
    // A left click on the button, as the panel passes it on.
    void Click(CButton* button)
    {
        ASSERT_NE(button, nullptr);
        const SUiRect& r = button->GetRect();
        const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        m_panel->OnLeftDown(x, y, 1);
        m_panel->OnLeftUp(x, y, 0);
    }
    std::vector<int32_t> Checked() const
    {
        std::vector<int32_t> checked;
        for (int32_t d = 0; d < 8; ++d)
            if (m_panel->GetDirectionButton(d) != nullptr && m_panel->GetDirectionButton(d)->IsChecked() != 0)
                checked.push_back(d);
        return checked;
    }
    // Undocks the panel and docks it again with the strip, watching where it stands.
    void CheckStripSlides();
    // Frames until the slide stands still; false when it does not end.
    bool SlideToTheEnd()
    {
        for (int i = 0; i < 50; ++i) {
            if (m_panel->GetPhase() == 0)
                return true;
            m_panel->OnTimerTick(nullptr, 0, 0, 0);
        }
        return m_panel->GetPhase() == 0;
    }

    STextFixture f;
    uint32_t m_savedState = 0;
    CWorldPlayer m_worldPlayer;
    CDirectionController m_controller;
    TRefPtr<CDialog> m_buildPanel = TRefPtr<CDialog>::Adopt(new CDialog);
    TRefPtr<CTransportDirPanel> m_panel;
};

TEST_F(TransportDirPanel, ADirectionClickOrdersItAndMovesTheCheckAtOnce)
{
    InstallDirectionSkins();
    MakePanel();
    // Three cells wide and high under the strip, in the frame; the frames meet over the building
    // panel's top edge at its right.
    const SUiRect& r = m_panel->GetRect();
    EXPECT_EQ(r.Width(), 3 * kCell + 2 * kBorder);
    EXPECT_EQ(r.Height(), 3 * kCell + kStrip + 2 * kBorder);
    const SUiRect& panel = m_buildPanel->GetRect();
    EXPECT_EQ(r.right, panel.right);
    EXPECT_EQ(r.bottom, panel.top + kBorder);
    // The grid: north at the top middle, then clockwise; the strip above it.
    const SUiRect& north = m_panel->GetDirectionButton(0)->GetRect();
    const SUiRect& east = m_panel->GetDirectionButton(2)->GetRect();
    const SUiRect& southWest = m_panel->GetDirectionButton(5)->GetRect();
    EXPECT_EQ(north.left, r.left + kBorder + kCell);
    EXPECT_EQ(north.top, r.top + kBorder + kStrip);
    EXPECT_EQ(east.left, r.left + kBorder + 2 * kCell);
    EXPECT_EQ(east.top, north.top + kCell);
    EXPECT_EQ(southWest.left, r.left + kBorder);
    EXPECT_EQ(southWest.top, north.top + 2 * kCell);
    EXPECT_EQ(Checked(), std::vector<int32_t>{3}) << "the world player's direction";

    Click(m_panel->GetDirectionButton(5));
    EXPECT_EQ(m_controller.orders, std::vector<int32_t>{5});
    EXPECT_EQ(Checked(), std::vector<int32_t>{5}) << "before the order is carried out";

    // The checked one does nothing; the centre has no action.
    Click(m_panel->GetDirectionButton(5));
    EXPECT_EQ(m_controller.orders.size(), 1u);
    EXPECT_EQ(Checked(), std::vector<int32_t>{5});
    Click(dynamic_cast<CButton*>(m_panel->GetItem(CTransportDirPanel::kCentreId)));
    EXPECT_EQ(m_controller.orders.size(), 1u);

    // A script turned the direction: the next look shows it.
    m_worldPlayer.SetBuildingsTransportDir(7);
    m_panel->SetDirection(-1);
    EXPECT_EQ(Checked(), std::vector<int32_t>{7});
}

// Both with the frame's slide table and without one (a tenth of the way each frame): the strip
// slides the panel down and up again.
TEST_F(TransportDirPanel, TheStripSlidesThePanelBetweenItsTwoPlaces)
{
    for (bool slideTable : {true, false}) {
        SCOPED_TRACE(slideTable ? "slide table" : "no slide table");
        m_controller.docked = true;
        if (m_panel) {
            m_panel->SetSlide(0, 0, 0);
            m_panel->EndDialog(-1);
        }
        InstallDirectionSkins(slideTable);
        CheckStripSlides();
    }
}

TEST_F(TransportDirPanel, APanelMadeWhileUndockedStandsUndocked)
{
    InstallDirectionSkins();
    m_controller.docked = false;
    MakePanel();
    const SUiRect& panel = m_buildPanel->GetRect();
    EXPECT_EQ(m_panel->GetRect().top, panel.top + kBorder - kStrip - 2 * kBorder);
    EXPECT_EQ(m_panel->GetDockButton()->IsChecked(), 0);
    EXPECT_EQ(m_panel->GetHeight(), kStrip + kBorder);
}

void TransportDirPanel::CheckStripSlides()
{
    MakePanel();
    const int32_t dockedTop = m_panel->GetRect().top;
    const int32_t height = m_panel->GetRect().Height();
    EXPECT_EQ(m_panel->GetHeight(), height - kBorder);
    ASSERT_NE(m_panel->GetDockButton(), nullptr);
    EXPECT_NE(m_panel->GetDockButton()->IsChecked(), 0);

    // Undocked: down until only the strip stands above the building panel.
    Click(m_panel->GetDockButton());
    EXPECT_FALSE(m_controller.docked);
    ASSERT_TRUE(SlideToTheEnd());
    const int32_t undockedTop = dockedTop + height - kStrip - 2 * kBorder;
    EXPECT_EQ(m_panel->GetRect().top, undockedTop);
    EXPECT_EQ(m_panel->GetHeight(), kStrip + kBorder);

    // Docked again: back up the same way.
    Click(m_panel->GetDockButton());
    EXPECT_TRUE(m_controller.docked);
    m_panel->OnTimerTick(nullptr, 0, 0, 0);
    const int32_t between = m_panel->GetRect().top;
    EXPECT_LT(between, undockedTop);
    EXPECT_GT(between, dockedTop);
    ASSERT_TRUE(SlideToTheEnd());
    EXPECT_EQ(m_panel->GetRect().top, dockedTop);
}

TEST_F(TransportDirPanel, WithoutTheDirectionSkinsThePanelHasNoButtons)
{
    MakePanel();
    EXPECT_EQ(m_panel->GetStripHeight(), 0);
    for (int32_t d = 0; d < 8; ++d)
        EXPECT_EQ(m_panel->GetDirectionButton(d), nullptr);
    EXPECT_EQ(m_panel->GetDockButton(), nullptr);
    // Skin 0 stands in for the frame.
    EXPECT_EQ(m_panel->GetRect().Width(), 4);
}

TEST_F(TransportDirPanel, ItFollowsTheBuildingPanelAndEndsWithIt)
{
    InstallDirectionSkins();
    TRefPtr<CBuildPanel> buildPanel = TRefPtr<CBuildPanel>::Adopt(new CBuildPanel);
    ASSERT_EQ(buildPanel->Create({500, 400, 800, 600}, true), 1);
    CTransportDirPanel* direction = buildPanel->GetDirectionPanel();
    ASSERT_NE(direction, nullptr);
    TRefPtr<CTransportDirPanel> held(direction);
    EXPECT_EQ(direction->GetRect().bottom, buildPanel->GetRect().top + kBorder);
    EXPECT_EQ(buildPanel->GetDirectionPanelHeight(), direction->GetRect().Height() - kBorder);

    // The building panel slides down: the direction panel goes with it.
    buildPanel->OffsetBy(0, 150);
    EXPECT_EQ(direction->GetRect().bottom, buildPanel->GetRect().top + kBorder);
    // Hidden and shown with it.
    buildPanel->SetSlide(0, 0, 0);
    buildPanel->ShowWindow(0);
    EXPECT_EQ(direction->GetStyle() & kDialogVisible, 0u);
    buildPanel->ShowWindow(5);
    EXPECT_NE(direction->GetStyle() & kDialogVisible, 0u);

    buildPanel->EndDialog(-1);
    EXPECT_EQ(buildPanel->GetDirectionPanel(), nullptr);
    EXPECT_EQ(direction->IsAlive(), 0) << "ended with the building panel";
}

} // namespace
