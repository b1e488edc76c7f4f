#pragma once
// What the renderers' mesh transforms share: the projection of a scene point through the current
// camera and view, the scene light turned into a model's own axes, the screen box that clips, the
// terrain light grid and the terrain fog under a point (clamped into the visible window), the
// water depth under a model and the scroll of animated texture coordinates.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/camera/views.h"
#include "render/graphics_settings.h"
#include "render/matrix44.h"
#include "render/mesh_part.h"
#include "render/render_state.h"
#include "render/terrain_window.h"
#include "render/textures/texture.h"
#include "render/triangle_queue.h"
#include "world/tiles/tile_planes.h"

namespace meshtransform {

// Indices into the work floats of a vertex record.
enum : int { kLightRed, kLightGreen, kLightBlue, kShade, kFog };
inline uint32_t Round(float value)
{
    const float r = std::nearbyint(value);
    return r <= 0.0f ? 0u : (r >= 255.0f ? 255u : static_cast<uint32_t>(r));
}

// A float rounded to the nearest whole number, ties to even, as std::nearbyint in the default
// rounding mode but without a library call: below 2^23 in magnitude, adding and taking away 2^23
// leaves the rounded value (the sign of a zero aside); from 2^23 on every float is whole.
inline float NearestWhole(float value)
{
    constexpr float kTwo23 = 8388608.0f;
    if (!(std::fabs(value) < kTwo23))
        return value;
    return value >= 0.0f ? (value + kTwo23) - kTwo23 : (value - kTwo23) + kTwo23;
}

// floor as rounding x - 0.5 to the nearest (ties to even).
inline int32_t Floor(float value)
{
    const float r = NearestWhole(value - 0.5f);
    return r < -1e9f ? -1000000000 : (r > 1e9f ? 1000000000 : static_cast<int32_t>(r));
}
// The view of the current camera: scene position to view space and screen.
struct SProjector {
    const float (&m)[4][4];
    float focal, centreX, centreY;

    SProjector()
        : m(Cameras().viewMatrix), focal(Cameras().focalScale), centreX(Cameras().currentView.centreX),
          centreY(Cameras().currentView.centreY)
    {
    }

    // Screen x, y and view depth of a scene position.
    void Project(const float w[3], float& x, float& y, float& z) const
    {
        const float X = m[0][0] * w[0] + m[1][0] * w[1] + m[3][0];
        const float Y = m[0][1] * w[0] + m[1][1] * w[1] + m[2][1] * w[2] + m[3][1];
        z = m[0][2] * w[0] + m[1][2] * w[1] + m[2][2] * w[2] + m[3][2];
        x = centreX + X * focal / z;
        y = centreY + Y * focal / z;
    }
};

inline void ToScene(const SMatrix44& t, const float p[3], float w[3])
{
    for (int c = 0; c < 3; ++c)
        w[c] = p[0] * t.m[0][c] + p[1] * t.m[1][c] + p[2] * t.m[2][c] + t.m[3][c];
}

// The scene light's direction in the model's own axes.
inline void ObjectLight(const SMatrix44& t, float lo[3])
{
    const float* l = RenderState().sceneLight.direction;
    for (int r = 0; r < 3; ++r)
        lo[r] = t.m[r][0] * l[0] + t.m[r][1] * l[1] + t.m[r][2] * l[2];
}

inline bool InsideScreen(float x, float y, float z, float nearest)
{
    const SRenderState& rs = RenderState();
    return x >= -200.0f && x <= rs.screenWidthF + 200.0f && y >= -200.0f && y <= rs.screenHeightF + 200.0f &&
           z >= nearest && z <= 1.0f;
}

// The terrain light grid of the frame, read once for all the positions of a part.
struct SLightGrid {
    const STerrainFrame& frame = TerrainFrame();
    // Without a window points are lit plainly.
    const bool plain = frame.window.IsEmpty() || frame.state.GetCount() < frame.window.Count || frame.window.Count == 0;
    const float meshLight = GraphicsVariables().meshLight;

