// DrawTerrain of the Direct3D renderer: projects, colours and batches the visible terrain of the
// current view (ground, water, edge arrows, symbols, resource marks) and records the tile under
// the cursor. Nothing is drawn here; the frame view draws the batches by pass afterwards.

#include "render/direct3d/direct3d_renderer.h"
#include "render/direct3d/direct3d_terrain.h"
#include "render/direct3d/direct3d_terrain_local.h"
#include "render/render_random.h"
#include "render/render_state.h"
#include "render/terrain_window.h"
#include "render/camera/views.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/tiles/tile_planes.h"
#include "world/world_list.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Matches the 9-bit frame number that GroundCells takes from a texture word, so the frame can
// index the table without a range check.
constexpr int32_t kGroundKeys = 512;
// Frames 0 to 3 are open water, and shore shapes start at 4, 8, 12, 16 or 20 with four animation
// steps each, so the highest frame is 23.
constexpr int32_t kWaterKeys = 24;
// One key for each value of a 4-bit arrow mask. Key 0 stands for no arrow and is not batched.
constexpr int32_t kArrowKeys = 16;

// The open slot of every key of one DrawTerrain call.
struct SKeyTables {
    int32_t ground[kGroundKeys];
    int32_t water[kWaterKeys];
    int32_t symbols[kSymbolFrameCount];
    int32_t arrows[kArrowKeys];
    int32_t resources;

    // Keys start at -1, meaning that they have no slot yet. The tables live in the drawer, so a
    // new call cannot go on filling slots from the call before.
    SKeyTables()
    {
        std::fill(std::begin(ground), std::end(ground), -1);
        std::fill(std::begin(water), std::end(water), -1);
        std::fill(std::begin(symbols), std::end(symbols), -1);
        std::fill(std::begin(arrows), std::end(arrows), -1);
        resources = -1;
    }
};

// Water frame and orientation of a cell by its shore mask (bit 0 (x, y), bit 1 (x+1, y), bit 2
// (x, y+1), bit 3 (x+1, y+1) under water); the diagonal cases 6 and 9 depend on the cell's
// diagonal flag. Masks 0 and 15 are open water.
struct SShore {
    int8_t orientation, base;
};
// Entries 0, 6, 9 and 15 are not read, because WaterCells deals with those masks before it looks
// here. For the others, base is the first of four consecutive animation frames.
constexpr SShore kShores[16] = {
    {0, -1}, {1, 12}, {2, 12}, {0, 4}, {0, 12}, {3, 4}, {0, 16}, {3, 8},
    {3, 12}, {0, 20}, {1, 4},  {0, 8}, {2, 4},  {2, 8}, {1, 8},  {0, -1},
};

inline uint32_t Fog(float fog) { return RoundedByte(fog) << 24; }

// The quad of a cell from the four corner indices in quad order, as screen vertices.
void CornersFromScreen(SD3DVertex q[4], const SVertexScreen* screen, const int32_t k[4], float depthNear,
                       float depthScale)
{
    for (int c = 0; c < 4; ++c) {
        const SVertexScreen& s = screen[k[c]];
        q[c].x = s.x;
        q[c].y = s.y;
        // Maps a depth of 0 to 1 onto the range from depthNear to depthFar, the same formula
        // GroundVertices uses, so overlays lie at the depth of the surface below them.
        q[c].z = s.depth * depthScale + depthNear;
        q[c].rhw = 1.0f;
    }
}

// Picking of the ground: (x, y), (x, y+1), (x+1, y+1) first, then (x, y), (x+1, y+1), (x+1, y).
bool CursorInQuad(const SD3DVertex q[4], float px, float py)
{
    const float p[2] = {px, py};
    const float a[2] = {q[0].x, q[0].y}, b[2] = {q[1].x, q[1].y}, c[2] = {q[2].x, q[2].y}, d[2] = {q[3].x, q[3].y};
    const int32_t winding = TerrainPickWinding();
    // Corners are stored as (x, y), (x, y+1), (x+1, y), (x+1, y+1), so the far corner is q[3] and
    // both triangles share the edge from q[0] to q[3].
    return PointInTriangle2D(a, b, d, p, winding) || PointInTriangle2D(a, d, c, p, winding);
}

