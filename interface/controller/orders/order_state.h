#pragma once
// SOrderState: the road from a chosen command to an order. A command either becomes an order at
// once or puts the controller into a state that waits for a target click or for a placement on
// the map: the pending command, the object that is to issue it (none: the selection), the cursor
// kind while it waits and, while placing, the kind of placement. The drag of a selection box is
// a state of its own. Part of the controller's saved layout.

#include "core/containers/ref_object.h"
#include "objects/commands/command_numbers.h"
#include "objects/game_object.h"

#include <cstdint>

constexpr int32_t kNoPendingCommand = CommandNumber::Default;

enum EOrderState : uint8_t { eIdle = 0, eBoxSelection = 1, eTargetPending = 2, eTargetsPending = 3, ePlacing = 4 };

struct SOrderState {
    uint8_t state = eIdle;
    // The cursor kind while a target or placement is pending, and the last placement check.
    int32_t pendingCursorKind = 0;
    int32_t placementCheck = 0;
    uint8_t placementKind = 0;
    // The command number the next click issues; kNoPendingCommand: none.
    int32_t pendingCommand = kNoPendingCommand;
    TRefPtr<CGameObject> commandingObject;
    // The first becomes 1 when a placement starts; both are 0 whenever the state resets.
    int32_t placementWords[2] = {};
    int32_t orderTemplate = -1;
    // How a group move keeps its members: 1 their shape, 2 a square block, 3 a line.
    uint8_t formationKind = 1;

    // The state ends: idle, nothing pending, no commanding object.
    void Leave();
    // The placing state for a pending command.
    void EnterPlacing(uint8_t kind, int32_t command, CGameObject* commander, int32_t cursorKind);
};
