#pragma once
// CCamera: how the game looks at a world. A camera keeps a target point on the map (tiles), a
// distance from the eye to the target, a direction angle about the vertical (alpha) and a view
// angle from the vertical (0 looks straight down). Every move goes through CCamera::Set, which
// clamps the target into the camera's world, keeps the eye above the terrain, smooths the ground
// height under the target over time and may follow a map object; it then stores the sines,
// cosines and byte angles that the transform slots and the mesh drawers read.
//
// The cameras, the views that look through them and the camera tuning values live in one
// CCameraSystem (render/camera/views.h), reached through Cameras(); tests make their own. Worlds, the
// local player's visibility and the selection are reached through ICameraHost, whose default
// answers "none", so that the camera can be tested without a world and drawn without one.

#include "core/containers/ref_object.h"
#include "objects/game_object.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>

class CCameraSystem;
template <class T>
class TObjectRefArray;

// One full turn as the camera wraps it (not exactly two pi: wrapped values stay below it).
constexpr float kCameraTurn = 6.28318f;
// The view angle bound without "Graph.Limited.View" (89 degrees).
constexpr float kUnlimitedViewAngle = 1.5533417f;

// What the camera reads of one world: its tile rectangle, its border width, the area the camera
// may show (a right or bottom of 0 means no bound) and its height planes (256 x 256 words indexed
// y x 256 + x; water words carry the level in their low 13 bits).
struct SCameraWorld {
    STileRect rect;
    int32_t border = 0;
    STileRect area;
    const uint16_t* groundHeights = nullptr;
    const uint16_t* waterLevels = nullptr;
};

// What the cameras ask of the game around them. The defaults answer "no world, nothing visible,
// no selection"; the program binds the real worlds and interface at start-up.
class ICameraHost {
public:
    virtual ~ICameraHost() = default;
    // The world of a world index 0..3; false when there is none.
    virtual bool GetWorld(int /*index*/, SCameraWorld* /*out*/) { return false; }
    // Makes world index 0..3 the current world of the game (when a view is activated).
    virtual void MakeWorldCurrent(int /*index*/) {}
    // The visibility mask of the player the local interface controls (0 in the front end).
    virtual uint16_t LocalVisibilityMask() { return 0; }
    // The selection of the interface's current world, or null.
    virtual TObjectRefArray<CGameObject>* SelectionList() { return nullptr; }
    // Prints a line of screen text at a column and row.
    virtual void PrintAt(int /*column*/, int /*row*/, const char* /*text*/) {}
};

// The camera tuning values (console variables) with their defaults.
struct SCameraSettings {
    int32_t margin = 1;         // "Graph.Margin"
    float earDiff = -15.0f;     // "Sound.Ear.Diff"
    float earMul = 12.0f;       // "Sound.Ear.Mul"
    int32_t limitedView = 1;    // "Graph.Limited.View"
    float friction = 0.4f;      // "Graph.Friction"
    float force = 0.12f;        // "Graph.Force"
    float frictionH = 0.2f;     // "Graph.FrictionH"
    float forceH = 0.07f;       // "Graph.ForceH"
    float viewAngleMax = 1.0f;  // "Graph.ViewAngle.Max"
    float viewAngleMin = 0.34f; // "Graph.ViewAngle.Min"
    float zoomMax = 30.0f;      // "Graph.Zoom.Max"
    float zoomMin = 7.0f;       // "Graph.Zoom.Min"
    float zoomA = 0.0001f;      // "Graph.Zoom.A" (kept for the editor and options)
    float viewAngleA = 0.0001f; // "Graph.ViewAngle.A" (likewise)
    int32_t viewAngleAuto = 0;  // "Graph.ViewAngle.Auto"
    float limit = 10.0f;        // "Graph.Limit" (likewise)
    float graph3D = 0.4f;       // "Graph.3D"
    int32_t displayLookAt = 0;  // "display.LookAt"
};

class CCamera {
public:
    CCamera() = default;
    CCamera(const CCamera&) = default;
    CCamera& operator=(const CCamera&) = default;

    // Moves the camera; a negative value keeps the camera's own. Without force nothing happens
    // during a smooth move.
    void Set(CCameraSystem& system, float x, float y, float distance, float alpha, float viewAngle, int force);
    // Starts a move that reaches the values in `steps` ticks; negative values keep the current
    // ones (the view angle keeps the one in use).
    void StartSmoothMove(int steps, float x, float y, float distance, float alpha, float viewAngle, int turnPositive,
                         CCameraSystem& system);
    // One tick of a smooth move.
    void SmoothStep(CCameraSystem& system);
    // The ground height under a map point of the camera's world (the current world sampler).
    float SampleGroundHeight(const SCameraWorld& world, float px, float py) const;
    // The eye of the camera.
    void GetEyePosition(float* outX, float* outY, float* outZ) const;
    bool IsFollowing() const { return static_cast<bool>(follow); }

    float heightOverride = -1.0f;
    float viewOriginX = 0;
    float viewOriginY = 0;
    float eyeDistance = 0;
    float groundHeight = 8.0f;
    float x = 0;
    float y = 0;
    float distance = 10.0f;
    float panVelocityRight = 0;
    float panVelocityDown = 0;
    float heightVelocity = 0;
    float lastRotateInput = 0;
    float lastTiltInput = 0;
    float alpha = 0;
    int32_t alphaByte = 0;
    int32_t viewAngleByte = 0;
    float viewAngleInUse = 0;
    float viewAngle = 0;
    float perspective = 0;
    float cosAlpha = 0, sinAlpha = 0, minusSinAlpha = 0, cosAlpha2 = 0;
    float cosView = 0, sinView = 0, minusSinView = 0, cosView2 = 0;
    float depthScale = 0;
    int32_t tunnelView = 0;
    int32_t worldIndex = 0;
    // How much the camera shakes in the next frame that draws its view (the strongest shake the
    // objects of its last frame reported), and the lock that keeps it still.
    float shake = 0;
    int32_t locked = 0;
    float targetX = 0, targetY = 0, targetDistance = 0, targetAlpha = 0, targetViewAngle = 0;
    float stepX = 0, stepY = 0, stepDistance = 0, stepAlpha = 0, stepViewAngle = 0;
    int32_t smoothing = 0;
    int32_t stepsLeft = 0;
    TRefPtr<CGameObject> follow;
    int32_t followAlpha = 0;
    int32_t snapHeight = 0;

private:
    void StoreAlpha(float a);
    void StoreViewAngle(float v);
    void FollowObject(CCameraSystem& system, float* px, float* py, float* pa);
    void ClearTerrain(const SCameraWorld& world, const SCameraSettings& s, float v);
};

// A radian angle as a byte angle (truncated, low 8 bits).
int32_t ByteAngle(float radians);
// Brings an angle into 0 .. kCameraTurn: a non-finite angle becomes 0, a huge one is reduced
// with fmod before the wrap loops run.
float WrapCameraAngle(float a);
