// The tunnel level of the underground view: the tunnel lights on the window's vertices, the
// floor tiles with their edge grid and symbols, the picking of the tile under the cursor, and the
// walls, whose cross-section comes from the tunnel kind table (tunnel_kinds.h). Floor and walls
// go to the renderer as single triangles; the wall profiles are averaged per wall end on the fly,
// so that walls of different kinds meet without any prepared geometry.

#include "scene/terrain/terrain_scene.h"

#include <algorithm>
#include <cmath>

#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "render/terrain_batches.h"
#include "world/tiles/tile_planes.h"

namespace {

// This lies above the kind numbers 0 to 63, so it must be compared with the whole byte: masked to
// a kind it would read as 1.
constexpr uint8_t kForbiddenTunnelTile = 65;
// A tile word holds its symbol in the top six bits (0 to 63, 0 for none) and its four edge marks
// in bits 8 to 11.
constexpr uint32_t kSymbolShift = 26;
constexpr uint32_t kEdgeShift = 8;

// One side of a tile seen from inside: the wall's outward direction o, the direction t from its
// end A to its end B (A on the left), and end A's vertex offset from the tile's (x, y).
struct SWallSide {
    int ox, oy, tx, ty, ax, ay;
};
// Lighting and wall drawing both rely on this table: end A takes a kind's first light and end B
// its second, and A on the left gives the wall triangles their facing.
constexpr SWallSide kWallSides[4] = {
    {0, -1, 1, 0, 0, 0},  // north: from (x, y) to (x + 1, y)
    {-1, 0, 0, -1, 0, 1}, // west: from (x, y + 1) to (x, y)
    {0, 1, -1, 0, 1, 1},  // south: from (x + 1, y + 1) to (x, y + 1)
    {1, 0, 0, 1, 1, 0},   // east: from (x + 1, y) to (x + 1, y + 1)
};

// Binds a frame of a terrain texture; a texture that is missing draws untextured, as a frame
// without an image does.
void BindFrame(CTexture* texture, uint32_t frame, int32_t detail)
{
    if (texture != nullptr)
        texture->Bind(frame, detail);
    else if (RendererTable().EnableTexturing != nullptr)
        RendererTable().EnableTexturing(0);
}

SScreenPoint ToScreen(const SScenePoint& p) { return SScreenPoint{p.x, p.y, p.depth}; }

} // namespace

// The tunnel level's view of the world for one pass.
struct CTerrainScene::STunnelPass {
    STerrainWorld world;
    SBounds bounds;

    // Tiles outside the world have no tunnel and no marks.
    bool Inside(int x, int y) const
    {
        // The right and bottom edges are exclusive, so a tile in the last column finds no tunnel
        // beyond it and gets a wall there.
        return x >= world.rect.left && x < world.rect.right && y >= world.rect.top && y < world.rect.bottom;
    }
    uint32_t Word(int x, int y) const { return Inside(x, y) ? world.tileWords[TileIndex(x, y)] : 0u; }
    bool HasTunnel(int x, int y) const { return Inside(x, y) && (Word(x, y) & TileWord::kTunnel) != 0; }
    // Unlike Word, this has no range test. Callers pass a tile of the window or one for which
    // HasTunnel has already held.
    uint8_t KindByte(int x, int y) const { return world.tunnelKinds[TileIndex(x, y)]; }
    int Kind(int x, int y) const { return KindByte(x, y) & (kTunnelKindCount - 1); }
};

int32_t CTerrainScene::ReadTunnels()
{
    // Set before the read and whatever its result, so DrawTunnelFloor does not try a missing file
    // again every frame. The stored alpha is scaled by the colour scale of this moment; a later
    // change of that scale needs another read.
    m_tunnelsRead = true;
    return tunnelKinds.ReadFile("Terrains\\Tunnels.atd", m_host.Lighting().colorScale);
}

int32_t CTerrainScene::FillTunnelTestPattern()
{
    STerrainWorld world;
    if (!m_host.GetWorld(&world) || world.tunnelKinds == nullptr)
        return 1;
    // The pointer leads to the world's own plane, so the marks replace the kind bytes there for
    // good: columns 3, 7, 11 and so on to 127, each from row 2 to 127.
    for (int x = 3; x <= 127; x += 4)
        for (int y = 2; y <= 127; ++y)
            world.tunnelKinds[TileIndex(x, y)] = kForbiddenTunnelTile;
    return 1;
}

