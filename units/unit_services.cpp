/*
 * Connects the units subsystem to the rest of the program. BindUnitServices installs the service
 * objects defined here in the program context and switches the unit built-ins on, or takes both
 * away again when it gets null handles. The service objects mostly receive plain CGameObject
 * pointers, cast them to the unit class a question needs and forward the call; an object of
 * another class yields a neutral answer such as 0, -1, null or false, so callers need not check
 * the class first. UnitScriptWorld::Get and UnitPlayerServices::Get read their slots, which fall
 * back on default objects while nothing is bound.
 */
#include "units/unit_services.h"

#include "units/builtins/unit_weapon_world.h"

#include <cstring>

#include "objects/active/active_services.h"
#include "objects/sight/object_search.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_creation.h"
#include "platform/x86/guest_handles.h"
#include "players/player_object_services.h"
#include "players/tech/design_names.h"
#include "players/world/world_player.h"
#include "units/builder/builder_builtins.h"
#include "units/builder/builder_orders.h"
#include "units/builder/builder_unit.h"
#include "units/commandable/commandable_builtins.h"
#include "units/linked_unit.h"
#include "units/lifter/delivery_lifter.h"
#include "units/lifter/holding_equipment.h"
#include "units/lifter/lifter_builtins.h"
#include "units/lifter/lifter_unit.h"
#include "units/military_unit.h"
#include "units/minelayer/minelayer.h"
#include "units/minelayer/minelayer_builtins.h"
#include "units/repairer/repairer.h"
#include "units/repairer/repairer_builtins.h"
#include "units/repairer/repairer_tool.h"
#include "units/supply/supply_carrier.h"
#include "units/supply/supply_builtins.h"
#include "units/transporter/transporter.h"
#include "units/builtins/unit_builtins.h"
#include "units/movement/move_limiters.h"
#include "units/platoon/platoon.h"
#include "units/platoon/platoon_builtins.h"
#include "units/unit.h"
#include "units/unit_state.h"
#include "world/services/object_model_services.h"
#include "world/world.h"
#include "objects/commands/command.h"

