#pragma once
// The views of a game: up to three viewports onto the worlds (viewport 0 the main view,
// viewports 1 and 2 the side views shown beside the view dividers), each with one view camera per
// world slot (view_camera.h) and showing the world of its current one. A viewport drives one view
// record of the camera system (render/camera/views.h). The interface state owns the viewports
// (interface_state.h); the mode switch that builds them and the reactions to worlds entering and
// leaving play are interface_mode.h; placing them on the screen, switching their worlds and
// suspending them is viewport_placement.h.

#include "core/containers/ref_object.h"
#include "interface/layout/view_camera.h"
#include "ui/ui_rect.h"

#include <cstdint>

class CWorld;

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

// Deletes the three viewports and empties the view table.
void DeleteViewports();
