#pragma once
// The visible terrain of the current view, shared by the scene, which fills it each frame, and
// the renderers' terrain and decal drawing, which read it:
//   - the window: the rectangle of tile corners (vertices) seen this frame, inclusive bounds;
//   - the per-vertex arrays, one record per vertex of the window, row after row: vertex (x, y)
//     at (y - Y0) x Width + (x - X0);
//   - the visibility map of 256 x 256 bytes indexed x x 256 + y (x major, unlike the world's
//     planes);
//   - the terrain pick, the symbol frames, the terrain textures and the water colours.
// The scene owns the lifetime of all of it (it loads and releases the textures, sizes the arrays
// with the window); the renderers only read it and write the fields said below.
// Main thread only, inside the frame semaphore.

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "render/renderer_table.h"

class CTexture;

struct STerrainWindow {
    int32_t X0 = -1, Y0 = -1, X1 = -2, Y1 = -2;
    int32_t Width = 0; // X1 - X0 + 1
    int32_t Count = 0; // Width x (Y1 - Y0 + 1), 0 when the window is empty

    bool IsEmpty() const { return X1 < X0 || Y1 < Y0; }
    int32_t Rows() const { return Y1 - Y0 + 1; }
    int32_t Index(int32_t x, int32_t y) const { return (y - Y0) * Width + (x - X0); }
    // The bounds with Width and Count derived from them.
    void Set(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // The empty window of a view before its terrain is found (-1, -1, -2, -2).
    void SetEmpty() { Set(-1, -1, -2, -2); }
    // No window at all (world start and end): all four bounds -1.
    void SetNone() { Set(-1, -1, -1, -1); }
};

// The light colour of a vertex's ground, 0..1; terrain drawing turns it in place into the final
// colour on the renderer's colour scale.
struct SVertexLight {
    float red, green, blue;
};

// The lit water colour of a vertex (written by terrain drawing).
struct SWaterLight {
    float red, green, blue, alpha;
};

// The light state of a vertex: the dynamic light added by lights and effects (0..1), the
// brightness (already times the colour scale and the fog-of-war factor), the quad flags of the
// quad whose first corner it is (0 general, 1 uniform along x, 2 uniform along y, 3 all four
// corners equal), the fog value (0..255, 255 no fog) and the distance from the camera in tiles.
struct SVertexState {
    float red, green, blue;
    float brightness;
    int32_t quadFlags;
    float fog;
    float cameraDistance;
};

// Where a vertex lies on the screen: pixels and depth (written by the passes that project it),
// and how much of the sun it sees (0..1).
struct SVertexScreen {
    float x, y, depth;
    float sunVisibility;
};

// Bits of the visibility map.
constexpr uint8_t kVertexProcessed = 0x01;
constexpr uint8_t kVertexVisible = 0x02;
constexpr uint8_t kVertexUnderWater = 0x04;
constexpr uint8_t kVertexDeepWater = 0x08; // more than one tile under water
constexpr uint8_t kVertexProjected = 0x10; // set by terrain drawing

// The tile under the mouse cursor, recorded by terrain drawing while picking is on: the nearest
// by depth.
struct STerrainPick {
    int32_t enabled = 0;
    float cursorX = 0, cursorY = 0;
    float bestDepth = -1; // negative: nothing picked yet
    int32_t x = -1, y = -1, layer = -1;
};

// The textures of the terrain (each held with one reference by the scene, null when missing).
struct STerrainTextures {
    CTexture* terrainSet = nullptr;
    CTexture* water = nullptr;        // "Terrains\Water.tex"
    CTexture* lava = nullptr;         // "Terrains\Lava.tex"
    CTexture* arrows = nullptr;       // "Textures\Arrows.tex", the edge grid
    CTexture* terrainTypes = nullptr; // "Textures\Terrains.tex"
    CTexture* resources = nullptr;    // "Textures\resource.tex"
    CTexture* symbols = nullptr;      // "Textures\Symbolic.tex"
    CTexture* tunnelWall = nullptr;
    CTexture* tunnelFloor = nullptr;
    CTexture* tunnelForbidden = nullptr;
    CTexture* tunnelAllowed = nullptr;
};

constexpr int32_t kSymbolFrameCount = 64;

struct STerrainFrame {
    STerrainWindow window;
    // The per-vertex arrays, one record per vertex of the window.
    CDynArray<SVertexLight> light;
    CDynArray<SWaterLight> water;
    CDynArray<SVertexState> state;
    CDynArray<SVertexScreen> screen;
    // Packed grey highlights of the water surface (terrain drawing sizes and fills them).
    CDynArray<uint32_t> waterHighlights;
    uint8_t visibility[256 * 256] = {};
    STerrainPick pick;
    // Symbol index to frame of the symbol texture (0..63).
    int32_t symbolFrames[kSymbolFrameCount] = {};
    STerrainTextures textures;
    // "Graph.WaterColor": red, green, blue (0..1) and alpha.
    SColor4 waterColor{1, 1, 1, 1};
    // The water colour lit by the scene light, on the renderer's colour scale (terrain drawing
    // fills it; the effect meshes read it).
    SColor4 litWaterColor{};

    // Sizes the four per-vertex arrays that the scene fills (light, water, state, screen) to
    // the window's Count; new records are zero.
    void SizeVertexArrays();
};

// The program's terrain frame.
STerrainFrame& TerrainFrame();
inline STerrainWindow& TerrainWindow() { return TerrainFrame().window; }

// The quad flags of the window's vertex states: for the quad whose corners are v, v + 1,
// v + Width and v + Width + 1, 3 when all four agree, 1 when they agree along x (v with v + 1 and
// v + Width with v + Width + 1), 2 when they agree along y, else 0; two vertices agree when their
// dynamic light and brightness are equal. The last row gets 2, the last column 1, the last
// vertex 3.
void ClassifyTerrainQuads(const STerrainWindow& window, SVertexState* states);
// Whether p lies in the triangle a, b, c of the winding (set: clockwise on a y-down screen);
// points on an edge count as inside, triangles of the other winding contain nothing. The
// terrain drawing and the tunnel level pick the tile under the cursor with it.
bool PointInTriangle2D(const float a[2], const float b[2], const float c[2], const float p[2], int32_t winding);
// The winding of a tile's triangles on the open renderer's screen, for PointInTriangle2D: 1 with
// rows downwards, 0 on renderers whose rows run upwards (a positive vertical projection scale).
int32_t TerrainPickWinding();
