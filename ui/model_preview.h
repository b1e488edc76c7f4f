#pragma once
// What the toolkit's animated 3-D buttons ask of the scene: draw a unit model (a chassis mesh with
// up to four mounted meshes, each with one sub-mount) turning inside a button with a camera and a
// light of its own, in the middle of the interface drawing, and put the world view back
// afterwards. The scene binds its model preview at start-up; until then (and in tests) the
// default draws nothing. Meshes are the scene's counted meshes as the objects see them.
//
// The interface phase is the toolkit's one-byte animation counter that the mesh drawer reads for
// the animated pieces of interface meshes; the toolkit's four mesh animation counters are the
// frames the models' animated parts show.

#include "core/app/program_context.h"
#include "ui/ui_rect.h"

#include <cstdint>

class IObjectMesh;

struct SPreviewModel {
    IObjectMesh* chassis = nullptr;
    IObjectMesh* mounts[4] = {};
    IObjectMesh* subMounts[4] = {};
};

// Where and how a model is drawn: the view the camera fills (the button's client rectangle), the
// camera's distance, turn and view angle, the model's turn (radians), its offset from the camera
// target, and the variant of its textures.
struct SPreviewView {
    SUiRect viewport;
    float distance = 0.0f;
    float alpha = 0.0f;
    float viewAngle = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int32_t variant = 0;
    int32_t spare = 0;
};

class IModelPreview {
public:
    virtual ~IModelPreview() = default;
    // Hands the interface phase to the mesh drawer.
    virtual void SetInterfacePhase(uint8_t /*phase*/) {}
    // The four animation counters the meshes of the next models are drawn with.
    virtual void SetMeshAnimationCounters(const uint16_t* /*counters*/) {}
    // Remembers the world view before a button draws its model.
    virtual void Begin() {}
    // Packed colours (red in bits 0-7) and the light's direction.
    virtual void SetLighting(uint32_t /*diffuse*/, uint32_t /*ambient*/, float /*x*/, float /*y*/, float /*z*/) {}
    // 1 when a part of the model lies under the mouse point (also for a model without chassis).
    virtual int DrawModel(const SPreviewModel& /*model*/, const SPreviewView& /*view*/) { return 0; }
    // One more mesh relative to the model last drawn; 1 on a hit.
    virtual int DrawAttachment(IObjectMesh* /*mesh*/, float /*yaw*/, float /*pitch*/, float /*roll*/, float /*offsetX*/,
                               float /*offsetY*/, float /*offsetZ*/)
    {
        return 0;
    }
    // Flushes what was drawn and restores the world view.
    virtual void End() {}
};

// The bound preview, or the default that draws nothing.
IModelPreview& ModelPreview();
// Binds a preview (not owned); null restores the default.
