// Mesh lights and shadows: ground light under switched-on lights, cones and flares through a
// recording renderer, and the shadow masks (rebuilt only for a new key, generated meshes checked
// against the triangles they come from, parts without extent).
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/containers/tables.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "render/camera/views.h"
#include "tests/scene/recording_table.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_cache.h"
#include "tests/scene/terrain_scene_fixture.h"

namespace mesh_lights_test {

namespace {

using scenetest::CRecordingTable;

// Map units per tile. An object at 20 * kTile therefore stands exactly on window vertex 20, which
// lets the tests name the lit vertex in whole tiles.
constexpr int kTile = 256;

// The light and snow textures by name, so that the mesh drawer finds them without data files.
struct SLightTextures {
    // The fixture keeps the references it got from CreateTexture and gives them back in the
    // destructor, separately from those of the mesh drawer.
    CTexture* made[5] = {};
    SLightTextures()
    {
        const char* names[5] = {"Textures\\HeadLight.tex", "Textures\\HeadLightAlpha.tex", "Textures\\Light.tex",
                                "Textures\\Light2.tex", "Textures\\Snow.tex"};
        for (int i = 0; i < 5; ++i)
            made[i] = CreateTexture(2, 2, 1, 0, names[i]);
        // Has to come after the loop above: the drawer looks the textures up by name, so they must
        // already exist at this point.
        LoadMeshLightTextures();
    }
    ~SLightTextures()
    {
        // The drawer lets go of its textures first, and the fixture then drops its own references,
        // undoing the constructor in reverse.
        ReleaseMeshLightTextures();
        for (CTexture* t : made)
            t->Release();
    }
    // Gives the first image of a light texture, so that a test can compare it by address with the
    // surface the recording renderer saw bound.
    const CTextureSurface* Image(EMeshLightTexture which) const { return GetMeshLightTexture(which)->GetImage(0); }
};

// A camera that projects model x, y straight to the screen with depth 1.
struct SFlatCamera {
    // The view matrix lies outside the current camera record, so it is saved and put back on its
    // own.
    CCamera saved = Cameras().current;
    float savedMatrix[4][4];
    SFlatCamera()
    {
        std::copy(&Cameras().viewMatrix[0][0], &Cameras().viewMatrix[0][0] + 16, &savedMatrix[0][0]);
        float(&m)[4][4] = Cameras().viewMatrix;
        for (auto& row : m)
            for (float& v : row)
                v = 0;
        // Points are row vectors here, so row 3 is the translation. The point (1, 2, z) becomes
        // (1, 2, 1) whatever its z is, because row 2 stays zero. A raise along z is therefore
        // invisible on the screen and has to be checked in the model transform.
        m[0][0] = m[1][1] = m[3][2] = 1;
        // With depth 1, focal scale 1 and the centre at 0, the perspective division leaves x and y
        // as they are, so expected screen positions can be written in model units.
        Cameras().focalScale = 1;
        Cameras().currentView.centreX = Cameras().currentView.centreY = 0;
        Cameras().current.alphaByte = 0;
        Cameras().current.tunnelView = 0;
        Cameras().current.depthScale = 1;
    }
    ~SFlatCamera()
    {
        Cameras().current = saved;
        std::copy(&savedMatrix[0][0], &savedMatrix[0][0] + 16, &Cameras().viewMatrix[0][0]);
    }
};

// Gives the mesh spot light k together with its slot. The light needs both: the record holds
// length, slope and colour, while slot 12 + k decides whether the light is there at all.
void AddSpot(CMesh& mesh, int k, float length, float slope, int direction)
{
    // A first coordinate other than kMissingSlot makes the slot count as present.
    mesh.slots[12 + k].position[0] = 0;
    SMeshSpotLight& l = mesh.spotLights[k];
    l = SMeshSpotLight{};
    // Red is full and green is half, so a colour taken from the light can be told apart from plain
    // white.
    l.color[0] = 1;
    l.color[1] = 0.5f;
    l.length = length;
    l.slope = slope;
    l.direction = direction;
    l.halfConeTangent = 0.5f;
    l.intensity = 1;
}

// The brightest vertex of the window.
std::pair<int, int> Brightest(scenetest::SSceneFixture& f)
{
    // This value is also the answer for a window without red light, which is what the cases with
    // nothing lit expect.
    std::pair<int, int> best{-1, -1};
    // The comparison below is strict: a vertex with red 0 never wins, and of equally bright
    // vertices the first in row order is kept.
    float value = 0;
    const STerrainWindow& w = f.Window();
    // The window bounds are inclusive at both ends.
    for (int y = w.Y0; y <= w.Y1; ++y)
        for (int x = w.X0; x <= w.X1; ++x)
            if (f.State(x, y).red > value) {
                value = f.State(x, y).red;
                best = {x, y};
            }
    return best;
}

TEST(MeshLights, SwitchedOnLightsLightTheGroundWhereTheyPoint)
{
    SFlatCamera camera;
    CMesh mesh;
    // With length 2 the light from vertex (20, 20) is brightest at (20, 18). The tunnel view
    // halves the length to 1, which moves the spot to (20, 19).
    AddSpot(mesh, 0, 2.0f, 0.0f, 0); // points along -y of the map at direction 0
    mesh.slots[16].position[0] = 0;  // omni light 1 one tile along model x
    // The model offset (1, 0, 0) is turned along with the object: at direction 0 it lands one tile
    // along -y, so the expected vertex is (20, 19) and not (21, 20).
    mesh.omniLights[0] = SMeshOmniLight{{1, 0, 0}, {1, 1, 1}, 1.0f};
    SMeshLightSource object{20 * kTile, 20 * kTile, 0, 0};

    struct Case {
        const char* what;
        // One switch bit per light: the low four bits are the spot lights and the high four the
        // omni lights. 0x01 is spot light 0, 0x10 is omni light 0, and 0x0E switches on the other
        // three spot lights only.
        uint8_t lights;
        bool tunnel;
        bool removeSlot;
        std::pair<int, int> lit; // {-1, -1}: nothing lit
    };
    const Case cases[] = {
        {"spot light", 0x01, false, false, {20, 18}},
        {"spot light under the tunnel view: half the length", 0x01, true, false, {20, 19}},
        {"omni light: the turned model offset", 0x10, false, false, {20, 19}},
        {"switch bit set, slot missing", 0x01, false, true, {-1, -1}},
        {"slot present, switched off", 0x0E, false, false, {-1, -1}},
    };
    for (const Case& c : cases) {
        // The scene is new for each case, since light added to the ground by one case would
        // otherwise still be there in the next.
        scenetest::SSceneFixture f;
        f.SetWindow(10, 10, 30, 30);
        Cameras().current.tunnelView = c.tunnel ? 1 : 0;
        CMesh copy;
        copy.slots[12] = mesh.slots[12];
        copy.slots[16] = mesh.slots[16];
        copy.spotLights[0] = mesh.spotLights[0];
        copy.omniLights[0] = mesh.omniLights[0];
        // Only the slot is taken away. The light record and the switch bit stay, so the dark
        // result can come only from the missing slot.
        if (c.removeSlot)
            copy.slots[12].position[0] = kMissingSlot;
        object.lights = c.lights;
        // Both kinds are added in all cases although the mesh has a light of each, so a case also
        // shows that the kind whose bit is clear adds nothing brighter.
        copy.AddSpotLights(object, f.scene);
        copy.AddOmniLights(object, f.scene);
        EXPECT_EQ(Brightest(f), c.lit) << c.what;
    }
}

TEST(MeshLights, ConesAndFlaresFollowSlopeFacingTunnelAndBlending)
{
    SFlatCamera camera;
    SLightTextures textures;
    struct Case {
        const char* what;
        float slope;
        int direction;
        bool tunnel;
        int additive;
        size_t triangles; // one for the cone, four for a flare
        float coneReach;  // how far the middle of the cone's far edge lies along the light
    };
    const Case cases[] = {
        {"level light facing the viewer: cone and flare", 0.0f, 64, false, 1, 5, 2.0f},
        {"level light facing away: cone only", 0.0f, 0, false, 1, 1, 2.0f},
        {"steep light: downward cone, no flare", 1.0f, 64, false, 1, 1, -2.0f},
        {"tunnel view: a quarter of the length", 0.0f, 64, true, 1, 5, 0.5f},
        {"no additive blending: white alpha texture", 0.0f, 0, false, 0, 1, 2.0f},
    };
    for (const Case& c : cases) {
        CRecordingTable table;
        // These values are global and are set again for each case, because additive blending
        // differs between the cases.
        RenderState().additiveBlendAvailable = c.additive;
        RenderState().colorScale = 255;
        RenderState().modelYaw = 0;
        Cameras().current.tunnelView = c.tunnel ? 1 : 0;
        CMesh mesh;
        // Light 1 uses slot 13 and switch bit 0x02, so the test does not depend on index 0.
        AddSpot(mesh, 1, 2.0f, c.slope, c.direction);
        mesh.DrawSpotLights(SMeshLightSource{0, 0, 0, 0x02});
        // Stops the test here if the count is wrong, since the lines below index into the
        // triangles.
        ASSERT_EQ(table->triangles.size(), c.triangles) << c.what;
        // The cone is drawn before the flare. Its corner 0 is the tip at the light, and corners 1
        // and 2 span the far edge.
        const scenetest::SRecordedTriangle& cone = table->triangles[0];
        // The middle of the cone's far edge lies along the light's direction from the tip.
        const float dx = (cone.p[1].x + cone.p[2].x) / 2 - cone.p[0].x,
                    dy = (cone.p[1].y + cone.p[2].y) / 2 - cone.p[0].y;
        // Measures the far edge along the light's direction on the screen. At direction 64, a
        // quarter turn, the cosine is 0 and the sine 1, so a level cone whose edge lies at dy = -2
        // gives 2. The steep cone hangs the other way, at dy = 2, and gives -2.
        const float along = dx * CosTable[c.direction] - dy * SinTable[c.direction];
        EXPECT_NEAR(along, c.coneReach, 1e-4) << c.what;
        if (c.additive != 0) {
            EXPECT_EQ(cone.bound, textures.Image(kHeadLightTexture)) << c.what;
            EXPECT_FLOAT_EQ(cone.colour.red, 255 * 0.5f) << c.what; // colour x "Graph.Mesh.Spot.Mul"
        } else {
            EXPECT_EQ(cone.bound, textures.Image(kHeadLightAlphaTexture)) << c.what;
            // The light's own green is 0.5, so a full 255 shows that the colour of the light is
            // not used on this path.
            EXPECT_FLOAT_EQ(cone.colour.green, 255) << c.what;
        }
        // The four flare triangles follow the cone in pairs. Index 1 starts the pair with the
        // first texture and index 3 the pair with the second.
        if (c.triangles == 5) {
            EXPECT_EQ(table->triangles[1].bound, textures.Image(kLightTexture)) << c.what;
            EXPECT_EQ(table->triangles[3].bound, textures.Image(kLight2Texture)) << c.what;
        }
        // Depth writes and blending come back on after the light.
        EXPECT_EQ(table->calls.back(), c.triangles == 5 ? "SetDepthWrite 1" : "SetBlendOff") << c.what;
    }
    // The render state is shared by the whole test program, so it goes back to its defaults for
    // the tests that follow.
    RenderState() = SRenderState{};
}

TEST(MeshLights, OmniFlaresFaceTheViewerAndAreRaisedByTheRootKey)
{
    SFlatCamera camera;
    SLightTextures textures;
    CRecordingTable table;
    RenderState() = SRenderState{};
    CMesh mesh;
    // Omni light 1 uses slot 17 and switch bit 0x20, in step with the spot lights at slot 12 and
    // bit 0x01.
    mesh.slots[17].position[0] = 0;
    mesh.omniLights[1] = SMeshOmniLight{{1, 2, 0}, {1, 1, 1}, 1.0f};
    mesh.Root().translationKeys.Add(SMeshKeyVector{{0, 0, 3}});
    mesh.DrawOmniLights(SMeshLightSource{0, 0, 0, 0x20});
    // Four triangles are a flare alone: an omni light has no cone.
    ASSERT_EQ(table->triangles.size(), 4u);
    // A square of 1/8 tile around the light's point.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const auto& t : table->triangles)
        for (const SScreenPoint& p : t.p) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    // The centre is the light's model position (1, 2), as the flat camera passes x and y through.
    // The raise of 3 does not show here.
    EXPECT_NEAR((x0 + x1) / 2, 1.0f, 1e-4);
    EXPECT_NEAR((y0 + y1) / 2, 2.0f, 1e-4);
    EXPECT_NEAR(std::max(x1 - x0, y1 - y0), 0.125f, 1e-4);
    // The transform keeps the raise by the root key.
    EXPECT_FLOAT_EQ(RenderState().modelTransform.m[3][2], 3.0f);
    // Depth 0 means that drawing closed each transform level it opened.
    EXPECT_EQ(RenderState().modelTransformDepth, 0);
    RenderState() = SRenderState{};
}

// A mesh of one base part holding the triangles (x, y, z per corner).
void SetTriangles(CMesh& mesh, const std::vector<std::array<float, 9>>& triangles)
{
    // Each triangle gets three vertices of its own, even where corners coincide, so n triangles
    // make 3n vertices. The indices are 16 bits wide, which limits a mesh made here to 65536
    // vertices.
    CMeshPart& part = mesh.Root();
    for (const auto& t : triangles) {
        SMeshFace face{};
        for (int i = 0; i < 3; ++i) {
            SMeshVertex v{};
            v.position[0] = t[3 * i];
            v.position[1] = t[3 * i + 1];
            v.position[2] = t[3 * i + 2];
            face.index[i] = uint16_t(part.vertices.Add(v));
        }
        part.faces.Add(face);
    }
    // The part keeps its vertex count apart from the array, so it has to be set by hand once all
    // vertices are added.
    part.vertexCount = part.vertices.GetCount();
}

// The shadow pictures are 32 pixels wide and stored row by row, so both c and r must lie in 0 to
// 31.
uint32_t PixelAt(CTexture* t, int c, int r) { return t->GetImage(0)->Pixels()[r * 32 + c]; }

TEST(MeshShadows, AMaskIsRebuiltOnlyForANewKey)
{
    CMesh mesh;
    SetTriangles(mesh, {{0, 0, 0, 1, 0, 1, 0, 1, 0}});
    const float sun[3] = {0.3f, 0.4f, 0.8f};
    float a, b, c, d;
    CTexture* first = mesh.GetShadow(1, 7, sun, &a, &b, &c, &d);
    ASSERT_NE(first, nullptr);
    // Names are compared rather than addresses, because a new texture may be placed where a
    // released one was. The text is copied so that it outlives the texture.
    const std::string name = first->GetName().GetText();
    CTexture* again = mesh.GetShadow(1, 7, sun, &a, &b, &c, &d);
    EXPECT_EQ(std::string(again->GetName().GetText()), name);
    EXPECT_EQ(first->GetRefCount(), 3); // the mesh's and the two callers'
    first->Release();
    again->Release();
    // Only the key differs from the calls before, 8 instead of 7, so the key alone causes the new
    // build.
    CTexture* rebuilt = mesh.GetShadow(1, 8, sun, &a, &b, &c, &d);
    EXPECT_NE(std::string(rebuilt->GetName().GetText()), name);
    EXPECT_EQ(mesh.shadows[1].key, 8);
    rebuilt->Release();
}

// Generated meshes: every cell holding a triangle's corner or centroid is set, no set cell lies
// outside every triangle's box, the picture is the mask mirrored, and its border stays clear.
TEST(MeshShadows, MasksCoverTheProjectedTrianglesOfGeneratedMeshes)
{
    // The fixed seed gives the same meshes on each run, so the round number printed by a failure
    // is enough to find the mesh again.
    std::mt19937 random(29);
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f), height(0.0f, 1.5f);
    int setCells = 0;
    for (int round = 0; round < 60; ++round) {
        CMesh mesh;
        std::vector<std::array<float, 9>> triangles(1 + round % 7);
        for (auto& t : triangles)
            for (int i = 0; i < 9; ++i)
                t[i] = i % 3 == 2 ? height(random) : coordinate(random);
        SetTriangles(mesh, triangles);
        // The height 0.6 keeps the divisor e at 1.1, well away from 0, while the sun's x and y
        // stay within half a unit.
        const float sun[3] = {coordinate(random) / 4, coordinate(random) / 4, 0.6f};
        const int direction = round % 4;
        mesh.BuildShadow(direction, round, sun);
        const SMeshShadow& s = mesh.shadows[direction];
        const float e = sun[2] + 0.5f;
        // The shift of a point per unit of height, one row for each direction. Each row is the
        // sun's x and y turned by a further quarter: direction 3 uses (x, y), direction 2 (-y, x),
        // direction 1 (-x, -y) and direction 0 (y, -x). It is worked out here anew so that the
        // mask is not checked against itself.
        const float table[4][2] = {
            {sun[1] / e, -sun[0] / e}, {-sun[0] / e, -sun[1] / e}, {-sun[1] / e, sun[0] / e}, {sun[0] / e, sun[1] / e}};
        // Projects a point to the ground and finds its mask cell. The extent is spread over 28
        // cells after a margin of 2, so a point at minX falls in cell 2 and one at maxX in cell 28
        // + 2 = 30.
        const auto cell = [&](float x, float y, float z, int* cx, int* cy) {
            const float px = x + z * table[direction][0], py = y + z * table[direction][1];
            *cx = int((px - s.minX) * 28 / (s.maxX - s.minX)) + 2;
            *cy = int((py - s.minY) * 28 / (s.maxY - s.minY)) + 2;
        };
        std::vector<std::array<int, 4>> boxes;
        for (const auto& t : triangles) {
            int cx[4], cy[4];
            for (int i = 0; i < 3; ++i)
                cell(t[3 * i], t[3 * i + 1], t[3 * i + 2], &cx[i], &cy[i]);
            // The fourth point is the centroid. The projection is linear, so it lies inside the
            // projected triangle and its cell must be covered too.
            cell((t[0] + t[3] + t[6]) / 3, (t[1] + t[4] + t[7]) / 3, (t[2] + t[5] + t[8]) / 3, &cx[3], &cy[3]);
            for (int i = 0; i < 4; ++i)
                EXPECT_NE(s.rows[std::min(cy[i], 30)] >> std::min(cx[i], 30) & 1u, 0u) << round;
            boxes.push_back({std::min({cx[0], cx[1], cx[2]}), std::max({cx[0], cx[1], cx[2]}),
                             std::min({cy[0], cy[1], cy[2]}), std::max({cy[0], cy[1], cy[2]})});
        }
        CTexture* picture = mesh.directionShadowTextures[direction];
        // 4278190080 is 0xFF000000, so the product puts e times the intensity into the alpha byte
        // and the mask clears the fraction below it. With e = 1.1 an intensity of 0.25 would give
        // 0.275 * 255 = 70, that is 0x46000000. This holds only while the product stays at or
        // below 1.
        const uint32_t alpha =
            uint32_t(double(e) * double(MeshDrawSettings().shadowIntensity) * 4278190080.0) & 0xFF000000u;
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c) {
                const bool set = (s.rows[r] >> c & 1u) != 0;
                if (set) {
                    ++setCells;
                    // One cell of slack on each side allows for rounding where an edge runs along
                    // a cell border.
                    bool inBox = false;
                    for (const auto& b : boxes)
                        inBox |= c >= b[0] - 1 && c <= b[1] + 1 && r >= b[2] - 1 && r <= b[3] + 1;
                    EXPECT_TRUE(inBox) << round << ": cell " << c << "," << r;
                }
                // Mask cell 30 can be set by points on the far bound, yet it falls in picture
                // column 31 - 30 = 1, inside the border that stays clear. Row 30 is cut off in the
                // same way.
                const bool inside = r >= 2 && r <= 29 && (31 - c) >= 2 && (31 - c) <= 29;
                EXPECT_EQ(PixelAt(picture, 31 - c, r), set && inside ? alpha : 0u) << round;
            }
    }
    EXPECT_GT(setCells, 1000); // the masks were not empty
}

