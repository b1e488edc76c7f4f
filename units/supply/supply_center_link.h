#pragma once
// What a supply carrier needs of its supply center, which belongs to the buildings (built after
// the units): the center's kind and working state, where its units leave it, its landing point,
// and the bookkeeping of the served units and the refunds. The buildings install the real link at
// start-up; without it no object is a supply center and every call does nothing.

#include "core/app/program_context.h"

#include <cstdint>

#include "objects/map_position.h"

class CGameObject;
class CSupplyCarrier;

class CSupplyCenterLink {
public:
    virtual ~CSupplyCenterLink() = default;
    // A building of kind 3 (supply center).
    virtual int IsSupplyCenter(CGameObject* /*object*/) { return 0; }
    // Its working flag.
    virtual int IsWorking(CGameObject* /*center*/) { return 0; }
    // The center's destination: x, y its tile, z the layer.
    virtual void GetDestination(CGameObject* /*center*/, SMapPosition* out) { *out = SMapPosition{}; }
    // Mesh point 48 at the center's heading, centred on its tile; the heading rounded to 32.
    virtual void GetLandingPoint(CGameObject* /*center*/, SMapPosition* out, int* heading)
    {
        *out = SMapPosition{};
        *heading = 0;
    }
    // The carrier gives up the order for the unit (the unit waits again with its request tick).
    virtual void ReturnServedUnit(CGameObject* /*center*/, CGameObject* /*carrier*/, CGameObject* /*unit*/,
                                  int32_t /*requestTick*/)
    {
    }
    // The carrier delivered to the unit.
    virtual void RemoveServedPair(CGameObject* /*center*/, CGameObject* /*carrier*/, CGameObject* /*unit*/) {}
    // Undelivered goods are paid back.
    virtual void RefundSupply(CGameObject* /*center*/, int32_t /*supplyType*/, int32_t /*count*/) {}
    // The carrier has docked: the center fills it with orders.
    virtual void LoadCarrier(CGameObject* /*center*/, CSupplyCarrier* /*carrier*/) {}
    // A silo (building kind 9) takes the missile type and starts loading it; 0 when the object is
    // no silo.
    virtual int LoadSilo(CGameObject* /*object*/, int32_t /*missileType*/) { return 0; }
    // The owner world player's units hand a unit back without a center (its own list).
    virtual void AddSupplyRequest(CGameObject* /*carrier*/, CGameObject* /*unit*/, int32_t /*requestTick*/) {}
};

namespace SupplyCenterLink {
CSupplyCenterLink& Get();
} // namespace SupplyCenterLink
