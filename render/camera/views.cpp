/*
 * Owns the cameras and the views that look through them, and turns input, time and console
 * commands into calls of CCamera::Set. Input changes velocities or calls Set directly,
 * UpdateCameraGlide moves the cameras by elapsed time, and StepCameras advances smooth moves.
 * ActivateView then copies a view and its camera into currentView and current, and the matrix, eye
 * and ear calculations read those copies. Changes to a camera therefore reach them only after the
 * next activation. Most entry points ignore views or cameras that do not exist.
 */
#include "render/camera/views.h"

#include "core/app/service_seam.h"
#include "core/io/saved/object_stream.h"
#include "objects/game_object.h"
#include "platform/cpu/clock.h"
#include "render/render_state.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/object_ref_array.h"

#include <cmath>
#include <cstdio>

CCameraSystem::CCameraSystem(IClock& clock) : m_clock(clock) {}

CCameraSystem& Cameras()
{
    static CCameraSystem system(SystemClock());
    return system;
}

// Backups keep the same length as cameras, so one index is valid in both. Resizing may move the
// cameras, so pointers from ViewCamera must not be held across this call.
void CCameraSystem::SetCameraCount(int count)
{
    if (count < 0)
        count = 0;
    cameras.resize(count);
    backups.resize(count);
}

// Returns null when the view, or the camera it names, does not exist. The camera index is checked
// here on use, as SetViewCameraIndex stores it without an upper bound.
CCamera* CCameraSystem::ViewCamera(int view)
{
    view = ResolveView(view);
    if (view < 0 || view >= ViewCount())
        return nullptr;
    const int index = views[view].cameraIndex;
    return index >= 0 && index < CameraCount() ? &cameras[index] : nullptr;
}

// --- motion ------------------------------------------------------------------------------------

void CCameraSystem::StepCameras()
{
    if (!viewsEnabled)
        return;
    for (CCamera& camera : cameras)
        camera.SmoothStep(*this);
}

void CCameraSystem::UpdateCameraGlide()
{
    if (!viewsEnabled)
        return;
    const uint64_t now = m_clock.NowNs();
    // The first call has no earlier time to measure from, so it gives k = 0 and no pan.
    if (m_lastGlideNs == 0)
        m_lastGlideNs = now;
    // k counts 50 ms periods since the last glide, at most one second's worth.
    float k = static_cast<float>(static_cast<double>(now - m_lastGlideNs) / 1e9 * 20.0);
    // A pause of 100 ms gives k = 2; after a long stall the cap of 20 keeps the camera from
    // leaping.
    if (k > 20.0f)
        k = 20.0f;
    m_lastGlideNs = now;
    for (CCamera& c : cameras) {
        // A running smooth move has priority over panning. Both fields are tested because the
        // steps can run out while smoothing is still set.
        const bool free = !c.smoothing || c.stepsLeft <= 0;
        if (free && (c.panVelocityRight != 0.0f || c.panVelocityDown != 0.0f)) {
            c.Set(*this, c.x + c.cosAlpha * k * c.panVelocityRight, c.y + c.sinAlpha * k * c.panVelocityRight, -1, -1,
                  -1, 1);
            // The second Set starts from the x and y that the first one stored, already clamped.
            c.Set(*this, c.x + c.minusSinAlpha * k * c.panVelocityDown, c.y + c.cosAlpha2 * k * c.panVelocityDown, -1,
                  -1, -1, 1);
        }
        // Runs for resting cameras too: this is what keeps following an object and gliding the
        // ground height when there is no input.
        c.Set(*this, -1, -1, -1, -1, -1, 1);
    }
}

// Changes only the velocities; UpdateCameraGlide does the moving. With the default force and
// friction, steady input of 1 gives 0.12, then 0.192, and approaches 0.3. Velocity decays only in
// these calls, so they must go on with input 0 for a pan to stop.
void CCameraSystem::ApplyCameraForce(int view, float right, float down)
{
    if (view >= ViewCount())
        return;
    CCamera* c = ViewCamera(view);
    if (c == nullptr)
        return;
    auto push = [this](float& velocity, float input) {
        velocity += settings.force * input - settings.friction * velocity;
        if (std::fabs(velocity) < settings.friction * 0.01f)
            velocity = 0.0f;
    };
    push(c->panVelocityRight, right);
    push(c->panVelocityDown, down);
}

// Set limits the result to the zoom range. A sum below 0 counts as "keep", so the distance then
// stays as it was.
void CCameraSystem::ZoomView(int view, float amount)
{
    CCamera* c = viewsEnabled ? ViewCamera(view) : nullptr;
    if (c != nullptr)
        c->Set(*this, -1, -1, c->distance + amount, -1, -1, 1);
}

