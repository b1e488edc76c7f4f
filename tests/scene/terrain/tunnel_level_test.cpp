// The tunnel level against a recording renderer table, with a projection that keeps map
// coordinates (screen x, y = map x, y; depth = height): the tunnel lights, the floors and their
// overlays, picking, and the wall geometry, whose ends must meet on every layout.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_state.h"
#include "render/textures/texture.h"
#include "tests/scene/terrain_scene_fixture.h"
#include "world/tiles/tile_planes.h"

namespace tunnel_level_test {

namespace {

using scenetest::SSceneFixture;

struct STriangle {
    std::string slot;
    SScreenPoint p[3];
    SColor4 colour[3];
    float u[3], v[3], fog[3];
};

std::vector<STriangle> g_triangles;
std::vector<const CTextureSurface*> g_binds;
int g_blendAlpha = 0;

void RecordFog(const char* slot, const SScreenPoint* p0, const SColor3* c0, float u0, float v0, float f0,
               const SScreenPoint* p1, const SColor3* c1, float u1, float v1, float f1, const SScreenPoint* p2,
               const SColor3* c2, float u2, float v2, float f2)
{
    STriangle t{slot, {*p0, *p1, *p2}, {}, {u0, u1, u2}, {v0, v1, v2}, {f0, f1, f2}};
    const SColor3* c[3] = {c0, c1, c2};
    for (int i = 0; i < 3; ++i)
        t.colour[i] = SColor4{c[i]->red, c[i]->green, c[i]->blue, -1.0f};
    g_triangles.push_back(t);
}

void Fog(const SScreenPoint* p0, const SColor3* c0, float u0, float v0, float f0, const SScreenPoint* p1,
         const SColor3* c1, float u1, float v1, float f1, const SScreenPoint* p2, const SColor3* c2, float u2, float v2,
         float f2)
{
    RecordFog("fog", p0, c0, u0, v0, f0, p1, c1, u1, v1, f1, p2, c2, u2, v2, f2);
}

void FogCulled(const SScreenPoint* p0, const SColor3* c0, float u0, float v0, float f0, const SScreenPoint* p1,
               const SColor3* c1, float u1, float v1, float f1, const SScreenPoint* p2, const SColor3* c2, float u2,
               float v2, float f2)
{
    RecordFog("wall", p0, c0, u0, v0, f0, p1, c1, u1, v1, f1, p2, c2, u2, v2, f2);
}

void RgbaCulled(const SScreenPoint* p0, const SColor4* c0, float u0, float v0, float f0, const SScreenPoint* p1,
                const SColor4* c1, float u1, float v1, float f1, const SScreenPoint* p2, const SColor4* c2, float u2,
                float v2, float f2)
{
    g_triangles.push_back(
        STriangle{"see-through", {*p0, *p1, *p2}, {*c0, *c1, *c2}, {u0, u1, u2}, {v0, v1, v2}, {f0, f1, f2}});
}

int32_t Upload(CTextureSurface*) { return 1; }
int32_t Bind(CTextureSurface* surface)
{
    g_binds.push_back(surface);
    return 1;
}
void BlendAlpha() { ++g_blendAlpha; }

class TunnelLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedTable = RendererTable();
        m_savedState = RenderState();
        ClearRendererTable(RendererTable());
        SRendererTable& t = RendererTable();
        t.DrawTriangleFog = &Fog;
        t.DrawTriangleFogCulled = &FogCulled;
        t.DrawTriangleRGBAFogCulled = &RgbaCulled;
        t.UploadSurface = &Upload;
        t.BindSurface = &Bind;
        t.SetBlendAlpha = &BlendAlpha;
        RenderState().texCoordScale = 1.0f;
        g_triangles.clear();
        g_binds.clear();
        g_blendAlpha = 0;

