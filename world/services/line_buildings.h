#pragma once
// What the object lines of levels, missions and the console need of buildings, which are built
// after the world: an extension's base (the building it attaches to), the neighbour join of walls,
// an accumulator's charge, the hook point and the partner of a two-part airport, and the
// extensions that a level's lines name by their base's tile. The buildings bind their answers at
// start-up (CWorldObjectLineService passes the object lines' questions on to them, the level
// reader asks them itself); tests bind fakes. Without them nothing attaches, joins or is
// partnered.

#include "core/app/program_context.h"

class CGameObject;
class CMapObject;

class CLineBuildings {
public:
    virtual ~CLineBuildings() = default;
    // Whether the extension may attach to `base`: both buildings of one owner, `base` takes
    // extensions of the extension's template and has room for one more.
    virtual bool CanAttach(CGameObject* /*extension*/, CGameObject* /*base*/) { return false; }
    // Makes `base` the extension's base; the extension joins its base once it stands on the map.
    virtual void SetLinkedBuilding(CGameObject* /*extension*/, CGameObject* /*base*/) {}
    // The extension's base, or null.
    virtual CGameObject* GetLinkedTarget(CGameObject* /*extension*/) { return nullptr; }
    // A level's extension whose line names the tile of `base`, a building of its owner: when it is
    // the extension that `base` takes, `base` becomes its base and, unless `base` has all the
    // extensions it can take, takes it in.
    virtual void HouseExtension(CGameObject& /*extension*/, CMapObject& /*base*/) {}
    // Joins a wall building to the matching walls and wall pieces of its owner at both its ends,
    // their end pieces set at once.
    virtual void JoinNeighbours(CGameObject* /*building*/) {}
    // An accumulator's stored charge in percent of its capacity.
    virtual void SetChargePercent(CGameObject* /*building*/, int /*percent*/) {}
    // The tile of the hook point (where an airport's second part stands) of the building standing
    // at the tile with the heading; false for an object that is no building.
    virtual bool GetAttachmentTile(CGameObject* /*building*/, int /*tileX*/, int /*tileY*/, int /*heading*/,
                                   int* /*outX*/, int* /*outY*/)
    {
        return false;
    }
    // Two parts of an airport become each other's partner.
    virtual void LinkPartners(CGameObject* /*a*/, CGameObject* /*b*/) {}
    // A placed airport whose type has a second record gets its second part at its hook point.
    virtual void CreatePartner(CGameObject* /*building*/) {}
};

namespace LineBuildings {
CLineBuildings& Get();
} // namespace LineBuildings
