/*
 * Tests the loading bar, the results snapshot with its save format, and the byte layout of the
 * record arrays. The loading tests install a fake screen that records what it is asked to do: a
 * dialog is opened, weights are computed for the coming load, and the progress steps then add up
 * to the bar's position until the dialog is closed. The results tests fill or snapshot
 * ResultsData() and send it through memory streams whole, cut short and damaged. Both areas keep
 * their state behind global accessors, so a test must first set the fields it relies on.
 */
#include "tests/world/game_fixture.h"

#include "core/io/streams/memory_stream.h"
#include "tests/support/fuzz.h"
#include "tests/support/owned_stream.h"

#include <cstring>

namespace worldtest {
namespace {

// Positions go into the screen's vector and texts stay in the dialog, so bar positions can still
// be checked after closing, while texts must be read before it.
class CRecordingDialog : public ILoadingDialog {
public:
    explicit CRecordingDialog(std::vector<int>& bar) : m_bar(bar) {}
    void SetText(const char* text) override { texts.push_back(text); }
    void SetBarPosition(int percent) override { m_bar.push_back(percent); }
    std::vector<std::string> texts;

private:
    std::vector<int>& m_bar;
};

class CRecordingLoadingScreen : public ILoadingScreenServices {
public:
    ILoadingDialog* CreateLoadingDialog() override
    {
        if (!canCreate)
            return nullptr;
        dialog = new CRecordingDialog(bar);
        return dialog;
    }
    // Stores only whether a dialog was passed: true on entering the modal frame, false when
    // closing passes null.
    void EnterModalFrame(ILoadingDialog* d) override { modal.push_back(d != nullptr); }
    void DrawFrame() override { ++frames; }
    bool canCreate = true;
    // The latest dialog handed out. The screen never deletes it.
    CRecordingDialog* dialog = nullptr;
    std::vector<int> bar;
    std::vector<bool> modal;
    int frames = 0;
};

class LoadingTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        GameServices().loading = &screen;
        // This state outlives a single test. A set weightsComputed would make the first mission
        // weight computation a no-op.
        LoadingState().weightsComputed = 0;
        LoadingState().loadingCount = 1;
        LoadingState().pictureName.clear();
    }
    void TearDown() override
    {
        // Closing calls back into the screen, so it must run while that member still exists and
        // before the base fixture is torn down.
        CloseLoadingDialog();
        GameTest::TearDown();
    }
    CRecordingLoadingScreen screen;
};

TEST_F(LoadingTest, SaveLoadStepsFillTheBarToAHundredAndNeverBeyond)
{
    GameRecord().state = eGameSingle;
    ASSERT_EQ(OpenLoadingDialog("", 0, 0), 1);
    // Differs from the planes' terrain key, so the terrain steps keep a weight. The next test
    // passes the planes' own key and gets zero for steps 0 and 1.
    const uint8_t otherTerrain[16] = {9};
    const STileRect rects[2] = {{0, 0, 64, 64}, {64, 0, 128, 80}};
    ComputeSaveLoadWeights(otherTerrain, 2, rects, 3);
    // A cell is 4 by 4 tiles: the 64 x 64 rectangle gives 16 * 16 = 256 cells and the 64 x 80 one
    // 16 * 20 = 320, 576 together.
    const int cells = 16 * 16 + 16 * 20;
    // A whole load: step 0, step 1, per world 2, 3, 7 and 8-11 (8 and 9 twice), per cell 4 and
    // 6 (twice), per player 5.
    ProgressStep(0);
    ProgressStep(1);
    for (int w = 0; w < 2; ++w)
        for (int step : {2, 3, 7, 8, 8, 9, 9, 10, 11})
            ProgressStep(step);
    for (int c = 0; c < cells; ++c)
        for (int step : {4, 6, 6})
            ProgressStep(step);
    for (int p = 0; p < 3; ++p)
        ProgressStep(5);
    // The sum comes from 2 + 18 + 1728 + 3 = 1751 float additions, hence the tolerance. The bar
    // takes whole percents, so a total just under 100 may show as 99.
    EXPECT_NEAR(LoadingState().progress, 100.0f, 0.05f);
    ASSERT_FALSE(screen.bar.empty());
    EXPECT_GE(screen.bar.back(), 99);

    // More steps than planned: the bar stays at 100.
    for (int i = 0; i < 10; ++i)
        ProgressStep(1);
    EXPECT_EQ(screen.bar.back(), 100);
    for (int value : screen.bar)
        EXPECT_LE(value, 100);
}

