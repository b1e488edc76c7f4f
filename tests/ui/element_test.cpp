// Element geometry: placing with skins, hit tests, fitting rectangles to fixed sizes.

#include "ui/element.h"
#include "ui/skin.h"
#include "ui_fakes.h"

#include <gtest/gtest.h>

namespace {

// Place answers 1 with the placement flags set, or 0 with the flags still 0. A variable skin needs
// room for both its borders: a border of 30 takes 60 pixels, so a width of 60 is accepted with
// nothing left inside, and 59 is refused.
TEST(Element, PlaceRefusesRectanglesThatDoNotFitTheSkin)
{
    TRefPtr<CSkin> thick = MakeSkin(30);
    TRefPtr<CSkin> fixed = MakeSkin(2);
    fixed->m_fixedWidth = 200;
    struct SCase {
        const char* name;
        CSkin* skin;
        SUiRect rect;
        int placed;
        int32_t flags;
    };
    const SCase cases[] = {
        {"no skin", nullptr, {0, 0, 5, 5}, 1, kPlacedPlain},
        {"frame fits exactly", thick.Get(), {0, 0, 60, 60}, 1, kPlacedWithSkin},
        {"frame wider than the rectangle", thick.Get(), {0, 0, 59, 100}, 0, 0},
        {"fixed width matches", fixed.Get(), {0, 0, 200, 40}, 1, kPlacedWithSkin},
        {"fixed width 200, rectangle 201", fixed.Get(), {0, 0, 201, 40}, 0, 0},
    };
    for (const SCase& c : cases) {
        // Each case places a new element, so flags left by an earlier success cannot pass for the
        // result of a refusal.
        TRefPtr<CUIElement> e = TRefPtr<CUIElement>::Adopt(new CUIElement);
        EXPECT_EQ(e->Place(c.rect, c.skin), c.placed) << c.name;
        EXPECT_EQ(e->GetPlacementFlags(), c.flags) << c.name;
    }
    // The client rectangle is the placed one less the border on each side: 10 + 30 = 40 and 100 -
    // 30 = 70.
    TRefPtr<CUIElement> e = TRefPtr<CUIElement>::Adopt(new CUIElement);
    e->Place({10, 10, 100, 100}, thick.Get());
    EXPECT_EQ(e->GetClientRect(), (SUiRect{40, 40, 70, 70}));
}

TEST(Element, OnlyRefreshedVisibleElementsAreHit)
{
    SToolkitFixture f;
    TRefPtr<CUIElement> e = TRefPtr<CUIElement>::Adopt(new CUIElement);
    e->Place({0, 0, 10, 10}, nullptr);
    EXPECT_FALSE(e->HitTest(5, 5)) << "placed but never refreshed";
    e->Refresh();
    EXPECT_TRUE(e->HitTest(5, 5));
    EXPECT_FALSE(e->HitTest(10, 5)) << "right edge is outside";
    // Even the same rectangle given again makes the element unhittable until the next Refresh, so
    // a caller that moves an element must refresh it before it can take the mouse.
    e->Place({0, 0, 10, 10}, nullptr);
    EXPECT_FALSE(e->HitTest(5, 5)) << "placing again empties the draw blocks";
}

TEST(Element, FitRectToSkin)
{
    TRefPtr<CSkin> skin = MakeSkin(0);
    skin->m_fixedWidth = 50;
    skin->m_fixedHeight = 20;
    struct SCase {
        SUiRect in;
        uint32_t alignment;
        SUiRect out;
        int unchanged;
    };
    // Centring 50 x 20 in 101 x 51 gives (101 - 50) / 2 = 25 and (51 - 20) / 2 = 15. In the fourth
    // row the expected -10 fits halving the whole sum, (-11 + 40 - 50) / 2 = -10.5 cut to -10;
    // adding half the spare pixel to the left edge would leave -11.
    const SCase cases[] = {
        {{0, 0, 101, 51}, 0, {25, 15, 75, 35}, 0},
        {{0, 0, 101, 51}, 0x10 | 0x2, {0, 0, 50, 20}, 0},
        {{0, 0, 101, 51}, 0x100 | 0x4, {51, 31, 101, 51}, 0},
        {{-11, -5, 40, 15}, 0, {-10, -5, 40, 15}, 0}, // centring rounds toward zero
        {{10, 10, 60, 30}, 0, {10, 10, 60, 30}, 1},
    };
    for (const SCase& c : cases) {
        SUiRect r = c.in;
        EXPECT_EQ(FitRectToSkin(&r, skin.Get(), c.alignment), c.unchanged);
        EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top << " alignment " << c.alignment;
    }
}

TEST(Element, WideScratchBufferStartsEmptyAndGrows)
{
    CToolkit toolkit;
    // A size of 0 asks for the current buffer without allocating one, hence null at first and the
    // ten-character buffer later.
    EXPECT_EQ(toolkit.GetWideScratchBuffer(0), nullptr);
    char16_t* buffer = toolkit.GetWideScratchBuffer(10);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(toolkit.GetWideScratchBuffer(0), buffer);
    EXPECT_EQ(toolkit.GetWideScratchBuffer(5), buffer) << "a smaller request keeps the buffer";
}

TEST(Skin, FindTaggedRecord)
{
    // The first two words are skipped; then each record has a head word, tag in the high half and
    // word count in the low half, followed by its words, until -1 ends the block. The result
    // points at the first word after the head, so tag 1 gives 21 at [0], 22 at [1] and a length of
    // 2.
    const std::vector<int32_t> block = {7, 0, (0 << 16) | 1, 11, (1 << 16) | 2, 21, 22, (3 << 16) | 1, 31, -1};
    int32_t length = 0;
    ASSERT_NE(FindTaggedRecord(block, 1, &length), nullptr);
    EXPECT_EQ(FindTaggedRecord(block, 1)[1], 22);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(*FindTaggedRecord(block, 3), 31);
    EXPECT_EQ(FindTaggedRecord(block, 2), nullptr);
    EXPECT_EQ(FindTaggedRecord(block, 4), nullptr);
    EXPECT_EQ(FindTaggedRecord({}, 0), nullptr);
    const std::vector<int32_t> overlong = {7, 0, (3 << 16) | 40, 1, -1};
    EXPECT_EQ(FindTaggedRecord(overlong, 3), nullptr) << "a record running past the block";
}

// An element inside another (a control on a tab page inside a dialog).
class CNestedElement : public CUIElement {
public:
    // A plain pointer that holds no reference: the parent must outlive the child, as the three
    // local elements of the test below do.
    CUIElement* parent = nullptr;
    CUIElement* GetParentDialog() override { return parent; }
};

TEST(Element, GetRootIsTheTopOfTheParentChain)
{
    CNestedElement dialog, page, control;
    page.parent = &dialog;
    control.parent = &page;
    EXPECT_EQ(GetRoot(&control), &dialog);
    EXPECT_EQ(GetRoot(&page), &dialog);
    EXPECT_EQ(GetRoot(&dialog), &dialog);
    EXPECT_EQ(GetRoot(nullptr), nullptr);
}

} // namespace
