/*
 * Stands in for the database, players, map and line services that the readers and the writer of
 * object lines work with. AddLineTemplates fills the database first. The readers then call
 * FakeLineServices, which builds LineObjects from those records through Make, puts pieces at their
 * tiles and notes requests in its log, designs and owners. HoldingWorld keeps a reference to what
 * is added to a cell, so an object outlives the reader's call. FakeLineServices and PlayerNumbers
 * bind themselves on construction and unbind on destruction, so they must exist before a line is
 * read.
 */
#pragma once
// A small world for object-line tests: templates of every kind a line can name, a fake of the
// line services that records what the readers ask of it, and a world that holds the objects
// placed on it (as a real world's cells do).

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/objects/object_fakes.h"
#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/equipment.h"
#include "objects/lines/object_line_services.h"
#include "objects/lines/object_lines.h"
#include "objects/designs/unit_design.h"

namespace linetest {

using namespace objtest;

// Template references of the test database.
namespace Ref {
// A reference holds its table in the upper 16 bits and its record in the lower: 0x10001 is record
// 1 of table 1. The log prints references in decimal, so Span, 0x40002, shows up there as 262146.
constexpr int32_t Tank = 0x10001;
constexpr int32_t Gun = 0x20001;
constexpr int32_t Scope = 0x20002;
constexpr int32_t Drum = 0x20003;
constexpr int32_t Depot = 0x30001; // building with a fixed part in place 1
constexpr int32_t Relay = 0x30002; // building of kind 9: linked to a target tile
constexpr int32_t GateA = 0x80000; // paired buildings (kind 15), records 0 and 1 of one table
constexpr int32_t GateB = 0x80001;
constexpr int32_t Tree = 0x40001;
constexpr int32_t Span = 0x40002;
constexpr int32_t Rail = 0x40003;
constexpr int32_t Loco = 0x50001;
// Records 0 and 1 of one table, so the two forms differ in the lowest bit only.
constexpr int32_t DitchTop = 0x60000; // surface and tunnel forms of one piece
constexpr int32_t DitchLow = 0x60001;
constexpr int32_t Mine = 0x70001;
} // namespace Ref

// Both masks contain 0x201 and differ in one higher bit: 0x100000 for the train, 0x80000 for the
// layered piece.
constexpr CTypeMask kTrainClass = 0x100201;
constexpr CTypeMask kLayeredClass = 0x80201;

// There is no player behind the pointer: it may be compared or turned back into its number, but
// not read through. The offset keeps player 0 (0x1000) apart from null, which means no owner.
// PlayerNumbers subtracts the same offset, so the two must change together.
inline CWorldPlayer* PlayerPointer(int number) { return reinterpret_cast<CWorldPlayer*>(uintptr_t(0x1000 + number)); }

// Any object a line can make: its class comes from its template.
class LineObject : public CActive {
public:
    CWorldPlayer* owner = nullptr;
    // One owned reference per place, null where nothing is mounted; the destructor releases them.
    CGameObject* mounts[kDesignPlaces] = {};
    int disableCounter = 0;
    int disableKind = 0;