// A cheap rejection ahead of the triangle tests. Points on the border are outside, so a quad
// collapsed to a line contains nothing.
bool StrictlyInBox(const SD3DVertex q[4], float px, float py)
{
    const float minX = std::min({q[0].x, q[1].x, q[2].x, q[3].x}), maxX = std::max({q[0].x, q[1].x, q[2].x, q[3].x});
    const float minY = std::min({q[0].y, q[1].y, q[2].y, q[3].y}), maxY = std::max({q[0].y, q[1].y, q[2].y, q[3].y});
    return px > minX && px < maxX && py > minY && py < maxY;
}

std::vector<SD3DVertex>& GroundCorners()
{
    // Kept from frame to frame, so that a frame allocates nothing.
    static std::vector<SD3DVertex> corners;
    return corners;
}

class CTerrainDrawer {
public:
    CTerrainDrawer(int32_t drawGround, int32_t showArrows, int32_t showResources, uint16_t playerBit)
        : m_frame(TerrainFrame()), m_planes(Planes()), m_batches(TerrainBatches()), m_window(m_frame.window),
          m_drawGround(drawGround != 0), m_showArrows(showArrows != 0), m_showResources(showResources != 0),
          m_playerBit(playerBit), m_corners(GroundCorners())
    {
        // Camera and render state are copied once, so that the loops over the window read members
        // instead of going through the globals for each vertex.
        const CCameraSystem& cameras = Cameras();
        std::copy(&cameras.viewMatrix[0][0], &cameras.viewMatrix[0][0] + 16, &m_m[0][0]);
        m_k = cameras.focalScale;
        m_cx = cameras.currentView.centreX;
        m_cy = cameras.currentView.centreY;
        const SRenderState& rs = RenderState();
        m_near = rs.depthNear;
        // Stored as a span rather than the far value, so z is depth * m_scale + m_near: 0 lands on
        // depthNear and 1 on depthFar.
        m_scale = rs.depthFar - rs.depthNear;
        m_colorScale = rs.colorScale;
        m_toBytes = ToBytes(m_colorScale);
        m_s = rs.texCoordScale;
        // The water animation moves on one step every four frames; as WaterCells uses four steps,
        // a full cycle takes 16 frames.
        m_animation = rs.frameNumber / 4;
    }

    // The order matters. GroundVertices fills the corners and screen positions that GroundCells
    // reads, and WaterColours fills the arrays WaterCells reads. WaterCells comes last because it
    // overwrites the screen positions of submerged corners, while GroundCells still needs the
    // ground's depth there for picking.
    void Draw()
    {
        GroundVertices();
        ClassifyTerrainQuads(m_window, m_frame.state.GetData());
        GroundCells();
        if (RendererTable().EnableTexturing != nullptr)
            RendererTable().EnableTexturing(0);
        // The generator of drawing, never the C library's (the scene's weather draws from it).
        RenderRandom().Seed(static_cast<uint32_t>(m_window.X0 * m_window.X1 * m_window.Y0 * m_window.Y1));
        WaterColours();
        WaterCells();
    }

private:
    uint8_t Flags(int32_t x, int32_t y) const { return m_frame.visibility[x * 256 + y]; }
    // ORs the flags of the four corners, so a test on the result passes as soon as one corner has
    // the flag. It reads column x + 1 and row y + 1, so (x, y) must be a cell and not the window's
    // last vertex row or column.
    uint8_t CornerFlags(int32_t x, int32_t y) const
    {
        return Flags(x, y) | Flags(x, y + 1) | Flags(x + 1, y) | Flags(x + 1, y + 1);
    }
    uint16_t WaterLevel(int32_t x, int32_t y) const { return m_planes.waterHeight[TileIndex(x, y)] & kWaterLevelMask; }
    uint16_t Ground(int32_t x, int32_t y) const { return m_planes.groundHeight[TileIndex(x, y)]; }
    // Strictly below: ground exactly at water level counts as dry, in agreement with the test in
    // GroundVertices.
    bool UnderWater(int32_t x, int32_t y) const { return Ground(x, y) < WaterLevel(x, y); }
    // Gives window indices in quad order: (x, y), (x, y+1), (x+1, y), (x+1, y+1). One step in y is
    // a whole window row, so k[1] is k[0] plus the width.
    void CellCorners(int32_t x, int32_t y, int32_t k[4]) const
    {
        k[0] = m_window.Index(x, y);
        k[1] = k[0] + m_window.Width;
        k[2] = k[0] + 1;
        k[3] = k[1] + 1;
    }

