// The diplomacy dialogs: the alliance dialog's rows, statuses and actions, the request dialog's
// answers, the gift dialog's allies and amount steps, and the change-script dialog's rows.

#include "screens/diplomacy/alliance_dialogs.h"
#include "screens/diplomacy/change_script_dialog.h"

#include "core/text/translation.h"
#include "objects/system/type_mask.h"
#include "players/player.h"
#include "tests/ui/controls_fixture.h"
#include "ui/controls/button.h"
#include "ui/controls/list_box.h"
#include "world/tiles/cell_lists.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace diplomacy_test {

using namespace controlsfixture;

// Drives the alliance, request and gift dialogs by calling their procedures with hand-made
// messages, then checks the list rows, the shown buttons and the orders the fake host logged. The
// fixture binds that host into the program context before a test opens a dialog and unbinds it
// after the dialogs have ended. The fake carries out no order, so a test that needs a changed game
// state edits the player masks itself and calls Update. The gift step arithmetic and the
// change-script rows are tested as plain functions, without the fixture.
constexpr uint32_t kCommand = 0;
// The key-up message as Windows numbers it; the request test sends it with key 27, Escape.
constexpr uint32_t kKeyUp = 257;

// Four player slots: the local player 0, two human players and a computer player (slot 3) that
// is listed only with its option bit; the orders are logged.
class CFakeDiplomacy : public IDiplomacyHost {
public:
    // Orders never alter these players; masks, money and offers change when a test writes them.
    CPlayer players[4];
    // A false entry makes PlayerAt return null, as for a slot with no player.
    bool present[4] = {true, true, true, true};
    bool aiListed = false;
    bool blocked = false;
    std::vector<std::string> log;

    CFakeDiplomacy()
    {
        for (int i = 0; i < 4; ++i) {
            players[i].playerIndex = i;
            players[i].sideColour = i;
            // Names follow the slot: 0 is "A", 1 is "B", 2 is "C" and 3 is "D", so an expected row
            // text tells which player it stands for.
            players[i].name = CRefWString(std::u16string(1, char16_t(u'A' + i)).c_str());
        }
    }
    CPlayer* LocalPlayer() override { return &players[0]; }
    CPlayer* PlayerAt(int i) override { return i >= 0 && i < 4 && present[i] ? &players[i] : nullptr; }
    bool IsListed(CPlayer& p) override { return p.playerIndex != 3 || aiListed; }
    bool InputBlocked() override { return blocked; }
    void RequestAlliance(int p) override { log.push_back("ally " + std::to_string(p)); }
    void DeclareNeutral(int p) override { log.push_back("neutral " + std::to_string(p)); }
    void DeclareEnemy(int p) override { log.push_back("enemy " + std::to_string(p)); }
    void AnswerRequest(int p, int agree) override
    {
        log.push_back("answer " + std::to_string(p) + " " + std::to_string(agree));
    }
    void GiveMoney(int p, int32_t amount) override
    {
        log.push_back("money " + std::to_string(p) + " " + std::to_string(amount));
    }
    void GiveUnits(int p) override { log.push_back("units " + std::to_string(p)); }
};

class DiplomacyTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        f.toolkit.SetSkin(3, MakeTextSkin(2, 0).Get());
        // The "Ask" button text differs from the "ally" status text, so a mix-up of button and
        // status keys would show in a comparison.
        for (const auto& [key, text] : std::initializer_list<std::pair<const char*, const char16_t*>>{
                 {"translateAllianceStatusWaiting", u"waiting"},
                 {"translateAllianceStatusAlly", u"ally"},
                 {"translateAllianceStatusNeutral", u"neutral"},
                 {"translateAllianceStatusEnemy", u"enemy"},
                 {"translateDialogAllianceAlly", u"Ask"},
                 {"translateDialogAllianceNeutral", u"Neutral"},
                 {"translateDialogAllianceEnemy", u"Enemy"},
                 {"translateDialogButtonClose", u"Close"}})
            LoadTranslation(key, text);
        ProgramContext().Bind<IDiplomacyHost>(&host);
    }
    void TearDown() override
    {
        // Order matters here: dialogs still open are ended while the host is bound, then their
        // references go, and the host is unbound after that. A test may have closed a dialog
        // already, hence the IsAlive check.
        for (TRefPtr<CDialog>& d : dialogs)
            if (d->IsAlive())
                d->EndDialog(-1);
        dialogs.clear();
        ProgramContext().Bind<IDiplomacyHost>(nullptr);
        Translations().Clear();
        ControlsTest::TearDown();
    }
    template <class D>
    D* Keep(D* dialog)
    {
        dialogs.push_back(TRefPtr<CDialog>::Adopt(dialog));
        return dialog;
    }
    static std::vector<std::u16string> Rows(CDialog* d, int32_t id)
    {
        std::vector<std::u16string> rows;
        // A missing control or one of another type gives a null list, and the result is then empty
        // instead of a crash.
        auto* list = dynamic_cast<CListBox*>(d->GetItem(id));
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
            CRefWString text;
            list->GetText(i, &text);
            rows.emplace_back(text.View());
        }
        return rows;
    }
    // The shown action buttons' texts.
    static std::vector<std::u16string> Buttons(CDialog* d)
    {
        std::vector<std::u16string> shown;
        for (int32_t b = 0; b < 4; ++b) {
            auto* button = dynamic_cast<CButton*>(d->GetItem(DiplomacyItem::FirstAction + b));
            // Hidden buttons are skipped, so the result holds the visible texts in id order and
            // its length varies with the chosen player's status.
            if (button != nullptr && (button->GetStateBits() & kControlHidden) == 0)
                shown.emplace_back(button->GetText().View());
        }
        return shown;
    }

    CFakeDiplomacy host;
    std::vector<TRefPtr<CDialog>> dialogs;
};

using Texts = std::vector<std::u16string>;

TEST_F(DiplomacyTest, TheAllianceDialogListsTheOtherPlayersAndOffersTheChangesOfTheirStatus)
{
    // Masks hold one bit per player index: bit 1 makes "B" an ally, bit 2 makes "C" neutral.
    host.players[0].allyMask = 1u << 1;
    host.players[0].neutralMask = 1u << 2;
    CAllianceDialog* d = Keep(new CAllianceDialog);
    ASSERT_EQ(d->Open(), 1);
    EXPECT_EQ(Rows(d, DiplomacyItem::Players), (Texts{u"B", u"C"})) << "the computer player without its bit is left out";
    EXPECT_EQ(Rows(d, DiplomacyItem::Statuses), (Texts{u"ally", u"neutral"}));
    EXPECT_EQ(Buttons(d), (Texts{u"Close"})) << "before a player is chosen";

    // Selecting row 1 in the races list must move the players list to row 1 as well. The local
    // player is not listed, so row 1 is player 2, and the order below is logged as "ally 2".
    AllianceDialogProc(d, kMessageListSelection, DiplomacyItem::Races, 1);
    EXPECT_EQ(dynamic_cast<CListBox*>(d->GetItem(DiplomacyItem::Players))->GetCurSel(), 1);
    EXPECT_EQ(Buttons(d), (Texts{u"Ask", u"Enemy", u"Close"}));
    AllianceDialogProc(d, kCommand, DiplomacyItem::FirstAction, 0);
    host.blocked = true;
    AllianceDialogProc(d, kCommand, DiplomacyItem::FirstAction + 1, 0);
    EXPECT_EQ(host.log, (std::vector<std::string>{"ally 2"})) << "nothing while the pause blocks input";
    host.blocked = false;

    // The request was carried out: the row waits, and its buttons follow.
    host.players[0].allianceOffersSent = 1u << 2;
    // Update must read the masks again. Player 2 still has its neutral bit, yet the row turns to
    // "waiting", so a sent offer takes precedence over the neutral status.
    d->Update();
    EXPECT_EQ(Rows(d, DiplomacyItem::Statuses), (Texts{u"ally", u"waiting"}));
    EXPECT_EQ(Buttons(d), (Texts{u"Neutral", u"Enemy", u"Close"}));
    // Three buttons are shown now and Close is the third, so offset 2 ends the dialog.
    AllianceDialogProc(d, kCommand, DiplomacyItem::FirstAction + 2, 0);
    EXPECT_FALSE(d->IsAlive());
}

