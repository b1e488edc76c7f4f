// The tool panel laid out in the editor's panel of the sample interface scheme: at every screen
// size, the smallest included, each page holds all of its controls, its buttons inside the page,
// and the pages take the scheme's tab looks. The object panel's previews show the recent picks.

#include "core/io/files/file_system.h"
#include "core/text/translation.h"
#include "ui/text/attached_text.h"
#include "editor/editor_object_panel.h"
#include "editor/editor_state.h"
#include "interface/layout/interface_layout.h"
#include "platform/settings/settings.h"
#include "tests/interface/interface_fakes.h"
#include "tests/objects/object_fakes.h"
#include "tests/ui/ui_fakes.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/tab_control.h"
#include "world/game/game_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int32_t> Ids(std::initializer_list<std::pair<int32_t, int32_t>> ranges)
{
    std::vector<int32_t> ids;
    for (const auto& [first, last] : ranges)
        for (int32_t id = first; id <= last; ++id)
            ids.push_back(id);
    return ids;
}

// The controls of each page kind, in kind order.
const std::vector<int32_t> kPageControls[PanelPage::kCount] = {
    Ids({{1439, 1440}, {1052, 1053}, {1168, 1168}, {1268, 1269}, {1056, 1056}}),
    Ids({{1072, 1082}, {1236, 1236}, {1097, 1097}, {1057, 1057}}),
    Ids({{1373, 1373}, {1280, 1282}, {1327, 1327}, {1434, 1436}, {1443, 1446}, {1108, 1108}, {1449, 1454}}),
    Ids({{1248, 1248}, {1267, 1267}, {1238, 1238}, {1389, 1389}, {1447, 1448}, {1325, 1326}}),
    Ids({{1209, 1231}, {1239, 1239}, {1316, 1316}, {1324, 1324}}),
    Ids({{1302, 1307}, {1317, 1318}, {1321, 1321}}),
    Ids({{1308, 1310}}),
};

class ToolPanelLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings().UseMemory();
        FileSystem().Reset();
        FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
        // The sample texts: the panel measures the captions as they are shown.
        ASSERT_EQ(LoadLanguageFiles(), 1);
        scope.toolkit.SetRenderer(&renderer);
        GameRecord().state = eGameEditor;
    }
    void TearDown() override
    {
        panel.Destroy();
        CloseInterfaceWindows(0);
        scope.state.ReleaseCompass();
        scope.toolkit.FreeInterfaceStyle();
        ResetEditorState();
        Translations().Clear();
        GameRecord().state = eGameStarting;
        FileSystem().Reset();
    }
    // The editor's windows at that screen size, with the tab control the program puts into the
    // editor's panel.
    CDialog* LayOut(int width, int height)
    {
        renderer.width = float(width);
        renderer.height = float(height);
        scope.state.mode = kInterfaceModeEditor;
        scope.state.flags = kInterfaceInitialFlags | kInterfacePanelShown | kInterfaceMapShown;
        if (LayoutInterface(width, height, "Default", 0) != 1)
            return nullptr;
        CDialog* dialog = scope.state.infoPanel.Get();
        if (dialog == nullptr)
            return nullptr;
        TRefPtr<CTabControl> tabs = TRefPtr<CTabControl>::Adopt(new CTabControl);
        tabs->Create(kInterfaceControlStyle, dialog->GetClientRect(), dialog, kToolPanelTabsId, GetSkinRecord(27));
        return dialog;
    }

    SInterfaceScope scope;
    CRecordingRenderer renderer;
    CEditorObjectPanel panel;
};

