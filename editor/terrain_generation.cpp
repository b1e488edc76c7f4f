// The terrain generator: gradient noise octaves and spectral synthesis over the map rectangle
// (corners 0..width - 1, 0..height - 1 of a world at the origin), and the spectral variation of
// corner textures. Every altitude write moves the layer-0 stand height by the same difference
// and tells the world-map picture.

#include "editor/terrain_generation.h"

#include "editor/complex_fft.h"
#include "editor/editor_terrain.h"
#include "editor/terrain_grid_local.h"
#include "interface/layout/view_camera.h"
#include "interface/layout/viewports.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

using editor_grid::Altitude;
using editor_grid::StoreAltitude;

int MapWidth(const CWorld& world) { return world.rect.right - world.rect.left; }
int MapHeight(const CWorld& world) { return world.rect.bottom - world.rect.top; }

// Gives the generators a level start at 2048, the same height to which GeneratePerlinTerrain later
// shifts its lowest point.
void Flatten(const CWorld& world)
{
    for (int y = 0; y < MapHeight(world); ++y)
        for (int x = 0; x < MapWidth(world); ++x)
            StoreAltitude(x, y, 2048);
}

float Lerp(float t, float p, float q) { return p + t * (q - p); }

// One point of the spectrum: the phase first, then (except at the origin) four draws for an
// approximately normal amplitude.
void DrawSpectralPoint(int i, int j, double exponent, float* re, float* im)
{
    const double phase = static_cast<double>(EditorRandom()) * kTwoPi / 32767.0;
    double radius = 0.0;
    // At the origin the negative exponent would raise zero to a negative power, so the radius
    // stays 0 and the field gets no constant part.
    if (i != 0 || j != 0) {
        double s = 0.0;
        for (int k = 0; k < 4; ++k)
            s += static_cast<double>(EditorRandom()) / 32767.0;
        // Four draws scaled to 0..1 have a sum with mean 2 and variance 1/3; this brings it to
        // mean 0 and variance 1. A sum of 3 gives about 1.73.
        const double gauss = std::sqrt(12.0) * (s / 2.0 - 1.0);
        radius = PortablePow(static_cast<double>(i * i + j * j), exponent) * gauss;
    }
    double sine = 0, cosine = 0;
    PortableSinCos(phase, &sine, &cosine);
    *re = static_cast<float>(radius * cosine);
    *im = static_cast<float>(radius * sine);
}

} // namespace

// Maps each draw to -1 up to just below 1, then scales the vector to length 1. Draws of 384 and
// 256 give (0.5, 0) and so (1, 0). The zero vector can't be scaled and stays zero.
void MakeNoiseGradient(int drawX, int drawY, float out[2])
{
    const float gx = static_cast<float>(drawX % 512 - 256) / 256.0f;
    const float gy = static_cast<float>(drawY % 512 - 256) / 256.0f;
    const float lengthSquared = gx * gx + gy * gy;
    if (lengthSquared == 0.0f) {
        out[0] = out[1] = 0.0f;
        return;
    }
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    out[0] = gx * inverse;
    out[1] = gy * inverse;
}

// The order of the draws is part of the result: two for each of the 256 gradients, then one per
// shuffle step. Changing it changes the terrain a given random sequence produces.
void InitNoiseTables(SNoiseTables& t)
{
    for (int i = 0; i < 256; ++i) {
        t.permutation[i] = i;
        const int dx = EditorRandom();
        const int dy = EditorRandom();
        MakeNoiseGradient(dx, dy, t.gradient[i]);
    }
    for (int i = 255; i >= 1; --i)
        std::swap(t.permutation[i], t.permutation[EditorRandom() % 256]);
    // Repeats the start of the tables in entries 256..513, because SampleGradientNoise indexes
    // with a permutation value plus a cell coordinate, up to 255 + 255 = 510, without wrapping.
    for (int i = 0; i < 258; ++i) {
        t.permutation[256 + i] = t.permutation[i];
        t.gradient[256 + i][0] = t.gradient[i][0];
        t.gradient[256 + i][1] = t.gradient[i][1];
    }
}