// Both tunnel passes start here and may touch the window's arrays and the world's planes only
// after it returns true. When the tunnels are switched off the quads are still classified,
// although nothing of the tunnel level is drawn.
bool CTerrainScene::BeginTunnelPass(STunnelPass* pass)
{
    if (m_terrainReady == 0)
        return false;
    if (settings.tunnels == 0) {
        ClassifyQuads();
        return false;
    }
    if (m_frame.window.Y0 == -1 || !HasLitWindow() || !WorldBounds(&pass->world, &pass->bounds))
        return false;
    return pass->world.tileWords != nullptr && pass->world.tunnelKinds != nullptr;
}

// One visible corner is enough. TunnelFill tests just a tile's first corner, so a tile whose (x,
// y) lies outside the view while another corner is inside would be lost if only its own mark
// counted. The masks wrap 256 to 0 and keep the index within the map.
bool CTerrainScene::TileSeen(int x, int y) const
{
    const uint8_t* v = m_frame.visibility;
    const auto seen = [v](int vx, int vy) { return (v[(vx & 0xFF) * 256 + (vy & 0xFF)] & kVertexVisible) != 0; };
    return seen(x, y) || seen(x, y + 1) || seen(x + 1, y) || seen(x + 1, y + 1);
}

// Works in three steps: every vertex light is set to the tunnel ambient, the wall lights are
// gathered in the vertex states, and the two are added and scaled by the vertex brightness. It
// must run before any floor or wall is drawn, since both read the light array.
void CTerrainScene::LightTunnelVertices(const STunnelPass& pass)
{
    const STerrainWindow& w = m_frame.window;
    SVertexLight* light = m_frame.light.GetData();
    SVertexState* state = m_frame.state.GetData();
    const SColor3 ambient = environment.tunnelAmbient;
    for (int i = 0; i < w.Count; ++i)
        light[i] = SVertexLight{ambient.red, ambient.green, ambient.blue};

    const auto raise = [&](int vx, int vy, const STunnelLight& l) {
        if (l.present == 0 || vx < w.X0 || vx > w.X1 || vy < w.Y0 || vy > w.Y1)
            return;
        SVertexState& s = state[w.Index(vx, vy)];
        // The stronger light wins instead of a sum, so a vertex shared by several walls does not
        // get brighter with their number, and repeating the pass on the same states changes
        // nothing.
        s.red = std::max(s.red, l.colour.red);
        s.green = std::max(s.green, l.colour.green);
        s.blue = std::max(s.blue, l.colour.blue);
    };
    // This walk includes the last row and column, unlike the drawing loops, because tiles that
    // begin there still light vertices on the window's edge. Wall ends beyond it are dropped by
    // raise.
    for (int y = w.Y0; y <= w.Y1; ++y)
        for (int x = w.X0; x <= w.X1; ++x) {
            if (!pass.HasTunnel(x, y))
                continue;
            const STunnelKind& kind = tunnelKinds.Kind(pass.Kind(x, y));
            for (const SWallSide& side : kWallSides) {
                // A side open to another tunnel tile has no wall and so carries no lights.
                if (pass.HasTunnel(x + side.ox, y + side.oy))
                    continue;
                const int ax = x + side.ax, ay = y + side.ay;
                raise(ax, ay, kind.light1);
                raise(ax + side.tx, ay + side.ty, kind.light2);
            }
        }
    for (int i = 0; i < w.Count; ++i) {
        const SVertexState& s = state[i];
        SVertexLight& l = light[i];
        // The sum is limited before the brightness is applied: ambient 0.2 plus light 0.9 gives 1,
        // and with brightness 0.5 the result is 0.5, not 0.55.
        l.red = std::clamp(l.red + s.red, 0.0f, 1.0f) * s.brightness;
        l.green = std::clamp(l.green + s.green, 0.0f, 1.0f) * s.brightness;
        l.blue = std::clamp(l.blue + s.blue, 0.0f, 1.0f) * s.brightness;
    }
}

