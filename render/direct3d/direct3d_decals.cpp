// The Direct3D decal slots: a texture laid over a rectangle of the cells that DrawTerrain
// projected this frame, rotated and scaled around a reference point in map units, added to the
// batch store as one chain per call (or drawn at once without a texture).

#include "core/containers/tables.h"
#include "render/direct3d/direct3d_renderer.h"
#include "render/direct3d/direct3d_terrain.h"
#include "render/direct3d/direct3d_terrain_local.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/terrain_window.h"
#include "world/tiles/tile_planes.h"

#include <algorithm>

namespace {

// The kinds differ in vertex colour and texture mapping: Plain uses the scaled white, Colour one
// given colour for the whole decal, and Packed the terrain light of each vertex with a given
// alpha.
enum class EDecalKind { Plain, Colour, Packed };

// The cell rectangle is half-open: x2 and y2 are not drawn. Of e1 to e4 only the differences e3 -
// e1 and e4 - e2 count, as the decal's extents in map units.
struct SDecal {
    EDecalKind kind;
    CTexture* texture;
    uint32_t frame;
    int32_t x1, y1, x2, y2;
    float cx, cy;
    int32_t direction;
    float e1, e2, e3, e4;
    uint32_t colour; // Colour: the packed colour; Packed: the alpha byte
    bool fog;
};

// Corners come as (x, y), (x, y+1), (x+1, y), (x+1, y+1). The clear table splits the cell along
// corners 0 and 3, the set table along corners 1 and 2.
void DrawCellNow(const SD3DVertex q[4], bool diagonal)
{
    static constexpr uint16_t kClear[6] = {0, 2, 3, 1, 0, 3};
    static constexpr uint16_t kSet[6] = {0, 2, 1, 1, 2, 3};
    CDirect3DRenderer& r = Direct3D();
    r.lastResult = r.Device()->DrawIndexedPrimitiveUP(d3d8::kTriangleList, 0, 4, 2, diagonal ? kSet : kClear, q,
                                                      sizeof(SD3DVertex));
}

// Returns the chain that holds the batched cells, or -1 when no cell was batched, which includes
// every decal without a texture.
int32_t BatchDecal(const SDecal& d, DrawDecalCellFn drawCell)
{
    const float eu = d.e3 - d.e1, ev = d.e4 - d.e2;
    // A decal of no extent covers nothing (and would divide by zero).
    if (eu == 0.0f || ev == 0.0f)
        return -1;
    SRendererTable& table = RendererTable();
    // Set to 0 for the decal and to 1 at the end. The return for an empty extent comes before
    // this, so it leaves the wrapping untouched.
    if (table.SetTextureWrap != nullptr)
        table.SetTextureWrap(0);
    const STerrainFrame& frame = TerrainFrame();
    const STerrainWindow& window = frame.window;
    const SRenderState& rs = RenderState();
    const float s = rs.texCoordScale, depthNear = rs.depthNear, depthScale = rs.depthFar - rs.depthNear;
    // The mask keeps the table index within 0 to 255, so 256 acts as 0 and -64 as 192.
    const int32_t direction = d.direction & 0xFF;
    const float cosine = CosTable[direction], sine = SinTable[direction];
    const float ku = 1.0f / eu, kv = 1.0f / ev;
    // The first letter picks cosine or sine, the second the extent it is divided by. With s = 1,
    // cosine 1, sine 0 and both extents 4, cu and cv are -0.25 and a corner 2 units from the
    // reference point in x and y gets u = v = -0.5 in the Plain kind.
    const float cu = -s * cosine * ku, cv = -s * cosine * kv, su = -s * sine * ku, sv = -s * sine * kv;
    const uint32_t white = PackArgb(255, rs.colorScale, rs.colorScale, rs.colorScale, ToBytes(rs.colorScale));

    int32_t chain = -1;
    // Only cells inside the window have projected vertices. A decal over 10 to 20 with a window of
    // 12 to 18 draws cells 12 to 17; one wholly outside gives an empty loop.
    const int32_t xBegin = std::max(d.x1, window.X0), xEnd = std::min(d.x2, window.X1);
    const int32_t yBegin = std::max(d.y1, window.Y0), yEnd = std::min(d.y2, window.Y1);
    // Each cell also reads the vertices at x + 1 and y + 1, so the window may end at 255 at most
    // in the 256-wide visibility grid. When a vertex array is shorter than the window, no cell is
    // drawn, but the wrapping is still set back.
    const bool windowFits = !window.IsEmpty() && window.X0 >= 0 && window.Y0 >= 0 && window.X1 <= 255 &&
                            window.Y1 <= 255 && frame.screen.GetCount() >= window.Count &&
                            frame.state.GetCount() >= window.Count && frame.light.GetCount() >= window.Count;
    for (int32_t x = xBegin; windowFits && x < xEnd; ++x) {
        for (int32_t y = yBegin; y < yEnd; ++y) {
            const uint8_t* v = frame.visibility;
            // One corner with either flag is enough to draw the cell; it is skipped only when all
            // four lack both.
            const uint8_t flags = v[x * 256 + y] | v[x * 256 + y + 1] | v[(x + 1) * 256 + y] | v[(x + 1) * 256 + y + 1];
            if ((flags & (kVertexVisible | kVertexUnderWater)) == 0)
                continue;
            const int32_t k0 = window.Index(x, y);
            // The order must match px, py and the index tables. Here a step of Width moves in y
            // and a step of 1 in x, the reverse of the visibility grid, where a step of 1 moves in
            // y.
            const int32_t k[4] = {k0, k0 + window.Width, k0 + 1, k0 + window.Width + 1};
            const float px[4] = {float(x), float(x), float(x + 1), float(x + 1)};
            const float py[4] = {float(y), float(y + 1), float(y), float(y + 1)};
            SD3DVertex q[4];
            for (int c = 0; c < 4; ++c) {
                const SVertexScreen& sc = frame.screen[k[c]];
                const float fog = frame.state[k[c]].fog;
                const float dx = px[c] - d.cx, dy = py[c] - d.cy;
                q[c].x = sc.x;
                q[c].y = sc.y;
                // Maps depth 0 to depthNear and 1 to depthFar: with 0.2 and 0.8, a depth of 0.5
                // becomes 0.5.
                q[c].z = sc.depth * depthScale + depthNear;
                q[c].rhw = 1.0f;
                switch (d.kind) {
                case EDecalKind::Plain:
                    q[c].diffuse = white;
                    // Direct3D reads the vertex fog factor from the top byte of specular, where
                    // 255 means no fog.
                    q[c].specular = RoundedByte(fog) << 24;
                    // Plain divides each offset by its own extent and then rotates. The other
                    // kinds rotate first, then divide u by the first extent and v by the second,
                    // so the results differ when the extents do.
                    q[c].u = dx * cu - dy * sv;
                    q[c].v = dy * cv + dx * su;
                    break;
                case EDecalKind::Colour:
                case EDecalKind::Packed: {
                    if (d.kind == EDecalKind::Colour) {
                        q[c].diffuse = d.colour;
                    } else {
                        const SVertexLight& g = frame.light[k[c]];
                        q[c].diffuse = PackArgb(d.colour, g.red, g.green, g.blue, ToBytes(rs.colorScale));
                    }
                    q[c].specular = (d.fog ? RoundedByte(fog) : 255u) << 24;
                    // Here u runs the other way and starts from s: the corner that gets -0.5 in
                    // the Plain kind gets 1.5.
                    q[c].u = s - (dx * cu - dy * su);
                    q[c].v = dy * cv + dx * sv;
                    break;
                }
                }
            }
            // The top bit of the tile's texture word picks the diagonal the cell is split along.
            const bool diagonal = (Planes().textureWord[TileIndex(x, y)] & 0x8000) != 0;
            if (d.texture == nullptr) {
                // Untextured cells bypass the batch store, so their two triangles are counted
                // here.
                if (drawCell != nullptr)
                    drawCell(q, diagonal);
                SRenderState& state = RenderState();
                state.trianglesSubmitted += 2;
                state.trianglesDrawn += 2;
            } else {
                TerrainBatches().AddTerrainQuad(chain, d.texture, d.frame, q, diagonal);
            }
        }
    }
    if (table.SetTextureWrap != nullptr)
        table.SetTextureWrap(1);
    return chain;
}

int32_t DrawDecal(const SDecal& d)
{
    // The device is checked here and not in BatchDecal, so BatchTerrainDecal can run without one,
    // using the caller's drawCell.
    if (Direct3D().Device() == nullptr)
        return -1;
    return BatchDecal(d, &DrawCellNow);
}

} // namespace

