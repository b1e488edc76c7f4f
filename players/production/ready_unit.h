#pragma once
// A paid unit waiting to be brought into its world (CPlayer::readyUnits, player_delivery.cpp).

#include "objects/designs/unit_design.h"

#include <cstdint>

class CStream;

struct SReadyUnit {
    static constexpr uint8_t kArrivesItself = 0;
    static constexpr uint8_t kGateTransporter = 1;
    static constexpr uint8_t kGroupTransporter = 2;

    CUnitDesign design;
    uint8_t mode = kArrivesItself;
    int32_t kindFlags = 0;     // low 4 bits of the unit template's delivery kind
    int32_t size = 0;          // transport size of the unit template
    int32_t factoryIndex = -1; // counted in unitsReadyCount; -1 when not counted
    int32_t worldIndex = 0;
    int32_t delay = 0;       // ticks before delivery (modes 0 and 1)
    int32_t gateClaimed = 0; // mode 1: a delivery slot is held

    // The design in its own form, the mode byte, then the six int32 in the order above.
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};
