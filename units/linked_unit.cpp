/*
 * Keeps one counted map object inside a unit and turns it back into an object on the map. An
 * unpack order reaches ApplyOrder, which makes the carried object if there is none and starts a
 * move on the unit's own tile. UpdateState then goes from Unpacking to Placing and on to Unpack,
 * or to Ended when the place is blocked, from where the unit becomes idle again. The placement
 * test and the placement itself go through the CCarriedPlacement service. Owner changes, world
 * removal and saving cover the carried object along with the CUnit part.
 */
#include "units/linked_unit.h"

#include "core/io/saved/object_stream.h"
#include "objects/active/active_services.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "players/world/building_services.h"

#include <algorithm>

namespace {

TClassRegistration<CLinkedUnit> s_linkedUnitRegistration;

// The base class answers are the fallback: CanPlace is false, so ApplyOrder drops an unpack order,
// and MakeContainer gives null, so CreateCarried keeps the bare object.
CCarriedPlacement g_noPlacement;
const TServiceSlot<CCarriedPlacement> g_placementSlot{"CCarriedPlacement", &g_noPlacement};

} // namespace

CCarriedPlacement& CarriedPlacement::Get() { return g_placementSlot.Get(); }

CLinkedUnit::~CLinkedUnit() { CLinkedUnit::DropObjectLinks(); }

void CLinkedUnit::DropObjectLinks()
{
    SetCarried(nullptr);
    CUnit::DropObjectLinks();
}

// Counts the new object before releasing the old one, so setting the object already carried cannot
// bring its count to zero in between. The field changes before the release, so code run by that
// release already sees the new value.
void CLinkedUnit::SetCarried(CGameObject* object)
{
    if (object != nullptr)
        object->AddRef();
    CGameObject* old = m_carriedObject;
    m_carriedObject = object;
    if (old != nullptr)
        old->Release();
}

int CLinkedUnit::Save(CStream* stream)
{
    if (!CUnit::Save(stream))
        return 0;
    WriteObjectReference(stream, m_carriedObject);
    return stream->IsGood() ? 1 : 0;
}

int CLinkedUnit::Load(CStream* stream)
{
    if (!CUnit::Load(stream))
        return 0;
    SetCarried(nullptr);
    // Stored without SetCarried: the reference returned by the read becomes the unit's own, and
    // another AddRef would have no matching Release. The old object had to go first, because this
    // assignment overwrites the field.
    m_carriedObject = ReadHeldObject<CGameObject>(stream, this);
    if (!stream->IsGood())
        stream->SetError(kStreamRefused);
    return 1;
}

void CLinkedUnit::ReleaseLinks(int stage)
{
    if (stage == 0)
        SetCarried(nullptr);
    CUnit::ReleaseLinks(stage);
}

void CLinkedUnit::OnWorldRemoved(CWorld* world)
{
    CUnit::OnWorldRemoved(world);
    if (m_carriedObject == nullptr)
        return;
    CWorldPlayer* owner = m_carriedObject->GetOwner();
    if (owner != nullptr && ObjectServices::World().GetPlayerWorld(owner) == world)
        SetCarried(nullptr);
    else
        m_carriedObject->OnWorldRemoved(world);
}

int CLinkedUnit::SetOwner(CWorldPlayer* owner)
{
    if (m_carriedObject != nullptr)
        m_carriedObject->SetOwner(owner);
    return CUnit::SetOwner(owner);
}

void CLinkedUnit::TakeCarriedAndPlace(int tileX, int tileY, int layer, int heading, CGameObject* object)
{
    // SetCarried adds a reference of its own; the caller still holds the one it came with.
    SetCarried(object);
    PlaceOnTile(tileX, tileY, layer, heading, 1, 1);
}

namespace {

// The level (shield level) count of an object made for a packed building or from a packed unit:
// at most the template's highest level and the level the owner's technology offers for the
// template's level type; nothing for a count below 0 or a type the owner has not.
void ApplyLevelCount(CGameObject* object, int32_t count)
{
    // The cast also gives null for a null object, so a failed creation may be passed in directly.
    auto* active = dynamic_cast<CActive*>(object);
    if (active == nullptr || count < 0)
        return;
    const int32_t levelType = active->GetTemplateValue(ActiveValue::ShieldType);
    if (levelType == -1)
        return;
    const int32_t offered = ActiveServices::Get().FindTypeOfKind(active->GetOwner(), levelType);
    // The high 16 bits are the type and the low 16 the level. For type 0x00030005 an offer of
    // 0x00030002 limits a count of 4 to 2; an offer whose high half is not 3 is ignored.
    if (offered == -1 || (uint32_t(offered) >> 16) != (uint32_t(levelType) >> 16))
        return;
    active->SetShieldLimited(std::min<int32_t>(count, offered & 0xFFFF));
}

} // namespace

CGameObject* CLinkedUnit::CreateFromBuilding(int32_t templateRef, CWorldPlayer* owner, int32_t count)
{
    if (templateRef == -1)
        return nullptr;
    CGameObject* unit = CreateObjectFromTemplate(templateRef, owner, 1);
    ApplyLevelCount(unit, count);
    return unit;
}