        f.host.camera.project = [](float x, float y, float z) { return SScenePoint{x, y, z}; };
        f.scene.environment.tunnelAmbient = {0.1f, 0.1f, 0.1f};
        // A window over tiles 16..24 whose vertices are all visible, lit with full brightness.
        f.SetWindow(16, 16, 25, 25);
        for (int y = 16; y <= 25; ++y)
            for (int x = 16; x <= 25; ++x) {
                f.frame->visibility[x * 256 + y] = kVertexProcessed | kVertexVisible;
                f.State(x, y).brightness = 255.0f;
                f.State(x, y).fog = 200.0f;
            }
        // Kind k: point i at inset 0.1 + 0.01 k, height 0.2 i + 0.1 k, brightness 1 - 0.1 i, alpha 255 - 40 i.
        for (int k = 0; k < kTunnelKindCount; ++k)
            for (int i = 0; i < kTunnelProfilePoints; ++i)
                f.scene.tunnelKinds.kinds[k].points[i] =
                    STunnelProfilePoint{0.1f + 0.01f * float(k), 0.2f * float(i) + 0.1f * float(k), 0.2f * float(i),
                                        1.0f - 0.1f * float(i), 255.0f - 40.0f * float(i)};
    }
    void TearDown() override
    {
        RendererTable() = m_savedTable;
        RenderState() = m_savedState;
    }

    void Dig(int x, int y, uint8_t kind = 0)
    {
        f.host.tileWords[y * 256 + x] |= TileWord::kTunnel;
        f.host.tunnelKinds[y * 256 + x] = kind;
    }
    // A texture of n images, handed to a terrain texture slot.
    void Give(CTexture*& slot, int images)
    {
        if (slot != nullptr)
            slot->Release();
        slot = CreateTexture(4, 4, images, 0);
        slot->SetFrameLayout(uint32_t(images), 1, 1, 1);
    }
    // The images bound, as "texture:image" with the textures named by the caller.
    std::vector<std::string> Binds(const std::map<const CTexture*, std::string>& names) const
    {
        std::vector<std::string> out;
        for (const CTextureSurface* s : g_binds)
            for (const auto& [texture, name] : names)
                for (int i = 0; i < texture->GetImageCount(); ++i)
                    if (texture->GetImage(i) == s)
                        out.push_back(name + ":" + std::to_string(i));
        return out;
    }
    std::vector<STriangle> Triangles(const std::string& slot) const
    {
        std::vector<STriangle> out;
        for (const STriangle& t : g_triangles)
            if (t.slot == slot)
                out.push_back(t);
        return out;
    }

    SSceneFixture f;
    SRendererTable m_savedTable;
    SRenderState m_savedState;
};

TEST_F(TunnelLevelTest, AnIsolatedTileHasAFloorAndFourWallsWhoseEndsTurnOutward)
{
    Dig(20, 20);
    f.scene.settings.tunnelsWallTransparent = 0;
    f.scene.DrawTunnelFloor();
    const std::vector<STriangle> floor = Triangles("fog");
    ASSERT_EQ(floor.size(), 2u) << "only the tunnel tile has a floor";
    for (const STriangle& t : floor)
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(t.p[c].x == 20.0f || t.p[c].x == 21.0f);
            EXPECT_FLOAT_EQ(t.p[c].z, 8.0f) << "the floor lies at height 8";
            EXPECT_FLOAT_EQ(t.fog[c], 200.0f);
        }
    const std::vector<STriangle> walls = Triangles("wall");
    ASSERT_EQ(walls.size(), 4u * 5u * 2u) << "four walls of five bands";
    // Every wall point lies on the square 0.1 outside the tile, at its profile height; the
    // bottom of each wall reaches the square's corners.
    for (const STriangle& t : walls)
        for (int c = 0; c < 3; ++c) {
            const float dx = std::fabs(t.p[c].x - 20.5f), dy = std::fabs(t.p[c].y - 20.5f);
            EXPECT_NEAR(std::max(dx, dy), 0.6f, 1e-5f);
            const float i = (t.p[c].z - 8.0f) / 0.2f;
            EXPECT_NEAR(i, std::round(i), 1e-4f);
            EXPECT_FLOAT_EQ(t.fog[c], 255.0f);
            EXPECT_NEAR(t.v[c], 1.0f - 0.2f * std::round(i), 1e-5f);
            EXPECT_TRUE(t.u[c] == 63.0f / 64.0f || t.u[c] == 1.0f / 64.0f);
        }
    EXPECT_TRUE(Triangles("see-through").empty());
}