TEST_F(LoadingTest, LoadedTerrainSpreadsTheBarOverTheOtherSteps)
{
    GameRecord().state = eGameFrontEnd; // nothing to tear down either
    const STileRect rect{0, 0, 64, 64};
    ComputeSaveLoadWeights(Planes().terrainKey, 1, &rect, 1);
    const float* w = LoadingState().weights;
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 0.0f);
    // One world of 256 cells and one player: step 4 runs once per cell, step 6 twice (512), steps
    // 8 and 9 twice per world. The weights must be multiplied by these counts to reach 100.
    const float total = w[2] + w[3] + w[4] * 256 + w[5] + w[6] * 512 + w[7] + 2 * w[8] + 2 * w[9] + w[10] + w[11];
    EXPECT_NEAR(total, 100.0f, 0.01f);

    // Nothing to load keeps the weights as they were.
    ComputeSaveLoadWeights(Planes().terrainKey, 0, &rect, 1);
    EXPECT_EQ(LoadingState().weights[2], w[2]);

    // Damaged rectangles from a saved game's header: sizes beyond the plane give tiny cell
    // weights, never an overflow.
    const STileRect damaged[2] = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {INT32_MIN, 0, INT32_MAX, 64}};
    ComputeSaveLoadWeights(Planes().terrainKey, 2, damaged, 1);
    EXPECT_GT(LoadingState().weights[4], 0.0f);
    EXPECT_LT(LoadingState().weights[4], 1e-15f);
}

TEST_F(LoadingTest, MissionWeightsLeaveRoomPerLoadAndAreComputedOncePerDialog)
{
    const uint8_t otherTerrain[16] = {9};
    SetLoadingCount(2);
    ComputeMissionLoadWeights(otherTerrain);
    const float* w = LoadingState().weights;
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[5], 0.0f);
    EXPECT_EQ(w[6], 0.0f);
    // With two loads planned, step 1 keeps its full weight of about 16.52, while step 4 is halved
    // to about 9.91.
    EXPECT_NEAR(w[1], 1.5f * 98.0f / 8.9f, 0.001f);
    EXPECT_NEAR(w[4], 1.8f * 98.0f / 8.9f / 2, 0.001f);
    // Copied by value because w points at the live weights. The zero written below is a marker: it
    // is overwritten if the weights are computed again and survives if the call is skipped.
    const float before = w[4];
    SetLoadingCount(2); // asks for new weights
    LoadingState().weights[4] = 0;
    ComputeMissionLoadWeights(otherTerrain);
    EXPECT_EQ(w[4], before);
    LoadingState().weights[4] = 0;
    ComputeMissionLoadWeights(otherTerrain); // already computed: unchanged
    EXPECT_EQ(w[4], 0.0f);
}

TEST_F(LoadingTest, FixedTextModeKeepsTheFirstTextAndCloseShowsPendingResults)
{
    GameRecord().state = eGameSingle;
    ASSERT_EQ(OpenLoadingDialog("first", 1, 0), 1);
    SetLoadingText("second");
    EXPECT_EQ(screen.dialog->texts, (std::vector<std::string>{"first"}));
    EXPECT_EQ(screen.modal, (std::vector<bool>{true}));
    // Repeating a percentage neither moves the bar nor draws a frame, so two calls leave one entry
    // and one frame.
    SetLoadingProgress(40);
    SetLoadingProgress(40);
    EXPECT_EQ(screen.bar, (std::vector<int>{40}));
    EXPECT_EQ(screen.frames, 1);

    SetResultsPending();
    // Drops earlier calls so that the log holds only what closing does, in order: results first,
    // then the video.
    log.clear();
    CloseLoadingDialog();
    EXPECT_EQ(log, (CallLog{"close results", "close video 1/0"}));
    EXPECT_EQ(IsResultsPending(), 0);
    EXPECT_EQ(LoadingState().dialog, nullptr);
    EXPECT_EQ(screen.modal.back(), false);
    ProgressStep(3); // no dialog: nothing happens
    ProgressStep(12);
    EXPECT_EQ(screen.bar.size(), 1u);
}