TEST_F(DiplomacyTest, AGameWithTheLocalPlayerAloneShowsOnlyClose)
{
    host.present[1] = host.present[2] = host.present[3] = false;
    CAllianceDialog* d = Keep(new CAllianceDialog);
    ASSERT_EQ(d->Open(), 1);
    EXPECT_TRUE(Rows(d, DiplomacyItem::Players).empty());
    EXPECT_EQ(Buttons(d), (Texts{u"Close"}));
    // Slots 1 and 2 stay absent, so the second dialog can list no one but slot 3.
    host.aiListed = true;
    host.present[3] = true;
    CAllianceDialog* e = Keep(new CAllianceDialog);
    ASSERT_EQ(e->Open(), 1);
    EXPECT_EQ(Rows(e, DiplomacyItem::Players), (Texts{u"D"})) << "the computer player with its bit";
}

TEST_F(DiplomacyTest, EscapeOnTheRequestRejectsAndAgreeWaitsForThePause)
{
    CAllianceRequestDialog* d = Keep(new CAllianceRequestDialog(2));
    ASSERT_EQ(d->Open(), 1);
    host.blocked = true;
    AllianceRequestDialogProc(d, kCommand, DiplomacyItem::Agree, 0);
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(d->IsAlive());
    // Input is still blocked here: the rejection goes through and closes the dialog, while the
    // agreement before it was dropped and left the dialog open.
    AllianceRequestDialogProc(d, kKeyUp, 27, 27);
    EXPECT_EQ(host.log, (std::vector<std::string>{"answer 2 0"}));
    EXPECT_FALSE(d->IsAlive());

    host.blocked = false;
    host.log.clear();
    CAllianceRequestDialog* e = Keep(new CAllianceRequestDialog(1));
    ASSERT_EQ(e->Open(), 1);
    AllianceRequestDialogProc(e, kCommand, DiplomacyItem::Agree, 0);
    EXPECT_EQ(host.log, (std::vector<std::string>{"answer 1 1"}));
}

TEST(GiftAmount, StepsUpWhileTheMoneyAllowsThenBackToTheFirst)
{
    struct Case {
        int32_t money;
        std::vector<int32_t> shown;
    };
    for (const Case& c : std::initializer_list<Case>{{800, {500, 500, 500}}, {6000, {1000, 2000, 5000, 500}},
                                                     {1500, {1000, 500}}}) {
        int32_t step = 0;
        std::vector<int32_t> shown;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            // Each result feeds the next call, starting from step 0, which is 500. With 1500 the
            // first call reaches 1000; the next amount, 2000, is too much, so the second call
            // returns to 500. With 800 even 1000 is out of reach and the step stays at 500.
            step = NextGiftStep(step, c.money);
            shown.push_back(GiftAmount(step));
        }
        EXPECT_EQ(shown, c.shown) << c.money;
    }
}

TEST_F(DiplomacyTest, TheGiftDialogListsTheAlliesAndKeepsTheAmountStep)
{
    host.players[0].allyMask = 1u << 2;
    host.players[0].money = 6000;
    int32_t step = 1;
    // The first argument selects money (1) or units (0). The step belongs to the caller and is
    // changed through the pointer: it starts at 1, shown as 1000, and one press on the amount
    // makes it 2, so 2000 is given.
    CGiftToAllyDialog* d = Keep(new CGiftToAllyDialog(1, &step));
    ASSERT_EQ(d->Open(), 1);
    EXPECT_EQ(Rows(d, DiplomacyItem::Players), (Texts{u"C"}));
    EXPECT_EQ(dynamic_cast<CListBox*>(d->GetItem(DiplomacyItem::Players))->GetCurSel(), 0) << "the one ally chosen";
    CRefWString amount;
    d->GetItemText(DiplomacyItem::Amount, &amount);
    EXPECT_EQ(std::u16string(amount.View()), u"1000") << "the step left by the last use";
    GiftToAllyDialogProc(d, kCommand, DiplomacyItem::Amount, 0);
    GiftToAllyDialogProc(d, kCommand, DiplomacyItem::Give, 0);
    EXPECT_EQ(host.log, (std::vector<std::string>{"money 2 2000"}));
    EXPECT_TRUE(d->IsAlive()) << "the money dialog stays for more gifts";
    EXPECT_EQ(step, 2);

    // A new ally shows at the next frame.
    host.players[0].allyMask |= 1u << 1;
    d->Update();
    // The new ally comes first although it was added last: rows follow the player index, not the
    // order of alliance.
    EXPECT_EQ(Rows(d, DiplomacyItem::Players), (Texts{u"B", u"C"}));

    // Units: give ends the dialog, with or without a chosen ally.
    host.log.clear();
    // Two allies are listed now, so unlike before no row is preselected, and giving logs no order
    // but still ends the dialog.
    CGiftToAllyDialog* u = Keep(new CGiftToAllyDialog(0, &step));
    ASSERT_EQ(u->Open(), 1);
    GiftToAllyDialogProc(u, kCommand, DiplomacyItem::Give, 0);
    EXPECT_TRUE(host.log.empty());
    EXPECT_FALSE(u->IsAlive());
}

