/*
 * Builds a bitmap font from a face and draws its characters as textured quads. Create scales and
 * opens the face, and CreateWithFace takes the advances from the cache or the face and fixes the
 * cell sizes. Glyphs are drawn on demand: MakeGlyphQuad asks PlaceGlyph for a cell the first time
 * a code is used, AddPage supplies a new texture page when none has room, and RasterizeGlyphs
 * paints text and shadow into it. The cursor, the current page and the remaining area carry the
 * packing state from one glyph to the next, so cells are handed out in order of first use.
 */
#include "ui/text/game_font.h"

#include "core/io/streams/stream.h"
#include "platform/fonts/font_face.h"
#include "ui/draw_part.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

bool ReadFontRecord(CStream& stream, int32_t faceNameLength, SFontRecord* out)
{
    // The name's length comes from the caller, not the stream; zero or less gives an empty name. A
    // false result can leave the record partly filled.
    out->face.assign(static_cast<size_t>(std::max(faceNameLength, 0)), '\0');
    if (faceNameLength > 0)
        stream.Read(out->face.data(), faceNameLength);
    stream.Read(&out->height, 2);
    stream.Read(&out->weight, 2);
    stream.Read(&out->italic, 1);
    stream.Read(&out->shadowX, 1);
    stream.Read(&out->shadowY, 1);
    stream.Read(&out->textColour, 4);
    stream.Read(&out->shadowColour, 4);
    return stream.IsGood();
}

void GetFontWidths(CFontFace& face, int32_t* widths, const SFontKey& key, const SFontSource& source)
{
    const bool cache = source.useCache && source.files != nullptr;
    if (cache && ReadFontWidthsFromCache(*source.files, widths, key))
        return;
    for (int32_t code = 0; code < kFontCodeCount - 1; ++code)
        widths[code] = face.GetAdvance(static_cast<char16_t>(code));
    // The loop stops short of code 0xFFFF, so its entry is filled here and the whole table is
    // defined before it is cached.
    widths[kFontCodeCount - 1] = 0;
    if (cache)
        WriteFontWidthsToCache(*source.files, widths, key);
}

CGameFont::~CGameFont() = default;

std::unique_ptr<CGameFont> CGameFont::Create(const SFontRecord& record, float verticalScale, const SFontSource& source)
{
    // The scaled height is kept in 16 bits (the font's key); a scale that takes it beyond, or
    // is no number, makes no font.
    const float height = float(record.height) * verticalScale;
    if (!(std::fabs(height) <= float(INT16_MAX)))
        return nullptr;
    SFontRequest request;
    request.face = record.face;
    // The fraction is dropped: height 15 at scale 1.5 is 22.5 and opens as 22.
    request.height = static_cast<int32_t>(height);
    request.weight = record.weight;
    request.italic = record.italic != 0;
    std::unique_ptr<CFontFace> face = OpenFontFace(request);
    if (!face)
        return nullptr;
    SFontRecord scaled = record;
    // The scaled height goes into the cache key, so widths measured at one interface scale are not
    // taken for another height.
    scaled.height = static_cast<int16_t>(request.height);
    return CreateWithFace(scaled, std::move(face), source);
}

std::unique_ptr<CGameFont> CGameFont::CreateWithFace(const SFontRecord& record, std::unique_ptr<CFontFace> face,
                                                     const SFontSource& source)
{
    if (!face)
        return nullptr;
    std::unique_ptr<CGameFont> font(new CGameFont);
    font->m_face = std::move(face);
    const SFontMetrics& metrics = font->m_face->GetMetrics();
    font->m_key = {record.height, record.weight, record.italic, source.charset, record.face};
    font->m_ascent = metrics.ascent & 0xFF;
    font->m_descent = metrics.descent & 0xFF;
    font->m_lineHeight = metrics.height;
    font->m_shadowX = record.shadowX;
    font->m_shadowY = record.shadowY;
    font->m_textColour = record.textColour;
    font->m_shadowColour = record.shadowColour;

    std::vector<int32_t> widths(kFontCodeCount);
    GetFontWidths(*font->m_face, widths.data(), font->m_key, source);
    // Changed after the cache was served, so the file keeps the face's own value. RasterizeGlyphs
    // likewise draws a space for code 240.
    widths[240] = widths[32];
    font->m_glyphs.resize(kFontCodeCount);
    uint64_t sum = 0;
    for (int32_t code = 1; code < kFontCodeCount; ++code) {
        // One column is added to each advance, and the clamp keeps the sum within a byte: 7
        // becomes 8, while 300 becomes 255.
        const int32_t advance = std::clamp(widths[static_cast<size_t>(code)], 0, 254) + 1;
        font->m_cellWidth = std::max(font->m_cellWidth, advance);
        font->m_glyphs[static_cast<size_t>(code)].advance = static_cast<uint8_t>(advance);
        sum += static_cast<uint64_t>(advance);
    }
    const int32_t dx = std::abs(int32_t(record.shadowX));
    // A cell must fit on the largest page (glyph places are kept in bytes).
    if (font->CellHeight() > kMaxGlyphPage || font->m_cellWidth + dx > kMaxGlyphPage || font->m_lineHeight <= 0)
        return nullptr;
    // The area that codes 1 to 65535 would take if each were placed, shadow margin included;
    // AddPage sizes pages by what is left of it.
    font->m_remainingArea = (sum + uint64_t(dx) * 65535u) * uint64_t(font->CellHeight());
    // Code 0 counts as rasterized but has no page, so it is never sent to PlaceGlyph and its quad
    // gets no texture.
    font->m_glyphs[0].advance = static_cast<uint8_t>(std::clamp(widths[0], 0, 255));
    font->m_glyphs[0].page = -1;
    font->m_rasterized[0] = true;
    // Code 1 is the bar glyph and spans the widest cell, whatever advance the face gave it.
    font->m_glyphs[1].advance = static_cast<uint8_t>(font->m_cellWidth);
    return font;
}