TEST_F(LoadingTest, PictureModeInTheFrontEndShowsThePictureBehindTheDialog)
{
    GameRecord().state = eGameFrontEnd;
    SetLoadingPicture("Pic1");
    ASSERT_EQ(OpenLoadingDialog("", 0, 1), 1);
    EXPECT_EQ(log, (CallLog{"background Pic1"}));
    // Opening uses the picture name up, which is why the second opening below falls back to the
    // front-end background.
    EXPECT_TRUE(LoadingState().pictureName.empty());
    CloseLoadingDialog();

    log.clear();
    ASSERT_EQ(OpenLoadingDialog("", 0, 1), 1); // no picture: the screen's own background
    EXPECT_EQ(log, (CallLog{"front-end background"}));
    // In this mode opening alone leaves the dialog unshown; the first text shows it.
    EXPECT_EQ(LoadingState().shown, 0);
    SetLoadingText("Level");
    EXPECT_EQ(LoadingState().shown, 1);

    screen.canCreate = false;
    EXPECT_EQ(OpenLoadingDialog("", 0, 0), 0);
}

// Results -------------------------------------------------------------------------------------

class ResultsTest : public GameTest {};

// No world is entered here. The old mission result of 5 must be cleared to 0 and the passed 2 not
// stored, yet the map is still revealed.
TEST_F(ResultsTest, SnapshotWithoutTheMainWorldKeepsNothing)
{
    EnterPlayer(0);
    ResultsData().missionResult = 5;
    SnapshotResults(2, 0);
    EXPECT_EQ(ResultsData().rows.GetCount(), 0);
    EXPECT_EQ(ResultsData().missionResult, 0);
    EXPECT_EQ(log, (CallLog{"reveal 0/1"}));
}

TEST_F(ResultsTest, SnapshotCopiesTakingPartPlayersOfTheMainWorldInSlotOrder)
{
    EnterWorld(0, 0, 0, 64, 64);
    EnterWorld(1, 64, 0, 64, 64);
    // Entered as 5, 2, 7 so that entry order and slot order differ: the rows must come out as 22
    // (slot 2), then 55 (slot 5).
    CLoggingPlayer* p5 = EnterPlayer(5);
    CLoggingPlayer* p2 = EnterPlayer(2);
    CLoggingPlayer* p7 = EnterPlayer(7);
    p5->GetWorldPlayer(0)->statistics.words[3] = 55;
    p5->GetWorldPlayer(0)->statistics.name = "five";
    p2->GetWorldPlayer(0)->statistics.words[3] = 22;
    p7->GetWorldPlayer(0)->inResults = 0; // takes part only in the extra world
    ASSERT_NE(CreatePlayerInterface(p5, 0), nullptr);
    log.clear();

    SnapshotResults(3, -1);
    ASSERT_EQ(ResultsData().rows.GetCount(), 2);
    EXPECT_EQ(ResultsData().rows[0].words[3], 22);
    EXPECT_EQ(ResultsData().rows[1].words[3], 55);
    EXPECT_EQ(ResultsData().rows[1].name.GetText(), p5->GetWorldPlayer(0)->statistics.name.GetText());
    EXPECT_EQ(ResultsData().missionResult, 3);
    EXPECT_EQ(ResultsData().localSide, 105);
    EXPECT_TRUE(log.empty()); // no map to reveal
}

