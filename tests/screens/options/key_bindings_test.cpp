// The key-binding tables: the action table's size and the places the options block and the
// tooltips rely on, the reverse index, the key names, the reserved and modifier keys, the text of
// a binding in its four forms and the dispatch rule.

#include "screens/options/key_bindings.h"

#include "core/text/translation.h"
#include "tests/ui/controls_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace key_bindings_test {
namespace {

// Scan codes, as the binding table stores them, not virtual key codes.
constexpr uint32_t kF1 = 0x3B, kA = 0x1E, kLeft = 0xCB, kNumpad0 = 0x52;

// Finds an action by name so that a test need not know its number. A missing name gives -1, which
// ShortcutMatchesKey must refuse, so a misspelt name fails the checks that expect a match.
int ActionNamed(const char* key)
{
    for (int i = 0; i < kShortcutActionCount; ++i)
        if (std::string(GetShortcutAction(i).nameKey) == key)
            return i;
    return -1;
}

TEST(KeyBindingsTest, TheActionTableHoldsItsPlaces)
{
    // Every action has its own name; the ones the block, the tooltips and the designer name by
    // number stand where they are expected.
    std::set<std::string> names;
    // The set drops duplicates, so its size equals the action count only if no two actions share a
    // name.
    for (int i = 0; i < kShortcutActionCount; ++i)
        names.insert(GetShortcutAction(i).nameKey);
    EXPECT_EQ(names.size(), size_t(kShortcutActionCount));
    // Samples from the start to the far end of the table. An action inserted or removed before one
    // of these places shifts it and fails the test: Construction, for example, must stay at 13
    // with command 148.
    struct SCase {
        int action;
        const char* name;
        uint32_t command, flags, key, modifier;
    } cases[] = {
        {0, "translateShortcutCameraLeft", 135, 0x7D, kLeft, 0},
        {13, "translateShortcutConstruction", 148, 0x35, kF1, 0},
        {24, "translateShortcutGoToNextUnit", 243, 0x35, kNumpad0, ScanCode::LeftAlt},
        {31, "translateShortcutQuickRecord", 172, 0x37, 0x3A, 0},
        {44, "translateShortcutCreateGroup10", 184, 0x35, 0x0B, ScanCode::LeftCtrl},
        {102, "translateShortcutCreateMarker10", 253, 0x35, 0x0B, ScanCode::RightCtrl},
        {115, "translateShortcutAttack", 10, 0x31, kA, 0},
        {148, "translateShortcutBuildPowerPlant", 269, 0x35, 0, 0},
        {188, "translateShortcutEditorRangeDown", 397, 0x45, 0x4A, 0},
    };
    for (const SCase& c : cases) {
        const SShortcutAction& a = GetShortcutAction(c.action);
        EXPECT_STREQ(a.nameKey, c.name) << c.action;
        EXPECT_EQ(a.command, c.command) << c.name;
        EXPECT_EQ(a.flags, c.flags) << c.name;
        EXPECT_EQ(a.defaultKey, c.key) << c.name;
        EXPECT_EQ(a.defaultModifier, c.modifier) << c.name;
        // The default bindings are indexed by action number and must agree with the key and
        // modifier in the action's own row.
        EXPECT_EQ(DefaultKeyBindings()[size_t(c.action)], (SKeyBinding{c.key, c.modifier})) << c.name;
    }
    // Holds only if no test run earlier in the same process has left the live table changed.
    EXPECT_EQ(KeyBindings(), DefaultKeyBindings()) << "the live table starts as the defaults";
}

TEST(KeyBindingsTest, CommandsFindTheirAction)
{
    // Compares commands, not action numbers, so the check would also pass if two actions shared a
    // command and the index gave back only one of them.
    for (int i = 0; i < kShortcutActionCount; ++i)
        EXPECT_EQ(GetShortcutAction(CommandAction(int32_t(GetShortcutAction(i).command))).command,
                  GetShortcutAction(i).command);
    EXPECT_EQ(CommandAction(148), 13);
    EXPECT_EQ(CommandAction(10), ActionNamed("translateShortcutAttack"));
    // Commands that belong to no action, negative and very large ones included, must give -1 and
    // not an index.
    for (int32_t command : {0, 1, 426, 427, -1, 100000})
        EXPECT_EQ(CommandAction(command), -1) << command;
}

TEST(KeyBindingsTest, KeyNamesReservedAndModifierKeys)
{
    EXPECT_STREQ(GetKeyNameKey(0x01), "translateKeyESCAPE");
    EXPECT_STREQ(GetKeyNameKey(kF1), "translateKeyF1");
    EXPECT_STREQ(GetKeyNameKey(0x9C), "translateKeyNUMPADENTER");
    EXPECT_STREQ(GetKeyNameKey(0xED), "translateKeyMEDIASELECT");
    // Counts the named codes over the whole 0 to 255 range, so a name added or lost without a
    // change to kKeyNameCount fails.
    int named = 0;
    for (uint32_t code = 0; code < 256; ++code)
        named += GetKeyNameKey(code) != nullptr ? 1 : 0;
    EXPECT_EQ(named, kKeyNameCount);
    // 0x1000 lies beyond the 256 codes and tests the range check; the other four lie inside the
    // range but have no name.
    for (uint32_t code : {0x00u, 0x54u, 0x55u, 0xFFu, 0x1000u})
        EXPECT_EQ(GetKeyNameKey(code), nullptr) << code;

    // A reserved key cannot become a binding by itself: on the Keyboard page, Shift released alone
    // leaves the edit open.
    for (uint32_t code : {0x0Eu, 0x01u, 0xB7u, 0x1Cu, 0x38u, 0xB8u, 0x1Du, 0x9Du, 0x2Au, 0x36u, 0xDBu, 0xDCu})
        EXPECT_TRUE(IsReservedKey(code)) << code;
    EXPECT_FALSE(IsReservedKey(kA));
    EXPECT_FALSE(IsReservedKey(kF1));

    // The modifier held first in priority order: Alt, right Alt, Ctrl, right Ctrl, Shift, right Shift.
    std::set<uint32_t> down;
    // Captures `down` by reference, so each later change to the set counts as keys pressed or
    // released without building a new test function.
    const KeyHeldTest held = [&](uint32_t code) { return down.count(code) != 0; };
    EXPECT_EQ(GetModifierKeyHeld(held), 0u);
    // With two modifiers held the result is a single code, not a combination: left Ctrl comes
    // before right Shift, and right Alt, once added, comes before both.
    down = {ScanCode::RightShift, ScanCode::LeftCtrl};
    EXPECT_EQ(GetModifierKeyHeld(held), ScanCode::LeftCtrl);
    down.insert(ScanCode::RightAlt);
    EXPECT_EQ(GetModifierKeyHeld(held), ScanCode::RightAlt);
    down = {kA};
    EXPECT_EQ(GetModifierKeyHeld(held), 0u) << "a plain key is no modifier";
}

TEST(KeyBindingsTest, TheTextOfABindingInItsForms)
{
    // The translations are shared by the whole process; clearing them first leaves only the three
    // texts loaded below.
    Translations().Clear();
    controlsfixture::LoadTranslation("translateShortcutKeyPrefix", u"Key:");
    controlsfixture::LoadTranslation("translateKeyLMENU", u"Alt");
    controlsfixture::LoadTranslation("translateKeyF1", u"F1");
    const int camera = ActionNamed("translateShortcutCameraLeft"); // ignores modifiers
    // An unbound key empties the whole text, even when the prefix is asked for. A modifier without
    // a name only drops out together with its " + ", and the key is still shown.
    struct SCase {
        int action;
        uint32_t key, modifier;
        bool prefix;
        std::u16string text;
    } cases[] = {
        {13, kF1, 0, false, u"F1"},
        {13, kF1, 0, true, u"Key: F1"},
        {12, kF1, ScanCode::LeftAlt, false, u"Alt + F1"},
        {12, kF1, ScanCode::LeftAlt, true, u"Key: Alt + F1"},
        {camera, kF1, ScanCode::LeftAlt, false, u"F1"},
        {12, kF1, 0x54, true, u"Key: F1"},  // a modifier without a name
        {13, 0, ScanCode::LeftAlt, true, u""}, // unbound
        {13, 0x54, 0, false, u""},             // a key without a name
    };
    for (const SCase& c : cases)
        EXPECT_EQ(std::u16string(FormatShortcutKeyText(c.action, c.key, c.modifier, c.prefix).View()), c.text)
            << c.action << " " << c.key << " " << c.modifier << " " << c.prefix;
    // Other tests expect untranslated names such as "translateKeyF1", so these texts must not
    // outlive this test.
    Translations().Clear();
}

// A match needs the right key, a flag for the running kind of game and the exact modifier state,
// unless the action ignores modifiers. Each check below changes one of these conditions.
TEST(KeyBindingsTest, ADispatchFollowsTheFlagsAndModifiers)
{
    // Uses the defaults, not the live table, so rebinding elsewhere cannot change the outcome.
    const CKeyBindingTable& bindings = DefaultKeyBindings();
    std::set<uint32_t> down;
    const KeyHeldTest held = [&](uint32_t code) { return down.count(code) != 0; };
    const int save = ActionNamed("translateShortcutSave");           // Alt + F2
    const int research = ActionNamed("translateShortcutResearch");   // F2
    const int camera = ActionNamed("translateShortcutCameraLeft");   // Left, any modifier
    const int nextWorld = ActionNamed("translateShortcutNextWorld"); // Q, tagged campaigns only
    const uint32_t kF2 = 0x3C, kQ = 0x10;
    const uint32_t game = ShortcutFlag::OtherGames, tagged = ShortcutFlag::TaggedCampaign;
    EXPECT_TRUE(ShortcutMatchesKey(research, kF2, bindings, game, held));
    EXPECT_FALSE(ShortcutMatchesKey(save, kF2, bindings, game, held)) << "its modifier is not held";
    // With Alt down the two results for F2 swap: Save matches and Research does not, so one key
    // press cannot trigger both.
    down = {ScanCode::LeftAlt};
    EXPECT_TRUE(ShortcutMatchesKey(save, kF2, bindings, game, held));
    EXPECT_FALSE(ShortcutMatchesKey(research, kF2, bindings, game, held)) << "no modifier may be held";
    // Left Alt is still down here, which is what shows that the modifier is ignored; the next
    // check shows that the key itself still counts.
    EXPECT_TRUE(ShortcutMatchesKey(camera, kLeft, bindings, game, held)) << "the camera ignores modifiers";
    EXPECT_FALSE(ShortcutMatchesKey(camera, kA, bindings, game, held));
    // No modifier is held from here on, so only the kind of game decides whether NextWorld
    // matches.
    down.clear();
    EXPECT_FALSE(ShortcutMatchesKey(nextWorld, kQ, bindings, game, held));
    EXPECT_TRUE(ShortcutMatchesKey(nextWorld, kQ, bindings, tagged, held));
    // Numbers just outside the table at both ends are refused. -1 is also what CommandAction gives
    // for an unknown command, so that result can be passed on unchecked.
    EXPECT_FALSE(ShortcutMatchesKey(-1, kQ, bindings, tagged, held));
    EXPECT_FALSE(ShortcutMatchesKey(kShortcutActionCount, kQ, bindings, tagged, held));
}

} // namespace
} // namespace key_bindings_test