    void GroundVertices();
    void GroundCells();
    void Overlays(int32_t x, int32_t y, const SD3DVertex base[4], const int32_t k[4], uint32_t diagonal);
    // Overlays take only the vertex's brightness, so coloured light on the ground does not tint
    // arrows and symbols.
    uint32_t Grey(int32_t k) const
    {
        const float grey = m_frame.state[k].brightness;
        return PackArgb(255, grey, grey, grey, m_toBytes);
    }
    void WaterColours();
    void WaterCells();
    void PickGround(int32_t x, int32_t y, const SD3DVertex q[4], float w);
    // The key's slot is taken by reference, so that later quads with the same key can find the
    // batch again.
    void Add(int32_t& slot, CTexture* texture, uint32_t frame, const SD3DVertex q[4], uint32_t diagonal)
    {
        m_batches.AddTerrainQuad(slot, texture, frame, q, diagonal != 0);
    }

    // Members are initialised in the order they are declared here, and m_window is bound to
    // m_frame.window, so m_frame has to stay in front of it.
    STerrainFrame& m_frame;
    const SWorldPlanes& m_planes;
    STerrainBatches& m_batches;
    const STerrainWindow& m_window;
    bool m_drawGround, m_showArrows, m_showResources;
    uint16_t m_playerBit;
    SKeyTables m_keys;
    float m_m[4][4];
    float m_k, m_cx, m_cy, m_near, m_scale, m_colorScale, m_toBytes, m_s;
    int32_t m_animation;
    // The ground corner of each window vertex: screen position, depth, colour and fog, packed
    // once a frame rather than once for each of the up to four cells that share the vertex.
    std::vector<SD3DVertex>& m_corners;
};

void CTerrainDrawer::GroundVertices()
{
    const float(&m)[4][4] = m_m;
    SVertexLight* light = m_frame.light.GetData();
    const SVertexState* state = m_frame.state.GetData();
    SVertexScreen* screen = m_frame.screen.GetData();
    // The buffer only grows. After a larger window it holds stale corners past m_window.Count, so
    // go by Count and not by its size.
    if (m_corners.size() < static_cast<size_t>(m_window.Count))
        m_corners.resize(static_cast<size_t>(m_window.Count));
    SD3DVertex* corners = m_corners.data();
    int32_t k = 0;
    for (int32_t y = m_window.Y0; y <= m_window.Y1; ++y) {
        const float fy = static_cast<float>(y);
        // The x-dependent parts advance by the matrix's x column along the row.
        float wx = static_cast<float>(m_window.X0) * m[0][2] + fy * m[1][2] + m[3][2];
        float sx = static_cast<float>(m_window.X0) * m[0][0] + fy * m[1][0] + m[3][0];
        float sy = static_cast<float>(m_window.X0) * m[0][1] + fy * m[1][1] + m[3][1];
        for (int32_t x = m_window.X0; x <= m_window.X1; ++x, ++k) {
            // The light array is changed in place: the vertex's own colour is added and the sum is
            // clamped and darkened. It therefore needs fresh values before each call, or the
            // colour would be added and darkened twice.
            SVertexLight& g = light[k];
            const SVertexState& st = state[k];
            const int32_t ground = Ground(x, y), water = WaterLevel(x, y);
            // Only dry vertices take the vertex colour here; for submerged ones WaterColours adds
            // it to the water surface instead.
            if (water <= ground) {
                g.red += st.red;
                g.green += st.green;
                g.blue += st.blue;
            }
            g.red = std::clamp(g.red, 0.0f, 1.0f) * st.brightness;
            g.green = std::clamp(g.green, 0.0f, 1.0f) * st.brightness;
            g.blue = std::clamp(g.blue, 0.0f, 1.0f) * st.brightness;
            // Under water the ground is drawn at most two tile units below the surface.
            const int32_t drawn = ground + 512 < water ? water - 512 : ground;
            const float h = static_cast<float>(drawn) / 256.0f;
            // Height adds to depth and to screen y through the matrix's third row. Its x entry,
            // m[2][0], is left out, so height shifts x only through the division by w, as suits a
            // camera that does not roll.
            const float w = wx + h * m[2][2];
            const float s = m_k / w;
            SVertexScreen& out = screen[k];
            out.x = s * sx + m_cx;
            out.y = s * (sy + h * m[2][1]) + m_cy;
            out.depth = std::clamp(w, 0.0001f, 0.9999f);
            SD3DVertex& corner = corners[k];
            corner.x = out.x;
            corner.y = out.y;
            corner.z = out.depth * m_scale + m_near;
            // A constant rhw makes Direct3D interpolate texture coordinates linearly across the
            // screen, without perspective correction.
            corner.rhw = 1.0f;
            corner.diffuse = PackArgb(255, g.red, g.green, g.blue, m_toBytes);
            corner.specular = Fog(st.fog);
            m_frame.visibility[x * 256 + y] |= kVertexProjected;
            wx += m[0][2];
            sx += m[0][0];
            sy += m[0][1];
        }
    }
}

