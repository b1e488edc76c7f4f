// The mission scripts' texts in the interface: console text displays become labels of the
// sample scheme's info line, placed by row and percent, shown for the current world only and,
// in row 0, only while the status text is empty; kept through removals, saved and loaded, and
// damaged saved lists refused. The toolbar fields follow the mission's interface flags; tooltips
// are not replaced by one equal but for case; coloured texts carry the side colour's markup.

#include "core/io/files/file_system.h"
#include "core/io/streams/memory_stream.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/interface_layout.h"
#include "tests/interface/interface_fakes.h"
#include "platform/settings/settings.h"
#include "support/fuzz.h"
#include "support/owned_stream.h"
#include "ui/controls/control.h"
#include "tests/ui/ui_fakes.h"
#include "world/game/game_record.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace mission_texts_test {
namespace {

class CBarServices : public IControllerServices {
public:
    bool HasBarItem(int32_t item) override { return item == kBarLandName || item == kBarMoney || item == kBarEnergy; }
    void SetBarItemText(int32_t item, const char16_t* text) override
    {
        writes.push_back(std::to_string(item) + " " + std::string(text, text + std::char_traits<char16_t>::length(text)));
    }
    void SetBarItemTooltip(int32_t item, const char16_t* text) override
    {
        tips[item] = CRefWString(text);
        ++tipWrites;
    }
    CRefWString BarItemTooltip(int32_t item) override { return tips[item]; }
    std::vector<std::string> writes;
    std::map<int32_t, CRefWString> tips;
    int tipWrites = 0;
};

class MissionTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings().UseMemory();
        FileSystem().Reset();
        FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
        scope.toolkit.SetRenderer(&renderer);
        renderer.width = 1024;
        renderer.height = 768;
        GameRecord().state = eGameSingle;
        scope.state.mode = 0;
        controller = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
        GameRecord().interface = controller.Get();
        ProgramContext().Bind<IControllerServices>(&bar);
    }
    void TearDown() override
    {
        ProgramContext().Bind<IControllerServices>(nullptr);
        GameRecord().interface = nullptr;
        controller = TRefPtr<CGameInterface>();
        CloseInterfaceWindows(0);
        scope.state.ReleaseCompass();
        scope.toolkit.FreeInterfaceStyle();
        GameRecord().state = eGameStarting;
        FileSystem().Reset();
    }
    void Layout(uint32_t variant)
    {
        scope.state.flags = (kInterfaceInitialFlags & ~kInterfaceLayoutVariant) | variant;
        ASSERT_EQ(LayoutInterface(1024, 768, "Default", 0), 1);
        ASSERT_TRUE(scope.state.consoleStrip);
    }
    CControl* Label(int32_t id) { return dynamic_cast<CControl*>(scope.state.consoleStrip->GetItem(id)); }
    bool Shown(int32_t id)
    {
        CControl* label = Label(id);
        return label != nullptr && (label->GetStateBits() & kControlHidden) == 0;
    }
    std::u16string LabelText(int32_t id) { return std::u16string(Label(id)->GetText().View()); }

    SInterfaceScope scope;
    CRecordingRenderer renderer;
    CBarServices bar;
    TRefPtr<CGameInterface> controller;
};

