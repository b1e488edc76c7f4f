// Draw parts: blinking, reveal, image animation and the scrolling of whole text lines.

#include "ui/draw_part.h"
#include "ui/element.h"
#include "ui_fakes.h"

#include <gtest/gtest.h>

namespace {

// The whole texture. Entry 2 is the v coordinate of the top edge, which the scrolling test below
// reads back.
const float kUv[4] = {0.0f, 1.0f, 0.0f, 1.0f};

// A part that does not blink: the period and the on-span are zero.
TRefPtr<CDrawPart> MakePart(CToolkitTexture* texture, const SUiRect& rect = {0, 0, 10, 10})
{
    TRefPtr<CDrawPart> part = TRefPtr<CDrawPart>::Adopt(new CDrawPart(rect));
    part->Set(kUv, texture, 0, 0xFFFFFFFF, 0, true, false, 0, 0);
    return part;
}

// Frames 0..n-1 at which the part was drawn.
std::vector<uint32_t> DrawnFrames(CDrawPart& part, uint32_t frames)
{
    CRecordingRenderer renderer;
    std::vector<uint32_t> drawn;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        // Draw is judged by its effect: a frame counts when the renderer holds more rectangles
        // than before.
        const size_t before = renderer.rects.size();
        part.Draw(renderer, frame, 0);
        if (renderer.rects.size() > before)
            drawn.push_back(frame);
    }
    return drawn;
}

TEST(DrawPart, BlinkShowsTheOnSpanOfEachCycle)
{
    TRefPtr<CToolkitTexture> texture = TRefPtr<CToolkitTexture>::Adopt(new CToolkitTexture("t", 8, 8, 1));
    struct SCase {
        int32_t period, onStart, onLength;
        std::vector<uint32_t> drawn; // over frames 0..7
    };
    // The cycle is twice the period, and the on-span ends at (start + length) modulo the cycle,
    // with a length of 0 standing for one period. For period 2, start 3 and length 2 the end is 5
    // mod 4 = 1, so frames 3 and 0 of the cycle are shown. With start 1 and length 4 the end is 1
    // again and nothing is left to show.
    const SCase cases[] = {
        {0, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}}, // no blinking
        {2, 0, 0, {0, 1, 4, 5}},             // on for one period of the cycle of 4
        {2, 3, 2, {0, 3, 4, 7}},             // the on-span wraps round the cycle
        {2, 1, 4, {}},                       // on-start equal to on-end: never shown
    };
    for (const SCase& c : cases) {
        TRefPtr<CDrawPart> part = TRefPtr<CDrawPart>::Adopt(new CDrawPart(SUiRect{0, 0, 4, 4}));
        part->Set(kUv, texture.Get(), 0, 0xFFFFFFFF, c.period, true, false, c.onStart, c.onLength);
        EXPECT_EQ(DrawnFrames(*part, 8), c.drawn) << "period " << c.period << " start " << c.onStart;
    }
    // A copy (the caret of a new block) blinks in step with its original.
    TRefPtr<CDrawPart> original = TRefPtr<CDrawPart>::Adopt(new CDrawPart(SUiRect{0, 0, 4, 4}));
    // Period 3 makes a cycle of 6 with frames 1, 2 and 3 on, so the 12 frames compared below cover
    // two whole cycles.
    original->Set(kUv, texture.Get(), 0, 0xFFFFFFFF, 3, true, false, 1, 0);
    TRefPtr<CDrawPart> copy = TRefPtr<CDrawPart>::Adopt(new CDrawPart(*original));
    EXPECT_EQ(DrawnFrames(*copy, 12), DrawnFrames(*original, 12));
}

TEST(DrawPart, RevealFrameSkipsDrawingButStopsAScrolledLine)
{
    TRefPtr<CToolkitTexture> texture = TRefPtr<CToolkitTexture>::Adopt(new CToolkitTexture("t", 8, 8, 1));
    TRefPtr<CDrawPart> part = MakePart(texture.Get());
    part->m_appearFrame = 10;
    CRecordingRenderer renderer;
    part->Draw(renderer, 9, 0);
    EXPECT_TRUE(renderer.rects.empty());
    // The 0 tells the caller to stop with this line, as the part is not due before frame 10; a 1
    // lets it go on to the next part.
    EXPECT_EQ(part->DrawScrolled(renderer, 9, 0, 0), 0);
    // The second number after the renderer is the scroll offset: the part's top of 0 is drawn at
    // 5.
    EXPECT_EQ(part->DrawScrolled(renderer, 10, 5, 0), 1);
    ASSERT_EQ(renderer.rects.size(), 1u);
    EXPECT_EQ(renderer.rects[0].top, 5.0f);
    part->m_visibleTop = part->m_visibleBottom;
    EXPECT_EQ(part->DrawScrolled(renderer, 11, 0, 0), 1) << "an empty span is passed over";
    // Still the one rectangle of frame 10, as the renderer keeps what earlier calls drew.
    EXPECT_EQ(renderer.rects.size(), 1u);
}