void CTerrainDrawer::PickGround(int32_t x, int32_t y, const SD3DVertex q[4], float w)
{
    STerrainPick& pick = m_frame.pick;
    // The tests run from cheap to costly: the switch, the bounding box, then the two triangles.
    if (!pick.enabled || !StrictlyInBox(q, pick.cursorX, pick.cursorY) || !CursorInQuad(q, pick.cursorX, pick.cursorY))
        return;
    // PickTerrainQuad adds up the depths of three corners, so the single depth is tripled here to
    // make ground and water hits comparable through the same bestDepth.
    const float depth = 3.0f * w;
    // A negative bestDepth means nothing has been hit yet. After that only a strictly nearer cell
    // replaces the pick.
    if (pick.bestDepth < 0.0f || depth < pick.bestDepth) {
        pick.bestDepth = depth;
        pick.x = x;
        pick.y = y;
        pick.layer = 0;
    }
}

void CTerrainDrawer::GroundCells()
{
    const SVertexScreen* screen = m_frame.screen.GetData();
    const SD3DVertex* corners = m_corners.data();
    CTexture* groundTexture = m_frame.textures.terrainSet;
    // The coordinates stay 1/64 of the image inside its edges, which keeps filtering away from the
    // border. With a scale of 1 they run from 0.015625 to 0.984375.
    const float lo = m_s / 64.0f, hi = 63.0f * m_s / 64.0f;
    for (int32_t y = m_window.Y0; y < m_window.Y1; ++y) {
        for (int32_t x = m_window.X0; x < m_window.X1; ++x) {
            // A cell is skipped only if none of its four corners is visible, so cells that
            // straddle the edge of the visible area are kept.
            if ((CornerFlags(x, y) & kVertexVisible) == 0)
                continue;
            int32_t k[4];
            CellCorners(x, y, k);
            SD3DVertex q[4];
            for (int c = 0; c < 4; ++c)
                q[c] = corners[k[c]];
            const uint32_t word = m_planes.textureWord[TileIndex(x, y)];
            // Bits 0 to 8 hold the frame, bits 9 to 11 the orientation and bit 15 the diagonal.
            // For example 0x8605 gives frame 5, orientation 3 and the diagonal set.
            const uint32_t frame = word & 0x1FF, orientation = (word >> 9) & 7, diagonal = word & 0x8000;
            SetTerrainTexCoords(q, orientation, lo, hi);
            // Picking comes before the m_drawGround test, so the cursor still finds its tile when
            // the ground itself is not batched.
            PickGround(x, y, q, screen[k[0]].depth);
            if (m_drawGround)
                Add(m_keys.ground[frame], groundTexture, frame, q, diagonal);
            const bool allDry =
                !UnderWater(x, y) && !UnderWater(x + 1, y) && !UnderWater(x, y + 1) && !UnderWater(x + 1, y + 1);
            // A cell with a submerged corner gets its overlays from WaterCells, where they can lie
            // on the water surface.
            if (allDry)
                Overlays(x, y, q, k, diagonal);
            const uint8_t amount = m_planes.resources[TileIndex(x, y)];
            // playerMask has one entry for a block of 4 by 4 tiles, and the mark appears where the
            // player's bit is clear. A player bit of 0 passes this test on any tile.
            if (m_showResources && amount != 0 && (m_planes.playerMask[CellIndex(x >> 2, y >> 2)] & m_playerBit) == 0) {
                // f is half the texture span across the cell, so larger amounts give larger marks.
                // Amount 48 gives 0.5 and the image just fills the cell; amount 16 gives 1, a span
                // from -0.5 to 1.5, and the image covers the middle half.
                const float f = 32.0f / (static_cast<float>(amount) + 16.0f);
                SD3DVertex r[4];
                std::copy(q, q + 4, r);
                SetTerrainTexCoords(r, 0, (0.5f - f) * m_s, (0.5f + f) * m_s);
                const uint32_t white = PackArgb(255, m_colorScale, m_colorScale, m_colorScale, m_toBytes);
                for (SD3DVertex& v : r)
                    v.diffuse = white;
                Add(m_keys.resources, m_frame.textures.resources, 0, r, diagonal);
            }
        }
    }
}