    // The carrier is cleared before the release because a part that is still referenced elsewhere
    // would otherwise keep pointing at this dead object.
    ~LineObject() override
    {
        for (CGameObject*& part : mounts) {
            if (part) {
                part->SetCarrier(nullptr);
                part->Release();
                part = nullptr;
            }
        }
    }
    // Read from the template record on each call, so this one C++ type can be a tank, a building
    // or a tree. The answer depends on InitFromTemplate having succeeded.
    uint32_t GetClassId() const override { return CTypeMask(GetTemplateValue(TemplateValue::ClassId)); }
    CWorldPlayer* GetOwner() override { return owner; }
    int GetDisableCounter() override { return disableCounter; }
    CGameObject* GetMountedObject(int index, int) override
    {
        return index >= 0 && index < kDesignPlaces ? mounts[index] : nullptr;
    }
};

// Holds every object placed on the map, as the cells of a world do.
class HoldingWorld : public FakeWorld {
public:
    // Holds one reference per entry, in the order of placement. The newest object is at the back,
    // and writing the list out gives the order in which the lines were read.
    std::vector<CMapObject*> held;
    // An object added twice gets two entries and two references, which ReleaseAll balances. The
    // cast is unchecked, so only CMapObjects may be added.
    void AddToCell(CGameObject* object) override
    {
        object->AddRef();
        held.push_back(static_cast<CMapObject*>(object));
    }
    void ReleaseAll()
    {
        std::vector<CMapObject*> objects;
        // The list is emptied before anything is released, so code run by a dying object finds no
        // entry that points to it.
        objects.swap(held);
        for (CMapObject* object : objects)
            object->Release();
    }
    ~HoldingWorld() override { ReleaseAll(); }
};

// Player numbers of the world players handed out by the line services.
class PlayerNumbers : public CActiveWorld {
public:
    PlayerNumbers() { ProgramContext().Bind<CActiveWorld>(this); }
    ~PlayerNumbers() override { ProgramContext().Bind<CActiveWorld>(nullptr); }
    // Undoes PlayerPointer, as 0x1003 gives 3; the pointer must have come from there.
    int GetPlayerNumber(CWorldPlayer* player) override { return int(reinterpret_cast<uintptr_t>(player) - 0x1000); }
};

// Tests steer the answers through the public fields and check what was asked in log, designs and
// owners. The object pointers in the maps are borrowed: a test keeps those objects alive for as
// long as they may be looked up.
class FakeLineServices : public CObjectLineServices {
public:
    SLineTileRect rect;
    // A value of -1 stands for no viewport.
    int viewportLayer = 0;
    std::set<int> players; // numbers of the players that exist
    std::set<int> createdPlayers;
    // Keyed by the upper half of a reference, so the records of a table share one race. A missing
    // table reads as 0, no race.
    std::map<int32_t, int> races; // by table
    // Runs parallel to owners. Both grow on each request for a creation, even one that then fails.
    std::vector<CUnitDesign> designs;
    std::vector<CWorldPlayer*> owners;
    std::vector<std::string> log;
    std::map<std::tuple<int, int, int>, CGameObject*> buildings;
    std::map<CGameObject*, CGameObject*> targets;
    std::map<CGameObject*, int> experience;
    int createFailures = 0; // creations that fail from now on
    bool placePieces = true;

    FakeLineServices() { ProgramContext().Bind<CObjectLineServices>(this); }
    ~FakeLineServices() override { ProgramContext().Bind<CObjectLineServices>(nullptr); }

    SLineTileRect GetWorldRect() override { return rect; }
    int GetViewportLayer() override { return viewportLayer; }
    CWorldPlayer* GetControlledWorldPlayer() override { return PlayerPointer(99); }
    // A missing player gives null unless create is set. In that case it joins both sets, so a test
    // can tell players made on demand from those it set up.
    CWorldPlayer* GetWorldPlayer(int number, bool create) override
    {
        if (!players.count(number)) {
            if (!create)
                return nullptr;
            players.insert(number);
            createdPlayers.insert(number);
        }
        return PlayerPointer(number);
    }
    int GetTableRace(int32_t ref) override
    {
        auto it = races.find(ref >> 16);
        return it == races.end() ? 0 : it->second;
    }

