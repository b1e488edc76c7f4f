/*
 * Turns a requested target, distance and angles into a stored camera state that drawing can read
 * directly. Set is the centre: it fills in kept values, lets a followed object replace the target,
 * clamps, stores the angles with their sines, smooths the ground height and lowers the view angle
 * where terrain blocks the sight line. The order matters, since later stages read fields that
 * earlier ones stored. StartSmoothMove prepares per-tick steps, and SmoothStep applies one and
 * ends in Set, so gradual moves obey the same limits.
 */
#include "render/camera/camera.h"

#include "core/text/format.h"
#include "objects/map_object.h"
#include "render/camera/views.h"

#include <cmath>
#include <cstdio>

namespace {

// Bits of the object flag word that the follow test reads.
constexpr uint32_t kFollowAlive = 1u << 1;
constexpr uint32_t kFollowPlaced = 1u << 2;
constexpr uint32_t kFollowKeep = 1u << 17;          // keep the reference while the object is hidden
constexpr uint32_t kFollowKind = 0x20101;           // class kind that may be followed unplaced
constexpr float kDirectionToRadians = 0.024543673f; // 2 pi / 256
constexpr float kClearanceStep = 0.00017453279f;    // 0.01 degree
constexpr float kNoBound = 1000000.0f;

// A bound of 0 becomes 1000000, so the fmin in Set then picks the tile rectangle's own limit.
float Bound(int32_t value) { return value == 0 ? kNoBound : static_cast<float>(value); }

} // namespace

// The factor is 256 / (2 pi), and the mask folds negative angles too: -0.5 gives -20.37, truncated
// to -20, which becomes 236.
int32_t ByteAngle(float radians) { return static_cast<int32_t>(radians * 40.7437f) & 0xFF; }

float WrapCameraAngle(float a)
{
    if (!std::isfinite(a))
        return 0.0f;
    // For a huge float, subtracting one turn may not change the value at all, so the loops below
    // would never end without this reduction.
    if (a > 16.0f * kCameraTurn || a < -16.0f * kCameraTurn)
        a = std::fmod(a, kCameraTurn);
    // A value of exactly kCameraTurn is left as it is; StartSmoothMove folds that case to 0
    // itself.
    while (a > kCameraTurn)
        a -= kCameraTurn;
    while (a < 0.0f)
        a += kCameraTurn;
    return a;
}

void CCamera::StoreAlpha(float a)
{
    cosAlpha = cosAlpha2 = std::cos(a);
    sinAlpha = std::sin(a);
    minusSinAlpha = -sinAlpha;
    alpha = a;
    alphaByte = ByteAngle(a);
}

// Writes viewAngleInUse but not viewAngle, which Set and ClearTerrain store themselves, Set only
// when the camera has a world.
void CCamera::StoreViewAngle(float v)
{
    cosView = cosView2 = std::cos(v);
    sinView = std::sin(v);
    minusSinView = -sinView;
    viewAngleInUse = v;
    viewAngleByte = ByteAngle(v);
}

float CCamera::SampleGroundHeight(const SCameraWorld& world, float px, float py) const
{
    const int ix = static_cast<int>(px);
    const int iy = static_cast<int>(py);
    const float fx = px - static_cast<float>(ix);
    const float fy = py - static_cast<float>(iy);
    const STileRect& r = world.rect;
    auto tile = [&](int cx, int cy) -> int {
        if (tunnelView)
            return 2048;
        const int i = (cy & 0xFF) * 256 + (cx & 0xFF);
        const int water = world.waterLevels != nullptr ? (world.waterLevels[i] & 0x1FFF) : 0;
        const int ground = world.groundHeights != nullptr ? world.groundHeights[i] : 0;
        return water > ground ? water : ground;
    };
    auto cell = [&](int cx, int cy) -> int {
        int sum = 0;
        for (int ty = cy - 2; ty <= cy + 2; ++ty)
            for (int tx = cx - 2; tx <= cx + 2; ++tx)
                if (tx >= r.left && tx < r.right && ty >= r.top && ty < r.bottom)
                    sum += tile(tx, ty);
        const int own = (cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom) ? tile(cx, cy) : 0;
        // A cell is the larger of its own height and the mean of its 5 x 5 block: one tile of 2500
        // on zero ground keeps 2500, and tiles up to two away get 100. Tiles outside the rectangle
        // add 0, but the divisor stays 25.
        return own > sum / 25 ? own : sum / 25;
    };
    const float c00 = static_cast<float>(cell(ix, iy));
    const float c10 = static_cast<float>(cell(ix + 1, iy));
    const float c01 = static_cast<float>(cell(ix, iy + 1));
    const float c11 = static_cast<float>(cell(ix + 1, iy + 1));
    const float a = c00 + (c10 - c00) * fx;
    const float b = c01 + (c11 - c01) * fx;
    return (a + (b - a) * fy) / 256.0f;
}

