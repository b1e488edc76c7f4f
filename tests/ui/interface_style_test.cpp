// The interface style file: written by the toolkit's writer, loaded into the toolkit's tables,
// and refused when damaged.

#include "audio/engine_rig.h"
#include "platform/settings/settings.h"
#include "support/fuzz.h"
#include "style_fixture.h"
#include "ui/text/game_font.h"
#include "ui_fakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The undamaged source the tests start from; each changes its own copy. Skins are found by the
// number given here and not by their place in the list, so numbers 2 to 4 stay empty.
SInterfaceStyleSource SampleSource()
{
    SInterfaceStyleSource source;
    source.textures = {"Frames"};
    source.sounds = {"Open"};
    SFontRecord font;
    font.face = "Sans";
    font.height = 12;
    font.shadowX = 1;
    font.shadowY = 1;
    source.fonts = {font};
    // 0: dialogs; 1: fixed-size buttons (flags 1 | 2); 5 twice, the second one wins.
    source.skins.push_back({0, 0, {FramePart(0, 4, 32, 32, {-1, 0, (3 << 16) | 3, 1, 0, 100}), FramePart(1, 0, 1, 1)}});
    source.skins.push_back({1, 3, {FramePart(0, 2, 60, 20, {0, 0, (0 << 16) | 1, int32_t(0xFFFF0000)})}});
    // The two skins numbered 5 differ in their flags, which lets the load test tell which of them
    // was kept.
    source.skins.push_back({5, 0x10, {FramePart(0, 0, 8, 8)}});
    source.skins.push_back({5, 0x20, {FramePart(0, 0, 8, 8)}});
    return source;
}

class StyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings are kept in memory, so a test neither reads nor changes stored ones. The
        // toolkit must have its file system before the first load.
        Settings().UseMemory();
        f.toolkit.SetFileSystem(&files.fs);
    }
    SToolkitFixture f;
    SStyleFiles files;
};

TEST_F(StyleTest, LoadsScalesTexturesSoundsFontsAndSkins)
{
    ASSERT_TRUE(files.Write("Interface\\Test.dat", SampleSource()));
    // The renderer's size must be set before the load, since the scales are worked out then. 1280
    // x 960 gives 2.0 both ways with the sample's own design size, so the sizes checked below are
    // doubled.
    f.renderer.width = 1280;
    f.renderer.height = 960;
    ASSERT_EQ(f.toolkit.ReloadInterfaceSkins("Interface\\Test.dat"), 1);
    EXPECT_EQ(f.toolkit.GetHorizontalScale(), 2.0f);
    EXPECT_EQ(f.toolkit.GetVerticalScale(), 2.0f);
    ASSERT_EQ(f.toolkit.GetTextureCount(), 1);
    EXPECT_STREQ(f.toolkit.GetTexture(0)->GetName().GetText(), "Interface\\Frames.tex");
    ASSERT_EQ(f.toolkit.Sounds().size(), 1u);
    EXPECT_FALSE(f.toolkit.Sounds()[0]) << "a sound that is missing keeps its place";
    ASSERT_EQ(f.toolkit.GetFontCount(), 1);

    const CSkin* dialog = f.toolkit.GetSkin(0);
    ASSERT_NE(dialog, nullptr);
    // A skin without the fixed-size flags gets no positive fixed size, so it does not tie its
    // elements to one width or height as the button skin does.
    EXPECT_LE(dialog->m_fixedWidth, 0);
    EXPECT_LE(dialog->m_fixedHeight, 0);
    ASSERT_NE(dialog->FindPartRecord(0, kTagSlide), nullptr);
    // The pointer is to the words after the record's head, here 1, 0, 100, so [2] is the last of
    // them.
    EXPECT_EQ(dialog->FindPartRecord(0, kTagSlide)[2], 100);
    EXPECT_EQ(dialog->FindPartRecord(1, kTagSlide), nullptr) << "a part without data";

    const CSkin* button = f.toolkit.GetSkin(1);
    ASSERT_NE(button, nullptr);
    // The centre is 60 x 20 and each border 2: (60 + 2 + 2) x 2 = 128 and (20 + 2 + 2) x 2 = 48.
    EXPECT_EQ(button->m_fixedWidth, 128) << "(centre + borders) x scale";
    EXPECT_EQ(button->m_fixedHeight, 48);
    // The file gives 3; the two scaled flags are added by the load.
    EXPECT_EQ(button->m_flags, 3u | kSkinWidthScaled | kSkinHeightScaled);
    EXPECT_EQ(button->GetPartFont(0), f.toolkit.GetFont(0));
    EXPECT_EQ(f.toolkit.GetSkin(5)->m_flags, 0x20u);
    EXPECT_EQ(f.toolkit.GetSkin(2), nullptr);
}