float SampleGradientNoise(const SNoiseTables& t, float x, float y)
{
    // Truncation equals rounding down only for non-negative values, so coordinates are shifted
    // first and must be at least -4096. The shift is a multiple of 256 and therefore selects the
    // same lattice cells.
    const float tx = x + 4096.0f, ty = y + 4096.0f;
    const int ix = static_cast<int>(tx), iy = static_cast<int>(ty);
    const int bx0 = ix & 255, by0 = iy & 255;
    const int bx1 = (bx0 + 1) & 255, by1 = (by0 + 1) & 255;
    const float rx0 = tx - static_cast<float>(ix), ry0 = ty - static_cast<float>(iy);
    const float rx1 = rx0 - 1.0f, ry1 = ry0 - 1.0f;
    const int i = t.permutation[bx0], j = t.permutation[bx1];
    const int b00 = t.permutation[i + by0], b10 = t.permutation[j + by0];
    const int b01 = t.permutation[i + by1], b11 = t.permutation[j + by1];
    // The weight runs from 0 to 1 with zero slope at both ends, which avoids creases along the
    // lattice lines. An offset of 0.25 gives 0.15625.
    const float sx = rx0 * rx0 * (3.0f - 2.0f * rx0);
    const float sy = ry0 * ry0 * (3.0f - 2.0f * ry0);
    auto dot = [&t](int k, float u, float v) { return t.gradient[k][0] * u + t.gradient[k][1] * v; };
    const float a = Lerp(sx, dot(b00, rx0, ry0), dot(b10, rx1, ry0));
    const float b = Lerp(sx, dot(b01, rx0, ry1), dot(b11, rx1, ry1));
    return Lerp(sy, a, b);
}

void GeneratePerlinTerrain(CWorld& world, float amplitude, float persistence, int octaves, int flatten)
{
    const int width = MapWidth(world), height = MapHeight(world);
    if (width <= 0 || height <= 0)
        return;
    if (flatten != 0)
        Flatten(world);
    SNoiseTables tables;
    for (int k = 1; k <= octaves; ++k) {
        InitNoiseTables(tables);
        // Octave k spans 3k lattice cells across the map, so the frequency grows as 3, 6, 9 and
        // does not double.
        const float fx = 3.0f * static_cast<float>(k) / static_cast<float>(width);
        const float fy = 3.0f * static_cast<float>(k) / static_cast<float>(height);
        float py = 0.0f;
        for (int y = 0; y < height; ++y, py += fy) {
            float px = 0.0f;
            for (int x = 0; x < width; ++x, px += fx) {
                const float value = amplitude * SampleGradientNoise(tables, px, py) + static_cast<float>(Altitude(x, y));
                StoreAltitude(x, y, static_cast<int>(static_cast<uint16_t>(static_cast<int>(value))));
            }
        }
        // Later octaves add finer detail with less weight when persistence is below 1: 400 at 0.5
        // goes on with 200 and 100.
        amplitude *= persistence;
    }
    int lowest = std::numeric_limits<int>::max();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            lowest = std::min(lowest, Altitude(x, y));
    // Moves the whole map so that its lowest corner comes to 2048: a lowest value of 1900 gives a
    // shift of 148.
    const int shift = 2048 - lowest;
    if (shift != 0)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                StoreAltitude(x, y, Altitude(x, y) + shift);
    ReplaceViewportCameras();
}

// Fills a spectrum in which opposite points are complex conjugates, so that the transform gives
// real heights. Each side is 64 or 256 points: a width of 64 uses 64, one of 65 uses 256. Larger
// maps are not fully covered, so callers limit their loops to the field size.
SSpectralField SynthesizeSpectralField(int width, int height, float h)
{
    SSpectralField f;
    f.nx = width > 64 ? 256 : 64;
    f.ny = height > 64 ? 256 : 64;
    const int nx = f.nx, ny = f.ny;
    f.values.assign(static_cast<size_t>(nx) * static_cast<size_t>(ny) * 2, 0.0f);
    auto re = [&f, nx](int i, int j) -> float& { return f.values[2 * (static_cast<size_t>(i) + static_cast<size_t>(nx) * j)]; };
    auto im = [&f, nx](int i, int j) -> float& { return f.values[2 * (static_cast<size_t>(i) + static_cast<size_t>(nx) * j) + 1]; };
    // The exponent is applied to the squared frequency, so a larger h weakens fine detail and
    // gives smoother ground. With h = 1, point (3, 4) is scaled by 1/25 = 0.04.
    const double exponent = -(static_cast<double>(h) + 1.0) / 2.0;
    for (int i = 0; i <= nx / 2; ++i)
        for (int j = 0; j <= ny / 2; ++j) {
            float r = 0, m = 0;
            DrawSpectralPoint(i, j, exponent, &r, &m);
            re(i, j) = r;
            im(i, j) = m;
            // Index 0 is its own mirror; nx - 0 would lie outside the row.
            const int i0 = i == 0 ? 0 : nx - i, j0 = j == 0 ? 0 : ny - j;
            re(i0, j0) = r;
            im(i0, j0) = -m;
        }
    // These points are their own mirrors and can be conjugate to themselves only with no imaginary
    // part. The origin already has radius 0.
    im(nx / 2, 0) = 0.0f;
    im(0, ny / 2) = 0.0f;
    im(nx / 2, ny / 2) = 0.0f;
    // The first loop filled one quadrant and its mirror; this one draws the other pair, leaving
    // out the axes and middle lines already set.
    for (int i = 1; i < nx / 2; ++i)
        for (int j = 1; j < ny / 2; ++j) {
            float r = 0, m = 0;
            DrawSpectralPoint(i, j, exponent, &r, &m);
            re(i, ny - j) = r;
            im(i, ny - j) = m;
            re(nx - i, j) = r;
            im(nx - i, j) = -m;
        }
    // Element (i, j) lies at i + nx j: i varies fastest, so it is the transform's last dimension.
    const int lengths[2] = {ny, nx};
    ComplexFFT(f.values.data(), lengths, 2, true);
    return f;
}

