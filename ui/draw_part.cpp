/*
 * Keeps the state of one screen quad and submits it to the renderer. Draw and DrawScrolled first
 * test the reveal frame, then share Emit, which updates the blink bit, steps a running animation,
 * binds the image and draws. Image number, blending, sampling and blink state share one packed
 * word, while animation settings and current image share another. Set clears the animation word,
 * so Animate has to follow it.
 */
#include "ui/draw_part.h"

#include "ui/toolkit_renderer.h"

CDrawPart::CDrawPart(const SUiRect& rect) : m_rect(rect), m_visibleTop(rect.top), m_visibleBottom(rect.bottom) {}

// The V corrections are not copied and stay 0, which fits a visible span reset to the full
// rectangle.
CDrawPart::CDrawPart(const CDrawPart& other, uint32_t colour)
    : m_rect(other.m_rect), m_colour(colour), m_picture(other.m_picture), m_blinkCycle(other.m_blinkCycle),
      m_blinkOnStart(other.m_blinkOnStart), m_blinkOnEnd(other.m_blinkOnEnd), m_visibleTop(other.m_rect.top),
      m_visibleBottom(other.m_rect.bottom), m_texture(other.m_texture)
{
    for (int i = 0; i < 4; ++i)
        m_uv[i] = other.m_uv[i];
    // The copied pointer needs a reference of its own, because both destructors will release it.
    if (m_texture != nullptr)
        m_texture->AddRef();
}

CDrawPart::~CDrawPart()
{
    ReleaseRef(&m_texture);
    ReleaseRef(&m_sound);
}

bool CDrawPart::Set(const float uv[4], CToolkitTexture* texture, int32_t image, uint32_t colour, int32_t blinkPeriod,
                    bool smooth, bool alpha, int32_t blinkOnStart, int32_t blinkOnLength)
{
    for (int i = 0; i < 4; ++i)
        m_uv[i] = uv[i];
    // The new texture is counted before the old one is released, so setting the same texture again
    // cannot destroy it in between.
    if (texture != nullptr)
        texture->AddRef();
    ReleaseRef(&m_texture);
    m_texture = texture;
    m_colour = colour;
    // Smoothing is stored inverted: a clear sampling bit means smooth. The image number keeps 13
    // bits, up to 8191.
    m_picture =
        static_cast<uint16_t>((image & kPartImageMask) | (alpha ? kPartAlpha : 0) | (smooth ? 0 : kPartPointSampling));
    // A cycle is two blink periods, so a period of 10 repeats every 20 frames.
    m_blinkCycle = static_cast<uint16_t>(2 * blinkPeriod);
    m_blinkOnStart = static_cast<uint16_t>(blinkOnStart);
    // A cycle of 0 means no blinking and must not reach the modulo below.
    if (m_blinkCycle == 0) {
        m_blinkOnEnd = 0;
    } else {
        const int32_t length = blinkOnLength != 0 ? blinkOnLength : blinkPeriod;
        // The end wraps within the cycle: period 10, start 15 and length 0 give (15 + 10) % 20 =
        // 5, so the part shows in phases 15 to 19 and 0 to 4.
        m_blinkOnEnd = static_cast<uint16_t>((blinkOnStart + length) % m_blinkCycle);
    }
    m_visibleTop = m_rect.top;
    m_visibleBottom = m_rect.bottom;
    m_appearFrame = 0;
    m_anim = 0;
    ReleaseRef(&m_sound);
    m_sound = nullptr;
    return true;
}

// The image bits start at 0, so stepping begins with the first image whatever the picture word
// holds. Only the low 16 bits of framesPerImage count; if they are 0, the image never advances.
void CDrawPart::Animate(uint32_t start, uint32_t framesPerImage, bool loop, bool backAndForth)
{
    m_anim = (framesPerImage & kAnimFramesMask) | kAnimRunning | (loop ? kAnimLoop : 0) |
             (backAndForth ? kAnimBackAndForth : 0);
    m_animStart = start;
    m_animDirection = 1;
}

int32_t CDrawPart::GetBoundImage() const
{
    const int32_t image = (m_anim & kAnimRunning) != 0
                              ? static_cast<int32_t>((m_anim >> kAnimImageShift) & kAnimImageMask)
                              : m_picture & kPartImageMask;
    // The clamp also covers a texture with fewer images than the stored number, and a count of 0
    // gives image 0.
    const int32_t count = m_texture != nullptr ? m_texture->GetImageCount() : 1;
    return image < count ? image : (count > 0 ? count - 1 : 0);
}

