/*
 * Reads live game objects and copies what the panel shows into plain records, caching nothing
 * between calls. The queries bound to one class find out by a cast whether the object fits, so a
 * caller need not check first: a wrong class gives an empty name, -1 or false. UnitStatistics
 * takes its health and shield from Bars, and PlatoonTotals takes damage from UnitStatistics. These
 * calls are virtual, so a derived class that changes one changes the results built on it too.
 */
#include "interface/panels/panel_object_queries.h"

#include "buildings/building.h"
#include "objects/active/active.h"
#include "objects/game_object.h"
#include "objects/system/type_mask.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "units/commandable/commandable.h"
#include "units/minelayer/minelayer.h"
#include "units/platoon/platoon.h"
#include "units/transporter/transporter.h"

namespace {

IPanelObjectQueries g_defaultQueries;
// The default is the real service, which reaches the running interface itself; tests and
// benchmarks bind fakes.
const TServiceSlot<IPanelObjectQueries> g_queriesSlot{"IPanelObjectQueries", &g_defaultQueries,
                                                      TServiceSlot<IPanelObjectQueries>::Default::IsTheService};

constexpr CTypeMask kMinelayerClass = 0x1300101;
constexpr int32_t kCopulaKind = 12;

} // namespace

IPanelObjectQueries& PanelObjectQueries() { return g_queriesSlot.Get(); }

CRefWString IPanelObjectQueries::OwnName(CGameObject& object)
{
    // Platoons are asked first because their name comes from GetDisplayName. A platoon that also
    // passed the cast below would otherwise answer with GetName.
    if (const CPlatoon* platoon = dynamic_cast<const CPlatoon*>(&object)) {
        CRefWString name;
        platoon->GetDisplayName(&name);
        return name;
    }
    if (const CCommandable* commandable = dynamic_cast<const CCommandable*>(&object))
        return commandable->GetName();
    return {};
}

int32_t IPanelObjectQueries::BuildingTypeKind(CGameObject& object)
{
    const CBuilding* building = CBuilding::From(&object);
    return building != nullptr ? building->GetTemplateKind() : -1;
}

int32_t IPanelObjectQueries::CurrentProductType(CGameObject& object)
{
    const CBuilding* building = CBuilding::From(&object);
    if (building == nullptr || building->GetTemplateKind() != kCopulaKind)
        return -1;
    const CBuilding* product = building->GetLinkedBuilding();
    // The result is a template reference, while the test above compares a template kind; the two
    // numbers are not interchangeable.
    return product != nullptr ? product->GetTemplateRef() : -1;
}

SBarValues IPanelObjectQueries::Bars(CGameObject& object)
{
    // Each value is cut to its low 16 bits, so the record holds 0 to 65535 and no negative number:
    // a getter that gave -1 would show as 65535.
    return {object.GetHitPoints() & 0xFFFF, object.GetMaxHitPoints() & 0xFFFF, object.GetShieldPoints() & 0xFFFF,
            object.GetMaxShieldPoints() & 0xFFFF};
}

SUnitStatistics IPanelObjectQueries::UnitStatistics(CGameObject& object)
{
    SUnitStatistics s;
    // The counter is tested before the flag, so an object that meets both conditions reports 2. A
    // counter equal to the threshold does not count as past it.
    if ((object.GetDisableCounter() & 0xFFFF) > object.GetDisableThreshold())
        s.disabledKind = 2;
    else if (object.HasFlags(ObjectFlag::Disabled))
        s.disabledKind = 1;
    const SBarValues bars = Bars(object);
    s.health = bars.health;
    s.shield = bars.shield;
    s.shieldMax = bars.shieldMax;
    s.armour = object.GetTemplateValue(TemplateValue::ArmourPercent);
    // For an object that is no CActive, damage and range keep their -1.
    if (CActive* active = dynamic_cast<CActive*>(&object)) {
        const int first = active->GetWeaponDamageSum();
        const int second = active->GetWeaponElectricSum();
        // -1 from a getter means no damage of that sort, which differs from 0. 30 and 12 give 42,
        // 30 and -1 give 30, 0 and -1 give 0, and only -1 twice gives -1.
        s.damage = first == -1 && second == -1 ? -1 : (first == -1 ? 0 : first) + (second == -1 ? 0 : second);
        s.range = active->GetLongestWeaponRange();
    }
    // The maximum decides, not the present count, so a unit that has fired everything shows 0
    // while one without ammunition stays at -1.
    if (object.CountMaxAmmunition() > 0)
        s.ammunition = object.CountAmmunition();
    if (IsKind(object.GetClassId(), kMinelayerClass))
        if (const CMineLayer* layer = dynamic_cast<const CMineLayer*>(&object))
            s.mined = layer->GetMinesLeft();
    return s;
}

void IPanelObjectQueries::PlatoonTotals(CGameObject& platoon, int32_t* members, int32_t* health, int32_t* damage)
{
    *members = 0;
    *health = 0;
    *damage = -1;
    // The outputs are set before this cast, so an object that is no platoon leaves 0, 0 and -1
    // rather than old values of the caller.
    const CPlatoon* p = dynamic_cast<const CPlatoon*>(&platoon);
    if (p == nullptr)
        return;
    *members = p->GetMemberCount();
    for (int i = 0; i < p->GetMemberCount(); ++i) {
        CUnit* member = p->GetMember(i);
        if (member == nullptr)
            continue;
        *health += member->GetHitPoints() & 0xFFFF;
        // Members without damage are left out of the sum, and the first one with damage starts it
        // from 0. Members with -1, 20 and 15 give 35; if all have -1 the total stays -1.
        const int32_t d = UnitStatistics(*member).damage;
        if (d != -1)
            *damage = (*damage == -1 ? 0 : *damage) + d;
    }
}

