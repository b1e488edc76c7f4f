/*
 * Turns a font request into a FreeType face and draws its characters as one-bit masks.
 * OpenFontFace maps the face name, lets fontconfig pick a file and an index inside it, opens and
 * sizes the face, then hands it to a CFreeTypeFace, which owns it from there on. Advances and
 * pictures both pass through the face's single glyph slot, so each load replaces the result of the
 * one before.
 */
#include "platform/fonts/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// Our face names and the installed families they stand for.
struct SFaceName {
    const char* name;
    const char* family;
};
// Searched from the top without regard to ASCII case, and the first match wins. Several names may
// share a family, as "Mono" and "Sans Mono" do.
constexpr SFaceName kFaceNames[] = {
    {"Sans", "DejaVu Sans"},
    {"Serif", "DejaVu Serif"},
    {"Mono", "DejaVu Sans Mono"},
    {"Condensed", "DejaVu Sans Condensed"},
    {"Sans Condensed", "DejaVu Sans Condensed"},
    {"Serif Condensed", "DejaVu Serif Condensed"},
    {"Sans Mono", "DejaVu Sans Mono"},
};

FT_Library Library()
{
    // Started on the first call and kept for the life of the process, since open faces depend on
    // it. A failed start is remembered as null and not tried again.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0)
            made = nullptr;
        return made;
    }();
    return library;
}

// The font file fontconfig chooses for the request (its closest match), or "".
std::string FindFontFile(const SFontRequest& request, int* index)
{
    static bool ready = FcInit() != 0;
    if (!ready)
        return {};
    FcPattern* pattern = FcPatternCreate();
    const std::string family = MapFaceName(request.face);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig has its own weight scale, so the OpenType weight is converted: 400 becomes 80
    // (regular) and 700 becomes 200 (bold). The clamp keeps the input within the OpenType range.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(request.weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's substitutions and then the defaults must be applied before matching, or
    // aliases and unset properties would not take part in the choice.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    if (match != nullptr) {
        // The string belongs to the match, so it is copied into path before the match is
        // destroyed.
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
            path = reinterpret_cast<const char*>(file);
        // One file can hold several faces; the index tells FreeType which of them was matched.
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch)
            *index = 0;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

class CFreeTypeFace final : public CFontFace {
public:
    // The face must already have its pixel size set, because the metrics are read from it here.
    // FreeType gives them in 1/64 pixel with the descender negative below the baseline, and both
    // are rounded up so no row is lost: an ascender of 848 (13.25 pixels) gives 14, a descender of
    // -224 (3.5 pixels) gives 4, and the height is 18.
    explicit CFreeTypeFace(FT_Face face) : m_face(face)
    {
        const FT_Size_Metrics& size = face->size->metrics;
        m_metrics.ascent = static_cast<int32_t>((size.ascender + 63) >> 6);
        m_metrics.descent = static_cast<int32_t>((-size.descender + 63) >> 6);
        m_metrics.height = m_metrics.ascent + m_metrics.descent;
    }
    ~CFreeTypeFace() override { FT_Done_Face(m_face); }

    const SFontMetrics& GetMetrics() const override { return m_metrics; }

    int32_t GetAdvance(char16_t code) override
    {
        const FT_UInt glyph = FT_Get_Char_Index(m_face, code);
        // Loaded with the same monochrome hinting target as the drawing, so that spacing fits the
        // pictures. A code without a character has glyph index 0, which loads the replacement
        // glyph.
        if (FT_Load_Glyph(m_face, glyph, FT_LOAD_TARGET_MONO) != 0)
            return 0;
        // Rounds 1/64 pixels to the nearest whole pixel: 480 (7.5 pixels) gives 8.
        return static_cast<int32_t>((m_face->glyph->advance.x + 32) >> 6);
    }

    void DrawCharacter(char16_t code, SGlyphMask* mask) override
    {
        // The fill clears what the mask held and the resize adds zeros, so a reused mask starts
        // blank even when its size changed. If the glyph fails to load, the mask stays blank.
        std::fill(mask->bits.begin(), mask->bits.end(), 0);
        mask->bits.resize(static_cast<size_t>(std::max(mask->width, 0) * std::max(mask->height, 0)), 0);
        const FT_UInt glyph = FT_Get_Char_Index(m_face, code);
        if (FT_Load_Glyph(m_face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
            return;
        const FT_GlyphSlot slot = m_face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int32_t left = slot->bitmap_left;
        // bitmap_top counts upwards from the baseline while mask rows count downwards: with an
        // ascent of 14 and a bitmap_top of 10, the picture starts at row 4.
        const int32_t top = m_metrics.ascent - slot->bitmap_top;
        for (uint32_t row = 0; row < bitmap.rows; ++row) {
            const int32_t y = top + static_cast<int32_t>(row);
            if (y < 0 || y >= mask->height)
                continue;
            // Rows are pitch bytes apart, which may be more than the width needs.
            const uint8_t* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            for (uint32_t column = 0; column < bitmap.width; ++column) {
                const int32_t x = left + static_cast<int32_t>(column);
                if (x < 0 || x >= mask->width)
                    continue;
                // Monochrome rows pack eight pixels to a byte, leftmost in the high bit: column 10
                // is bit 0x20 of byte 1. Other bitmaps are read as one byte per pixel and cut at
                // half intensity.
                const bool set = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                     ? (line[column >> 3] & (0x80 >> (column & 7))) != 0
                                     : line[column] >= 128;
                if (set)
                    mask->bits[static_cast<size_t>(y * mask->width + x)] = 1;
            }
        }
    }

private:
    FT_Face m_face;
    SFontMetrics m_metrics;
};

} // namespace

std::string MapFaceName(const std::string& face)
{
    for (const SFaceName& entry : kFaceNames)
        if (strcasecmp(entry.name, face.c_str()) == 0)
            return entry.family;
    return face;
}

std::unique_ptr<CFontFace> OpenFontFace(const SFontRequest& request)
{
    if (request.height <= 0 || Library() == nullptr)
        return nullptr;
    int index = 0;
    const std::string path = FindFontFile(request, &index);
    if (path.empty())
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), path.c_str(), index, &face) != 0)
        return nullptr;
    // Until make_unique takes the face over, a failure has to release it here.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(request.height)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    return std::make_unique<CFreeTypeFace>(face);
}
