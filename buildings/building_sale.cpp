// How a building leaves play in planned ways: the end of its sale countdown, the conversion into
// its mobile unit, the making of that unit, the preparation for a lifter that takes it away, and
// the reaction to a partner that goes. Selling and converting put a copula over the building that
// plays the dismantling and finishes the job (copula.cpp); extensions and the partner of an
// airport or copula follow their building.

#include <vector>

#include "buildings/building.h"
#include "buildings/copula/copula_frames.h"
#include "objects/system/object_creation.h"
#include "players/world/world_player.h"
#include "units/linked_unit.h"
#include "weapons/weapon.h"

using namespace copula;

namespace {

// The extensions of a building at the start of a pass. Each pass keeps its own copy: a nested
// pass (an extension's own extensions, the partner's) must not empty the list the outer pass
// walks, or the extensions after the first would be left standing.
std::vector<CBuilding*> CopyExtensions(CBuilding& building)
{
    std::vector<CBuilding*> copy;
    CObjectRefArray& extensions = building.Extensions();
    for (int32_t i = 0; i < extensions.GetCount(); ++i)
        if (CBuilding* extension = CBuilding::From(extensions[i])) {
            extension->AddRef();
            copy.push_back(extension);
        }
    return copy;
}

void ReleaseAll(std::vector<CBuilding*>& list)
{
    for (CBuilding* building : list)
        building->Release();
    list.clear();
}

// An airport's partner and the partner of a copula follow it.
bool PassesToPartner(CBuilding& building)
{
    return building.GetTemplateKind() == eBuildingAirport || building.GetKind() == eBuildingCopula;
}

void HitSelf(CMapObject& object)
{
    object.Hit(nullptr, object.GetPosition(), -1, CBuilding::kDestroyed, 0, 0, nullptr, 0);
}

// The offset of the building's mesh slot 44 at its heading; 0 without the slot.
SMapOffset CopulaOffset(CBuilding& building)
{
    SMapOffset offset{};
    const IObjectMesh* mesh = building.GetMesh();
    if (mesh == nullptr || !mesh->GetSlotPositionAt(BuildingSlot::CopulaOffset, building.GetHeading(), &offset) ||
        offset.x == -32768)
        offset = SMapOffset{};
    return offset;
}

// The copula that dismantles (build time -1) or converts (-2) the building, placed over it at the
// offset and set up from it. Null when the template makes no building.
CBuilding* MakeEndCopula(CBuilding& building, int32_t templateRef, int32_t buildTime, uint8_t mark,
                         const SMapOffset& offset)
{
    CBuilding* copula = CBuilding::From(CreateObjectFromTemplate(templateRef, building.GetOwner(), 1));
    if (copula == nullptr)
        return nullptr;
    copula->SetSeenMask(building.GetVisibility());
    const int maximum = building.GetMaxHitPoints();
    if (maximum > 0)
        copula->SetHitPoints(int(int64_t(copula->GetMaxHitPoints()) * building.GetHitPoints() / maximum));
    copula->SetOverlayLevel(building.GetOverlayLevel());
    copula->SetLinkedBuilding(&building);
    SBuildingData& d = copula->Data();
    d.buildTime = buildTime;
    d.levelGround = 0;
    d.state = State::Opening;
    SetFrame(*copula, kBuilding, FrameCount(*copula, kBuilding) - 1);
    SetFrame(*copula, kOpening, 0);
    copula->MarkStateFlags(kOpeningEvent);
    d.endFlags |= mark;
    const SMapPosition& at = building.GetPosition();
    copula->SetCellPosition((at.x + offset.x) >> 8, (at.y + offset.y) >> 8, building.GetLayer(), building.GetHeading(),
                            1);
    d.levelAltitude = at.z & 0x1FFF;
    return copula;
}

} // namespace