// Arrows and symbols over a cell: positions, depth and specular from `base`, a grey diffuse from
// each corner's brightness.
void CTerrainDrawer::Overlays(int32_t x, int32_t y, const SD3DVertex base[4], const int32_t k[4], uint32_t diagonal)
{
    const float lo = m_s / 32.0f, hi = 31.0f * m_s / 32.0f;
    // Column -1 reads as an empty tile, because the neighbour at x - 1 lies outside the planes
    // when x is 0. The other tiles asked for lie inside the window.
    auto word = [&](int32_t tx, int32_t ty) { return tx < 0 ? 0u : m_planes.tileWord[TileIndex(tx, ty)]; };
    const uint32_t own = m_showArrows ? (word(x, y) >> 4) & 15 : 0;
    // Four neighbours supply one bit each, so the result is again a key from 0 to 15. If only the
    // tile at (x + 1, y) has bit 5 set, its word shifted by 4 and masked with 2 gives key 2.
    const uint32_t neighbour = m_showArrows ? ((word(x, y + 1) >> 4) & 1) | ((word(x + 1, y) >> 4) & 2) |
                                                  ((word(x + 1, y + 1) >> 4) & 4) | ((word(x - 1, y + 1) >> 4) & 8)
                                            : 0;
    const uint32_t symbol = (word(x, y) >> 20) & 63;
    // Most cells carry no overlay: their corners are not coloured at all.
    if (own == 0 && neighbour == 0 && symbol == 0)
        return;
    SD3DVertex q[4];
    std::copy(base, base + 4, q);
    for (int c = 0; c < 4; ++c)
        q[c].diffuse = Grey(k[c]);
    if (m_showArrows) {
        if (own != 0) {
            SetTerrainTexCoords(q, 0, lo, hi);
            Add(m_keys.arrows[own], m_frame.textures.arrows, own, q, diagonal);
        }
        if (neighbour != 0) {
            // Orientation 2 swaps lo and hi in both directions, which turns the image by half a
            // turn. It uses the same frames and keys as the cell's own arrows.
            SetTerrainTexCoords(q, 2, lo, hi);
            Add(m_keys.arrows[neighbour], m_frame.textures.arrows, neighbour, q, diagonal);
        }
    }
    if (symbol != 0) {
        // The mask keeps the index inside the symbols table, and works as a wrap only as long as
        // kSymbolFrameCount is a power of two.
        const uint32_t frame = static_cast<uint32_t>(m_frame.symbolFrames[symbol]) & (kSymbolFrameCount - 1);
        SetTerrainTexCoords(q, 0, lo, hi);
        Add(m_keys.symbols[frame], m_frame.textures.symbols, frame, q, diagonal);
    }
}

