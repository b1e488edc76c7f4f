/*
 * Checks the texture picture and the video control: how they find their files, split an image into
 * tiles and report to the dialog that owns them. For video, FlatVideo encodes a stream, AddVideo
 * writes it to a temporary folder and mounts that, and MakeVideo creates the control on a fake
 * clock. A file must therefore be added before the control that plays it is made. Each Draw then
 * shows what is due at the clock's time, and the sound calls land in a recorder.
 */
#include "audio/video/video_sound_track.h"
#include "controls_fixture.h"
#include "core/io/files/file_system.h"
#include "platform/cpu/fake_clock.h"
#include "support/temp_dir.h"
#include "twv_encoder.h"
#include "ui/controls/picture_controls.h"
#include "ui/toolkit_renderer.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace controlsfixture;

namespace {

// The three calls share one list, so a test can check their order, such as "release" before
// "play".
class CPictureSoundTrack final : public IVideoSoundTrack {
public:
    void PlayVideoSound(const char* name) override { calls.push_back(std::string("play ") + name); }
    void StopMusic() override { calls.push_back("stop"); }
    void ReleasePlaylist() override { calls.push_back("release"); }
    std::vector<std::string> calls;
};

// A video of `pictures` flat pictures of one grey.
std::vector<uint8_t> FlatVideo(int32_t width, int32_t height, int32_t pictures)
{
    // The rate is 25 in the upper sixteen bits, which fits the 40 ms steps of the tests: 1000 / 25
    // = 40.
    CTwvEncoder encoder(width, height, 25u << 16);
    SYuvPicture grey(width, height);
    std::fill(grey.y.begin(), grey.y.end(), uint8_t(128));
    for (int32_t n = 0; n < pictures; ++n)
        encoder.AddPicture(grey, n == 0);
    return encoder.Finish();
}

class PictureControls : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // Bind returns what was bound before. TearDown binds that again, because sound is a member
        // and goes away with the fixture.
        previousSound = ProgramContext().Bind<IVideoSoundTrack>(&sound);
        f.toolkit.SetFileSystem(&files);
    }
    void TearDown() override
    {
        ProgramContext().Bind<IVideoSoundTrack>(previousSound);
        // files is destroyed with the fixture, so the toolkit must let go of it first.
        f.toolkit.SetFileSystem(nullptr);
        ControlsTest::TearDown();
    }
    void AddVideo(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories(dir.Path() / "Video");
        dir.Write("Video/" + name, bytes);
        files.MountPattern(dir.Path().c_str(), ">");
    }
    // Returns the control even when creation failed; the result is left in created, which a test
    // must read before the next call overwrites it. The id 77 comes back in the control's
    // messages.
    TRefPtr<CVideoControl> MakeVideo(const char* name, uint32_t style)
    {
        TRefPtr<CVideoControl> video = TRefPtr<CVideoControl>::Adopt(new CVideoControl);
        // Set before creation, so that the control is on the fake clock from the start.
        video->SetClock(&clock);
        created =
            video->CreateA(name, nullptr, kStyleVisible | kStylePopup | style, 0, {10, 10, 330, 250}, dialog.Get(), 77);
        return video;
    }

    testsupport::TempDir dir;
    CFileSystem files;
    CPictureSoundTrack sound;
    IVideoSoundTrack* previousSound = nullptr;
    CFakeClock clock;
    bool created = false;
};

} // namespace

TEST_F(PictureControls, PicturesFindTheirTexturesAndTileScreenPictures)
{
    struct SCase {
        const char* name;
        const char* path;
    };
    // A bare name gets the Interface folder and the .tex ending. A name that already ends in .tex
    // is kept as it is, with or without a folder.
    for (const SCase c : {SCase{"Logo", "Interface\\Logo.tex"}, SCase{"Textures\\Sky.tex", "Textures\\Sky.tex"},
                          SCase{"plain.tex", "plain.tex"}}) {
        TRefPtr<CTextureImage> picture = TRefPtr<CTextureImage>::Adopt(new CTextureImage);
        ASSERT_TRUE(picture->CreateA(c.name, kStyleVisible, 0x0000FFFF, {0, 0, 64, 64}, dialog.Get(), 1));
        ASSERT_NE(picture->GetTexture(), nullptr);
        EXPECT_STREQ(picture->GetTexture()->GetName().GetText(), c.path);
    }
    // Screen pictures: 6, 12 and 20 images make grids; 8 images fail.
    struct SGrid {
        int32_t images, columns, rows;
        float u1, v1;
        bool made;
    };
    // A 256-texel tile gives 252 inner texels, two being left off at each edge. Three columns hold
    // 756, and 640 / 756 = 0.8465608; two rows hold 504, and 480 / 504 = 0.9523810. The 20-image
    // grid works out the same way for 1024 x 768: 1024 / 1260 and 768 / 1008.
    for (const SGrid g : {SGrid{6, 3, 2, 0.8465608f, 0.9523810f, true}, SGrid{12, 4, 3, 1.0f, 1.0f, true},
                          SGrid{20, 5, 4, 0.8126984f, 0.7619048f, true}, SGrid{8, 0, 0, 0, 0, false}}) {
        TRefPtr<CToolkitTexture> tiles =
            TRefPtr<CToolkitTexture>::Adopt(new CToolkitTexture("Bkg", 256, 256, g.images));
        TRefPtr<CTextureImage> picture = TRefPtr<CTextureImage>::Adopt(new CTextureImage);
        const bool made = picture->SetTexture(tiles.Get(), kStyleVisible | kStylePopup | kPictureStyleScreenTiles, 0,
                                              {0, 0, 640, 480}, dialog.Get(), 2);
        ASSERT_EQ(made, g.made) << g.images;
        if (!made) {
            EXPECT_EQ(picture->GetTexture(), nullptr);
            continue;
        }
        EXPECT_EQ(picture->GetGrid()[0], g.columns);
        EXPECT_EQ(picture->GetGrid()[1], g.rows);
        EXPECT_FLOAT_EQ(picture->GetTextureRect()[1], g.u1);
        EXPECT_FLOAT_EQ(picture->GetTextureRect()[3], g.v1);
        // One quad per tile, edge to edge over the whole control, each from its tile's inner texels.
        const CDrawBlock* block = picture->GetFirstBlock();
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->m_frameQuads.GetCount(), g.columns * g.rows);
        int32_t area = 0;
        for (const CDrawPart* quad : block->m_frameQuads) {
            area += quad->m_rect.Width() * quad->m_rect.Height();
            // The left edge starts two texels in; the small allowance is for float rounding.
            EXPECT_GE(quad->m_uv[0], 2.0f / 256.0f - 1e-6f);
        }
        // Together with the quad count, the sum shows that the tiles cover 640 x 480: a gap
        // without an overlap would make it smaller.
        EXPECT_EQ(area, 640 * 480);
    }
}