// Keeps the nearest floor tile under the cursor over all calls of a frame. The bounding box
// rejects most tiles cheaply; then the two triangles of the quad decide, split along the same
// diagonal from corner 0 to corner 3 as in DrawTunnelQuad.
void CTerrainScene::PickTunnelTile(int x, int y, const SScreenPoint corners[4])
{
    STerrainPick& pick = m_frame.pick;
    if (pick.enabled == 0)
        return;
    const float px = pick.cursorX, py = pick.cursorY;
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (int c = 1; c < 4; ++c) {
        minX = std::min(minX, corners[c].x);
        maxX = std::max(maxX, corners[c].x);
        minY = std::min(minY, corners[c].y);
        maxY = std::max(maxY, corners[c].y);
    }
    if (!(px > minX && px < maxX && py > minY && py < maxY))
        return;
    // Corners in quad order (x, y), (x, y + 1), (x + 1, y), (x + 1, y + 1); the triangles as drawn.
    const float p[2] = {px, py};
    const auto xy = [&](int c, float out[2]) {
        out[0] = corners[c].x;
        out[1] = corners[c].y;
    };
    float a[2], b[2], c[2], d[2];
    xy(0, a);
    xy(1, b);
    xy(2, c);
    xy(3, d);
    const int32_t winding = TerrainPickWinding();
    float depth;
    // The depth is the sum over three corners, not their mean. That is enough for comparing tiles,
    // as long as every value put in bestDepth is on the same scale.
    if (PointInTriangle2D(a, b, d, p, winding))
        depth = corners[0].z + corners[1].z + corners[3].z;
    else if (PointInTriangle2D(a, d, c, p, winding))
        depth = corners[0].z + corners[3].z + corners[2].z;
    else
        return;
    // A negative bestDepth accepts any hit. At equal depth the tile found first stays.
    if (pick.bestDepth >= 0.0f && depth >= pick.bestDepth)
        return;
    pick.bestDepth = depth;
    pick.x = x;
    pick.y = y;
    pick.layer = 1;
}

// The corners and the vertex indices k must be in the same quad order, since position comes from
// one and light and fog from the other. lo and hi bound the part of the texture used, which leaves
// a small margin at its edges.
void CTerrainScene::DrawTunnelQuad(const SScreenPoint corners[4], const int32_t k[4], float lo, float hi, bool turned)
{
    const SRendererTable& table = RendererTable();
    if (table.DrawTriangleFog == nullptr)
        return;
    const SVertexLight* light = m_frame.light.GetData();
    const SVertexState* state = m_frame.state.GetData();
    const float s = RenderState().texCoordScale;
    // u along x, v along y; turned half a turn for the edge grid's neighbour marks.
    float u[4] = {lo, lo, hi, hi}, v[4] = {lo, hi, lo, hi};
    if (turned)
        for (int c = 0; c < 4; ++c) {
            // Mirroring both axes about the middle is a half turn: with 1/32 and 31/32 the sum is
            // 1, so corner 0 moves from (1/32, 1/32) to (31/32, 31/32).
            u[c] = lo + hi - u[c];
            v[c] = lo + hi - v[c];
        }
    SColor3 colour[4];
    for (int c = 0; c < 4; ++c)
        colour[c] = SColor3{light[k[c]].red, light[k[c]].green, light[k[c]].blue};
    const auto triangle = [&](int i, int j, int n) {
        table.DrawTriangleFog(&corners[i], &colour[i], u[i] * s, v[i] * s, state[k[i]].fog, &corners[j], &colour[j],
                              u[j] * s, v[j] * s, state[k[j]].fog, &corners[n], &colour[n], u[n] * s, v[n] * s,
                              state[k[n]].fog);
    };
    triangle(0, 1, 3);
    triangle(0, 3, 2);
}

// The detail falls by one for each full 256 x mipMapFactor of distance. With factor 2, distance
// 1300 and mip level 1: 1300 / 512 is cut to 2, giving 4096 - 2 - 1 = 4093. A factor of zero or
// less turns the distance part off, and the clamp comes before the conversion so that a huge
// distance cannot overflow the integer.
int32_t CTerrainScene::TunnelDetail(float cameraDistance) const
{
    const float factor = 256.0f * settings.mipMapFactor;
    const float drop = factor > 0.0f ? std::clamp(std::trunc(cameraDistance / factor), 0.0f, 4096.0f) : 0.0f;
    return 4096 - static_cast<int32_t>(drop) - static_cast<int32_t>(GraphicsVariables().mipMapLevel);
}

