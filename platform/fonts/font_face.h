#pragma once
// Fonts for interface text: a face found by name through fontconfig and opened with FreeType at
// a pixel height, answering its line metrics, the advance of any UTF-16 code and one-bit
// pictures of single characters.
//
// The interface style file names faces by our own names; MapFaceName turns them into installed
// families (the DejaVu fonts): "Sans", "Serif", "Mono", "Condensed" and their kin. Names not in
// the table are handed to fontconfig as they stand, which answers its closest installed face.
//
// Heights follow the window system convention the style file was designed for: the height asked
// is the character (em) height in pixels; the line height is ascent + descent.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SFontRequest {
    std::string face;   // our face name, as the style file writes it
    int32_t height = 0; // em height in pixels
    int32_t weight = 400;
    bool italic = false;
};

struct SFontMetrics {
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t height = 0; // ascent + descent
};

// One character drawn in one bit per pixel: `width` x `height` bytes, 1 where the pixel is set.
struct SGlyphMask {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;
};

class CFontFace {
public:
    virtual ~CFontFace() = default;
    virtual const SFontMetrics& GetMetrics() const = 0;
    // The advance of a code in whole pixels; codes without a character answer the advance of
    // the face's replacement character.
    virtual int32_t GetAdvance(char16_t code) = 0;
    // Draws the character with its cell's top-left corner at (0, 0) of a mask of the given size
    // (the baseline at the ascent); pixels outside the mask are cut off.
    virtual void DrawCharacter(char16_t code, SGlyphMask* mask) = 0;
};

// The family fontconfig is asked for our face name.
std::string MapFaceName(const std::string& face);
// Opens the face; null when no font file can be found or opened or the height is not positive.
std::unique_ptr<CFontFace> OpenFontFace(const SFontRequest& request);