namespace {

constexpr uint16_t kMoveCommand = 7;

CUnitPlayerServices g_defaultPlayers;
// The slot keeps the address of the default object, so Get has an object to return before binding
// and after unbinding.
const TServiceSlot<CUnitPlayerServices> g_playersSlot{"CUnitPlayerServices", &g_defaultPlayers};
CUnitScriptWorld g_defaultScriptWorld;
const TServiceSlot<CUnitScriptWorld> g_scriptWorldSlot{"CUnitScriptWorld", &g_defaultScriptWorld};
// Borrowed from the caller of BindUnitServices and not deleted here, so the table must outlive the
// binding.
CGuestHandles* g_handles = nullptr;

// Objects made from designs: commandable ones get the design's or the type's name.
class CUnitCreationServices final : public CCreationServices {
public:
    void SetObjectName(CGameObject* object, const CRefWString& name) override
    {
        // An object that is not commandable has no name to set and is passed over silently.
        if (auto* commandable = dynamic_cast<CCommandable*>(object))
            commandable->SetName(name);
    }
    void GetTypeName(CRefWString* out, const CUnitDesign& design) override { ::GetTypeName(*out, design); }
};

CUnitCreationServices g_creation;

// The object searches ask whether a unit has something pending: an order not yet started, or a
// make-way request another unit left with it. Such an aircraft is not counted as standing.
class CUnitSearchAnswers final : public CUnitSearchServices {
public:
    bool HasPendingValue(CMapObject& object) override
    {
        // The cast is made on a pointer, so a map object that is not a unit gives null and the
        // answer false; a cast to a reference would throw instead.
        const auto* unit = dynamic_cast<const CUnit*>(&object);
        // Either value alone is enough: a unit with order command 0 but a nonzero make-way request
        // still counts as pending.
        return unit != nullptr && (unit->GetOrder().command != 0 || unit->Motion().makeWayRequest != 0);
    }
};

CUnitSearchAnswers g_search;

// What the players ask of commandable objects: a new script, and a unit's wish to be stored.
class CUnitPlayerObjects final : public CPlayerObjectServices {
public:
    void ChangeScript(CGameObject* object, const uint8_t key[16]) override
    {
        // An object that is not commandable has no script to change, and the call does nothing.
        if (auto* commandable = dynamic_cast<CCommandable*>(object)) {
            SKey16 k;
            // The parameter is really a bare pointer in C++, so its length is not checked: the
            // caller must supply as many bytes as SKey16 holds.
            std::memcpy(k.bytes, key, sizeof k.bytes);
            commandable->ChangeScript(k);
        }
    }
    // What a carrying unit carries: a lifter's load, a linked unit's object.
    CGameObject* GetCarriedObject(CGameObject* carrier) override
    {
        // The lifter test comes first and decides; the linked unit is tried only when the object
        // is not a lifter.
        if (auto* lifter = dynamic_cast<CLifterUnit*>(carrier))
            return lifter->GetCarriedObject();
        if (auto* linked = dynamic_cast<CLinkedUnit*>(carrier))
            return linked->GetCarriedObject();
        // Null stands both for an object of neither class and, if the carrier reports it so, for a
        // carrier without a load.
        return nullptr;
    }
    // Acts on lifters only. For a linked unit the call changes nothing, although GetCarriedObject
    // does report its object.
    void ReleaseCarriedObject(CGameObject* carrier) override
    {
        if (auto* lifter = dynamic_cast<CLifterUnit*>(carrier))
            lifter->ForgetCarriedObject();
    }
    // Only a delivery lifter has a load to settle; any other object, other kinds of lifter
    // included, gives -1.
    int32_t SettleCarrierLoad(CGameObject* carrier) override
    {
        auto* lifter = dynamic_cast<CDeliveryLifter*>(carrier);
        return lifter != nullptr ? lifter->SettleOnWorldRemoval() : -1;
    }
    // Splits a unit's state into its design and a flat row of numbers for the caller. The state
    // array needs room for SUnitState::kValueCount values. When the object is not a unit the
    // result is false and neither output is touched.
    bool FillUnitRecord(CGameObject* object, CUnitDesign* design, int32_t* state) override
    {
        auto* unit = dynamic_cast<CUnit*>(object);
        if (unit == nullptr)
            return false;
        SUnitState record;
        FillStateRecord(*unit, record);
        *design = record.design;
        // Writes the values in the fixed order that ReadValues expects in RestoreUnitRecord.
        record.WriteValues(state);
        return true;
    }
    // The reverse of FillUnitRecord, with the same array layout. The design travels in the record,
    // but RestoreState applies only the numbers, so the object must already have been made from
    // the right design.
    bool RestoreUnitRecord(CGameObject* object, const CUnitDesign& design, const int32_t* state) override
    {
        auto* unit = dynamic_cast<CUnit*>(object);
        if (unit == nullptr)
            return false;
        SUnitState record;
        record.design = design;
        record.ReadValues(state);
        RestoreState(*unit, record);
        return true;
    }
    int AsksToBeStored(CGameObject* unit) override
    {
        auto* u = dynamic_cast<CUnit*>(unit);
        // The answer is whatever the unit returns from NotifyEvent8; something that is not a unit
        // never asks.
        return u != nullptr ? u->NotifyEvent8() : 0;
    }
    int PlatoonWorldTick(CGameObject* platoon, uint32_t tick) override
    {
        auto* p = dynamic_cast<CPlatoon*>(platoon);
        return p != nullptr ? p->Tick(tick) : 0;
    }
    int32_t GetPlatoonNumber(CGameObject* platoon) override
    {
        auto* p = dynamic_cast<CPlatoon*>(platoon);
        // Here -1 marks an object that is not a platoon, whereas the member count below uses 0 for
        // the same case.
        return p != nullptr ? p->GetNumber() : -1;
    }
    int32_t GetPlatoonMemberCount(CGameObject* platoon) override
    {
        auto* p = dynamic_cast<CPlatoon*>(platoon);
        return p != nullptr ? p->GetMemberCount() : 0;
    }
    // Returns a platoon whose one reference belongs to the caller, who must release it, or null
    // when Setup refuses the template or number.
    CGameObject* CreatePlatoon(int32_t templateRef, int32_t number) override
    {
        auto* platoon = new CPlatoon; // the caller's reference
        // On failure the reference from new is dropped here, since the caller gets no pointer
        // through which to release it.
        if (!platoon->Setup(templateRef, number)) {
            platoon->Release();
            return nullptr;
        }
        // The script is created only after Setup has succeeded, so a refused platoon never gets
        // one.
        platoon->CreateScript(0);
        return platoon;
    }
    void SetPlatoonIdentity(CGameObject* platoon, int32_t templateRef, int32_t number) override
    {
        if (auto* p = dynamic_cast<CPlatoon*>(platoon))
            p->Renumber(templateRef, number);
    }
    // The group transporter of finished units: a delivery transporter (role 1) that flies its
    // cargo to the production airport.
    int TransporterCanCarry(CGameObject* transporter, int32_t size) override
    {
        auto* t = dynamic_cast<CTransporter*>(transporter);
        return t != nullptr ? t->HasRoomFor(size) : 0;
    }
    void TransporterLoad(CGameObject* transporter, CGameObject* unit) override
    {
        if (auto* t = dynamic_cast<CTransporter*>(transporter))
            t->AddCargo(unit);
    }
    int TransporterHasFreeSpace(CGameObject* transporter) override
    {
        auto* t = dynamic_cast<CTransporter*>(transporter);
        return t != nullptr ? t->HasFreeSpace() : 0;
    }
    int TransporterSendTo(CGameObject* transporter, CGameObject* building) override
    {
        auto* t = dynamic_cast<CTransporter*>(transporter);
        // The same call as in TransporterAssign, but with docking at once switched off and the
        // role fixed to delivery.
        return t != nullptr ? t->AssignToBase(building, 0, CTransporter::kRoleDelivery) : 0;
    }
    // The gate transporter of finished units and of units fetched for the store: a delivery
    // lifter that brings the unit to the tile and sends it on to the target building, or fetches
    // it.
    int DeliverUnitByCarrier(CGameObject* carrier, CGameObject* unit, int x, int y, int layer, int exitDirection,
                             int direction, CGameObject* target) override
    {
        auto* lifter = dynamic_cast<CDeliveryLifter*>(carrier);
        // All three are needed before an errand can start: a delivery lifter, a unit to carry and
        // a holder for the lifter. A 0 from here looks to the caller like a refusal by the lifter
        // itself.
        if (lifter == nullptr || unit == nullptr || lifter->GetHolder() == nullptr)
            return 0;
        SUnitDeliveryRecord record;
        record.x = x;
        record.y = y;
        record.layer = layer;
        // The two directions are easy to mix up: exitDirection becomes the record's heading, while
        // the direction parameter keeps its name in the record.
        record.heading = exitDirection;
        record.unit = unit;
        record.direction = direction;
        // The target is passed on without a check, so a null target reaches the lifter as a null
        // building.
        record.building = target;
        return lifter->StartUnitDelivery(record);
    }
    int FetchUnitByCarrier(CGameObject* carrier, CGameObject* unit, int direction) override
    {
        auto* lifter = dynamic_cast<CDeliveryLifter*>(carrier);
        // The same conditions as for a delivery; no tile is passed, since the errand is described
        // by the unit and a direction alone.
        if (lifter == nullptr || unit == nullptr || lifter->GetHolder() == nullptr)
            return 0;
        return lifter->StartUnitCollection(unit, direction);
    }
    // The building transporter: a delivery lifter that flies a new building (or the site that
    // stands for it) in and sets it down, or collects a building and flies it out.
    int DeliverBuildingByCarrier(CGameObject* carrier, int x, int y, int layer, int orientation, int32_t templateRef,
                                 int32_t reserved, CGameObject* building, int direction, int lastTry) override
    {
        auto* lifter = dynamic_cast<CDeliveryLifter*>(carrier);
        // Unlike the unit errands this does not insist on an object: the building pointer goes on
        // as given, next to the template reference and the place.
        if (lifter == nullptr || lifter->GetHolder() == nullptr)
            return 0;
        return lifter->StartBuildingDelivery(x, y, layer, orientation, templateRef, reserved, building, direction,
                                             lastTry);
    }
    void TransporterDistances(CGameObject* transporter, int32_t* remaining, int32_t* span) override
    {
        *remaining = 0;
        *span = 0;
        // Both outputs were set to 0 beforehand, so they are defined even when the object is not a
        // delivery lifter.
        if (auto* lifter = dynamic_cast<CDeliveryLifter*>(transporter)) {
            // GetErrandLength fills two values, of which only the span is wanted; this one is
            // discarded, and the remaining distance is asked for separately.
            int32_t entry = 0;
            lifter->GetErrandLength(span, &entry);
            *remaining = lifter->GetDistanceToEntry();
        }
    }
    void TransporterDropCargo(CGameObject* transporter) override
    {
        if (auto* t = dynamic_cast<CTransporter*>(transporter)) {
            // The counts are released before the cargo is cleared; keep this order, as the counts
            // belong to the cargo that the next call removes.
            t->ReleaseCargoCounts();
            t->ClearCargo();
        }
    }
    // The world transporter between the worlds' airports.
    int TransporterAssign(CGameObject* transporter, CGameObject* airport, int dockAtOnce, int role) override
    {
        auto* t = dynamic_cast<CTransporter*>(transporter);
        return t != nullptr ? t->AssignToBase(airport, dockAtOnce, role) : 0;
    }
    void TransporterSetOwnerWithCargo(CGameObject* transporter, CWorldPlayer* owner) override
    {
        if (auto* t = dynamic_cast<CTransporter*>(transporter))
            t->SetOwnerWithCargo(owner);
    }
    // Units brought into a world: the point out from the arrival, the place near it, the move in.
    void OffsetInsideMap(int x, int y, int direction, int distance, CWorld* world, int* outX, int* outY) override
    {
        // Without a world there is no map rectangle to keep the point inside, so the point is
        // returned unmoved and direction and distance are ignored. The call below needs its
        // leading colons, because the plain name would find this method instead of the free
        // function.
        if (world == nullptr) {
            *outX = x;
            *outY = y;
            return;
        }
        ::OffsetInsideMap(x, y, direction, distance, world->rect, outX, outY);
    }
    int PlaceUnitNear(CGameObject* object, int tileX, int tileY, int heading, int setOwner, int registerId, int how,
                      CGameObject* maker) override
    {
        auto* unit = dynamic_cast<CUnit*>(object);
        // A result of 0 also covers an object that is not a unit.
        return unit != nullptr ? unit->FindPlaceNear(tileX, tileY, heading, setOwner, registerId, how, maker) : 0;
    }
    // Gives the unit a move order built on the spot. Nothing is reported back, so the caller
    // cannot tell a sent order from one that could not be made.
    void SendUnitTo(CGameObject* object, int x, int y, int layer) override
    {
        auto* unit = dynamic_cast<CUnit*>(object);
        if (unit == nullptr)
            return;
        auto* order = new CCommand(kMoveCommand);
        if (order == nullptr)
            return; // the command pool is exhausted: the unit stays where it was put
        // Each coordinate is cut to its low eight bits, so only 0 to 255 arrive unchanged; an x of
        // 300 would become 44.
        order->m_bytes[0] = uint8_t(x);
        order->m_bytes[1] = uint8_t(y);
        order->m_bytes[2] = uint8_t(layer);
        unit->ReceiveCommand(order);
        // Drops the reference that came with new. If the unit keeps the order beyond
        // ReceiveCommand, it has to hold a reference of its own.
        order->Release();
    }
};

CUnitPlayerObjects g_playerObjects;

// The owners' unit lists, design names and losses: every unit placed, taken over or removed is
// entered in or taken out of its world player's lists, with the statistics and the interface's
// notices that come with it.
class CUnitOwnerLists final : public CUnitPlayerServices {
public:
    void GetDesignName(CWorldPlayer* owner, int32_t designNumber, CRefWString* out) override
    {
        // A missing owner and an unknown design number are treated alike: the output is emptied,
        // so text from an earlier use of the string cannot remain.
        const CUnitDesign* design = owner != nullptr ? owner->FindDesign(designNumber) : nullptr;
        if (design != nullptr)
            *out = design->name;
        else
            out->Empty();
    }
    void AddUnit(CWorldPlayer* owner, CGameObject* unit, int way) override
    {
        if (owner != nullptr)
            owner->AddUnit(unit, way, nullptr);
    }
    void RemoveUnit(CWorldPlayer* owner, CGameObject* unit, int way) override
    {
        if (owner != nullptr)
            owner->RemoveUnit(unit, way);
    }
    int CanTransferToWorld(CWorldPlayer* owner, CGameObject* unit, int world) override
    {
        // Without an owner there is nobody to permit the transfer, so the answer is no.
        return owner != nullptr ? owner->CanTransferToWorld(unit, world) : 0;
    }
    void TransportUnitToWorld(CWorldPlayer* owner, CGameObject* unit, int world) override
    {
        // The transfer is carried out by the player behind the world player. When either of the
        // two is missing, the unit stays where it is.
        if (CPlayer* player = owner != nullptr ? owner->GetOwner() : nullptr)
            player->TransportUnitToWorld(unit, world);
    }
    void CountLoss(CWorldPlayer* owner, CGameObject* /*object*/) override
    {
        CActiveWorld& services = ActiveServices::Get();
        const int player = services.GetPlayerNumber(owner);
        // A loss goes through the same CountKill call as a kill, told apart by adding 16 to the
        // owner's own number: player 3 is entered as 19. A negative number means the owner has
        // none, and nothing is counted.
        if (player >= 0)
            services.CountKill(owner, player + 16);
    }
};

// Questions about a maker's exits are not overridden in this class, so they keep the base answer
// that there is none.
CUnitOwnerLists g_ownerLists;

} // namespace