// Draws one wall as strips between two columns of points, one at each end. A column is the mean of
// this tile's profile and that of the tile its wall joins, and as the neighbour forms the same
// mean the two walls share their edge.
void CTerrainScene::DrawTunnelWall(const STunnelPass& pass, int x, int y, int sideIndex, bool seeThrough)
{
    const SWallSide& side = kWallSides[sideIndex];
    const STerrainWindow& w = m_frame.window;
    const int K = pass.Kind(x, y);
    // Each end slides along the wall so that neighbouring walls meet: outward where the wall
    // turns a corner of this tile, not at all where it goes on straight, inward where the
    // tunnel turns round the corner.
    const auto end = [&](int along, int* d, int* kind) {
        // The diagonal tile is asked first, because a tunnel there bends the wall even when the
        // tile alongside is a tunnel as well. For the north wall of (5, 5) at end A the diagonal
        // is (4, 4) and the tile alongside (4, 5).
        const int dx = side.ox + along * side.tx, dy = side.oy + along * side.ty;
        if (pass.HasTunnel(x + dx, y + dy)) {
            *d = -along;
            *kind = pass.Kind(x + dx, y + dy);
        } else if (pass.HasTunnel(x + along * side.tx, y + along * side.ty)) {
            *d = 0;
            *kind = pass.Kind(x + along * side.tx, y + along * side.ty);
        } else {
            *d = along;
            *kind = K;
        }
    };
    int dA, kA, dB, kB;
    end(-1, &dA, &kA);
    end(+1, &dB, &kB);
    const int ax = x + side.ax, ay = y + side.ay;
    const int bx = ax + side.tx, by = ay + side.ty;
    // Only the light lookup is held inside the window; the positions below use the true wall ends.
    const int iA = w.Index(std::clamp(ax, w.X0, w.X1), std::clamp(ay, w.Y0, w.Y1));
    const int iB = w.Index(std::clamp(bx, w.X0, w.X1), std::clamp(by, w.Y0, w.Y1));
    const SVertexLight& lightA = m_frame.light[iA];
    const SVertexLight& lightB = m_frame.light[iB];
    const STunnelKind& own = tunnelKinds.Kind(K);
    const STunnelKind& atA = tunnelKinds.Kind(kA);
    const STunnelKind& atB = tunnelKinds.Kind(kB);
    const float s = RenderState().texCoordScale;

    struct SWallPoint {
        SScreenPoint p;
        SColor4 colour;
        float v;
    };
    SWallPoint A[kTunnelProfilePoints], B[kTunnelProfilePoints];
    const auto point = [&](float baseX, float baseY, int d, const STunnelProfilePoint& P, const STunnelProfilePoint& Q,
                           const SVertexLight& l) {
        const float inset = (P.inset + Q.inset) * 0.5f;
        // The inset moves the point outward and, through d, along the wall. With inset 0.1 and no
        // tunnel to the north-west, west or north, end A of the north wall of (5, 5) has d = -1
        // and lands at (4.9, 4.9), exactly where end B of its west wall lands with d = +1.
        const float px = baseX + float(side.ox) * inset + float(side.tx * d) * inset;
        const float py = baseY + float(side.oy) * inset + float(side.ty * d) * inset;
        const float bright = (P.brightness + Q.brightness) * 0.5f;
        SWallPoint out;
        out.p = ToScreen(ProjectPoint(px, py, kTunnelFloorHeight + (P.height + Q.height) * 0.5f));
        out.colour = SColor4{l.red * bright, l.green * bright, l.blue * bright, (P.alpha + Q.alpha) * 0.5f};
        out.v = s * (1.0f - (P.v + Q.v) * 0.5f);
        return out;
    };
    for (int i = 0; i < kTunnelProfilePoints; ++i) {
        A[i] = point(float(ax), float(ay), dA, own.points[i], atA.points[i], lightA);
        B[i] = point(float(bx), float(by), dB, own.points[i], atB.points[i], lightB);
    }

    const SRendererTable& table = RendererTable();
    // The texture runs from its right side at A to its left side at B, with the floor's margin of
    // 1/64.
    const float uA = s * 63.0f / 64.0f, uB = s / 64.0f;
    // Seen from inside, A is on the left: (A_i, B_i, B_i+1) and (A_i, B_i+1, A_i+1) face the
    // tunnel, so the renderer culls the outer side.
    const auto triangle = [&](const SWallPoint& p0, float u0, const SWallPoint& p1, float u1, const SWallPoint& p2,
                              float u2) {
        // The opaque call takes no alpha, so the profile's alpha shows only on see-through walls.
        // Both pass a constant 255 where the floor passes the vertex fog.
        if (seeThrough) {
            if (table.DrawTriangleRGBAFogCulled != nullptr)
                table.DrawTriangleRGBAFogCulled(&p0.p, &p0.colour, u0, p0.v, 255.0f, &p1.p, &p1.colour, u1, p1.v,
                                                255.0f, &p2.p, &p2.colour, u2, p2.v, 255.0f);
        } else if (table.DrawTriangleFogCulled != nullptr) {
            const SColor3 c0{p0.colour.red, p0.colour.green, p0.colour.blue};
            const SColor3 c1{p1.colour.red, p1.colour.green, p1.colour.blue};
            const SColor3 c2{p2.colour.red, p2.colour.green, p2.colour.blue};
            table.DrawTriangleFogCulled(&p0.p, &c0, u0, p0.v, 255.0f, &p1.p, &c1, u1, p1.v, 255.0f, &p2.p, &c2, u2,
                                        p2.v, 255.0f);
        }
    };
    // Six profile points make five strips, ten triangles a wall.
    for (int i = 0; i + 1 < kTunnelProfilePoints; ++i) {
        triangle(A[i], uA, B[i], uB, B[i + 1], uB);
        triangle(A[i], uA, B[i + 1], uB, A[i + 1], uA);
    }
}

