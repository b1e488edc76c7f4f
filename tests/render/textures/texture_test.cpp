// The texture manager: shared textures by name, the frame selector, reloads and the retained list.
#include "tests/render/probe_renderer.h"
#include "tests/render/render_fixture.h"

#include "core/console/console.h"
#include "core/io/files/data_file_report.h"
#include "core/io/files/file_system.h"
#include "render/textures/tex_file.h"
#include "render/textures/texture_uploads.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>

namespace rendertest {
namespace {

// A ".tex" file of count one-pixel images whose pixel is the image's number.
std::vector<uint8_t> NumberedTex(STexCounts counts, uint32_t imageFlags = 0)
{
    STexFileSource source;
    source.counts = counts;
    // Widened to 64 bits before multiplying, so that large counts do not wrap in 32 bits.
    const uint64_t n = uint64_t(counts.frames) * counts.variantsB * counts.variantsC * counts.variantsD;
    // A product of 0 still yields one image, in line with the reader, which takes a count of 0 as
    // one image.
    for (uint64_t i = 0; i < std::max<uint64_t>(n, 1); ++i) {
        STexImageSource image;
        // Or'ed in, so the flags a new image source starts with stay set.
        image.flags |= imageFlags;
        // The number goes into the first byte, the low byte of the pixel, where Selected looks for
        // it. A byte holds 0 to 255, so the numbers repeat from image 256 on.
        image.data = {uint8_t(i), 0, 0, 0xFF};
        source.images.push_back(image);
    }
    return WriteTexBytes(source);
}

// Mounts a temporary directory, so a test controls which texture files exist. Write replaces files
// between lookups, while Selected and TableNames turn an image choice and the texture table into
// plain values to compare.
class TextureTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        FileSystem().Reset();
        FileSystem().MountPattern(dir.Path().c_str(), ">");
    }
    void TearDown() override
    {
        // The mount is dropped before the directory member is destroyed, which happens after
        // TearDown.
        FileSystem().Reset();
        RenderFixture::TearDown();
    }
    // Texture names use backslashes, the path in the temporary directory forward slashes. The file
    // system is then reset and mounted anew, so the next lookup works on a mount made with the
    // file in place.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = name;
        std::replace(path.begin(), path.end(), '\\', '/');
        dir.Write(path, bytes);
        FileSystem().Reset();
        FileSystem().MountPattern(dir.Path().c_str(), ">");
    }
    // The number stored in the image a selector binds.
    static int Selected(CTexture* texture, uint32_t selector)
    {
        // ImageIndex can return a number past the images, ~0u among them. The unsigned comparison
        // catches it before GetImage is called.
        const uint32_t index = texture->ImageIndex(selector);
        if (index >= uint32_t(texture->GetImageCount()))
            return -1;
        return int(texture->GetImage(int32_t(index))->Pixels()[0] & 0xFF);
    }
    // Returns the names in table order, so one comparison checks both sorting and membership.
    static std::vector<std::string> TableNames()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < TextureCount(); ++i)
            names.push_back(TextureAt(i)->GetName().GetText());
        return names;
    }

    testsupport::TempDir dir;
};

TEST_F(TextureTest, GetTextureSharesByNameWithoutRegardToCase)
{
    Write("Textures\\Rock.tex", NumberedTex({}));
    CTexture* first = GetTexture("Textures\\Rock.tex", false);
    ASSERT_NE(first, nullptr);
    // The second spelling finds the same object and adds a reference, and the name stays as first
    // spelled. Both references have to be released before the texture leaves the table.
    CTexture* second = GetTexture("TEXTURES\\rock.TEX", false);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_STREQ(first->GetName().GetText(), "Textures\\Rock.tex");
    first->Release();
    second->Release();
    EXPECT_EQ(TextureCount(), 0);
}