void CTerrainDrawer::WaterColours()
{
    const SSceneLight& light = RenderState().sceneLight;
    // Light from below the horizon contributes nothing, and only the constant part is left.
    const float d = std::max(0.0f, light.direction[2]);
    const SColor4& colour = m_frame.waterColor;
    auto lit = [&](float water, float directional, float constant) {
        // With water 0.5, constant 0.3, directional 0.5 and d 0.8, the light is 0.3 + 0.4 = 0.7
        // and the result 0.35. The clamp keeps strong light from raising water above its own
        // colour.
        return water * std::clamp(constant + directional * d, 0.0f, 1.0f);
    };
    const float r = lit(colour.red, light.directional.red, light.constant.red);
    const float g = lit(colour.green, light.directional.green, light.constant.green);
    const float b = lit(colour.blue, light.directional.blue, light.constant.blue);
    m_frame.litWaterColor = SColor4{r * m_colorScale, g * m_colorScale, b * m_colorScale, colour.alpha};
    // These two arrays are sized here because BatchVisibleTerrain checks only light, state and
    // screen. The data pointers below are taken after the resize.
    m_frame.water.SetSize(m_window.Count);
    m_frame.waterHighlights.SetSize(m_window.Count);

    float ex, ey, ez;
    Cameras().GetEyePosition(&ex, &ey, &ez);
    const float rx = -light.direction[0], ry = -light.direction[1], rz = light.direction[2];
    const SVertexState* state = m_frame.state.GetData();
    SWaterLight* water = m_frame.water.GetData();
    uint32_t* highlights = m_frame.waterHighlights.GetData();
    int32_t k = 0;
    for (int32_t y = m_window.Y0; y <= m_window.Y1; ++y) {
        for (int32_t x = m_window.X0; x <= m_window.X1; ++x, ++k) {
            const SVertexState& st = state[k];
            // Dry vertices are filled as well, since the water quad of a shore cell uses the
            // colours of all four of its corners.
            SWaterLight c{r, g, b, colour.alpha};
            const uint16_t level = WaterLevel(x, y);
            if (Ground(x, y) < level) {
                c.red += st.red;
                c.green += st.green;
                c.blue += st.blue;
            }
            c.red = std::clamp(c.red, 0.0f, 1.0f) * st.brightness;
            c.green = std::clamp(c.green, 0.0f, 1.0f) * st.brightness;
            c.blue = std::clamp(c.blue, 0.0f, 1.0f) * st.brightness;
            c.alpha = m_colorScale;
            water[k] = c;
            // The sun's mirror image on the water: the 128th power of the squared cosine between
            // the view ray and the mirrored light, by seven squarings.
            const float dx = static_cast<float>(x) - ex, dy = static_cast<float>(y) - ey;
            const float dz = static_cast<float>(level) / 256.0f - ez;
            const float length = dx * dx + dy * dy + dz * dz;
            const float dot = dx * rx + dy * ry + dz * rz;
            // The zero test avoids a division by zero at the eye point. The quotient is a squared
            // cosine only if the light direction has unit length; a value of 0.99 falls to about
            // 0.276 after the squarings, which gives a grey of 70.
            float p = length > 0.0f ? dot * dot / length : 0.0f;
            for (int i = 0; i < 7; ++i)
                p *= p;
            const uint32_t grey = RoundedByte(255.0f * p);
            highlights[k] = grey | grey << 8 | grey << 16;
        }
    }
}

