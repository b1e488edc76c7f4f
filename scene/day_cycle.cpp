/*
 * Turns the time of day into light, fog, weather colours and a sun direction. A day has 512 phases
 * and eight keys, 64 phases apart; Update blends the two keys around the current phase into the
 * current values, and ApplyTo copies the light values to the render state. UpdateDayCycle runs
 * both in that order with input from the game record, camera and host. The default setters fill
 * the keys, which must hold values before Update can give a meaningful result.
 */
#include "scene/day_cycle.h"

#include "core/app/service_seam.h"
#include "core/containers/tables.h"
#include "render/camera/views.h"
#include "world/game/game_record.h"

#include <cmath>

namespace {

// The sun turns once a day: 2 pi / 512 per phase; the direction byte is 256 steps per turn.
constexpr float kRadiansPerPhase = 0.0122718f;
constexpr float kStepsPerRadian = 40.743698f;
// Copied as it stands, with a length of about 1.97, whereas the sun computed in Update has length
// 1.
constexpr float kTunnelSun[3] = {0.707f, 0.707f, 1.7f};

SColor3 Grey(float v) { return {v, v, v}; }
SColor4 Grey4(float v, float alpha) { return {v, v, v, alpha}; }

float Lerp(float a, float b, float t) { return a + t * (b - a); }
SColor3 Lerp(const SColor3& a, const SColor3& b, float t)
{
    return {Lerp(a.red, b.red, t), Lerp(a.green, b.green, t), Lerp(a.blue, b.blue, t)};
}
SColor4 Lerp(const SColor4& a, const SColor4& b, float t)
{
    return {Lerp(a.red, b.red, t), Lerp(a.green, b.green, t), Lerp(a.blue, b.blue, t), Lerp(a.alpha, b.alpha, t)};
}

IDayCycleHost& NoHost()
{
    static IDayCycleHost host;
    return host;
}

} // namespace

CDayCycle::CDayCycle() : m_host(&NoHost()) { SetPanelLightDefaults(); }

// Null selects the shared default host, so m_host always points at an object and Update calls it
// without a test. The pointer is kept but not owned.
void CDayCycle::SetHost(IDayCycleHost* host) { m_host = host != nullptr ? host : &NoHost(); }

// Key k lies at phase k * 64. Two equal neighbours hold a value steady and two different ones
// blend: diffuse stays at 0.05 from phase 0 to 64, then rises to 0.25 at 128. The panel light keys
// are not touched.
void CDayCycle::SetTerrainDefaults()
{
    const float diffuse[6] = {0.05f, 0.05f, 0.25f, 0.25f, 0.35f, 0.35f};
    const float ambient[4] = {0.25f, 0.25f, 0.4f, 0.4f};
    const float fog[6] = {0, 0, 0.5f, 0.5f, 0.7f, 0.7f};
    const float a[8] = {2, 2, 4, 4, 4, 4, 2, 2};
    const float b[8] = {1, 1, 1.3f, 1.3f, 1, 1, 1, 1};
    const float c[8] = {0, 0, 0, 0, -100, -100, 0, 0};
    const float grey[8] = {0.5f, 0.5f, 0.8f, 0.8f, 1.0f, 1.0f, 0.8f, 0.8f};
    const float rainAlpha[8] = {48, 48, 48, 48, 56, 56, 48, 48};
    for (int k = 0; k < kDayKeys; ++k) {
        keys.diffuse[k] = k < 6 ? Grey(diffuse[k]) : SColor3{0.3f, 0.2f, 0.15f};
        keys.ambient[k] = k < 4 ? Grey(ambient[k]) : k < 6 ? SColor3{0.75f, 0.75f, 0.6f} : SColor3{0.65f, 0.4f, 0.35f};
        keys.fogColor[k] = k < 6 ? Grey(fog[k]) : SColor3{0.6f, 0.4f, 0.3f};
        keys.fogA[k] = a[k];
        keys.fogB[k] = b[k];
        keys.fogC[k] = c[k];
        // The grey runs from 0 to 1 but the alpha up to 255. The end colours repeat the grey with
        // alpha 0.
        keys.rainDrop[k] = Grey4(grey[k], rainAlpha[k]);
        keys.rainDropEnd[k] = Grey4(grey[k], 0);
        keys.snowflake[k] = Grey4(grey[k], 255);
        keys.snowflakeEnd[k] = Grey4(grey[k], 0);
    }
    sunLightAngle = 35;
    current.fogColor = {};
}