// Draws and picks the floor and, if enabled, the opaque walls. The pick depth is reset before the
// first early return, so a depth from the frame before cannot block a new pick.
void CTerrainScene::DrawTunnelFloor()
{
    TerrainBatches().SlotCount = 0;
    m_frame.pick.bestDepth = 10000.0f;
    if (!m_tunnelsRead)
        ReadTunnels();
    STunnelPass pass;
    if (!BeginTunnelPass(&pass))
        return;
    // Floor quads and walls take their colours from the light array, so this has to come before
    // the tile loop.
    LightTunnelVertices(pass);
    ClassifyQuads();

    const STerrainWindow& w = m_frame.window;
    STerrainTextures& t = m_frame.textures;
    const bool edgeGrid = m_host.IsEdgeGridKeyHeld() || settings.showEdgeGrid != 0;
    if (edgeGrid && t.arrows == nullptr)
        t.arrows = GetTexture("Textures\\Arrows.tex", true);
    const int32_t overlayDetail = 4096 - static_cast<int32_t>(GraphicsVariables().mipMapLevel);
    SVertexScreen* screen = m_frame.screen.GetData();
    const SVertexState* state = m_frame.state.GetData();

    // The last row and column are left out because each quad also uses the vertices at x + 1 and y
    // + 1.
    for (int y = w.Y0; y < w.Y1; ++y)
        for (int x = w.X0; x < w.X1; ++x) {
            if (!TileSeen(x, y))
                continue;
            const int32_t k[4] = {w.Index(x, y), w.Index(x, y + 1), w.Index(x + 1, y), w.Index(x + 1, y + 1)};
            SScreenPoint corners[4];
            // Bit 1 of c steps along x and bit 0 along y, which gives the order of k: c = 1 is (x,
            // y + 1) and c = 2 is (x + 1, y). The stored screen positions are those at tunnel
            // floor height.
            for (int c = 0; c < 4; ++c) {
                const SScenePoint p = ProjectPoint(float(x + (c >> 1)), float(y + (c & 1)), kTunnelFloorHeight);
                screen[k[c]].x = p.x;
                screen[k[c]].y = p.y;
                screen[k[c]].depth = p.depth;
                corners[c] = ToScreen(p);
            }
            // Picking comes before the choice of what to draw, so a tile with no visible floor can
            // still be picked.
            PickTunnelTile(x, y, corners);

            const uint32_t word = pass.Word(x, y);
            const bool tunnel = (word & TileWord::kTunnel) != 0;
            const uint32_t symbol = word >> kSymbolShift;
            const uint8_t kindByte = pass.KindByte(x, y);
            const bool forbidden = kindByte == kForbiddenTunnelTile;
            // Plain ground without a symbol is left undrawn unless the edge grid is on or
            // forbidden tiles are to be shown. When it is drawn, a tunnel takes precedence over
            // the forbidden mark.
            if (tunnel || symbol != 0 || edgeGrid || (settings.tunnelsForbidden != 0 && forbidden)) {
                CTexture* floor = tunnel ? t.tunnelFloor : forbidden ? t.tunnelForbidden : t.tunnelAllowed;
                BindFrame(floor, tunnel ? uint32_t(kindByte & (kTunnelKindCount - 1)) : 0u,
                          TunnelDetail(state[k[0]].cameraDistance));
                DrawTunnelQuad(corners, k, 1.0f / 64.0f, 63.0f / 64.0f, false);
            }
            if (edgeGrid) {
                const uint32_t own = (word >> kEdgeShift) & 15;
                // Each neighbour contributes one bit, kept in its place, so the result is again a
                // mask from 0 to 15 that serves directly as the frame number. If only the word of
                // (x + 1, y) has bit 9 set, facing is 2 and frame 2 is drawn turned. Neighbours
                // outside the world give 0.
                const uint32_t facing =
                    ((pass.Word(x, y + 1) >> kEdgeShift) & 1) | ((pass.Word(x + 1, y) >> kEdgeShift) & 2) |
                    ((pass.Word(x + 1, y + 1) >> kEdgeShift) & 4) | ((pass.Word(x - 1, y + 1) >> kEdgeShift) & 8);
                // The neighbours' marks point the other way: their picture turned half a turn.
                const uint32_t masks[2] = {own, facing};
                for (int turned = 0; turned < 2; ++turned) {
                    if (masks[turned] == 0)
                        continue;
                    BindFrame(t.arrows, masks[turned], overlayDetail);
                    DrawTunnelQuad(corners, k, 1.0f / 32.0f, 31.0f / 32.0f, turned != 0);
                }
            }
            if (symbol != 0) {
                // The symbol number goes through a table to its frame. The mask limits the frame
                // correctly only while the frame count is a power of two.
                BindFrame(t.symbols, uint32_t(m_frame.symbolFrames[symbol]) & (kSymbolFrameCount - 1), overlayDetail);
                DrawTunnelQuad(corners, k, 1.0f / 32.0f, 31.0f / 32.0f, false);
            }
            if (tunnel && settings.tunnelsWall != 0)
                for (int side = 0; side < 4; ++side) {
                    if (pass.HasTunnel(x + kWallSides[side].ox, y + kWallSides[side].oy))
                        continue;
                    BindFrame(t.tunnelWall, uint32_t(pass.Kind(x, y)), overlayDetail);
                    DrawTunnelWall(pass, x, y, side, false);
                }
        }
}