void CTerrainDrawer::WaterCells()
{
    const float(&m)[4][4] = m_m;
    SVertexScreen* screen = m_frame.screen.GetData();
    const SWaterLight* water = m_frame.water.GetData();
    const uint32_t* highlights = m_frame.waterHighlights.GetData();
    CTexture* waterTexture = m_frame.textures.water;
    STerrainPick& pick = m_frame.pick;
    const float lo = m_s / 64.0f, hi = 63.0f * m_s / 64.0f;
    // Projects a vertex at water height, whether or not it is submerged, so a cell's water quad
    // follows the surface and the ground can hide it at the shore.
    auto project = [&](int32_t x, int32_t y, SD3DVertex* v, float* w) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float h = static_cast<float>(WaterLevel(x, y)) / 256.0f;
        *w = fx * m[0][2] + fy * m[1][2] + h * m[2][2] + m[3][2];
        const float s = m_k / *w;
        v->x = s * (fx * m[0][0] + fy * m[1][0] + m[3][0]) + m_cx;
        v->y = s * (fx * m[0][1] + fy * m[1][1] + h * m[2][1] + m[3][1]) + m_cy;
        v->z = *w * m_scale + m_near;
        v->rhw = 1.0f;
    };
    for (int32_t y = m_window.Y0; y < m_window.Y1; ++y) {
        SD3DVertex q[4];
        float w[4];
        bool previousDrawn = false;
        for (int32_t x = m_window.X0; x < m_window.X1; ++x) {
            if ((CornerFlags(x, y) & kVertexUnderWater) == 0) {
                // After a skipped cell, q and w no longer hold the edge next to the following
                // cell, so that cell has to project its left corners itself.
                previousDrawn = false;
                continue;
            }
            int32_t k[4];
            CellCorners(x, y, k);
            // The right corners of the cell before are this cell's left corners.
            if (previousDrawn) {
                q[0] = q[2];
                q[1] = q[3];
                w[0] = w[2];
                w[1] = w[3];
            } else {
                project(x, y, &q[0], &w[0]);
                project(x, y + 1, &q[1], &w[1]);
            }
            project(x + 1, y, &q[2], &w[2]);
            project(x + 1, y + 1, &q[3], &w[3]);
            previousDrawn = true;
            const int32_t cornerX[4] = {x, x, x + 1, x + 1}, cornerY[4] = {y, y + 1, y, y + 1};
            uint32_t mask = 0;
            for (int c = 0; c < 4; ++c) {
                // Only submerged corners move to the water surface. Dry ones keep the ground
                // position from GroundVertices, so overlays on a shore cell stretch from the water
                // up to the bank.
                if (!UnderWater(cornerX[c], cornerY[c]))
                    continue;
                screen[k[c]].x = q[c].x;
                screen[k[c]].y = q[c].y;
                screen[k[c]].depth = w[c];
            }
            mask = (UnderWater(x, y) ? 1u : 0u) | (UnderWater(x + 1, y) ? 2u : 0u) | (UnderWater(x, y + 1) ? 4u : 0u) |
                   (UnderWater(x + 1, y + 1) ? 8u : 0u);
            if (pick.enabled && StrictlyInBox(q, pick.cursorX, pick.cursorY)) {
                const float corners[4][3] = {
                    {q[0].x, q[0].y, w[0]}, {q[1].x, q[1].y, w[1]}, {q[2].x, q[2].y, w[2]}, {q[3].x, q[3].y, w[3]}};
                // bestDepth is shared with PickGround, so water replaces a ground hit only where
                // it is nearer.
                if (PickTerrainQuad(pick.cursorX, pick.cursorY, &pick.bestDepth, corners, TerrainPickWinding())) {
                    pick.x = x;
                    pick.y = y;
                    pick.layer = 0;
                }
            }
            const uint32_t word = m_planes.textureWord[TileIndex(x, y)];
            const uint32_t diagonal = word & 0x8000;
            uint32_t frame, orientation;
            if (mask == 0 || mask == 15) {
                orientation = 0;
                // The table gives cells different starting steps, so open water does not pulse in
                // unison. The cell at (2, 3) uses entry 2 * 4 + 3 = 11.
                frame = static_cast<uint32_t>(m_animation + RandomByteTable[(x * (y + 1) + y) & 255]) & 3;
            } else if (mask == 6 || mask == 9) {
                orientation = diagonal != 0 ? 1 : 0;
                // Two opposite corners are submerged, and the diagonal decides which shape fits.
                // Mask 6 gives base 20 and orientation 1 with the flag set, but base 16 and
                // orientation 0 without; mask 9 has the two bases the other way round.
                const uint32_t base = (mask == 6) == (diagonal != 0) ? 20 : 16;
                frame = base + (static_cast<uint32_t>(m_animation) & 3);
            } else {
                orientation = static_cast<uint32_t>(kShores[mask].orientation);
                // For mask 1 at animation step 6, base 12 plus (6 & 3) = 2 gives frame 14, drawn
                // in orientation 1.
                frame = static_cast<uint32_t>(kShores[mask].base) + (static_cast<uint32_t>(m_animation) & 3);
            }
            SD3DVertex v[4];
            // A copy, because q must keep the projected corners for the next cell of the row.
            std::copy(q, q + 4, v);
            SetTerrainTexCoords(v, orientation, lo, hi);
            for (int c = 0; c < 4; ++c) {
                const SWaterLight& colour = water[k[c]];
                v[c].diffuse = PackArgb(255, colour.red, colour.green, colour.blue, m_toBytes);
                // The sun's reflection fills the colour bytes and the ground corner's fog the top
                // byte, so water fades into the fog together with the ground.
                v[c].specular = (highlights[k[c]] & 0xFFFFFF) | m_corners[static_cast<size_t>(k[c])].specular;
            }
            Add(m_keys.water[frame], waterTexture, frame, v, diagonal);
            // Overlays on the corners as they now lie (water surface where under water).
            SD3DVertex o[4];
            CornersFromScreen(o, screen, k, m_near, m_scale);
            for (int c = 0; c < 4; ++c)
                o[c].specular = v[c].specular;
            Overlays(x, y, o, k, diagonal);
        }
    }
}

} // namespace

