// Docking of the mini-map, the information panel and the list panel in a game: whatever sequence
// of show and hide requests comes (generated, with frames of sliding between them, requests
// arriving while windows move), once the slides end the windows shown are those the flags want,
// the panel lies beside the map exactly while the map is shown, and the bar's buttons show the
// flags. Then the interface window procedure's own commands: the bar's map and panel buttons.

#include "interface/layout/panel_docking.h"

#include "interface/front_end/interface_window_proc.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_bar.h"
#include "interface/layout/interface_layout.h"
#include "tests/interface/layout/layout_fixture.h"
#include "ui/controls/button.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The layout tests' interface with the bar's map and panel buttons.
struct SDockingFixture : layouttest::SLayoutFixture {
    SDockingFixture()
    {
        layouttest::AddSkin(scope.toolkit, 27, 20, 0, 0, 1, 1);
        layouttest::AddSkin(scope.toolkit, 28, 20, 0, 0, 1, 1);
        scope.state.mode = 0;
        scope.state.currentViewport = 0;
    }
    ~SDockingFixture() { CloseInterfaceWindows(0); }
};

bool Visible(const TRefPtr<CDialog>& w) { return w && (w->GetStyle() & kDialogVisible) != 0; }
bool Moving(const TRefPtr<CDialog>& w) { return w && w->GetPhase() != 0; }

void Frame()
{
    ++InterfaceState().frameCounter;
    Toolkit().SendTimerToTopWindows();
}

// Frames until no docked window slides; false when they never come to rest.
bool Settle()
{
    const SInterfaceState& s = InterfaceState();
    for (int frame = 0; frame < 1000; ++frame) {
        if (!Moving(s.miniMap) && !Moving(s.infoPanel) && !Moving(s.listPanel))
            return true;
        Frame();
    }
    return false;
}

// What must hold once the windows rest; empty when it does.
std::string Disagreement()
{
    const SInterfaceState& s = InterfaceState();
    std::string out;
    if (Visible(s.miniMap) != s.Has(kInterfaceMapShown))
        out += " map visible " + std::to_string(Visible(s.miniMap));
    if (Visible(s.infoPanel) != s.Has(kInterfacePanelShown))
        out += " panel visible " + std::to_string(Visible(s.infoPanel));
    if (s.listPanel && Visible(s.listPanel) != (s.Has(kInterfacePanelShown) && s.Has(kInterfaceListShown)))
        out += " list visible " + std::to_string(Visible(s.listPanel));
    if (Visible(s.infoPanel) && s.Has(kInterfacePanelBesideMap) != Visible(s.miniMap))
        out += " panel beside the map " + std::to_string(s.Has(kInterfacePanelBesideMap));
    return out;
}

TEST(PanelDocking, AnySequenceOfRequestsEndsWithTheWindowsTheFlagsWant)
{
    struct SCase {
        const char* name;
        uint32_t flags;
        uint32_t hideMask;
    } const cases[] = {
        {"bar at the bottom, with the list", 1 | kInterfaceBarAtBottom, 0},
        {"bar at the top, mirrored, the list hidden by the mission", kInterfaceMirrored, 0x1000000},
    };
    for (const SCase& c : cases)
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SDockingFixture f;
            f.scope.host.hideMask = c.hideMask;
            std::mt19937 random(seed);
            // Any starting state the options may give.
            f.scope.state.flags = c.flags | (random() % 2 ? kInterfaceMapShown : 0u) |
                                  (random() % 2 ? kInterfacePanelShown | kInterfaceListShown : 0u);
            if (f.scope.state.Has(kInterfaceMapShown))
                f.scope.state.flags |= kInterfacePanelBesideMap;
            ASSERT_EQ(BuildInterfaceWindows(), 1) << c.name;
            ASSERT_TRUE(Settle()) << c.name;
            std::string steps;
            for (int request = 0; request < 12; ++request) {
                const int show = int(random() % 2);
                if (random() % 2 != 0) {
                    ShowInterfaceMapWindow(show);
                    steps += show ? " map+" : " map-";
                } else {
                    ShowInterfacePanelWindow(show);
                    steps += show ? " panel+" : " panel-";
                }
                for (int frames = int(random() % 12); frames > 0; --frames)
                    Frame();
            }
            ASSERT_TRUE(Settle()) << c.name << ", seed " << seed << ":" << steps;
            EXPECT_EQ(Disagreement(), "") << c.name << ", seed " << seed << ":" << steps;
            const SInterfaceState& s = f.scope.state;
            const auto checked = [](int32_t item) {
                auto* button = dynamic_cast<CButton*>(InterfaceState().bar->GetItem(item));
                return button != nullptr && button->IsChecked() != 0;
            };
            EXPECT_EQ(checked(BarItem::Map), s.Has(kInterfaceMapShown)) << c.name << ", seed " << seed;
            EXPECT_EQ(checked(BarItem::Panel), s.Has(kInterfacePanelShown)) << c.name << ", seed " << seed;
        }
}

// Hiding the map while the panel lies beside it: both slide out, the panel is made again at the
// screen's edge and slides back in.
TEST(PanelDocking, TheMapHiddenBesideThePanelBringsThePanelBackAtTheEdge)
{
    SDockingFixture f;
    f.scope.state.flags = 1 | kInterfaceBarAtBottom | kInterfaceMapShown | kInterfacePanelShown |
                          kInterfaceListShown | kInterfacePanelBesideMap;
    ASSERT_EQ(BuildInterfaceWindows(), 1);
    ASSERT_TRUE(Settle());
    const SInterfaceState& s = f.scope.state;
    const CDialog* before = s.infoPanel.Get();
    const int32_t besideLeft = s.infoPanel->GetRect().left;
    ShowInterfaceMapWindow(0);
    EXPECT_FALSE(Visible(s.infoPanel)) << "the panel slides out with the map";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Disagreement(), "");
    EXPECT_NE(s.infoPanel.Get(), before) << "the panel was made again";
    EXPECT_LT(s.infoPanel->GetRect().left, besideLeft);
}

// The bar's map and panel buttons go through the interface's window procedure; pressed twice
// quickly, the state of the second press holds once the slides end.
TEST(PanelDocking, TheBarsButtonsToggleTheirWindows)
{
    SDockingFixture f;
    f.scope.state.flags = 1 | kInterfaceBarAtBottom | kInterfaceMapShown | kInterfacePanelShown |
                          kInterfaceListShown | kInterfacePanelBesideMap;
    ASSERT_EQ(BuildInterfaceWindows(), 1);
    ASSERT_TRUE(Settle());
    const SInterfaceState& s = f.scope.state;
    CDialog* bar = s.bar.Get();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(InterfaceWindowProc(bar, 0, BarItem::Panel, 0), 1);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(s.Has(kInterfacePanelShown));
    EXPECT_EQ(Disagreement(), "");
    EXPECT_EQ(InterfaceWindowProc(bar, 0, BarItem::Map, 0), 1);
    Frame();
    EXPECT_EQ(InterfaceWindowProc(bar, 0, BarItem::Map, 0), 1);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(s.Has(kInterfaceMapShown));
    EXPECT_EQ(Disagreement(), "");
}

} // namespace