TEST(DrawPart, AnimationStaysWithinTheTexturesImages)
{
    TRefPtr<CToolkitTexture> four = TRefPtr<CToolkitTexture>::Adopt(new CToolkitTexture("t", 4, 4, 4));
    auto images = [&](bool loop, bool backAndForth) {
        // A new part for each run, because the animation position is kept in the part.
        TRefPtr<CDrawPart> part = MakePart(four.Get());
        part->Animate(0, 1, loop, backAndForth);
        CRecordingRenderer renderer;
        std::vector<int32_t> bound;
        for (uint32_t frame = 0; frame < 10; ++frame) {
            part->Draw(renderer, frame, 0);
            bound.push_back(renderer.boundImage);
        }
        return bound;
    };
    // The first draw already moves on, so the list starts with image 1 and not 0. Going back and
    // forth, the end images 3 and 0 are shown once at each turn; looping jumps from 3 to 0; with
    // neither, the animation stays on 3.
    EXPECT_EQ(images(false, true), (std::vector<int32_t>{1, 2, 3, 2, 1, 0, 1, 2, 3, 2}));
    EXPECT_EQ(images(true, false), (std::vector<int32_t>{1, 2, 3, 0, 1, 2, 3, 0, 1, 2}));
    EXPECT_EQ(images(false, false), (std::vector<int32_t>{1, 2, 3, 3, 3, 3, 3, 3, 3, 3}));

    TRefPtr<CDrawPart> beyond = MakePart(four.Get());
    const float uv[4] = {0, 1, 0, 1};
    beyond->Set(uv, four.Get(), 9, 0xFFFFFFFF, 0, true, false, 0, 0);
    EXPECT_EQ(beyond->GetBoundImage(), 3) << "an image number past the texture's images is clamped";
}

TEST(ElementText, ScrolledLineIsCutAtTheClientTopWithMatchingTextureCoordinates)
{
    SToolkitFixture f;
    TRefPtr<CTestChild> element = MakeChild({0, 100, 200, 200}, 1);
    CDrawBlock* block = element->GetFirstBlock();
    ASSERT_NE(block, nullptr);
    // Three lines of one 20-pixel quad each at 100, 120 and 140.
    TRefPtr<CToolkitTexture> texture = TRefPtr<CToolkitTexture>::Adopt(new CToolkitTexture("t", 8, 8, 1));
    // The quad's 20 pixels cover v from 0 to 0.5, so a pixel is worth 0.025.
    const float uv[4] = {0.0f, 1.0f, 0.0f, 0.5f};
    block->m_textQuads.SetSize(3);
    for (int i = 0; i < 3; ++i) {
        block->m_textQuads[i] = new CDrawPart(SUiRect{0, 100 + 20 * i, 10, 120 + 20 * i});
        block->m_textQuads[i]->Set(uv, texture.Get(), 0, 0xFFFFFFFF, 0, true, false, 0, 0);
        // Line i starts at quad i.
        block->m_lines.push_back({i});
    }
    element->m_textOffset = -10; // the first line half above the client top
    element->UpdateVisibleLines();
    EXPECT_EQ(element->m_firstVisibleLine, 0);
    const CDrawPart& first = *block->m_textQuads[0];
    // The offset puts the first line at 90 to 110 on screen while the client area starts at 100,
    // so 10 pixels are cut. The visible top is kept in unscrolled coordinates: 100 + 10 = 110. The
    // v correction is 10 / 20 of 0.5 = 0.25.
    EXPECT_EQ(first.m_visibleTop, 110);
    EXPECT_FLOAT_EQ(first.m_topVCorrection, 0.25f);
    EXPECT_EQ(block->m_textQuads[1]->m_visibleTop, 120) << "inner lines keep their whole span";

    CRecordingRenderer renderer;
    block->m_textQuads[0]->DrawScrolled(renderer, 0, element->m_textOffset, 0);
    ASSERT_EQ(renderer.rects.size(), 1u);
    // The offset is applied when drawing: the visible span 110 to 120 lands at 100 to 110, and the
    // top v is 0 + 0.25.
    EXPECT_EQ(renderer.rects[0].top, 100.0f);
    EXPECT_EQ(renderer.rects[0].bottom, 110.0f);
    EXPECT_FLOAT_EQ(renderer.rects[0].uv[2], 0.25f);

    element->m_textOffset = -30; // now the first line lies wholly above
    element->UpdateVisibleLines();
    // At -30 the first line would end at 90, above the client top, while the second spans 90 to
    // 110 and is partly visible.
    EXPECT_EQ(element->m_firstVisibleLine, 1);
    EXPECT_EQ(block->m_textQuads[0]->m_topVCorrection, 0.0f) << "passed lines get their span back";
}

} // namespace