void CCameraSystem::RotateView(int view, float amount)
{
    CCamera* c = viewsEnabled ? ViewCamera(view) : nullptr;
    if (c == nullptr)
        return;
    c->lastRotateInput = amount * 0.2f;
    // Wrapped first, since Set reads a negative angle as "keep": alpha 0.05 with amount -1 gives
    // -0.03, which becomes 6.25318.
    c->Set(*this, -1, -1, -1, WrapCameraAngle(c->alpha + amount * 0.2f * 0.4f), -1, 1);
}

void CCameraSystem::TiltView(int view, float amount)
{
    CCamera* c = viewsEnabled ? ViewCamera(view) : nullptr;
    if (c == nullptr)
        return;
    c->lastTiltInput = amount * 0.2f;
    const float d = amount * 0.2f * 0.1f;
    if (d != 0.0f)
        c->Set(*this, -1, -1, -1, -1, c->viewAngle + d, 1);
}

// Reads the copies made by ActivateView, so that must run first. Points are row vectors with the
// translation in row 3; columns 0 and 1 give the screen axes and column 2 the depth. The map point
// at minus the view origin, at height 0, lands on 0, 0 with depth k * e, which matches how Set
// derived viewOriginX, viewOriginY and eyeDistance.
void CCameraSystem::BuildViewMatrix()
{
    const CCamera& c = current;
    const float s = viewFlip, sx = screen.projectionScaleX, sy = screen.projectionScaleY;
    const float ca = std::cos(c.alpha), sa = std::sin(c.alpha);
    const float cv = std::cos(c.viewAngleInUse), sv = std::sin(c.viewAngleInUse);
    const float ox = c.viewOriginX, oy = c.viewOriginY, e = c.eyeDistance, k = c.depthScale;
    const float t = oy * ca - ox * sa;
    float(&m)[4][4] = viewMatrix;
    m[0][0] = sx * s * ca;
    m[1][0] = sx * s * sa;
    m[2][0] = 0.0f;
    m[3][0] = sx * s * (ox * ca + oy * sa);
    m[0][1] = sy * s * cv * sa;
    m[1][1] = -sy * s * cv * ca;
    m[2][1] = sy * s * sv;
    m[3][1] = -sy * s * cv * t;
    m[0][2] = k * sv * sa;
    m[1][2] = -k * sv * ca;
    m[2][2] = -k * cv;
    m[3][2] = k * (e - sv * t);
    m[3][3] = k;
    focalScale = currentView.widthScale * c.perspective * k;
}

void CCameraSystem::GetEyePosition(float* outX, float* outY, float* outZ) const
{
    current.GetEyePosition(outX, outY, outZ);
}

// The two ears lie earDiff to either side of the eye along the camera's right-hand direction, at
// the eye's height. The negative default puts the first ear on the left.
void CCameraSystem::GetEarVolumes(float px, float py, float pz, float* outFirst, float* outSecond) const
{
    float ex, ey, ez;
    GetEyePosition(&ex, &ey, &ez);
    const float dz = ez - pz;
    const float d = settings.earDiff;
    auto volume = [&](float earX, float earY) {
        const float dx = earX - px, dy = earY - py;
        const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        // With the default earMul of 12 a source 24 tiles away gives 0.5, and one within 12 tiles
        // gives the full 1.
        float v = dist > 0.0f ? settings.earMul / dist : 1.0f;
        return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    };
    *outFirst = volume(ex + d * current.cosAlpha, ey + d * current.sinAlpha);
    *outSecond = volume(ex - d * current.cosAlpha, ey - d * current.sinAlpha);
}

// The sign of earDiff is the whole state: positive means reversed. ReverseStereo and RestoreStereo
// only set that sign, so repeating either one changes nothing more.
int CCameraSystem::IsStereoReversed(int flag) const { return flag == 0 && settings.earDiff > 0.0f ? 1 : 0; }

void CCameraSystem::ReverseStereo(int flag)
{
    if (flag == 0 && settings.earDiff < 0.0f)
        settings.earDiff = -settings.earDiff;
}

void CCameraSystem::RestoreStereo(int flag)
{
    if (flag == 0)
        settings.earDiff = -std::fabs(settings.earDiff);
}

void CCameraSystem::SetCameraMode(int mode)
{
    zoomOverride = 0.0f;
    settings.margin = 1;
    viewsEnabled = mode < 4 ? 1 : 0;
}