// A file that falls back to the default is named once on the terminal; a file asked for without
// the default is the caller's to report.
TEST_F(TextureTest, MissingFilesFallBackToTheDefaultTextureOnce)
{
    // The record of reported files is cleared here and again at the end; an earlier report of one
    // of these names would swallow a message expected below.
    ForgetReportedDataFiles();
    // Capturing starts before the first lookup, so the expected text also shows that the lookup
    // without the default printed nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetTexture("Textures\\Missing.tex", false), nullptr);
    // Without a readable default there is nothing to fall back to: null, not an endless retry.
    EXPECT_EQ(GetTexture("Textures\\Missing.tex", true), nullptr);
    EXPECT_EQ(GetTexture(kDefaultTextureName, true), nullptr);

    Write(kDefaultTextureName, NumberedTex({}));
    // These three lookups add a single message. Missing.tex was already named by the earlier
    // lookup, when no default could stand in, and Gone.tex is named at its first lookup but not at
    // its second.
    for (const char* name : {"Textures\\Missing.tex", "Textures\\Gone.tex", "Textures\\Gone.tex"}) {
        CTexture* fallback = GetTexture(name, true);
        ASSERT_NE(fallback, nullptr);
        EXPECT_STREQ(fallback->GetName().GetText(), kDefaultTextureName);
        fallback->Release();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Data file Textures\\Missing.tex is missing; it is left out.\n"
              "Data file Textures\\Gone.tex is missing; Textures\\Default.tex stands in for it.\n");
    ForgetReportedDataFiles();
}

TEST_F(TextureTest, TheTableStaysSortedAndForgetsReleasedTextures)
{
    CTexture* b = CreateTexture(1, 1, 1, 0, "b");
    CTexture* c = CreateTexture(1, 1, 1, 0, "C");
    CTexture* a = CreateTexture(1, 1, 1, 0, "a");
    CTexture* b2 = CreateTexture(1, 1, 1, 0, "B");
    // Sorting ignores case, and a new texture goes in front of one with an equal name: B, created
    // last, stands before b.
    EXPECT_THAT(TableNames(), ::testing::ElementsAre("a", "B", "b", "C"));
    // Two textures of one name: each release takes out its own entry.
    b->Release();
    EXPECT_EQ(TextureCount(), 3);
    // The released b stood at index 2. Its namesake has to remain at index 1, so the entry cannot
    // be found by name alone.
    EXPECT_EQ(TextureAt(1), b2);
    for (CTexture* t : {a, b2, c})
        t->Release();
    EXPECT_EQ(TextureCount(), 0);
}

TEST_F(TextureTest, UnnamedTexturesAreNumbered)
{
    CTexture* first = CreateTexture(2, 2, 1, 0);
    CTexture* second = CreateTexture(2, 2, 1, 0);
    int n = -1, m = -1;
    ASSERT_EQ(std::sscanf(first->GetName().GetText(), "#%d#", &n), 1);
    ASSERT_EQ(std::sscanf(second->GetName().GetText(), "#%d#", &m), 1);
    // The starting number depends on how many unnamed textures came before, so the two are
    // compared with each other and not with fixed values.
    EXPECT_EQ(m, n + 1);
    first->Release();
    second->Release();
}

TEST_F(TextureTest, CreateTextureMakesImagesOfTheKind)
{
    CTexture* sorted = CreateTexture(4, 2, 3, kTextureSorted, "Sorted");
    EXPECT_EQ(sorted->GetImageCount(), 3);
    EXPECT_TRUE(sorted->IsSorted());
    EXPECT_EQ(sorted->GetFrameCount(), 3u);
    // Asking for a sorted texture also marks its images as alpha images.
    EXPECT_NE(sorted->GetImage(2)->flags & kImageAlpha, 0u);
    EXPECT_EQ(sorted->GetImage(0)->pixelCount, 8);
    // Frames are selected by the frame field.
    EXPECT_EQ(sorted->ImageIndex(2), 2u);
    // The last argument of 0 leaves the image without pixel memory, so Pixels returns null.
    CTexture* bare = CreateTexture(4, 2, 1, 0, "Bare", 0);
    EXPECT_EQ(bare->GetImage(0)->Pixels(), nullptr);
    const uint32_t pixels[2] = {0xFF0000FF, 0xFF00FF00};
    CTexture* copy = CreateTextureFromPixels(2, 1, pixels);
    EXPECT_EQ(copy->GetImage(0)->Pixels()[1], 0xFF00FF00u);
    for (CTexture* t : {sorted, bare, copy})
        t->Release();
}

