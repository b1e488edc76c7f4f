// Interface fonts: glyph cells with their shadow, the special codes, glyph pages filling up, and
// the font width cache.

#include "tests/ui/style_fixture.h"
#include "ui/draw_part.h"
#include "ui/text/font_width_cache.h"
#include "ui/text/game_font.h"
#include "tests/ui/ui_fakes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

// Text, shadow and the empty 0 all differ, so the set of colours in a cell tells which of them
// were drawn.
constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kShadow = 0xFF000010;

// Builds a font whose shadow is moved by dx and dy. With no file system in its source, it neither
// reads nor writes cached widths. The result can be null, so callers check it before use.
std::unique_ptr<CGameFont> MakeFont(int8_t dx, int8_t dy, int16_t height = 14)
{
    SFontRecord record;
    record.face = "Sans";
    record.height = height;
    record.shadowX = dx;
    record.shadowY = dy;
    record.textColour = kText;
    record.shadowColour = kShadow;
    SFontSource noCache;
    noCache.files = nullptr;
    return CGameFont::Create(record, 1.0f, noCache);
}

// The colours found in a glyph's cell on its page.
std::set<uint32_t> CellColours(CGameFont& font, char16_t code, int32_t width, int32_t height)
{
    // The glyph's page goes to GetPage unchecked, so the code must already have a cell. Tests make
    // a quad for it first; code 0, whose page is -1, must not be passed.
    const CGameFont::SGlyph& g = font.GetGlyph(code);
    const CToolkitTexture::SImage& page = font.GetPage(g.page)->GetImage(0);
    std::set<uint32_t> colours;
    for (int32_t y = g.y; y < g.y + height; ++y)
        for (int32_t x = g.x; x < g.x + width; ++x)
            colours.insert(page.pixels[static_cast<size_t>(y * page.width + x)]);
    return colours;
}

TEST(GameFont, GlyphCellsCarryTheTwoColourShadow)
{
    // Declared before the fonts and quads, so it is destroyed after them.
    SToolkitFixture f;
    std::unique_ptr<CGameFont> shadowed = MakeFont(1, 1);
    ASSERT_TRUE(shadowed) << "the DejaVu faces must be installed";
    const int32_t advance = shadowed->GetAdvance(u'W');
    TRefPtr<CDrawPart> quad = TRefPtr<CDrawPart>::Adopt(
        shadowed->MakeGlyphQuad(u'W', 10, 20, {0, 0, 640, 480}, 0xFFFFFFFF, 0, 0, false, false));
    ASSERT_TRUE(quad);
    // The shadow offset of (1, 1) adds one column and one row to the cell. An advance of 12 at x
    // 10 gives a right edge of 23.
    EXPECT_EQ(quad->m_rect, (SUiRect{10, 20, 10 + advance + 1, 20 + shadowed->GetLineHeight() + 1}));
    EXPECT_TRUE(shadowed->IsRasterized(u'W'));
    // An exact match, so the edges of the glyph hold no blended shades.
    EXPECT_EQ(CellColours(*shadowed, u'W', advance + 1, shadowed->GetLineHeight() + 1),
              (std::set<uint32_t>{0, kText, kShadow}));

    std::unique_ptr<CGameFont> flat = MakeFont(0, 0);
    TRefPtr<CDrawPart> plain =
        TRefPtr<CDrawPart>::Adopt(flat->MakeGlyphQuad(u'W', 0, 0, {0, 0, 640, 480}, 0xFFFFFFFF, 0, 0, false, false));
    EXPECT_EQ(CellColours(*flat, u'W', flat->GetAdvance(u'W'), flat->GetLineHeight()), (std::set<uint32_t>{0, kText}));

    // Clipping cuts the quad and its texture coordinates alike; nothing left gives no quad.
    TRefPtr<CDrawPart> cut = TRefPtr<CDrawPart>::Adopt(
        shadowed->MakeGlyphQuad(u'W', 10, 20, {12, 0, 640, 480}, 0xFFFFFFFF, 0, 0, false, false));
    // The clip starts at 12 and the quad at 10, so two columns go, and the texture's left edge
    // moves right to match.
    EXPECT_EQ(cut->m_rect.left, 12);
    EXPECT_GT(cut->m_uv[0], quad->m_uv[0]);
    // The clip ends at 5, before the quad's corner at (10, 20), so nothing is left to draw.
    EXPECT_EQ(shadowed->MakeGlyphQuad(u'W', 10, 20, {0, 0, 5, 5}, 0xFFFFFFFF, 0, 0, false, false), nullptr);
}

