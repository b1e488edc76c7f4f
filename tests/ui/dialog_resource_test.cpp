/*
 * Writes dialog templates byte by byte, has platform::ReadDialogTemplate parse them, and checks
 * which controls CDialog makes from the result. A list of STemplateItem goes through
 * DialogTemplateBytes and Layout into CreateFromTemplate, while the named screens enter through
 * CreateFromResource and are compared by the counts that Kinds collects. The fixture adds its
 * skins on top of those of ControlsTest, and a dialog object can be created once, so the tests
 * take a fresh one for a new load. The last test feeds damaged copies of the same bytes to the
 * reader and needs no more than the reader and the dialog surviving them.
 */
#include "controls_fixture.h"
#include "platform/resources/dialog_template.h"
#include "support/fuzz.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tab_control.h"
#include "ui/dialog_resource.h"
#include "ui/ime_view.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeinfo>

using namespace controlsfixture;

namespace {

// One item of a hand-made template: a class name, or an atom when the name is empty.
struct STemplateItem {
    // When this is not empty, atom is not written at all.
    std::string className;
    uint16_t atom;
    uint32_t style;
    // Reaches the bytes in the extended form alone; the classic branch writes zero in its place.
    uint32_t extendedStyle;
    int16_t x, y, cx, cy;
    uint16_t id;
    std::string title;
};

// The bytes of an extended (or classic) dialog template.
std::vector<uint8_t> DialogTemplateBytes(bool extended, uint32_t style, uint32_t extendedStyle,
                                         const std::vector<STemplateItem>& items)
{
    std::vector<uint8_t> b;
    // Keeps the low 16 bits and stores the low byte first, so 0x1234 becomes 34 12.
    auto word = [&b](uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    // The low word goes first: 0x12000 is written as the words 0x2000 and 0x0001.
    auto dword = [&word](uint32_t v) {
        word(v & 0xFFFF);
        word(v >> 16);
    };
    // Widens the text byte by byte to 16-bit units. The cast to uint8_t keeps a negative char from
    // being sign-extended to 0xFFxx. An empty string still writes its terminator.
    auto text = [&word](const std::string& s) {
        for (char c : s)
            word(static_cast<uint8_t>(c));
        word(0);
    };
    // Pads relative to the start of the buffer, so this holds only as long as the template begins
    // at offset 0.
    auto align = [&b] {
        while (b.size() % 4 != 0)
            b.push_back(0);
    };
    // The word pair 1, 0xFFFF is what tells the two forms apart. The order of the styles differs
    // as well: the extended header has the extended style first, the classic one has it second.
    if (extended) {
        word(1);
        word(0xFFFF);
        dword(0);
        dword(extendedStyle);
        dword(style);
    } else {
        dword(style);
        dword(extendedStyle);
    }
    word(static_cast<uint32_t>(items.size()));
    for (int v : {0, 0, 320, 240})
        word(static_cast<uint32_t>(v));
    word(0); // menu
    word(0); // class
    text("");
    for (const STemplateItem& item : items) {
        // Items start on 4-byte boundaries. The extended header is 32 bytes and the classic one
        // 24, so the first item needs no padding. An extended item "animbutton" with an empty
        // title takes 24 + 22 + 2 + 2 = 50 bytes and ends at 82, so two zeros move the next one to
        // 84.
        align();
        if (extended) {
            dword(0);
            dword(item.extendedStyle);
            dword(item.style);
        } else {
            dword(item.style);
            dword(0);
        }
        // Going through uint16_t keeps the bit pattern of a negative coordinate: -1 is written as
        // 0xFFFF.
        for (int16_t v : {item.x, item.y, item.cx, item.cy})
            word(static_cast<uint16_t>(v));
        // The id takes four bytes in the extended form and two in the classic one; a wrong width
        // would shift everything after it.
        if (extended)
            dword(item.id);
        else
            word(item.id);
        // The unit 0xFFFF in place of a first letter says that an atom follows and no string.
        if (item.className.empty()) {
            word(0xFFFF);
            word(item.atom);
        } else {
            text(item.className);
        }
        text(item.title);
        // Length of the creation data: zero, so the next item follows after the padding.
        word(0);
    }
    return b;
}

// A failed read is recorded but the layout is still returned, since ASSERT_TRUE cannot be used in
// a function that returns a value. A temporary passed as bytes lives to the end of the caller's
// full expression, which covers the CreateFromTemplate call around it.
platform::SDialogTemplate Layout(const std::vector<uint8_t>& bytes)
{
    platform::SDialogTemplate layout;
    EXPECT_TRUE(platform::ReadDialogTemplate(bytes.data(), bytes.size(), &layout));
    return layout;
}

class DialogResourceTest : public ControlsTest {
protected:
    void SetUp() override
    {
        // Has to run first: the base sets its own skin 20, the 20-pixel tabs, which is replaced
        // below by a frameless skin without a fixed height.
        ControlsTest::SetUp();
        f.toolkit.SetSkin(3, MakeTextSkin(2, 0).Get());
        f.toolkit.SetSkin(15, MakeSkin(0, 16, 16).Get());
        f.toolkit.SetSkin(17, MakeSkin(0, 16, 16).Get());
        f.toolkit.SetSkin(20, MakeTextSkin(0, 0).Get());
        f.toolkit.SetSkin(27, MakeTextSkin(2, 0).Get());
    }
    // The controls of a dialog by their type, ignoring the two elements of the IME view.
    static std::map<std::string, int> Kinds(CDialog& dialog)
    {
        std::map<std::string, int> kinds;
        // Stops at the first index for which GetChild gives null.
        for (int32_t i = 0; CUIElement* child = dialog.GetChild(i); ++i) {
            if (auto* control = dynamic_cast<CControl*>(child))
                if (control->GetId() == kImeCompositionItem || control->GetId() == kImeCandidateItem)
                    continue;
            // A child is counted once, under the first type that fits, so a derived class has to
            // be tested before its base or it would be counted as the base. A child of none of
            // these types is left out of the map without notice.
            if (dynamic_cast<CAnimButton*>(child))
                ++kinds["anim"];
            else if (dynamic_cast<CButton*>(child))
                ++kinds["button"];
            else if (dynamic_cast<CTrackBar*>(child))
                ++kinds["track"];
            else if (dynamic_cast<CProgressBar*>(child))
                ++kinds["progress"];
            else if (dynamic_cast<CTabControl*>(child))
                ++kinds["tabs"];
            else if (dynamic_cast<CVideoControl*>(child))
                ++kinds["video"];
            else if (dynamic_cast<CTextureImage*>(child))
                ++kinds["picture"];
            else if (dynamic_cast<CComboBox*>(child))
                ++kinds["combo"];
            else if (dynamic_cast<CEditBox*>(child))
                ++kinds["edit"];
            else if (dynamic_cast<CListBox*>(child))
                ++kinds["list"];
            else if (dynamic_cast<CStaticText*>(child))
                ++kinds["static"];
            else if (dynamic_cast<CScrollBar*>(child))
                ++kinds["scroll"];
        }
        return kinds;
    }
};

} // namespace

TEST_F(DialogResourceTest, TheFrontEndScreensOfTheProgramBuildEveryControl)
{
    struct SCase {
        const char* name;
        std::map<std::string, int> kinds;
    };
    // The counts have to match exactly, since a kind that is found but not listed makes the maps
    // differ. For the 37 combos of the last screen: 1 game type + 6 options + 2 x 15 for the
    // players.
    const SCase cases[] = {
        {"Dialog0000", {{"static", 1}, {"list", 1}, {"edit", 1}, {"button", 3}}},
        {"DIALOG0001", {{"picture", 1}, {"anim", 1}, {"button", 10}}},
        // The game settings: the level list, the game type, six option and 2 x 15 player combos (the
        // random-positions box needs a check-box skin, which this toolkit has not).
        {"dialog0003", {{"static", 18}, {"list", 1}, {"combo", 37}, {"button", 4}}},
    };
    for (const SCase& c : cases) {
        // Hides the fixture's member of the same name, which stays open meanwhile.
        TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
        ASSERT_EQ(dialog->CreateFromResource(c.name, nullptr), 1) << c.name;
        EXPECT_EQ(Kinds(*dialog), c.kinds) << c.name;
        EXPECT_NE(dialog->GetImeView(), nullptr);
        EXPECT_EQ(dialog->CreateFromResource(c.name, nullptr), 0) << "made already";
    }
    // Buttons that name a screen carry the screen bit; texts are translated keys.
    TRefPtr<CDialog> menu = TRefPtr<CDialog>::Adopt(new CDialog);
    // The fatal check comes before the item lookup, which makes sense only on a dialog that was
    // built.
    ASSERT_EQ(menu->CreateFromResource("DIALOG0001", nullptr), 1);
    auto* editor = dynamic_cast<CButton*>(menu->GetItem(25));
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(editor->GetStateBits() & kButtonSpinning, 0u);
    // The temporary dialog lives until the comparison is done. An unknown name is reported as 0,
    // the same value as a second creation.
    EXPECT_EQ(TRefPtr<CDialog>::Adopt(new CDialog)->CreateFromResource("Dialog9999", nullptr), 0);
}

TEST_F(DialogResourceTest, ClassNamesKindsAndRefusals)
{
    // "animbutton" in lower case is an animated button; a static of style 0x101 is centred, one
    // of style 0x0E (a bitmap) makes nothing.
    LoadTranslation("translateMainMenuExit", u"Leave");
    // The items cover a class name, two statics and a push button by atom; the titles of the
    // second and last are keys, of which just the last has an entry in the table.
    const std::vector<STemplateItem> items = {
        {"animbutton", 0, kStyleVisible, 0, 10, 10, 40, 40, 5, ""},
        {"", 0x82, kStyleVisible | 0x101, 0, 10, 60, 80, 10, 6, "translateNothing"},
        {"", 0x82, kStyleVisible | 0x0E, 0, 10, 80, 80, 10, 7, "Picture"},
        {"", 0x80, kStyleVisible, 0x10, 10, 100, 80, 14, 8, "translateMainMenuExit"},
    };
    TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
    ASSERT_EQ(dialog->CreateFromTemplate(Layout(DialogTemplateBytes(true, kDialogPixels, 0, items)), nullptr), 1);
    EXPECT_NE(dynamic_cast<CAnimButton*>(dialog->GetItem(5)), nullptr);
    auto* centred = dynamic_cast<CStaticText*>(dialog->GetItem(6));
    ASSERT_NE(centred, nullptr);
    EXPECT_NE(centred->GetStateBits() & kTextCentred, 0u);
    // Leaving out the bitmap static is no failure: the creation above still returned 1.
    EXPECT_EQ(dialog->GetItem(7), nullptr);
    auto* button = dynamic_cast<CButton*>(dialog->GetItem(8));
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->GetStateBits() & kButtonSpinning, 0u) << "extended style 0x10 reached the button";
    EXPECT_EQ(std::u16string(button->GetText().View()), u"Leave");
    // The table belongs to the whole program, so the entry would otherwise still be there for
    // later tests. It goes after the button's text has been compared.
    Translations().Clear();