TEST_F(ToolPanelLayoutTest, EveryPageHoldsAllItsControlsAtEveryScreenSize)
{
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        CDialog* dialog = LayOut(width, height);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(panel.BuildToolPanel(dialog, SToolPanelState{}), 1);
        ASSERT_EQ(panel.PageCount(), PanelPage::kCount);
        for (int kind = 0; kind < PanelPage::kCount; ++kind) {
            CTabPage* page = panel.Page(kind);
            ASSERT_NE(page, nullptr) << kind;
            EXPECT_EQ(page->GetSkin(), GetSkinRecord(29)) << "the scheme's tab pages";
            const SUiRect area = page->GetClientRect();
            for (const int32_t id : kPageControls[kind]) {
                const CUIElement* control = page->GetItem(id);
                ASSERT_NE(control, nullptr) << "page " << kind << " control " << id;
                if (dynamic_cast<const CButton*>(control) == nullptr)
                    continue;
                const SUiRect r = control->GetRect();
                EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom)
                    << "page " << kind << " button " << id << " at " << r.left << "," << r.top << "-" << r.right << ","
                    << r.bottom;
            }
        }
        panel.Destroy();
    }
}

// A palette of one row with an object group (column 0, four items) and a start point group
// (column 1); each object item's preview is a mesh of its own.
class CPreviewPalette final : public IToolPanelPalette {
public:
    std::vector<CRefWString> RowNames() const override { return {CRefWString(u"Race")}; }
    std::vector<CRefWString> ColumnNames(int) const override { return {CRefWString(u"Things"), CRefWString(u"Starts")}; }
    std::vector<CRefWString> ItemNames(int, int column) const override
    {
        if (column != 0)
            return {};
        return {CRefWString(u"a"), CRefWString(u"b"), CRefWString(u"c"), CRefWString(u"d")};
    }
    int CellType(int, int column) const override { return column == 1 ? 3 : 5; }
    int ItemPreview(int, int column, int item, CPreviewMeshes& meshes, SPreviewSetting* view) const override
    {
        if (column != 0 || item < 0 || item >= 4)
            return 0;
        objtest::FakeMesh* mesh = const_cast<objtest::FakeMesh*>(&this->meshes[item]);
        ++mesh->refs;
        meshes.Adopt(0, mesh);
        *view = SPreviewSetting{};
        return 1;
    }
    objtest::FakeMesh meshes[4];
};

TEST_F(ToolPanelLayoutTest, TheObjectPanelShowsTheRecentPicksAndPicksThemAgain)
{
    CDialog* dialog = LayOut(640, 480);
    ASSERT_NE(dialog, nullptr);
    CPreviewPalette palette;
    SToolPanelState state;
    state.palette = &palette;
    ASSERT_EQ(panel.BuildToolPanel(dialog, state), 1);
    TRefPtr<CDialog> list = TRefPtr<CDialog>::Adopt(new CDialog);
    ASSERT_EQ(list->Create(0x90000000, {560, 0, 640, 300}, nullptr), 1);
    panel.OpenPreviews(list.Get());
    ASSERT_TRUE(panel.PreviewsOpen());
    CAnimButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = dynamic_cast<CAnimButton*>(list->GetItem(kFirstPreviewButton + i));
        ASSERT_NE(buttons[i], nullptr) << i;
    }
    // The most recent pick at the bottom; three squares of the window's width.
    EXPECT_GT(buttons[0]->GetRect().top, buttons[1]->GetRect().top);
    EXPECT_GT(buttons[1]->GetRect().top, buttons[2]->GetRect().top);
    EXPECT_EQ(buttons[0]->GetRect().Width(), 80);
    EXPECT_EQ(buttons[0]->GetRect().Height(), 80);

    const auto pick = [&](int item) { panel.HandleMessage(dialog, kMessageListSelection, 1436, item); };
    const auto shows = [&](int button) -> int {
        for (int item = 0; item < 4; ++item)
            if (buttons[button]->GetMesh(0) == &palette.meshes[item])
                return item;
        return buttons[button]->GetMesh(0) == nullptr ? -1 : -2;
    };
    pick(1);
    ASSERT_EQ(panel.RecentCount(), 2) << "the build's pick and the new one";
    EXPECT_EQ(shows(0), 1);
    EXPECT_EQ(shows(1), 0);
    EXPECT_TRUE(buttons[0]->IsChecked());
    // The same pick again only moves the highlight.
    pick(0);
    EXPECT_EQ(panel.RecentCount(), 2);
    EXPECT_EQ(shows(0), 1);
    EXPECT_FALSE(buttons[0]->IsChecked());
    EXPECT_TRUE(buttons[1]->IsChecked());
    // A fourth distinct pick drops the oldest.
    pick(2);
    pick(3);
    EXPECT_EQ(panel.RecentCount(), 3);
    EXPECT_EQ(shows(0), 3);
    EXPECT_EQ(shows(1), 2);
    EXPECT_EQ(shows(2), 1);
    // The oldest preview picks its object again.
    panel.ChooseRecent(2);
    auto* items = dynamic_cast<CListBox*>(panel.Page(PanelPage::kObjects)->GetItem(1436));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->GetCurSel(), 1);
    EXPECT_TRUE(buttons[2]->IsChecked());
    EXPECT_FALSE(buttons[0]->IsChecked());
    // The start point group is a pick of its own, shown empty.
    panel.HandleMessage(dialog, kMessageComboChange, 1435, 0);
    if (auto* columns = dynamic_cast<CComboBox*>(panel.Page(PanelPage::kObjects)->GetItem(1435)))
        columns->SetCurSel(1);
    panel.HandleMessage(dialog, kMessageComboChange, 1435, 1);
    EXPECT_EQ(panel.RecentPicks()[0], (SRecentPick{0, 1, 0}));
    EXPECT_EQ(shows(0), -1);
    panel.ClosePreviews();
    EXPECT_FALSE(panel.PreviewsOpen());
    pick(0);
    EXPECT_EQ(shows(1), 3) << "closed, the previews stay as they were";
    list = TRefPtr<CDialog>();
}

