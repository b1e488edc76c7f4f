#pragma once
// What a transporter needs of the building it docks at, which belongs to the buildings (built
// after the units): whether it stands and works, its runway (landing point, approach point and
// their headings), the transporter stationed there and the landing reservation, and the dock
// through which units are handed over in both directions. The buildings install the real link
// at start-up; without it no object is a base and a transporter has nowhere to land.

#include "core/app/program_context.h"

#include <cstdint>

#include "objects/map_position.h"

class CGameObject;

class CTransporterBaseLink {
public:
    virtual ~CTransporterBaseLink() = default;
    // A building (class 0x10101) that is initialised and alive.
    virtual int IsLiveBase(CGameObject* /*object*/) { return 0; }
    // Landing position (A), approach position (B), the heading of the run from A out to B and
    // the landing turn byte. 0 when the object is no building.
    virtual int GetRunwayPoints(CGameObject* /*base*/, SMapPosition* /*landing*/, SMapPosition* /*approach*/,
                                int* /*runwayHeading*/, int* /*landingTurn*/)
    {
        return 0;
    }
    virtual CGameObject* GetTransporter(CGameObject* /*base*/) { return nullptr; }
    // Holds one reference on the transporter (null: none) and drops the one on the old.
    virtual void SetTransporter(CGameObject* /*base*/, CGameObject* /*transporter*/) {}
    virtual int IsLandingReserved(CGameObject* /*base*/) { return 0; }
    virtual void ReserveLanding(CGameObject* /*base*/) {}
    virtual void ClearLandingReservation(CGameObject* /*base*/) {}
    // A unit waits in the dock for the transporter.
    virtual int HasUnitForTransporter(CGameObject* /*base*/) { return 0; }
    // The waiting unit with one reference for the caller (null when none waits); the dock is
    // free again.
    virtual CGameObject* HandUnitToTransporter(CGameObject* /*base*/) { return nullptr; }
    virtual int IsDockFree(CGameObject* /*base*/) { return 0; }
    // The building takes a unit the transporter sets down and sends it out; with `report` the
    // unit announces its arrival as it leaves.
    virtual void ReceiveUnit(CGameObject* /*base*/, CGameObject* /*unit*/, int /*report*/) {}
};

namespace TransporterBaseLink {
CTransporterBaseLink& Get();
} // namespace TransporterBaseLink
