// The screen text (printing, scrolling, drawing), the frame statistics with a fake clock and
// the screenshot files.

#include "direct3d_fixture.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "platform/cpu/fake_clock.h"
#include "render/screen_shots.h"
#include "render/screen_text.h"
#include "script/script_error.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace rendertest {
namespace {

std::string Row(int row, int column = 0, int length = 16)
{
    const char* at = reinterpret_cast<const char*>(ScreenTextBuffer()) + row * kScreenTextColumns + column;
    return std::string(at, strnlen(at, static_cast<size_t>(length)));
}

class ScreenTextTest : public Direct3DFixture {
protected:
    void SetUp() override
    {
        Direct3DFixture::SetUp();
        CreateScreenFont();
        RenderState().screenWidth = 640;
        RenderState().screenHeight = 480;
        m_previous = ProgramContext().Bind<IScreenTextPrinter>(&printer);
    }
    void TearDown() override
    {
        ProgramContext().Bind<IScreenTextPrinter>(m_previous);
        ReleaseScreenFont();
        Direct3DFixture::TearDown();
    }
    static void Log(std::string_view text) { logged.emplace_back(text); }

    CScreenTextPrinter printer{&Log};
    static inline std::vector<std::string> logged;

private:
    IScreenTextPrinter* m_previous = nullptr;
};

TEST_F(ScreenTextTest, PrintsWithTabsAndLineFeedsAndScrollsAtTheLastVisibleRow)
{
    EXPECT_EQ(ScreenPrintf("a\tb\n"), 256);
    EXPECT_EQ(Row(0, 0, 1), "a");
    EXPECT_EQ(Row(0, 8, 1), "b");
    EXPECT_EQ(ScreenPrintf("\t\t"), 256 + 16); // a tab at a multiple of 8 still moves on
    ScreenPrintf("\n");
    // 30 rows on 480 pixels: the line feed after the 30th row scrolls everything up by one row.
    for (int line = 2; line < 29; ++line)
        ScreenPrintf("line %d\n", line);
    EXPECT_EQ(Row(0), "a");
    EXPECT_EQ(Row(28), "line 28");
    ScreenPrintf("line 29\n");
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Row(1), "line 2");
    EXPECT_EQ(Row(28), "line 29");
    EXPECT_EQ(ScreenTextCursor(), 29 * 256);
}

// While the font is made the buffer is the one screen-text printer: script error reports print
// into it; once the font is released they go nowhere.
TEST_F(ScreenTextTest, ScriptErrorReportsPrintIntoTheBufferThroughTheProgramsPrinter)
{
    FormatScriptErrorInt("Move", 0x1A2B, 7);
    EXPECT_EQ(Row(1, 0, 40), "Error in script -> (00001A2B)->Move(7)");
    // Without a printer the report goes nowhere and the buffer stays as it is.
    ProgramContext().Bind<IScreenTextPrinter>(nullptr);
    const int32_t cursor = ScreenTextCursor();
    EXPECT_EQ(ScreenPrintf("dropped"), 0);
    EXPECT_EQ(ScreenTextCursor(), cursor);
    ProgramContext().Bind<IScreenTextPrinter>(&printer);
}

// Printing stays inside the screen: a line longer than the 80 columns of 640 pixels goes on in
// the next row (a tab too), and the rows above the first print row (under the interface's top
// line) are neither written nor scrolled.
TEST_F(ScreenTextTest, PrintingWrapsAtTheRightEdgeAndKeepsBelowTheFirstRow)
{
    SetScreenTextFirstRow(2);
    ScreenWriteAt(0, 0, "top line");
    ScreenPrintf("\n%s", std::string(85, 'x').c_str());
    EXPECT_EQ(Row(1), "");
    EXPECT_EQ(Row(2, 0, 100), std::string(80, 'x'));
    EXPECT_EQ(Row(3), "xxxxx");
    ScreenPrintf("\n%s\tz", std::string(78, 'y').c_str());
    EXPECT_EQ(Row(5), "z");
    for (int line = 0; line < 40; ++line)
        ScreenPrintf("\nline %d", line);
    EXPECT_EQ(Row(0), "top line");
    EXPECT_EQ(Row(1), "");
    EXPECT_EQ(Row(2), "line 12");
    EXPECT_EQ(Row(29), "line 39");
    SetScreenTextFirstRow(0);
}

