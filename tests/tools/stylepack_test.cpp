// The style-file tool as a program, and the sample data's interface style files loaded as the
// toolkit loads them.
#include "build_config.h"
#include "core/io/files/file_system.h"
#include "platform/settings/settings.h"
#include "render/renderer_table.h"
#include "support/temp_dir.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tab_control.h"
#include "ui/dialog.h"
#include "ui/renderer_binding.h"
#include "ui/skin.h"
#include "ui/text/game_font.h"
#include "ui/toolkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace stylepack_test {

namespace {

// These tests cover the path from a text description to working controls: the tool runs as a
// separate process and writes a style file, a toolkit loads such a file through a mounted folder,
// and dialogs and controls are built from the resulting skins. SLoadedStyle does the loading for
// both the tool's output and the sample data, and its result has to be checked before any skin is
// used. It must also outlive the controls made from its skins, so each test declares it before
// them. The colour test additionally borrows the global renderer table and puts it back.
const std::string kTool = std::string(TORVANE_BUILD_DIR) + "/tools/stylepack/stylepack";

int RunTool(const std::string& arguments)
{
    // std::system returns a wait status, not the exit code, so it is decoded here; a process that
    // did not exit normally gives -1. A tool the shell cannot find gives 127, which no test
    // mistakes for a refusal with 1.
    const int status = std::system((kTool + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A renderer that knows the textures the file system holds (four images each).
class CFileTextures : public IToolkitRenderer {
public:
    explicit CFileTextures(CFileSystem& files) : m_files(files) {}
    CToolkitTexture* GetTexture(const char* name) override
    {
        // Only the presence of the file counts, its contents are not read: a found name gives a
        // texture of fixed size, a missing one gives null.
        return m_files.FindFile(name, nullptr) != nullptr ? new CToolkitTexture(name, 64, 64, 4) : nullptr;
    }

private:
    CFileSystem& m_files;
};

// A toolkit that reads through a file system on `folder`.
struct SLoadedStyle {
    // The order of these members matters. The textures hold a reference to the file system and the
    // scope refers to the toolkit, so each is declared after what it uses and destroyed before it.
    CFileSystem files;
    CFileTextures textures{files};
    CToolkit toolkit;
    CToolkitScope scope{toolkit};
    int result = 0;
    SLoadedStyle(const std::string& folder, const char* name)
    {
        Settings().UseMemory();
        files.MountPattern(folder.c_str(), ">");
        // File system and renderer are set before the load, which needs the first to find the
        // style file and the second to look up its textures.
        toolkit.SetFileSystem(&files);
        toolkit.SetRenderer(&textures);
        // A constructor returns nothing, so the outcome is kept for the test to assert.
        result = toolkit.ReloadInterfaceSkins(name);
    }
};

TEST(Stylepack, WritesAFileTheToolkitLoads)
{
    testsupport::TempDir dir;
    // The description mixes the accepted forms on purpose: rectangles by name and by number,
    // records out of tag order, a part with a handle and one without, and comments at line ends.
    dir.Write("in.txt", std::string(R"(design 320 240 1.5 1.0   # comment
font "Sans" 10 700 0 -1 2 0xFFFFFFFF 0xFF000000
skin 7 0x3
  part 0
    record 3 1 0 100
    record 0 0xFF00FF00    # written before tag 3
    rect centre -1 1 1 9 9
    rect 3 -1 0 1 1 9
    rect right 0x105 9 1 10 9
  part 4
    handle 0
)"));
    // The folder is made before the tool runs, as the tool is given just the path of the output
    // file inside it.
    std::filesystem::create_directories(dir.Path() / "Interface");
    ASSERT_EQ(RunTool(dir.File("in.txt") + " " + dir.File("Interface/Test.dat")), 0);
    SLoadedStyle style(dir.Path().string(), "Interface\\Test.dat");
    ASSERT_EQ(style.result, 1);
    // The file asks for 1.5 by 1.0 on a 320 by 240 design. Both results are twice that, 3.0 and
    // 2.0, the factor a 640 by 480 screen gives.
    EXPECT_FLOAT_EQ(style.toolkit.GetHorizontalScale(), 3.0f);
    EXPECT_FLOAT_EQ(style.toolkit.GetVerticalScale(), 2.0f);
    ASSERT_EQ(style.toolkit.GetFontCount(), 1);
    const CSkin* skin = style.toolkit.GetSkin(7);
    ASSERT_NE(skin, nullptr);
    // The centre runs from 1 to 9, so it is 8 wide and 8 high; rectangle 3 and the right one are 1
    // wide each. That makes (8 + 1 + 1) x 3 = 30 across, and with no top or bottom rectangle 8 x 2
    // = 16 down.
    EXPECT_EQ(skin->m_fixedWidth, 30) << "(8 + 1 + 1) x 3";
    EXPECT_EQ(skin->m_fixedHeight, 16) << "(8 + 0 + 0) x 2";
    ASSERT_NE(skin->FindPartRecord(0, 0), nullptr);
    // Tag 0 is found although the text lists it after tag 3. The cast is needed because records
    // are signed and this colour has its top bit set.
    EXPECT_EQ(uint32_t(*skin->FindPartRecord(0, 0)), 0xFF00FF00u);
    EXPECT_EQ(skin->FindPartRecord(0, 3)[0], 1);
    // Part 0 has no handle line in the description, and -1 stands for that.
    EXPECT_EQ(skin->GetPart(0)->GetHandle(), -1);
    EXPECT_EQ(skin->GetPart(0)->m_rects[kRectRight].picture, 0x105);
    // Handle 0 of part 4 leads to font 0, the only one the file defines.
    EXPECT_EQ(skin->GetPartFont(4), style.toolkit.GetFont(0));
}

TEST(Stylepack, RefusesBadDescriptionsWithoutOutput)
{
    // Each text departs from what the tool accepts: a part comes before any skin, for instance, a
    // rectangle has an unknown name, or the design width is 0.
    const char* bad[] = {
        "colour 1 2 3\n",
        "part 0\n",
        "skin 1 0\n  part 4\n",
        "font Sans 10 400 2 0 0 0 0\n",
        "skin 1 0\n  part 0\n    rect middle -1 0 0 1 1\n",
        "skin 255 0\n  part 0\n",
        "design 0 480 1 1\n",
    };
    for (const char* text : bad) {
        // A fresh directory for each text keeps an output file of one round from being taken for
        // that of the next.
        testsupport::TempDir dir;
        dir.Write("in.txt", std::string(text));
        // Exactly 1 is expected, so a crash or a tool that could not be started does not pass as a
        // refusal.
        EXPECT_EQ(RunTool(dir.File("in.txt") + " " + dir.File("out.dat")), 1) << text;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.dat"))) << text;
    }
}

TEST(SampleInterface, DefaultSchemeLoadsWithItsFontsAndSkins)
{
    SLoadedStyle style(TORVANE_DEFAULT_DATA_DIR, "Interface\\Default.dat");
    ASSERT_EQ(style.result, 1);
    EXPECT_EQ(style.toolkit.GetHorizontalScale(), 1.0f);
    EXPECT_EQ(style.toolkit.GetFontCount(), 4);
    // The loop uses EXPECT, so one run reports every missing skin by its number and does not stop
    // at the first.
    for (int32_t number : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 13, 15, 17, 19, 24, 54, 58, 61, 99, 242, 243})
        EXPECT_NE(style.toolkit.GetSkin(number), nullptr) << number;
    // The bar's labels write in a font.
    ASSERT_NE(style.toolkit.GetSkin(24), nullptr);
    EXPECT_NE(style.toolkit.GetSkin(24)->GetPartFont(0), nullptr);
    // So do the menus' titles and items (the bar's game menu).
    EXPECT_NE(style.toolkit.GetSkin(1)->GetPartFont(0), nullptr);
    EXPECT_EQ(style.toolkit.GetTextureCount(), 5)
        << "the frame pieces, the command pictures, the bar's and the mini-map's button pictures and the building panel's tabs";
    // The mini-map's button pictures, and the building panel's frame, page, tab control, five tabs,
    // overlay bars and buttons.
    for (int32_t number : {72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 165, 167, 168, 169, 170, 171, 172, 173, 174, 179})
        EXPECT_NE(style.toolkit.GetSkin(number), nullptr) << number;
    // The selection panel's grid cell, page arrows, bars and the first and last command pictures.
    for (int32_t number : {41, 42, 68, 69, 100, 104, 192})
        EXPECT_NE(style.toolkit.GetSkin(number), nullptr) << number;
    EXPECT_NE(style.toolkit.GetSkin(0)->FindPartRecord(0, 3), nullptr) << "dialogs slide";
    EXPECT_EQ(style.toolkit.GetSkin(1)->m_fixedHeight, 24);
    for (int32_t i = 0; i < style.toolkit.GetFontCount(); ++i)
        EXPECT_GT(style.toolkit.GetFont(i)->GetLineHeight(), 10) << i;
}

// The stored colours are ARGB; the renderer takes red in the low byte. The designer's title
// (skin 61) is gold on the screen: a colour read as if red were low would turn it green.
TEST(SampleInterface, SkinColoursReachTheRendererWithTheirRedInTheLowByte)
{
    SLoadedStyle style(TORVANE_DEFAULT_DATA_DIR, "Interface\\Default.dat");
    ASSERT_EQ(style.result, 1);
    const CSkin* title = style.toolkit.GetSkin(61);
    ASSERT_NE(title, nullptr);
    const int32_t* colour = title->FindPartRecord(0, kTagTextColour);
    ASSERT_NE(colour, nullptr);
    // The stored value is pinned first, so a failure here points at the sample data and one
    // further down at the conversion.
    EXPECT_EQ(static_cast<uint32_t>(colour[0]), 0xFFFFD860u);

    // The renderer table is shared by the whole process. It is copied, emptied and then restored
    // before the checks, so a failed check leaves it as it was.
    const SRendererTable saved = RendererTable();
    ClearRendererTable(RendererTable());
    // A lambda without captures can be stored as a plain function pointer; it still reaches a
    // static local, which is how the colour gets out.
    static uint32_t drawn = 0;
    RendererTable().DrawScreenRectLit = [](float, float, float, float, float, float, float, float, uint32_t c,
                                           float) { drawn = c; };
    CRendererToolkit renderer;
    renderer.DrawScreenRectLit(0, 8, 0, 8, 0, 1, 0, 1, static_cast<uint32_t>(colour[0]), 0);
    RendererTable() = saved;
    // 0xFFFFD860 is alpha FF, red FF, green D8, blue 60. With red and blue exchanged it becomes
    // 0xFF60D8FF, so the low byte is FF; unconverted it would be 60.
    EXPECT_EQ(drawn & 0xFF, 0xFFu) << "red";
    EXPECT_EQ(drawn >> 8 & 0xFF, 0xD8u) << "green";
    EXPECT_EQ(drawn >> 16 & 0xFF, 0x60u) << "blue";
    EXPECT_EQ(drawn >> 24, 0xFFu) << "alpha";
}

// The sample scheme's button skins make working controls: a check box with its caption, a
// group box with its title and edges, a tooltip sized to its text.
TEST(SampleInterface, ButtonAndTooltipSkinsMakeTheirPieces)
{
    SLoadedStyle style(TORVANE_DEFAULT_DATA_DIR, "Interface\\Default.dat");
    ASSERT_EQ(style.result, 1);
    TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
    ASSERT_EQ(dialog->Create(0x10000000, {0, 0, 400, 300}, style.toolkit.GetSkin(0)), 1);
    TRefPtr<CButton> box = TRefPtr<CButton>::Adopt(new CButton);
    // The last digit of the style selects the kind of button: 3 makes the check box here, 7 the
    // group box and 1 the push button below.
    ASSERT_TRUE(box->Create(CRefWString(u"&Sound"), 0x10000003, {10, 10, 150, 24}, dialog.Get(), 1, nullptr));
    ASSERT_NE(box->GetCaption(), nullptr);
    // The rectangle asked for is 140 wide, but the button itself shrinks to the 14 of its box, and
    // the caption is an element of its own beside it.
    EXPECT_EQ(box->GetRect().Width(), 14);
    EXPECT_EQ(box->GetFirstBlock()->m_frameQuads.GetCount(), 9);
    EXPECT_GT(box->GetCaption()->GetFirstBlock()->m_textQuads.GetCount(), 0);
    TRefPtr<CButton> group = TRefPtr<CButton>::Adopt(new CButton);
    ASSERT_TRUE(group->Create(CRefWString(u"Options"), 0x10000007, {10, 40, 200, 140}, dialog.Get(), 2, nullptr));
    EXPECT_NE(group->GetCaption(), nullptr);
    EXPECT_NE(group->GetFramePiece(3), nullptr);
    TRefPtr<CButton> push = TRefPtr<CButton>::Adopt(new CButton);
    ASSERT_TRUE(push->Create(CRefWString(u"OK"), 0x10000001, {10, 160, 80, 180}, dialog.Get(), 3, nullptr));
    EXPECT_EQ(push->GetFirstBlock()->m_frameQuads.GetCount(), 9);
}

// The sample scheme's control skins make working controls: a list box with its bars, an edit box
// with caret and selection, a combo box that opens its list, tabs, scroll and progress bars.
TEST(SampleInterface, ControlSkinsMakeWorkingControls)
{
    SLoadedStyle style(TORVANE_DEFAULT_DATA_DIR, "Interface\\Default.dat");
    ASSERT_EQ(style.result, 1);
    TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
    ASSERT_EQ(dialog->Create(0x10000000 | 1, {0, 0, 640, 480}, style.toolkit.GetSkin(0)), 1);
    ASSERT_EQ(dialog->Open(nullptr, 0, 0, 0), 1);
    const SUiRect client = dialog->GetClientRect();
    // Positions are given relative to the client area and shifted by its corner, so widths and
    // heights stay as written whatever the dialog's frame takes.
    auto at = [&client](int32_t l, int32_t t, int32_t r, int32_t b) {
        return SUiRect{client.left + l, client.top + t, client.left + r, client.top + b};
    };

    TRefPtr<CListBox> list = TRefPtr<CListBox>::Adopt(new CListBox);
    ASSERT_TRUE(list->Create(0x90000000, at(10, 10, 200, 100), dialog.Get(), 1, nullptr));
    // Twenty long items are too many and too wide for a box of 190 by 90, so both scroll bars have
    // to appear.
    for (int i = 0; i < 20; ++i)
        list->InsertString(list->GetCount(), CRefWString(u"An item of the sample list that is rather long"));
    ASSERT_NE(list->GetVerticalBar(), nullptr);
    ASSERT_NE(list->GetHorizontalBar(), nullptr);
    EXPECT_NE(list->GetCorner(), nullptr);
    EXPECT_GT(list->GetShownCount(), 3);
    EXPECT_GT(list->GetItemElement(0)->GetFirstBlock()->m_textQuads.GetCount(), 0);
    EXPECT_GT(list->GetVerticalBar()->GetTravel(), 0);
    EXPECT_EQ(list->SetCurSel(1), 1);
    EXPECT_GT(list->GetItemElement(1)->GetFirstBlock()->m_frameQuads.GetCount(), 0) << "the selected look";

    TRefPtr<CEditBox> edit = TRefPtr<CEditBox>::Adopt(new CEditBox);
    ASSERT_TRUE(edit->Create(0x90000004, at(10, 110, 200, 160), dialog.Get(), 2, nullptr));
    edit->SetText(CRefWString(u"Typed text\nsecond line"));
    // The edit box gets the focus and its selection before Refresh rebuilds the block in which the
    // caret and the selection are then looked up.
    dialog->SetFocusedChild(edit.Get(), 0);
    edit->SetSelectionRange(2, 8);
    edit->Refresh();
    EXPECT_NE(edit->GetFirstBlock()->m_caret, nullptr);
    // Characters 2 to 8 all lie in the first line, "Typed text", so one rectangle covers the
    // selection.
    EXPECT_EQ(edit->GetFirstBlock()->m_selectionQuads.GetCount(), 1);

    TRefPtr<CComboBox> combo = TRefPtr<CComboBox>::Adopt(new CComboBox);
    ASSERT_TRUE(combo->Create(0x90000002, at(220, 10, 400, 120), dialog.Get(), 3, nullptr));
    ASSERT_NE(combo->GetList(), nullptr);
    combo->GetList()->InsertString(0, CRefWString(u"First choice"));
    // The handler is called directly, so the list opens without any mouse input; the text then
    // shows the only item, though nothing here selected it.
    combo->OnButtonNotify(0, 0);
    EXPECT_TRUE(combo->IsListShown());
    EXPECT_EQ(combo->GetText(), CRefWString(u"First choice"));

    TRefPtr<CTabControl> tabs = TRefPtr<CTabControl>::Adopt(new CTabControl);
    ASSERT_TRUE(tabs->Create(0x90000000, at(220, 140, 500, 300), dialog.Get(), 4, style.toolkit.GetSkin(27)));
    for (const char16_t* title : {u"&Units", u"&Buildings"}) {
        TRefPtr<CTabPage> page = TRefPtr<CTabPage>::Adopt(new CTabPage);
        ASSERT_EQ(page->Create(1, {0, 0, 200, 100}, style.toolkit.GetSkin(29)), 1);
        const CRefWString name(title);
        ASSERT_EQ(tabs->InsertPage(tabs->GetPageCount(), page.Get(), &name, nullptr), 1);
    }
    EXPECT_EQ(tabs->GetTab(1)->GetRect().Height(), 20);
    EXPECT_GT(tabs->GetTab(1)->GetFirstBlock()->m_textQuads.GetCount(), 0);
    // The default tab control (the designer's design pages) takes titled tabs, each as wide as its
    // title: a tab look of a fixed width would refuse every title but one.
    TRefPtr<CTabControl> plain = TRefPtr<CTabControl>::Adopt(new CTabControl);
    ASSERT_TRUE(plain->Create(0x90000000, at(10, 250, 400, 290), dialog.Get(), 7, nullptr));
    for (const char16_t* title : {u"Armed vehicles", u"Civil units", u"A"}) {
        TRefPtr<CTabPage> page = TRefPtr<CTabPage>::Adopt(new CTabPage);
        ASSERT_EQ(page->Create(1, {0, 0, 200, 20}, nullptr), 1);
        const CRefWString name(title);
        ASSERT_EQ(plain->InsertPage(plain->GetPageCount(), page.Get(), &name, nullptr), 1) << "a tab for a title";
    }
    // The titles have 14, 11 and 1 characters, so the widths must fall from tab to tab; a common
    // fixed width would fail here.
    EXPECT_GT(plain->GetTab(0)->GetRect().Width(), plain->GetTab(1)->GetRect().Width());
    EXPECT_GT(plain->GetTab(1)->GetRect().Width(), plain->GetTab(2)->GetRect().Width());
    // Tabs adjoin without a gap: one starts at the coordinate where the previous one ends.
    EXPECT_EQ(plain->GetTab(1)->GetRect().left, plain->GetTab(0)->GetRect().right);
    EXPECT_GT(plain->GetTab(2)->GetFirstBlock()->m_textQuads.GetCount(), 0);

    TRefPtr<CScrollBar> bar = TRefPtr<CScrollBar>::Adopt(new CScrollBar);
    ASSERT_TRUE(bar->Create(0x90000000, at(10, 200, 200, 216), dialog.Get(), 5, nullptr));
    // The bar is 190 long, from 10 to 200; less 24 and 16 this leaves 150 for the travel.
    EXPECT_EQ(bar->GetTravel(), 190 - 24 - 16);
    TRefPtr<CProgressBar> progress = TRefPtr<CProgressBar>::Adopt(new CProgressBar);
    ASSERT_TRUE(progress->Create(0x90000000, at(10, 230, 210, 246), dialog.Get(), 6, nullptr));
    progress->SetPos(50);
    // The bar is 200 wide, yet the fill at 50 measures 98, half of 196, so four pixels of the
    // width do not count towards it.
    EXPECT_EQ(progress->GetFill()->GetRect().Width(), 98);
    EXPECT_GT(progress->GetFill()->GetFirstBlock()->m_frameQuads.GetCount(), 0);
    // The dialog was opened above, so it is ended while its controls and the toolkit still exist.
    dialog->EndDialog(0);
}

} // namespace

} // namespace stylepack_test