TEST_F(StyleTest, NamesTheLooksOfAnimatedButtonsThatHaveNoLight)
{
    SInterfaceStyleSource source = SampleSource();
    // Skin 20: part 0 lit (record 4 of five words), part 4 with a short record, part 1 without.
    source.skins.push_back({20,
                            0,
                            {FramePart(0, 2, 8, 8, {0, 0, (4 << 16) | 5, 0xFFFFFF, 0x404040, 1, 1, -2}),
                             FramePart(1, 2, 8, 8, {0, 0}), FramePart(4, 2, 8, 8, {0, 0, (4 << 16) | 2, 1, 2})}});
    ASSERT_TRUE(files.Write("Interface\\Lit.dat", source));
    // Capturing has to start before the load, which writes its report to stderr. The load still
    // answers 1: a missing light record is reported and is no reason to refuse the file.
    testing::internal::CaptureStderr();
    ASSERT_EQ(f.toolkit.ReloadInterfaceSkins("Interface\\Lit.dat"), 1);
    const std::string report = testing::internal::GetCapturedStderr();
    // The search covers the whole report, so it also shows that part 0 of skins 0, 1 and 5 is not
    // named, although none of them has a record 4.
    EXPECT_EQ(report.find("part 0 "), std::string::npos);
    EXPECT_NE(report.find("skin 20 part 1 has no light record"), std::string::npos) << report;
    // Part 4 does have a record 4, but with two words where part 0 has five; one that short counts
    // as missing.
    EXPECT_NE(report.find("skin 20 part 4 has no light record"), std::string::npos) << report;
}

TEST_F(StyleTest, DesignSizeOfTheScreenGivesScalesOfExactlyOne)
{
    SInterfaceStyleSource source = SampleSource();
    source.designWidth = 800;
    source.designHeight = 600;
    // Without the cut the scale would be 800.7 / 800, a little over 1, and the exact comparison
    // below would fail.
    f.renderer.width = 800.7f; // the screen size is truncated first
    f.renderer.height = 600.0f;
    ASSERT_TRUE(files.Write("Interface\\Test.dat", source));
    ASSERT_EQ(f.toolkit.ReloadInterfaceSkins("Interface\\Test.dat"), 1);
    EXPECT_EQ(f.toolkit.GetHorizontalScale(), 1.0f);
    EXPECT_EQ(f.toolkit.GetVerticalScale(), 1.0f);
}

TEST_F(StyleTest, WrongHeaderTypeOrMissingFileKeepsEverythingOpen)
{
    {
        // A well-formed header whose type is off by one, so the refusal comes from the type check
        // and not from a file that cannot be read.
        CFileStream out("Interface\\Other.dat", kStreamWrite, &files.fs);
        out.WriteHeader(nullptr, nullptr, kInterfaceStyleType + 1, 0);
        ASSERT_EQ(out.Close(), 1);
    }
    TRefPtr<CDialog> d = TRefPtr<CDialog>::Adopt(new CDialog);
    TRefPtr<CSkin> skin = MakeSkin(0);
    d->Create(kDialogVisible, {0, 0, 10, 10}, skin.Get());
    // The open, focused dialog is the witness: a refused header or missing file must leave the
    // window count and the focus alone, while a load that goes ahead closes the windows first. The
    // reference in d keeps the dialog alive through that.
    ASSERT_EQ(d->Open(nullptr, 0, 1, 0), 1);
    EXPECT_EQ(f.toolkit.ReloadInterfaceSkins("Interface\\Other.dat"), 0);
    EXPECT_EQ(f.toolkit.ReloadInterfaceSkins("Interface\\Nowhere.dat"), 0);
    EXPECT_EQ(f.toolkit.GetWindowCount(), 1);
    EXPECT_EQ(f.toolkit.GetFocusElement(), d.Get());

    ASSERT_TRUE(files.Write("Interface\\Test.dat", SampleSource()));
    EXPECT_EQ(f.toolkit.ReloadInterfaceSkins("Interface\\Test.dat"), 1);
    EXPECT_EQ(f.toolkit.GetWindowCount(), 0) << "a good file tears the windows down";
    EXPECT_EQ(f.toolkit.GetFocusElement(), nullptr);
}