// Draws the see-through walls with blending. It does not light the vertices itself but uses what
// the light array holds, so DrawTunnelFloor has to run first for the same window to give these
// walls the tunnel light.
void CTerrainScene::DrawTunnelWalls()
{
    STunnelPass pass;
    if (!BeginTunnelPass(&pass))
        return;
    if (settings.tunnelsCeiling == 0 && settings.tunnelsWallTransparent == 0)
        return;
    ClassifyQuads();
    const STerrainWindow& w = m_frame.window;
    CTexture* wall = m_frame.textures.tunnelWall;
    const int32_t detail = 4096 - static_cast<int32_t>(GraphicsVariables().mipMapLevel);
    for (int y = w.Y0; y < w.Y1; ++y)
        for (int x = w.X0; x < w.X1; ++x) {
            if (!TileSeen(x, y) || !pass.HasTunnel(x, y))
                continue;
            if (RendererTable().SetBlendAlpha != nullptr)
                RendererTable().SetBlendAlpha();
            // "Graph.Tunnels.Ceiling" draws nothing of its own.
            if (settings.tunnelsWallTransparent == 0)
                continue;
            for (int side = 0; side < 4; ++side) {
                // The same test as for the opaque walls: a wall stands only where no tunnel
                // adjoins, the edge of the world included.
                if (pass.HasTunnel(x + kWallSides[side].ox, y + kWallSides[side].oy))
                    continue;
                BindFrame(wall, uint32_t(pass.Kind(x, y)), detail);
                DrawTunnelWall(pass, x, y, side, true);
            }
        }
}
