// The Keyboard page's editing rules on two real list boxes: what is listed in each kind of game,
// beginning, ending and cancelling an edit, the exclusive actions, the modifiers, the search by a
// released key and the reset.

#include "screens/options/keyboard_page.h"

#include "tests/ui/controls_fixture.h"
#include "ui/controls/list_box.h"

#include <algorithm>
#include <string>

namespace keyboard_page_test {
namespace {

using namespace controlsfixture;

constexpr uint32_t kA = 0x1E, kF1 = 0x3B, kB = 0x30, kQ = 0x10, kK = 0x25;
constexpr uint32_t kVkOther = 0x41;
constexpr uint32_t kGame = ShortcutFlag::OtherGames;

int ActionNamed(const char* key)
{
    for (int i = 0; i < kShortcutActionCount; ++i)
        if (std::string(GetShortcutAction(i).nameKey) == key)
            return i;
    return -1;
}

class KeyboardPageTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        for (auto [list, id] : {std::pair{&actions, kKeyboardActionsList}, std::pair{&keys, kKeyboardKeysList}}) {
            *list = TRefPtr<CListBox>::Adopt(new CListBox);
            ASSERT_TRUE((*list)->Create(kStyleVisible | kStylePopup, {10, 10, 300, 300}, dialog.Get(), id, nullptr));
        }
        page = std::make_unique<CKeyboardPage>(*actions, *keys);
        bindings = DefaultKeyBindings();
        page->Reset();
        page->Fill(bindings, kGame);
    }
    int32_t Row(const char* name) const
    {
        const std::vector<int>& map = page->RowMap();
        const auto it = std::find(map.begin(), map.end(), ActionNamed(name));
        return it == map.end() ? -1 : int32_t(it - map.begin());
    }
    std::u16string KeyText(const char* name)
    {
        CRefWString text;
        keys->GetText(Row(name), &text);
        return std::u16string(text.View());
    }
    SKeyBinding Binding(const char* name) const { return bindings[size_t(ActionNamed(name))]; }
    // Selects the action's row and begins an edit with Enter.
    void Edit(const char* name)
    {
        actions->SetCurSel(Row(name));
        page->OnKey(bindings, kGame, CKeyboardPage::kVkReturn, 0x1C, 0);
        ASSERT_TRUE(page->IsEditing());
        ASSERT_EQ(page->EditedAction(), ActionNamed(name));
    }

    TRefPtr<CListBox> actions, keys;
    std::unique_ptr<CKeyboardPage> page;
    CKeyBindingTable bindings;
};

TEST_F(KeyboardPageTest, EachKindOfGameListsItsActions)
{
    const auto listed = [&](const char* name) { return Row(name) >= 0; };
    EXPECT_TRUE(listed("translateShortcutAlliances"));
    EXPECT_FALSE(listed("translateShortcutNextWorld"));
    EXPECT_FALSE(listed("translateShortcutEditorNew"));
    EXPECT_EQ(actions->GetCount(), int32_t(page->RowMap().size()));
    EXPECT_EQ(keys->GetCount(), actions->GetCount());
    EXPECT_EQ(KeyText("translateShortcutConstruction"), u"translateKeyF1");
    EXPECT_EQ(KeyText("translateShortcutSave"), u"translateKeyLMENU + translateKeyF2");

    page->Fill(bindings, ShortcutFlag::TaggedCampaign);
    for (const char* name : {"translateShortcutNextWorld", "translateShortcutGoToMission", "translateShortcutGoToMainBase"})
        EXPECT_TRUE(listed(name)) << name;
    EXPECT_FALSE(listed("translateShortcutAlliances"));

    page->Fill(bindings, ShortcutFlag::Editor);
    for (int action : page->RowMap())
        EXPECT_NE(GetShortcutAction(action).flags & ShortcutFlag::Editor, 0u) << action;
    EXPECT_TRUE(listed("translateShortcutEditorNew"));
    EXPECT_FALSE(listed("translateShortcutAttack"));
}

TEST_F(KeyboardPageTest, AnExclusiveKeyIsRefusedToAnOrdinaryAction)
{
    // A is also SuperAttack's and SpyFlight's, none of them exclusive: Attack takes it.
    Edit("translateShortcutAttack");
    EXPECT_EQ(KeyText("translateShortcutAttack"), u"translateKeyNone");
    page->OnKey(bindings, kGame, kVkOther, kB, 0);
    EXPECT_FALSE(page->IsEditing());
    EXPECT_EQ(Binding("translateShortcutAttack"), (SKeyBinding{kB, 0}));
    EXPECT_EQ(KeyText("translateShortcutAttack"), u"translateKeyB");
    Edit("translateShortcutAttack");
    page->OnKey(bindings, kGame, kVkOther, kA, 0);
    EXPECT_EQ(Binding("translateShortcutAttack"), (SKeyBinding{kA, 0}));
    // F1 is held by the exclusive Construction, available here too: the binding stays.
    Edit("translateShortcutAttack");
    page->OnKey(bindings, kGame, kVkOther, kF1, 0);
    EXPECT_EQ(Binding("translateShortcutAttack"), (SKeyBinding{kA, 0}));
    EXPECT_EQ(KeyText("translateShortcutAttack"), u"translateKeyA");
    EXPECT_EQ(Binding("translateShortcutConstruction"), (SKeyBinding{kF1, 0}));
    EXPECT_TRUE(page->BindingsChanged());
}