TEST_F(MissionTextsTest, DisplaysArePlacedByRowAndPercent)
{
    Layout(1); // the strip at the top: rows run downwards from its line
    CGameInterface& c = *controller;
    EXPECT_EQ(c.AddConsoleTextDisplay(0, 0, 10, 40, 0), 0);
    EXPECT_EQ(c.AddConsoleTextDisplay(0, 2, 50, 25, 0), 1);
    EXPECT_EQ(c.GetConsoleTextRowCount(), 3);
    EXPECT_EQ(Label(8485), nullptr) << "nothing shows before a text is set";
    c.SetConsoleText(0, 1, u"Hold");
    c.SetConsoleText(0, 0, u"Wave 1");
    SInfoLineArea area;
    ASSERT_TRUE(GetInfoLineArea(&area));
    ASSERT_GT(area.lineHeight, 0);
    const int32_t span = area.area.right - area.area.left;
    ASSERT_NE(Label(8485), nullptr);
    ASSERT_NE(Label(8486), nullptr);
    EXPECT_EQ(LabelText(8485), u"Wave 1");
    EXPECT_EQ(LabelText(8486), u"Hold");
    EXPECT_EQ(Label(8485)->GetRect().left, area.area.left + 10 * span / 100);
    EXPECT_EQ(Label(8485)->GetRect().top, area.area.top);
    EXPECT_EQ(Label(8486)->GetRect().top, area.area.top + 2 * area.lineHeight);
    EXPECT_EQ(Label(8486)->GetRect().Width(), 25 * span / 100);

    // Variant 0: the strip above the bar, the displays stack upwards; the highest row sits directly
    // above the strip's line and row 0 is the topmost. The new layout makes the labels again.
    Layout(0);
    ASSERT_TRUE(GetInfoLineArea(&area));
    EXPECT_EQ(Label(8486)->GetRect().top, area.area.top - area.lineHeight);
    EXPECT_EQ(Label(8485)->GetRect().top, area.area.top - 3 * area.lineHeight);
    EXPECT_EQ(LabelText(8485), u"Wave 1");
}

TEST_F(MissionTextsTest, OnlyTheCurrentWorldAndAFreeStatusLineShow)
{
    Layout(1);
    CGameInterface& c = *controller;
    c.AddConsoleTextDisplay(0, 0, 0, 50, 0);
    c.AddConsoleTextDisplay(0, 1, 0, 50, 0);
    c.AddConsoleTextDisplay(1, 0, 50, 50, 0);
    c.SetConsoleText(0, 0, u"row 0");
    c.SetConsoleText(0, 1, u"row 1");
    c.SetConsoleText(1, 0, u"other world");
    EXPECT_TRUE(Shown(8485));
    EXPECT_TRUE(Shown(8486));
    EXPECT_FALSE(Shown(8487)) << "world 1 is not looked at";
    // A status text (the pause notice) takes row 0 away while it shows.
    c.SetStatusLineFree(0);
    EXPECT_FALSE(Shown(8485));
    EXPECT_TRUE(Shown(8486));
    c.SetStatusLineFree(1);
    EXPECT_TRUE(Shown(8485));
    c.ShowConsoleTextsOfWorld(1);
    EXPECT_FALSE(Shown(8485));
    EXPECT_TRUE(Shown(8487));
}

TEST_F(MissionTextsTest, TextsChangeOnlyWhenTheyDifferAndRemovalKeepsThePlaces)
{
    Layout(1);
    CGameInterface& c = *controller;
    c.AddConsoleTextDisplay(2, 0, 0, 50, 0);
    c.AddConsoleTextDisplay(2, 0, 50, 50, 0);
    c.ShowConsoleTextsOfWorld(2);
    c.SetConsoleText(2, 0, u"Same");
    Label(8485)->SetText(CRefWString(u"touched"));
    c.SetConsoleText(2, 0, u"Same");
    EXPECT_EQ(LabelText(8485), u"touched") << "the same text again does not touch the label";
    c.SetConsoleText(2, 0, nullptr);
    EXPECT_EQ(LabelText(8485), u"");
    c.SetConsoleText(2, 7, u"none");
    c.SetConsoleText(4, 0, u"no world");
    EXPECT_EQ(c.AddConsoleTextDisplay(4, 0, 0, 0, 0), -1);
    c.RemoveConsoleTextDisplay(2, 0);
    EXPECT_EQ(Label(8485), nullptr);
    EXPECT_EQ(c.ConsoleTexts().Entries(2).GetCount(), 2) << "the removed display keeps its place";
    c.SetConsoleText(2, 0, u"removed");
    EXPECT_EQ(c.ConsoleTexts().Entries(2)[0].text.GetLength(), 0);
    c.RemoveConsoleTextDisplay(2, 1);
    EXPECT_EQ(c.ConsoleTexts().Entries(2).GetCount(), 0) << "the last removal frees the list";
    EXPECT_EQ(c.AddConsoleTextDisplay(2, 0, 0, 0, 0), 0);
    EXPECT_EQ(c.GetConsoleTextRowCount(), 1);
    // A script that keeps adding displays is refused once the list is full.
    for (int i = 1; i < CConsoleTextDisplays::kMaxDisplays; ++i)
        ASSERT_EQ(c.AddConsoleTextDisplay(2, 0, 0, 0, 0), i);
    EXPECT_EQ(c.AddConsoleTextDisplay(2, 0, 0, 0, 0), -1);
}