    // An unknown class name fails the whole load: no control of an extended template is made.
    std::vector<STemplateItem> unknown = items;
    // Put last on purpose: the four items before it are good, which shows whether they survive the
    // failure.
    unknown.push_back({"Mystery", 0, kStyleVisible, 0, 0, 0, 10, 10, 9, ""});
    TRefPtr<CDialog> refused = TRefPtr<CDialog>::Adopt(new CDialog);
    EXPECT_EQ(refused->CreateFromTemplate(Layout(DialogTemplateBytes(true, kDialogPixels, 0, unknown)), nullptr), 0);
    // Zero children also means that no IME elements were added, and the zero style below shows
    // that the dialog itself was not set up.
    EXPECT_EQ(refused->GetChildCount(), 0);
    EXPECT_EQ(refused->GetStyle(), 0u);
    // A classic template makes its controls as it reads them: those before the unknown class stay.
    TRefPtr<CDialog> classic = TRefPtr<CDialog>::Adopt(new CDialog);
    // The result is 0 here too, so a caller cannot conclude from it that the dialog is empty.
    EXPECT_EQ(classic->CreateFromTemplate(Layout(DialogTemplateBytes(false, kDialogPixels, 0, unknown)), nullptr), 0);
    EXPECT_NE(classic->GetItem(5), nullptr);
    // The predefined window class atoms run from 0x80 to 0x85, so 0x86 is the first one past them.
    EXPECT_EQ(CreateDialogControl(classic.Get(), 0x86, {0, 0, 1, 1}, 0, 0, 1, -1, CRefWString()), 0);
}