    // Returns an object whose one reference belongs to the caller, or null when the template
    // cannot be loaded.
    static LineObject* Make(int32_t ref)
    {
        auto* object = new LineObject;
        if (!object->InitFromTemplate(ref)) {
            delete object;
            return nullptr;
        }
        // Starts at 0 so that a later 0xFFFF shows that the reader has set the mask.
        object->SetSeenMask(0);
        return object;
    }
    CGameObject* CreateObjectFromDesign(const CUnitDesign& design, CWorldPlayer* owner) override
    {
        designs.push_back(design);
        owners.push_back(owner);
        if (createFailures > 0) {
            --createFailures;
            return nullptr;
        }
        LineObject* object = Make(design.templateRef);
        if (!object)
            return nullptr;
        object->owner = owner;
        const bool building = IsKind(object->GetClassId(), ClassId::Building);
        for (int place = 0; place < kDesignPlaces; ++place) {
            // A building's template brings its fixed parts.
            const int32_t fixed = building ? object->GetTemplateValue(LineValue::FixedPart + 2 * place) : -1;
            // The template's fixed part wins over the design's. For a Depot the loop reads
            // FixedPart + 2 at place 1, finds Drum and ignores what the design holds there.
            const int32_t partRef = fixed != -1 ? fixed : design.parts[place][0];
            if (partRef < 0)
                continue;
            auto* part = new CEquipment;
            part->InitFromTemplate(partRef);
            part->SetCarrier(object);
            // The reference from new passes to the mount slot, so there is no Release here.
            object->mounts[place] = part;
            if (fixed == -1 && design.parts[place][1] >= 0) {
                LineObject* second = Make(design.parts[place][1]);
                part->MountObject(second, 0, 0);
                // Gives up the reference from Make; from here on the second part lives by its
                // mount on the first.
                second->Release();
            }
        }
        return object;
    }
    CGameObject* CreateBareObjectFromTemplate(int32_t ref) override
    {
        log.push_back("bare " + std::to_string(ref));
        return Make(ref);
    }
    // Each look is logged, hit or miss, so tests can check the order of a search. The result is
    // borrowed, without a new reference.
    CGameObject* FindBuildingAt(int x, int y, int layer) override
    {
        log.push_back("look " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(layer));
        auto it = buildings.find({x, y, layer});
        return it == buildings.end() ? nullptr : it->second;
    }
    bool CanAttach(CGameObject* building, CGameObject* other) override
    {
        return building->GetOwner() == other->GetOwner();
    }
    void SetLinkedBuilding(CGameObject*, CGameObject* linked) override
    {
        log.push_back("linked " + std::to_string(linked->GetTileX()) + "," + std::to_string(linked->GetTileY()));
    }
    CGameObject* GetLinkedTarget(CGameObject* building) override
    {
        auto it = targets.find(building);
        return it == targets.end() ? nullptr : it->second;
    }
    void JoinNeighbours(CGameObject*) override { log.push_back("join"); }
    void SetChargePercent(CGameObject*, int percent) override { log.push_back("charged " + std::to_string(percent)); }
    // Gives the same tile whatever is asked, so a test can put a partner at (16, 7).
    bool GetAttachmentTile(CGameObject*, int, int, int, int* x, int* y) override
    {
        *x = 16;
        *y = 7;
        return true;
    }
    void LinkPartners(CGameObject*, CGameObject* other) override
    {
        log.push_back("partners with " + std::to_string(other->GetTemplateRef()));
    }
    void CreatePartner(CGameObject*) override { log.push_back("partner created"); }

