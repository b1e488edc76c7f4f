#pragma once
// What the selection panel reads of the objects it describes: names, the statistics of units and
// platoons, the status values of buildings and transporters and the colour of the preview. The
// default reads the game's own classes (units, platoons, buildings, transporters, the owners'
// limits); tests give fakes. Every answer is a plain value record, so the panel can compare what
// it shows with what an object holds now.

#include "core/app/program_context.h"
#include "core/text/ref_string.h"

#include <cstdint>

class CGameObject;

// A unit's statistics. -1 where a value does not apply.
struct SUnitStatistics {
    int32_t disabledKind = 0; // 2 past its disable limit, 1 disabled, 0 neither
    int32_t health = 0;
    int32_t shield = 0;
    int32_t shieldMax = 0;
    int32_t armour = 0;
    int32_t damage = -1; // the sum of the two damage values
    int32_t range = -1;
    int32_t ammunition = -1; // -1 without an ammunition maximum
    int32_t mined = -1;      // a minelayer's load
    bool operator==(const SUnitStatistics&) const = default;
};

// The four values of the health and shield bars.
struct SBarValues {
    int32_t health = 0;
    int32_t healthMax = 0;
    int32_t shield = 0;
    int32_t shieldMax = 0;
    bool operator==(const SBarValues&) const = default;
};

// The values of a building's status text. `kind` is the building's kind; the values it does not
// use stay 0.
struct SBuildingStatus {
    int32_t kind = 0;
    bool marked = false;     // being dismantled or converted (state bits 0x30): no text
    bool needsPower = false; // the type needs power
    bool switchedOn = false;
    int32_t output = 0;      // power plants and generators
    bool linkSet = false;    // generators and silos: the parent link
    int32_t linkedCount = 0; // power plants and ballistic controls
    int32_t linkedMax = 0;   // the type's maximum of linked buildings (0: none)
    int32_t powerAvailable = 0;
    int32_t powerNeeded = 0;
    bool charging = false; // accumulators
    uint32_t stored = 0;   // accumulators: stored energy and capacity
    uint32_t capacity = 0;
    int32_t requests = 0;  // supply centres: open requests
    int32_t moneyLeft = 0; // mines
    bool ready = false;    // silos
    int32_t state = 0;     // bombing controls
    int32_t charge = 0;
    bool targetSet = false; // copulas: what it builds and its money
    int32_t moneyTotal = 0;
    int32_t moneyPaid = 0;
    // Limits of the owner (military units, civil units, military buildings, civil buildings): the
    // limit (0 none) and the free count.
    int32_t limits[4] = {};
    int32_t freeCounts[4] = {};
};

// A transporter's status values.
struct STransporterStatus {
    int32_t stateLine = 0; // 0 none, 1 waiting, 2 unloading
    int32_t onBoard = 0;
    int32_t loadUsed = 0;
    int32_t capacity = 0;
    bool operator==(const STransporterStatus&) const = default;
};

class IPanelObjectQueries {
public:
    virtual ~IPanelObjectQueries() = default;

    // The own name of a platoon or of another commandable object; empty for other objects.
    virtual CRefWString OwnName(CGameObject& object);
    // The building's type kind (its template's kind), -1 for other objects.
    virtual int32_t BuildingTypeKind(CGameObject& object);
    // What a building of type kind 12 makes now (a template reference), -1 when nothing.
    virtual int32_t CurrentProductType(CGameObject& object);
    virtual SBarValues Bars(CGameObject& object);
    virtual SUnitStatistics UnitStatistics(CGameObject& object);
    // A platoon's members: their count, summed health and summed damage (-1 when no member has
    // damage).
    virtual void PlatoonTotals(CGameObject& platoon, int32_t* members, int32_t* health, int32_t* damage);
    // The colour index of the preview: the object's own, else its owner's player colour.
    virtual int32_t ColourIndex(CGameObject& object);
    // false for an object that is no building.
    virtual bool BuildingStatus(CGameObject& object, SBuildingStatus* out);
    // false for an object that is no transporter; a transporter of the delivery kind gives no
    // state line.
    virtual bool TransporterStatus(CGameObject& object, STransporterStatus* out);
};

// The queries in use (bound in the program's context; unbound, the real ones).
IPanelObjectQueries& PanelObjectQueries();
