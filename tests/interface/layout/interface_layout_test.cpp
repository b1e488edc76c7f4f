// The layout pass: golden window rectangles for a table of screen sizes, variants, mirroring and
// hide masks over a small skin table built in code, and the reading of the layout file.

#include "interface/layout/interface_layout.h"

#include "interface/controller/texts/bar_text_services.h"
#include "ui/text/attached_text.h"
#include "ui/controls/control.h"

#include "core/io/streams/file_stream.h"
#include "tests/interface/interface_fakes.h"
#include "tests/interface/layout/layout_fixture.h"
#include "platform/settings/settings.h"
#include "ui/style_fixture.h"
#include "ui/ui_fakes.h"
#include "world/game/game_record.h"

#include <gtest/gtest.h>

namespace {

using layouttest::AddSkin;
using layouttest::SLayoutFixture;

// A missing window answers with the same four -1 values as kNone, so a window the mission hides is
// compared like one that exists, without a null access.
SUiRect RectOf(const TRefPtr<CDialog>& window) { return window ? window->GetRect() : SUiRect{-1, -1, -1, -1}; }

// One row is a full input to the window build and the rectangles expected from it. The mode,
// flags, hide mask and skin scale go in; the six rectangles come out, each as left, top, right,
// bottom.
struct SLayoutCase {
    const char* name;
    int32_t mode;
    uint32_t flags;
    uint32_t hideMask;
    float scale;
    SUiRect bar, map, panel, list, vertical, horizontal;
};

// Expected where the build must leave the window pointer empty. It has to equal what RectOf gives
// for null.
constexpr SUiRect kNone{-1, -1, -1, -1};
// The panel, the list and the map are wanted; the hide mask can still take each of them away.
constexpr uint32_t kAllShown = kInterfacePanelShown | kInterfaceListShown | kInterfaceMapShown;

// All rows use a 640 x 480 screen. In the first, skin 23 gives the bar 24 pixels, so its top is
// 480 - 24 = 456, and map, panel and list end there. The map is 128 + 8 = 136 wide; at scale 2 it
// is 256 + 8 = 264. The dividers cross at half the panel's top: 398 / 2 = 199, so the horizontal
// one spans 196 to 202 and the vertical one runs from 199 - 240 = -41 to 439. With bar, map and
// panel hidden they centre on 480 / 2 = 240, and the list rests on the screen's bottom edge.
const SLayoutCase kCases[] = {
    {"game, bar at the bottom, variant 1",
     0,
     1 | kInterfaceBarAtBottom | kAllShown | kInterfaceSideViews,
     0,
     1.0f,
     {0, 456, 640, 480},
     {0, 304, 136, 456},
     {-4, 398, 486, 456},
     {466, 308, 640, 456},
     {307, -41, 313, 439},
     {313, 196, 526, 202}},
    {"game, bar at the top, mirrored, panel beside the map, list hidden by the mission",
     0,
     kInterfaceMirrored | kAllShown | kInterfacePanelBesideMap,
     0x1000000,
     1.0f,
     {0, 0, 640, 24},
     {0, 328, 136, 480},
     {132, 422, 646, 480},
     kNone,
     {210, 240, 216, 720},
     {-3, 477, 210, 483}},
    {"game, map hidden: it waits at the bottom edge",
     0,
     1 | kInterfaceBarAtBottom | kInterfacePanelShown,
     0,
     1.0f,
     {0, 456, 640, 480},
     {0, 456, 136, 608},
     {-4, 398, 646, 456},
     {466, 456, 640, 604},
     {307, -41, 313, 439},
     {313, 196, 526, 202}},
    {"game, scale 2: a map base of 256",
     0,
     1 | kInterfaceBarAtBottom | kAllShown,
     0,
     2.0f,
     {0, 456, 640, 480},
     {0, 176, 264, 456},
     {-4, 392, 486, 456},
     {466, 308, 640, 456},
     {307, -44, 313, 436},
     {313, 193, 526, 199}},
    {"game, the mission hides bar, map and panel",
     0,
     kAllShown,
     0x40 | 0x4000000 | 0x2000000,
     1.0f,
     kNone,
     kNone,
     kNone,
     {466, 332, 640, 480},
     {307, 0, 313, 480},
     {313, 237, 526, 243}},
    {"editor, variant 1, list beside the panel",
     kInterfaceModeEditor,
     1 | kInterfaceBarAtBottom | kAllShown | kInterfaceListBesidePanel,
     0,
     1.0f,
     {0, 456, 640, 480},
     {0, 304, 136, 456},
     {132, 332, 644, 456},
     {538, -20, 640, 342},
     {355, -74, 361, 406},
     {361, 163, 574, 169}},
};

// Builds the windows once per row and compares six rectangles. The console strip must exist in
// each row, including the editor's and the one where the mission hides bar, map and panel.
TEST(InterfaceLayoutTest, WindowsLieAtTheirRectangles)
{
    for (const SLayoutCase& c : kCases) {
        // A new fixture per row, so that no window, flag or scale of the row before reaches this
        // one. Mode, flags and hide mask must be set before the build, which reads them.
        SLayoutFixture f(c.scale);
        f.scope.state.mode = c.mode;
        f.scope.state.flags = c.flags;
        f.scope.host.hideMask = c.hideMask;
        ASSERT_EQ(BuildInterfaceWindows(), 1) << c.name;
        const SInterfaceState& s = f.scope.state;
        EXPECT_EQ(RectOf(s.bar), c.bar) << c.name;
        EXPECT_EQ(RectOf(s.miniMap), c.map) << c.name;
        EXPECT_EQ(RectOf(s.infoPanel), c.panel) << c.name;
        EXPECT_EQ(RectOf(s.listPanel), c.list) << c.name;
        EXPECT_EQ(RectOf(s.verticalDivider), c.vertical) << c.name;
        EXPECT_EQ(RectOf(s.horizontalDivider), c.horizontal) << c.name;
        ASSERT_TRUE(s.consoleStrip) << c.name;
        // The strip took the focus as a modal window; the sequence removes it again.
        EXPECT_EQ(f.scope.toolkit.GetFocusElement(), nullptr) << c.name;
    }
}

// The same flags as the table's hidden map row, so the map and the list wait at the bar's top,
// 456. The panel is 58 high and shown at 456 - 58 = 398; its hidden place is 456.
TEST(InterfaceLayoutTest, SidePanelsSlideBetweenTheirPlaces)
{
    SLayoutFixture f;
    f.scope.state.flags = 1 | kInterfaceBarAtBottom | kInterfacePanelShown;
    ASSERT_EQ(BuildInterfaceWindows(), 1);
    const SInterfaceState& s = f.scope.state;
    EXPECT_EQ(s.infoPanel->GetShownPosition(), 398);
    EXPECT_EQ(s.infoPanel->GetHiddenPosition(), 456);
    // The map's window now lies at 456 to 608, yet its shown position and its visible rectangle
    // already give the place it would slide to: 456 - 152 = 304.
    EXPECT_EQ(s.miniMap->GetShownPosition(), 304);
    EXPECT_EQ(s.miniMap->GetVisibleRect().top, 304);
    EXPECT_EQ(s.listPanel->GetHiddenPosition(), 456);
}

// The build passes the flag on to the two side views only. Entry 0 of the recording host must hold
// -1, neither shown nor hidden, whichever way the flag stands.
TEST(InterfaceLayoutTest, SideViewsFollowTheirFlag)
{
    for (bool on : {false, true}) {
        SLayoutFixture f;
        f.scope.state.flags = 1 | (on ? kInterfaceSideViews : 0u);
        ASSERT_EQ(BuildInterfaceWindows(), 1);
        EXPECT_EQ(f.scope.host.visible[0], -1);
        EXPECT_EQ(f.scope.host.visible[1], on ? 1 : 0);
        EXPECT_EQ(f.scope.host.visible[2], on ? 1 : 0);
    }
}

// The windows are made in the order map, panel, strip, so a refused panel leaves the map standing
// and the strip unmade. A result of 0 therefore does not mean that there are no windows.
TEST(InterfaceLayoutTest, APanelThatCannotBeMadeEndsTheSequence)
{
    SLayoutFixture f;
    f.scope.host.refusePanels = true;
    EXPECT_EQ(BuildInterfaceWindows(), 0);
    EXPECT_TRUE(f.scope.state.miniMap) << "windows built before the failure stay";
    EXPECT_FALSE(f.scope.state.consoleStrip);
}

// Follows the lookup of the list button through the skin table: record 168 first, then record 8,
// then the button record they name, whose size gives the spacing.
TEST(InterfaceLayoutTest, ListButtonSpacing)
{
    SLayoutFixture f;
    // The fixture has no record 168 yet, so record 8 names button 40, which is 30 wide, and the
    // spacing is 50. Button 41 is 36 wide and just as high, and gives 60: the same ratio of 5 to
    // 3.
    EXPECT_EQ(GetListButtonSpacing(), 50);
    // A list top piece (168) that names a button of its own wins; one that names none, or names
    // a record the table lacks, leaves the button its fallback (8) names.
    struct SCase {
        const char* what;
        std::vector<int32_t> words;
        int32_t spacing;
    };
    // The third word carries tag 2 in its high half, and the word after it is the number of the
    // button's record. The last word needs its cast, since 0xFFFF0000 does not fit an int32_t and
    // braces refuse a narrowing constant.
    const SCase cases[] = {
        {"names record 41", {-1, 0, (2 << 16) | 1, 41, int32_t(0xFFFF0000)}, 60},
        {"names none", {}, 50},
        {"names a missing record", {-1, 0, (2 << 16) | 1, 900, int32_t(0xFFFF0000)}, 50},
    };
    // Record 41 must exist before the loop, or the first case would fall back to button 40 like
    // the third, whose record 900 is never added.
    AddSkin(f.scope.toolkit, 41, 36, 28, 0, 1, 1);
    for (const SCase& c : cases) {
        // Each pass puts a new record 168 in place of the last one, so the words of one case do
        // not carry over to the next.
        AddSkin(f.scope.toolkit, 168, 0, 0, 2, 8, 4, c.words);
        EXPECT_EQ(GetListButtonSpacing(), c.spacing) << c.what;
    }
    // With 168 gone the lookup is back at record 8, which still names 40. Removing 40 too leaves
    // nothing to measure, and the answer is 0 rather than a failure.
    f.scope.toolkit.SetSkin(168, nullptr);
    f.scope.toolkit.SetSkin(40, nullptr);
    EXPECT_EQ(GetListButtonSpacing(), 0) << "no list button record";
    // Numbers outside the table give null, so a caller may pass on a number read from skin data
    // but must test the result.
    EXPECT_EQ(GetSkinRecord(-1), nullptr);
    EXPECT_EQ(GetSkinRecord(1000), nullptr);
}

// The options are always stored in the flags, but windows are built only while a game runs. The
// same function is called in both states to show the difference.
TEST(InterfaceLayoutTest, OptionsOutsideAGameOnlyChangeTheFlags)
{
    SLayoutFixture f;
    // Has to follow the fixture, whose constructor puts the game record into the single game
    // state.
    GameRecord().state = eGameFrontEnd;
    f.scope.state.flags = kInterfaceInitialFlags;
    SetInterfaceLayoutOptions(0, 2, 1);
    // The low four bits are replaced as a whole and not merged, so an earlier variant cannot mix
    // with the new 2. Flags above them keep their values.
    EXPECT_EQ(f.scope.state.flags, (kInterfaceInitialFlags & ~0xFu) | kInterfaceMirrored | 2);
    EXPECT_FALSE(f.scope.state.bar);
    GameRecord().state = eGameSingle;
    SetInterfaceLayoutOptions(1, 0, 0);
    EXPECT_TRUE(f.scope.state.bar);
    // 480 less the bar's 24 pixels: the first option, now 1, puts the bar at the bottom.
    EXPECT_EQ(f.scope.state.bar->GetRect().top, 456);
}

// The bar holds the land name, money and energy labels the mission leaves it (the editor only the
// land name); the controller's services write their texts and tooltips, and the console strip's
// clock and wind.
TEST(InterfaceLayoutTest, TheBarLabelsAndTheStripTextsTakeTheControllersTexts)
{
    struct SCase {
        const char* name;
        int32_t mode;
        uint32_t hideMask;
        bool landName, money, energy;
    };
    // Each hide mask takes away only the labels it covers. In the editor money and energy are
    // missing although the mask is 0, because the mode alone decides there.
    const SCase cases[] = {
        {"game", 0, 0, true, true, true},
        {"the mission hides the money", 0, 0x80000, true, false, true},
        {"the mission hides the land name and the energy", 0, 0x400 | 0x100000, false, true, false},
        {"the editor", kInterfaceModeEditor, 0, true, false, false},
    };
    for (const SCase& c : cases) {
        SLayoutFixture f;
        f.scope.state.mode = c.mode;
        f.scope.state.flags = 1 | kInterfaceBarAtBottom;
        f.scope.host.hideMask = c.hideMask;
        ASSERT_EQ(BuildInterfaceWindows(), 1) << c.name;
        // The services are given no window. They find the bar and the strip through the shared
        // interface state, so they work on whatever the last build left there.
        CBarTextServices services;
        const struct {
            int32_t item;
            bool present;
        } labels[] = {{kBarLandName, c.landName}, {kBarMoney, c.money}, {kBarEnergy, c.energy}};
        for (const auto& label : labels) {
            EXPECT_EQ(services.HasBarItem(label.item), label.present) << c.name << " " << label.item;
            // Also called for labels that were not made: the write must be dropped, and reading
            // the label back then gives an empty text.
            services.SetBarItemText(label.item, u"2500");
            CRefWString text;
            f.scope.state.bar->GetItemText(label.item, &text);
            EXPECT_EQ(std::u16string(text.GetText()), label.present ? u"2500" : u"") << c.name;
        }
        services.SetStripItemText(kStripClock, u"7:30");
        // A null text is allowed and clears the label; it reads back as an empty string.
        services.SetStripItemText(kStripWind, nullptr);
        CRefWString clock, wind;
        f.scope.state.consoleStrip->GetItemText(kStripClock, &clock);
        f.scope.state.consoleStrip->GetItemText(kStripWind, &wind);
        EXPECT_EQ(std::u16string(clock.GetText()), u"7:30") << c.name;
        EXPECT_EQ(std::u16string(wind.GetText()), u"") << c.name;
    }

    // A tooltip replaces the one before; an empty one leaves the label without.
    SLayoutFixture f;
    // Tooltips are drawn with a skin of their own, which is put in the table before any tooltip is
    // made.
    AddSkin(f.scope.toolkit, CAttachedText::kTooltipSkin, 0, 0, 0, 1, 1);
    f.scope.state.mode = 0;
    f.scope.state.flags = 1 | kInterfaceBarAtBottom;
    ASSERT_EQ(BuildInterfaceWindows(), 1);
    CBarTextServices services;
    // The cast gives null both for a missing item and for one that is not a control, so the check
    // after it covers both before the pointer is used.
    auto* money = dynamic_cast<CControl*>(f.scope.state.bar->GetItem(kBarMoney));
    ASSERT_NE(money, nullptr);
    services.SetBarItemTooltip(kBarMoney, u"Gold");
    ASSERT_NE(money->GetAttached(), nullptr);
    EXPECT_EQ(std::u16string(money->GetAttached()->GetText().GetText()), u"Gold");
    services.SetBarItemTooltip(kBarMoney, u"Credits");
    ASSERT_NE(money->GetAttached(), nullptr);
    // The old tooltip is gone (its memory may hold the new one): the text tells them apart.
    EXPECT_EQ(std::u16string(money->GetAttached()->GetText().GetText()), u"Credits");
    services.SetBarItemTooltip(kBarMoney, u"");
    EXPECT_EQ(money->GetAttached(), nullptr);
    services.SetBarItemTooltip(kBarEnergy + 100, u"nowhere"); // no such label: nothing happens
    // Without windows every write is dropped.
    f.scope.state.bar = TRefPtr<CDialog>();
    // The services look the bar up again at each call. Once the state's pointer is empty they
    // report no label, and the write after this passes by simply returning.
    EXPECT_FALSE(services.HasBarItem(kBarMoney));
    services.SetBarItemText(kBarMoney, u"1");
}

// Gives the layout file tests settings held in memory and a file system of their own, so they
// neither read nor change the files and settings of the machine.
class LayoutFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings().UseMemory();
        f.scope.toolkit.SetFileSystem(&files.fs);
    }
    // Closing is checked because a failed write would otherwise look like a missing layout file. A
    // failed ASSERT_EQ leaves only this helper, not the test that called it.
    void WriteText(const char* name, const std::string& text)
    {
        CFileStream out(name, kStreamWrite, &files.fs);
        out.Write(text.data(), static_cast<int>(text.size()));
        ASSERT_EQ(out.Close(), 1);
    }
    SLayoutFixture f;
    SStyleFiles files;
};

