// The campaign choice: locked campaigns listed with their prefix and never started, the
// difficulty box filled from the chosen campaign's script (enabled only with two or more
// difficulties), the description of the campaign's state, and the start with the chosen
// difficulty.

#include "screens/campaign/campaign_selection_dialog.h"

#include "core/text/translation.h"
#include "tests/ui/controls_fixture.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace campaign_selection_test {

using namespace controlsfixture;

// Message number the test passes to CampaignSelectionProc with CampaignItem::Start to stand for a
// press of the start button.
constexpr uint32_t kCommand = 0;

// The campaigns' difficulties as their scripts would give them; the starts asked for.
class CFakeDifficulties : public ICampaignDifficulties {
public:
    // Keyed by campaign name; each value holds the difficulty names and the row to preselect.
    std::map<std::string, std::pair<std::vector<std::string>, int>> levels;
    // Kept in call order, so comparing the whole vector also catches a surplus or repeated start.
    std::vector<std::pair<std::string, int32_t>> starts;
    void List(const char* campaign, std::vector<std::string>* names, int* defaultRow) override
    {
        // operator[] inserts an empty entry for an unknown name, so a campaign missing from the
        // map reports no difficulties and default row 0 instead of failing.
        const auto& entry = levels[campaign];
        *names = entry.first;
        *defaultRow = entry.second;
    }
    int Start(const char* campaign, int32_t difficulty) override
    {
        starts.emplace_back(campaign, difficulty);
        return 1;
    }
};

class CampaignSelectionTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        f.toolkit.SetSkin(3, MakeTextSkin(2, 0).Get());
        LoadTranslation("translateSelectCampaignDisabledNamePrefix", u"(locked) ");
        LoadTranslation("translateSelectCampaignEnabledNamePrefix", u"");
        LoadTranslation("translateSelectCampaignDifficultyNone", u"Standard");
        // The three campaigns cover the three cases of the box: several names with a default other
        // than row 0, a single name, and none at all.
        fake.levels["Training"] = {{"Easy", "Normal", "Hard"}, 1};
        fake.levels["Islands"] = {{"Only"}, 0};
        fake.levels["Deserts"] = {{}, 0};
        // The pointer refers to a member of this fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        SetCampaignDifficulties(&fake);
        // These vectors run in parallel: index i describes one campaign in all of them, and the
        // names must match the keys of fake.levels. Index 2, Deserts, is the locked one.
        choices.names = {"Training", "Islands", "Deserts"};
        choices.titles = {CRefWString(u"Training"), CRefWString(u"Islands"), CRefWString(u"Deserts")};
        choices.availableDescriptions = {CRefWString(u"Learn"), CRefWString(), CRefWString()};
        choices.lockedDescriptions = {CRefWString(), CRefWString(), CRefWString(u"Win the islands first")};
        choices.locked = {0, 0, 1};
    }
    void TearDown() override
    {
        // A successful start has already ended the dialog, and a test that failed early may never
        // have opened one; both cases skip EndDialog.
        if (selection && selection->IsAlive())
            selection->EndDialog(-1);
        selection = TRefPtr<CCampaignSelectionDialog>();
        SetCampaignDifficulties(nullptr);
        Translations().Clear();
        ControlsTest::TearDown();
    }
    // Sets the row, then delivers the selection message by hand, so the dialog procedure refills
    // the difficulties and description. A failed ASSERT here leaves only this helper; the calling
    // test goes on.
    void Choose(int32_t row)
    {
        CListBox* list = dynamic_cast<CListBox*>(selection->GetItem(CampaignItem::List));
        ASSERT_NE(list, nullptr);
        list->SetCurSel(row);
        CampaignSelectionProc(selection.Get(), kMessageListSelection, CampaignItem::List, 0);
    }
    static std::u16string Row(CListBox* list, int32_t i)
    {
        CRefWString text;
        list->GetText(i, &text);
        return std::u16string(text.View());
    }
    CComboBox* Difficulty() { return dynamic_cast<CComboBox*>(selection->GetItem(CampaignItem::Difficulty)); }
    // Needs an open dialog that has the difficulty box, since the pointer is used unchecked.
    std::vector<std::u16string> DifficultyRows()
    {
        std::vector<std::u16string> rows;
        CListBox* items = Difficulty()->GetList();
        for (int32_t i = 0; i < items->GetCount(); ++i)
            rows.push_back(Row(items, i));
        return rows;
    }
    // Reads the disabled bit of the box's inner list, not of the combo box itself.
    bool DifficultyEnabled() { return (Difficulty()->GetList()->GetStateBits() & kControlDisabled) == 0; }
    std::u16string Description()
    {
        CRefWString text;
        selection->GetItemText(CampaignItem::Description, &text);
        return std::u16string(text.View());
    }

    CFakeDifficulties fake;
    SCampaignChoices choices;
    TRefPtr<CCampaignSelectionDialog> selection;
};

