// The frame of an element's picture: nine pieces of its skin part (centre, four edges, four
// corners) laid over the element's rectangle. Each axis is filled in one way, chosen from the
// centre piece: exactly, stretched (a scaled skin), as a window onto a larger piece, as one
// quad whose texture repeats, or as whole copies laid side by side.

#include "ui/element.h"
#include "ui/element_frame.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <algorithm>

namespace {

// The ways one axis can be filled. BuildFrame picks one value for the width and one for the height
// from the centre piece and then applies the same pair to the edges, so edges and centre are
// filled alike. A piece of size zero also counts as kExact.
enum class EFill { kExact, kStretch, kWindow, kRepeat, kCopies };

// A share of `leftover` that stays the same for the same place on the screen.
int32_t RandomShare(const SUiRect& dest, int32_t leftover)
{
    // Hashes the top left corner instead of drawing a random number, so a frame rebuilt in the
    // same place shows the same part of its piece. The result lies in 0..leftover, both ends
    // included, because the remainder is taken by leftover + 1.
    if (leftover <= 0)
        return 0;
    uint32_t h = static_cast<uint32_t>(dest.left) * 73856093u ^ static_cast<uint32_t>(dest.top) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int32_t>(h % static_cast<uint32_t>(leftover + 1));
}

// Turns a two-bit offset mode into the distance from the start of the piece at which the window
// begins. Bits of `mode` above the lowest two are ignored, so callers can pass a shifted flag word
// unmasked.
int32_t ModeOffset(uint32_t mode, int32_t piece, int32_t dest, const SUiRect& place)
{
    if (piece <= 0)
        return 0;
    // What is missing to make the destination a whole number of pieces. For a piece of 10 and a
    // destination of 24 it is 6: mode 1 starts at 3, and mode 3 starts at 6 so that the window
    // 6..30 ends exactly on a piece boundary. A destination of 20 leaves 0, and every mode then
    // starts at 0.
    const int32_t leftover = ((piece - dest % piece) % piece + piece) % piece;
    switch (mode & 3) {
    case 1:
        return leftover / 2;
    case 2:
        return RandomShare(place, leftover);
    case 3:
        return leftover;
    default:
        return 0;
    }
}

float TexCoord(int32_t near, int32_t far, int32_t destSize, int32_t sourceSize, float bias, bool farEdge, int32_t size)
{
    if (!farEdge)
        return (float(near) + bias) / float(size);
    // The whole-number division gives 0 while the source is not much larger than the destination,
    // and moves the far edge inwards when it is: 100 texels shown on 10 pixels give -90 / 9 = -10,
    // so a far edge at 100 becomes 90. A window has the destination's size and is never corrected.
    // The test for 2 keeps the divisor from being zero.
    const int32_t f = destSize >= 2 ? far + (destSize - sourceSize) / (destSize - 1) : far;
    return (float(f) + bias) / float(size);
}

} // namespace