TEST_F(LayoutFileTest, BeforeAnyModeOnlyTheSizeIsStored)
{
    f.scope.state.mode = kInterfaceModeNone;
    f.scope.state.flags |= kInterfaceInputOff;
    EXPECT_EQ(LayoutInterface(800, 600, "Test", 0), 1);
    EXPECT_EQ(f.scope.state.screenWidth, 800);
    EXPECT_FALSE(f.scope.state.Has(kInterfaceInputOff));
    EXPECT_EQ(f.scope.host.panelLights, "<none>") << "no file was read";
}

TEST_F(LayoutFileTest, TheFourNamesGoToTheirLoaders)
{
    // Comment lines and blank lines do not count, so the names are taken by position: style,
    // pointer, compass, lights. A fifth name has no loader and is passed over.
    WriteText("Interface\\Test.int", "// scheme Test\n\nStyle\n// pointer next\nPointer\nCompass\nLights\nIgnored\n");
    f.scope.state.mode = 0;
    // No build: the files are loaded and no window changes.
    EXPECT_EQ(LayoutInterface(640, 480, "Test", 1), 1);
    // The file holds bare names; the folder and each loader's extension are added around them.
    EXPECT_EQ(f.scope.host.pointer, "Interface\\Pointer.tex");
    EXPECT_EQ(f.scope.host.panelLights, "Interface\\Lights.ild");
    EXPECT_FALSE(f.scope.state.bar);
}

// A missing file is no error: the result is still 1 and the loaders run with empty names. The
// lights loader gets an empty string, while the pointer's path is still put together around the
// empty name, giving "Interface\\.tex".
TEST_F(LayoutFileTest, AMissingLayoutFileLeavesEveryLoaderItsFallback)
{
    // A mode must be set, or the call would return before it looks for the file and the fallbacks
    // would not be reached.
    f.scope.state.mode = 0;
    EXPECT_EQ(LayoutInterface(640, 480, "Nothing", 1), 1);
    EXPECT_EQ(f.scope.host.panelLights, "");
    EXPECT_EQ(f.scope.host.pointer, "Interface\\.tex");
}

} // namespace