TEST_F(TunnelLevelTest, WallEndsLightTheirVerticesAndTheRestTakeTheAmbient)
{
    Dig(20, 20);
    Dig(21, 20);
    STunnelKind& k = f.scene.tunnelKinds.kinds[0];
    k.light1 = STunnelLight{1, {0, 0}, {0.9f, 0.0f, 0.0f}};
    k.light2 = STunnelLight{1, {0, 0}, {0.0f, 0.0f, 0.5f}};
    f.State(22, 21).red = 0.95f; // a dynamic light already there stays when it is brighter
    f.scene.DrawTunnelFloor();
    const auto light = [&](int x, int y) { return f.Light(x, y); };
    // Seen from inside, each wall's left end takes Light1 and its right end Light2: the north
    // wall of (21, 20) runs from (21, 20) to (22, 20), the west wall of (20, 20) from (20, 21) to
    // (20, 20); the south wall of (21, 20) from (22, 21) to (21, 21).
    EXPECT_NEAR(light(20, 20).red, 1.0f * 255.0f, 1e-3f);
    EXPECT_NEAR(light(20, 20).blue, 0.6f * 255.0f, 1e-3f);
    EXPECT_NEAR(light(22, 21).red, 1.0f * 255.0f, 1e-3f) << "ambient + the larger of 0.95 and 0.9, clamped";
    EXPECT_NEAR(light(22, 21).blue, 0.6f * 255.0f, 1e-3f) << "the east wall's Light2";
    EXPECT_NEAR(light(21, 21).red, 1.0f * 255.0f, 1e-3f) << "the south wall of (20, 20) starts there";
    EXPECT_NEAR(light(21, 21).blue, 0.6f * 255.0f, 1e-3f);
    EXPECT_NEAR(light(18, 18).red, 0.1f * 255.0f, 1e-3f);
    EXPECT_NEAR(light(18, 18).green, 0.1f * 255.0f, 1e-3f);
    // A wall's vertex colour is its end's light times the mean brightness of its two points.
    for (const STriangle& t : Triangles("wall"))
        for (int c = 0; c < 3; ++c) {
            const int i = int(std::lround((t.p[c].z - 8.0f) / 0.2f));
            EXPECT_LE(t.colour[c].red, 255.0f * (1.0f - 0.1f * float(i)) + 1e-3f);
        }
}

// Walls of neighbouring tiles meet: on any layout of tunnels and kinds, every end of a wall lies
// where another wall ends, at every point of the profile, and the profile there is the mean of
// the two kinds.
TEST_F(TunnelLevelTest, WallEndsMeetOnAnyLayout)
{
    std::mt19937 random(7);
    for (int layout = 0; layout < 40; ++layout) {
        std::fill(f.host.tileWords.begin(), f.host.tileWords.end(), 0u);
        std::fill(f.host.tunnelKinds.begin(), f.host.tunnelKinds.end(), uint8_t(64));
        int dug = 0;
        for (int y = 18; y <= 22; ++y)
            for (int x = 18; x <= 22; ++x)
                if (random() % 2 == 0) {
                    Dig(x, y, uint8_t(random() % 3));
                    ++dug;
                }
        g_triangles.clear();
        f.scene.DrawTunnelFloor();
        const std::vector<STriangle> walls = Triangles("wall");
        // The bands of a wall in order: triangle 2i holds A_i, B_i, B_i+1 and 2i + 1 holds A_i,
        // B_i+1, A_i+1; every end point is counted, and each must be met an even number of times.
        std::map<std::tuple<long, long, long>, int> ends;
        const auto key = [](const SScreenPoint& p) {
            return std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
        };
        ASSERT_EQ(walls.size() % 10, 0u);
        for (size_t w = 0; w < walls.size(); w += 10)
            for (int band = 0; band < 5; ++band) {
                const STriangle& t = walls[w + size_t(band) * 2];
                ++ends[key(t.p[0])];
                ++ends[key(t.p[1])];
                if (band == 4) {
                    ++ends[key(t.p[2])];
                    ++ends[key(walls[w + 9].p[2])];
                }
            }
        for (const auto& [point, count] : ends)
            EXPECT_EQ(count % 2, 0) << "layout " << layout << ": a wall end meets no other wall";
        if (dug == 0) {
            EXPECT_TRUE(walls.empty());
        }
    }
}

