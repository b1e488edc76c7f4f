#pragma once
// A view camera: one camera record of the camera system (render/camera/views.h) that a viewport
// shows its world through. The interface state keeps the list of the game's view cameras, and
// each viewport holds one camera a world slot (viewports.h). Removing a camera record moves the
// later records down, so the destructor renumbers every holder: the state's list and the
// viewports. The members are defined with the viewports, in viewports.cpp.

#include "core/containers/ref_object.h"
#include "core/text/ref_string.h"

#include <cstdint>

class CWorld;

// A viewport's camera slots: one a world slot.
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