TEST_F(DialogResourceTest, AVisibleDialogSlidesInFromTheSideItsExtendedStyleNames)
{
    // A skin whose frame part has a slide record of two steps.
    TRefPtr<CSkin> sliding = MakeSkin(0, 32, 32, {1, 50, 100});
    f.toolkit.SetSkin(40, sliding.Get());
    const uint32_t style = kDialogPixels | kDialogVisible | kDialogSlideStyle;
    TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
    // The item list is empty, so the template is just its 32-byte header. The side comes from the
    // dialog's own extended style, not from that of an item.
    ASSERT_EQ(dialog->CreateFromTemplate(Layout(DialogTemplateBytes(true, style, 0x2000 | 0x10000, {})),
                                         f.toolkit.GetSkin(40)),
              1);
    EXPECT_NE(dialog->GetStateWord() & kDialogSlides, 0u);
    EXPECT_EQ(dialog->GetStateWord() & kDialogVertical, 0u) << "across, from the left";
    // The template places the dialog at x = 0 and the skin has no frame to widen it, so a negative
    // left edge can only come from the slide.
    EXPECT_LT(dialog->GetRect().left, 0) << "it starts outside the left edge";
}

TEST(DialogResourceFuzz, DamagedTemplatesBuildOrFailWithoutHarm)
{
    STextFixture f;
    f.toolkit.SetSkin(0, MakeSkin(0).Get());
    f.toolkit.SetSkin(2, MakeTextSkin(0, 0).Get());
    // Atoms and class names are mixed so that damage can hit both ways of naming a class.
    const std::vector<STemplateItem> items = {
        {"", 0x80, kStyleVisible | 1, 0x10, 4, 4, 60, 14, 1, "translateButton"},
        {"Tex", 0, kStyleVisible, 0x0000FFFF, 4, 24, 60, 40, 2, "Logo"},
        {"msctls_progress32", 0, kStyleVisible, 0, 4, 70, 60, 10, 3, ""},
        {"", 0x82, kStyleVisible, 0, 4, 90, 60, 10, 4, "translateText"},
    };
    // One seed in each form, so both header and item layouts are exercised.
    testsupport::FuzzReader({DialogTemplateBytes(true, kDialogPixels, 0, items),
                             DialogTemplateBytes(false, kDialogPixels | 0x40, 0, items)},
                            1500, [](const uint8_t* data, size_t size) {
                                platform::SDialogTemplate layout;
                                // Refusing damaged bytes is a valid outcome, so nothing is
                                // expected of the result; the same goes for the value
                                // CreateFromTemplate returns below.
                                if (!platform::ReadDialogTemplate(data, size, &layout))
                                    return;
                                TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
                                dialog->CreateFromTemplate(layout, nullptr);
                            });
}