TEST_F(TextureTest, FrameSelectorLayouts)
{
    struct Case {
        STexCounts counts;
        uint32_t selector;
        int image; // -1: names no image
    };
    // The frame sits in the low bits of the selector, B from bit 12, D from bit 16 and C in bits
    // 24 to 27. B moves fastest through the images, then D, then the frame: with 2 B and 2 D
    // variants, 0x00011001 is 1 + 1 * 2 + 1 * 4 = image 7. With four C variants the 16 steps are
    // divided by 4, so step 11 gives image 2.
    const Case cases[] = {
        // Five frames take three bits.
        {{5, 1, 1, 1}, 0x00000004, 4},
        {{5, 1, 1, 1}, 0x00000005, -1},
        // Frames above the variants: frame 1 of 2 B variants x 2 D variants starts at image 4.
        {{2, 2, 1, 2}, 0x00000001, 4},
        {{2, 2, 1, 2}, 0x00001000, 1},
        {{2, 2, 1, 2}, 0x00010000, 2},
        {{2, 2, 1, 2}, 0x00011001, 7},
        // Four C variants: 16 selector steps map four by four.
        {{1, 1, 4, 1}, 0x03000000, 0},
        {{1, 1, 4, 1}, 0x04000000, 1},
        {{1, 1, 4, 1}, 0x0B000000, 2},
        {{1, 1, 4, 1}, 0x0F000000, 3},
        // Three B variants follow each other in threes: every variant reachable, none beyond.
        {{2, 3, 1, 1}, 0x00002000, 2},
        {{2, 3, 1, 1}, 0x00002001, 5},
        {{2, 3, 1, 1}, 0x00003000, -1},
        // Three C variants spread over the 16 steps.
        {{1, 1, 3, 1}, 0x0F000000, 2},
    };
    for (const Case& c : cases) {
        // One file name serves all rows, so the release at the end of each pass matters: while a
        // reference is held, GetTexture would return the texture with the previous layout instead
        // of reading the new file.
        Write("Textures\\Layout.tex", NumberedTex(c.counts));
        CTexture* texture = GetTexture("Textures\\Layout.tex", false);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(Selected(texture, c.selector), c.image)
            << c.counts.frames << "/" << c.counts.variantsB << "/" << c.counts.variantsC << "/" << c.counts.variantsD
            << " selector " << std::hex << c.selector;
        texture->Release();
    }
}

// Layouts whose fields do not fit the 32-bit index (a count of 0 beside huge ones, a count above
// 2^31) name images only within their counts and shift nothing past 31 bits.
TEST_F(TextureTest, LayoutsWiderThanTheIndexStayWithinTheirCounts)
{
    CTexture* texture = CreateTexture(1, 1, 1, 0, "Wide");
    // The layout is set without adding images, so this test compares indices and fetches no image.
    texture->SetFrameLayout(0, 0x10000, 0, 0x10000);
    EXPECT_EQ(texture->ImageIndex(0x00001000), 1u);
    // A B count of 0x10000 needs 16 bits, from bit 12 to bit 27, which overlap the D field from
    // bit 16. The selector therefore reads as B = 0x10 and D = 1, and 0x10 + 1 * 0x10000 is
    // 0x10010.
    EXPECT_EQ(texture->ImageIndex(0x00010000), 0x10010u); // the B field runs on into the D field
    texture->SetFrameLayout(3, 0xC0000001u, 1, 1);
    // The B field starts at bit 12, so 20 bits of the selector are left for it however large the
    // count is.
    EXPECT_EQ(texture->ImageIndex(0xFFFFF000), 0xFFFFFu);
    // Frame 1 starts after one full set of B variants, so its index equals the B count.
    EXPECT_EQ(texture->ImageIndex(0x00000001), 0xC0000001u);
    // Three frames take two bits, and the value 3 fits the field without being a frame; ~0u stands
    // for no image.
    EXPECT_EQ(texture->ImageIndex(0x00000003), ~0u);
    texture->Release();
}

