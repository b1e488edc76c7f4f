#pragma once
// CPassiveTimed: a passive object that looks at its own tile every 9 ticks and acts on what
// stands there. Its own action takes it off the map (it is picked up); artefacts and other kinds
// derive from it and act otherwise.

#include "objects_passive/passive.h"

class CPassiveTimed : public CPassive {
public:
    static constexpr CTypeMask kClassId = ClassId::PassiveTimed;
    static constexpr int8_t kLookInterval = 8;

    uint32_t GetClassId() const override { return kClassId; }
    // After the passive part: the countdown (1 byte).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // Counts down; at the end looks at the tile (when its layer field says something stands
    // there) and acts on the occupant, else looks again in 5 ticks.
    int Tick(uint32_t tickFlags) override;

    // The action on an occupant; the result of the tick. Takes the object off the map: 0.
    virtual int OnOccupant(CGameObject* occupant);

    // The first object on the tile that may be acted on (counted, in *out): not this object, a
    // tile object, not an aircraft in flight, not a bridge piece, on the layer, and near the
    // tile's centre (single-tile) or covering the tile. 1 with an occupant, 0 without.
    int FindOccupant(int tileX, int tileY, int layer, CGameObject** out);

    int8_t GetCountdown() const { return m_countdown; }

private:
    int8_t m_countdown = kLookInterval;
};
