#pragma once
// The visible terrain of the current view, shared by the two sides that work on it every frame:
// the scene (scene/terrain_scene.h) chooses the window of visible vertices, marks the visible
// tiles, and lights and fogs every vertex of the window; the renderer's terrain and decal slots
// then project, colour, pick and draw it.
//
// The window is a rectangle of tile corners (vertices) with inclusive bounds. Vertex (x, y) of
// the window has the index (y - Y0) * Width + (x - X0) in every per-vertex array; vertex (x, y)
// is the corner whose height is the world's ground height at (x, y). The arrays are resized to
// Count whenever the window changes (new elements zeroed).
//
// Program-wide and single: one window and one set of arrays whatever the number of worlds,
// touched only on the main thread inside a frame and by world start and end.

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "render/renderer_table.h"

struct STerrainWindow {
    int32_t X0 = -1, Y0 = -1, X1 = -2, Y1 = -2;
    int32_t Width = 0; // X1 - X0 + 1
    int32_t Count = 0; // Width * (Y1 - Y0 + 1); 0 for an empty window

    bool IsEmpty() const { return X1 < X0 || Y1 < Y0; }
    int32_t Rows() const { return Y1 - Y0 + 1; }
    int32_t Index(int32_t x, int32_t y) const { return (y - Y0) * Width + (x - X0); }
    bool Contains(int32_t x, int32_t y) const { return x >= X0 && x <= X1 && y >= Y0 && y <= Y1; }
    // The window of no vertex that a view starts from before it chooses its own.
    void SetNone() { *this = STerrainWindow{}; }
    // All four bounds -1: no world has chosen a window yet (world start and end).
    void SetUnset()
    {
        X0 = Y0 = X1 = Y1 = -1;
        Width = 1;
        Count = 0;
    }
};

// The static light of a vertex on a 0..1 scale; the renderer turns it in place into the final
// ground colour.
struct SVertexLight {
    float red, green, blue;
};

// The colour of the water surface above a vertex, filled by the renderer.
struct SWaterLight {
    float red, green, blue, alpha;
};

// What the scene prepares per vertex for the renderer.
struct SVertexState {
    float red, green, blue;  // dynamic light: the sum of the lights painted this frame
    float brightness;        // colour scale times the fog-of-war factor
    int32_t quadFlags;       // 0..3: which corners of the quad at this vertex share one light
    float fog;               // 0..255, 255 = no fog
    float cameraDistance;    // tiles from the camera eye
};
static_assert(sizeof(SVertexState) == 28, "seven 32-bit fields");

// Where a vertex was projected to (written by the passes that project it) and how much of the
// sun reaches it (0..1).
struct SVertexScreen {
    float x, y, depth;
    float sunVisibility;
};
static_assert(sizeof(SVertexScreen) == 16, "four floats");

// Quad flags: which corners of the quad (v, v + 1, v + Width, v + Width + 1) agree.
enum EQuadFlags : int32_t {
    eQuadGeneral = 0,
    eQuadUniformX = 1, // v agrees with v + 1, and v + Width with v + Width + 1
    eQuadUniformY = 2, // v agrees with v + Width, and v + 1 with v + Width + 1
    eQuadUniform = 3,  // all four agree
};

// The visibility map: one byte per tile of the 256 x 256 planes, indexed x * 256 + y (x major).
inline constexpr int kVisibilitySize = 256;
inline constexpr uint8_t kTileProcessed = 0x01;
inline constexpr uint8_t kTileVisible = 0x02;
inline constexpr uint8_t kTileUnderWater = 0x04;
inline constexpr uint8_t kTileDeepWater = 0x08;  // more than one tile under water
inline constexpr uint8_t kTileProjected = 0x10; // set by the renderer on the vertices it projects
constexpr int VisibilityIndex(int x, int y) { return x * kVisibilitySize + y; }

// Picking the tile under the mouse cursor while the terrain is drawn.
struct STerrainPick {
    int32_t enabled = 0;
    float nearestDepth = 1000.0f;
    int32_t x = -1, y = -1, layer = -1;
};

struct STerrainFrame {
    STerrainWindow window;
    CDynArray<SVertexLight> terrainLight;
    CDynArray<SWaterLight> waterLight;
    CDynArray<SVertexState> vertexState;
    CDynArray<SVertexScreen> screen;
    uint8_t visibility[kVisibilitySize * kVisibilitySize] = {};
    STerrainPick pick;
    // The colour of the water surfaces, RGBA ("Graph.WaterColor"; alpha in the colour scale).
    SColor4 waterColor{1.0f, 1.0f, 1.0f, 255.0f};

    // Sizes every per-vertex array to the window's Count (new elements zeroed; the storage is
    // kept when it shrinks).
    void ResizeArrays()
    {
        const int32_t n = window.Count;
        terrainLight.SetSize(n, -1, 0);
        waterLight.SetSize(n, -1, 0);
        vertexState.SetSize(n, -1, 0);
        screen.SetSize(n, -1, 0);
    }
    // Every array emptied and freed.
    void FreeArrays()
    {
        terrainLight.SetSize(0, -1, 1);
        waterLight.SetSize(0, -1, 1);
        vertexState.SetSize(0, -1, 1);
        screen.SetSize(0, -1, 1);
    }
};

// The program's terrain frame.
STerrainFrame& TerrainFrame();
// Back to the window of no vertex (renderer open).
inline void ResetTerrainViewWindow() { TerrainFrame().window.SetNone(); }