TEST_F(PictureControls, AClickOnAPictureReachesTheDialogUnderIt)
{
    TRefPtr<CTextureImage> picture = TRefPtr<CTextureImage>::Adopt(new CTextureImage);
    ASSERT_TRUE(
        picture->CreateA("Logo", kStyleVisible | kStylePopup, 0x0000FFFF, {100, 100, 200, 200}, dialog.Get(), 9));
    Click(150, 150);
    const std::vector<std::string> clicks = Messages(528);
    ASSERT_FALSE(clicks.empty());
    // Only the message and wparam are compared; what follows the second colon is left open.
    EXPECT_EQ(clicks.back().substr(0, 6), "528:0:") << "wparam 0, not the picture's id";
}

TEST_F(PictureControls, AVideoIsTiledByItsSizeAndEndsOnce)
{
    AddVideo("wide.twv", FlatVideo(640, 480, 3));
    TRefPtr<CVideoControl> video = MakeVideo("wide", 0);
    ASSERT_TRUE(created);
    EXPECT_EQ(video->GetGrid()[0], 3);
    EXPECT_EQ(video->GetGrid()[1], 2);
    // Video tiles use their full 256 texels, unlike screen pictures: 640 / (3 * 256) = 0.8333 and
    // 480 / (2 * 256) = 0.9375.
    EXPECT_NEAR(video->GetTextureRect()[1], 0.8333, 1e-4);
    EXPECT_NEAR(video->GetTextureRect()[3], 0.9375, 1e-4);
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"release", "play Video\\wide.tws"}));
    // Pictures are due by the clock; the end of the stream is reported once.
    for (int frame = 0; frame < 6; ++frame) {
        // Six draws at 0 to 200 ms for three pictures: the spare ones would bring out a repeated
        // end message.
        video->Draw(0);
        clock.AdvanceMs(40);
    }
    EXPECT_EQ(video->GetPicturesShown(), 3);
    EXPECT_EQ(Messages(kVideoEndedMessage), std::vector<std::string>{"19:77:0"});
    EXPECT_EQ(sound.calls.back(), "stop");
    // Tile 2 (top right) holds the picture's columns 512-639 and is black beyond them.
    std::vector<uint32_t> tile(256 * 256, 0xABABABAB);
    CVideoControl::ConvertTile(video.Get(), 2, 1, tile.data());
    // Luma 128 is widened from the video range: (128 - 16) * 255 / 219 is about 130, or 0x82.
    EXPECT_EQ(tile[0], 0x00828282u);
    // The tile starts at column 2 * 256 = 512, so 640 - 512 = 128 columns are picture: 127 is the
    // last of them and 128 the first black one.
    EXPECT_EQ(tile[127], 0x00828282u);
    EXPECT_EQ(tile[128], 0u);
    // A missing video fails the creation.
    MakeVideo("missing", 0);
    EXPECT_FALSE(created);
}

TEST_F(PictureControls, ALoopingVideoStartsAgainWithItsSound)
{
    AddVideo("loop.twv", FlatVideo(64, 32, 2));
    TRefPtr<CVideoControl> video = MakeVideo("loop", kVideoStyleLoop);
    ASSERT_TRUE(created);
    for (int frame = 0; frame < 10; ++frame) {
        video->Draw(0);
        clock.AdvanceMs(40);
    }
    EXPECT_TRUE(Messages(kVideoEndedMessage).empty());
    // Ten draws over a two-picture stream allow about five passes. Asking for three plays leaves
    // room for time spent on restarting.
    EXPECT_GE(std::count(sound.calls.begin(), sound.calls.end(), "play Video\\loop.tws"), 3);
    EXPECT_GT(video->GetPicturesShown(), 0);
}