TEST(GameFont, SpecialCodes)
{
    SToolkitFixture f;
    std::unique_ptr<CGameFont> font = MakeFont(0, 0);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetAdvance(240), font->GetAdvance(u' '));
    // Counts as rasterized from the start although it has no page, so nothing tries to draw it.
    EXPECT_TRUE(font->IsRasterized(0)) << "code 0 is never drawn";
    EXPECT_EQ(font->GetGlyph(0).page, -1);
    EXPECT_EQ(font->GetAdvance(1), font->GetCellWidth());

    // With the last argument true, the empty clip rectangle does not cut the quad away.
    TRefPtr<CDrawPart> space = TRefPtr<CDrawPart>::Adopt(font->MakeGlyphQuad(u' ', 0, 0, {}, 0, 0, 0, false, true));
    EXPECT_EQ(space->GetTexture(), nullptr) << "a space is a quad without texture";
    TRefPtr<CDrawPart> nbsp = TRefPtr<CDrawPart>::Adopt(font->MakeGlyphQuad(240, 0, 0, {}, 0, 0, 0, false, true));
    // Code 240 is as wide as a space but, unlike it, gets a cell on a page, and that cell is
    // blank.
    EXPECT_EQ(CellColours(*font, 240, font->GetAdvance(240), font->GetLineHeight()), (std::set<uint32_t>{0}));
    TRefPtr<CDrawPart> bar = TRefPtr<CDrawPart>::Adopt(font->MakeGlyphQuad(u'x', 0, 0, {}, 0, 0, 0, true, true));
    // The quad above was asked for 'x' with the eighth argument true, and it is the cell of code 1
    // that holds the bar.
    const CGameFont::SGlyph& g = font->GetGlyph(1);
    const CToolkitTexture::SImage& page = font->GetPage(g.page)->GetImage(0);
    const int32_t bottom = g.y + font->GetLineHeight() - 1;
    EXPECT_EQ(page.pixels[static_cast<size_t>(bottom * page.width + g.x)], kText)
        << "the bar lies along the bottom row";
    // The row above is empty at this column, so the bar is one pixel thick there.
    EXPECT_EQ(page.pixels[static_cast<size_t>((bottom - 1) * page.width + g.x)], 0u);
}

TEST(GameFont, PagesFillUpWithoutMovingOrOverlappingGlyphs)
{
    SToolkitFixture f;
    std::unique_ptr<CGameFont> font = MakeFont(1, 2, 18);
    ASSERT_TRUE(font);
    // The shadow moves down by 2 and right by 1, so a cell is two rows taller than the line and,
    // below, one column wider than the advance.
    const int32_t h = font->GetLineHeight() + 2;
    struct SCell {
        int32_t page;
        SUiRect rect;
    };
    std::vector<SCell> cells;
    CGameFont::SGlyph first{};
    // 3000 glyphs are enough to need more than two pages, so the move to a new page is covered
    // too.
    for (char16_t code = 0x100; code < 0x100 + 3000; ++code) {
        TRefPtr<CDrawPart> quad = TRefPtr<CDrawPart>::Adopt(font->MakeGlyphQuad(code, 0, 0, {}, 0, 0, 0, false, true));
        const CGameFont::SGlyph& g = font->GetGlyph(code);
        const int32_t size = font->GetPage(g.page)->GetWidth();
        SCell cell{g.page, {g.x, g.y, g.x + g.advance + 1, g.y + h}};
        ASSERT_LE(cell.rect.right, size);
        // The page width serves as the limit for the bottom as well, which takes pages to be
        // square.
        ASSERT_LE(cell.rect.bottom, size);
        cells.push_back(cell);
        // A copy, not a reference, so it can be compared with the glyph's place after the later
        // ones were added.
        if (code == 0x100)
            first = g;
    }
    EXPECT_GT(font->GetPageCount(), 2);
    const CGameFont::SGlyph& again = font->GetGlyph(0x100);
    EXPECT_EQ(again.x, first.x);
    EXPECT_EQ(again.y, first.y);
    EXPECT_EQ(again.page, first.page);
    // The inner loop stops at the first cell on another page. That is enough as long as glyphs
    // fill one page before going on to the next, so cells of one page stand together in the list.
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = i + 1; j < cells.size() && cells[j].page == cells[i].page; ++j) {
            const SUiRect &a = cells[i].rect, &b = cells[j].rect;
            // Right and bottom lie just outside a cell, so cells that only touch do not overlap.
            ASSERT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
                << "cells " << i << " and " << j << " overlap";
        }
    const uint64_t drawn = font->GetRasterizeCount();
    TRefPtr<CDrawPart> quad = TRefPtr<CDrawPart>::Adopt(font->MakeGlyphQuad(0x100, 0, 0, {}, 0, 0, 0, false, true));
    EXPECT_EQ(font->GetRasterizeCount(), drawn) << "a placed glyph is never drawn again";
}