    // With placePieces off the object gets no position, which lets a test play a placement that
    // fails.
    void Place(CGameObject* object, int x, int y, int layer, int heading)
    {
        if (placePieces)
            object->SetCellPosition(x, y, layer, heading, 1);
    }
    void PlaceBridge(CGameObject* object, int x, int y, int heading, int height, int state) override
    {
        log.push_back("bridge " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(heading) + " " +
                      std::to_string(height) + " " + std::to_string(state));
        Place(object, x, y, 0, heading);
    }
    void PlaceWithState(CGameObject* object, int x, int y, int layer, int heading, int state) override
    {
        log.push_back("piece " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(layer) + " " +
                      std::to_string(heading) + " " + std::to_string(state));
        Place(object, x, y, layer, heading);
    }
    // Two tiles wide and one high: a piece at x 99 reaches to 101 and breaks a right edge of 100,
    // though its own tile is inside.
    SLineTileRect GetFootprint(CGameObject*, int x, int y, int) override { return {x, y, x + 2, y + 1}; }
    void PlaceRailroad(CGameObject* object, int x, int y, int layer, int height, int heading, int pitch,
                       int roll) override
    {
        log.push_back("rail " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(layer) + " " +
                      std::to_string(height) + " " + std::to_string(heading) + " " + std::to_string(pitch) + " " +
                      std::to_string(roll));
        Place(object, x, y, layer, heading);
    }
    void SetTrainRoute(CGameObject*, int first, int second, int x, int y) override
    {
        log.push_back("route " + std::to_string(first) + " " + std::to_string(second) + " " + std::to_string(x) + "," +
                      std::to_string(y));
    }
    // Bridges write a keyword line of their own, relative to the origin.
    bool WritePassiveLine(CGameObject* object, int originX, int originY, std::string* out) override
    {
        // Returning false leaves out untouched and the object to the generic line form. Place does
        // not keep a bridge's height and state, so the text ends in a fixed 3, 1 and only a bridge
        // read with those values is written back unchanged.
        if (object->GetTemplateRef() != Ref::Span)
            return false;
        *out = "bridge Span " + std::to_string(object->GetTileX() - originX) + ", " +
               std::to_string(object->GetTileY() - originY) + ", " + std::to_string(object->GetHeading()) + ", 3, 1";
        return true;
    }
    // Looking up an unknown object adds it with 0. The keys are addresses, so clear the map before
    // new objects can reuse those of released ones.
    int GetExperiencePoints(CActive* object) override { return experience[object]; }
    void SetExperiencePoints(CActive* object, int points) override { experience[object] = points; }
    void SetDisableCounter(CActive* object, int counter, int kind) override
    {
        static_cast<LineObject*>(object)->disableCounter = counter;
        static_cast<LineObject*>(object)->disableKind = kind;
    }
};

// The records of the test database.
inline void AddLineTemplates(FakeServices& services)
{
    services.AddMesh("m");
    auto building = [&](int32_t ref, const char* name, int kind) -> FakeRecord& {
        FakeRecord& record = services.AddRecord(ref, name, "m", ClassId::Building);
        record.numbers[LineValue::BuildingKind] = kind;
        // The -1 here and in the places below means none; Depot then overrides place 1 alone.
        record.numbers[LineValue::DefaultShield] = -1;
        for (int place = 0; place < kDesignPlaces; ++place)
            record.numbers[LineValue::FixedPart + 2 * place] = -1;
        record.numbers[TemplateValue::MaxHitPoints] = 400;
        return record;
    };
    FakeRecord& tank = services.AddRecord(Ref::Tank, "Tank", "m", ClassId::Unit);
    tank.numbers[TemplateValue::MaxHitPoints] = 200;
    tank.numbers[LineValue::DefaultShield] = 0;
    // Tests expect a disable word of 10 or 50 to end as a counter of 101, one above this limit.
    tank.numbers[LineValue::DisableLimit] = 100;
    tank.numbers[LineValue::DisableKind] = 3;
    services.AddRecord(Ref::Gun, "Gun", "m", ClassId::Equipment);
    services.AddRecord(Ref::Scope, "Scope", "m", ClassId::Equipment);
    services.AddRecord(Ref::Drum, "Drum", "m", ClassId::Equipment);
    building(Ref::Depot, "Depot", 0).numbers[LineValue::FixedPart + 2] = Ref::Drum;
    building(Ref::Relay, "Relay", 9); // an extension kind: keeps a target tile
    building(Ref::GateA, "GateA", LineBuildingKind::Paired);
    building(Ref::GateB, "GateB", LineBuildingKind::Paired);
    services.AddRecord(Ref::Tree, "Tree", "m", ClassId::Passive).numbers[TemplateValue::MaxHitPoints] = 50;
    services.AddRecord(Ref::Span, "Span", "m", ClassId::Passive);
    services.AddRecord(Ref::Rail, "Rail", "m", ClassId::Passive);
    services.AddRecord(Ref::Loco, "Loco", "m", kTrainClass);
    services.AddRecord(Ref::DitchTop, "DitchTop", "m", kLayeredClass).numbers[LineValue::Flags] =
        LineValue::SurfaceVariantFlag;
    services.AddRecord(Ref::DitchLow, "DitchLow", "m", kLayeredClass).numbers[LineValue::Flags] =
        LineValue::SurfaceVariantFlag;
    services.AddRecord(Ref::Mine, "Mine", "m", ClassId::Mine);
}

} // namespace linetest
