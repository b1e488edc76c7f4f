// Rain and snow over the visible window: the per-view tile records and the two passes.

#include "scene/weather_particles.h"

#include <algorithm>
#include <cmath>

#include "render/render_random.h"
#include "render/render_state.h"
#include "render/screen_text.h"
#include "scene/day_cycle.h"
#include "scene/terrain/terrain_scene.h"

namespace {

// Record indices are kept in 16 bits (the new value in the high half while the cache is
// rearranged); a window inside a 256 x 256 map has fewer tiles than that.
constexpr int64_t kMaxTiles = 0x10000;

// Widened to 64 bits before subtracting, so extreme bounds cannot overflow; an empty or inverted
// rectangle counts as 0 tiles.
int64_t TileCount(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const int64_t w = int64_t(x1) - x0, h = int64_t(y1) - y0;
    return w > 0 && h > 0 ? w * h : 0;
}

bool Inside(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

// One of 64 steps from 0 to 63/64, never 1, so a particle placed at tile + fraction starts inside
// that tile.
float RandomFraction64() { return float(RenderRandom().Next() % 64) / 64.0f; }

// The four corner heights of the tile under (x, y), in 1/256 tile.
bool AboveGround(const uint16_t* ground, float x, float y, float z)
{
    // The point must reach the highest of the four corners, with no interpolation between them:
    // with corners 256, 256, 512 and 256, z = 1.5 is 384 and counts as below ground.
    const int tx = std::clamp(int(x), 0, 255), ty = std::clamp(int(y), 0, 255);
    const int tx1 = std::min(tx + 1, 255), ty1 = std::min(ty + 1, 255);
    const float h = z * 256.0f;
    return h >= float(ground[ty * 256 + tx]) && h >= float(ground[ty * 256 + tx1]) &&
           h >= float(ground[ty1 * 256 + tx]) && h >= float(ground[ty1 * 256 + tx1]);
}

SColor4 ScaledColor(const SColor4& c, float scale, bool clampRgb)
{
    // Clamping comes before scaling. At scale 0.5 a red of 1.5 gives 0.5 when clamped and 0.75
    // when not, while an alpha of 255 gives 0.5.
    const auto channel = [&](float v) { return (clampRgb ? std::min(v, 1.0f) : v) * scale; };
    return SColor4{channel(c.red), channel(c.green), channel(c.blue), c.alpha * scale / 255.0f};
}

} // namespace

// Fits a view's records to a new window: tiles in both windows keep their record and particles,
// and tiles that enter take over records of tiles that left. Moving x from 0..4 to 1..5 keeps
// columns 1 to 3 and hands the records of column 0 to column 4. A window that is too large leaves
// the cache as it was, which Pass detects by comparing the bounds.
void CWeatherParticles::UpdateCache(int view, const STerrainWindow& window)
{
    if (view < 0 || view >= kViews)
        return;
    SViewCache& c = m_views[view];
    const int32_t X0 = window.X0, Y0 = window.Y0, X1 = window.X1, Y1 = window.Y1;
    const int64_t n = TileCount(X0, Y0, X1, Y1);
    const int64_t o = TileCount(c.x0, c.y0, c.x1, c.y1);
    if (n > kMaxTiles)
        return;
    // The old bounds are needed below both to read the old index layout and to tell which records
    // are in use.
    const int32_t ox0 = c.x0, oy0 = c.y0, ox1 = c.x1, oy1 = c.y1;
    c.x0 = X0;
    c.y0 = Y0;
    c.x1 = X1;
    c.y1 = Y1;
    if (n > o) {
        if (int64_t(c.index.size()) < n)
            c.index.resize(size_t(n), 0);
        if (int64_t(c.records.size()) < n) {
            // New records are marked free so that the search below can take them; this relies on
            // kFree lying outside every window.
            SWeatherTile free{};
            free.tileX = free.tileY = SWeatherTile::kFree;
            c.records.resize(size_t(n), free);
        }
    }
    if (X0 == ox0 && Y0 == oy0 && X1 == ox1 && Y1 == oy1)
        return;

    // The new record of each tile goes to the high half of its entry while the low half still
    // holds the old arrangement, which tiles that stay read.
    const int32_t width = X1 - X0, oldWidth = ox1 - ox0;
    const size_t recordCount = c.records.size();
    // The cursor only moves forward, so a record is handed out at most once per rearrangement and
    // the search stays linear over the whole window.
    size_t j = 0;
    for (int32_t x = X0; x < X1; ++x) {
        for (int32_t y = Y0; y < Y1; ++y) {
            const size_t k = size_t(y - Y0) * size_t(width) + size_t(x - X0);
            uint32_t record;
            if (Inside(x, y, ox0, oy0, ox1, oy1)) {
                record = c.index[size_t(y - oy0) * size_t(oldWidth) + size_t(x - ox0)] & 0xFFFF;
            } else {
                while (j < recordCount) {
                    const SWeatherTile& r = c.records[j];
                    // Only a record whose tile lies in both windows is still needed; one outside
                    // either may be reused.
                    if (!Inside(r.tileX, r.tileY, ox0, oy0, ox1, oy1) || !Inside(r.tileX, r.tileY, X0, Y0, X1, Y1))
                        break;
                    ++j;
                }
                if (j == recordCount)
                    return; // cannot happen while every record serves at most one tile
                record = uint32_t(j);
                SWeatherTile& r = c.records[j++];
                r.tileX = uint16_t(x);
                r.tileY = uint16_t(y);
                // The particles belonged to another place, so the tile starts empty.
                r.count = 0;
            }
            // An entry with old record 5 and new record 9 reads 0x00090005 until the final shift
            // leaves 9.
            c.index[k] = (c.index[k] & 0xFFFF) | (record << 16);
        }
    }
    // Records before the cursor were either kept or handed out, so only the rest can still name a
    // tile that has left the window.
    for (size_t r = j; r < recordCount; ++r) {
        SWeatherTile& rec = c.records[r];
        if (!Inside(rec.tileX, rec.tileY, X0, Y0, X1, Y1)) {
            rec.tileX = rec.tileY = SWeatherTile::kFree;
            rec.count = 0;
        }
    }
    // Done only after every tile is placed, since a later tile may still read the low half of an
    // entry written earlier.
    for (int64_t k = 0; k < n; ++k)
        c.index[size_t(k)] >>= 16;
}

void CWeatherParticles::DrawRain(int view, const STerrainWindow& window, const SWeatherPassInput& in,
                                 const ISceneCamera& camera)
{
    Pass(EKind::Rain, view, window, in, camera);
}

void CWeatherParticles::DrawSnow(int view, const STerrainWindow& window, const SWeatherPassInput& in,
                                 const ISceneCamera& camera)
{
    Pass(EKind::Snow, view, window, in, camera);
}

// Moves and draws the particles of one view. Each tile gains at most one particle per pass until
// it has as many as its clouds ask for, so weather builds up gradually. Without animate nothing is
// spawned, moved or removed, and the existing particles are drawn where they stand. Rain and snow
// use the same records of the view.
void CWeatherParticles::Pass(EKind kind, int view, const STerrainWindow& window, const SWeatherPassInput& in,
                             const ISceneCamera& camera)
{
    if (view < 0 || view >= kViews || in.clouds == nullptr || in.ground == nullptr)
        return;
    const int32_t X0 = window.X0, Y0 = window.Y0, X1 = window.X1, Y1 = window.Y1;
    if (TileCount(X0, Y0, X1, Y1) == 0)
        return;
    UpdateCache(view, window);
    SViewCache& c = m_views[view];
    if (c.x0 != X0 || c.y0 != Y0 || c.x1 != X1 || c.y1 != Y1)
        return; // a window the records cannot serve
    const SRendererTable& table = RendererTable();
    if (table.EnableTexturing != nullptr)
        table.EnableTexturing(0);
    if (table.SetBlendAlpha != nullptr)
        table.SetBlendAlpha();

    // Frames come at the measured rate; a rate below one frame a second (or none measured) is
    // taken as one, so that a stalled frame does not throw every particle out of the window.
    const float fps = in.framesPerSecond >= 1.0f ? in.framesPerSecond : 1.0f;
    // The step relative to 20 frames a second: 1 at 20, 1/3 at 60 and 20 at the lower limit of 1.
    // Scaling by it keeps speeds the same per second, so the slowest rain falls 0.3 * 20 = 6 tiles
    // a second at any rate from 1 up.
    const float m = 1.0f / (fps * 0.05f);
    const float dx = float(in.windX) * m * 0.025f, dy = float(in.windY) * m * 0.025f;
    const bool rain = kind == EKind::Rain;
    const float baseFall = (rain ? -0.3f : -0.05f) * m;
    // Dividing by the step cancels the step inside dx, dy and fall, so streaks have the same
    // length at every frame rate.
    const float length = in.rainLength / m;
    const SColor4 start = ScaledColor(in.color, in.colorScale, true);
    const SColor4 end = ScaledColor(in.endColor, in.colorScale, false);
    // Camera height in thousandths of a tile: 12.5 gives 12500 and start heights from 0 to 12.499.
    // The spawn test below requires it to be positive, which also prevents a modulo by zero.
    const int32_t spawnLimit = int32_t(in.eyeZ * 1000.0f);
    CRenderRandom& random = RenderRandom();
    const auto drawTriangle = table.DrawTriangleRGBA;
    const int32_t width = X1 - X0;

    for (int32_t x = X0; x < X1; ++x) {
        for (int32_t y = Y0; y < Y1; ++y) {
            SWeatherTile& r = c.records[c.index[size_t(y - Y0) * size_t(width) + size_t(x - X0)]];
            // One cloud cell covers 4 x 4 tiles in a 64 x 64 grid, and the mask wraps coordinates
            // into it: tile (130, 9) reads cell 2 * 64 + 32 = 160.
            const int32_t cell = ((y >> 2) & 63) * 64 + ((x >> 2) & 63);
            // Cloud value 255 asks for kMaxWanted particles and 0 for none, with fractions cut
            // off.
            const int32_t wanted = int32_t(in.clouds[cell]) * kMaxWanted / 255;
            if (in.animate && r.count < wanted && spawnLimit > 0) {
                float* p = r.particles[r.count++];
                p[2] = float(random.Next() % spawnLimit) * 0.001f;
                p[1] = float(y) + RandomFraction64();
                p[0] = float(x) + RandomFraction64();
            }
            // The loop header has no increment because a removal puts another particle into the
            // same slot, which must then be handled too.
            for (int32_t i = 0; i < r.count;) {
                float* p = r.particles[i];
                // Eight speeds by slot, from 1.0 to 1.56 times the base, keep particles from
                // falling in step; slot 3 gets 1.24.
                const float fall = (1.0f + 0.08f * float(i % 8)) * baseFall;
                if (in.animate) {
                    p[0] += dx;
                    p[1] += dy;
                    p[2] += fall;
                    // Tested against the whole window rather than the tile, so wind may carry a
                    // particle over neighbouring tiles while it stays in its first tile's record.
                    const bool alive = p[0] >= float(X0) && p[0] <= float(X1) && p[1] >= float(Y0) &&
                                       p[1] <= float(Y1) && AboveGround(in.ground, p[0], p[1], p[2]);
                    if (!alive) {
                        // Surplus particles are removed only when they die, so thinning clouds let
                        // the weather fade instead of cutting it off. If the dying one is itself
                        // the last, it is copied onto itself and the loop ends.
                        if (r.count > wanted) {
                            // The last particle takes this place and is handled in its turn here.
                            const float* last = r.particles[--r.count];
                            p[0] = last[0];
                            p[1] = last[1];
                            p[2] = last[2];
                            continue;
                        }
                        // A reborn particle returns above its record's own tile at a height of 0
                        // to 31.999, whatever the camera height.
                        p[2] = float(random.Next() % 32000) * 0.001f;
                        p[1] = float(r.tileY) + RandomFraction64();
                        p[0] = float(r.tileX) + RandomFraction64();
                    }
                }
                // Advanced before the visibility test, whose continue would otherwise repeat the
                // same particle forever.
                ++i;
                const SScenePoint P = camera.ProjectScreen(p[0], p[1], p[2]);
                // Written as a negated range test so that a projection giving NaN is skipped as
                // well.
                if (!(P.depth > 0.0f && P.depth < 1.0f && P.x >= 0.0f && P.x < in.screenWidth && P.y >= 0.0f &&
                      P.y < in.screenHeight) ||
                    drawTriangle == nullptr)
                    continue;
                const SScreenPoint a{P.x, P.y, P.depth};
                if (rain) {
                    // The tail lies against the direction of movement; fall is negative, so
                    // subtracting it puts the tail above the drop.
                    const SScenePoint Q =
                        camera.ProjectScreen(p[0] - dx * length, p[1] - dy * length, p[2] - fall * length);
                    const SScreenPoint b{P.x + 1.0f, P.y, P.depth};
                    const SScreenPoint q{Q.x, Q.y, Q.depth};
                    drawTriangle(&a, &start, 0, 0, &b, &start, 0, 0, &q, &end, 0, 0);
                } else {
                    const SScenePoint R = camera.ProjectScreen(p[0], p[1], p[2] + 0.05f);
                    const float ex = std::fabs(R.x - P.x), ey = std::fabs(R.y - P.y);
                    // The flake's size in pixels follows the projected length of 0.05 tile, kept
                    // between 2 and 6: offsets of 1 and 4 give 4.5, while distant flakes stay at
                    // 2.
                    const float f = std::clamp(std::max(ex, ey) + std::min(ex, ey) / 2.0f, 2.0f, 6.0f);
                    const SScreenPoint b{P.x + f, P.y, P.depth};
                    const SScreenPoint d{P.x, P.y + f, P.depth};
                    drawTriangle(&a, &start, 0, 0, &b, &end, 0, 0, &d, &end, 0, 0);
                }
            }
        }
    }
    if (table.SetBlendOff != nullptr)
        table.SetBlendOff();
}

// The pointer is valid only until the view's cache next grows, because resizing may move the
// records.
const SWeatherTile* CWeatherParticles::TileRecord(int view, int x, int y) const
{
    if (view < 0 || view >= kViews)
        return nullptr;
    const SViewCache& c = m_views[view];
    if (!Inside(x, y, c.x0, c.y0, c.x1, c.y1))
        return nullptr;
    return &c.records[c.index[size_t(y - c.y0) * size_t(c.x1 - c.x0) + size_t(x - c.x0)]];
}

// view must lie within 0 to kViews - 1. Free records are skipped, so the sum covers only those
// assigned to a tile.
int64_t CWeatherParticles::ParticleCount(int view) const
{
    int64_t total = 0;
    for (const SWeatherTile& r : m_views[view].records)
        if (!r.IsFree())
            total += r.count;
    return total;
}

// Created on the first call and shared by all callers, so the particles of each view persist from
// frame to frame.
CWeatherParticles& WeatherParticles()
{
    static CWeatherParticles particles;
    return particles;
}

// Gathers world, camera and day light values into one input and runs the passes that are both
// switched on in the settings and active in the world. The shared input is filled once; only the
// two colours change between rain and snow.
void DrawWeatherPasses(CTerrainScene& scene, int view, bool animate, float screenWidth, float screenHeight)
{
    STerrainWorld world;
    if (!scene.IsTerrainReady() || !scene.Host().GetWorld(&world))
        return;
    const bool rain = scene.settings.rain != 0 && world.raining;
    const bool snow = scene.settings.snow != 0 && world.snowing;
    if (!rain && !snow)
        return;
    ISceneCamera& camera = scene.Host().Camera();
    SWeatherPassInput in;
    in.clouds = world.clouds;
    in.ground = world.ground;
    in.windX = world.windX;
    in.windY = world.windY;
    in.framesPerSecond = CurrentFps();
    float eyeX = 0, eyeY = 0;
    camera.GetEye(&eyeX, &eyeY, &in.eyeZ);
    in.animate = animate;
    in.colorScale = RenderState().colorScale;
    in.rainLength = scene.settings.rainLength;
    in.screenWidth = screenWidth;
    in.screenHeight = screenHeight;
    const SDayLight& day = DayCycle().current;
    const STerrainWindow& window = scene.Frame().window;
    if (rain) {
        in.color = day.rainDrop;
        in.endColor = day.rainDropEnd;
        WeatherParticles().DrawRain(view, window, in, camera);
    }
    if (snow) {
        in.color = day.snowflake;
        in.endColor = day.snowflakeEnd;
        WeatherParticles().DrawSnow(view, window, in, camera);
    }
}