// One image step when a whole step period has passed. The number stays within the texture's
// images: back and forth turns at the last and at the first image, a loop wraps after the last.
void CDrawPart::StepAnimation(uint32_t frame)
{
    const uint32_t period = m_anim & kAnimFramesMask;
    // The step falls on the last frame of each period: start 100 and period 5 step at frames 104
    // and 109. Emit calls this only for parts it really draws, so a step frame that is not drawn
    // is missed.
    if (period == 0 || (frame - m_animStart) % period != period - 1)
        return;
    const int32_t count = m_texture != nullptr ? m_texture->GetImageCount() : 1;
    int32_t image = static_cast<int32_t>((m_anim >> kAnimImageShift) & kAnimImageMask);
    if (count <= 1) {
        image = 0;
    } else if ((m_anim & kAnimBackAndForth) != 0) {
        // The direction changes only at the ends and is kept in between: three images run 0, 1, 2,
        // 1, 0, 1.
        if (image >= count - 1)
            m_animDirection = -1;
        else if (image <= 0)
            m_animDirection = 1;
        image += m_animDirection;
    } else if ((m_anim & kAnimLoop) != 0) {
        image = image >= count - 1 ? 0 : image + 1;
    } else if (image < count - 1) {
        ++image; // a single run stops on the last image
    }
    m_anim = (m_anim & ~(kAnimImageMask << kAnimImageShift)) |
             ((static_cast<uint32_t>(image) & kAnimImageMask) << kAnimImageShift);
}

// The start is included and the end is not. An end below the start means the span runs across the
// cycle's wrap, and equal values show nothing.
static bool BlinkShows(uint32_t phase, uint32_t start, uint32_t end)
{
    if (start < end)
        return start <= phase && phase < end;
    if (end < start)
        return phase >= start || phase < end;
    return false;
}

void CDrawPart::Emit(IToolkitRenderer& renderer, uint32_t frame, const SUiRect& rect, const float uv[4], uint32_t flags)
{
    // The blink bit is refreshed before the early return below, so it follows the current frame
    // even while the part is hidden.
    if (m_blinkCycle != 0) {
        if (BlinkShows(frame % m_blinkCycle, m_blinkOnStart, m_blinkOnEnd))
            m_picture &= ~kPartBlinkHidden;
        else
            m_picture |= kPartBlinkHidden;
    }
    if (m_texture == nullptr || (m_picture & kPartBlinkHidden) != 0)
        return;
    if ((m_anim & kAnimRunning) != 0)
        StepAnimation(frame);
    // Binding sets the blending of the image (an alpha image blends); the alpha bit turns it on
    // for any image.
    renderer.BindTexture(m_texture, GetBoundImage());
    if ((m_picture & kPartAlpha) != 0)
        renderer.SetBlendAlpha();
    const bool smooth = (m_picture & kPartPointSampling) == 0;
    renderer.SetTextureFilter(smooth, false);
    // The pixel offset depends on the filter, so it is asked for after the sampling is known.
    const float offset = renderer.GetPixelOffset(smooth);
    const float left = float(rect.left) + offset, right = float(rect.right) + offset;
    const float top = float(rect.top) + offset, bottom = float(rect.bottom) + offset;

    if ((flags & kDrawOverlay) != 0) {
        // In front of everything at the interface depth; the depth test (or, where the interface
        // is drawn without it, texturing) is off for the one quad.
        const bool depthTest = renderer.GetDepthTestForInterface();
        if (depthTest)
            renderer.SetDepthTest(false);
        else
            renderer.EnableTexturing(false);
        renderer.DrawScreenRectLit(left, right, top, bottom, uv[0], uv[1], uv[2], uv[3], m_colour,
                                   renderer.GetInterfaceDepth() - 0.001f);
        // Undoes exactly the switch made above, using the value read before it, so the next quad
        // finds the renderer state unchanged.
        if (depthTest)
            renderer.SetDepthTest(true);
        else
            renderer.EnableTexturing(true);
        return;
    }
    float depth;
    // Smaller depths lie in front: 0.0005 beats the 0.001 used with the depth test on.
    if ((flags & kDrawNearer) != 0)
        depth = 0.0005f;
    else
        depth = renderer.GetDepthTestForInterface() ? 0.001f : 0.5f;
    renderer.DrawScreenRectLit(left, right, top, bottom, uv[0], uv[1], uv[2], uv[3], m_colour, depth);
}

void CDrawPart::Draw(IToolkitRenderer& renderer, uint32_t frame, uint32_t flags)
{
    if (frame < m_appearFrame)
        return;
    Emit(renderer, frame, m_rect, m_uv, flags);
}

int CDrawPart::DrawScrolled(IToolkitRenderer& renderer, uint32_t frame, int32_t offset, uint32_t flags)
{
    if (frame < m_appearFrame)
        return 0;
    // A part scrolled out completely still returns 1, so the caller carries on with the rest of
    // the line.
    if (m_visibleTop >= m_visibleBottom)
        return 1;
    SUiRect rect{m_rect.left, m_visibleTop + offset, m_rect.right, m_visibleBottom + offset};
    // The V corrections have to match the cut in the visible span or the picture would stretch.
    // For a 20 pixel part with V from 0 to 1, cutting 5 pixels off the top needs a correction of
    // 0.25.
    const float uv[4] = {m_uv[0], m_uv[1], m_uv[2] + m_topVCorrection, m_uv[3] - m_bottomVCorrection};
    Emit(renderer, frame, rect, uv, flags);
    return 1;
}

void CDrawPart::Offset(int32_t dx, int32_t dy)
{
    // Rectangle and visible span move together, so an existing cut and its V corrections stay
    // valid.
    m_rect.Offset(dx, dy);
    m_visibleTop += dy;
    m_visibleBottom += dy;
}

void ReleaseDrawParts(CDrawPart** parts, int32_t count)
{
    for (int32_t i = count - 1; i >= 0; --i)
        ReleaseRef(&parts[i]);
}
