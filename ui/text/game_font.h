#pragma once
// CGameFont: an interface font turned into glyph pictures on texture pages. It knows the advance
// of every UTF-16 code from the start (measured once, or read from the font width cache) but
// draws a glyph onto a page only the first time the glyph is needed. Every glyph carries a drop
// shadow in the font's two colours, so its quad needs no further colouring (the quad's colour
// multiplies it).
//
// A glyph cell is (advance + |dx|) x (line height + |dy|) texels: the glyph in the text colour at
// (max(-dx, 0), max(-dy, 0)) over its shadow at (max(dx, 0), max(dy, 0)). Pages are squares of
// 256, 128, 64 or 32 texels, sized by the area the remaining glyphs may still need.
//
// Special codes: 0 is never drawn; 1 is a bar along the bottom row of the cell, as wide as the
// widest advance; 10 is empty; 240 measures and draws as a space.

#include "core/containers/dyn_array.h"
#include "ui/text/font_width_cache.h"
#include "ui/toolkit_renderer.h"
#include "ui/ui_rect.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDrawPart;
class CFileSystem;
class CFontFace;
class CStream;

// A font as the interface style file describes it.
struct SFontRecord {
    std::string face;
    int16_t height = 0; // pixels at the design size
    int16_t weight = 400;
    uint8_t italic = 0;
    int8_t shadowX = 0;
    int8_t shadowY = 0;
    uint32_t textColour = 0xFFFFFFFF;
    uint32_t shadowColour = 0xFF000000;
};

// Reads the record after its face-name length byte; false when the stream failed or ended.
bool ReadFontRecord(CStream& stream, int32_t faceNameLength, SFontRecord* out);

// Where the advances come from and go: the cache switch and the charset of the font key.
struct SFontSource {
    CFileSystem* files = nullptr; // null: no cache at all
    bool useCache = true;
    int32_t charset = 1;
};

class CGameFont {
public:
    struct SGlyph {
        uint8_t x = 0;
        uint8_t y = 0;
        uint8_t advance = 0;
        int16_t page = 0;
    };

    ~CGameFont();

    // Builds the font at the vertical scale; null when no face can be opened, or when its cell
    // would not fit on the largest page.
    static std::unique_ptr<CGameFont> Create(const SFontRecord& record, float verticalScale, const SFontSource& source);
    // The same over a face already opened (at the record's height); tests and benchmarks give
    // faces of fixed metrics.
    static std::unique_ptr<CGameFont> CreateWithFace(const SFontRecord& record, std::unique_ptr<CFontFace> face,
                                                     const SFontSource& source);

    // The quad of one glyph with its cell's top-left corner at (x, y), cut to the clip rectangle
    // unless unclipped; null when nothing is left. Places the glyph on first use.
    CDrawPart* MakeGlyphQuad(char16_t code, int32_t x, int32_t y, const SUiRect& clip, uint32_t colour,
                             int32_t blinkPeriod, uint32_t blinkWord, bool bar, bool unclipped);
    // Reserves a cell for the code (a new row or page when needed) and draws the glyph there.
    void PlaceGlyph(char16_t code);
    // Draws the glyphs first..last into their pages, or into a 32-bit buffer of the given pitch
    // (pixels) at their atlas positions; stops at a glyph without a page.
    void RasterizeGlyphs(char16_t first, char16_t last, uint32_t* buffer, int32_t pitch);

    int32_t GetAdvance(char16_t code) const { return m_glyphs[code].advance; }
    const SGlyph& GetGlyph(char16_t code) const { return m_glyphs[code]; }
    bool IsRasterized(char16_t code) const { return m_rasterized[code]; }
    int32_t GetLineHeight() const { return m_lineHeight; }
    int32_t GetCellWidth() const { return m_cellWidth; }
    int32_t GetAscent() const { return m_ascent; }
    int32_t GetDescent() const { return m_descent; }
    int32_t GetShadowX() const { return m_shadowX; }
    int32_t GetShadowY() const { return m_shadowY; }
    int32_t GetPageCount() const { return m_pages.GetCount(); }
    CToolkitTexture* GetPage(int32_t index) const { return m_pages[index]; }
    // Glyphs drawn so far (for measuring the steady state).
    uint64_t GetRasterizeCount() const { return m_rasterizeCount; }
    const SFontKey& GetKey() const { return m_key; }

private:
    CGameFont() = default;
    void AddPage(char16_t code);
    int32_t CellHeight() const { return m_lineHeight + (m_shadowY < 0 ? -m_shadowY : m_shadowY); }
    int32_t CellWidth(char16_t code) const { return m_glyphs[code].advance + (m_shadowX < 0 ? -m_shadowX : m_shadowX); }

    std::unique_ptr<CFontFace> m_face;
    SFontKey m_key;
    uint32_t m_textColour = 0;
    uint32_t m_shadowColour = 0;
    int32_t m_cursorX = 0;
    int32_t m_cursorY = 0;
    int32_t m_cellWidth = 0;
    std::vector<SGlyph> m_glyphs;
    std::bitset<kFontCodeCount> m_rasterized;
    int32_t m_lineHeight = 0;
    int8_t m_shadowX = 0;
    int8_t m_shadowY = 0;
    int32_t m_currentPage = 0;
    uint64_t m_remainingArea = 0;
    int32_t m_ascent = 0;
    int32_t m_descent = 0;
    TRefPtrArray<CToolkitTexture> m_pages;
    std::vector<uint8_t> m_mask; // one glyph, cell width x line height
    uint64_t m_rasterizeCount = 0;
};

// Measures the advances of all codes (0xFFFF answers 0), through the cache when it is on.
void GetFontWidths(CFontFace& face, int32_t* widths, const SFontKey& key, const SFontSource& source);

// The largest glyph page.
constexpr int32_t kMaxGlyphPage = 256;