    // The light under a scene point: added red, green, blue, the shade and the fog, blended over
    // the quad by the kind of its first record. The record and its neighbours are clamped into
    // the visible window. Lit plainly: no added light, full shade, no fog.
    void Sample(float wx, float wy, float out[5]) const
    {
        if (plain) {
            out[kLightRed] = out[kLightGreen] = out[kLightBlue] = 0;
            out[kShade] = RenderState().colorScale;
            out[kFog] = 255;
            return;
        }
        const STerrainWindow& window = frame.window;
        const int32_t ix = Floor(wx), iy = Floor(wy);
        const float fx = wx - static_cast<float>(ix), fy = wy - static_cast<float>(iy);
        const int32_t width = window.Width, rows = window.Rows();
        const int32_t column = std::clamp(ix - window.X0, 0, width - 1), row = std::clamp(iy - window.Y0, 0, rows - 1);
        const int32_t nextColumn = std::min(column + 1, width - 1), nextRow = std::min(row + 1, rows - 1);
        const SVertexState& c00 = frame.state[row * width + column];
        const SVertexState& c10 = frame.state[row * width + nextColumn];
        const SVertexState& c01 = frame.state[nextRow * width + column];
        const SVertexState& c11 = frame.state[nextRow * width + nextColumn];
        float w00 = 1, w10 = 0, w01 = 0, w11 = 0;
        switch (c00.quadFlags) {
        case 1:
            w00 = 1 - fy;
            w01 = fy;
            break;
        case 2:
            w00 = 1 - fx;
            w10 = fx;
            break;
        case 3:
            break;
        default:
            w00 = (1 - fx) * (1 - fy);
            w10 = fx * (1 - fy);
            w01 = (1 - fx) * fy;
            w11 = fx * fy;
            break;
        }
        auto blend = [&](float SVertexState::*field) {
            return c00.*field * w00 + c10.*field * w10 + c01.*field * w01 + c11.*field * w11;
        };
        out[kLightRed] = blend(&SVertexState::red) * meshLight;
        out[kLightGreen] = blend(&SVertexState::green) * meshLight;
        out[kLightBlue] = blend(&SVertexState::blue) * meshLight;
        out[kShade] = blend(&SVertexState::brightness);
        out[kFog] = blend(&SVertexState::fog);
    }
};

// The water level under the model's origin, relative to it; -100 (nothing under water) in a
// tunnel view. The map position is clamped onto the 256 x 256 planes.
inline float WaterDepthAtOrigin(const SMatrix44& t)
{
    if (Cameras().current.tunnelView != 0)
        return -100.0f;
    const int32_t x = std::clamp(static_cast<int32_t>(std::clamp(std::nearbyint(t.m[3][0]), -1.0f, 256.0f)), 0, 255);
    const int32_t y = std::clamp(static_cast<int32_t>(std::clamp(std::nearbyint(t.m[3][1]), -1.0f, 256.0f)), 0, 255);
    return static_cast<float>(Planes().waterHeight[TileIndex(x, y)] & kWaterLevelMask) / 256.0f - t.m[3][2];
}

// The u offset of the texture's scrolling animations.
inline float ScrollU(uint32_t flags, bool both)
{
    const SRenderState& rs = RenderState();
    float offset = 0;
    if ((flags & kTextureScroll4) != 0)
        offset += static_cast<float>((rs.effectAnimation >> 3) & 3) * rs.texCoordScale * 0.25f;
    if ((flags & kTextureScroll64) != 0 && (both || (flags & kTextureScroll4) == 0))
        offset += static_cast<float>(rs.effectAnimation & 63) * rs.texCoordScale / 64.0f;
    return offset;
}

// Projects the first n positions of a part's position chain into the vertex clip records: screen
// point, depth, whether it lies outside the screen, and for a lit part the light sample and the
// screen box of the part. The chain was checked when the mesh was read; the step bound only keeps
// a hand-made part from looping.
inline void ProjectPositions(const CMeshPart& part, int32_t n, bool lit, float box[4])
{
    const SMatrix44& t = RenderState().modelTransform;
    const SProjector view;
    const SLightGrid grid;
    CDynArray<SVertexClip>& clips = VertexClips();
    for (int32_t i = 0, steps = 0; i >= 0 && i < n && steps < n; i = part.vertices[i].nextPosition, ++steps) {
        SVertexClip& r = clips[i];
        float w[3];
        ToScene(t, part.vertices[i].position, w);
        view.Project(w, r.screenX, r.screenY, r.depth);
        if (lit) {
            grid.Sample(w[0], w[1], r.work);
            box[0] = std::min(box[0], r.screenX);
            box[1] = std::max(box[1], r.screenX);
            box[2] = std::min(box[2], r.screenY);
            box[3] = std::max(box[3], r.screenY);
        }
        r.clipped = InsideScreen(r.screenX, r.screenY, r.depth, 0.001f) ? 0 : 1;
    }
}

// The terrain's fog under a scene point, the record index clamped as a whole to the records.
inline float SampleFog(float wx, float wy)
{
    const STerrainFrame& frame = TerrainFrame();
    const STerrainWindow& window = frame.window;
    const int32_t records = std::min(window.Count, frame.state.GetCount());
    if (records <= 0 || window.IsEmpty())
        return 255.0f;
    const int32_t ix = Floor(wx), iy = Floor(wy);
    const float fx = wx - static_cast<float>(ix), fy = wy - static_cast<float>(iy);
    const int64_t index = static_cast<int64_t>(iy - window.Y0) * window.Width - window.X0 + ix;
    auto at = [&](int64_t k) { return frame.state[static_cast<int32_t>(std::clamp<int64_t>(k, 0, records - 1))]; };
    const SVertexState& c00 = at(index);
    const float f00 = c00.fog, f10 = at(index + 1).fog, f01 = at(index + window.Width).fog,
                f11 = at(index + window.Width + 1).fog;
    switch (c00.quadFlags) {
    case 1:
        return f00 * (1 - fy) + f01 * fy;
    case 2:
        return f00 * (1 - fx) + f10 * fx;
    case 3:
        return f00;
    default:
        return f00 * (1 - fx) * (1 - fy) + f10 * fx * (1 - fy) + f01 * (1 - fx) * fy + f11 * fx * fy;
    }
}

} // namespace meshtransform
