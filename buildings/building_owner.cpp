// A building and a change of its owner, its paralysis (disable and enable), and the small
// operations others ask of it: the second part's object, the exchange equipment of a mount slot
// and the upgrade tests. A change of owner walks the building's extensions, its parent when it is
// one, the building a copula erects and the partner of an airport or copula.

#include <vector>

#include "buildings/building.h"
#include "objects/active/active_services.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "players/world/world_player.h"

namespace {

constexpr uint32_t kNoUpgradeBit = 1u << 30;
constexpr int32_t kExchangeChoiceBit = 0x10;

bool SameWorldPlayer(CBuilding& a, CBuilding& b) { return a.GetOwner() == b.GetOwner(); }

// An extension steps out of its parent's extensions (it keeps its parent, to come back to).
void LeaveParentExtensions(CBuilding& extension)
{
    CBuilding* parent = extension.GetParent();
    if (parent == nullptr)
        return;
    const int32_t index = parent->Extensions().IndexOf(&extension);
    if (index < 0)
        return;
    extension.AddRef();
    extension.SetWorking(0);
    parent->Extensions().RemoveAt(index);
    if (extension.GetKind() == eBuildingGenerator)
        extension.RemoveGeneratorOutput(parent, &extension);
    parent->SetFlagBits(BuildingObjectFlag::RefreshOffer);
    extension.Release();
}

// The state byte as it was: the active object's step moves its upper bits aside.
void RestoreStateByte(CBuilding& building, uint8_t before)
{
    building.ClearStateFlags(0xFF);
    building.SetStateFlags(before);
}

// A better record of the object's type that the owner may have, as the active objects ask it.
bool BetterTemplateAvailable(CActive& object)
{
    CWorldPlayer* owner = object.GetOwner();
    if (owner == nullptr)
        return false;
    const int32_t current = object.GetTemplateRef();
    const int32_t best = ActiveServices::Get().FindEquipmentTypeOfKind(owner, current);
    return best != -1 && (best >> 16) == (current >> 16) && (best & 0xFFFF) > (current & 0xFFFF);
}

} // namespace

// --- change of owner -------------------------------------------------------------------------------

void CBuilding::ChangeOwner(CWorldPlayer* newOwner)
{
    SBuildingData& d = m_data;
    CWorldPlayer* oldOwner = GetOwner();
    if (d.kind == eBuildingCarried) {
        // A building in the air cannot be handed over: it is destroyed, to the new owner's credit.
        AddRef();
        Hit(nullptr, m_position, -1, kDestroyed, 0, 0, nullptr, 0);
        const int number = oldOwner != nullptr ? oldOwner->playerIndex : -1;
        if (newOwner != nullptr && number >= 0 && number < 16 && !IsExtensionTemplate())
            ++newOwner->statistics.words[BuildingStatistic::FirstKill + number];
        if (HasFlags(ObjectFlag::Alive))
            OnStage(0);
        Release();
        return;
    }
    AddRef();
    DisconnectFromNetwork();
    const bool extension = d.kind == eBuildingSilo || d.kind == eBuildingGenerator;
    CBuilding* parent = m_parent;
    if (parent != nullptr)
        parent->AddRef();
    if (extension)
        LeaveParentExtensions(*this);
    std::vector<CBuilding*> extensions;
    for (int32_t i = 0; i < m_extensions.GetCount(); ++i)
        if (CBuilding* child = From(m_extensions[i])) {
            child->AddRef();
            extensions.push_back(child);
        }
    // The extensions' limit weights move with them, so that each is given back once, by the
    // owner that holds it.
    for (CBuilding* child : extensions) {
        child->ReleaseLimitCount();
        child->CActive::ChangeOwner(newOwner);
        child->ReserveLimitCount();
    }
    Unregister(1, 1);
    // The old owner's other supply centers take over the units this one served.
    if (d.kind == eBuildingSupplyCenter && oldOwner != nullptr)
        HandOverAssignedUnits(oldOwner);
    if (d.kind == eBuildingCopula && oldOwner != nullptr)
        oldOwner->RemoveKind12Building(this);
    ReleaseLimitCount();
    CActive::ChangeOwner(newOwner);
    d.commandWord = 0;

    if (GetTemplateKind() == eBuildingCopula && m_linkedBuilding != nullptr) {
        CBuilding* linked = m_linkedBuilding;
        linked->AddRef();
        if (linked->HasFlags(ObjectFlag::Placed))
            linked->ChangeOwner(newOwner);
        else
            linked->SetOwner(GetOwner());
        linked->Release();
    }
    if ((d.kind == eBuildingAirport || GetTemplateKind() == eBuildingCopula) && m_partner != nullptr &&
        m_partner->GetOwner() != GetOwner()) {
        CBuilding* partner = m_partner;
        partner->AddRef();
        partner->ChangeOwner(newOwner);
        partner->Release();
    }
    if (extension && parent != nullptr && SameWorldPlayer(*this, *parent) && d.switchedOn &&
        !HasFlags(ObjectFlag::Disabled) &&
        parent->m_extensions.GetCount() < parent->GetTemplateValue(BuildingValue::MaxExtensions))
        parent->AddExtension(this);
    if (d.kind != eBuildingGenerator) {
        if (d.kind == eBuildingCopula) {
            SetWorking(1);
            d.awaitingPower = 0;
        } else if (d.switchedOn && d.kind != eBuildingInert && d.kind != eBuildingCarried && ConnectToNetwork(1)) {
            d.awaitingPower = 0;
        }
    }
    for (CBuilding* child : extensions) {
        if (child->m_data.kind != eBuildingGenerator && child->m_data.switchedOn && child->ConnectToNetwork(1))
            child->m_data.awaitingPower = 0;
        child->Release();
    }
    ReserveLimitCount();
    RegisterWithOwner(1, 1);
    if (parent != nullptr)
        parent->Release();
    Release();
}

