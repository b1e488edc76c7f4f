// The copula's state machine (kind 12): waiting, opening, working, dismantling, converting,
// closing, and the hand-over at the end of the closing: a constructed or deployed building starts
// operating, a dismantled one is refunded or stored, a converted one becomes its mobile unit.
// Construction progress and the ways a copula is started are in copula_start.cpp.

#include <cstdint>

#include "buildings/building.h"
#include "buildings/copula/copula_frames.h"
#include "objects/active/active_services.h"
#include "objects/system/object_creation.h"
#include "players/world/world_player.h"
#include "world/tiles/footprint.h"
#include "world/tiles/tile_planes.h"

using namespace copula;

namespace {

void AdvanceWorkingLoop(CBuilding& copula)
{
    const int next = Frame(copula, kWorking) + 1;
    SetFrame(copula, kWorking, next < FrameCount(copula, kWorking) ? next : 0);
}

// Takes the linked building off the map when it still stands there; a building selected by the
// local player passes its selection to the copula.
void TakeLinkedOffMap(CBuilding& copula)
{
    CBuilding* linked = copula.GetLinkedBuilding();
    if (linked == nullptr || !linked->HasFlags(ObjectFlag::Placed))
        return;
    linked->AddRef();
    const bool selected = linked->HasFlags(ObjectFlag::Selected);
    linked->OnRemoved(0);
    linked->OnStage(0);
    if (selected)
        copula.SetHighFlag(1, 0);
    linked->Release();
}

// The end of a dismantling: a building that is not storable pays its sale refund and goes with
// the copula; a storable one waits in the virtual factory, held by the copula itself or by a
// pick-up copula made at the building's mesh slot 44 point.
void HandOverDismantled(CBuilding& copula)
{
    CBuilding* linked = copula.GetLinkedBuilding();
    if (linked == nullptr) {
        copula.OnStage(0);
        return;
    }
    if (!(linked->GetTemplateValue(BuildingValue::BuildingFlags) & BuildingFlag::Storable)) {
        const int32_t refund = int32_t(SaleRefund(*linked));
        CActiveWorld& players = ActiveServices::Get();
        players.AddMoney(copula.GetOwner(), refund);
        players.AddIncome(copula.GetOwner(), refund);
        copula.SetLinkedBuilding(nullptr);
        copula.OnStage(0);
        return;
    }
    const int32_t carried = linked->GetTemplateValue(BuildingValue::CarriedTemplate);
    if (linked->GetTemplateValue(BuildingValue::CopulaTemplate) != copula.GetTemplateRef() || carried == -1) {
        copula.Data().state = State::Stored;
        if (CWorldPlayer* owner = copula.GetOwner())
            owner->StoreInVirtualFactory(&copula);
        return;
    }
    copula.AddRef();
    linked->AddRef();
    copula.OnStage(0);
    if (!linked->IsSecondPart()) {
        SMapOffset offset{};
        const IObjectMesh* mesh = linked->GetMesh();
        if (mesh == nullptr || !mesh->GetSlotPositionAt(BuildingSlot::CopulaOffset, copula.GetHeading(), &offset))
            offset = SMapOffset{};
        CGameObject* made = CreateObjectFromTemplate(carried, copula.GetOwner(), 1);
        if (CBuilding* pickUp = CBuilding::From(made)) {
            pickUp->SetSeenMask(copula.GetVisibility());
            const int tileX = (copula.GetPosition().x + offset.x) >> 8;
            const int tileY = (copula.GetPosition().y + offset.y) >> 8;
            pickUp->SetLinkedBuilding(linked);
            SBuildingData& n = pickUp->Data();
            n.buildTime = kDismantle;
            n.timer = 0;
            n.sitePosition = SMapPosition{uint16_t(tileX), uint16_t(tileY), 0};
            n.siteHeading = copula.GetHeading();
            n.levelGround = 0;
            n.instalmentCountdown = n.instalment = n.paid = n.paymentTotal = 0;
            n.endFlags |= EndFlag::Replaced;
            n.state = State::Stored;
            pickUp->SetCellPosition(tileX, tileY, 0, copula.GetHeading(), 1);
            if (CWorldPlayer* owner = pickUp->GetOwner())
                owner->StoreInVirtualFactory(pickUp);
            if (copula.HasFlags(ObjectFlag::Selected))
                pickUp->SetHighFlag(1, 0);
        }
        if (made != nullptr)
            made->Release();
    }
    linked->Release();
    copula.Release();
}

// The end of a construction or deployment: the copula goes and the building, when it still
// lives, takes its template's kind back and starts operating.
void HandOverBuilt(CBuilding& copula)
{
    CBuilding* linked = copula.GetLinkedBuilding();
    if (linked != nullptr)
        linked->AddRef();
    copula.OnStage(0);
    if (linked != nullptr && linked->HasFlags(ObjectFlag::Alive)) {
        linked->Data().kind = linked->GetTemplateKind();
        linked->SelectTickHandler();
        linked->SetFlagBits(BuildingObjectFlag::RefreshOffer);
        linked->StartOperation();
        if (linked->GetKind() == eBuildingSupplyCenter)
            linked->AddSupplyCarrier();
        if (copula.HasFlags(ObjectFlag::Selected))
            linked->SetHighFlag(1, 0);
    }
    if (linked != nullptr)
        linked->Release();
}

} // namespace

