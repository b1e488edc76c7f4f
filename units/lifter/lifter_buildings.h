#pragma once
// What the delivery lifter asks of buildings, whose classes lie in a higher layer: making a new
// building (with the construction site that stands for it while it is flown in), the placement
// tests of its destination, and the building's side of being carried, set down, dropped or
// given up. The buildings layer installs an implementation at start-up (BindBuildingServices);
// without one no building is made or found, so every building errand is refused.

#include "core/app/program_context.h"

#include <cstdint>

#include "objects/game_object.h"

class CWorldPlayer;

class CLifterBuildings {
public:
    virtual ~CLifterBuildings() = default;
    // Whether the object is a building (class 0x10101 or derived).
    virtual int IsBuilding(CGameObject* /*object*/) { return 0; }

    // --- a new building -------------------------------------------------------------------------
    // A new building of the template for the owner (the caller's reference), or null. When its
    // template names a construction site (the pick-up copula, else the erecting copula), *site is
    // a new site of it (the caller's reference too), set up to deploy the building at tile
    // (x, y) with the heading; else null.
    virtual CGameObject* CreateForDelivery(int32_t /*templateRef*/, CWorldPlayer* /*owner*/, int /*tileX*/,
                                           int /*tileY*/, int /*heading*/, CGameObject** site)
    {
        *site = nullptr;
        return nullptr;
    }
    // Whether the object is a construction site (a building of template kind 12).
    virtual int IsSite(CGameObject* /*object*/) { return 0; }
    // The building a construction site (a building of template kind 12) raises; null for any
    // other object and for a site without one.
    virtual CGameObject* GetSiteBuilding(CGameObject* /*object*/) { return nullptr; }
    // Whether the site is its building's pick-up copula: it stands off the building's tile by the
    // building's lifting point.
    virtual int IsOffsetSite(CGameObject* /*site*/) { return 0; }
    // The second part of a building of kind 15 (an airport), or null.
    virtual CGameObject* GetPartObject(CGameObject* /*building*/) { return nullptr; }
    // The amount taken from the owner's building limit group for the building.
    virtual void SetReservedLimit(CGameObject* /*building*/, int32_t /*amount*/) {}
    // The price field a site was set up with.
    virtual int32_t GetSitePrice(CGameObject* /*site*/) { return 0; }

    // --- placement --------------------------------------------------------------------------------
    // The placement test of the building at the tile and layer facing quarter 0..3.
    virtual int CanPlaceAt(CGameObject* /*building*/, int /*tileX*/, int /*tileY*/, int /*layer*/, int /*quarter*/)
    {
        return 0;
    }
    // The parent's grade for the extension at the tile (its ordered tiles ignored, occupied tiles
    // refused); 0 when it may not stand there.
    virtual int CanPlaceExtension(CGameObject* /*parent*/, CGameObject* /*extension*/, int /*tileX*/, int /*tileY*/,
                                  int /*layer*/)
    {
        return 0;
    }
    // The parent's delivery of an extension at the tile ended (with or without it).
    virtual void CancelOrderedExtension(CGameObject* /*parent*/, int /*tileX*/, int /*tileY*/) {}
    virtual void SetParent(CGameObject* /*building*/, CGameObject* /*parent*/) {}

    // --- carriage -----------------------------------------------------------------------------------
    // The altitude at which the building would stand at the tile with the heading.
    virtual int GetLandingAltitude(CGameObject* /*building*/, int /*tileX*/, int /*tileY*/, int /*heading*/)
    {
        return 0;
    }
    // Where the lifter holds the object to put it on tile (x, y) with the heading.
    virtual void GetDropPosition(CGameObject* /*object*/, int tileX, int tileY, int /*heading*/, SMapPosition* out)
    {
        *out = SMapPosition{uint16_t(tileX * 256 + 128), uint16_t(tileY * 256 + 128), 0};
    }
    virtual void BeginCarriage(CGameObject* /*building*/, int /*tileX*/, int /*tileY*/, int /*heading*/,
                               int /*landingAltitude*/)
    {
    }
    virtual void StartFall(CGameObject* /*building*/, const SMapPosition& /*position*/, const SDirection& /*direction*/)
    {
    }
    virtual void CancelCarriage(CGameObject* /*building*/) {}
    virtual void Land(CGameObject* /*building*/, int /*tileX*/, int /*tileY*/, int /*heading*/) {}
    virtual void SetDownSite(CGameObject* /*site*/, int /*tileX*/, int /*tileY*/, int /*heading*/, int /*delay*/) {}
    virtual void SpawnLandingDust(CGameObject* /*building*/, int /*tileX*/, int /*tileY*/, int /*layer*/,
                                  int /*heading*/)
    {
    }
    // A building taken off the map by a lifter.
    virtual void PrepareForLifting(CGameObject* /*building*/) {}
    // Whether the building waits to be lifted away (its dismantling mark is set).
    virtual int IsMarkedForLifting(CGameObject* /*building*/) { return 0; }
};

namespace LifterBuildings {
CLifterBuildings& Get();
} // namespace LifterBuildings
