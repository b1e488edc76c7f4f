// Measuring how the device maps pixels to texels: a grid of test squares is drawn with every
// combination of position and texture-coordinate offsets, once with point and once with smooth
// filtering, read back, and the combination whose square matches the picture best (and draws
// nothing outside it) becomes the texel offsets of screen rectangles.
#include "render/graphics_settings.h"

#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr int kSize = 32; // the test picture
constexpr int kCell = 40; // grid cell of one square
constexpr int kColumns = 16;
constexpr int kCandidates = 81;
constexpr float kPositions[3] = {0.5f, -0.5f, 0.0f};
// Half a texel of the 32-texel picture plus or minus 1/65536, and none.
constexpr float kTexCoords[3] = {0.015640259f, -0.015609741f, 0.0f};
constexpr uint64_t kNoMatch = std::numeric_limits<uint64_t>::max();

struct SCandidate {
    int a, b, c, d; // indices into the offsets: left/top, right/bottom, start u/v, end u/v
};

SCandidate CandidateAt(int k) { return {k % 3, (k / 3) % 3, (k / 9) % 3, k / 27}; }

bool IsWhite(int c, int r)
{
    if (c == 0 || (c <= 7 && r <= 7))
        return true;
    const int cc = c & 3, rr = r & 3;
    return rr != 0 && cc != 0 && cc + rr <= 3;
}

void WritePicture(CTexture* texture)
{
    uint32_t* pixels = texture->GetImage(0)->Pixels();
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c)
            pixels[r * kSize + c] = IsWhite(c, r) ? 0xFFFFFFFFu : 0xFF000000u;
}

void CellOrigin(int k, int* x, int* y)
{
    *x = kCell * (k % kColumns) + 2;
    *y = kCell * (k / kColumns) + 2;
}

// Draws one frame of the grid; false when the frame could not begin.
bool DrawGrid(CTexture* picture)
{
    SRendererTable& table = RendererTable();
    SRenderState& state = RenderState();
    ++state.frameNumber;
    const SColor4 black{0, 0, 0, 1};
    if (table.BeginFrame(&black, 1) == 0)
        return false;
    table.EnableTexturing(0);
    table.DrawScreenRect(0, state.screenWidthF, 0, state.screenHeightF, 0, 1, 0, 1, 0xFF000000u, 0.001f);
    for (int pass = 0; pass < 2; ++pass) {
        table.SetTextureFilter(pass, 0);
        for (int i = 0; i < kCandidates; ++i) {
            const int k = pass * kCandidates + i;
            const SCandidate c = CandidateAt(i);
            int x, y;
            CellOrigin(k, &x, &y);
            picture->Bind(0, kFullDetail);
            table.DrawScreenRect(float(x) + kPositions[c.a], float(x) + kPositions[c.b] + kSize,
                                 float(y) + kPositions[c.a], float(y) + kPositions[c.b] + kSize, kTexCoords[c.c],
                                 kTexCoords[c.d] + 1, kTexCoords[c.c], kTexCoords[c.d] + 1, 0xFFFFFFFFu, 0.001f);
        }
    }
    // No pause for the device after the frame: reading the picture back waits until it is drawn,
    // and a pause would only hold the first picture of the game back.
    table.EndFrame(0);
    return true;
}

uint64_t SquareError(const std::vector<uint32_t>& screen, int width, int x, int y, const uint32_t* reference)
{
    auto at = [&](int px, int py) { return screen[size_t(py) * size_t(width) + size_t(px)]; };
    // Anything drawn in the frame around the square disqualifies the candidate.
    for (int i = -1; i <= kSize; ++i) {
        if ((at(x + i, y - 1) & 0xF0F0F0) != 0 || (at(x + i, y + kSize) & 0xF0F0F0) != 0)
            return kNoMatch;
        if ((at(x - 1, y + i) & 0xF0F0F0) != 0 || (at(x + kSize, y + i) & 0xF0F0F0) != 0)
            return kNoMatch;
    }
    uint64_t error = 0;
    for (int r = 0; r < kSize; ++r) {
        for (int c = 0; c < kSize; ++c) {
            const uint32_t got = at(x + c, y + r);
            const uint32_t want = reference[r * kSize + c];
            for (int shift = 0; shift < 24; shift += 8) {
                const int64_t d = int64_t((got >> shift) & 0xF8) - int64_t((want >> shift) & 0xF8);
                error += uint64_t(d * d);
            }
        }
    }
    return error;
}

} // namespace

void CalibrateTexelOffsets()
{
    int32_t& pending = TexelCalibrationPending();
    if (pending == 0)
        return;
    SRendererTable& table = RendererTable();
    SRenderState& state = RenderState();
    const int width = state.screenWidth, height = state.screenHeight;
    const int gridRows = (2 * kCandidates + kColumns - 1) / kColumns;
    if (table.BeginFrame == nullptr || table.DrawScreenRect == nullptr || table.ReadScreenPixels == nullptr ||
        width < kCell * kColumns || height < kCell * gridRows) {
        // No renderer or a screen too small for the grid: the offsets stay as they are.
        pending = 0;
        return;
    }
    CTexture* picture = CreateTexture(kSize, kSize, 1, 0);
    CTexture* reference = CreateTexture(kSize, kSize, 1, 0);
    WritePicture(picture);
    WritePicture(reference);
    for (int frame = 0; frame < 2; ++frame) {
        if (!DrawGrid(picture)) {
            // Tried again on the next frame.
            picture->Release();
            reference->Release();
            return;
        }
    }
    std::vector<uint32_t> screen(size_t(width) * size_t(height));
    table.ReadScreenPixels(0, 0, width - 1, height - 1, screen.data());

    const uint32_t* expected = reference->GetImage(0)->Pixels();
    SCandidate winners[2];
    for (int pass = 0; pass < 2; ++pass) {
        int best = 0;
        uint64_t bestError = kNoMatch;
        for (int i = 0; i < kCandidates; ++i) {
            int x, y;
            CellOrigin(pass * kCandidates + i, &x, &y);
            const uint64_t error = SquareError(screen, width, x, y, expected);
            if (error < bestError) {
                bestError = error;
                best = i;
            }
        }
        winners[pass] = CandidateAt(bestError < (uint64_t(1) << 56) - 1 ? best : 0);
    }
    STexelOffsets& t = TexelOffsets();
    t.xyStart = kPositions[winners[0].a];
    t.xyEnd = kPositions[winners[0].b];
    t.uvStart = kTexCoords[winners[0].c];
    t.uvEnd = kTexCoords[winners[0].d];
    t.xyStartBlurred = kPositions[winners[1].a];
    t.xyEndBlurred = kPositions[winners[1].b];
    t.uvStartBlurred = kTexCoords[winners[1].c];
    t.uvEndBlurred = kTexCoords[winners[1].d];
    table.SetTextureFilter(1, 0);
    pending = 0;
    picture->Release();
    reference->Release();
}
