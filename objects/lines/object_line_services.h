#pragma once
// What the object lines need of subsystems that come later in the build: the current world's map
// rectangle and viewport, players, object creation from designs and templates, the joins and
// links of buildings, the placement of passive map pieces, railroad pieces and trains, and the
// experience and disabled state of active objects. Each subsystem answers its share once it
// exists; tests install a fake. Without a service installed the answers are "none" (origin (0, 0),
// no viewport, no players, nothing placed), except that objects are made and their experience is
// read by the object model itself.

#include "core/app/program_context.h"

#include <cstdint>
#include <string>

class CActive;
class CGameObject;
class CUnitDesign;
class CWorldPlayer;

// A rectangle of tiles as the object lines use it (the world rectangle, a footprint).
struct SLineTileRect {
    int left = 0;
    int top = 0;
    int right = 255;
    int bottom = 255;
};

class CObjectLineServices {
public:
    virtual ~CObjectLineServices() = default;

    // --- the current world and view -----------------------------------------------------------------
    // The current world's map rectangle in tiles; its left and top are the world's origin.
    virtual SLineTileRect GetWorldRect() { return {}; }
    // The layer the current viewport shows (0 surface, 1 tunnels); -1 without a viewport.
    virtual int GetViewportLayer() { return -1; }

    // --- players --------------------------------------------------------------------------------------
    // The world player the local interface controls.
    virtual CWorldPlayer* GetControlledWorldPlayer() { return nullptr; }
    // The world player in the current world of the player with that number (0..15); null when the
    // player or its world player does not exist. With `create` a missing player is made first (a
    // player of type 2 without a name).
    virtual CWorldPlayer* GetWorldPlayer(int /*number*/, bool /*create*/) { return nullptr; }
    // The race of the parameter table a template belongs to; 0 for none.
    virtual int GetTableRace(int32_t /*templateRef*/) { return 0; }

    // --- creation (each with one reference for the caller, or null) --------------------------------
    // Both make the objects through the object model's own creation unless a service replaces it.
    virtual CGameObject* CreateObjectFromDesign(const CUnitDesign& design, CWorldPlayer* owner);
    // Only the template set-up has run on the object.
    virtual CGameObject* CreateBareObjectFromTemplate(int32_t templateRef);

    // --- buildings ------------------------------------------------------------------------------------
    // The building standing on a tile of a layer, or null.
    virtual CGameObject* FindBuildingAt(int /*tileX*/, int /*tileY*/, int /*layer*/) { return nullptr; }
    // Whether the extension `building` (kind 9 or 10) may attach to `other` (same owner, `other`
    // takes it and has room).
    virtual bool CanAttach(CGameObject* /*building*/, CGameObject* /*other*/) { return false; }
    // Makes `linked` the base the extension attaches to.
    virtual void SetLinkedBuilding(CGameObject* /*building*/, CGameObject* /*linked*/) {}
    // The object a building of kind 9 or 10 is linked to as its target; null when none.
    virtual CGameObject* GetLinkedTarget(CGameObject* /*building*/) { return nullptr; }
    // Joins a building to matching buildings of its owner on the neighbouring tiles.
    virtual void JoinNeighbours(CGameObject* /*building*/) {}
    // An accumulator's (kind 2) stored charge in percent of its capacity.
    virtual void SetChargePercent(CGameObject* /*building*/, int /*percent*/) {}
    // The tile of the attachment point of the building standing (or to stand) at the tile with
    // the heading; false when it has none.
    virtual bool GetAttachmentTile(CGameObject* /*building*/, int /*tileX*/, int /*tileY*/, int /*heading*/,
                                   int* /*outX*/, int* /*outY*/)
    {
        return false;
    }
    // Links two partner buildings in both directions.
    virtual void LinkPartners(CGameObject* /*a*/, CGameObject* /*b*/) {}
    // Creates, links and places the partner (record 1 of the building's type) of a placed building.
    virtual void CreatePartner(CGameObject* /*building*/) {}

    // --- passive map pieces, railroad pieces and trains --------------------------------------------
    virtual void PlaceBridge(CGameObject* /*object*/, int /*tileX*/, int /*tileY*/, int /*heading*/, int /*height*/,
                             int /*state*/)
    {
    }
    virtual void PlaceWithState(CGameObject* /*object*/, int /*tileX*/, int /*tileY*/, int /*layer*/, int /*heading*/,
                                int /*state*/)
    {
    }
    // The tiles a railroad piece's type covers at a tile with a heading.
    virtual SLineTileRect GetFootprint(CGameObject* /*object*/, int tileX, int tileY, int /*heading*/)
    {
        return {tileX, tileY, tileX, tileY};
    }
    virtual void PlaceRailroad(CGameObject* /*object*/, int /*tileX*/, int /*tileY*/, int /*layer*/, int /*height*/,
                               int /*heading*/, int /*pitch*/, int /*roll*/)
    {
    }
    // Hands a train its two values and its target tile (-1, -1 for none).
    virtual void SetTrainRoute(CGameObject* /*train*/, int /*first*/, int /*second*/, int /*targetX*/, int /*targetY*/)
    {
    }
    // The keyword line of a passive object or train, its tiles written relative to the origin
    // given; false when the object has no line of its own.
    virtual bool WritePassiveLine(CGameObject* /*object*/, int /*originX*/, int /*originY*/, std::string* /*out*/)
    {
        return false;
    }

    // --- active objects ------------------------------------------------------------------------------
    // The object's own experience points unless a service keeps them.
    virtual int GetExperiencePoints(CActive* object);
    virtual void SetExperiencePoints(CActive* object, int points);
    // Stores the disable counter and kind; the caller switches the disabled state on.
    virtual void SetDisableCounter(CActive* /*object*/, int /*counter*/, int /*kind*/) {}
};

namespace ObjectLineServices {
CObjectLineServices& Get();
} // namespace ObjectLineServices