int32_t IPanelObjectQueries::ColourIndex(CGameObject& object)
{
    // A low byte of 255 means the object has no colour of its own, so 0 to 254 win over the
    // owner's colour. Without an owner or its player the answer is 0.
    const int32_t own = object.GetColour() & 0xFF;
    if (own != 255)
        return own;
    const CWorldPlayer* owner = object.GetOwner();
    const CPlayer* player = owner != nullptr ? owner->GetOwner() : nullptr;
    return player != nullptr ? player->GetSideColor() : 0;
}

bool IPanelObjectQueries::BuildingStatus(CGameObject& object, SBuildingStatus* out)
{
    CBuilding* b = CBuilding::From(&object);
    // On false the caller's record is not touched; it is written once, after the switch.
    if (b == nullptr)
        return false;
    const SBuildingData& d = b->Data();
    SBuildingStatus s;
    s.kind = d.kind;
    s.marked = (d.endFlags & EndFlag::Marks) != 0;
    s.needsPower = b->GetTemplateValue(BuildingValue::PowerNeed) != 0;
    s.switchedOn = d.switchedOn != 0;
    // A disabled building counts as not producing even while its working value is set, so its
    // output shows as 0.
    const bool producing = d.working != 0 && !b->HasFlags(ObjectFlag::Disabled);
    // Each case fills only the values of its own kind and the rest keep their defaults. A kind
    // without a case still returns true, with just the common values set above.
    switch (d.kind) {
    case eBuildingPowerPlant:
        s.output = producing ? d.output : 0;
        s.linkedCount = b->GetExtensionCount();
        s.linkedMax = b->GetTemplateValue(BuildingValue::MaxExtensions);
        s.powerAvailable = b->GetAvailablePower();
        s.powerNeeded = b->GetPowerNeeded();
        break;
    case eBuildingGenerator:
        s.linkSet = b->GetParent() != nullptr;
        // A generator without a parent shows 0 output even when it is working.
        s.output = producing && s.linkSet ? d.output : 0;
        break;
    case eBuildingAccumulator:
        s.charging = d.state == BuildingState::AccumulatorCharging;
        s.stored = d.storageCharge;
        s.capacity = d.storageCapacity;
        break;
    case eBuildingSupplyCenter:
        s.requests = b->SupplyRequests().GetCount();
        break;
    case eBuildingMine:
        s.moneyLeft = b->GetMoneyLeft();
        break;
    case eBuildingBallisticControl:
        s.linkedCount = b->GetExtensionCount();
        s.linkedMax = b->GetTemplateValue(BuildingValue::MaxExtensions);
        break;
    case eBuildingSilo:
        s.linkSet = b->GetParent() != nullptr;
        s.ready = b->IsSiloReady() != 0;
        break;
    case eBuildingBombingControl:
        s.state = d.state;
        s.charge = b->GetChargePercent();
        break;
    case eBuildingCopula:
        s.targetSet = b->GetLinkedBuilding() != nullptr;
        s.moneyTotal = d.paymentTotal;
        s.moneyPaid = d.paid;
        break;
    case eBuildingLandingZone:
    case eBuildingAirport:
        if (const CWorldPlayer* owner = b->GetOwner())
            if (const CPlayer* player = owner->GetOwner()) {
                const bool enabled[4] = {
                    player->IsMilitaryUnitsLimitEnabled() != 0, player->IsCivilUnitsLimitEnabled() != 0,
                    player->IsMilitaryBuildingsLimitEnabled() != 0, player->IsCivilBuildingsLimitEnabled() != 0};
                const int32_t limits[4] = {player->GetMilitaryUnitsLimit(), player->GetCivilUnitsLimit(),
                                           player->GetMilitaryBuildingsLimit(), player->GetCivilBuildingsLimit()};
                const int32_t free[4] = {player->GetFreeMilitaryUnits(), player->GetFreeCivilUnits(),
                                         player->GetFreeMilitaryBuildings(), player->GetFreeCivilBuildings()};
                for (int i = 0; i < 4; ++i) {
                    // A limit that is switched off is stored as 0, but the free count is copied
                    // either way, so a reader must look at the limit first. A limit of 40 that is
                    // not enabled gives 0 here.
                    s.limits[i] = enabled[i] ? limits[i] : 0;
                    s.freeCounts[i] = free[i];
                }
            }
        break;
    default:
        break;
    }
    *out = s;
    return true;
}

bool IPanelObjectQueries::TransporterStatus(CGameObject& object, STransporterStatus* out)
{
    const CTransporter* t = dynamic_cast<const CTransporter*>(&object);
    if (t == nullptr)
        return false;
    STransporterStatus s;
    if (t->GetRole() != CTransporter::kRoleDelivery) {
        if (t->GetState() == CTransporter::kLoading || t->GetState() == CTransporter::kWaiting)
            s.stateLine = 1;
        else if (t->GetState() == CTransporter::kUnloading)
            s.stateLine = 2;
    }
    s.onBoard = t->GetCargo().GetCount();
    s.loadUsed = t->GetLoad();
    s.capacity = t->GetCapacity();
    *out = s;
    return true;
}