int CBuilding::GetRecyclePercent()
{
    const uint8_t own = GetStatusByte();
    if (own != 255)
        return own;
    CWorldPlayer* owner = GetOwner();
    return owner != nullptr ? owner->GetBuildingTypeRecyclePercent(m_data.kind) : 0;
}

void CBuilding::FinishSale()
{
    SBuildingData& d = m_data;
    const int32_t templateKind = GetTemplateKind();
    if ((d.endFlags & EndFlag::Replaced) && templateKind == eBuildingAirport)
        return;
    AddRef();
    d.endFlags = uint8_t((d.endFlags | EndFlag::Replaced) & ~EndFlag::Selling);
    ResetMountedWeapons();

    std::vector<CBuilding*> extensions = CopyExtensions(*this);
    for (CBuilding* extension : extensions)
        extension->FinishSale();
    ReleaseAll(extensions);
    if (PassesToPartner(*this) && m_partner != nullptr) {
        CBuilding* partner = m_partner;
        partner->AddRef();
        partner->FinishSale();
        partner->Release();
    }

    const int32_t flags = GetTemplateValue(BuildingValue::BuildingFlags);
    const int32_t copulaRef = GetTemplateValue(BuildingValue::CopulaTemplate);
    const int32_t carriedRef = GetTemplateValue(BuildingValue::CarriedTemplate);
    const bool storable = (flags & BuildingFlag::Storable) != 0;
    const bool secondPart = IsSecondPart();
    if (storable && copulaRef == -1 && carriedRef == -1) {
        // A building delivered by air is kept for its owner, switched off where it stands until a
        // lifter takes it, unless it is an airport's second part or stands in the tunnels.
        if (GetLayer() == 0 && !secondPart) {
            SwitchOff();
            if (CWorldPlayer* owner = GetOwner())
                owner->StoreInVirtualFactory(this);
            SetFlagBits(BuildingObjectFlag::RefreshOffer);
        } else {
            HitSelf(*this);
        }
    } else if ((copulaRef == -1 && carriedRef == -1) || (secondPart && copulaRef == -1) ||
               (storable && GetLayer() == 1)) {
        HitSelf(*this);
    } else {
        if (m_dockedUnit != nullptr)
            if (CMapObject* docked = dynamic_cast<CMapObject*>(m_dockedUnit))
                docked->Hit(nullptr, m_position, -1, kDestroyed, 0, 0, nullptr, 0);
        const bool atSlot = copulaRef == -1;
        const SMapOffset offset = atSlot ? CopulaOffset(*this) : SMapOffset{};
        SwitchOff();
        if (CBuilding* copula =
                MakeEndCopula(*this, atSlot ? carriedRef : copulaRef, kDismantle, EndFlag::Replaced, offset))
            copula->Release();
        SetFlagBits(BuildingObjectFlag::RefreshOffer);
    }
    Release();
}

void CBuilding::ConvertToMobile()
{
    SBuildingData& d = m_data;
    if (GetTemplateKind() == eBuildingAirport && (d.endFlags & EndFlag::Converted))
        return;
    AddRef();
    if (GetTemplateValue(BuildingValue::MobileTemplate) == -1) {
        OnRemoved(0);
        OnStage(0);
        Release();
        return;
    }
    RestMountedWeapons();
    ResetMountedWeapons();
    d.endFlags |= EndFlag::Converted;

    std::vector<CBuilding*> extensions = CopyExtensions(*this);
    for (CBuilding* extension : extensions)
        extension->ConvertToMobile();
    ReleaseAll(extensions);
    if (PassesToPartner(*this) && m_partner != nullptr) {
        CBuilding* partner = m_partner;
        partner->AddRef();
        partner->ConvertToMobile();
        partner->Release();
    }

    const int32_t copulaRef = GetTemplateValue(BuildingValue::ConversionCopula);
    if (copulaRef == -1) {
        OnRemoved(0);
        OnStage(0);
        CreateMobileUnit();
    } else {
        // Switched off for the conversion; `switchedOn` keeps what the mobile form takes along.
        const int32_t on = d.switchedOn;
        SwitchOff();
        d.switchedOn = on;
        if (CBuilding* copula = MakeEndCopula(*this, copulaRef, kConvert, EndFlag::Converted, SMapOffset{}))
            copula->Release();
        SetFlagBits(BuildingObjectFlag::RefreshOffer);
    }
    Release();
}

