#include "scene/movie_player.h"

#include "audio/video/video_sound_track.h"
#include "core/io/files/file_system.h"
#include "platform/cpu/clock.h"
#include "recording_table.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "support/temp_dir.h"
#include "twv_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// A clock whose sleeps pass at once: a wait moves the time to its deadline.
class CSteppingClock final : public IClock {
public:
    uint64_t NowNs() const override { return now; }
    void SleepUntilNs(uint64_t deadlineNs) override { now = std::max(now, deadlineNs); }
    uint64_t now = 1000;

protected:
    void BlockOn(CMonitor&, std::condition_variable&, std::unique_lock<std::mutex>&, uint64_t) override {}
};

class CRecordingSoundTrack final : public IVideoSoundTrack {
public:
    void PlayVideoSound(const char* name) override { calls.push_back(std::string("play ") + name); }
    void StopMusic() override { calls.push_back("stop"); }
    std::vector<std::string> calls;
};

// A video of flat grey pictures of the given size.
std::vector<uint8_t> GreyVideo(int32_t width, int32_t height, int32_t pictures, uint32_t rate)
{
    CTwvEncoder encoder(width, height, rate);
    SYuvPicture grey(width, height);
    std::fill(grey.y.begin(), grey.y.end(), uint8_t(128));
    for (int32_t n = 0; n < pictures; ++n)
        encoder.AddPicture(grey, n == 0);
    return encoder.Finish();
}

struct MoviePlayer : testing::Test {
    MoviePlayer()
    {
        files.MountPattern(dir.Path().c_str(), ">");
        previous = ProgramContext().Bind<IVideoSoundTrack>(&sound);
        RenderState().screenWidthF = 640.0f;
        RenderState().screenHeightF = 480.0f;
        RendererTable().BeginFrame = [](const SColor4*, int32_t) { return int32_t(1); };
        RendererTable().EndFrame = [](int32_t) {
            scenetest::Recording().calls.push_back("EndFrame");
            return int32_t(1);
        };
    }
    ~MoviePlayer() override { ProgramContext().Bind<IVideoSoundTrack>(previous); }
    void AddVideo(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories((dir.Path() / name).parent_path());
        dir.Write(name, bytes);
        files.MountPattern(dir.Path().c_str(), ">");
    }

    testsupport::TempDir dir;
    CFileSystem files;
    CRecordingSoundTrack sound;
    IVideoSoundTrack* previous = nullptr;
    scenetest::CRecordingTable table;
    CSteppingClock clock;
};

} // namespace

TEST_F(MoviePlayer, ShowsEveryPictureOnTimeAndSkipsToCatchUp)
{
    AddVideo("Video/intro0.twv", GreyVideo(64, 32, 40, 25u << 16));
    CMoviePlayer player(clock, &files);
    ASSERT_EQ(player.OpenMovie("video\\INTRO0.twv", "video\\intro0.tws"), 1);
    EXPECT_EQ(sound.calls, std::vector<std::string>{"play video\\intro0.tws"});
    const uint64_t start = clock.now;
    // Ahead of the stream: each call waits until its picture is due (25 a second: 40 ms each).
    for (uint64_t n = 1; n <= 5; ++n) {
        ASSERT_EQ(player.ShowMovieFrame(), 1);
        EXPECT_EQ(player.GetPicturesTaken(), n);
        EXPECT_EQ(clock.now - start, n * 40 * 1000000);
    }
    // Ten pictures behind: three skipped in that frame, then fewer until caught up.
    clock.now += 400 * 1000000;
    std::vector<uint64_t> taken;
    for (int i = 0; i < 5; ++i) {
        const uint64_t before = player.GetPicturesTaken();
        ASSERT_EQ(player.ShowMovieFrame(), 1);
        taken.push_back(player.GetPicturesTaken() - before);
    }
    EXPECT_EQ(taken, (std::vector<uint64_t>{4, 3, 2, 1, 1}));
    // Every frame draws the three strips letterboxed into the 640 x 480 frame.
    ASSERT_EQ(table->rects.size(), 30u);
    const scenetest::SRecordedRect& third = table->rects[2];
    EXPECT_EQ(third.x0, 504.0f);
    EXPECT_EQ(third.x1, 640.0f);
    EXPECT_EQ(third.y0, 80.0f);
    EXPECT_EQ(third.y1, 400.0f);
    EXPECT_EQ(third.u1, 0.5f);
    EXPECT_EQ(std::count(table->calls.begin(), table->calls.end(), "EndFrame"), 10);
    while (player.ShowMovieFrame() != 0) {
    }
    EXPECT_EQ(player.GetPicturesTaken(), 40u);
    player.CloseMovie();
    EXPECT_EQ(sound.calls.back(), "stop");
}

TEST_F(MoviePlayer, MissingVideosAndStreamsWithoutARateEndAtOnce)
{
    AddVideo("norate.twv", GreyVideo(32, 16, 3, 0));
    CMoviePlayer player(clock, &files);
    EXPECT_EQ(player.OpenMovie("video\\missing.twv", "video\\missing.tws"), 0);
    // The sound track it started stops with the failed open: start-up closes only open videos.
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"play video\\missing.tws", "stop"}));
    EXPECT_EQ(player.ShowMovieFrame(), 0);
    player.CloseMovie();
    EXPECT_EQ(sound.calls.size(), 3u);
    ASSERT_EQ(player.OpenMovie("norate.twv", nullptr), 1);
    EXPECT_EQ(player.ShowMovieFrame(), 0);
    EXPECT_TRUE(table->rects.empty());
}

TEST_F(MoviePlayer, StripsShowOnlyThePictureAndClearTheRest)
{
    // A 100 x 40 picture: strip 1 holds its 104 first columns (whole groups of 8) in rows 2 to 41;
    // the rest of strip 1 and all of strips 2 and 3 are black.
    AddVideo("small.twv", GreyVideo(100, 40, 1, 25u << 16));
    CMoviePlayer player(clock, &files);
    ASSERT_EQ(player.OpenMovie("small.twv", nullptr), 1);
    ASSERT_EQ(player.ShowMovieFrame(), 1);
    std::vector<uint32_t> strip(256 * 256, 0xABABABAB);
    for (int32_t number = 1; number <= 3; ++number) {
        std::fill(strip.begin(), strip.end(), 0xABABABAB);
        CMoviePlayer::UploadMovieStrip(player.GetDecoder(), number, 1, strip.data());
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x) {
                const bool picture = number == 1 && y >= 2 && y < 42 && x < 104;
                ASSERT_EQ(strip[static_cast<size_t>(y * 256 + x)], picture ? 0x00828282u : 0u)
                    << "strip " << number << " at " << x << ", " << y;
            }
    }
    // The renderer's upload goes through the strip's own callback.
    CTextureSurface* image = player.GetTexture()->GetImage(0);
    ASSERT_NE(image->convertPixels, nullptr);
    EXPECT_NE(image->flags & kImageChanging, 0u);
    std::fill(strip.begin(), strip.end(), 0xABABABAB);
    image->convertPixels(*image, 256, 256, 1, strip.data());
    EXPECT_EQ(strip[2 * 256], 0x00828282u);
    EXPECT_EQ(strip[0], 0u);
    // Unknown strips and formats write nothing.
    std::fill(strip.begin(), strip.end(), 0xABABABAB);
    CMoviePlayer::UploadMovieStrip(player.GetDecoder(), 4, 1, strip.data());
    CMoviePlayer::UploadMovieStrip(player.GetDecoder(), 1, 6, strip.data());
    EXPECT_EQ(strip[2 * 256], 0xABABABABu);
}
