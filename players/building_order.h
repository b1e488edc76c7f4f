#pragma once
// A building order of a player: a building paid in instalments and placed by a transporter. Its
// fields are kept in their saved order; the building-order steps of the player fill them. The
// player keeps its orders and its placements waiting for a free spot in two lists of these.

#include <cstdint>

class CCommand;
class CGameObject;
class CWorldPlayer;

struct SBuildingOrder {
    SBuildingOrder() = default;
    SBuildingOrder(const SBuildingOrder& other);
    SBuildingOrder& operator=(const SBuildingOrder& other);
    ~SBuildingOrder();
    // Lets go of the counted references (the command and the building).
    void ReleaseLinks();

    CCommand* command = nullptr;          // counted
    CWorldPlayer* worldPlayer = nullptr;  // not counted
    CGameObject* building = nullptr;      // counted
    int32_t slotsNeeded = 0;
    int32_t factoryIndex = 0;
    int32_t started = 0;
    int32_t remaining = 0;
    int32_t total = 0;
    int32_t countdown = 0;
    int32_t shortfall = 0;
    int32_t instalment = 0;
    int32_t paid = 0;
    int32_t price = 0;
    uint8_t statSlot = 0;
    int32_t limitKind = 0;
    int32_t reserved = 0;
    int32_t limitBlocked = 0;
    int32_t delay = 0;
    int32_t needsTransport = 0;
    int32_t slotsHeld = 0;
    uint8_t direction = 0;
    int32_t retryCount = 0;
    int32_t placementTries = 0;
    int32_t wait = 0;
    int32_t footprint[12] = {};
};
