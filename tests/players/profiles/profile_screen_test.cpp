// The profile screen's flow over a dialog that records what the screen does with it.

#include "tests/players/profiles/profile_fixture.h"

#include "players/profiles/profile_screen.h"

namespace profiletest {
namespace {

// Drives CProfileScreen without a real interface: a recording dialog plays the list, the name
// field and the message boxes, while the profiles underneath work on files in a temporary output
// folder. A test sets the selection or the typed text, sends a control, and compares what the
// dialog recorded with the state of the profiles. Deleting is spread over several calls: the
// command hands over a pointer for the answer, the test writes through it, and the next timer call
// acts on it.
class FakeDialog : public IProfileScreenDialog {
public:
    void ListAppend(const CRefWString& text) override { entries.emplace_back(text.View()); }
    void ListDelete(int index) override { entries.erase(entries.begin() + index); }
    // A selection past the end reads as -1. After entry 1 of two is deleted, 1 < 1 fails and
    // nothing is selected.
    int ListSelection() override { return selection < int(entries.size()) ? selection : -1; }
    void ListSelect(int index) override { selection = index; }
    CRefWString ListText(int index) override { return CRefWString(std::u16string_view(entries[size_t(index)])); }
    CRefWString NameText() override { return CRefWString(std::u16string_view(typed)); }
    void AskYesNo(const char* key, int* out) override
    {
        questions.push_back(key);
        // Nothing is written here, so the question stays open until the test stores an answer
        // through this pointer; the int must still exist then.
        answerSlot = out;
    }
    void ShowMessage(const char* key) override { messages.push_back(key); }
    void EndScreen(int result) override { ended.push_back(result); }

    std::vector<std::u16string> entries;
    int selection = -1;
    std::u16string typed;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    std::vector<int> ended;
    int* answerSlot = nullptr;
};

class ProfileScreenTest : public ProfilesTest {
protected:
    void SetUp() override
    {
        ProfilesTest::SetUp();
        for (const char16_t* name : {u"Ann", u"Ben"})
            ASSERT_EQ(profiles.CreateProfile(W(name)), 1);
        screen.OnOpen();
        // Sorting after the screen has filled the list fixes Ann at 0 and Ben at 1, which the
        // indexes in the tests rely on.
        std::sort(dialog.entries.begin(), dialog.entries.end());
    }
    FakeDialog dialog;
    CProfileScreen screen{dialog, &profiles};
};

TEST_F(ProfileScreenTest, OpeningListsTheProfilesAndSelectsTheFirst)
{
    EXPECT_EQ(dialog.entries, (std::vector<std::u16string>{u"Ann", u"Ben"}));
    EXPECT_EQ(dialog.selection, 0);
}

TEST_F(ProfileScreenTest, OkLoadsTheTypedOrTheSelectedProfile)
{
    // Typed text wins over the selection: "Ben" with entry 0 selected loads Ben, and "a<b" is
    // refused rather than replaced by entry 1. Only an empty field falls back to the list.
    const struct {
        std::u16string typed;
        int selection;
        std::u16string current; // empty: nothing loaded
        const char* message;
    } cases[] = {
        {u"Ben", 0, u"Ben", nullptr},   {u"", 1, u"Ben", nullptr},      {u"", 0, u"Ann", nullptr},
        {u"Cid", 0, u"Cid", nullptr},   {u"#Cid", 0, u"", "translateInvalidCharactersInName"},
        {u"a<b", 1, u"", "translateInvalidCharactersInName"},           {u"", -1, u"", nullptr},
    };
    for (const auto& c : cases) {
        // Fresh profiles for each case, so an empty current name means this case loaded nothing.
        // The files are shared, so Cid stays for the check after the loop.
        CProfiles fresh(&files, &host);
        FakeDialog d;
        d.entries = {u"Ann", u"Ben"};
        d.selection = c.selection;
        d.typed = c.typed;
        CProfileScreen s(d, &fresh);
        s.OnCommand(ProfileScreenControl::kOk);
        const std::string label(c.typed.begin(), c.typed.end());
        EXPECT_EQ(Text(fresh.Current().name), c.current) << label;
        EXPECT_EQ(d.ended, c.current.empty() ? std::vector<int>{} : std::vector<int>{1}) << label;
        EXPECT_EQ(d.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << label;
    }
    EXPECT_FALSE(profiles.FindProfileFile(W(u"Cid")).IsEmpty()) << "a new name was created";
}

TEST_F(ProfileScreenTest, ADoubleClickLoadsThatEntry)
{
    screen.OnDoubleClick(1);
    EXPECT_EQ(Text(profiles.Current().name), u"Ben");
    EXPECT_EQ(dialog.ended, std::vector<int>{1});
}

TEST_F(ProfileScreenTest, DeletingAsksAndActsOnTheNextTimer)
{
    dialog.selection = 1;
    screen.OnCommand(ProfileScreenControl::kDelete);
    ASSERT_EQ(dialog.questions, std::vector<std::string>{"translatePlayerDeletionQuestion"});
    ASSERT_NE(dialog.answerSlot, nullptr);

    *dialog.answerSlot = 7; // No
    screen.OnTimer();
    EXPECT_EQ(dialog.entries.size(), 2u);
    EXPECT_EQ(screen.PendingAnswer(), -1);

    screen.OnCommand(ProfileScreenControl::kDelete);
    screen.OnTimer();
    EXPECT_EQ(dialog.entries.size(), 2u) << "no answer yet";
    *dialog.answerSlot = kMessageBoxYes;
    screen.OnTimer();
    EXPECT_EQ(dialog.entries, std::vector<std::u16string>{u"Ann"});
    EXPECT_TRUE(profiles.FindProfileFile(W(u"Ben")).IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(Real("Players\\Ben")));
    EXPECT_EQ(screen.PendingAnswer(), -1);

    // The name goes into the dialog's list alone, so the count stays at the two questions asked
    // about Ben.
    dialog.entries.push_back(u"Ghost");
    dialog.selection = 1;
    screen.OnCommand(ProfileScreenControl::kDelete);
    EXPECT_EQ(dialog.questions.size(), 2u) << "a name without a profile file is not asked about";
}

} // namespace
} // namespace profiletest