TEST(MeshShadows, FlatPartsDarkSunsAndIntensityNeverBreakTheMask)
{
    // A part without extent along x (all vertices at x = 0) is one column, and a sun whose e is 0
    // throws no shadow to infinity.
    CMesh flat;
    SetTriangles(flat, {{0, 0, 0, 0, 1, 1, 0, 2, 0}});
    // A height of -0.5 makes e exactly 0, the case in which dividing the sun's x and y by e has no
    // finite result.
    const float deadSun[3] = {0.5f, 0.5f, -0.5f};
    flat.BuildShadow(0, 1, deadSun);
    const SMeshShadow& s = flat.shadows[0];
    EXPECT_TRUE(std::isfinite(s.minX) && std::isfinite(s.maxY));
    // A zero extent in x puts all points in the first usable column, cell 2, so no other bit may
    // be set in the rows.
    for (int r = 0; r < 32; ++r)
        EXPECT_EQ(s.rows[r] & ~(1u << 2), 0u) << "row " << r;
    // The part reaches from y = 0 to 2, so its middle y = 1 falls in row 1 * 28 / 2 + 2 = 16.
    EXPECT_NE(s.rows[16], 0u);

    // "Graph.ShadowIntensity" 0: direction shadows fully transparent, the plan shadow unchanged.
    CMesh mesh;
    SetTriangles(mesh, {{-1, -1, 0, 1, -1, 0, 0, 1, 1}});
    MeshDrawSettings().shadowIntensity = 0;
    const float sun[3] = {0.1f, 0.2f, 0.9f};
    mesh.BuildShadow(2, 1, sun);
    mesh.BuildPlanShadow();
    // The intensity is global and is read while a shadow is built, so it can be reset as soon as
    // both pictures exist.
    MeshDrawSettings() = SMeshDrawSettings{};
    int planPixels = 0;
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c) {
            EXPECT_EQ(PixelAt(mesh.directionShadowTextures[2], c, r), 0u);
            const uint32_t p = PixelAt(mesh.planShadowTexture, c, r);
            EXPECT_TRUE(p == 0 || p == 0x40000000u);
            planPixels += p != 0 ? 1 : 0;
            if (r < 2 || r > 29 || c < 2 || c > 29) {
                EXPECT_EQ(p, 0u);
            }
        }
    // Only the inner 28 by 28 = 784 pixels can be set, and the triangle fills a good part of them,
    // so 100 is a loose lower bound against an empty picture.
    EXPECT_GT(planPixels, 100);

    // An intensity that would pass the alpha byte saturates instead of wrapping round.
    MeshDrawSettings().shadowIntensity = 1;
    // Here e is 1.5, so the alpha would be 1.5 * 255 = 382. Cut to eight bits that would wrap to
    // 126, a shadow lighter than a full one, so 0xFF is expected.
    const float highSun[3] = {0, 0, 1};
    mesh.BuildShadow(3, 1, highSun);
    MeshDrawSettings() = SMeshDrawSettings{};
    EXPECT_EQ(PixelAt(mesh.directionShadowTextures[3], 16, 16), 0xFF000000u);
}

} // namespace

} // namespace mesh_lights_test