void CGameFont::AddPage(char16_t code)
{
    const int32_t cellHeight = CellHeight();
    const int32_t cellWidth = m_cellWidth + std::abs(int32_t(m_shadowX));
    const int32_t cell = std::max(cellHeight, cellWidth);
    static constexpr int32_t kSizes[] = {256, 128, 64, 32};
    // Takes the largest page that 90% of the remaining area would fill, stepping back one size
    // when the cell does not fit. An area of 5000 gives 4500, enough for 64 x 64 (4096), but a
    // cell of 70 pushes the choice up to 128. If no size qualifies, 32 remains.
    int32_t size = 32;
    for (size_t i = 0; i < 4; ++i) {
        const int32_t s = kSizes[i];
        if (m_remainingArea * 9 / 10 >= uint64_t(s) * uint64_t(s) || s < cell) {
            size = s < cell && i > 0 ? kSizes[i - 1] : s;
            break;
        }
    }
    CToolkitTexture* page = new CToolkitTexture("", size, size, 1);
    m_pages.SetSize(m_pages.GetCount() + 1);
    m_pages[m_pages.GetCount() - 1] = page;
    m_currentPage = m_pages.GetCount() - 1;
    m_cursorX = 0;
    m_cursorY = 0;
    m_glyphs[code].page = static_cast<int16_t>(m_currentPage);
}

void CGameFont::PlaceGlyph(char16_t code)
{
    if (m_currentPage >= m_pages.GetCount())
        AddPage(code);
    const int32_t h = CellHeight();
    const int32_t w = CellWidth(code);
    const int32_t pageSize = m_pages[m_currentPage]->GetWidth();
    // Cells fill rows of equal height from left to right. When the next row would pass the bottom,
    // AddPage starts a new page and resets the cursor; space left on the old page is not used
    // again.
    if (m_cursorX + w > pageSize) {
        m_cursorY += h;
        m_cursorX = 0;
        if (m_cursorY + h > pageSize)
            AddPage(code);
    }
    SGlyph& glyph = m_glyphs[code];
    glyph.x = static_cast<uint8_t>(m_cursorX);
    glyph.y = static_cast<uint8_t>(m_cursorY);
    glyph.page = static_cast<int16_t>(m_pages.GetCount() - 1);
    const uint64_t area = uint64_t(h) * uint64_t(w);
    // Held at zero because the value is unsigned and would wrap: the bar is placed wider than the
    // advance it was counted with.
    m_remainingArea = m_remainingArea > area ? m_remainingArea - area : 0;
    m_cursorX += w;
    // Must follow the assignments above, as the rasterizer reads the glyph's page and position.
    RasterizeGlyphs(code, code, nullptr, 0);
}