CUnitScriptWorld& UnitScriptWorld::Get() { return g_scriptWorldSlot.Get(); }

CUnitPlayerServices& UnitPlayerServices::Get() { return g_playersSlot.Get(); }

CGuestHandles* UnitScriptHandles() { return g_handles; }

void BindUnitServices(CGuestHandles* handles)
{
    // The classes are made through the class registry only; naming them keeps them linked.
    static ClassCreateFunction volatile kLinked[] = {&CreateInstance<CCommandable>, &CreateInstance<CUnit>,
                                                     &CreateInstance<CBuilderUnit>, &CreateInstance<CLinkedUnit>,
                                                     &CreateInstance<CPlatoon>, &CreateInstance<CSupplyCarrier>,
                                                     &CreateInstance<CRepairer>, &CreateInstance<CRepairerTool>,
                                                     &CreateInstance<CMineLayer>, &CreateInstance<CMilitaryUnit>,
                                                     &CreateInstance<CTransporter>,
                                                     &CreateInstance<CLifterUnit>, &CreateInstance<CHoldingEquipment>,
                                                     &CreateInstance<CDeliveryLifter>};
    (void)kLinked;
    // Stored before the null test, so unbinding clears the table for UnitScriptHandles as well.
    g_handles = handles;
    if (handles == nullptr) {
        // Unbinding mirrors the binding further down. Whatever is added to one branch needs its
        // counterpart in the other, or it stays installed after unbinding.
        BindUnitBuiltins(false);
        BindBuilderBuiltins(false);
        BindPlatoonBuiltins(false);
        BindSupplyCarrierBuiltins(false);
        BindRepairerBuiltins(false);
        BindMineLayerBuiltins(false);
        BindLifterBuiltins(false);
        BindCommandableBuiltins(false);
        BindUnitCounters(nullptr, nullptr);
        ProgramContext().Bind<CCreationServices>(nullptr);
        ProgramContext().Bind<CPlayerObjectServices>(nullptr);
        // With null bound, the getter for this service returns to the default object of its slot.
        ProgramContext().Bind<CUnitScriptWorld>(nullptr);
        ProgramContext().Bind<CUnitPlayerServices>(nullptr);
        ProgramContext().Bind<CUnitSearchServices>(nullptr);
        return;
    }
    // Static because the context keeps its address after this function returns; it is constructed
    // the first time handles are bound.
    static CUnitWeaponWorld weapons;
    // From here on UnitScriptWorld::Get hands out the weapon services instead of the default that
    // answers 0 to every question.
    ProgramContext().Bind<CUnitScriptWorld>(&weapons);
    ProgramContext().Bind<CPlayerObjectServices>(&g_playerObjects);
    ProgramContext().Bind<CUnitPlayerServices>(&g_ownerLists);
    ProgramContext().Bind<CUnitSearchServices>(&g_search);
    BindUnitBuiltins(true);
    BindBuilderBuiltins(true);
    BindPlatoonBuiltins(true);
    BindSupplyCarrierBuiltins(true);
    BindRepairerBuiltins(true);
    BindMineLayerBuiltins(true);
    BindLifterBuiltins(true);
    BindCommandableBuiltins(true);
    // The testing command that orders builders (the console keeps the first registration).
    RegisterBuilderOrderCommand();
    // The movement limiters are handed over as two functions, one to reset them and one to advance
    // them; unbinding passes null for both.
    BindUnitCounters(&ResetMoveLimiters, &AdvanceMoveLimiters);
    ProgramContext().Bind<CCreationServices>(&g_creation);
}