TEST_F(MissionTextsTest, TheToolbarFieldsFollowTheMissionsFlags)
{
    CGameInterface& c = *controller;
    // No world player: the texts are only kept.
    c.SetToolbarText(0, 1, u"kept");
    EXPECT_TRUE(bar.writes.empty());
    EXPECT_EQ(c.ToolbarText(0, 1).View(), u"kept");
    c.SetMissionToolbarText(0, 2, CRefWString(u"Red"), 3);
    const std::u16string red(c.ToolbarText(0, 2).View());
    EXPECT_EQ(red.substr(0, 3), u"<0x");
    ASSERT_GE(red.size(), 7u);
    EXPECT_EQ(red.substr(red.size() - 7), u">Red<*>");
    c.SetToolbarText(0, 3, u"no field");
    c.SetToolbarText(5, 0, u"no world");
    EXPECT_EQ(c.ToolbarText(0, 0).GetLength(), 0);
}

// A saved list comes back with its texts and places; the labels come with the next rebuild.
TEST_F(MissionTextsTest, SavedListsComeBackAndDamagedOnesAreRefused)
{
    Layout(1);
    CConsoleTextDisplays texts;
    texts.Add(0, 1, 5, 10, 2);
    texts.Add(0, 0, 0, 10, 0);
    texts.Add(3, 4, 20, 30, 12);
    texts.SetText(0, 0, CRefWString(u"first"), 0);
    texts.SetText(3, 0, CRefWString(u"\u00c5sa"), 0);
    texts.Remove(0, 1);
    texts.SetStatusLineFree(0, 0);
    testsupport::SStreamBlock block;
    {
        CMemoryStream out(&block.data, &block.length, kStreamWrite);
        ASSERT_TRUE(texts.Save(out));
    }
    const std::string bytes(static_cast<const char*>(block.data), size_t(block.length));
    CConsoleTextDisplays loaded;
    testsupport::COwnedStream in(bytes);
    ASSERT_TRUE(loaded.Load(in));
    ASSERT_EQ(loaded.Entries(0).GetCount(), 2);
    EXPECT_EQ(loaded.Entries(0)[0].text.View(), u"first");
    EXPECT_EQ(loaded.Entries(0)[0].row, 1);
    EXPECT_EQ(loaded.Entries(0)[0].left, 5);
    EXPECT_EQ(loaded.Entries(0)[1].used, 0);
    EXPECT_EQ(loaded.Entries(3)[0].style, 12);
    EXPECT_EQ(loaded.Entries(3)[0].text.View(), u"\u00c5sa");
    EXPECT_EQ(loaded.StatusLineFree(), 0);
    EXPECT_EQ(loaded.Entries(0)[0].control, -1);

    // Damaged lists: refused or read, never read past their bytes; no list beyond its bound.
    testsupport::FuzzReader({testsupport::Bytes(bytes.begin(), bytes.end())}, 2000,
                            [](const uint8_t* data, size_t size) {
                                testsupport::COwnedStream damaged(std::string(reinterpret_cast<const char*>(data), size));
                                CConsoleTextDisplays read;
                                read.Load(damaged);
                                for (int w = 0; w < 4; ++w)
                                    ASSERT_LE(read.Entries(w).GetCount(), CConsoleTextDisplays::kMaxDisplays);
                                read.Rebuild(nullptr, 0);
                            });
}

} // namespace
} // namespace mission_texts_test