TEST_F(CampaignSelectionTest, TheDifficultiesComeFromTheCampaignAndALockedOneNeverStarts)
{
    selection = OpenCampaignSelection(choices, 1, nullptr);
    ASSERT_TRUE(selection);
    ASSERT_NE(selection->GetItem(CampaignItem::Description), nullptr) << "a campaign has a description";
    CListBox* list = dynamic_cast<CListBox*>(selection->GetItem(CampaignItem::List));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(Row(list, 2), u"(locked) Deserts");
    EXPECT_FALSE(DifficultyEnabled()) << "until a campaign is chosen";

    using R = std::vector<std::u16string>;
    Choose(0);
    EXPECT_EQ(DifficultyRows(), (R{u"Easy", u"Normal", u"Hard"}));
    EXPECT_TRUE(DifficultyEnabled());
    EXPECT_EQ(Difficulty()->GetList()->GetCurSel(), 1) << "the script's default";
    EXPECT_EQ(Description(), u"Learn");
    Choose(1);
    EXPECT_EQ(DifficultyRows(), (R{u"Only"}));
    EXPECT_FALSE(DifficultyEnabled());
    EXPECT_EQ(Description(), u"");
    Choose(2);
    // Deserts gives an empty list, so the box shows the single translated text for no difficulty.
    EXPECT_EQ(DifficultyRows(), (R{u"Standard"}));
    EXPECT_FALSE(DifficultyEnabled());
    EXPECT_EQ(Description(), u"Win the islands first") << "a locked campaign's own description";

    // OK on the locked campaign does nothing; on the first it starts with the difficulty chosen.
    CampaignSelectionProc(selection.Get(), kCommand, CampaignItem::Start, 0);
    EXPECT_TRUE(selection->IsAlive());
    EXPECT_TRUE(fake.starts.empty());
    Choose(0);
    // Row 2 differs from the default row 1, so the recorded 2 proves that the player's choice is
    // passed on, not the script's default.
    Difficulty()->SetCurSel(2);
    CampaignSelectionProc(selection.Get(), kCommand, CampaignItem::Start, 0);
    EXPECT_FALSE(selection->IsAlive());
    EXPECT_EQ(fake.starts, (std::vector<std::pair<std::string, int32_t>>{{"Training", 2}}));
}

TEST_F(CampaignSelectionTest, WithoutAnyDescriptionThereIsNoDescriptionBox)
{
    // Each text sits where its campaign's state ignores it: row 2 is locked but has only an
    // available text, row 0 is open but has only a locked one. Non-empty strings alone must not
    // bring the box.
    choices.availableDescriptions = {CRefWString(), CRefWString(), CRefWString(u"never shown")};
    choices.lockedDescriptions = {CRefWString(u"never shown"), CRefWString(), CRefWString()};
    selection = OpenCampaignSelection(choices, 0, nullptr);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->GetItem(CampaignItem::Description), nullptr);
    // Shows that the dialog's items were built, so the null description above means that box alone
    // was left out.
    EXPECT_NE(selection->GetItem(CampaignItem::List), nullptr);
}

} // namespace campaign_selection_test