void CGameFont::RasterizeGlyphs(char16_t first, char16_t last, uint32_t* buffer, int32_t pitch)
{
    const int32_t lineHeight = m_lineHeight;
    SGlyphMask mask;
    mask.width = m_cellWidth;
    mask.height = lineHeight;
    // Borrows the member's buffer to save an allocation per call; it is swapped back at the end.
    mask.bits.swap(m_mask);
    // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never pass the end
    // of the range.
    for (uint32_t code = first; code <= last; ++code) {
        SGlyph& glyph = m_glyphs[code];
        // The first code without a page ends the whole run, so later codes in the range are not
        // drawn.
        if (glyph.page < 0 || glyph.page >= m_pages.GetCount())
            break;
        mask.bits.assign(static_cast<size_t>(mask.width * mask.height), 0);
        // The bar is a filled bottom row of the line; a line feed (10) leaves the mask blank.
        if (code == 1) {
            std::fill_n(mask.bits.begin() + (lineHeight - 1) * mask.width, mask.width, 1);
        } else if (code != 10) {
            m_face->DrawCharacter(code == 240 ? u' ' : static_cast<char16_t>(code), &mask);
        }
        uint32_t* target = buffer;
        int32_t targetPitch = pitch;
        CToolkitTexture::SImage* image = nullptr;
        if (target == nullptr) {
            image = &m_pages[glyph.page]->GetImage(0);
            target = image->pixels.data();
            targetPitch = image->width;
        }
        // Columns past the advance are dropped, as they would spill into the neighbouring cell.
        const int32_t columns = std::min<int32_t>(glyph.advance, mask.width);
        auto copy = [&](int32_t ox, int32_t oy, uint32_t colour) {
            for (int32_t y = lineHeight - 1; y >= 0; --y)
                for (int32_t x = 0; x < columns; ++x)
                    if (mask.bits[static_cast<size_t>(y * mask.width + x)] != 0)
                        target[(glyph.y + oy + y) * targetPitch + glyph.x + ox + x] = colour;
        };
        // The shadow goes first so that the text covers it. With a shadow offset of 2 the shadow
        // starts at column 2 and the text at 0; with -2 they swap, so neither starts left of the
        // cell.
        copy(std::max<int32_t>(m_shadowX, 0), std::max<int32_t>(m_shadowY, 0), m_shadowColour);
        copy(std::max<int32_t>(-m_shadowX, 0), std::max<int32_t>(-m_shadowY, 0), m_textColour);
        // The raised count marks the image as changed, so the renderer's copy is renewed before
        // the next bind.
        if (image != nullptr)
            ++image->changes;
        m_rasterized[code] = true;
        ++m_rasterizeCount;
        if (code == 0xFFFF)
            break;
    }
    m_mask.swap(mask.bits);
}

CDrawPart* CGameFont::MakeGlyphQuad(char16_t code, int32_t x, int32_t y, const SUiRect& clip, uint32_t colour,
                                    int32_t blinkPeriod, uint32_t blinkWord, bool bar, bool unclipped)
{
    const char16_t glyphCode = bar ? u'\x01' : code;
    if (!m_rasterized[glyphCode])
        PlaceGlyph(glyphCode);
    const SGlyph& glyph = m_glyphs[glyphCode];
    const int32_t width = (bar ? m_glyphs[1].advance : m_glyphs[code].advance) + std::abs(int32_t(m_shadowX));
    const int32_t height = CellHeight();
    // A negative shadow offset moves the quad back so that the text itself still lands on x: with
    // -2 and x 100 the quad starts at 98 and the text at its column 2.
    SUiRect rect{x + std::min<int32_t>(m_shadowX, 0), y + std::min<int32_t>(m_shadowY, 0), 0, 0};
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    SUiRect texels{glyph.x, glyph.y, glyph.x + width, glyph.y + height};
    if (!unclipped) {
        // Screen and texel rectangles lose the same amounts, which keeps the glyph unscaled. A
        // quad 98..110 clipped to 100..105 loses 2 and 5, so texels 40..52 become 42..47. A glyph
        // wholly outside gives null.
        const int32_t cutLeft = std::max(clip.left - rect.left, 0);
        const int32_t cutTop = std::max(clip.top - rect.top, 0);
        const int32_t cutRight = std::max(rect.right - clip.right, 0);
        const int32_t cutBottom = std::max(rect.bottom - clip.bottom, 0);
        rect = {rect.left + cutLeft, rect.top + cutTop, rect.right - cutRight, rect.bottom - cutBottom};
        texels = {texels.left + cutLeft, texels.top + cutTop, texels.right - cutRight, texels.bottom - cutBottom};
        if (rect.Width() <= 0 || rect.Height() <= 0)
            return nullptr;
    }
    CDrawPart* part = new CDrawPart(rect);
    // A space keeps its rectangle but gets no texture.
    if (code == u' ' && !bar)
        return part;
    if (glyph.page < 0 || glyph.page >= m_pages.GetCount())
        return part;
    CToolkitTexture* page = m_pages[glyph.page];
    IToolkitRenderer& renderer = Toolkit().Renderer();
    const float size = float(page->GetWidth());
    const float nearBias = 32.0f * renderer.GetNearTexelBias();
    const float farBias = 32.0f * renderer.GetFarTexelBias();
    // Dividing by the page size turns texels into texture coordinates: without bias, texel 64 on a
    // 256 page is 0.25.
    const float uv[4] = {(float(texels.left) + nearBias) / size, (float(texels.right) + farBias) / size,
                         (float(texels.top) + nearBias) / size, (float(texels.bottom) + farBias) / size};
    // The blink word carries two values: 0x00050002 passes 5 and 2.
    part->Set(uv, page, 0, colour, blinkPeriod, true, false, static_cast<int32_t>(blinkWord >> 16),
              static_cast<int32_t>(blinkWord & 0xFFFF));
    return part;
}
