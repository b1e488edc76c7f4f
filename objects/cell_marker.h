#pragma once
// CCellMarker: a small proxy that lists a large map object in a 4 x 4-tile cell other than its
// own. A map object whose footprint reaches into neighbouring cells puts one marker into each of
// them (CMapObject::SetPosition keeps them in step), so a walk over any cell it touches finds it:
// the marker answers the initialised-object and the per-pass visit queries for its holder, and
// null once the holder has let it go.
//
// The holder link is the game object's plain (uncounted) holder pointer: the holder owns its
// markers, never the other way round. Markers come from a pool of their own.

#include "objects/game_object.h"
#include "objects/system/object_pool.h"

class CCellMarker : public CGameObject {
    TORVANE_POOLED_CLASS(CCellMarker)
public:
    static constexpr CTypeMask kClassId = ClassId::GameObjectKind;

    uint32_t GetClassId() const override { return kClassId; }
    // Root block, position (three 16-bit words), then the holder as an object reference.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // Lets the holder drop this marker, then the game-object step.
    void Uninitialise() override;
    // Position = the centre of tile (x, y) on the layer, orientation 0; flags bit 0 enters the
    // cell list of that position. Always 0.
    int SetCellPosition(int tileX, int tileY, int layer, int heading, int flags) override;
    // Makes the marker initialised and alive with `master` as its holder; 1.
    int SetHolder(CGameObject* master);
};