// Fills six keys and clears the rest, so with these values the light fades from key 5 at phase 320
// to zero at 384. The first six keys keep the rainDropEnd and snowflakeEnd they had.
void CDayCycle::SetRendererStartDefaults()
{
    const float diffuse[5] = {0.05f, 0.05f, 0.25f, 0.35f, 0.35f};
    const float fog[5] = {0, 0, 0.5f, 0.7f, 0.7f};
    const float a[6] = {2, 2, 4, 4, 4, 2};
    const float b[6] = {1, 1, 1.3f, 1, 1, 1};
    const float c[6] = {0, 0, 0, -100, -100, 0};
    const float grey[6] = {0.5f, 0.5f, 0.8f, 1.0f, 1.0f, 0.8f};
    const float rainAlpha[6] = {48, 48, 48, 56, 56, 48};
    for (int k = 0; k < kDayKeys; ++k) {
        if (k >= 6) {
            keys.diffuse[k] = keys.ambient[k] = keys.fogColor[k] = {};
            keys.fogA[k] = keys.fogB[k] = keys.fogC[k] = 0;
            keys.rainDrop[k] = keys.snowflake[k] = keys.rainDropEnd[k] = keys.snowflakeEnd[k] = {};
            continue;
        }
        keys.diffuse[k] = k < 5 ? Grey(diffuse[k]) : SColor3{0.3f, 0.2f, 0.15f};
        keys.ambient[k] = k < 2    ? Grey(0.25f)
                          : k == 2 ? Grey(0.4f)
                          : k < 5  ? SColor3{0.75f, 0.75f, 0.6f}
                                   : SColor3{0.65f, 0.4f, 0.35f};
        keys.fogColor[k] = k < 5 ? Grey(fog[k]) : SColor3{0.6f, 0.4f, 0.3f};
        keys.fogA[k] = a[k];
        keys.fogB[k] = b[k];
        keys.fogC[k] = c[k];
        keys.rainDrop[k] = Grey4(grey[k], rainAlpha[k]);
        keys.snowflake[k] = Grey4(grey[k], 255);
    }
    sunLightAngle = 35;
    current.fogColor = {};
    current.water = current.underwater = {};
    // Gives the sun a direction before the first Update computes one.
    current.sun[0] = kTunnelSun[0];
    current.sun[1] = kTunnelSun[1];
    current.sun[2] = kTunnelSun[2];
}

void CDayCycle::SetPanelLightDefaults()
{
    for (int k = 0; k < kDayKeys; ++k) {
        // The first two lights start black at the origin; the third is white and has no position.
        keys.panelColor[0][k] = keys.panelColor[1][k] = {};
        keys.panelPosition[0][k] = keys.panelPosition[1][k] = {};
        keys.panelColor[2][k] = Grey(1.0f);
    }
}