// Notices (script errors) are drawn while the rest of the screen text is not: the rows they
// wrote, wherever scrolling has taken them, also when they were printed on another thread.
// "Display.Clear" forgets them.
TEST_F(ScreenTextTest, NoticeRowsAreDrawnWhileTheScreenTextIsOff)
{
    ASSERT_NE(Open(), nullptr);
    ScreenPrintf("plain");
    std::thread game([] { FormatScriptErrorNoArgs("GetMoney", 0); });
    game.join();
    const std::string error = "Error in script -> (00000000)->GetMoney()";
    device->draws.clear();
    DrawScreenText();
    EXPECT_EQ(Row(1, 0, 64), error);
    EXPECT_EQ(device->draws.size(), error.size()) << "the notice's row only";
    for (int line = 0; line < 29; ++line)
        ScreenPrintf("\nline %d", line);
    EXPECT_EQ(Row(0, 0, 64), error);
    device->draws.clear();
    DrawScreenText();
    EXPECT_EQ(device->draws.size(), error.size());
    ClearScreenText();
    ScreenPrintf("\nplain again");
    device->draws.clear();
    DrawScreenText();
    EXPECT_TRUE(device->draws.empty());
}

TEST_F(ScreenTextTest, ScrollingOnATallScreenEmptiesTheLastRow)
{
    RenderState().screenHeight = 192 * 16;
    ScreenWriteAt(0, 191, "old text");
    for (int line = 0; line < 192; ++line)
        ScreenPrintf("%d\n", line);
    // Row 191 moved up and was emptied, so the next text does not lie over old letters.
    EXPECT_EQ(Row(190), "191 text");
    EXPECT_EQ(Row(191), "");
    ScreenPrintf("xy");
    EXPECT_EQ(Row(191), "xy");
}

TEST_F(ScreenTextTest, PrintingWithoutAScreenStaysInsideTheBuffer)
{
    RenderState().screenHeight = 0;
    for (int line = 0; line < 5; ++line)
        ScreenPrintf("line %d\n", line);
    EXPECT_EQ(ScreenTextCursor(), 0);
    ScreenPrintf("last");
    EXPECT_EQ(Row(0), "last");
}

// Scripts print on the game thread while the main thread draws: their texts wait for the next
// drawing of the screen text and then go in in the order printed; every text reaches the log at
// once, on either thread.
TEST_F(ScreenTextTest, TextsPrintedOnAnotherThreadGoInWhenTheScreenTextIsNextDrawn)
{
    logged.clear();
    ScreenPrintf("main ");
    std::thread game([] {
        ScreenPrintf("\nError in script -> (%08X)->%s()", 0x1234u, "GetMoney");
        ScreenPrintf(" and more");
    });
    game.join();
    EXPECT_EQ(Row(0), "main ") << "nothing from the other thread yet";
    EXPECT_EQ(logged, (std::vector<std::string>{"main ", "\nError in script -> (00001234)->GetMoney()", " and more"}));
    DrawScreenText();
    EXPECT_EQ(Row(1, 0, 64), "Error in script -> (00001234)->GetMoney() and more");
    // A printer made on another thread hands over the main thread's texts the same way.
    CScreenTextPrinter* elsewhere = nullptr;
    std::thread maker([&] { elsewhere = new CScreenTextPrinter(); });
    maker.join();
    ProgramContext().Bind<IScreenTextPrinter>(elsewhere);
    ScreenPrintf("\nlater");
    EXPECT_EQ(Row(2), "");
    ApplyHandedOverScreenText();
    EXPECT_EQ(Row(2), "later");
    ProgramContext().Bind<IScreenTextPrinter>(&printer);
    delete elsewhere;
}

TEST_F(ScreenTextTest, PrintAtCutsAtTheEndOfTheBufferAndIgnoresPlacesOutsideIt)
{
    const int32_t cursor = ScreenTextCursor();
    ScreenPrintAt(250, 191, "%s", "0123456789");
    EXPECT_EQ(Row(191, 250, 10), "012345");
    ScreenPrintAt(0, 192, "outside");
    ScreenPrintAt(-1, 0, "outside");
    ScreenPrintAt(0, -5, "outside");
    EXPECT_EQ(ScreenTextCursor(), cursor);
    // A long result is cut to 4095 characters.
    std::string longText(5000, 'x');
    ScreenPrintAt(0, 0, "%s", longText.c_str());
    EXPECT_EQ(ScreenTextBuffer()[4094], 'x');
    EXPECT_EQ(ScreenTextBuffer()[4095], 0);
}