TEST_F(TunnelLevelTest, AStraightWallAveragesTheProfilesOfBothKinds)
{
    Dig(20, 20, 0);
    Dig(21, 20, 2);
    f.scene.DrawTunnelFloor();
    // The north wall of (20, 20) ends at (21, 20), where it goes on straight over kind 2.
    bool found = false;
    for (const STriangle& t : Triangles("wall"))
        for (int c = 0; c < 3; ++c)
            if (std::fabs(t.p[c].x - 21.0f) < 1e-5f && t.p[c].y < 20.0f) {
                found = true;
                EXPECT_NEAR(t.p[c].y, 20.0f - 0.11f, 1e-5f) << "mean inset of kinds 0 and 2";
                const float height = t.p[c].z - 8.0f - 0.1f; // the mean of the kinds adds 0.1
                EXPECT_NEAR(height / 0.2f, std::round(height / 0.2f), 1e-4f);
            }
    EXPECT_TRUE(found);
}

TEST_F(TunnelLevelTest, TheTunnelSwitchOnlyClassifiesTheQuads)
{
    Dig(20, 20);
    f.scene.settings.tunnels = 0;
    f.State(25, 25).quadFlags = 0;
    f.scene.DrawTunnelFloor();
    f.scene.DrawTunnelWalls();
    EXPECT_TRUE(g_triangles.empty());
    EXPECT_EQ(f.State(25, 25).quadFlags, 3) << "the last vertex is classified";
}

// The pick holds on the screens of both renderer kinds: rows downwards (a negative vertical
// projection scale) and upwards (a positive one, where the tiles' triangles turn the other way).
TEST_F(TunnelLevelTest, PickingFindsTheTileUnderTheCursorOnLayerOne)
{
    STerrainPick& pick = f.frame->pick;
    struct SCase {
        float x, y;
        int tileX, tileY;
    } cases[] = {{19.3f, 19.6f, 19, 19},
                 {23.9f, 17.1f, 23, 17},
                 {20.0f, 20.5f, -1, -1} /* on the edge: no box holds it strictly */};
    for (const bool rowsUp : {false, true}) {
        RenderState().projectionScaleY = rowsUp ? 320.0f : -320.0f;
        const auto row = [rowsUp](float y) { return rowsUp ? 100.0f - y : y; };
        f.host.camera.project = [row](float x, float y, float z) { return SScenePoint{x, row(y), z}; };
        for (const SCase& c : cases) {
            pick.enabled = 1;
            pick.x = pick.y = pick.layer = -1;
            pick.cursorX = c.x;
            pick.cursorY = row(c.y);
            f.scene.DrawTunnelFloor();
            EXPECT_EQ(pick.x, c.tileX) << c.x << "," << c.y << (rowsUp ? " rows up" : " rows down");
            EXPECT_EQ(pick.y, c.tileY) << c.x << "," << c.y << (rowsUp ? " rows up" : " rows down");
            if (c.tileX >= 0) {
                EXPECT_EQ(pick.layer, 1);
            }
        }
    }
    pick.enabled = 0;
    pick.x = -1;
    f.scene.DrawTunnelFloor();
    EXPECT_EQ(pick.x, -1) << "no picking while it is off";
}