CGameObject* CBuilding::CreateMobileUnit()
{
    CBuilding* source = this;
    if (m_data.kind == eBuildingCopula && m_linkedBuilding != nullptr)
        source = m_linkedBuilding;
    const int32_t mobileRef = source->GetTemplateValue(BuildingValue::MobileTemplate);
    if (mobileRef == -1)
        return nullptr;
    // The unit keeps the building's level count.
    CGameObject* made = CLinkedUnit::CreateFromBuilding(mobileRef, GetOwner(), source->GetShieldType());
    CUnit* unit = dynamic_cast<CUnit*>(made);
    if (unit == nullptr) {
        if (made != nullptr)
            made->Release();
        return nullptr;
    }
    unit->SetSeenMask(GetVisibility());
    const int maximum = GetMaxHitPoints();
    if (maximum > 0)
        unit->SetHitPoints(int(int64_t(unit->GetMaxHitPoints()) * GetHitPoints() / maximum));
    unit->SetOverlayLevel(GetOverlayLevel());
    // The unit carries the building it came from, which it puts back when it unpacks.
    if (auto* linked = dynamic_cast<CLinkedUnit*>(unit))
        linked->TakeCarriedAndPlace(GetTileX(), GetTileY(), GetLayer(), GetHeading(), source);
    else
        unit->PlaceOnTile(GetTileX(), GetTileY(), GetLayer(), GetHeading(), 1, 1);
    if (HasFlags(ObjectFlag::Selected))
        unit->SetHighFlag(1, 0);
    unit->Release();
    return unit;
}

void CBuilding::RestMountedWeapons()
{
    auto rest = [](CGameObject* object) {
        if (auto* weapon = dynamic_cast<CWeapon*>(object)) {
            weapon->ClearTarget();
            weapon->SnapToRest();
        }
    };
    for (int slot = 0; slot < kMountSlots; ++slot) {
        CGameObject* mount = GetMountedObject(slot, 0);
        if (mount == nullptr)
            continue;
        rest(mount);
        rest(mount->GetMountedObject(0, 0));
    }
}

void CBuilding::PrepareForLifting()
{
    SBuildingData& d = m_data;
    AddRef();
    d.switchedOn = 1;
    d.kind = eBuildingCarried;
    SelectTickHandler();
    SetFlagBits(BuildingObjectFlag::RefreshOffer);
    if (m_dockedUnit != nullptr)
        if (CMapObject* docked = dynamic_cast<CMapObject*>(m_dockedUnit))
            docked->Hit(nullptr, m_position, -1, kDestroyed, 0, 0, nullptr, 0);
    if (GetTemplateKind() == eBuildingCopula && m_linkedBuilding != nullptr) {
        d.paymentTotal = m_linkedBuilding->GetTemplateValue(BuildingValue::Cost);
        SetStatusByte(uint8_t(m_linkedBuilding->GetRecyclePercent()));
    }
    OnRemoved(0);
    OnStage(0);
    SpawnLandingDust(GetTileX(), GetTileY(), 0, GetHeading());
    d.levelAltitude = m_position.z & 0x1FFF;
    Release();
}

void CBuilding::OnPartnerLost(CBuilding* /*lost*/, uint8_t lostEndFlags, int killed)
{
    AddRef();
    SetPartner(nullptr);
    if (HasFlags(ObjectFlag::Placed)) {
        if (killed && lostEndFlags != 0) {
            HitSelf(*this);
        } else if (killed) {
            Kill(0, 0);
        } else {
            OnRemoved(0);
            OnStage(0);
        }
    }
    Release();
}
