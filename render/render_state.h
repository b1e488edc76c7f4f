#pragma once
// The renderer state shared by the callers of the renderer table and the open renderer: screen
// size and scales set at open, the depth range, gamma, statistics, frame numbers, the model
// transform with its stack, the scene light. Both sides read and write it; main thread only.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/matrix44.h"
#include "render/renderer_table.h"
#include "core/app/renderer_type.h"

// The scene light: direction, the colour multiplied by the directional term max(0, n.L)
// ("Graph.Ambient") and the constant colour ("Graph.Diffuse", two copies).
struct SSceneLight {
    float direction[3];
    SColor3 directional;
    SColor3 constant;
    SColor3 constantCopy;
};

// A light of the lit screen rectangles: position as screen fractions and radius.
struct SRectLight {
    float x, y, radius;
};

struct SRectLights {
    SRectLight lights[4]; // 0, 1 and 3 are point lights; 2 is only a colour (the constant term)
    SColor3 colors[4];

    // The light at a point of the screen (x, y as fractions of its width and height): the
    // constant colour plus each point light's colour by radius^2 / distance^2, each channel
    // clamped to 0..1 (1 where it is not a number).
    void LightAt(float x, float y, float sum[3]) const
    {
        sum[0] = colors[2].red;
        sum[1] = colors[2].green;
        sum[2] = colors[2].blue;
        for (int k : {0, 1, 3}) {
            const SRectLight& light = lights[k];
            const float dx = light.x - x, dy = light.y - y;
            const float intensity = light.radius * light.radius / (dx * dx + dy * dy + 0.0001f);
            sum[0] += colors[k].red * intensity;
            sum[1] += colors[k].green * intensity;
            sum[2] += colors[k].blue * intensity;
        }
        for (int c = 0; c < 3; ++c)
            sum[c] = std::isfinite(sum[c]) ? std::clamp(sum[c], 0.0f, 1.0f) : 1.0f;
    }
};

inline constexpr int kModelTransformStackDepth = 15;

struct SRenderState {
    ERendererType openRendererType = ERendererType::None;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    float screenWidthF = 0;
    float screenHeightF = 0;
    float halfWidth = 0;
    float halfHeight = 0;
    float invHalfWidth = 0;
    float invHalfHeight = 0;
    int32_t fullScreen = 0;
    int32_t rendererOpen = 0;
    // Half the screen width, signed by the renderer's screen y direction (negative: downwards),
    // and half the screen height.
    float projectionScaleX = 0;
    float projectionScaleY = 0;
    float projectionHalfHeight = 0;
    // Set: the interface may switch the depth test off around its backdrops.
    int32_t depthAlwaysAvailable = 1;
    float colorScale = 1;
    float texCoordScale = 1;
    float depthNear = 0;
    float depthFar = 1;
    int32_t gammaSupported = 0;
    float gammaRed = 1;
    float gammaGreen = 1;
    float gammaBlue = 1;
    int32_t trianglesSubmitted = 0;
    int32_t trianglesDrawn = 0;
    int32_t frameNumber = 0;
    // Top-level pixels of the distinct images bound in the current frame.
    int32_t textureMemoryCounter = 0;
    int32_t effectAnimation = 0;
    uint32_t textureFrameSelector = 0;
    float hitTestX = 0;
    float hitTestY = 0;
    int32_t additiveBlendAvailable = 1;
    int32_t multiPassCapable = 0;
    // Bit 0: highest detail level; bit 1: also multi-pass drawing.
    int32_t rendererFeatures = 0;
    SMatrix44 modelTransform;
    SMatrix44 modelTransformStack[kModelTransformStackDepth];
    int32_t modelTransformDepth = 0;
    int32_t modelYaw = 0;
    int32_t modelTilt = 0;
    int32_t modelRotorAngle = 0;
    int32_t meshSnowSelector = 0;
    float meshBrightness = 1;
    // While set, CTexture::Bind does nothing (an animation frame already bound stays).
    int32_t textureBindSuppressed = 0;
    SSceneLight sceneLight{};
    SColor3 underwaterColor{};
    SColor3 underwaterLightColor{};
    SRectLights rectLights{};
};

extern SRenderState g_renderState;
inline SRenderState& RenderState() { return g_renderState; }