// --- the change-script dialog's rows ---------------------------------------------------------

class CScriptObject : public CGameObject {
public:
    uint8_t script = 0; // the first byte of its key; 0 none
    int32_t kind = 1;   // the script kind it takes
    bool commandable = true;
    CScriptObject() { SetFlagBits(ObjectFlag::Initialised); }
};

// Answers from the test object's own fields. The casts are unchecked, so any object handed to this
// host must be a CScriptObject.
class CFakeScripts : public IChangeScriptHost {
public:
    std::vector<std::string> sent;
    bool IsApplicable(CGameObject& o, int32_t kind) override { return static_cast<CScriptObject&>(o).kind == kind; }
    bool ScriptKey(CGameObject& o, SKey16* out) override
    {
        auto& s = static_cast<CScriptObject&>(o);
        *out = SKey16{};
        // The other key bytes stay zero, just as in the keys the test builds, so equal script
        // numbers give equal keys.
        out->bytes[0] = s.script;
        return s.commandable;
    }
    void ChangeScript(const SKey16& key) override { sent.push_back(std::to_string(key.bytes[0])); }
};

TEST(ChangeScriptRows, TheScriptsThatApplyAndTheOneAllRun)
{
    // Scripts 1 and 2 take kind 1, script 3 kind 2.
    SUnitScriptChoices scripts;
    // Keys, names and kinds are parallel lists: one index describes one script, so all three must
    // grow together.
    for (uint8_t k : {1, 2, 3}) {
        SKey16 key{};
        key.bytes[0] = k;
        scripts.keys.push_back(key);
        scripts.names.push_back(CRefWString(std::u16string(1, char16_t(u'0' + k)).c_str()));
        scripts.kinds.push_back(k == 3 ? 2 : 1);
    }
    CFakeScripts host;
    struct Case {
        std::vector<std::pair<uint8_t, int32_t>> objects; // script, kind
        std::vector<std::u16string> rows;
        int32_t current;
    };
    // The current value is a row index, not a script number: script 2 sits in the second row,
    // giving 1. The value -2 means no row is preselected. Objects of kinds 1 and 2 together list
    // the scripts of both kinds, and two objects of the same kind do not repeat rows.
    for (const Case& c : std::initializer_list<Case>{
             {{{2, 1}}, {u"1", u"2"}, 1},              // one unit: its script preselected
             {{{1, 1}, {2, 1}}, {u"1", u"2"}, -2},      // two scripts: nothing preselected
             {{{2, 1}, {2, 1}}, {u"1", u"2"}, 1},       // the same script
             {{{1, 1}, {3, 2}}, {u"1", u"2", u"3"}, -2}, // each its own kind
             {{{9, 1}}, {u"1", u"2"}, -2},              // a script that is not listed
         }) {
        // Holds the references to the objects, keeping them alive while the rows are computed;
        // each case starts with new objects and an empty selection.
        std::vector<TRefPtr<CScriptObject>> made;
        CObjectRefArray selection;
        for (auto [script, kind] : c.objects) {
            made.push_back(TRefPtr<CScriptObject>::Adopt(new CScriptObject));
            made.back()->script = script;
            made.back()->kind = kind;
            selection.Add(made.back().Get());
        }
        const SChangeScriptRows rows = ChangeScriptRowsFor(selection, scripts, host);
        std::vector<std::u16string> names;
        for (const CRefWString& n : rows.names)
            names.emplace_back(n.View());
        EXPECT_EQ(names, c.rows);
        EXPECT_EQ(rows.current, c.current);
    }
}

} // namespace diplomacy_test