// Sets the fields, saves, resets and loads, so the values checked afterwards can only have come
// from the stream.
TEST_F(ResultsTest, ResultsSurviveASaveAndLoad)
{
    SPlayerStatistics row;
    row.words[0] = 1;
    row.words[65] = -7;
    row.name = "Row";
    ResultsData().rows.Add(row);
    ResultsData().localSide = 4;
    ResultsData().missionResult = 2;
    ResultsData().showDelay = 90;
    ResultsData().bitmapName = "Stat.jpg";

    void* block = nullptr;
    int length = 0;
    {
        // The inner scope destroys the stream before block and length are read. The block then
        // belongs to the test, which copies it and frees it with FreeMemory.
        CMemoryStream out(&block, &length, kStreamWrite);
        ASSERT_EQ(SaveResultsData(out), 1);
    }
    const std::string bytes(static_cast<const char*>(block), static_cast<size_t>(length));
    FreeMemory(block);
    ResetResultsData(1);
    ASSERT_EQ(ResultsData().rows.GetCount(), 0);

    testsupport::COwnedStream in(bytes);
    ASSERT_EQ(LoadResultsData(in), 1);
    ASSERT_EQ(ResultsData().rows.GetCount(), 1);
    EXPECT_EQ(ResultsData().rows[0].words[65], -7);
    EXPECT_STREQ(ResultsData().rows[0].name.GetText(), "Row");
    EXPECT_EQ(ResultsData().showDelay, 90);
    EXPECT_EQ(ResultsData().localSide, 4);
    EXPECT_STREQ(ResultsData().bitmapName.GetText(), "Stat.jpg");

    // Rows cut short: the stream says kStreamRefused.
    testsupport::COwnedStream cut(bytes.substr(0, 40));
    EXPECT_EQ(LoadResultsData(cut), 0);
    EXPECT_EQ(cut.GetError(), kStreamRefused);
}

TEST_F(ResultsTest, DamagedSavedResultsAreRefusedWithoutHarm)
{
    SPlayerStatistics row;
    row.name = "Row";
    ResultsData().rows.Add(row);
    ResultsData().rows.Add(row);
    ResultsData().bitmapName = "Stat.jpg";
    void* block = nullptr;
    int length = 0;
    {
        CMemoryStream out(&block, &length, kStreamWrite);
        ASSERT_EQ(SaveResultsData(out), 1);
    }
    const auto* begin = static_cast<const uint8_t*>(block);
    const testsupport::Bytes seed(begin, begin + length);
    FreeMemory(block);
    // Damaged input may still load, for example when only a value changed, but a refusal must
    // leave an error on the stream. The row count is bounded by the input size, so a damaged count
    // cannot leave a huge array behind.
    testsupport::FuzzReader({seed}, 400, [](const uint8_t* data, size_t size) {
        testsupport::COwnedStream in(std::string(reinterpret_cast<const char*>(data), size));
        if (LoadResultsData(in) == 0) {
            EXPECT_NE(in.GetError(), kStreamGood);
        }
        EXPECT_LE(ResultsData().rows.GetCount(), static_cast<int32_t>(size));
    });
}

template <class Array>
std::string SaveToBytes(const Array& array)
{
    void* block = nullptr;
    int length = 0;
    {
        CMemoryStream out(&block, &length, kStreamWrite);
        // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot be used in
        // a function that returns a string.
        EXPECT_EQ(array.Save(out), 1);
    }
    std::string bytes(static_cast<const char*>(block), static_cast<size_t>(length));
    FreeMemory(block);
    return bytes;
}

TEST(RecordArraysTest, ElementsAreSavedAsTheirRawFields)
{
    CRectArray rects(12);
    rects.Add(STileRect{1, -2, 3, 4});
    const std::string bytes = SaveToBytes(rects);
    // The layout is count, grow step, then the fields of each element as 32-bit values: 1 and 12,
    // then the rectangle, 24 bytes in all. Two pairs likewise take 8 + 2 * 8 bytes.
    const int32_t expected[6] = {1, 12, 1, -2, 3, 4};
    ASSERT_EQ(bytes.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof expected), 0);

    CValuePairArray pairs;
    pairs.Add({7, 8});
    pairs.Add({9, 10});
    EXPECT_EQ(SaveToBytes(pairs).size(), 8u + 16u);

    CKeyArray keys(3);
    SKey16 key{};
    key.bytes[15] = 0xAB;
    keys.Add(key);
    std::string keyBytes = SaveToBytes(keys);
    // A grow step of -1 on the stream keeps the array's own.
    const int32_t keep = -1;
    // Offset 4 is the grow step, right after the four-byte count.
    std::memcpy(keyBytes.data() + 4, &keep, 4);
    CKeyArray loaded(5);
    // Loading must replace this element, not append to it: the count afterwards is 1, not 2.
    loaded.Add(SKey16{});
    testsupport::COwnedStream in(keyBytes);
    ASSERT_EQ(loaded.Load(in), 1);
    EXPECT_EQ(loaded.GetGrowStep(), 5);
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(loaded[0], key);
}

} // namespace
} // namespace worldtest
