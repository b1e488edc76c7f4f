#pragma once
// CTerrainScene: the state that every world-drawing pass shares and the per-frame passes that
// prepare the visible terrain for the renderer.
//
// Each view of each frame runs, in this order:
//   - PrepareTerrainFrame: a flood fill from the tile under the camera target chooses the window
//     of visible vertices and marks the visible tiles (terrain_window_fill.cpp), then every
//     vertex of the window is lit: sun visibility with terrain and cloud shadows, slope, water
//     and lava light, the brightness of the black fog of war (terrain_lighting.cpp);
//   - ComputeVertexFog: camera distance and per-vertex fog, atmospheric and white fog of war
//     (vertex_fog.cpp);
//   - DrawTerrainPass: hands the window to the renderer's DrawTerrain slot, or only classifies
//     the quads when the textured terrain is off (terrain_pass.cpp);
//   - in the underground view DrawTunnelFloor and, after the objects, DrawTunnelWalls draw the
//     tunnel level instead of the surface (tunnel_level.cpp);
//   - the light painters, called by the object passes, add the lights of meshes, effects and
//     beams to the dynamic light of the vertices (terrain_light_painting.cpp).
// The window and its per-vertex arrays are the renderer's shared terrain frame
// (render/terrain_window.h); this class owns their lifetime and fills them.
//
// Everything the passes read of the world, the camera and the renderer comes through
// ITerrainSceneHost, so that tests run the passes on synthetic worlds with a fake camera. The
// program's one instance is TerrainScene(), bound to the current world, the camera system and
// the open renderer. Main thread only, inside a frame or under the frame semaphore.

#include <cstdint>
#include <memory>

#include "render/renderer_table.h"
#include "render/terrain_window.h"
#include "scene/terrain/tunnel_kinds.h"
#include "world/tiles/tile_rect.h"

class CConsole;

// What the passes read of the world they draw. Planes of 256 x 256 values are indexed
// y * 256 + x, cell planes of 64 x 64 values cy * 64 + cx.
struct STerrainWorld {
    STileRect rect;                   // the world's tiles (right and bottom exclusive)
    const uint16_t* ground = nullptr; // ground height per vertex, 1/256 tile
    const uint16_t* water = nullptr;  // water surface per vertex: the low 13 bits
    const uint8_t* clouds = nullptr;  // cloud density per cell, 0..255
    const uint16_t* fog[2] = {};      // fog-of-war words per cell of layers 0 and 1
    bool lava = false;                // the world's liquid is lava
    uint16_t localFogBit = 0;         // the bit of the player the interface controls
    // The tunnel level: the tile words (bit 19 a tunnel, bits 8-11 the tunnel edges, bits 26-31
    // a symbol) and the tunnel kind byte per tile (65 on a tile without a tunnel: no tunnel may
    // be dug there). The kinds are writable for the test pattern command.
    const uint32_t* tileWords = nullptr;
    uint8_t* tunnelKinds = nullptr;
    int32_t windX = 0, windY = 0; // the current (gusting) wind
    bool raining = false, snowing = false;
};

// The current light of the day cycle for the view being drawn.
struct STerrainLighting {
    SColor3 diffuse{};        // C: the base colour of every vertex
    SColor3 ambient{};        // S: the colour scaled by the sun term
    SColor3 water{};          // T: the colour deep water tends to
    SColor3 underwater{};     // U: the sun-lit share under water
    float sun[3] = {0, 0, 1}; // unit vector towards the sun
    float colorScale = 255.0f;
};

// A point of the current view's projection: screen pixels and depth, or normalised view
// coordinates (x in -1..1 across the view, y in -v..v) and the depth in tiles.
struct SScenePoint {
    float x, y, depth;
};

// The height of the tunnel level's floor, in tile units (the ground's heights / 256).
constexpr float kTunnelFloorHeight = 8.0f;

// The current view's camera as the passes use it.
class ISceneCamera {
public:
    virtual ~ISceneCamera() = default;
    // Rebuilds the view's projection from its camera and depth scale.
    virtual void UpdateProjection() = 0;
    virtual SScenePoint ProjectScreen(float x, float y, float z) const = 0;
    virtual SScenePoint ProjectNormalised(float x, float y, float z) const = 0;
    // v: the view's vertical half-extent in normalised coordinates.
    virtual float VerticalHalfExtent() const = 0;
    virtual void SetDepthScale(float scale) = 0;
    virtual void GetTarget(float* x, float* y) const = 0;
    virtual void GetEye(float* x, float* y, float* z) const = 0;
    virtual bool IsTunnelView() const = 0;
};

class ITerrainSceneHost {
public:
    virtual ~ITerrainSceneHost() = default;
    // The world being drawn; false when there is none.
    virtual bool GetWorld(STerrainWorld* out) = 0;
    virtual ISceneCamera& Camera() = 0;
    virtual STerrainLighting Lighting() = 0;
    // Whether the open renderer has per-vertex fog.
    virtual bool HasVertexFog() = 0;
    // Whether the key that shows the edge grid is held.
    virtual bool IsEdgeGridKeyHeld() = 0;
};