TEST_F(TunnelLevelTest, FloorsOverlaysAndTheirTextureFrames)
{
    STerrainTextures& t = f.frame->textures;
    Give(t.tunnelFloor, 64);
    Give(t.tunnelForbidden, 1);
    Give(t.tunnelAllowed, 1);
    Give(t.arrows, 16);
    Give(t.symbols, 8);
    Give(t.tunnelWall, 64);
    const std::map<const CTexture*, std::string> names = {
        {t.tunnelFloor, "floor"}, {t.tunnelForbidden, "forbidden"}, {t.tunnelAllowed, "allowed"},
        {t.arrows, "arrows"},     {t.symbols, "symbols"},           {t.tunnelWall, "wall"}};
    Dig(20, 20, 5);
    f.host.tunnelKinds[21 * 256 + 22] = 65;     // forbidden, no tunnel
    f.host.tileWords[22 * 256 + 18] = 3u << 26; // symbol 3 on a tile without a tunnel
    f.frame->symbolFrames[3] = 6;

    f.scene.DrawTunnelFloor();
    EXPECT_EQ(Binds(names), (std::vector<std::string>{"floor:5", "wall:5", "wall:5", "wall:5", "wall:5", "forbidden:0",
                                                      "allowed:0", "symbols:6"}));
    EXPECT_EQ(Triangles("fog").size(), 2u * 4u) << "tunnel, forbidden and symbol floors, and the symbol";

    g_binds.clear();
    f.scene.settings.tunnelsForbidden = 0;
    f.scene.settings.tunnelsWall = 0;
    f.scene.DrawTunnelFloor();
    EXPECT_EQ(Binds(names), (std::vector<std::string>{"floor:5", "allowed:0", "symbols:6"}));

    // The edge grid: every seen tile gets a floor; a tile's own tunnel edges (bits 8-11) and the
    // marks its neighbours point at it (turned half a turn) are drawn.
    std::fill(f.host.tileWords.begin(), f.host.tileWords.end(), 0u);
    f.host.tileWords[20 * 256 + 20] = TileWord::kTunnelJoinUp | TileWord::kTunnelJoinLeft;
    f.host.tileWords[21 * 256 + 20] = TileWord::kTunnelJoinUp; // (20, 21) joins up into (20, 20)
    f.scene.settings.showEdgeGrid = 1;
    g_binds.clear();
    g_triangles.clear();
    f.scene.DrawTunnelFloor();
    const std::vector<std::string> binds = Binds(names);
    EXPECT_EQ(std::count(binds.begin(), binds.end(), "arrows:3"), 1);
    // Mask 1: (20, 21)'s own, and turned on (20, 20) and (20, 19), the tiles above the two that
    // join up; mask 2 turned on (19, 20), left of the tile that joins left.
    EXPECT_EQ(std::count(binds.begin(), binds.end(), "arrows:1"), 3);
    EXPECT_EQ(std::count(binds.begin(), binds.end(), "arrows:2"), 1);
    EXPECT_EQ(std::count(binds.begin(), binds.end(), "allowed:0"), 9 * 9 - 1);
    // The turned mark's texture runs the other way.
    const std::vector<STriangle> fog = Triangles("fog");
    bool turned = false;
    for (const STriangle& tri : fog)
        turned = turned || (tri.p[0].x == 20.0f && tri.p[0].y == 20.0f && tri.u[0] > 0.5f);
    EXPECT_TRUE(turned);
}

TEST_F(TunnelLevelTest, SeeThroughWallsCarryTheProfileAlpha)
{
    Dig(20, 20);
    f.scene.DrawTunnelFloor();
    g_triangles.clear();
    f.scene.DrawTunnelWalls();
    const std::vector<STriangle> walls = Triangles("see-through");
    ASSERT_EQ(walls.size(), 40u);
    EXPECT_EQ(g_blendAlpha, 1);
    for (const STriangle& t : walls)
        for (int c = 0; c < 3; ++c) {
            const float i = std::round((t.p[c].z - 8.0f) / 0.2f);
            EXPECT_NEAR(t.colour[c].alpha, 255.0f - 40.0f * i, 1e-3f);
        }

    struct SCase {
        int transparent, ceiling;
        size_t triangles;
        int blends;
    } cases[] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 40, 1}};
    for (const SCase& c : cases) {
        f.scene.settings.tunnelsWallTransparent = c.transparent;
        f.scene.settings.tunnelsCeiling = c.ceiling;
        g_triangles.clear();
        g_blendAlpha = 0;
        f.scene.DrawTunnelWalls();
        EXPECT_EQ(g_triangles.size(), c.triangles) << c.transparent << c.ceiling;
        EXPECT_EQ(g_blendAlpha, c.blends) << c.transparent << c.ceiling;
    }
}

TEST_F(TunnelLevelTest, TheTestPatternMarksEveryFourthColumnForbidden)
{
    EXPECT_EQ(f.scene.FillTunnelTestPattern(), 1);
    EXPECT_EQ(f.host.tunnelKinds[2 * 256 + 3], 65);
    EXPECT_EQ(f.host.tunnelKinds[127 * 256 + 127], 65);
    EXPECT_EQ(f.host.tunnelKinds[1 * 256 + 3], 64) << "row 1 is left alone";
    EXPECT_EQ(f.host.tunnelKinds[50 * 256 + 4], 64);
    EXPECT_EQ(f.host.tunnelKinds[50 * 256 + 131], 64);
}

} // namespace

} // namespace tunnel_level_test