TEST_F(TextureTest, BindTurnsTexturingOffWithoutAnImageAndDoesNothingWhileSuppressed)
{
    CProbeRenderer probe;
    AddDevice("Card", {{640, 480, 32, 0}});
    NullWindow window;
    ASSERT_TRUE(OpenRenderer(0, window));
    CTexture* texture = CreateTexture(2, 2, 3, 0, "Three");
    CTexture* empty = CreateTexture(2, 2, 0, 0, "Empty");
    // Cleared so that calls made while opening the renderer do not count below.
    probe.ClearCalls();
    texture->Bind(1, kFullDetail);
    EXPECT_EQ(probe.boundImage, texture->GetImage(1));
    texture->Bind(3, kFullDetail); // the two-bit frame field names an image beyond the three
    empty->Bind(0, kFullDetail);
    // One call for the index past the three images and one for the texture that has none.
    EXPECT_EQ(probe.CountCalls("EnableTexturing(0)"), 2);

    probe.ClearCalls();
    RenderState().textureBindSuppressed = 1;
    texture->Bind(0, kFullDetail);
    empty->Bind(0, kFullDetail);
    EXPECT_TRUE(probe.calls.empty());
    // The render state outlives the local objects of this test, so the suppression is taken back
    // by hand.
    RenderState().textureBindSuppressed = 0;
    texture->Release();
    empty->Release();
}

TEST_F(TextureTest, FlagsComeFromTheFirstImage)
{
    // Image flags 0x10, 0x20 and 0x40 lead to the same sorted flag, and unrelated flags add up:
    // 0x20 | 0x100 gives sorted and scrolling together.
    const struct {
        uint32_t imageFlags;
        uint32_t textureFlags;
    } cases[] = {
        {0, 0},
        {0x10, kTextureSorted},
        {0x40, kTextureSorted},
        {0x400, kTextureFullBright},
        {0x200, kTextureScroll4},
        {0x100, kTextureScroll64},
        {0x100000, kTextureFlag02},
        {0x20 | 0x100, kTextureSorted | kTextureScroll64},
    };
    for (const auto& c : cases) {
        Write("Textures\\Flags.tex", NumberedTex({}, c.imageFlags));
        CTexture* texture = GetTexture("Textures\\Flags.tex", false);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetFlags(), c.textureFlags) << std::hex << c.imageFlags;
        texture->Release();
    }
}

TEST_F(TextureTest, ReloadTakesTheNewFileOrKeepsEverything)
{
    Write("Textures\\Old.tex", NumberedTex({2, 1, 1, 1}));
    Write("Textures\\New.tex", NumberedTex({3, 1, 1, 1}));
    CTexture* zz = CreateTexture(1, 1, 1, 0, "Textures\\Zz.tex");
    CTexture* texture = GetTexture("Textures\\Old.tex", false);
    ASSERT_NE(texture, nullptr);
    // The file does not exist, so the reload reports failure, with the name and both images as
    // they were.
    EXPECT_FALSE(texture->Reload("Textures\\Gone.tex"));
    EXPECT_STREQ(texture->GetName().GetText(), "Textures\\Old.tex");
    EXPECT_EQ(texture->GetImageCount(), 2);

    ASSERT_TRUE(texture->Reload("Textures\\New.tex"));
    EXPECT_EQ(texture->GetImageCount(), 3);
    EXPECT_EQ(texture->GetFrameCount(), 3u);
    // A successful reload also takes over the new name, and the table follows it, so a lookup by
    // that name finds this object.
    EXPECT_THAT(TableNames(), ::testing::ElementsAre("Textures\\New.tex", "Textures\\Zz.tex"));
    CTexture* again = GetTexture("textures\\new.tex", false);
    EXPECT_EQ(again, texture);
    // texture and again are one object holding two references, hence two releases.
    for (CTexture* t : {texture, again, zz})
        t->Release();
}