TEST_F(StyleTest, DamagedFilesAreRefused)
{
    struct SCase {
        const char* name;
        std::function<void(SInterfaceStyleSource&)> damage;
        // Whether skin 0 is there after the refusal. Skins are kept as they are read, so damage
        // found before or in the first skin leaves none, and damage in the second leaves the
        // first.
        bool firstSkinStays;
    };
    // In the slide case the record's first word says 4 where the sample has 1, yet only two words
    // follow it. The head's own count of 3 is right, so checking that alone would let the record
    // through.
    const SCase cases[] = {
        {"missing texture", [](SInterfaceStyleSource& s) { s.textures.push_back("Missing"); }, false},
        {"slide record shorter than its count",
         [](SInterfaceStyleSource& s) { s.skins[0].parts[0].words = {-1, 0, (3 << 16) | 3, 4, 0, 100}; }, false},
        {"font too tall for a glyph page", [](SInterfaceStyleSource& s) { s.fonts[0].height = 400; }, false},
        // Scales whose sizes leave the range of int (a font's height its 16 bits).
        {"huge vertical factor", [](SInterfaceStyleSource& s) { s.verticalFactor = 1.1e27f; }, false},
        {"huge horizontal factor", [](SInterfaceStyleSource& s) { s.horizontalFactor = 1.1e27f; }, false},
        {"negative factor", [](SInterfaceStyleSource& s) { s.verticalFactor = -1.0f; }, false},
        {"zero factor", [](SInterfaceStyleSource& s) { s.horizontalFactor = 0.0f; }, false},
        {"skin without frame part", [](SInterfaceStyleSource& s) { s.skins[1].parts[0].id = 2; }, true},
    };
    for (const SCase& c : cases) {
        // Each case starts from a new sample, so it carries one kind of damage. The earlier cases
        // leave no skin 0 behind, which means the one found in the last case was read from its own
        // file.
        SInterfaceStyleSource source = SampleSource();
        c.damage(source);
        ASSERT_TRUE(files.Write("Interface\\Test.dat", source)) << c.name;
        EXPECT_EQ(f.toolkit.ReloadInterfaceSkins("Interface\\Test.dat"), 0) << c.name;
        EXPECT_EQ(f.toolkit.GetSkin(0) != nullptr, c.firstSkinStays) << c.name;
    }
}

TEST_F(StyleTest, SoundsComeFromTheSampleFolderOfTheRunningEngine)
{
    audiotest::SEngineRig sound;
    ASSERT_EQ(sound.Start(), 1);
    // The engine must be the current one, and the sample already made, before the load; the load
    // then finds this same object by name instead of creating another.
    CSoundEngineScope current(*sound.engine);
    CSoundSample* open = sound.WaveOf("Interface\\Open.wav", 64, [](uint32_t i) { return i; });
    ASSERT_TRUE(files.Write("Interface\\Test.dat", SampleSource()));
    ASSERT_EQ(f.toolkit.ReloadInterfaceSkins("Interface\\Test.dat"), 1);
    ASSERT_EQ(f.toolkit.Sounds().size(), 1u);
    EXPECT_EQ(f.toolkit.Sounds()[0].Get(), open) << "the cached sample of \"Wave22KH\\Interface\\Open.wav\"";
    // The pointer open holds no reference itself; one of the two counted belongs to the toolkit's
    // sound list.
    EXPECT_EQ(open->GetRefCount(), 2);
    // The toolkit belongs to the fixture and outlives the local engine, so its references to the
    // engine's samples are given up here first.
    f.toolkit.Sounds().clear();
}

