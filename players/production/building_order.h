#pragma once
// A building order of a player: a building paid in instalments and placed by a transporter. Its
// fields are kept in their saved order; the building-order steps of the player fill them. The
// player keeps its orders and its placements waiting for a free spot in two lists of these.
//
// Saved form: the command, the world player and the building as object references; 10 int32
// (slotsNeeded to price); the stat slot byte; 6 int32 (limitKind to slotsHeld); the direction
// byte; 3 int32 (retryCount, placementTries, wait); then the 12 footprint words. Loading first
// lets go of what the record held.

#include <cstdint>

class CCommand;
class CStream;
class CGameObject;
class CWorldPlayer;

struct SBuildingOrder {
    SBuildingOrder() = default;
    SBuildingOrder(const SBuildingOrder& other);
    SBuildingOrder& operator=(const SBuildingOrder& other);
    ~SBuildingOrder();
    // Lets go of the counted references (the command and the building).
    void ReleaseLinks();
    // 1 when the stream is still good.
    int Save(CStream& stream) const;
    int Load(CStream& stream);
    // The fewest bytes of a saved order (three empty references and the numbers).
    static constexpr uint32_t kMinSavedBytes = 3 * 4 + 10 * 4 + 1 + 6 * 4 + 1 + 3 * 4 + 12 * 4;

    CCommand* command = nullptr;         // counted
    CWorldPlayer* worldPlayer = nullptr; // not counted
    CGameObject* building = nullptr;     // counted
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
