// The element picture cache (at most four blocks, reuse of frames and of laid-out text between
// looks), frames from the nine pieces of a skin part, and the draw pass that paints a block.

#include "text_fixture.h"
#include "ui/element_frame.h"

#include <gtest/gtest.h>

namespace element_picture_test {

using namespace textfixture;

// A skin of two looks: part 0 and part 4 (pressed) differ only in colour; part 1 has another
// frame and font size.
TRefPtr<CSkin> TwoLookSkin()
{
    TRefPtr<CSkin> skin = MakeTextSkin(2, 0, 0xFF101010);
    skin->m_parts.Set(4, MakeTextPart(2, 0, 0xFF202020).Get());
    skin->m_parts.Set(1, MakeTextPart(3, 1, 0xFF303030, 20, 20).Get());
    return skin;
}

TEST(ElementPicture, KeepsFourBlocksAndReusesTheirParts)
{
    STextFixture f;
    TRefPtr<CSkin> skin = TwoLookSkin();
    TRefPtr<CTextElement> e = MakeTextElement({0, 0, 100, 30}, skin.Get(), u"Go", eTextLeft | eTextTop);
    e->Refresh();
    CDrawBlock* normal = e->GetFirstBlock();
    e->state = 4;
    e->Refresh();
    CDrawBlock* pressed = e->GetFirstBlock();
    ASSERT_NE(pressed, normal);
    // Alternating between two looks only reorders the two blocks.
    for (int i = 0; i < 3; ++i) {
        e->state = 0;
        e->Refresh();
        EXPECT_EQ(e->GetFirstBlock(), normal);
        e->state = 4;
        e->Refresh();
        EXPECT_EQ(e->GetFirstBlock(), pressed);
    }
    EXPECT_EQ(e->GetBlocks().GetCount(), 2);
    // The pressed look took the normal look's text quads in its own colour.
    ASSERT_EQ(pressed->m_textQuads.GetCount(), normal->m_textQuads.GetCount());
    EXPECT_EQ(pressed->m_textQuads[0]->m_rect, normal->m_textQuads[0]->m_rect);
    EXPECT_EQ(pressed->m_textQuads[0]->m_colour, 0xFF202020u);
    // Three more texts: the least recent block goes.
    TRefPtr<CDrawBlock> oldest(normal);
    for (const char16_t* text : {u"A", u"B", u"C"}) {
        e->text = CRefWString(text);
        e->Refresh();
    }
    EXPECT_EQ(e->GetBlocks().GetCount(), 4);
    for (CDrawBlock* block : e->GetBlocks())
        EXPECT_NE(block, oldest.Get());
}

TEST(ElementPicture, AHiddenStateIsNeverHitAndKeepsItsBlock)
{
    STextFixture f;
    TRefPtr<CSkin> skin = TwoLookSkin();
    TRefPtr<CTextElement> e = MakeTextElement({0, 0, 100, 30}, skin.Get(), u"Go", eTextLeft | eTextTop);
    e->Refresh();
    EXPECT_TRUE(e->HitTest(5, 5));
    CDrawBlock* shown = e->GetFirstBlock();
    e->state = -1;
    e->Refresh();
    EXPECT_FALSE(e->HitTest(5, 5));
    EXPECT_EQ(e->GetFirstBlock(), shown);
    const size_t before = f.renderer.rects.size();
    e->Draw(0);
    EXPECT_EQ(f.renderer.rects.size(), before);
}

// A skin whose nine pieces come from one 64 x 64 texture: borders of 4 around a centre of
// cw x ch texels at (4, 4).
TRefPtr<CSkin> FrameSkin(STextFixture& f, int32_t cw, int32_t ch, uint32_t flags)
{
    if (f.toolkit.GetTextureCount() == 0) {
        CToolkitTexture* texture = new CToolkitTexture("Frame", 64, 64, 1);
        f.toolkit.AddTexture(texture);
        texture->Release();
    }
    TRefPtr<CSkin> skin = TRefPtr<CSkin>::Adopt(new CSkin);
    skin->m_parts.Set(0, MakeTextPart(4, -1, 0, cw, ch, 0).Get());
    skin->m_flags = flags;
    skin->m_fixedWidth = -8;
    skin->m_fixedHeight = -8;
    return skin;
}

TEST(ElementPicture, FramesAreLaidFromTheNinePieces)
{
    STextFixture f;
    struct SCase {
        const char* name;
        int32_t cw, ch;
        uint32_t flags;
        int centreQuads;
        float centreU1; // right u of the first centre quad
    };
    // The element is 100 x 50: its inner rectangle 92 x 42.
    const SCase cases[] = {
        {"exact", 92, 42, 0, 1, (4 + 92) / 64.0f},
        {"copies", 20, 10, 0, 5 * 5, (4 + 20) / 64.0f},
        {"stretched", 20, 10, kSkinWidthScaled | kSkinHeightScaled, 1, (4 + 20 + 72 / 91) / 64.0f},
        {"window", 96, 56, 0, 1, (4 + 92) / 64.0f},
    };
    for (const SCase& c : cases) {
        TRefPtr<CSkin> skin = FrameSkin(f, c.cw, c.ch, c.flags);
        TRefPtr<CTextElement> e = MakeTextElement({10, 20, 110, 70}, skin.Get(), u"", 0);
        e->Refresh();
        const CDrawPartArray& quads = e->GetFirstBlock()->m_frameQuads;
        int centre = 0;
        for (const CDrawPart* q : quads)
            if (q->m_rect.left >= 14 && q->m_rect.right <= 106 && q->m_rect.top >= 24 && q->m_rect.bottom <= 66)
                ++centre;
        EXPECT_EQ(centre, c.centreQuads) << c.name;
        EXPECT_EQ(quads[0]->m_rect.left, 14) << c.name;
        EXPECT_EQ(quads[0]->m_rect.top, 24) << c.name;
        EXPECT_FLOAT_EQ(quads[0]->m_uv[0], 4 / 64.0f) << c.name;
        EXPECT_FLOAT_EQ(quads[0]->m_uv[1], c.centreU1) << c.name;
        // The four corners sit at the element's corners in their own size.
        const SUiRect corners[] = {{10, 20, 14, 24}, {106, 20, 110, 24}, {10, 66, 14, 70}, {106, 66, 110, 70}};
        for (const SUiRect& corner : corners) {
            bool found = false;
            for (const CDrawPart* q : quads)
                found = found || q->m_rect == corner;
            EXPECT_TRUE(found) << c.name;
        }
        // Every pixel of the element is covered exactly once.
        std::vector<int> cover(100 * 50, 0);
        for (const CDrawPart* q : quads)
            for (int32_t y = q->m_rect.top; y < q->m_rect.bottom; ++y)
                for (int32_t x = q->m_rect.left; x < q->m_rect.right; ++x)
                    ++cover[static_cast<size_t>((y - 20) * 100 + (x - 10))];
        EXPECT_EQ(std::count(cover.begin(), cover.end(), 1), 100 * 50) << c.name;
    }
}

TEST(ElementPicture, DrawBlocksPaintsFrameSelectionTextAndCaretInOrder)
{
    STextFixture f;
    TRefPtr<CSkin> skin = FrameSkin(f, 92, 42, 0);
    skin->m_parts.Set(0, MakeTextPart(4, 0, 0xFF445566, 92, 42, 0).Get());
    TRefPtr<CTextElement> e = MakeTextElement({10, 20, 110, 70}, skin.Get(), u"ab", eTextLeft | eTextTop);
    e->Refresh();
    CDrawBlock* block = e->GetFirstBlock();
    ASSERT_EQ(block->m_frameQuads.GetCount(), 9);
    // A selection quad and a caret, as the edit mode lays them out.
    const float uv[4] = {0, 1, 0, 1};
    CDrawPart* selection = new CDrawPart(SUiRect{20, 30, 40, 40});
    selection->Set(uv, f.toolkit.GetTexture(0), 0, 0xFF0000FF, 0, true, false, 0, 0);
    block->m_selectionQuads.Add(selection);
    selection->Release();
    block->m_caret = new CDrawPart(SUiRect{50, 30, 52, 40});
    block->m_caret->Set(uv, f.toolkit.GetTexture(0), 0, 0xFFFF0000, 0, true, false, 0, 0);
    f.renderer.rects.clear();
    e->Draw(0);
    // Frame (9), selection, the two glyphs (the closing space has no picture), the caret.
    ASSERT_EQ(f.renderer.rects.size(), 13u);
    EXPECT_EQ(f.renderer.rects[9].colour, 0xFF0000FFu);
    EXPECT_EQ(f.renderer.rects[10].colour, 0xFF445566u);
    EXPECT_EQ(f.renderer.rects[11].colour, 0xFF445566u);
    EXPECT_EQ(f.renderer.rects[12].colour, 0xFFFF0000u);
    // Dithering on for the frame and selection, off for the text and caret, on again after.
    EXPECT_EQ(f.renderer.dithering, (std::vector<int>{1, -11, 14}));
}

TEST(ElementPicture, ARevealFollowedBelowTheBoxScrollsTheTextUp)
{
    // A typewriter paragraph in a box of three lines: while the reveal is on the fourth line,
    // the text moves up so that line ends on the box's bottom edge.
    STextFixture f;
    TRefPtr<CSkin> skin = MakeTextSkin(0, 0);
    f.toolkit.SetFrameCounter(0);
    TRefPtr<CTextElement> e = MakeTextElement({0, 0, 60, 39}, skin.Get(),
                                              u"<ac1><pl,f=0,r=0,i=0>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</p>",
                                              eTextLeft | eTextTop | eTextMarkup);
    e->Refresh();
    ASSERT_TRUE(e->IsScrollingText());
    CDrawBlock* block = e->GetFirstBlock();
    ASSERT_GE(block->m_lines.size(), 4u);
    e->Draw(0);
    EXPECT_EQ(e->m_textOffset, 0); // starts scrolled to the top
    // Ten glyphs a line, one revealed per frame: the fourth line (glyphs 30-39) is the first
    // that starts below the box.
    ASSERT_EQ(block->m_textQuads.GetCount(), 42);
    const int32_t bottom3 = block->m_textQuads[20]->m_rect.bottom;
    const int32_t bottom4 = block->m_textQuads[30]->m_rect.bottom;
    ASSERT_GT(bottom4, 39);
    for (uint32_t frame = 1; frame <= 31; ++frame) {
        f.toolkit.SetFrameCounter(frame);
        e->Draw(0);
        if (frame == 12) {
            EXPECT_EQ(e->m_textOffset, 0);
        }
        if (frame == 25) {
            EXPECT_EQ(e->m_textOffset, std::min(0, 39 - bottom3));
        }
    }
    EXPECT_EQ(e->m_textOffset, 39 - bottom4);
    EXPECT_GE(e->scrolled, 1);
}

} // namespace element_picture_test
