/*
 * Copies and frees building orders while keeping the reference counts of their command and
 * building right. Copy construction goes through the assignment, and both assignment and
 * destruction drop the old links through ReleaseLinks. The world player is copied as a bare
 * pointer.
 */
#include "players/building_order.h"

#include "objects/commands/command.h"
#include "objects/game_object.h"

namespace {

template <class T>
void Hold(T* object)
{
    if (object != nullptr)
        object->AddRef();
}

} // namespace

// The member initialisers have already set the links to null, so the assignment finds nothing to
// release.
SBuildingOrder::SBuildingOrder(const SBuildingOrder& other)
{
    *this = other;
}

SBuildingOrder& SBuildingOrder::operator=(const SBuildingOrder& other)
{
    if (this == &other)
        return *this;
    // The new references are taken before the old ones are dropped, so nothing the release sets
    // off can destroy an object about to be stored.
    Hold(other.command);
    Hold(other.building);
    ReleaseLinks();
    // Every field after the counted ones is plain data.
    CCommand* heldCommand = other.command;
    CGameObject* heldBuilding = other.building;
    slotsNeeded = other.slotsNeeded;
    factoryIndex = other.factoryIndex;
    started = other.started;
    remaining = other.remaining;
    total = other.total;
    countdown = other.countdown;
    shortfall = other.shortfall;
    instalment = other.instalment;
    paid = other.paid;
    price = other.price;
    statSlot = other.statSlot;
    limitKind = other.limitKind;
    reserved = other.reserved;
    limitBlocked = other.limitBlocked;
    delay = other.delay;
    needsTransport = other.needsTransport;
    slotsHeld = other.slotsHeld;
    direction = other.direction;
    retryCount = other.retryCount;
    placementTries = other.placementTries;
    wait = other.wait;
    for (int i = 0; i < 12; ++i)
        footprint[i] = other.footprint[i];
    command = heldCommand;
    worldPlayer = other.worldPlayer;
    building = heldBuilding;
    return *this;
}

SBuildingOrder::~SBuildingOrder() { ReleaseLinks(); }

void SBuildingOrder::ReleaseLinks()
{
    if (command != nullptr)
        command->Release();
    if (building != nullptr)
        building->Release();
    // With the links at null, a second call, such as the destructor's after an explicit release,
    // releases nothing twice.
    command = nullptr;
    building = nullptr;
    worldPlayer = nullptr;
}