// Set calls this only while follow is set, and before its clamps, so an object near the map edge
// cannot pull the target past the limits. The outputs stay untouched when the object fails the
// test.
void CCamera::FollowObject(CCameraSystem& system, float* px, float* py, float* pa)
{
    CGameObject* object = follow.Get();
    const uint32_t flags = object->GetFlags();
    const bool kind = (flags & kFollowPlaced) != 0 || (object->GetClassId() & kFollowKind) == kFollowKind;
    auto* mapObject = dynamic_cast<CMapObject*>(object);
    const bool followable = (flags & kFollowAlive) != 0 && kind && mapObject != nullptr &&
                            mapObject->IsSeenBy(system.Host().LocalVisibilityMask()) != 0;
    if (followable) {
        *px = static_cast<float>(object->GetPosition().x) / 256.0f;
        *py = static_cast<float>(object->GetPosition().y) / 256.0f;
        if (followAlpha)
            *pa = static_cast<float>(object->GetDirection().heading) * kDirectionToRadians;
    } else if ((flags & kFollowKeep) == 0) {
        follow = TRefPtr<CGameObject>();
    }
}

// Reads the position, distance, angles and ground height that Set has just stored. A smaller view
// angle lifts the eye and draws it in over the target, so the sight line rises out of the terrain.
void CCamera::ClearTerrain(const SCameraWorld& world, const SCameraSettings& s, float v)
{
    const float lower = s.limitedView ? s.viewAngleMin : 0.0f;
    const STileRect& r = world.rect;
    // Tests points at 0.69, 0.79 and 0.89 of the way from target to eye. A distance of 0 gives no
    // pass, so t / distance never divides by zero.
    for (float t = 0.69f * distance; t < 0.95f * distance; t += 0.1f * distance) {
        for (;;) {
            const float px = x - t * sinView * sinAlpha;
            const float py = y + t * sinView * cosAlpha;
            const float height = groundHeight + t * cosView;
            const int tx = static_cast<int>(px);
            const int ty = static_cast<int>(py);
            if (tx < r.left + 1 || tx > r.right - 2 || ty < r.top + 1 || ty > r.bottom - 2)
                break;
            if (!(height < SampleGroundHeight(world, px, py) + t / distance))
                break;
            v -= kClearanceStep;
            const bool atBound = v < lower;
            if (atBound)
                v = lower;
            // Stored at once, because the next pass recomputes the point from the new sine and
            // cosine.
            StoreViewAngle(v);
            viewAngle = v;
            if (atBound)
                break;
        }
    }
}