// The option buttons of the objects page: the locomotive modes carry their long names as hover
// texts (they do not fit the buttons), the orientations none; a tip that fits is not attached.
TEST_F(ToolPanelLayoutTest, OptionCaptionsCarryTheTipsThatDoNotFitThem)
{
    CDialog* dialog = LayOut(640, 480);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(panel.BuildToolPanel(dialog, SToolPanelState{}), 1);
    CTabPage* page = panel.Page(PanelPage::kObjects);
    const auto button = [&](int32_t id) { return dynamic_cast<CButton*>(page->GetItem(id)); };
    panel.ShowObjectOptions(14, 0, 1);
    for (int mode = 0; mode < 3; ++mode) {
        CButton* b = button(1449 + mode);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->IsChecked() != 0, mode == 1);
        EXPECT_EQ(std::u16string(b->GetText().View()), std::u16string(Translate(
                                                           ("translateEditorLocomotiveMode" + std::to_string(mode) + "short").c_str())));
        ASSERT_NE(b->GetAttached(), nullptr) << mode;
    }
    panel.ShowObjectOptions(11, 0, 2);
    EXPECT_EQ(std::u16string(button(1449)->GetText().View()), u"Up");
    EXPECT_EQ(button(1449)->GetAttached(), nullptr) << "the orientations have no tips";
    EXPECT_TRUE(button(1453)->IsChecked());
    SetTextWithOverflowTip(button(1449), CRefWString(u"Up"), CRefWString(u"Up, towards the top of the map"));
    EXPECT_NE(button(1449)->GetAttached(), nullptr);
    SetTextWithOverflowTip(button(1449), CRefWString(u"Up"), CRefWString());
    EXPECT_EQ(button(1449)->GetAttached(), nullptr);
    SetTextWithOverflowTip(button(1449), CRefWString(u"Up"), CRefWString(u"Up, towards the top of the map"));
    SetTextWithOverflowTip(button(1449), CRefWString(u"Up"), CRefWString(u"U"));
    EXPECT_EQ(button(1449)->GetAttached(), nullptr) << "a tip that fits, and none of the caption before";
}

} // namespace
