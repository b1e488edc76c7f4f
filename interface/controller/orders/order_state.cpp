/*
 * Ends a pending order by clearing its command, issuer and placement words, or starts a placement
 * with new ones; the formation kind and the order template are left as they are by both.
 */
#include "interface/controller/orders/order_state.h"

void SOrderState::Leave()
{
    state = eIdle;
    pendingCommand = kNoPendingCommand;
    commandingObject = TRefPtr<CGameObject>();
    placementWords[0] = placementWords[1] = 0;
}

void SOrderState::EnterPlacing(uint8_t kind, int32_t command, CGameObject* commander, int32_t cursorKind)
{
    state = ePlacing;
    placementKind = kind;
    pendingCommand = command;
    commandingObject = TRefPtr<CGameObject>(commander);
    pendingCursorKind = cursorKind;
    placementWords[0] = 1;
}