void AddPatchQuad(CDrawPartArray& list, const SUiRect& dest, const SUiRect& src, CToolkitTexture* texture,
                  int32_t image, uint32_t flags)
{
    if (texture == nullptr || dest.Width() <= 0 || dest.Height() <= 0 || image < 0 || image >= texture->GetImageCount())
        return;
    SUiRect s = src;
    // Without the keep flag the source takes the destination's width, one texel to a pixel. The
    // right edge may then pass the end of the piece, or of the image, which is what makes a
    // repeating quad possible.
    if ((flags & kPatchKeepWidth) == 0) {
        const int32_t offset = ModeOffset(flags, src.Width(), dest.Width(), dest);
        s.left = src.left + offset;
        s.right = s.left + dest.Width();
    }
    if ((flags & kPatchKeepHeight) == 0) {
        // The shift brings the down mode of bits 4-5 to the place where ModeOffset reads it.
        const int32_t offset = ModeOffset(flags >> 4, src.Height(), dest.Height(), dest);
        s.top = src.top + offset;
        s.bottom = s.top + dest.Height();
    }
    const CToolkitTexture::SImage& picture = texture->GetImage(image);
    // At least 1, since TexCoord divides by these sizes.
    const int32_t w = std::max(picture.width, 1), h = std::max(picture.height, 1);
    IToolkitRenderer& renderer = Toolkit().Renderer();
    const float nearBias = 32.0f * renderer.GetNearTexelBias(), farBias = 32.0f * renderer.GetFarTexelBias();
    const float uv[4] = {TexCoord(s.left, s.right, dest.Width(), s.Width(), nearBias, false, w),
                         TexCoord(s.left, s.right, dest.Width(), s.Width(), farBias, true, w),
                         TexCoord(s.top, s.bottom, dest.Height(), s.Height(), nearBias, false, h),
                         TexCoord(s.top, s.bottom, dest.Height(), s.Height(), farBias, true, h)};
    CDrawPart* part = new CDrawPart(dest);
    part->Set(uv, texture, image, 0xFFFFFFFF, 0, true, false, 0, 0);
    list.Add(part);
    // Gives up the creating reference, and only after the list has been handed the quad; released
    // earlier, the quad could be destroyed before it was added.
    part->Release();
}

// Splits the piece across into start cap, middle and end cap, and repeats only the middle. Down
// the piece, the height flags still decide between a window and stretching.
void AddTiledPatchH(CDrawPartArray& list, const SUiRect& dest, const SUiRect& src, CToolkitTexture* texture,
                    int32_t image, uint32_t flags, int32_t startCap, int32_t endCap)
{
    const int32_t piece = src.Width() - startCap - endCap;
    // A middle without width would never move x forward and the loop below would not end. In that
    // case the caps are not drawn either.
    if (piece <= 0)
        return;
    int32_t x = dest.left;
    if (startCap > 0) {
        // Clearing the low four bits removes both the across mode and kPatchKeepWidth, so the quad
        // begins at the first texel of its source and a cut one loses its far end instead of being
        // squeezed.
        AddPatchQuad(list, {x, dest.top, std::min(x + startCap, dest.right), dest.bottom},
                     {src.left, src.top, src.left + startCap, src.bottom}, texture, image, flags & ~0xFu);
        x += startCap;
    }
    const int32_t end = dest.right - endCap;
    const SUiRect middle{src.left + startCap, src.top, src.right - endCap, src.bottom};
    // With a destination 0..90, a piece 40 wide and caps of 5, the middle is 30 wide and ends at
    // 85: copies go to 5..35, 35..65 and 65..85, the last showing only its first 20 texels.
    for (; x < end; x += piece)
        AddPatchQuad(list, {x, dest.top, std::min(x + piece, end), dest.bottom}, middle, texture, image, flags & ~0xFu);
    // If the destination is narrower than the cap, the quad starts at the destination's left edge
    // instead of outside it.
    if (endCap > 0)
        AddPatchQuad(list, {std::max(end, dest.left), dest.top, dest.right, dest.bottom},
                     {src.right - endCap, src.top, src.right, src.bottom}, texture, image, flags & ~0xFu);
}

// The same as AddTiledPatchH with the axes exchanged: here bits 4-7 are cleared, which drops the
// down mode and kPatchKeepHeight, while the across bits stay in force for every quad.
void AddTiledPatchV(CDrawPartArray& list, const SUiRect& dest, const SUiRect& src, CToolkitTexture* texture,
                    int32_t image, uint32_t flags, int32_t startCap, int32_t endCap)
{
    const int32_t piece = src.Height() - startCap - endCap;
    if (piece <= 0)
        return;
    int32_t y = dest.top;
    if (startCap > 0) {
        AddPatchQuad(list, {dest.left, y, dest.right, std::min(y + startCap, dest.bottom)},
                     {src.left, src.top, src.right, src.top + startCap}, texture, image, flags & ~0xF0u);
        y += startCap;
    }
    const int32_t end = dest.bottom - endCap;
    const SUiRect middle{src.left, src.top + startCap, src.right, src.bottom - endCap};
    for (; y < end; y += piece)
        AddPatchQuad(list, {dest.left, y, dest.right, std::min(y + piece, end)}, middle, texture, image,
                     flags & ~0xF0u);
    if (endCap > 0)
        AddPatchQuad(list, {dest.left, std::max(end, dest.top), dest.right, dest.bottom},
                     {src.left, src.bottom - endCap, src.right, src.bottom}, texture, image, flags & ~0xF0u);
}