void CLinkedUnit::CreateCarried()
{
    const int32_t templateRef = GetTemplateValue(LinkedUnitValue::CarriedTemplate);
    CGameObject* made = templateRef != -1 ? CreateObjectFromTemplate(templateRef, GetOwner(), 1) : nullptr;
    if (made != nullptr) {
        ApplyLevelCount(made, GetShieldType());
        if (CGameObject* container = CarriedPlacement::Get().MakeContainer(made)) {
            made->Release();
            made = container;
        }
    }
    // SetCarried counts the object for the unit, then the creation reference is given back, which
    // leaves the unit's one. After a failed creation made is null and the unit carries nothing.
    SetCarried(made);
    if (made != nullptr)
        made->Release();
}

void CLinkedUnit::RefundLinkedCost()
{
    if (m_carriedObject != nullptr)
        PlayerBuildingServices::Get().RefundPendingCost(m_carriedObject);
}

void CLinkedUnit::OnRemoved(int killed)
{
    RefundLinkedCost();
    CUnit::OnRemoved(killed);
}

bool CLinkedUnit::CanUnpackHere()
{
    return m_carriedObject != nullptr &&
           CarriedPlacement::Get().CanPlace(m_carriedObject, GetTileX(), GetTileY(), GetLayer(), UnpackHeading());
}

int CLinkedUnit::ApplyOrder()
{
    const int32_t state = GetState();
    const uint16_t order = GetOrder().command;
    const bool unpackState =
        state == LinkedUnitState::Unpacking || state == LinkedUnitState::Placing || state == LinkedUnitState::Ended;
    // Accepted during an unpacking as well, which then starts over from the move.
    if (order == kUnpackOrder && (state == CommandableState::Idle || unpackState)) {
        SUnitOrder taken;
        TakeOrder(&taken);
        if (taken.target != nullptr)
            taken.target->Release();
        // An object made here stays carried even if the place test below fails, so a later order
        // uses it again.
        if (m_carriedObject == nullptr)
            CreateCarried();
        if (!CanUnpackHere())
            return 0; // the place is taken: the order is dropped and the unit stays as it is
        if (IsAirUnit())
            SetMoveTarget(GetTileX(), GetTileY(), 1, UnpackHeading(), MoveOptions::Plain, -1);
        else
            SetMoveTargetHere(UnpackHeading());
        SetIdle(0);
        SetStateWord(LinkedUnitState::Unpacking);
        return 1;
    }
    // Another order during unpacking first leads the unit back through Ended. It is not taken
    // here, so it is still there once the unit is idle.
    if (unpackState) {
        if (state != LinkedUnitState::Ended)
            SetStateWord(LinkedUnitState::Ended);
        return 0;
    }
    return CUnit::ApplyOrder();
}

int CLinkedUnit::UpdateState()
{
    if (CUnit::UpdateState())
        return 1;
    switch (GetState()) {
    case LinkedUnitState::Unpacking:
        if (ContinueMove())
            return 1;
        SetMoveState(LinkedUnitState::Placing);
        return 1;
    case LinkedUnitState::Ended:
        SetIdle(1);
        SetMoveState(CommandableState::Idle);
        return 1;
    case LinkedUnitState::Placing:
        // The place is tested again because it may have been taken since the order. An air unit
        // must also have come to rest.
        if (m_carriedObject == nullptr || (IsAirUnit() && (IsMoving() || Motion().routeLevels != 0)) ||
            !CanUnpackHere()) {
            SetMoveState(LinkedUnitState::Ended);
            return 1;
        }
        // No member may be used after this call, whose last Release can free the unit.
        Unpack();
        return 0;
    default:
        return 0;
    }
}

void CLinkedUnit::Unpack()
{
    // OnStage(0) takes the unit off the map and may drop its links, so both the unit and the
    // carried object are held by extra references until the end. Requires a carried object, which
    // UpdateState has checked.
    AddRef();
    CGameObject* carried = m_carriedObject;
    carried->AddRef();
    const int tileX = GetTileX();
    const int tileY = GetTileY();
    const int layer = GetLayer();
    const int heading = UnpackHeading();
    OnStage(0);
    carried->SetOwner(GetOwner());
    if (auto* object = dynamic_cast<CMapObject*>(carried)) {
        // Damage carries over in proportion: a unit at 30 of 60 points gives an object with a
        // maximum of 400 its 200 points. The 64-bit product cannot overflow, and a maximum of 0
        // leaves the object's points alone.
        const int maximum = GetMaxHitPoints();
        if (maximum != 0)
            object->SetHitPoints(int(int64_t(object->GetMaxHitPoints()) * GetHitPoints() / maximum));
    }
    CarriedPlacement::Get().Place(carried, tileX, tileY, layer, heading);
    if (HasFlags(ObjectFlag::Selected))
        if (auto* active = dynamic_cast<CActive*>(carried))
            active->SetHighFlag(1, 0);
    carried->Release();
    SetCarried(nullptr);
    Release();
}

void CLinkedUnit::StopRoute()
{
    CUnit::StopRoute();
    // Going through Ended lets UpdateState undo SetIdle(0) before the unit is idle again.
    if (GetState() == LinkedUnitState::Unpacking || GetState() == LinkedUnitState::Placing)
        SetStateWord(LinkedUnitState::Ended);
}