TEST(FontWidthCache, RoundTripsAndMissesOnAnyKeyDifference)
{
    SStyleFiles files;
    std::vector<int32_t> widths(kFontCodeCount);
    // Widths run from 3 to 9 in a repeating pattern (code 8 gets 8 % 7 + 3 = 4), so values read
    // back shifted would not match.
    for (int32_t i = 0; i < kFontCodeCount; ++i)
        widths[static_cast<size_t>(i)] = i % 7 + 3;
    const SFontKey key{12, 400, 0, 1, "Sans"};
    WriteFontWidthsToCache(files.fs, widths.data(), key);

    // -1 is not among the written widths, so an entry the read leaves out makes the comparison
    // fail.
    std::vector<int32_t> read(kFontCodeCount, -1);
    ASSERT_TRUE(ReadFontWidthsFromCache(files.fs, read.data(), key));
    EXPECT_EQ(read, widths);

    // Each key differs from the written one in a single field. "sans" shows that case counts in
    // the face name, and "Sans2" that a matching beginning is not enough.
    const SFontKey misses[] = {{13, 400, 0, 1, "Sans"}, {12, 700, 0, 1, "Sans"}, {12, 400, 1, 1, "Sans"},
                               {12, 400, 0, 0, "Sans"}, {12, 400, 0, 1, "sans"}, {12, 400, 0, 1, "Sans2"}};
    for (const SFontKey& other : misses)
        EXPECT_FALSE(ReadFontWidthsFromCache(files.fs, read.data(), other)) << other.height << other.face;

    // A file with another magic is passed over, never deleted.
    CRefString name;
    // Only one cache file has been written in this fresh folder, so the first match is the file
    // for key.
    const int handle = files.fs.FindFirst("FontsCache\\*.tmp", &name);
    ASSERT_GE(handle, 0);
    files.fs.FindClose(handle);
    const std::string path = files.PathOf(name.GetText());
    ASSERT_FALSE(path.empty());
    {
        // Opening for both reading and writing keeps the contents, so only the first four bytes
        // change. The inner scope closes the stream, which puts them on disk before the next read.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.write("XXXX", 4);
    }
    EXPECT_FALSE(ReadFontWidthsFromCache(files.fs, read.data(), key));
    EXPECT_FALSE(files.PathOf(name.GetText()).empty());
}

TEST(FontWidthCache, FontsWriteOneFileEachAndReuseItOnlyWhenTheCacheIsOn)
{
    SToolkitFixture f;
    SStyleFiles files;
    auto count = [&] {
        CRefString name;
        int n = 0;
        const int handle = files.fs.FindFirst("FontsCache\\*.tmp", &name);
        // more starts as the search handle, negative when nothing matches, and then turns into 0
        // for another file or -1 at the end. FindNext returns 0 while it finds one.
        for (int more = handle; more >= 0; more = files.fs.FindNext(handle, &name) == 0 ? 0 : -1)
            ++n;
        if (handle >= 0)
            files.fs.FindClose(handle);
        return n;
    };
    SFontRecord record;
    record.face = "Sans";
    record.height = 12;
    SFontSource source;
    source.files = &files.fs;
    source.useCache = false;
    ASSERT_TRUE(CGameFont::Create(record, 1.0f, source));
    EXPECT_EQ(count(), 0);
    source.useCache = true;
    // The first font measures its widths and writes them; the second finds them under the same
    // key. The count stays at 1, and equal advances show that the stored widths are the measured
    // ones.
    std::unique_ptr<CGameFont> measured = CGameFont::Create(record, 1.0f, source);
    std::unique_ptr<CGameFont> cached = CGameFont::Create(record, 1.0f, source);
    EXPECT_EQ(count(), 1);
    for (char16_t code : {u'a', u'W', u' ', u'\x4E00'})
        EXPECT_EQ(cached->GetAdvance(code), measured->GetAdvance(code));
    // The slant is part of the key, so the italic font misses the stored widths and writes a file
    // of its own.
    record.italic = 1;
    ASSERT_TRUE(CGameFont::Create(record, 1.0f, source));
    EXPECT_EQ(count(), 2);
}

} // namespace