TEST_F(ScreenTextTest, DrawsOneRectanglePerVisibleCellOnlyWhileShown)
{
    ASSERT_NE(Open(), nullptr);
    ScreenWriteAt(3, 2, "A");
    ScreenWriteAt(79, 29, "\xE9"); // the second font texture
    ScreenWriteAt(80, 0, "Z");     // beyond 640 / 8 columns
    ScreenWriteAt(0, 30, "Z");     // beyond 480 / 16 rows
    device->draws.clear();
    DrawScreenText();
    EXPECT_TRUE(device->draws.empty());

    ScreenTextShown() = 1;
    DrawScreenText();
    ASSERT_EQ(device->draws.size(), 2u);
    // 'A' (65): cell column 1, row 4 of the first texture, at pixels (24, 32)..(32, 48).
    const auto& a = device->draws[0].corners;
    float minX = 1e9f, maxX = -1e9f, minU = 1e9f, maxV = -1e9f;
    for (const auto& c : a) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minU = std::min(minU, c.u);
        maxV = std::max(maxV, c.v);
    }
    EXPECT_FLOAT_EQ(minX, 24.0f);
    EXPECT_FLOAT_EQ(maxX, 32.0f);
    EXPECT_FLOAT_EQ(minU, 1.0f / 16);
    EXPECT_FLOAT_EQ(maxV, 5.0f / 8);
    EXPECT_EQ(device->draws[1].texture != device->draws[0].texture, true);
    // Point filtering while drawing, smooth filtering afterwards.
    EXPECT_EQ(device->stageStates[0][d3d8::kTssMagFilter], d3d8::kFilterLinear);
}

TEST_F(ScreenTextTest, TheFontTexturesHoldGlyphsOfTheirCodes)
{
    // The letter cells of the first texture have set pixels; the empty cell of code 32 has none.
    CTexture* font = ScreenFontTexture(0);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->GetImageCount(), 1);
    const uint32_t* pixels = font->GetImage(0)->Pixels();
    ASSERT_NE(pixels, nullptr);
    auto cellPixels = [&](uint32_t code) {
        int set = 0;
        const int x0 = 8 * (code & 15), y0 = 16 * ((code >> 4) & 7);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                set += pixels[(y0 + y) * 128 + x0 + x] == 0xFFFFFFFFu;
        return set;
    };
    EXPECT_GT(cellPixels('M'), 10);
    EXPECT_GT(cellPixels('g'), 5);
    EXPECT_EQ(cellPixels(' '), 0);
}

TEST_F(ScreenTextTest, StatisticsPrintFramesPerSecondTrianglesAndMemoryFromTheRing)
{
    CFakeClock clock(1'000'000'000);
    SetFrameStatisticsClock(&clock);
    ResetFrameStatistics();
    GraphicsVariables().fpsColumn = 3;
    SRenderState& rs = RenderState();
    rs.trianglesDrawn = 100;
    rs.trianglesSubmitted = 120;
    UpdateFrameStatistics(); // the first sample: nothing elapsed, nothing printed
    EXPECT_EQ(Row(5, 3), "");
    EXPECT_EQ(rs.trianglesDrawn, 0);
    // While the screen text is off the rate is still measured (the weather reads it), but no
    // line is written over what notices may hold.
    clock.AdvanceMs(25);
    UpdateFrameStatistics();
    EXPECT_FLOAT_EQ(CurrentFps(), 40.0f);
    EXPECT_EQ(Row(5, 3), "");
    ScreenTextShown() = 1;
    for (int frame = 0; frame < 30; ++frame) {
        clock.AdvanceMs(50);
        rs.trianglesDrawn = 100;
        rs.trianglesSubmitted = 120;
        rs.textureMemoryCounter = 1024 * 1024;
        UpdateFrameStatistics();
    }
    EXPECT_EQ(Row(5, 3), "FPS=20.00  ");
    EXPECT_FLOAT_EQ(CurrentFps(), 20.0f);
    EXPECT_EQ(Row(6, 3), "TPF=100/120  ");
    EXPECT_EQ(Row(7, 3), "Mem=2736KB  ");
    SetFrameStatisticsClock(nullptr);
}

class ScreenshotTest : public ScreenTextTest {
protected:
    void SetUp() override
    {
        ScreenTextTest::SetUp();
        savedOutput = FileSystem().GetOutputPath().GetText();
        FileSystem().SetOutputPath(dir.Path().string().c_str());
    }
    void TearDown() override
    {
        for (int n = 0; n < 1000; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "SShot%03d.bmp", n);
            FileSystem().Unregister(name);
            std::snprintf(name, sizeof name, "Avi%03d.bmp", n);
            FileSystem().Unregister(name);
        }
        FileSystem().SetOutputPath(savedOutput.c_str());
        ScreenTextTest::TearDown();
    }
    // Writes a small file of the name in the output folder through the file system.
    static void Touch(const char* name)
    {
        CFileStream file(name, kStreamWrite);
        file.Write("old file", 8);
        ASSERT_EQ(file.Close(), 1);
        ASSERT_NE(FileSystem().FindFile(name, nullptr), nullptr) << name;
    }
    testsupport::TempDir dir;
    std::string savedOutput;
};

