#pragma once
// An action the player runs some ticks later (CPlayer::delayedActions, player_delivery.cpp):
// releasing delivery slots and transporters after their travel times, sending a transporter on
// and bringing a unit into another world.

#include "core/containers/ref_object.h"
#include "objects/game_object.h"

#include <cstdint>

class CStream;

struct SDelayedPlayerAction {
    static constexpr int32_t kReleaseUnitSlots = 0;
    static constexpr int32_t kReleaseBuildingSlots = 1;
    static constexpr int32_t kReleaseUnitTransporter = 2;
    static constexpr int32_t kWorldTransporterStep = 3;
    static constexpr int32_t kUnitArrives = 4;

    int32_t kind = kReleaseUnitSlots;
    int32_t flag = 0;        // kind 3: 1 releases the world transporter, 0 sends it on
    int32_t worldIndex = -1; // kinds 3 and 4: the target world
    TRefPtr<CGameObject> object;
    int32_t countdown = 0;
    int32_t amount = 0; // kinds 0 and 1: slots to release

    // kind, flag, worldIndex as int32, the object as a reference, countdown and amount.
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};
