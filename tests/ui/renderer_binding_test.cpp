// The toolkit drawn through the renderer core: glyph-page pixels copied into renderer textures
// when they changed, and draw parts reaching the renderer table's slots.

#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "ui/draw_part.h"
#include "ui/renderer_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<float> g_drawn;  // left, right, top, bottom of each rectangle
std::vector<float> g_depths; // the depth of each rectangle

void RecordRect(float left, float right, float top, float bottom, float, float, float, float, uint32_t, float depth)
{
    g_drawn.insert(g_drawn.end(), {left, right, top, bottom});
    g_depths.push_back(depth);
}

TEST(RendererBinding, ChangedImagesAreCopiedIntoTheRendererTexture)
{
    TRefPtr<CToolkitTexture> page = TRefPtr<CToolkitTexture>::Adopt(new CToolkitTexture("", 4, 4, 1));
    page->GetImage(0).pixels[5] = 0x80112233;
    ++page->GetImage(0).changes;
    CTexture* device = UpdateDeviceTexture(*page);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->GetImageCount(), 1);
    uint32_t* pixels = device->GetImage(0)->Pixels();
    EXPECT_EQ(pixels[5], 0x80332211u) << "red moves to the low byte";
    EXPECT_NE(device->GetImage(0)->flags & kImageAlpha, 0u) << "drawn with its alpha, not opaque";

    pixels[5] = 0;
    EXPECT_EQ(UpdateDeviceTexture(*page), device);
    EXPECT_EQ(pixels[5], 0u) << "unchanged images are not copied again";
    ++page->GetImage(0).changes;
    UpdateDeviceTexture(*page);
    EXPECT_EQ(pixels[5], 0x80332211u);
}

TEST(RendererBinding, DrawPartsReachTheRendererTable)
{
    const SRendererTable saved = RendererTable();
    ClearRendererTable(RendererTable());
    RendererTable().DrawScreenRectLit = &RecordRect;
    g_drawn.clear();

    CRendererToolkit renderer;
    TRefPtr<CToolkitTexture> page = TRefPtr<CToolkitTexture>::Adopt(new CToolkitTexture("", 4, 4, 1));
    TRefPtr<CDrawPart> part = TRefPtr<CDrawPart>::Adopt(new CDrawPart(SUiRect{10, 20, 30, 40}));
    const float uv[4] = {0, 1, 0, 1};
    part->Set(uv, page.Get(), 0, 0xFFFFFFFF, 0, false, true, 0, 0);
    part->Draw(renderer, 0, 0);
    EXPECT_EQ(g_drawn, (std::vector<float>{10, 30, 20, 40}));
    EXPECT_NE(page->GetDevice(), nullptr) << "bound through a renderer texture";

    RendererTable() = saved;
}

std::vector<std::string> g_blending;
void RecordBlendOff() { g_blending.push_back("off"); }
void RecordBlendAlpha() { g_blending.push_back("alpha"); }

// A glyph part carries no alpha bit: it keeps the blending its page's binding chose (the page is
// an alpha image), where switching blending off would draw each glyph on an opaque box.
TEST(RendererBinding, OnlyTheAlphaBitChangesTheBlendingAfterTheBind)
{
    const SRendererTable saved = RendererTable();
    ClearRendererTable(RendererTable());
    RendererTable().DrawScreenRectLit = &RecordRect;
    RendererTable().SetBlendOff = &RecordBlendOff;
    RendererTable().SetBlendAlpha = &RecordBlendAlpha;
    g_blending.clear();

    CRendererToolkit renderer;
    TRefPtr<CToolkitTexture> page = TRefPtr<CToolkitTexture>::Adopt(new CToolkitTexture("", 4, 4, 1));
    const float uv[4] = {0, 1, 0, 1};
    for (const bool alpha : {false, true}) {
        TRefPtr<CDrawPart> part = TRefPtr<CDrawPart>::Adopt(new CDrawPart(SUiRect{0, 0, 4, 4}));
        part->Set(uv, page.Get(), 0, 0xFFFFFFFF, 0, true, alpha, 0, 0);
        part->Draw(renderer, 0, 0);
    }
    EXPECT_EQ(g_blending, (std::vector<std::string>{"alpha"}));

    RendererTable() = saved;
}

// What the toolkit draws just in front of the interface depth (an animated button's clearing
// rectangle, an overlay part) lies inside the renderer's depth range and behind the interface's
// own quads: it takes back the depth they wrote, so a button's model drawn next is not hidden by
// the panel under it, and it is not cut away before the near plane.
TEST(RendererBinding, TheInterfaceDepthIsBehindTheInterfacesQuadsAndInsideTheDepthRange)
{
    const SRendererTable saved = RendererTable();
    ClearRendererTable(RendererTable());
    RendererTable().DrawScreenRectLit = &RecordRect;
    g_depths.clear();

    CRendererToolkit renderer;
    TRefPtr<CToolkitTexture> page = TRefPtr<CToolkitTexture>::Adopt(new CToolkitTexture("", 4, 4, 1));
    const float uv[4] = {0, 1, 0, 1};
    for (const uint32_t flags : {0u, kDrawOverlay}) {
        TRefPtr<CDrawPart> part = TRefPtr<CDrawPart>::Adopt(new CDrawPart(SUiRect{0, 0, 4, 4}));
        part->Set(uv, page.Get(), 0, 0xFFFFFFFF, 0, false, true, 0, 0);
        part->Draw(renderer, 0, flags);
    }
    ASSERT_EQ(g_depths.size(), 2u);
    EXPECT_GT(g_depths[1], g_depths[0]) << "behind the quads";
    EXPECT_GE(g_depths[1], RenderState().depthNear);
    EXPECT_LE(g_depths[1], RenderState().depthFar);

    RendererTable() = saved;
}

} // namespace
