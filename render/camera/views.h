#pragma once
// CCameraSystem: every camera, the views on the screen that look through them, and the camera
// tuning values. Up to three views (the viewports of the game interface) each hold a screen
// rectangle and the index of their camera. Before a view is drawn or handles input it is made
// current (ActivateView): its record and its camera are copied into the current view and the
// current camera, from which BuildViewMatrix makes the view matrix of the transform slots.
//
// The system also moves cameras over time (smooth moves once per game tick, the pan glide once
// per frame), saves and loads the cameras with games, reads camera profiles (sets of tuning
// values) from a text file, gives the sound engine its two ear volumes, and carries the camera's
// console commands. The program's one instance is Cameras(); tests make their own.

#include "core/containers/ref_object.h"
#include "render/camera/camera.h"

#include <cstdint>
#include <vector>

class CObjectStream;
class IClock;
class CGameObject;

struct SViewRecord {
    float aspect = 0;                                   // height / width
    float centreX = 0, centreY = 0;                     // projection centre in renderer screen coordinates
    int32_t left = 0, top = 0, right = 0, bottom = 0;   // window pixels, y downwards
    float leftF = 0, topF = 0, rightF = 0, bottomF = 0; // renderer screen coordinates
    float widthScale = 0;                               // (right - left) / screen width
    int32_t cameraIndex = 0;
    int32_t enabled = 0;
};

// One set of camera tuning values.
struct SCameraProfile {
    float friction, force, frictionH, forceH, viewAngleMax, viewAngleMin, zoomMax, zoomMin, viewAngleAuto, perspective;
};

// What the view code reads of the open renderer: the screen size and the projection scales
// (minus half the width in y when screen y runs downwards).
struct SViewScreen {
    float width = 640, height = 480;
    float projectionScaleX = 320, projectionScaleY = -320;
};

class CCameraSystem {
public:
    explicit CCameraSystem(IClock& clock);
    CCameraSystem(const CCameraSystem&) = delete;
    CCameraSystem& operator=(const CCameraSystem&) = delete;

    // --- seams and settings ---
    void SetHost(ICameraHost* host) { m_host = host != nullptr ? host : &m_noHost; }
    ICameraHost& Host() { return *m_host; }
    SCameraSettings settings;
    SViewScreen screen;

    // --- cameras ---
    int CameraCount() const { return static_cast<int>(cameras.size()); }
    // Grows or shrinks the camera array (and its backups); new cameras start as new cameras.
    void SetCameraCount(int count);
    // The camera of a view (-1: the current view), or null when its index is outside the array.
    CCamera* ViewCamera(int view);

    void StepCameras();
    void UpdateCameraGlide();
    void ApplyCameraForce(int view, float right, float down);
    void ZoomView(int view, float amount);
    void RotateView(int view, float amount);
    void TiltView(int view, float amount);
    // Builds viewMatrix and focalScale from the current camera and view.
    void BuildViewMatrix();
    // The eye of the current camera.
    void GetEyePosition(float* outX, float* outY, float* outZ) const;
    // Volumes 0..1 of the two ear outputs for a sound at (px, py, pz).
    void GetEarVolumes(float px, float py, float pz, float* outFirst, float* outSecond) const;
    int IsStereoReversed(int flag) const;
    void ReverseStereo(int flag);
    void RestoreStereo(int flag);
    void SetCameraMode(int mode);
    void ResetCameras();
    void ReleaseCameraTargets();
    void ClearObjectUnderCursor() { objectUnderCursor = TRefPtr<CGameObject>(); }
    void SetViewFlip(int flag) { viewFlip = flag != 0 ? -1.0f : 1.0f; }
    // Sets `perspective` of the current view's camera from a number in text (0 for no number).
    void SetPerspectiveText(const char* text);

    // --- views ---
    int ViewCount() const { return static_cast<int>(views.size()); }
    void SetViewCount(int count) { views.resize(count < 0 ? 0 : count); }
    int SetViewRect(SViewRecord* record, const int32_t rect[4], int camera) const;
    int SetViewRectByIndex(int view, const int32_t rect[4], int camera);
    void SetViewCameraIndex(int view, int camera);
    void SetViewEnabled(int view, int value);
    int ActivateView(int view);
    void SetCameraByIndex(int camera, int worldIndex, int x, int y, int tunnel, int snap);
    void SetViewCamera(float x, float y, float distance, float alpha, float viewAngle, int view, int force);
    void GetViewCamera(float* outX, float* outY, float* outDistance, float* outAlpha, float* outViewAngle, int view);
    // The current view's camera turned to face north (alpha 0) at once, its place, distance and
    // view angle kept; nothing without a current view.
    void TurnCurrentViewNorth();
    void SmoothViewCamera(int steps, float x, float y, float distance, float alpha, float viewAngle, int turnPositive,
                          int view);
    void SnapViewCamera(int view);
    int GetViewAlphaByte(int view);
    void SetCameraFollow(int camera, CGameObject* object);
    void SaveViewCamera(int view);
    void RestoreViewCamera(int view);

    // --- saved games and session archives ---
    int SaveCameras(CObjectStream& stream) const;
    int LoadCameras(CObjectStream& stream);

    // --- profiles ---
    // Reads the profile file and applies profile 0; 0 when the file is malformed or has none.
    int ReadCameraParameters(const char* fileName);
    // The same from text already in memory (the file's contents).
    int ReadCameraParametersText(const char* text, size_t size);
    int ApplyCameraProfile(int n);

    // --- console commands of the current view ---
    int Follow(int withAlpha);
    int LookAt(const char* text);
    int DelayedLookAt(const char* text);

    // --- state ---
    std::vector<CCamera> cameras;
    std::vector<CCamera> backups;
    std::vector<SViewRecord> views;
    std::vector<SCameraProfile> profiles;
    CCamera current;
    SViewRecord currentView;
    int32_t currentViewIndex = -1;
    int32_t viewsEnabled = 0;
    float zoomOverride = 0;
    float viewFlip = 1.0f;
    float globalPerspective = 2.5f;
    float viewMatrix[4][4] = {};
    float focalScale = 0;
    TRefPtr<CGameObject> objectUnderCursor;

    // The largest distance: "Graph.Zoom.Max" or the editor's override.
    float ZoomTop() const { return settings.zoomMax > zoomOverride ? settings.zoomMax : zoomOverride; }

private:
    int ResolveView(int view) const { return view == -1 ? currentViewIndex : view; }

    IClock& m_clock;
    uint64_t m_lastGlideNs = 0;
    ICameraHost m_noHost;
    ICameraHost* m_host = &m_noHost;
};

// The program's camera system.
CCameraSystem& Cameras();
// Registers the camera's console commands and variables on the program's console: 1 when all
// were registered.
int RegisterCameraCommands();
int RegisterCameraVariables();