TEST_F(ScreenshotTest, BmpRowsAreBottomUpBlueGreenRedPaddedToFourBytes)
{
    ASSERT_NE(Open(false, 32, 3, 2), nullptr);
    const uint32_t pixels[6] = {0x00030201, 0x00060504, 0x00090807, 0x000C0B0A, 0x000F0E0D, 0x00121110};
    RendererTable().WriteScreenPixels(0, 0, 2, 1, pixels);
    ASSERT_EQ(WriteScreenshotBmp("Shot.bmp"), 1);
    const std::vector<uint8_t> file = dir.Read("Shot.bmp");
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[2] | file[3] << 8, 78);
    EXPECT_EQ(file[10], 54);
    EXPECT_EQ(file[18], 3);
    EXPECT_EQ(file[22], 2);
    EXPECT_EQ(file[28], 24);
    // The first row in the file is the screen's bottom row: (0, 1) = 0x0C0B0A as 0C 0B 0A.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.begin() + 66),
              (std::vector<uint8_t>{0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0}));
    EXPECT_EQ(file[66], 0x03);
}

TEST_F(ScreenshotTest, AScreenshotIsWrittenAtTheEndOfTheNextFrameUnderTheNextFreeNumber)
{
    ASSERT_NE(Open(false, 32, 800, 600), nullptr);
    Touch("SShot000.bmp");
    Touch("SShot001.bmp");
    ASSERT_EQ(TakeScreenshot(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("SShot002.bmp")));
    const SColor4 black{0, 0, 0, 0};
    ASSERT_EQ(RendererTable().BeginFrame(&black, 1), 1);
    ASSERT_EQ(RendererTable().EndFrame(1), 1);
    EXPECT_EQ(std::filesystem::file_size(dir.File("SShot002.bmp")), 1'440'054u);
    // Only one picture per request.
    ASSERT_EQ(RendererTable().BeginFrame(&black, 1), 1);
    ASSERT_EQ(RendererTable().EndFrame(1), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("SShot003.bmp")));
}

TEST_F(ScreenshotTest, WhenEveryNameIsTakenNothingIsOverwrittenAndTheCommandSaysSo)
{
    ASSERT_NE(Open(), nullptr);
    for (int n = 0; n < 1000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "SShot%03d.bmp", n);
        Touch(name);
    }
    EXPECT_EQ(TakeScreenshot(), 0);
    EXPECT_EQ(Row(0, 0, 12), "SShot000.bmp");
    EXPECT_EQ(std::filesystem::file_size(dir.File("SShot999.bmp")), 8u);
    // Frame pictures while "Graph.Avi" is set: one per presented frame.
    GraphicsVariables().avi = 1;
    const SColor4 black{0, 0, 0, 0};
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(RendererTable().BeginFrame(&black, 1), 1);
        ASSERT_EQ(RendererTable().EndFrame(1), 1);
    }
    GraphicsVariables().avi = 0;
    EXPECT_TRUE(std::filesystem::exists(dir.File("Avi001.bmp")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("Avi002.bmp")));
}

TEST_F(ScreenshotTest, AFileThatCannotBeOpenedIsReportedAsNotWritten)
{
    ASSERT_NE(Open(false, 32, 8, 8), nullptr);
    EXPECT_EQ(WriteScreenshotBmp("..\\outside.bmp"), 0);
}

} // namespace
} // namespace rendertest