TEST_F(StyleTest, TruncatedSkinSectionKeepsTheSkinsReadSoFar)
{
    ASSERT_TRUE(files.Write("Interface\\Test.dat", SampleSource()));
    const std::string path = files.PathOf("Interface\\Test.dat");
    ASSERT_FALSE(path.empty());
    // Cut into the last skin: the file ends before the terminator.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 20);
    // A result of 0 does not mean that nothing changed: once reading has reached the skins, those
    // already complete stay in the toolkit.
    EXPECT_EQ(f.toolkit.ReloadInterfaceSkins("Interface\\Test.dat"), 0);
    EXPECT_NE(f.toolkit.GetSkin(0), nullptr);
    EXPECT_NE(f.toolkit.GetSkin(1), nullptr);
}

TEST_F(StyleTest, DamagedBytesAreRefusedOrLoadedNeverMisread)
{
    SInterfaceStyleSource source = SampleSource();
    source.skins[1].parts[0].words = {-1, 0, (0 << 16) | 1, int32_t(0xFFFF0000)};
    ASSERT_TRUE(files.Write("Interface\\Seed.dat", source));
    const std::vector<uint8_t> seed =
        files.dir.Read(std::filesystem::relative(files.PathOf("Interface\\Seed.dat"), files.dir.Path()).string());
    int loaded = 0, refused = 0;
    // Each variant of the seed is written under the same name and loaded into the same toolkit, so
    // a load also has to cope with whatever the one before it left behind.
    testsupport::FuzzReader({seed}, 300, [&](const uint8_t* data, size_t size) {
        files.dir.Write("Interface/Fuzz.dat", std::vector<uint8_t>(data, data + size));
        files.fs.MountPattern(files.dir.Path().string().c_str(), ">");
        const int result = f.toolkit.ReloadInterfaceSkins("Interface\\Fuzz.dat");
        // A failed ASSERT returns from this lambda only, so it ends the current variant and not
        // the whole test.
        ASSERT_TRUE(result == 0 || result == 1);
        (result == 1 ? loaded : refused)++;
        // Whatever was loaded can be used: a dialog on every skin opens, slides and ends.
        for (int32_t number = 0; number < f.toolkit.GetSkinCount(); ++number) {
            CSkin* skin = f.toolkit.GetSkin(number);
            // Gaps in the numbering give null, as numbers 2 to 4 of the sample do.
            if (skin == nullptr)
                continue;
            TRefPtr<CDialog> d = TRefPtr<CDialog>::Adopt(new CDialog);
            // A changed border or size may no longer fit the 300 x 300 rectangle; being refused
            // here is a proper outcome, and the skin is passed over.
            if (!d->Create(kDialogSlideStyle | kDialogVisible | kDialogPixels, {0, 0, 300, 300}, skin))
                continue;
            d->Open(nullptr, 0, 0, 0);
            // The timer rounds before and after EndDialog let the slide run in both directions, so
            // the skin's slide data is used and not merely loaded.
            for (int frame = 0; frame < 12; ++frame)
                f.toolkit.SendTimerToTopWindows();
            d->EndDialog(0);
            for (int frame = 0; frame < 12; ++frame)
                f.toolkit.SendTimerToTopWindows();
        }
    });
    // The two counts guard the test itself: if every variant were refused, the dialogs above would
    // never have run.
    EXPECT_GT(loaded, 0) << "the seed and harmless changes load";
    EXPECT_GT(refused, 0);
}

TEST(StyleWriter, RefusesValuesThatDoNotFitTheirFields)
{
    SStyleFiles files;
    SInterfaceStyleSource source = SampleSource();
    // One value is out of range in each attempt, and the source is made anew in between, so each
    // refusal has a single cause. 255 is already too high for a skin number, and 256 characters
    // are too long for a texture name.
    source.skins[0].number = 255;
    EXPECT_FALSE(files.Write("Interface\\Bad.dat", source));
    source = SampleSource();
    source.textures.push_back(std::string(256, 'x'));
    EXPECT_FALSE(files.Write("Interface\\Bad.dat", source));
}

} // namespace