void CCamera::Set(CCameraSystem& system, float nx, float ny, float nd, float na, float nv, int force)
{
    if (force == 0 && smoothing)
        return;
    const SCameraSettings& s = system.settings;

    // A negative value keeps the camera's own; so does a value that is no number at all, as
    // camera records come from saved games and archives.
    auto keep = [](float value, float own) { return (value < 0.0f || !std::isfinite(value)) ? own : value; };
    nx = keep(nx, x);
    ny = keep(ny, y);
    na = keep(na, alpha);
    nv = keep(nv, viewAngle);
    nd = keep(nd, distance);

    const float zoomTop = system.ZoomTop();
    // Auto zoom replaces the distance passed in. With the default limits and a zoomTop of 30, nv
    // 0.67 gives 7 + 23 * 0.33 / 0.66 = 18.5. The inequality test keeps the divisor from being 0.
    if (s.viewAngleAuto != 0 && s.viewAngleMax != s.viewAngleMin)
        nd = s.zoomMin + (zoomTop - s.zoomMin) * (s.viewAngleMax - nv) / (s.viewAngleMax - s.viewAngleMin);

    if (s.displayLookAt != 0 && !system.cameras.empty() && this == &system.cameras[0]) {
        char line[160];
        std::snprintf(line, sizeof line, "X=%d, Y=%d, Distance=%d, AlphaAngle=%d, ViewAngle=%d          ",
                      static_cast<int>(nx), static_cast<int>(ny), static_cast<int>(nd),
                      static_cast<int>(na * 128.0f / 3.14159265f), static_cast<int>(nv * 128.0f / 3.14159265f));
        system.Host().PrintAt(3, 10, line);
    }

    SCameraWorld world;
    // Without a world nothing is followed or clamped, ground stays 0 and viewAngle keeps its old
    // value.
    const bool hasWorld = worldIndex >= 0 && system.Host().GetWorld(worldIndex, &world);
    float ground = 0.0f;
    if (hasWorld) {
        if (follow)
            FollowObject(system, &nx, &ny, &na);
        // Limits of the target.
        const float m = s.margin != 0 ? static_cast<float>(world.border) : 0.0f;
        const STileRect& w = world.rect;
        // A rectangle from 0 to 128 with a border of 8 and no area lets x run from 9 to 118.
        // Taking 2 off the right keeps the sampler's tile ix + 1 inside the rectangle.
        float xMin = std::fmax(static_cast<float>(world.area.left), w.left + m + 1.0f);
        float xMax = std::fmin(Bound(world.area.right), w.right - 2.0f - m);
        float yMin = std::fmax(static_cast<float>(world.area.top), w.top + m + 1.0f);
        float yMax = std::fmin(Bound(world.area.bottom), w.bottom - 2.0f - m);
        // Limits that cross collapse to their midpoint: 20 and 10 both become 15.
        if (xMax < xMin)
            xMin = xMax = (xMin + xMax) / 2.0f;
        if (yMax < yMin)
            yMin = yMax = (yMin + yMax) / 2.0f;
        if (nx < xMin)
            nx = xMin;
        if (nx > xMax)
            nx = xMax;
        if (ny < yMin)
            ny = yMin;
        if (ny > yMax)
            ny = yMax;
        // View angle, distance, alpha.
        if (s.limitedView) {
            if (nv > s.viewAngleMax)
                nv = s.viewAngleMax;
            if (nv < s.viewAngleMin)
                nv = s.viewAngleMin;
        } else {
            if (nv > kUnlimitedViewAngle)
                nv = kUnlimitedViewAngle;
            if (nv < 0.0f)
                nv = 0.0f;
        }
        if (nd > zoomTop)
            nd = zoomTop;
        if (nd < s.zoomMin)
            nd = s.zoomMin;
        na = WrapCameraAngle(na);
        ground = SampleGroundHeight(world, nx, ny);
    }

    StoreAlpha(na);
    StoreViewAngle(nv);
    distance = nd;
    if (snapHeight) {
        groundHeight = ground;
        snapHeight = 0;
    }
    // The height jumps when the eye would stand less than zoomMin above the ground. At distance
    // 10, angle 1.0 and groundHeight 8 the eye is at 13.4; ground at 12 asks for 19, so
    // groundHeight becomes 12 at once.
    if (ground + s.zoomMin > cosView * nd + groundHeight)
        groundHeight = ground;

    // Height smoothing: the previous velocity is damped, not accumulated.
    const float gap = ground - groundHeight;
    const float dir = gap > 0.3f ? 1.0f : (gap < -0.3f ? -1.0f : 0.0f);
    // With the default values an open gap gives 0.07, 0.056, 0.0588 and settles near 0.058 tile,
    // whatever its size. This is per call of Set, so more calls move the height faster.
    heightVelocity = dir * s.forceH - s.frictionH * heightVelocity;
    if (std::fabs(heightVelocity) < s.frictionH * 0.01f)
        heightVelocity = 0.0f;
    groundHeight += heightVelocity;
    if (heightOverride >= 0.0f)
        groundHeight = heightOverride;

    x = nx;
    y = ny;
    eyeDistance = nd + groundHeight / cosView;
    if (hasWorld) {
        viewAngle = nv;
        ClearTerrain(world, s, nv);
    }
    // The origin is the negated map point where the sight line reaches height 0. BuildViewMatrix
    // adds it, which centres that point in the view.
    const float k = -groundHeight * std::tan(viewAngleInUse);
    viewOriginX = k * sinAlpha - x;
    viewOriginY = -k * cosAlpha - y;
}