int32_t BatchTerrainDecal(int32_t kind, CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2, float cx, float cy, int32_t direction, float e1, float e2, float e3, float e4,
                          uint32_t colour, bool fog, DrawDecalCellFn drawCell)
{
    const EDecalKind kinds[3] = {EDecalKind::Plain, EDecalKind::Colour, EDecalKind::Packed};
    // A kind out of range is clamped before it indexes the array: -1 becomes Plain and 7 becomes
    // Packed.
    const SDecal d{
        kinds[std::clamp(kind, 0, 2)], texture, frame, x1, y1, x2, y2, cx, cy, direction, e1, e2, e3, e4, colour, fog};
    return BatchDecal(d, drawCell);
}

int32_t Direct3DDrawTerrainDecal(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 float cx, float cy, int32_t direction, float e1, float e2, float e3, float e4)
{
    // Plain reads neither of the last two values; it always writes the fog of the vertex.
    return DrawDecal({EDecalKind::Plain, texture, frame, x1, y1, x2, y2, cx, cy, direction, e1, e2, e3, e4, 0, true});
}

int32_t Direct3DDrawTerrainDecalColor(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                      float cx, float cy, int32_t direction, float e1, float e2, float e3, float e4,
                                      const SColor4* colour, int32_t fog)
{
    // A null colour means opaque white.
    uint32_t packed = 0xFFFFFFFFu;
    if (colour != nullptr) {
        // Red, green and blue bytes of 128, 64 and 0 give 0x804000; an alpha byte of 255 then
        // makes it 0xFF804000.
        const uint32_t rgb =
            (RoundedByte(colour->red) * 256 + RoundedByte(colour->green)) * 256 + RoundedByte(colour->blue);
        packed = RoundedByte(colour->alpha) << 24 | (rgb & 0xFFFFFF);
    }
    return DrawDecal(
        {EDecalKind::Colour, texture, frame, x1, y1, x2, y2, cx, cy, direction, e1, e2, e3, e4, packed, fog != 0});
}

int32_t Direct3DDrawTerrainDecalPacked(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2,
                                       int32_t y2, float cx, float cy, int32_t direction, float e1, float e2, float e3,
                                       float e4, float alpha, int32_t fog)
{
    // The colour field carries only the alpha byte here; red, green and blue come from the light
    // of each vertex.
    return DrawDecal({EDecalKind::Packed, texture, frame, x1, y1, x2, y2, cx, cy, direction, e1, e2, e3, e4,
                      RoundedByte(alpha), fog != 0});
}