// --- disabling ---------------------------------------------------------------------------------------

void CBuilding::Disable()
{
    SBuildingData& d = m_data;
    const uint8_t before = GetStateByte();
    CActive::Disable();
    RestoreStateByte(*this, before);
    switch (d.kind) {
    case eBuildingPowerPlant:
    case eBuildingAccumulator:
        if (d.isNetworkRoot) {
            DissolveNetwork(1, 1);
            SetWorking(0);
            return;
        }
        if (m_supplier != nullptr)
            m_supplier->DissolveNetwork(0, 1);
        break;
    case eBuildingSilo:
    case eBuildingGenerator:
        LeaveParentExtensions(*this);
        if (d.kind == eBuildingGenerator)
            return;
        if (m_supplier != nullptr)
            m_supplier->RemoveNetworkMember(this);
        break;
    case eBuildingCopula:
        if (m_linkedBuilding != nullptr && m_linkedBuilding->GetTemplateKind() == eBuildingAirport &&
            m_partner != nullptr)
            Hit(nullptr, m_position, -1, kDestroyed, 0, 0, nullptr, 0);
        else
            SetWorking(0);
        return;
    case eBuildingCarried: {
        AddRef();
        Hit(nullptr, m_position, -1, kDestroyed, 0, 0, nullptr, 0);
        CWorldPlayer* owner = GetOwner();
        if (owner != nullptr && owner->playerIndex >= 0 && owner->playerIndex < 16 && !IsExtensionTemplate())
            ++owner->statistics.words[BuildingStatistic::FirstKill + owner->playerIndex];
        if (HasFlags(ObjectFlag::Alive))
            OnStage(0);
        Release();
        return;
    }
    default:
        if (m_supplier != nullptr)
            m_supplier->RemoveNetworkMember(this);
        break;
    }
    SetSupplier(nullptr);
    SetWorking(0);
}

void CBuilding::Enable()
{
    SBuildingData& d = m_data;
    const uint8_t before = GetStateByte();
    CActive::Enable();
    RestoreStateByte(*this, before);
    if (d.kind == eBuildingSilo || d.kind == eBuildingGenerator) {
        CBuilding* parent = m_parent;
        if (d.switchedOn && parent != nullptr && SameWorldPlayer(*this, *parent) &&
            parent->m_extensions.GetCount() < parent->GetTemplateValue(BuildingValue::MaxExtensions))
            parent->AddExtension(this);
        if (d.kind == eBuildingGenerator)
            return;
    }
    if (d.kind == eBuildingCopula) {
        if (d.switchedOn)
            SetWorking(1);
        return;
    }
    if (d.switchedOn && ConnectToNetwork(1))
        d.awaitingPower = 0;
}

// --- parts, exchange equipment and upgrades ---------------------------------------------------------

CBuilding* CBuilding::GetOrCreatePart(int32_t templateRef)
{
    if (m_partObject == nullptr) {
        CGameObject* made = CreateObjectFromTemplate(templateRef, GetOwner(), 1);
        SetPartObject(From(made));
        if (made != nullptr)
            made->Release();
    }
    return m_partObject;
}

bool CBuilding::HasTemplateVariants() const
{
    const CTemplateSource* templates = ObjectServices::TemplateSource();
    return templates != nullptr && templates->GetTableRecordCount(GetTemplateRef()) > 1;
}

int32_t CBuilding::GetExchangeTemplate(int mountWord)
{
    return GetTemplateValue((mountWord & kExchangeChoiceBit) ? BuildingValue::ExchangeTemplateA
                                                             : BuildingValue::ExchangeTemplateB);
}

bool CBuilding::HasUpgradeOptions()
{
    if (m_data.kind == eBuildingCopula || m_data.kind == eBuildingCarried)
        return false;
    for (int slot = 0; slot < kMountSlots; ++slot) {
        const uint32_t word = uint32_t(GetTemplateValue(BuildingValue::MountSlotWord0 + slot));
        if (word != 0 && (word & kNoUpgradeBit) == 0)
            return true;
    }
    // A building that holds a level (a shield) offers it on its upgrade panel.
    return IsShieldBelowTechnology() != 0 || HasShield() || BetterTemplateAvailable(*this);
}

void CBuilding::OnTechnologyChanged()
{
    const int32_t kind = m_data.kind;
    const bool ownOptions = kind != eBuildingCopula && kind != eBuildingCarried && HasUpgradeOptions();
    if (ownOptions || CanUpgradeMounts())
        SetFlagBits(BuildingObjectFlag::RefreshOffer);
    // Units the supply center could not serve may be served now.
    if (kind == eBuildingSupplyCenter)
        RecheckWaitingUnits();
}