// Tests the cursor against both triangles of a quad whose corners are x, y and depth in the order
// (x, y), (x, y+1), (x+1, y), (x+1, y+1). Returns 1 and updates bestDepth only for a nearer hit;
// the caller records the tile.
int32_t PickTerrainQuad(float px, float py, float* bestDepth, const float corners[4][3], int32_t winding)
{
    if (TerrainFrame().pick.enabled == 0)
        return 0;
    const float p[2] = {px, py};
    const float a[2] = {corners[0][0], corners[0][1]}, b[2] = {corners[1][0], corners[1][1]};
    const float c[2] = {corners[2][0], corners[2][1]}, d[2] = {corners[3][0], corners[3][1]};
    float depth;
    // The depth is a sum over three corners, not an average. Corner depths 0.4, 0.4, 0.5, 0.5 give
    // 1.3 in this triangle.
    if (PointInTriangle2D(a, b, d, p, winding))
        depth = corners[0][2] + corners[1][2] + corners[3][2];
    else if (PointInTriangle2D(a, d, c, p, winding))
        depth = corners[0][2] + corners[3][2] + corners[2][2];
    else
        return 0;
    // A negative bestDepth accepts any hit. On a tie the earlier hit stays.
    if (*bestDepth >= 0.0f && *bestDepth <= depth)
        return 0;
    *bestDepth = depth;
    return 1;
}

void SetTerrainTexCoords(SD3DVertex q[4], uint32_t orientation, float lo, float hi)
{
    // Per orientation and corner ((x, y), (x, y+1), (x+1, y), (x+1, y+1)): bit 1 u is hi,
    // bit 0 v is hi.
    static constexpr uint8_t kCorners[8][4] = {
        {0, 1, 2, 3}, {1, 3, 0, 2}, {3, 2, 1, 0}, {2, 0, 3, 1}, {1, 0, 3, 2}, {3, 1, 2, 0}, {2, 3, 0, 1}, {0, 2, 1, 3},
    };
    // Orientation 0 lets u grow with x and v with y. Values 1 to 3 turn the image by quarter turns
    // and 4 to 7 are mirrored; the mask keeps the index inside the table.
    const uint8_t* corners = kCorners[orientation & 7];
    for (int c = 0; c < 4; ++c) {
        q[c].u = (corners[c] & 2) ? hi : lo;
        q[c].v = (corners[c] & 1) ? hi : lo;
    }
}

void BatchVisibleTerrain(int32_t drawGround, int32_t showArrows, int32_t showResources)
{
    IGameInterface* ui = GameRecord().interface;
    CWorldPlayer* worldPlayer = ui != nullptr ? ui->ControlledWorldPlayer() : nullptr;
    // Without a controlled player or a world there is nothing to show, and the drawer would have
    // no planes to read.
    if (worldPlayer == nullptr || CurrentWorld() == nullptr)
        return;
    const STerrainFrame& frame = TerrainFrame();
    const STerrainWindow& window = frame.window;
    // Resource marks use coordinates beyond the image, where a wrapping texture would repeat it.
    if (RendererTable().SetTextureWrap != nullptr)
        RendererTable().SetTextureWrap(0);
    // A window that does not fit the planes or the arrays draws nothing.
    if (window.IsEmpty() || window.X0 < 0 || window.Y0 < 0 || window.X1 > 255 || window.Y1 > 255 ||
        frame.light.GetCount() < window.Count || frame.state.GetCount() < window.Count ||
        frame.screen.GetCount() < window.Count)
        return;
    const CPlayer* player = worldPlayer->GetOwner();
    // A player without an owner gets bit 0, which matches no bit of playerMask.
    CTerrainDrawer drawer(drawGround, showArrows, showResources, player != nullptr ? player->playerBit : 0);
    drawer.Draw();
}

void Direct3DDrawTerrain(int32_t drawGround, int32_t showArrows, int32_t /*showTerrainTypes*/, int32_t showResources)
{
    // The device test sits here because BatchVisibleTerrain does not look at the device itself.
    if (Direct3D().Device() == nullptr)
        return;
    BatchVisibleTerrain(drawGround, showArrows, showResources);
}
