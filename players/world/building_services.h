#pragma once
// What the world player needs of buildings, which are built after the players: a building's
// kind (0..18) and whether it is switched on, the service radius and the assigned-unit lists of
// kind-3 buildings, the unit a kind-15 building holds, the stored amount of a store chain and the
// building's own answer to a completed research. The buildings subsystem installs its service at
// start-up; tests install fakes. Without one, no object is a building: searches find nothing and
// every unit stays unassigned.

#include "core/app/program_context.h"

#include <cstdint>

class CGameObject;
class CWorldPlayer;

class CPlayerBuildingServices {
public:
    virtual ~CPlayerBuildingServices() = default;
    // The building kind 0..18, or -1 for an object that is not a building.
    virtual int GetBuildingKind(CGameObject* /*building*/) { return -1; }
    // Nonzero while the building is switched on.
    virtual int IsActive(CGameObject* /*building*/) { return 0; }
    // The service radius of a kind-3 building in whole tiles (its template's value).
    virtual int32_t GetServiceRadius(CGameObject* /*building*/) { return 0; }
    // The number of entries of the building's first assigned-unit list (its load).
    virtual int32_t GetAssignedLoad(CGameObject* /*building*/) { return 0; }
    // The unit's index when one of the three assigned-unit lists holds it; else a new entry
    // {unit, value, 0, tick (the current tick for -1)} in the first or second list, and its index.
    virtual int FindOrAddAssignedUnit(CGameObject* /*building*/, CGameObject* /*unit*/, int32_t /*tick*/,
                                      int32_t /*value*/)
    {
        return -1;
    }
    virtual int HoldsAssignedUnit(CGameObject* /*building*/, CGameObject* /*unit*/) { return 0; }
    virtual void RemoveAssignedUnit(CGameObject* /*building*/, CGameObject* /*unit*/) {}
    // The building's marks that keep it from becoming the gate or an airport in use (0x10 being
    // replaced, 0x20 being converted).
    virtual int GetTransportMarks(CGameObject* /*building*/) { return 0; }
    // The unit a kind-15 building holds, or null.
    virtual CGameObject* GetHeldUnit(CGameObject* /*building*/) { return nullptr; }
    // The part object a building holds (a copula's building before it stands), or null.
    virtual CGameObject* GetPartObject(CGameObject* /*building*/) { return nullptr; }
    // The two stored amounts of the first building of the building's link chain that holds the
    // store.
    virtual int32_t GetChainAmount(CGameObject* /*building*/) { return 0; }
    // The building re-evaluates its equipment after a research.
    virtual void OnResearchCompleted(CGameObject* /*building*/, int32_t /*researchId*/) {}
    // The building gives the limit weight it reserved for its owner back (a building that leaves
    // its owner's accounts: its world goes, or the unit that carries it packed does).
    virtual void RefundPendingCost(CGameObject* /*building*/) {}

    // --- building orders ---------------------------------------------------------------------------
    // The footprint of a building of the template placed for the owner at tile (x, y) with the
    // quarter turn (0..3), as twelve words: the main part's window mask (words 0-1, low half
    // first), its marks (2-3), anchor column and row (4, 5); the second part's window mask (6-7),
    // anchor column and row (8, 9) and its offset from (x, y) (10, 11). All 0 when unknown.
    virtual void GetOrderFootprint(int32_t /*templateRef*/, CWorldPlayer* /*owner*/, int /*x*/, int /*y*/,
                                   int /*quarter*/, int32_t footprint[12])
    {
        for (int i = 0; i < 12; ++i)
            footprint[i] = 0;
    }
    // Whether two footprint windows at their tiles overlap (marks on marks do not).
    virtual int FootprintsOverlap(int /*x1*/, int /*y1*/, uint64_t /*mask1*/, uint64_t /*marks1*/, int /*column1*/,
                                  int /*row1*/, int /*x2*/, int /*y2*/, uint64_t /*mask2*/, uint64_t /*marks2*/,
                                  int /*column2*/, int /*row2*/)
    {
        return 0;
    }
};

namespace PlayerBuildingServices {
CPlayerBuildingServices& Get();
} // namespace PlayerBuildingServices