// The console variables of the scene, with their initial values.
struct STerrainSettings {
    int32_t quake = 1;
    int32_t rain = 1;
    int32_t snow = 1;
    int32_t terrain = 1;
    int32_t tunnels = 1;
    int32_t tunnelsWall = 1;
    int32_t tunnelsWallTransparent = 1;
    int32_t tunnelsCeiling = 0;
    int32_t tunnelsForbidden = 1;
    int32_t shadows = 0;
    int32_t resources = 1;
    float rainLength = 4.0f;
    float fogA = 0, fogB = 0, fogC = 0;
    float mipMapFactor = 15.0f;
    float drawDistance = 50.0f;
    int32_t fogSmooth = 10;
    int32_t cloudShadows = 1;
    // Switched by scene options only.
    int32_t atmosphericFog = 1;
    int32_t showEdgeGrid = 0;
    // The options screen's least draw distance parameter.
    float minDrawDistance = 130.0f;
};

// A fixed light of the surface terrain in place of the day's colours, so that the relief reads
// the same at every time of day (the level editor lights its levels with it). Grey values on the
// 0..1 scale of the lighting colours: base is the colour of every vertex, sun the share that the
// slope's sun term scales, water the colour deep water tends to. The sun direction and the
// underwater share stay the day's, and the tunnel level keeps its own light. Off while fixed is 0.
struct STerrainLightValues {
    float base = 0;
    float sun = 0;
    float water = 0;
    int32_t fixed = 0;
};

// The scene's environment colours that a world starts with.
struct SSceneEnvironment {
    SColor3 tunnelAmbient{0.3f, 0.3f, 0.3f};
    SColor4 rainDropColor{0.5f, 0.5f, 0.5f, 1.0f};
    SColor4 rainDropEndColor{0, 0, 0, 0};
    // The black-fog flag of the terrain's lighting file: white fog of war shows as black fog.
    bool terrainFogBlack = false;
};

// Quad flags of the vertex state: which corners of the quad (v, v + 1, v + W, v + W + 1, W the
// row width) share one light.
enum EQuadFlags : int32_t {
    eQuadGeneral = 0,
    eQuadUniformX = 1, // v agrees with v + 1, and v + W with v + W + 1
    eQuadUniformY = 2, // v agrees with v + W, and v + 1 with v + W + 1
    eQuadUniform = 3,  // all four agree
};

enum EFogMode : int32_t {
    eFogNone = 0,
    eFogBlack = 1, // unexplored terrain is darkened
    eFogWhite = 2, // unexplored terrain is covered by fog
};

class CTerrainScene {
public:
    // The draw distance never exceeds this, whatever the console says.
    static constexpr float kMaxDrawDistance = 266.0f;
    static constexpr int kFillStackSize = 65536;

    CTerrainScene(ITerrainSceneHost& host, STerrainFrame& frame);
    ~CTerrainScene();
    CTerrainScene(const CTerrainScene&) = delete;
    CTerrainScene& operator=(const CTerrainScene&) = delete;

    // --- state and switches ---
    // Registers the console entries in table order; stops at the first refused name. 1 when all
    // were registered.
    int32_t RegisterSceneVariables(CConsole& console);
    void EnableSceneOption(int32_t n);
    void DisableSceneOption(int32_t n);
    void SetFogMode(int32_t mode);
    int32_t GetFogMode() const { return m_fogMode; }
    int32_t GetEffectiveFogMode();
    int32_t LoadTerrainTextures(const char* terrainSetName);
    void ReleaseTerrainBatchTextures();
    int32_t ResetSceneEnvironment();
    int32_t ReleaseTerrainScene();
    void BeginTerrainPick();
    void EndTerrainPick();
    SScenePoint ProjectPoint(float x, float y, float z) { return m_host.Camera().ProjectScreen(x, y, z); }
    bool IsTunnelView() { return m_host.Camera().IsTunnelView(); }
    bool IsTerrainReady() const { return m_terrainReady != 0; }
    // "Graph.WaterColor" and "Graph.Tunnels.Ambient": 1, or 0 with nothing changed when the
    // text does not hold the numbers.
    int32_t SetWaterColorText(const char* text);
    int32_t SetTunnelAmbientText(const char* text);

    // --- per frame ---
    // Chooses and lights the window; 0 when nothing of the terrain is drawn this frame.
    int32_t PrepareTerrainFrame();
    void ComputeVertexFog();
    void DrawTerrainPass();
    void ClassifyQuads();
    // Draws nothing: the height overlay has no switch that turns it on.
    void DrawHeightOverlay() {}

    // --- the tunnel level (tunnel_level.cpp), in the underground view ---
    // Lights the tunnel vertices, draws the floor tiles with their edge grid and symbols and the
    // solid walls, and picks the tile under the cursor (layer 1). The first call reads the
    // tunnel description.
    void DrawTunnelFloor();
    // The see-through walls, after the objects.
    void DrawTunnelWalls();
    // Reads "Terrains\Tunnels.atd" into tunnelKinds; 1 when the whole file was read.
    int32_t ReadTunnels();
    // Marks every fourth column of tiles (x = 3, 7, ..., 127; y = 2..127) as forbidden for
    // tunnels. 1.
    int32_t FillTunnelTestPattern();

