#pragma once
// Patch quads: one textured screen quad cut from a piece of an interface texture, and rows of
// them. A piece that does not match its destination is shown through a window of the
// destination's size, placed in the piece by an offset mode (flag bits 0-1 across, 4-5 down:
// 0 from the start, 1 centred, 2 at a share that depends on the place, 3 from the end), with
// texture coordinates beyond the image repeating it; kPatchKeepWidth / kPatchKeepHeight keep
// the whole piece instead, stretched over the destination.

#include "ui/element.h"

constexpr uint32_t kPatchKeepWidth = 0x4;
constexpr uint32_t kPatchKeepHeight = 0x40;

// Appends one quad (white, smoothed) unless the destination is empty or the image missing.
void AddPatchQuad(CDrawPartArray& list, const SUiRect& dest, const SUiRect& src, CToolkitTexture* texture,
                  int32_t image, uint32_t flags);
// Whole copies of the piece from the start of the destination, the last one cut at its end;
// the caps (texels at the piece's start and end) are drawn once at the ends.
void AddTiledPatchH(CDrawPartArray& list, const SUiRect& dest, const SUiRect& src, CToolkitTexture* texture,
                    int32_t image, uint32_t flags, int32_t startCap, int32_t endCap);
void AddTiledPatchV(CDrawPartArray& list, const SUiRect& dest, const SUiRect& src, CToolkitTexture* texture,
                    int32_t image, uint32_t flags, int32_t startCap, int32_t endCap);