// Leaves the views disabled, so ActivateView refuses until SetCameraMode enables them again. The
// copy in current is not cleared and still holds its follow reference.
void CCameraSystem::ResetCameras()
{
    viewsEnabled = 0;
    RenderState().hitTestX = RenderState().hitTestY = -10000.0f;
    cameras.clear();
    cameras.shrink_to_fit();
    backups.clear();
    views.clear();
    views.shrink_to_fit();
}

// Copying a camera copies its follow reference, so the backups and current must let go as well, or
// the object would stay referenced.
void CCameraSystem::ReleaseCameraTargets()
{
    objectUnderCursor = TRefPtr<CGameObject>();
    for (CCamera& c : cameras)
        c.follow = TRefPtr<CGameObject>();
    for (CCamera& c : backups)
        c.follow = TRefPtr<CGameObject>();
    current.follow = TRefPtr<CGameObject>();
}

// Changes one camera and not globalPerspective, so SetCameraByIndex and ApplyCameraProfile
// overwrite it. Text that is no number gives 0.
void CCameraSystem::SetPerspectiveText(const char* text)
{
    CCamera* c = ViewCamera(-1);
    if (c != nullptr)
        c->perspective = text != nullptr ? std::strtof(text, nullptr) : 0.0f;
}

// --- views -------------------------------------------------------------------------------------

int CCameraSystem::SetViewRect(SViewRecord* r, const int32_t rect[4], int camera) const
{
    r->left = rect[0];
    r->top = rect[1];
    r->right = rect[2];
    r->bottom = rect[3];
    r->leftF = static_cast<float>(rect[0]);
    r->rightF = static_cast<float>(rect[2]);
    // A positive vertical scale means y grows upwards, so the float edges are flipped: on a screen
    // 480 high, a top of 100 becomes 380. The integer edges stay unflipped.
    const bool upwards = screen.projectionScaleY > 0.0f;
    r->topF = upwards ? screen.height - static_cast<float>(rect[1]) : static_cast<float>(rect[1]);
    r->bottomF = upwards ? screen.height - static_cast<float>(rect[3]) : static_cast<float>(rect[3]);
    const float width = static_cast<float>(rect[2] - rect[0]);
    r->aspect = width != 0.0f ? static_cast<float>(rect[3] - rect[1]) / width : 0.0f;
    r->centreX = (r->leftF + r->rightF) / 2.0f;
    r->centreY = (r->topF + r->bottomF) / 2.0f;
    r->widthScale = screen.width != 0.0f ? width / screen.width : 0.0f;
    if (camera >= 0)
        r->cameraIndex = camera;
    return 0;
}

// Takes the index as it stands, without ResolveView, so a negative view is ignored here.
int CCameraSystem::SetViewRectByIndex(int view, const int32_t rect[4], int camera)
{
    if (view >= 0 && view < ViewCount())
        SetViewRect(&views[view], rect, camera);
    return 0;
}

void CCameraSystem::SetViewCameraIndex(int view, int camera)
{
    view = ResolveView(view);
    if (view >= 0 && view < ViewCount() && camera >= 0)
        views[view].cameraIndex = camera;
}

void CCameraSystem::SetViewEnabled(int view, int value)
{
    view = ResolveView(view);
    if (view >= 0 && view < ViewCount())
        views[view].enabled = value;
}

int CCameraSystem::ActivateView(int view)
{
    if (!viewsEnabled || view < 0 || view >= ViewCount() || views[view].enabled == 0)
        return 0;
    currentView = views[view];
    // If the view names no existing camera, current keeps the camera of the view activated before.
    if (currentView.cameraIndex >= 0 && currentView.cameraIndex < CameraCount())
        current = cameras[currentView.cameraIndex];
    currentViewIndex = view;
    if (current.worldIndex >= 0 && current.worldIndex <= 3)
        Host().MakeWorldCurrent(current.worldIndex);
    return 1;
}

void CCameraSystem::SetCameraByIndex(int camera, int worldIndex, int x, int y, int tunnel, int snap)
{
    if (camera < 0 || camera >= CameraCount())
        return;
    CCamera& c = cameras[camera];
    // An explicit world, position or tunnel setting ends following; otherwise Set would replace
    // the new target with the object's position.
    if (worldIndex >= 0 || x >= 0 || y >= 0 || tunnel >= 0)
        c.follow = TRefPtr<CGameObject>();
    // World and tunnel view must be stored before Set, which clamps to that world and samples its
    // heights.
    if (worldIndex >= 0)
        c.worldIndex = worldIndex;
    if (tunnel >= 0)
        c.tunnelView = tunnel;
    c.snapHeight = snap;
    c.perspective = globalPerspective;
    c.Set(*this, static_cast<float>(x), static_cast<float>(y), -1, -1, -1, 1);
}

