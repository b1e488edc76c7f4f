/*
 * Manages the references and the saved form of one building order. Copying takes a reference on
 * the command and the building, and ReleaseLinks, which the destructor also runs, gives them back,
 * so orders can be shifted about inside a vector. Saving and loading go through one shared field
 * walk, which keeps both sides in the same order. Load empties the record first and checks its two
 * indexes once everything has been read.
 */
#include "players/production/building_order.h"

#include "objects/commands/command.h"
#include "objects/game_object.h"
#include "players/world/world_player.h"
#include "world/missions/player_statistics.h"
#include "world/save/save_walk.h"

namespace {

template <class T>
void Hold(T* object)
{
    if (object != nullptr)
        object->AddRef();
}

} // namespace

SBuildingOrder::SBuildingOrder(const SBuildingOrder& other) { *this = other; }

SBuildingOrder& SBuildingOrder::operator=(const SBuildingOrder& other)
{
    // Without this test ReleaseLinks would clear the very pointers that are copied afterwards.
    if (this == &other)
        return *this;
    // Counts rise before ReleaseLinks drops the old ones: an object named by both orders, with one
    // count from each, goes from two to three and back to two.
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
    // Cleared pointers make a second call do nothing, so the destructor may follow an explicit
    // release.
    command = nullptr;
    building = nullptr;
    worldPlayer = nullptr;
}

namespace {

// The sequence of calls is the saved layout. A field moved, added or retyped here changes how
// existing saves are read.
template <class W, class O>
void WalkBuildingOrder(W& w, O& o)
{
    w.Held(o.command);
    w.Link(o.worldPlayer);
    w.Held(o.building);
    w.Value(o.slotsNeeded);
    w.Value(o.factoryIndex);
    w.Value(o.started);
    w.Value(o.remaining);
    w.Value(o.total);
    w.Value(o.countdown);
    w.Value(o.shortfall);
    w.Value(o.instalment);
    w.Value(o.paid);
    w.Value(o.price);
    w.Value(o.statSlot);
    w.Value(o.limitKind);
    w.Value(o.reserved);
    w.Value(o.limitBlocked);
    w.Value(o.delay);
    w.Value(o.needsTransport);
    w.Value(o.slotsHeld);
    w.Value(o.direction);
    w.Value(o.retryCount);
    w.Value(o.placementTries);
    w.Value(o.wait);
    w.Values(o.footprint);
}

} // namespace

int SBuildingOrder::Save(CStream& stream) const
{
    CSaveWriter writer(stream);
    WalkBuildingOrder(writer, const_cast<SBuildingOrder&>(*this));
    return stream.IsGood() ? 1 : 0;
}

int SBuildingOrder::Load(CStream& stream)
{
    *this = SBuildingOrder{};
    CLoadReader reader(stream);
    WalkBuildingOrder(reader, *this);
    // The statistics word that receives the spending indexes the record: a damaged one is refused.
    if (statSlot >= SPlayerStatistics::kWords || factoryIndex < -1) {
        stream.SetError(kStreamRefused);
        // Besides the error, both indexes return to values in range: word 0, and -1 for no
        // production index.
        statSlot = 0;
        factoryIndex = -1;
    }
    return stream.IsGood() ? 1 : 0;
}