namespace copula {

uint64_t SaleRefund(CBuilding& building)
{
    // Percent x price passes 2^31 for dear buildings and, scaled by hit points, 2^32.
    uint64_t refund = uint64_t(building.GetRecyclePercent()) * uint32_t(building.GetTemplateValue(BuildingValue::Cost));
    const int maximum = building.GetMaxHitPoints();
    if (maximum > 0)
        refund = refund * uint32_t(building.GetHitPoints()) / uint32_t(maximum);
    return refund / 100;
}

int32_t SpawnSiteDust(CBuilding& building, int tileX, int tileY, int layer, int heading)
{
    const int32_t effect = building.GetTemplateValue(BuildingValue::DustEffect);
    if (effect == -1)
        return -1;
    const IObjectMesh* mesh = building.GetMesh();
    const uint32_t word = mesh != nullptr ? mesh->GetFootprintWord((heading >> 6) & 3) : 0x8000;
    const int left = tileX - FootprintColumnOffset(word);
    const int top = tileY - FootprintRowOffset(word);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            if ((FootprintMask(word) & (1u << (15 - 4 * row - column))) == 0)
                continue;
            SMapPosition at = building.GetPosition();
            at.x = uint16_t(TileCentre(left + column));
            at.y = uint16_t(TileCentre(top + row));
            at.z = uint16_t((at.z & 0x1FFF) | (layer << 13));
            ObjectServices::World().StartAnimatedEffect(effect, at, heading, building.GetSeenMask());
        }
    return effect;
}

} // namespace copula

int CBuilding::CopulaTick()
{
    SBuildingData& d = m_data;
    switch (d.state) {
    case State::Waiting:
        if (d.timer-- > 0)
            return 0;
        d.state = State::Opening;
        SetFrame(*this, kBuilding, 0);
        SetFrame(*this, kOpening, 0);
        MarkStateFlags(kOpeningEvent);
        d.timer = DeploymentTime(*this);
        return 0;
    case State::Opening:
        if (Frame(*this, kOpening) == 0 && d.buildTime > 0)
            SpawnSiteDust(*this, GetTileX(), GetTileY(), 0, GetHeading());
        if (Frame(*this, kOpening) + 1 < FrameCount(*this, kOpening)) {
            SetFrame(*this, kOpening, Frame(*this, kOpening) + 1);
            return 0;
        }
        if (d.buildTime == kDismantle) {
            TakeLinkedOffMap(*this);
            d.state = State::Dismantling;
            const bool storable =
                m_linkedBuilding != nullptr &&
                (m_linkedBuilding->GetTemplateValue(BuildingValue::BuildingFlags) & BuildingFlag::Storable);
            d.timer = storable ? FrameCount(*this, kBuilding) - 1 : 40;
        } else if (d.buildTime == kConvert) {
            TakeLinkedOffMap(*this);
            d.state = State::Converting;
            d.timer = FrameCount(*this, kBuilding) - 1;
        } else {
            d.state = State::Working;
        }
        SetStateFlags(kWorkingMark);
        SetFrame(*this, kWorking, 0);
        return 0;
    case State::Working:
        AdvanceWorkingLoop(*this);
        ProgressConstruction();
        return 0;
    case State::Dismantling:
    case State::Converting:
        AdvanceWorkingLoop(*this);
        if (Frame(*this, kBuilding) > 0) {
            SetFrame(*this, kBuilding, Frame(*this, kBuilding) - 1);
            return 0;
        }
        TakeLinkedOffMap(*this);
        SetFrame(*this, kWorking, 0);
        ClearStateFlags(kWorkingMark);
        MarkStateFlags(kClosingEvent);
        d.state = State::Closing;
        return 0;
    case State::Closing: {
        const int low = d.buildTime < 0 ? 0 : GetTemplateValue(BuildingValue::CopulaLowFrame);
        if (Frame(*this, kOpening) - 1 >= low) {
            SetFrame(*this, kOpening, Frame(*this, kOpening) - 1);
            return 0;
        }
        if (d.buildTime == kDismantle) {
            HandOverDismantled(*this);
        } else if (d.buildTime == kConvert) {
            // The building goes on as its mobile unit, which stands where the copula stood.
            AddRef();
            CreateMobileUnit();
            OnStage(0);
            Release();
        } else {
            HandOverBuilt(*this);
        }
        return 0;
    }
    default:
        return 0;
    }
}