// Draws a single piece of any part, outside the nine-piece layout. Flags of 0 mean a window from
// the start of the piece on both axes. A missing skin, part or picture adds nothing.
void CUIElement::AddPieceQuad(CDrawPartArray& list, const SUiRect& dest, uint16_t partId, int32_t rectIndex)
{
    const CSkinPart* part = m_skin != nullptr ? m_skin->GetPart(partId) : nullptr;
    if (part == nullptr || rectIndex < 0 || rectIndex >= kSkinRectCount)
        return;
    const SSkinRect& piece = part->m_rects[rectIndex];
    if (piece.picture < 0)
        return;
    // A picture number holds the texture's index in its low byte and the image within that texture
    // above it: 0x0203 is image 2 of texture 3.
    AddPatchQuad(list, dest, piece.rect, Toolkit().GetTexture(piece.picture & 0xFF), piece.picture >> 8, 0);
}

void CUIElement::BuildFrame(CDrawBlock* block, CDrawBlock* donor)
{
    // With a donor the quads are copied as they are and the skin is not consulted, so the donor's
    // frame must already be built and fit the same rectangle. Each block gets its own CDrawPart
    // objects.
    if (donor != nullptr) {
        for (CDrawPart* quad : donor->m_frameQuads) {
            CDrawPart* copy = new CDrawPart(*quad);
            block->m_frameQuads.Add(copy);
            copy->Release();
        }
        return;
    }
    uint16_t id = 0;
    const CSkinPart* part = GetStatePart(block->m_partId, &id);
    if (part == nullptr)
        return;
    const auto& r = part->m_rects;
    // The border thickness comes from the edge pieces alone; the corners are fitted to it whatever
    // their own size.
    const int32_t L = r[kRectLeft].rect.Width(), R = r[kRectRight].rect.Width();
    const int32_t T = r[kRectTop].rect.Height(), B = r[kRectBottom].rect.Height();
    const SUiRect e = m_rect;
    // Turns inside out when the element is smaller than its borders; the size test in `piece` then
    // drops the centre and the edges concerned.
    const SUiRect inner{e.left + L, e.top + T, e.right - R, e.bottom - B};
    const SUiRect centre = r[kRectCentre].rect;

    // Whether the centre of the skin's frame part covers its texture's whole first image.
    auto coversImage = [&](bool horizontal) {
        // Part 0 is examined here, not the part of the current state that is being drawn.
        const CSkinPart* frame = m_skin->GetPart(0);
        if (frame == nullptr || frame->m_rects[kRectCentre].picture < 0)
            return false;
        const CToolkitTexture* texture = Toolkit().GetTexture(frame->m_rects[kRectCentre].picture & 0xFF);
        if (texture == nullptr)
            return false;
        const SUiRect& c = frame->m_rects[kRectCentre].rect;
        return horizontal ? c.left == 0 && c.right == texture->GetWidth()
                          : c.top == 0 && c.bottom == texture->GetHeight();
    };
    // The order of the tests matters: a matching size needs no scaling, and a scaled skin
    // stretches whether the span is larger or smaller. For an unscaled centre 30 wide, a span of
    // 20 gives a window and a span of 100 gives repetition or copies.
    auto fill = [&](int32_t piece, int32_t span, uint32_t scaledFlag, bool horizontal) {
        if (piece == 0 || piece == span)
            return EFill::kExact;
        if ((m_skin->m_flags & scaledFlag) != 0)
            return EFill::kStretch;
        if (span < piece)
            return EFill::kWindow;
        // One repeating quad is possible only if the piece spans the image, because texture
        // coordinates wrap at the image's edge and not at the piece's. Otherwise neighbouring
        // texels would show.
        return coversImage(horizontal) ? EFill::kRepeat : EFill::kCopies;
    };
    const EFill fillH = fill(centre.Width(), inner.Width(), kSkinWidthScaled, true);
    const EFill fillV = fill(centre.Height(), inner.Height(), kSkinHeightScaled, false);
    // Moves the skin's across mode from bits 4-5 to 0-1 and its down mode from bits 6-7 to 4-5, as
    // AddPatchQuad expects. Skin flags of 0x90 give 0x21: centred across, place-dependent down.
    const uint32_t offsets = ((m_skin->m_flags >> 4) & 3) | (((m_skin->m_flags >> 6) & 3) << 4);

    auto piece = [&](int index, const SUiRect& dest, EFill h, EFill v) {
        const SSkinRect& p = r[index];
        if (p.picture < 0 || dest.Width() <= 0 || dest.Height() <= 0)
            return;
        CToolkitTexture* texture = Toolkit().GetTexture(p.picture & 0xFF);
        const int32_t image = p.picture >> 8;
        uint32_t flags = offsets;
        // Only stretching needs a flag. Exact, window and repeat all go through the same call, and
        // the sizes of piece and destination make the difference.
        if (h == EFill::kStretch)
            flags |= kPatchKeepWidth;
        if (v == EFill::kStretch)
            flags |= kPatchKeepHeight;
        CDrawPartArray& list = block->m_frameQuads;
        if (h == EFill::kCopies && v == EFill::kCopies) {
            const int32_t rowHeight = p.rect.Height();
            // Copies on both axes are laid row by row, the last row cut at the bottom: 16-high
            // rows in a height of 40 start at 0, 16 and 32, the last 8 high. The test of rowHeight
            // prevents an endless loop.
            for (int32_t y = dest.top; rowHeight > 0 && y < dest.bottom; y += rowHeight)
                AddTiledPatchH(list, {dest.left, y, dest.right, std::min(y + rowHeight, dest.bottom)}, p.rect, texture,
                               image, flags, 0, 0);
        } else if (h == EFill::kCopies) {
            AddTiledPatchH(list, dest, p.rect, texture, image, flags, 0, 0);
        } else if (v == EFill::kCopies) {
            AddTiledPatchV(list, dest, p.rect, texture, image, flags, 0, 0);
        } else {
            AddPatchQuad(list, dest, p.rect, texture, image, flags);
        }
    };
    piece(kRectCentre, inner, fillH, fillV);
    // An edge follows the centre's fill along its length; across its thickness it matches by
    // construction, since T was taken from this piece.
    piece(kRectTop, {e.left + L, e.top, e.right - R, e.top + T}, fillH, EFill::kExact);
    piece(kRectBottom, {e.left + L, e.bottom - B, e.right - R, e.bottom}, fillH, EFill::kExact);
    piece(kRectLeft, {e.left, e.top + T, e.left + L, e.bottom - B}, EFill::kExact, fillV);
    piece(kRectRight, {e.right - R, e.top + T, e.right, e.bottom - B}, EFill::kExact, fillV);
    piece(kRectTopLeft, {e.left, e.top, e.left + L, e.top + T}, EFill::kExact, EFill::kExact);
    piece(kRectTopRight, {e.right - R, e.top, e.right, e.top + T}, EFill::kExact, EFill::kExact);
    piece(kRectBottomLeft, {e.left, e.bottom - B, e.left + L, e.bottom}, EFill::kExact, EFill::kExact);
    piece(kRectBottomRight, {e.right - R, e.bottom - B, e.right, e.bottom}, EFill::kExact, EFill::kExact);
}