    // --- lights painted on the ground (map coordinates in 1/256 tile) ---
    void PaintPointLight(int32_t x, int32_t y, int32_t z, float red, float green, float blue);
    void PaintGroundLight(int32_t x, int32_t y, const SColor3& colour, float intensity);
    void PaintGroundLightSmall(int32_t x, int32_t y, const SColor3& colour, float intensity);
    void PaintLightLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float red, float green, float blue);

    // --- lighting queries and normals ---
    // Recomputes the normal factors of a rectangle of the world after its ground changed;
    // layers other than 0 change nothing. 1.
    int32_t UpdateTerrainNormals(const STileRect& rect, int32_t layer);
    // The light of the ground at a vertex (clamped into the window): water or terrain light plus
    // the dynamic light.
    SColor3 GetTerrainLightAt(int32_t x, int32_t y) const;
    float NormalFactor(int x, int y) const { return m_normals[y * 256 + x]; }
    // The whole grid, y * 256 + x (the world-map picture shades with it).
    const float* NormalFactors() const { return m_normals.get(); }

    STerrainSettings settings;
    SSceneEnvironment environment;
    // Kept across worlds: whoever sets it clears it.
    STerrainLightValues lightValues;
    // The look of the tunnel kinds, read on the first tunnel pass and by "Graph.Tunnels.Reload".
    CTunnelKinds tunnelKinds;
    STerrainFrame& Frame() { return m_frame; }
    ITerrainSceneHost& Host() { return m_host; }

private:
    struct SBounds {
        int32_t x0, y0, x1, y1; // bx0, by0, bx1, by1: inclusive
    };
    // The window fill.
    void ClampDrawDistance();
    template <class Test>
    bool Fill(int sx, int sy, const SBounds& b, Test test);
    bool SurfaceFill(int sx, int sy, const STerrainWorld& world, const SBounds& b);
    bool TunnelFill(int sx, int sy, const SBounds& b);
    void PushNeighbours(int x, int y, const SBounds& b);
    void Push(int x, int y);
    void AcceptTile(int x, int y);
    // The lighting.
    // The host's lighting with the fixed light values applied (surface view only).
    STerrainLighting SurfaceLighting(bool tunnelView);
    void LightWindow(const STerrainWorld& world, const SBounds& b);
    void ComputeSunVisibility(const STerrainWorld& world, const SBounds& b);
    int FogOfWarCover(const STerrainWorld& world, const SBounds& b, int layer, int x, int y) const;
    bool WorldBounds(STerrainWorld* world, SBounds* b);
    bool HasLitWindow() const;
    void PaintGroundLightRange(int32_t x, int32_t y, const SColor3& colour, float intensity, int below, int above);
    void SwapTexture(CTexture*& slot, const char* name);
    // The tunnel level.
    struct STunnelPass;
    bool BeginTunnelPass(STunnelPass* pass);
    bool TileSeen(int x, int y) const;
    void LightTunnelVertices(const STunnelPass& pass);
    void PickTunnelTile(int x, int y, const SScreenPoint corners[4]);
    void DrawTunnelQuad(const SScreenPoint corners[4], const int32_t k[4], float lo, float hi, bool turned);
    void DrawTunnelWall(const STunnelPass& pass, int x, int y, int side, bool seeThrough);
    int32_t TunnelDetail(float cameraDistance) const;
    void ApplyMipMapLevel(uint32_t level);

    ITerrainSceneHost& m_host;
    STerrainFrame& m_frame;
    int32_t m_fogMode = eFogWhite;
    int32_t m_terrainReady = 0;
    bool m_tunnelsRead = false;
    // Fill state.
    std::unique_ptr<uint16_t[]> m_stack;
    int32_t m_stackTop = 0;
    int32_t m_minX = 256, m_maxX = 0, m_minY = 256, m_maxY = 0;
    float m_largestDepth = 0;
    bool m_accepted = false;
    // The screen box of each tile corner's ground and water surface as the current surface fill
    // projected them, at y * 257 + x: every corner is shared by four tiles, and a tile refused
    // may be tested again from each neighbour. An entry holds for the fill whose stamp it has.
    struct SCornerBox {
        float x0, x1, y0, y1;
        uint32_t stamp;
    };
    std::unique_ptr<SCornerBox[]> m_corners;
    uint32_t m_cornerStamp = 0;
    // Normal factors per tile, y * 256 + x.
    std::unique_ptr<float[]> m_normals;
};

class CCameraSystem;
// The passes' view of a camera system's current view and camera.
std::unique_ptr<ISceneCamera> MakeCameraSceneView(CCameraSystem& cameras);

// The program's scene, bound to the current world, the camera system and the open renderer.
CTerrainScene& TerrainScene();
// Registers the program's scene console entries on the program's console.
int32_t RegisterSceneVariables();
