#pragma once
// CDrawPart: one positioned, textured and coloured screen quad, the unit of everything the
// toolkit draws. Besides its picture it carries a little behaviour of its own, all driven by the
// program's frame counter: blinking (shown during one span of a cycle), a reveal frame before
// which it stays invisible (texts shown word by word), stepping through the images of its
// texture (animated inline pictures), and the visible span left of it when its text line is
// scrolled partly out of the client area.

#include "core/containers/ref_object.h"
#include "ui/ui_rect.h"

#include <cstdint>

class CToolkitTexture;
class IToolkitRenderer;

// Bits of the picture word.
constexpr uint16_t kPartImageMask = 0x1FFF;
constexpr uint16_t kPartAlpha = 0x2000;
constexpr uint16_t kPartBlinkHidden = 0x4000;
constexpr uint16_t kPartPointSampling = 0x8000;

// Bits of the animation word.
constexpr uint32_t kAnimFramesMask = 0xFFFF;
constexpr uint32_t kAnimImageShift = 16;
constexpr uint32_t kAnimImageMask = 0xFFF;
constexpr uint32_t kAnimRunning = 0x10000000;
constexpr uint32_t kAnimLoop = 0x20000000;
constexpr uint32_t kAnimBackAndForth = 0x40000000;

// Draw flags.
constexpr uint32_t kDrawNearer = 0x1;  // just in front of the other interface quads
constexpr uint32_t kDrawOverlay = 0x2; // in front of the interface depth itself

class CDrawPart : public CRefObject {
public:
    explicit CDrawPart(const SUiRect& rect);
    // A copy keeps the picture, colour and blinking (so a copied caret blinks in step); its
    // reveal, animation and sound are cleared and its visible span is its rectangle.
    CDrawPart(const CDrawPart& other, uint32_t colour);
    explicit CDrawPart(const CDrawPart& other) : CDrawPart(other, other.m_colour) {}
    ~CDrawPart() override;

    // Sets the texture coordinates (left u, right u, top v, bottom v), the texture (counted),
    // image number, colour and blinking (on-length 0: half the cycle), and resets the reveal,
    // animation and sound. Returns true.
    bool Set(const float uv[4], CToolkitTexture* texture, int32_t image, uint32_t colour, int32_t blinkPeriod,
             bool smooth, bool alpha, int32_t blinkOnStart, int32_t blinkOnLength);

    // Draws the quad at frame `frame` (nothing before its reveal frame, while blinked out or
    // without texture).
    void Draw(IToolkitRenderer& renderer, uint32_t frame, uint32_t flags);
    // Draws only the visible span, moved down by offset. 0 before the reveal frame (the caller
    // stops the line there), else 1.
    int DrawScrolled(IToolkitRenderer& renderer, uint32_t frame, int32_t offset, uint32_t flags);

    // Starts stepping through the texture's images: one step every framesPerImage frames from
    // `start`, looping or back and forth.
    void Animate(uint32_t start, uint32_t framesPerImage, bool loop, bool backAndForth);
    // The image a draw binds: the animation's current image or the picture word's, clamped to
    // the texture's images.
    int32_t GetBoundImage() const;

    void Offset(int32_t dx, int32_t dy);

    SUiRect m_rect;
    float m_uv[4] = {0, 0, 0, 0};
    float m_topVCorrection = 0.0f;
    float m_bottomVCorrection = 0.0f;
    uint32_t m_colour = 0xFFFFFFFF;
    uint16_t m_picture = 0;
    uint16_t m_blinkCycle = 0;
    uint16_t m_blinkOnStart = 0;
    uint16_t m_blinkOnEnd = 0;
    uint32_t m_appearFrame = 0;
    uint32_t m_anim = 0;
    uint32_t m_animStart = 0;
    int8_t m_animDirection = 1;
    CRefObject* m_sound = nullptr; // the reveal's sound, counted
    int32_t m_visibleTop = 0;
    int32_t m_visibleBottom = 0;

    CToolkitTexture* GetTexture() const { return m_texture; }

private:
    void StepAnimation(uint32_t frame);
    void Emit(IToolkitRenderer& renderer, uint32_t frame, const SUiRect& rect, const float uv[4], uint32_t flags);

    CToolkitTexture* m_texture = nullptr; // counted
};

// Releases count parts of an array, from the last to the first.
void ReleaseDrawParts(CDrawPart** parts, int32_t count);