TEST_F(KeyboardPageTest, AnExclusiveActionTakesItsKeyFromTheOthers)
{
    // Research (exclusive, F2) takes Q, which only the tagged campaigns' NextWorld holds: not
    // listed here, so it keeps it; then takes B from the listed actions bound to plain B.
    Edit("translateShortcutResearch");
    page->OnKey(bindings, kGame, kVkOther, kQ, 0);
    EXPECT_EQ(Binding("translateShortcutResearch"), (SKeyBinding{kQ, 0}));
    EXPECT_EQ(Binding("translateShortcutNextWorld"), (SKeyBinding{kQ, 0}));
    Edit("translateShortcutResearch");
    page->OnKey(bindings, kGame, kVkOther, kB, 0);
    EXPECT_EQ(Binding("translateShortcutResearch"), (SKeyBinding{kB, 0}));
    EXPECT_EQ(Binding("translateShortcutNarrowBridge"), SKeyBinding{});
    EXPECT_EQ(KeyText("translateShortcutNarrowBridge"), u"");
    EXPECT_EQ(Binding("translateShortcutWideBridge"), (SKeyBinding{kB, ScanCode::LeftShift})) << "another modifier";
    EXPECT_EQ(Binding("translateShortcutSelectBuildBuilderTab"), (SKeyBinding{kB, ScanCode::LeftAlt}));
}

TEST_F(KeyboardPageTest, ModifiersEscapeAndBackspace)
{
    // A camera action ignores modifiers: Shift held, modifier 0 stored and shown.
    Edit("translateShortcutCameraLeft");
    page->OnKey(bindings, kGame, kVkOther, kQ, ScanCode::LeftShift);
    EXPECT_EQ(Binding("translateShortcutCameraLeft"), (SKeyBinding{kQ, 0}));
    EXPECT_EQ(KeyText("translateShortcutCameraLeft"), u"translateKeyQ");
    // Another action keeps the modifier held.
    Edit("translateShortcutAttack");
    page->OnKey(bindings, kGame, kVkOther, kK, ScanCode::LeftCtrl);
    EXPECT_EQ(Binding("translateShortcutAttack"), (SKeyBinding{kK, ScanCode::LeftCtrl}));

    // Shift released alone is a reserved key: the edit goes on. Escape puts the text back.
    Edit("translateShortcutStop");
    page->OnKey(bindings, kGame, 0x10, ScanCode::LeftShift, 0);
    EXPECT_TRUE(page->IsEditing());
    page->OnKey(bindings, kGame, CKeyboardPage::kVkEscape, 0x01, 0);
    EXPECT_FALSE(page->IsEditing());
    EXPECT_EQ(KeyText("translateShortcutStop"), u"translateKeyS");
    EXPECT_EQ(Binding("translateShortcutStop"), (SKeyBinding{0x1F, 0}));
    // Backspace unbinds.
    Edit("translateShortcutStop");
    page->OnKey(bindings, kGame, CKeyboardPage::kVkBack, 0x0E, 0);
    EXPECT_EQ(Binding("translateShortcutStop"), SKeyBinding{});
    EXPECT_EQ(KeyText("translateShortcutStop"), u"");
    // A selection change ends an edit with the old text back.
    Edit("translateShortcutAttack");
    page->OnSelectionChanged(bindings, false);
    EXPECT_FALSE(page->IsEditing());
    EXPECT_EQ(KeyText("translateShortcutAttack"), u"translateKeyLCONTROL + translateKeyK");
}

TEST_F(KeyboardPageTest, AReleasedKeyCyclesUpwardsThroughItsActions)
{
    // A belongs to Attack, SuperAttack and SpyFlight (in that order in the list).
    const int32_t attack = Row("translateShortcutAttack"), super = Row("translateShortcutSuperAttack"),
                  spy = Row("translateShortcutSpyFlight");
    ASSERT_LT(attack, super);
    ASSERT_LT(super, spy);
    actions->SetCurSel(-1);
    const int32_t expected[] = {spy, super, attack, spy};
    for (int32_t row : expected) {
        page->OnKey(bindings, kGame, kVkOther, kA, 0);
        EXPECT_EQ(SelectedRow(*actions), row);
        EXPECT_EQ(SelectedRow(*keys), row);
    }
    // With Alt held only the actions bound to Alt + A would match: none, the selection stays.
    page->OnKey(bindings, kGame, kVkOther, kA, ScanCode::LeftAlt);
    EXPECT_EQ(SelectedRow(*actions), spy);
}

TEST_F(KeyboardPageTest, ResetGivesTheDefaultsBackAndKeepsThePlace)
{
    Edit("translateShortcutStop");
    page->OnKey(bindings, kGame, CKeyboardPage::kVkBack, 0x0E, 0);
    const int32_t row = Row("translateShortcutAttack");
    keys->SetCurSel(row);
    page->ResetBindings(bindings, kGame);
    EXPECT_EQ(bindings, DefaultKeyBindings());
    EXPECT_TRUE(page->BindingsChanged());
    EXPECT_EQ(KeyText("translateShortcutStop"), u"translateKeyS");
    EXPECT_EQ(SelectedRow(*keys), row);
    EXPECT_EQ(SelectedRow(*actions), row);
    EXPECT_EQ(actions->GetTopIndex(), keys->GetTopIndex());
}

} // namespace
} // namespace keyboard_page_test
