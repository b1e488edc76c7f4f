// The briefing dialog's state: opening through the opener, a refresh asked of the open dialog,
// and the reset that leaves the page alone.

#include "core/app/briefing_dialog.h"

#include <gtest/gtest.h>

namespace {

// Opens like the dialog's procedure does: the state says open (and, with the game running,
// that the dialog paused it) before the opener returns.
class COpener : public IBriefingDialogOpener {
public:
    bool OpenBriefingDialog(int32_t parameter) override
    {
        ++opened;
        lastParameter = parameter;
        if (refuse)
            return false;
        BriefingDialogState() |= BriefingState::kOpen | (gamePaused ? 0 : BriefingState::kPausedGame);
        return true;
    }
    int opened = 0;
    int32_t lastParameter = -5;
    bool refuse = false;
    bool gamePaused = false;
};

class BriefingDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramContext().Bind<IBriefingDialogOpener>(&opener);
        BriefingDialogState() = 0;
        BriefingPageIndex() = 3;
    }
    void TearDown() override
    {
        ProgramContext().Bind<IBriefingDialogOpener>(nullptr);
        BriefingDialogState() = 0;
        BriefingPageIndex() = 0;
    }
    COpener opener;
};

TEST_F(BriefingDialogTest, OpensOnceThenAsksTheOpenDialogToRefresh)
{
    EXPECT_EQ(ShowBriefingDialog(1), 1);
    EXPECT_EQ(opener.opened, 1);
    EXPECT_EQ(opener.lastParameter, 1);
    EXPECT_EQ(BriefingPageIndex(), -1); // the newest page
    EXPECT_EQ(BriefingDialogState(), BriefingState::kOpen | BriefingState::kPausedGame);

    // A second call while open: only the refresh bit, the page left where the dialog put it.
    BriefingPageIndex() = 2;
    EXPECT_EQ(ShowBriefingDialog(0), 1);
    EXPECT_EQ(opener.opened, 1);
    EXPECT_EQ(BriefingPageIndex(), 2);
    EXPECT_EQ(BriefingDialogState(),
              BriefingState::kOpen | BriefingState::kPausedGame | BriefingState::kRefreshPending);

    ResetBriefingDialogState();
    EXPECT_EQ(BriefingDialogState(), 0u);
    EXPECT_EQ(BriefingPageIndex(), 2);
}

TEST_F(BriefingDialogTest, ADialogThatCannotOpenChangesNoState)
{
    opener.refuse = true;
    EXPECT_EQ(ShowBriefingDialog(0), 1);
    EXPECT_EQ(opener.opened, 1);
    EXPECT_EQ(BriefingDialogState(), 0u);
    // Without any opener nothing opens either.
    ProgramContext().Bind<IBriefingDialogOpener>(nullptr);
    EXPECT_EQ(ShowBriefingDialog(1), 1);
    EXPECT_EQ(BriefingDialogState(), 0u);
}

} // namespace