void CDayCycle::Update(const SDayCycleInput& input)
{
    // A day is 16384 game ticks, or 512 frames with the speedy clock. The product comes before the
    // division to keep the fraction: tick 5120 gives phase 160, which is key 2 blended halfway (32
    // / 64) to key 3.
    const int32_t phase = speedyClock != 0 ? static_cast<int32_t>(input.frameCounter & 511)
                                           : static_cast<int32_t>((input.gameTick & 16383) * 512 / 16384);
    const int i = phase / 64;
    // Wraps, so the last key blends back into key 0 and the day has no jump at its end.
    const int next = (i + 1) & 7;
    const float t = static_cast<float>(phase % 64) / 64.0f;
    SDayLight& d = current;
    d.dayPhase = phase;
    d.diffuse = d.diffuseWork = Lerp(keys.diffuse[i], keys.diffuse[next], t);
    d.ambient = Lerp(keys.ambient[i], keys.ambient[next], t);
    d.rainDrop = Lerp(keys.rainDrop[i], keys.rainDrop[next], t);
    d.rainDropEnd = Lerp(keys.rainDropEnd[i], keys.rainDropEnd[next], t);
    d.snowflake = Lerp(keys.snowflake[i], keys.snowflake[next], t);
    d.snowflakeEnd = Lerp(keys.snowflakeEnd[i], keys.snowflakeEnd[next], t);
    d.fogColor = Lerp(keys.fogColor[i], keys.fogColor[next], t);
    for (int light = 0; light < 3; ++light)
        d.panelColor[light] = Lerp(keys.panelColor[light][i], keys.panelColor[light][next], t);
    // Positions are stored as colours, with x, y and z in red, green and blue, so the same blend
    // serves both.
    for (int light = 0; light < 2; ++light)
        d.panelPosition[light] = Lerp(keys.panelPosition[light][i], keys.panelPosition[light][next], t);
    d.fogA = Lerp(keys.fogA[i], keys.fogA[next], t);
    d.fogB = Lerp(keys.fogB[i], keys.fogB[next], t);
    d.fogC = Lerp(keys.fogC[i], keys.fogC[next], t);
    d.water = d.underwater = Grey(bedBright != 0 ? 1.0f : 0.0f);

    const float angle = static_cast<float>(phase) * kRadiansPerPhase;
    const float s = std::sin(angle);
    // sunLightAngle indexes a table of 256 steps and scales the second axis of the sun's path. The
    // mask keeps any angle inside the table.
    const float c = -std::cos(angle) * SinTable[static_cast<size_t>(sunLightAngle) & 255];
    const float flat = s * s + c * c;
    // Rounding can push flat just over 1, where the square root would give NaN; z is then 0.
    const float z = flat < 1.0f ? std::sqrt(1.0f - flat) : 0.0f;
    // z is 1 where s and c are both 0, so the length is never 0.
    const float length = std::sqrt(flat + z * z);
    d.sun[0] = s / length;
    d.sun[1] = c / length;
    d.sun[2] = z / length;
    // Runs from 0 with the sun straight overhead (z = 1) to 1 with the sun on the horizon (z = 0).
    d.shadowStretch = std::sqrt(flat) / (z + 1.0f);
    // The mask wraps negative results into 0 to 255: at phase 128 the sun lies along the first
    // axis, atan2 is about 0, and -64 becomes 192.
    d.sunDirection = (-64 - static_cast<int32_t>(std::atan2(c, s) * kStepsPerRadian)) & 255;

    // Must follow the blend, since it overwrites its results. Shadow stretch, sun direction byte
    // and fog curve keep their time-of-day values.
    if (input.tunnelView) {
        d.fogColor = {};
        d.diffuse = d.diffuseWork = d.water = input.tunnelAmbient;
        d.ambient = d.underwater = {};
        d.sun[0] = kTunnelSun[0];
        d.sun[1] = kTunnelSun[1];
        d.sun[2] = kTunnelSun[2];
    }
    m_host->SetFogCurve(d.fogA, d.fogB, d.fogC);
}

void CDayCycle::ApplyTo(SRenderState& state) const
{
    const SDayLight& d = current;
    SSceneLight& light = state.sceneLight;
    // The names cross here: the day's diffuse colour feeds the constant light and its ambient
    // colour the directional one. Swapping them to match the names would change the lighting.
    light.constant = d.diffuse;
    light.constantCopy = d.diffuseWork;
    light.directional = d.ambient;
    for (int i = 0; i < 3; ++i)
        light.direction[i] = d.sun[i];
    state.underwaterColor = d.water;
    state.underwaterLightColor = d.underwater;
    ApplyPanelLightsTo(state);
}

void CDayCycle::ApplyPanelLightsTo(SRenderState& state) const
{
    const SDayLight& d = current;
    SRectLights& panel = state.rectLights;
    for (int i = 0; i < 2; ++i) {
        panel.lights[i] = {d.panelPosition[i].red, d.panelPosition[i].green, d.panelPosition[i].blue};
        panel.colors[i] = d.panelColor[i];
    }
    // The third light has a colour only, so it stays outside the loop.
    panel.colors[2] = d.panelColor[2];
}

// Its host is the scene's (BindSceneServices); until the scene binds it the seam below reports it.
CDayCycle& DayCycle()
{
    static CDayCycle cycle;
    return cycle;
}

int LoadEnvironmentLighting(const char* texturePath) { return DayCycle().LoadEnvironmentLighting(texturePath); }
// The renderer's lit rectangles take the new lights at once: outside a game no world frame
// updates the day cycle, and the front end's windows are drawn in these lights.
int LoadPanelLights(const char* path)
{
    CDayCycle& cycle = DayCycle();
    const int result = cycle.LoadPanelLights(path);
    // Runs whatever the result is, and copies the current values rather than the keys.
    cycle.ApplyPanelLightsTo(RenderState());
    return result;
}

void UpdateDayCycle()
{
    CDayCycle& cycle = DayCycle();
    SDayCycleInput input;
    input.gameTick = GameRecord().tickCount;
    input.frameCounter = static_cast<uint32_t>(RenderState().frameNumber);
    input.tunnelView = Cameras().current.tunnelView != 0;
    // Asked for on every update, though Update uses it only in a tunnel view.
    input.tunnelAmbient = cycle.Host().TunnelAmbient();
    cycle.Update(input);
    cycle.ApplyTo(RenderState());
}

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_dayCycleHostSeam{"IDayCycleHost", [] { return IsRealService(&DayCycle().Host()); }};
} // namespace
