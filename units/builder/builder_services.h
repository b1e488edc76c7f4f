#pragma once
// What the builder asks of buildings, whose classes lie in a higher layer. The buildings layer
// installs an implementation at start-up (BindBuildingServices); without one no building can be
// placed or raised and every building step fails.

#include "core/app/program_context.h"

#include <cstdint>

class CGameObject;
class CWorldPlayer;

class CBuilderBuildings {
public:
    virtual ~CBuilderBuildings() = default;
    // Whether the object is a building (class 0x10101).
    virtual int IsBuilding(CGameObject* /*object*/) { return 0; }
    // The placement test of the building at the tile and layer facing quarter 0..3.
    virtual int CanPlaceAt(CGameObject* /*building*/, int /*tileX*/, int /*tileY*/, int /*layer*/, int /*quarter*/)
    {
        return 0;
    }
    // Whether a building site (a copula) is still raising its building: building kind 12, its
    // state 16 and the low three bits of its construction flags 0.
    virtual int IsRaising(CGameObject* /*site*/) { return 0; }
    // The construction object starts raising the building at the tile, layer and heading.
    virtual void StartRaising(CGameObject* /*site*/, CGameObject* /*building*/, int /*tileX*/, int /*tileY*/,
                              int /*layer*/, int /*heading*/)
    {
    }
    // Stores the amount taken from the owner's buildings group, given back when the building is
    // never finished.
    virtual void SetReservedAmount(CGameObject* /*building*/, int32_t /*amount*/) {}
    // The construction object of a building template (its copula), -1 when it names none.
    virtual int32_t GetSiteTemplate(int32_t /*buildingTemplate*/) { return -1; }
    // Whether the object is a copula (building kind 12).
    virtual int IsCopula(CGameObject* /*object*/) { return 0; }
    // The entrance tiles of the building's mesh at tile (x, y) and the heading: {x1, y1, x2, y2},
    // -1 where it has none.
    virtual void GetMeshPointPair(CGameObject* /*building*/, int /*tileX*/, int /*tileY*/, int /*heading*/, int out[4])
    {
        out[0] = out[1] = out[2] = out[3] = -1;
    }
    // Whether the tile lies inside the footprint rectangle of a building (other than a carried
    // one) listed in the cells around it on that layer; walls are not built there.
    virtual int IsTileInBuildingArea(int /*tileX*/, int /*tileY*/, int /*layer*/) { return 0; }
};

namespace BuilderBuildings {
CBuilderBuildings& Get();
} // namespace BuilderBuildings
