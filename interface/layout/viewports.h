#pragma once
// The views of a game: up to three viewports onto the worlds (viewport 0 the main view,
// viewports 1 and 2 the side views shown beside the view dividers), each with one view camera per
// world slot and showing the world of its current one. A viewport drives one view record of the
// camera system (render/camera/views.h) and a view camera owns one camera record there; removing a
// camera record moves the later rows down, so every holder of a record number is renumbered.
//
// This header also holds the interface mode switch (game modes 0..2, editor 3, front end 4,
// before the interface 5) that builds the viewports and their cameras from the world table, and
// the reactions to worlds entering and leaving play. Placing the viewports on the screen,
// switching their worlds and suspending them is viewport_placement.h.

#include "core/containers/ref_object.h"
#include "core/text/ref_string.h"
#include "ui/ui_rect.h"

#include <cstdint>

class CWorld;

constexpr int kCameraSlots = 4;

class CViewportCamera : public CRefObject {
public:
    CViewportCamera() = default;
    // Gives back the camera record (renumbering every later holder).
    ~CViewportCamera() override;

    // Takes a new camera record and places it at the centre of the world, on the surface. 1.
    int Init(CWorld* world, const char* name);
    // The centre of the world, keeping the level.
    void CentreOnWorld(CWorld* world);
    // Moves the camera keeping its world and level.
    void MoveTo(int x, int y, int snap);
    // The world of its camera record (null when the record names none).
    CWorld* GetWorld() const;
    // The world slot its camera record names (-1 when none).
    int GetWorldIndex() const;
    // The level of its camera record: 0 the surface, 1 the tunnel level.
    int GetLevel() const;

    int32_t record = -1;
    CRefString name;
};

class CViewport {
public:
    CViewport(int viewIndex, CViewportCamera* const cameras[kCameraSlots], int slot, bool visible, bool activate);
    virtual ~CViewport();
    CViewport(const CViewport&) = delete;
    CViewport& operator=(const CViewport&) = delete;

    // Puts a camera into a slot (-1: its world's slot; null clears the slot). The slot becomes
    // current when asked (always for viewport 0 while its current slot shows no live world); a
    // current slot binds the view to the camera's record.
    void SetCamera(CViewportCamera* camera, bool makeCurrent, int slot);
    // Camera record n was removed: later numbers move down one.
    void OnCameraRecordRemoved(int record);
    // Shows or hides the viewport and its view.
    void SetVisible(bool visible);

    CViewportCamera* CurrentCamera() const;
    // The world slot the current camera shows, -1 when none.
    int CurrentWorldIndex() const;

    int32_t viewIndex;
    SUiRect rect;
    int32_t visible = 0;
    int32_t currentSlot = 0;
    TRefPtr<CViewportCamera> cameras[kCameraSlots];
};

// Viewport 0..2 of the interface state, null when absent or out of range.
CViewport* GetViewport(int index);
// The current viewport, null when none.
CViewport* CurrentViewport();
// The level the current view shows: 0 the surface, 1 the tunnel level (0 without a view).
int CurrentViewLevel();
// The world slot of a world (0..3), -1 when it is not in a slot.
int WorldSlotOf(const CWorld* world);

// Sets the interface mode, rebuilding the viewports from the worlds in play; with `build` the
// interface is laid out for the new mode, otherwise its windows are closed.
void SetInterfaceMode(int mode, int build);
// A world started or was loaded / ends.
void AddWorldToViewports(CWorld* world);
void RemoveWorldFromViewports(CWorld* world);
// Rebuilds the in-game windows and fits the viewports again.
void RebuildInterfaceLayout();
// After the mission script changed the interface hide mask.
void ApplyMissionInterfaceMask();
// 1 when the vertical view divider does not exist.
int IsViewDividerMissing();
// Deletes the three viewports and empties the view table.
void DeleteViewports();
// Releases the view camera list.
void ClearViewCameras();