void CCamera::StartSmoothMove(int steps, float nx, float ny, float nd, float na, float nv, int turnPositive,
                              CCameraSystem& system)
{
    auto keep = [](float value, float own) { return (value < 0.0f || !std::isfinite(value)) ? own : value; };
    nx = keep(nx, x);
    ny = keep(ny, y);
    nd = keep(nd, distance);
    na = keep(na, alpha);
    nv = keep(nv, viewAngleInUse);
    na = WrapCameraAngle(na);
    if (na >= kCameraTurn)
        na -= kCameraTurn;
    if (steps < 1) {
        // Fewer than one step is no move at all over time: the camera goes there now and is
        // free again, so that later moves are not ignored.
        smoothing = 0;
        stepsLeft = 0;
        targetX = nx, targetY = ny, targetDistance = nd, targetAlpha = na, targetViewAngle = nv;
        stepX = stepY = stepDistance = stepAlpha = stepViewAngle = 0.0f;
        Set(system, nx, ny, nd, na, nv, 1);
        return;
    }
    const float n = static_cast<float>(steps);
    stepsLeft = steps;
    targetX = nx;
    targetY = ny;
    targetDistance = nd;
    targetAlpha = na;
    targetViewAngle = nv;
    stepX = (nx - x) / n;
    stepY = (ny - y) / n;
    stepDistance = (nd - distance) / n;
    stepViewAngle = (nv - viewAngleInUse) / n;
    // From 6.0 up to 0.5, d is -5.5 + 6.28318 = 0.78318; downwards it stays -5.5.
    float d = na - alpha;
    if (turnPositive) {
        if (d < 0.0f)
            d += kCameraTurn;
    } else if (d > 0.0f) {
        d -= kCameraTurn;
    }
    stepAlpha = d / n;
    smoothing = 1;
}

void CCamera::SmoothStep(CCameraSystem& system)
{
    if (!smoothing || stepsLeft < 1)
        return;
    --stepsLeft;
    bool done = true;
    auto advance = [&done](float& value, float step, float target) {
        const float n = value + step;
        // A step that brings the value no closer is replaced by the target: from 9.2 with step 1
        // and target 10 it goes to 10.2, then to 10.
        value = std::fabs(n - target) < std::fabs(value - target) ? n : target;
        if (!(std::fabs(value - target) < 0.0001f))
            done = false;
    };
    advance(x, stepX, targetX);
    advance(y, stepY, targetY);
    advance(distance, stepDistance, targetDistance);
    const float n = alpha + stepAlpha;
    // Alpha needs a crossing test, as a turn may first move away from the target number: from 6.0
    // to 0.5 in steps of 0.39159 it reaches 6.39159, which Set wraps to 0.10841 in a world.
    if ((n >= targetAlpha && alpha <= targetAlpha && stepAlpha >= 0.0f) ||
        (n <= targetAlpha && alpha >= targetAlpha && stepAlpha <= 0.0f))
        alpha = targetAlpha;
    else
        alpha = n;
    if (!(std::fabs(alpha - targetAlpha) < 0.0001f))
        done = false;
    advance(viewAngle, stepViewAngle, targetViewAngle);
    if (done)
        smoothing = 0;
    // Set keeps the values advanced above and refreshes what derives from them. It needs force,
    // because smoothing may still be set.
    Set(system, -1, -1, -1, -1, -1, 1);
}

void CCamera::GetEyePosition(float* outX, float* outY, float* outZ) const
{
    *outX = x - sinAlpha * sinView * distance;
    *outY = y + cosAlpha * sinView * distance;
    *outZ = groundHeight + cosView * distance;
}
