#pragma once
// What the mesh drawer asks of the object a mesh is drawn for: the objects mounted on its "MI"
// slots and, of each mounted object, its meshes, facing, damage, side colour and animation. Game
// objects answer it; the defaults answer "nothing mounted" so that a mesh can be drawn for no
// object at all (interface previews, tests).

#include <cstdint>

class CMeshBase;

class IMeshInstance {
public:
    virtual ~IMeshInstance() = default;

    // --- as the owner of mounts ---
    // The object mounted at mount slot 0..3, or null.
    virtual IMeshInstance* GetMountedObject(int32_t /*slot*/) const { return nullptr; }
    // The mounts hang by their own "IN" slot instead of their origin.
    virtual bool MountsAttachByInSlot() const { return false; }

    // --- as a mounted object ---
    // The object mounted on this one at 0..3, or null.
    virtual IMeshInstance* GetSubMount(int32_t /*index*/) const { return nullptr; }
    // Full and current hit points (the damage level shown by the mount's texture).
    virtual int32_t GetMaxHitPoints() const { return 0; }
    virtual int32_t GetHitPoints() const { return 0; }
    virtual uint32_t GetSideColour() const { return 0; }
    virtual int32_t GetRotorAngle() const { return 0; }
    virtual CMeshBase* GetMesh() const { return nullptr; }
    // The mesh drawn in the drawer's modes 1 and 2.
    virtual CMeshBase* GetAlternateMesh() const { return nullptr; }
    virtual uint8_t GetDirection() const { return 0; }
    virtual uint8_t GetElevation() const { return 0; }
    virtual void GetFrames(uint8_t out[4]) const { out[0] = out[1] = out[2] = out[3] = 0; }
};