void CCameraSystem::SetViewCamera(float x, float y, float distance, float alpha, float viewAngle, int view, int force)
{
    if (CCamera* c = ViewCamera(view))
        c->Set(*this, x, y, distance, alpha, viewAngle, force);
}

void CCameraSystem::TurnCurrentViewNorth()
{
    if (currentViewIndex < 0)
        return;
    float x = 0, y = 0, distance = 0, alpha = 0, angle = 0;
    GetViewCamera(&x, &y, &distance, &alpha, &angle, currentViewIndex);
    SetViewCamera(x, y, distance, 0.0f, angle, currentViewIndex, 1);
}

// Leaves the outputs untouched when the view has no camera, so the caller must initialise them.
void CCameraSystem::GetViewCamera(float* outX, float* outY, float* outDistance, float* outAlpha, float* outViewAngle,
                                  int view)
{
    if (const CCamera* c = ViewCamera(view)) {
        *outX = c->x;
        *outY = c->y;
        *outDistance = c->distance;
        *outAlpha = c->alpha;
        *outViewAngle = c->viewAngle;
    }
}

void CCameraSystem::SmoothViewCamera(int steps, float x, float y, float distance, float alpha, float viewAngle,
                                     int turnPositive, int view)
{
    if (CCamera* c = ViewCamera(view)) {
        c->smoothing = 1;
        c->StartSmoothMove(steps, x, y, distance, alpha, viewAngle, turnPositive, *this);
    }
}

void CCameraSystem::SnapViewCamera(int view)
{
    if (CCamera* c = ViewCamera(view))
        c->snapHeight = 1;
}

// The current view answers from the copy drawing uses, other views from their live camera, so the
// two can differ until the next ActivateView.
int CCameraSystem::GetViewAlphaByte(int view)
{
    if (view == currentViewIndex || (view == -1))
        return current.alphaByte;
    const CCamera* c = ViewCamera(view);
    return c != nullptr ? c->alphaByte : 0;
}

void CCameraSystem::SetCameraFollow(int camera, CGameObject* object)
{
    if (camera >= 0 && camera < CameraCount())
        cameras[camera].follow = TRefPtr<CGameObject>(object);
}

// Copies the whole camera, including its follow reference and any smooth move. There is one backup
// per camera, so views that share a camera also share it.
void CCameraSystem::SaveViewCamera(int view)
{
    view = ResolveView(view);
    if (view < 0 || view >= ViewCount())
        return;
    const int index = views[view].cameraIndex;
    if (index >= 0 && index < CameraCount())
        backups[index] = cameras[index];
}

// Without an earlier save this puts back a default camera, since that is what SetCameraCount fills
// the backups with.
void CCameraSystem::RestoreViewCamera(int view)
{
    view = ResolveView(view);
    if (view < 0 || view >= ViewCount())
        return;
    const int index = views[view].cameraIndex;
    if (index >= 0 && index < CameraCount())
        cameras[index] = backups[index];
}

// --- console commands --------------------------------------------------------------------------

int CCameraSystem::Follow(int withAlpha)
{
    CCamera* c = ViewCamera(-1);
    // Cleared before the selection is checked, so the command with nothing selected stops
    // following.
    if (c != nullptr)
        c->follow = TRefPtr<CGameObject>();
    TObjectRefArray<CGameObject>* selection = Host().SelectionList();
    if (c == nullptr || selection == nullptr)
        return 0;
    CGameObject* first = selection->LiveAt(0);
    if (first == nullptr)
        return 0;
    c->follow = TRefPtr<CGameObject>(first);
    c->followAlpha = withAlpha ? 1 : 0;
    return 1;
}

// Expects x, y, distance, alpha and view angle separated by commas, with angles in radians, unlike
// the display line in Set, which prints them at 128 per half turn.
int CCameraSystem::LookAt(const char* text)
{
    float v[5];
    if (text == nullptr || std::sscanf(text, "%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4]) < 5)
        return 0;
    SetViewCamera(v[0], v[1], v[2], v[3], v[4], -1, 1);
    return 1;
}

// All seven values are required. With steps below 1 the camera goes there at once and the turn
// direction has no effect.
int CCameraSystem::DelayedLookAt(const char* text)
{
    int steps = 0, turn = 0;
    float v[5];
    if (text == nullptr ||
        std::sscanf(text, "%d,%f,%f,%f,%f,%f,%d", &steps, &v[0], &v[1], &v[2], &v[3], &v[4], &turn) < 7)
        return 0;
    SmoothViewCamera(steps, v[0], v[1], v[2], v[3], v[4], turn, -1);
    return 1;
}

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_cameraHostSeam{"ICameraHost", [] { return IsRealService(&Cameras().Host()); }};
} // namespace
