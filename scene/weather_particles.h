#pragma once
// Rain and snow: falling rain streaks and snow flakes over the visible terrain window of a view,
// drawn while the world rains or snows.
//
// Particles belong to tiles. Every tile of the window owns one record of up to 40 particles; the
// number wanted on a tile follows the cloud density of its cell (0..15 for density 0..255), and
// the records are handed from tiles that left the window to tiles that entered it, so that the
// particles of the tiles still visible keep falling when the camera moves. Each view (up to
// three) keeps its own records; rain and snow share them (a tile's particles are drawn as rain by
// the rain pass and as snow by the snow pass).
//
// While the weather is not animated (the game is paused) particles neither move nor appear but
// are still drawn. Drawing goes through the renderer table's DrawTriangleRGBA; random numbers come
// from the scene's own generator (render/render_random.h), never from game logic's.
// Main thread, inside a frame.

#include <cstdint>
#include <vector>

#include "render/renderer_table.h"
#include "render/terrain_window.h"

class ISceneCamera;

// One tile's particles: map positions in tiles, z the height in tiles.
struct SWeatherTile {
    static constexpr int kCapacity = 40;
    static constexpr uint16_t kFree = 0xFFFF;

    float particles[kCapacity][3];
    uint16_t tileX, tileY; // kFree, kFree: the record serves no tile
    int32_t count;

    bool IsFree() const { return tileX == kFree && tileY == kFree; }
};

// What one rain or snow pass reads of the world, the camera and the day.
struct SWeatherPassInput {
    const uint8_t* clouds = nullptr;  // cloud density per cell, cy * 64 + cx
    const uint16_t* ground = nullptr; // ground height per vertex in 1/256 tile, y * 256 + x
    int32_t windX = 0, windY = 0;     // the world's current wind
    float framesPerSecond = 20.0f;
    float eyeZ = 0;      // the camera eye's height in tiles
    bool animate = true; // false while the game is paused
    SColor4 color{};     // start colour, RGB 0..1, alpha 0..255
    SColor4 endColor{};
    float colorScale = 255.0f; // the renderer's colour scale
    float rainLength = 4.0f;   // "Graph.Rain.Length"
    float screenWidth = 640, screenHeight = 480;
};

class CWeatherParticles {
public:
    static constexpr int kViews = 3;
    static constexpr int kMaxWanted = 15;

    // Arranges the view's records for the window (tiles X0..X1 - 1, Y0..Y1 - 1): tiles still in
    // the window keep their records, tiles that entered take records of tiles that left (or
    // free ones). The arrays grow with the window and never shrink.
    void UpdateCache(int view, const STerrainWindow& window);

    // One pass over the window of the view: animates (when asked) and draws every particle.
    // Nothing happens for a view outside 0..2 or an empty window.
    void DrawRain(int view, const STerrainWindow& window, const SWeatherPassInput& in, const ISceneCamera& camera);
    void DrawSnow(int view, const STerrainWindow& window, const SWeatherPassInput& in, const ISceneCamera& camera);

    // The record that serves a tile of the view's current window, or null outside it.
    const SWeatherTile* TileRecord(int view, int x, int y) const;
    int32_t RecordCount(int view) const { return static_cast<int32_t>(m_views[view].records.size()); }
    // Particles of the view's records that serve a tile.
    int64_t ParticleCount(int view) const;

private:
    struct SViewCache {
        std::vector<SWeatherTile> records;
        std::vector<uint32_t> index;            // per tile of the window, row order: the tile's record
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the window the records were arranged for
    };

    enum class EKind { Rain, Snow };
    void Pass(EKind kind, int view, const STerrainWindow& window, const SWeatherPassInput& in,
              const ISceneCamera& camera);

    SViewCache m_views[kViews];
};

// The scene's rain and snow records.
CWeatherParticles& WeatherParticles();

class CTerrainScene;
// The rain pass and then the snow pass of the current view, each when the terrain is ready, its
// switch ("Graph.Rain", "Graph.Snow") is on, the world rains or snows and the window is not
// empty; colours from the day cycle, the frame rate from the frame statistics.
void DrawWeatherPasses(CTerrainScene& scene, int view, bool animate, float screenWidth, float screenHeight);