void GenerateSpectralTerrain(CWorld& world, float maxScale, float h, int flatten)
{
    const int width = MapWidth(world), height = MapHeight(world);
    if (width <= 0 || height <= 0)
        return;
    if (flatten != 0)
        Flatten(world);
    const SSpectralField field = SynthesizeSpectralField(width, height, h);
    const int w = std::min(width, field.nx), hh = std::min(height, field.ny);
    int lowA = std::numeric_limits<int>::max(), highA = std::numeric_limits<int>::min();
    float lowR = std::numeric_limits<float>::max(), highR = std::numeric_limits<float>::lowest();
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < w; ++x) {
            lowA = std::min(lowA, Altitude(x, y));
            highA = std::max(highA, Altitude(x, y));
            lowR = std::min(lowR, field.Real(x, y));
            highR = std::max(highR, field.Real(x, y));
        }
    float scale = maxScale;
    // 5951 is 6719 - 768, the range heights may use. If the ground already spans 951 and the field
    // spans 2, the scale is at most 5000 / 2 = 2500. A flat field skips the division by zero.
    if (highR > lowR)
        scale = std::min(maxScale, static_cast<float>(5951 - (highA - lowA)) / (highR - lowR));
    // Subtracting this puts the sum of the lowest field value and the lowest ground at 768. The
    // clamp below also catches float rounding at the ends of the range.
    const float offset = lowR * scale + static_cast<float>(lowA) - 768.0f;
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = scale * field.Real(x, y) + static_cast<float>(Altitude(x, y)) - offset;
            StoreAltitude(x, y, static_cast<int>(std::clamp(v, 768.0f, 6719.0f)));
        }
    ReplaceViewportCameras();
}

void VaryCornerTexturesSpectral(CWorld& world, float h)
{
    const int width = MapWidth(world), height = MapHeight(world);
    if (width <= 0 || height <= 0)
        return;
    const SSpectralField field = SynthesizeSpectralField(width, height, h);
    const int w = std::min(width, field.nx), hh = std::min(height, field.ny);
    float lowR = std::numeric_limits<float>::max(), highR = std::numeric_limits<float>::lowest();
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < w; ++x) {
            lowR = std::min(lowR, field.Real(x, y));
            highR = std::max(highR, field.Real(x, y));
        }
    // The middle of the value range, not the average, so the two sides need not hold equally many
    // corners.
    const float mid = lowR + (highR - lowR) * 0.5f;
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t& corner = editor_grid::Corner(x, y);
            const int kind = corner & CornerByte::kKindMask;
            int next = kind;
            if (kind == 5 && field.Real(x, y) > mid)
                next = 6;
            else if (kind == 4 && field.Real(x, y) < mid)
                next = 7;
            // Only the kind bits of the corner are changed; the texture words of the tiles around
            // it are not touched here.
            if (next != kind) {
                corner = static_cast<uint8_t>((corner & ~CornerByte::kKindMask) | next);
                editor_grid::ReportMap(world, editor_grid::kMapTexture, x, y);
            }
        }
    const STileRect& r = world.rect;
    // Old trash flags are cleared first, so that only the marks scattered below remain.
    for (int y = r.top; y <= r.bottom - 2; ++y)
        for (int x = r.left; x <= r.right - 2; ++x)
            editor_grid::Corner(x, y) &= static_cast<uint8_t>(~CornerByte::kTrash);
    for (int y0 = r.top; y0 < r.bottom - 1; y0 += 8)
        for (int x0 = r.left; x0 < r.right - 1; x0 += 8) {
            // Tries one tile per 8 x 8 block; a draw of 16384 gives offset 4. Both draws are made
            // even if the tile then falls outside the world, in which case the block gets no mark.
            const int dx = EditorRandom() * 8 / 32767;
            const int dy = EditorRandom() * 8 / 32767;
            if (x0 + dx < r.right - 1 && y0 + dy < r.bottom - 1)
                editor_grid::Corner(x0 + dx, y0 + dy) |= CornerByte::kTrash;
        }
}

// Called by both altitude generators after their last write; a viewport that is absent or has no
// current camera is skipped.
void ReplaceViewportCameras()
{
    for (int i = 0; i < 3; ++i)
        if (CViewport* viewport = GetViewport(i))
            if (CViewportCamera* camera = viewport->CurrentCamera())
                camera->MoveTo(-1, -1, 1);
}