TEST_F(TextureTest, ReloadCommandsReadTheFilesAgainAndStopAtTheFirstFailure)
{
    Write("Teren1.tex", NumberedTex({}));
    Write("Textures\\A.tex", NumberedTex({2, 1, 1, 1}));
    Write("Textures\\Banner.tex", NumberedTex({}));
    Write("Textures\\C.tex", NumberedTex({}));
    CTexture* terrain = GetTexture("Teren1.tex", false);
    CTexture* a = GetTexture("Textures\\A.tex", false);
    CTexture* banner = GetTexture("Textures\\Banner.tex", false);
    CTexture* c = GetTexture("Textures\\C.tex", false);
    // A texture without a name of its own has no file to read; the reload passes over it without
    // counting a failure, as the result 1 below shows.
    CTexture* unnamed = CreateTexture(1, 1, 1, 0);
    ASSERT_TRUE(terrain && a && banner && c);
    // Kept to tell by pointer whether the image was replaced.
    const CTextureSurface* terrainImage = terrain->GetImage(0);

    // Objects only: the terrain keeps its image; A gets four frames.
    Write("Textures\\A.tex", NumberedTex({4, 1, 1, 1}));
    Write("Teren1.tex", NumberedTex({3, 1, 1, 1}));
    // The argument true limits the reload to object textures: Teren1.tex now has a file with three
    // images and must not take it.
    EXPECT_EQ(ReloadTextures(true), 1);
    EXPECT_EQ(terrain->GetImage(0), terrainImage);
    EXPECT_EQ(a->GetImageCount(), 4);
    EXPECT_EQ(Selected(a, 3), 3);

    // A file that went bad stops the reload; the texture keeps its images and layout together.
    Write("Textures\\A.tex", {1, 2, 3});
    Write("Textures\\C.tex", NumberedTex({2, 1, 1, 1}));
    // The table is walked in sorted order, Teren1.tex before Textures\A.tex and A before C. A
    // cannot be read, so the walk ends there with 0, and C keeps its one image although its new
    // file has two.
    EXPECT_EQ(ReloadTextures(false), 0);
    EXPECT_EQ(a->GetImageCount(), 4);
    EXPECT_EQ(a->GetFrameCount(), 4u);
    EXPECT_EQ(Selected(a, 3), 3);
    EXPECT_EQ(c->GetImageCount(), 1);       // after the failure: untouched
    EXPECT_EQ(terrain->GetImageCount(), 3); // before it (sorted first): read again
    for (CTexture* t : {terrain, a, banner, c, unnamed})
        t->Release();
}

TEST_F(TextureTest, PurgeReleasesRetainedTexturesNobodyElseHolds)
{
    CTexture* first = CreateTexture(1, 1, 1, 0, "first");
    CTexture* held = CreateTexture(1, 1, 1, 0, "held");
    CTexture* last = CreateTexture(1, 1, 1, 0, "last");
    for (CTexture* t : {first, held, last}) {
        // The list takes one reference of its own per texture; a second call for the same texture
        // adds neither an entry nor a reference.
        RetainTexture(t);
        RetainTexture(t); // once only
    }
    first->Release();
    last->Release();
    // The creator's references to first and last are gone, but the list still holds both, so they
    // stay alive until the purge.
    EXPECT_EQ(RetainedTextureCount(), 3);
    // Drops the textures whose sole reference is the list's own. Here they are the first and the
    // last retained, so removal has to work at both ends while the entry between them stays.
    PurgeUnusedTextures();
    EXPECT_EQ(RetainedTextureCount(), 1);
    EXPECT_THAT(TableNames(), ::testing::ElementsAre("held"));
    // One reference from the creation and one from the list.
    EXPECT_EQ(held->GetRefCount(), 2);
    held->Release();
    PurgeUnusedTextures();
    EXPECT_EQ(TextureCount(), 0);
}

TEST_F(TextureTest, ConsoleCommandsAndVariablesRegisterOnce)
{
    CConsole console;
    // A result of 1 means the entries were registered; repeating the commands on the same console
    // gives 0.
    EXPECT_EQ(RegisterTextureVariables(console), 1);
    EXPECT_EQ(RegisterTextureCommands(console), 1);
    EXPECT_EQ(RegisterTextureCommands(console), 0);
    for (const char* name :
         {"Graph.ShowReloading", "Graph.Textures", "Graph.Texture.Reload.All", "Graph.Texture.Reload.Objects"})
        EXPECT_GE(console.FindEntry(name), 0) << name;
    // The bounds 0 and 1 make the variable an on/off switch.
    const CConsoleEntry& textures = console.GetEntry(console.FindEntry("Graph.Textures"));
    EXPECT_EQ(textures.GetLower().i, 0);
    EXPECT_EQ(textures.GetUpper().i, 1);
    // No texture exists at this point, and a reload with nothing to read counts as a success.
    EXPECT_EQ(console.ExecuteLine("Graph.Texture.Reload.All", 0), 1);
}

} // namespace
} // namespace rendertest
