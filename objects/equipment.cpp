/*
 * Keeps an object that is mounted on another one working without a map position of its own, and
 * passes much of what happens to it on to the object mounted on it. Attach and Detach are the pair
 * through which the places gain and lose their counted references and carrier links; MountObject
 * alone releases a replaced object by hand. After creation the bearer is looked up first, then the
 * hook offset and arc are taken from the carrier, and the rest heading follows from those. The
 * turning methods move the relative heading in steps of the turn speed, reading differences as
 * signed bytes so that the shorter way round is found. Save and Load must agree field by field.
 */
#include "objects/equipment.h"

#include <algorithm>
#include <cstdlib>

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/active/active_services.h"
#include "objects/system/class_registry.h"
#include "objects/map_object.h"

namespace {

// Differences of headings are read as signed 8-bit values.
int Signed8(int value) { return int(int8_t(uint8_t(value))); }

// One step of `speed` against the sign of the difference `d`.
int StepAgainst(int heading, int d, int speed) { return d > 0 ? heading - speed : heading + speed; }

// The attachment point of an equipment's own mesh that its mounted object sits on.
constexpr int kMountSlot = 0;

} // namespace

CEquipment::~CEquipment() { CEquipment::DropObjectLinks(); }

void CEquipment::DropObjectLinks()
{
    for (int i = kSubObjectCount - 1; i >= 0; --i)
        Detach(m_subObjects[i]);
    Detach(m_mounted);
    m_bearer = nullptr;
    CGameObject::DropObjectLinks();
}

void CEquipment::Detach(CGameObject*& place)
{
    // The place is emptied before the object is touched, so a call that comes back to this
    // equipment during the release finds nothing left to detach. The reference goes last because
    // the carrier link has to be cleared while the object is certain to exist.
    CGameObject* object = place;
    if (!object)
        return;
    place = nullptr;
    // An object that kept another carrier when it was mounted here keeps that link.
    if (object->GetCarrier() == this)
        object->SetCarrier(nullptr);
    object->Release();
}

void CEquipment::Attach(CGameObject*& place, CGameObject* object)
{
    // The place must be empty on entry, since whatever it held would be overwritten without a
    // release. An object that already has a carrier keeps it, and Detach later leaves that link
    // alone for the same reason.
    object->AddRef();
    place = object;
    if (!object->GetCarrier())
        object->SetCarrier(this);
}

void CEquipment::Uninitialise()
{
    Detach(m_mounted);
    for (CGameObject*& place : m_subObjects)
        Detach(place);
    CGameObject::Uninitialise();
}

int CEquipment::InitFromTemplate(int32_t templateRef)
{
    if (!CGameObject::InitFromTemplate(templateRef))
        return 0;
    for (CGameObject*& place : m_subObjects)
        Detach(place);
    // Just the low byte of the template word is kept, so speeds run from 0 to 255 steps per call.
    m_turnSpeed = uint8_t(GetTemplateValue(EquipmentValue::TurnSpeed));
    m_pitchSpeed = uint8_t(GetTemplateValue(EquipmentValue::PitchSpeed));
    return 1;
}

void CEquipment::FindBearer()
{
    // The walk starts at the direct carrier and stops at the first active object, so the nearest
    // one wins. When the chain has none, a bearer found earlier stays, and without one the direct
    // carrier stands in; with no carrier either, the bearer remains null.
    for (CGameObject* carrier = GetCarrier(); carrier; carrier = carrier->GetCarrier()) {
        if (IsKind(carrier->GetClassId(), ClassId::Active)) {
            m_bearer = carrier;
            return;
        }
    }
    if (!m_bearer)
        m_bearer = GetCarrier();
}

void CEquipment::ComputeAttachment()
{
    // Without a carrier the stored hook offset and arc stay as they are, and the values below are
    // derived from them again.
    CGameObject* carrier = GetCarrier();
    if (carrier) {
        SMapOffset hook;
        carrier->GetMountPoint(this, &hook);
        m_hookOffset[0] = int16_t(hook.x);
        m_hookOffset[1] = int16_t(hook.y);
        m_hookOffset[2] = int16_t(hook.z);
        carrier->GetMountPointAngles(this, &m_arcCentre, &m_arcHalfWidth);
    }
    m_freeRotation = m_arcHalfWidth == kFreeArc ? 1 : 0;
    // A building's equipment rests at the middle of its arc. Elsewhere it rests straight ahead (0)
    // if the arc contains that heading, otherwise at the middle: centre 20 with half-width 32
    // contains 0 and gives 0, while centre 64 with half-width 32 covers 32 to 96 and gives 64.
    if (m_bearer && IsKind(m_bearer->GetClassId(), ClassId::Building))
        m_restHeading = m_arcCentre;
    else if (std::abs(int(m_arcCentre)) > int(m_arcHalfWidth))
        m_restHeading = m_arcCentre;
    else
        m_restHeading = 0;
}

void CEquipment::AfterCreate(int32_t /*value*/)
{
    // The order matters: ComputeAttachment asks the bearer's class to choose the rest heading, and
    // the heading set below is that result. A negative rest heading becomes its byte on the
    // circle, so -32 is stored as 224.
    FindBearer();
    ComputeAttachment();
    m_direction.heading = uint8_t(m_restHeading);
    m_highestPitch = 0;
    m_lowestPitch = 0;
}

void CEquipment::ReleaseLinks(int stage)
{
    if (m_mounted)
        m_mounted->ReleaseLinks(stage);
    for (CGameObject* object : m_subObjects)
        if (object)
            object->ReleaseLinks(stage);
    CGameObject::ReleaseLinks(stage);
}

void CEquipment::OnWorldRemoved(CWorld* world)
{
    // The place holds a counted reference, so the object is still there; one that was already
    // uninitialised has let go of the world and is not asked again. The extra hold keeps it whole
    // should it unmount itself during the call.
    CGameObject* mounted = m_mounted;
    if (!mounted || !mounted->IsInitialised())
        return;
    mounted->AddRef();
    mounted->OnWorldRemoved(world);
    mounted->Release();
}

uint32_t CEquipment::QueryMountFlags(int a, int b) { return m_mounted ? m_mounted->QueryMountFlags(a, b) : 0; }

void CEquipment::RefreshAttachment()
{
    // The mounted object can go first because GetMountPoint works its answer out afresh from
    // meshes and carriers and does not read the hook offset stored here. The bearer is not looked
    // up again.
    if (m_mounted)
        m_mounted->RefreshAttachment();
    ComputeAttachment();
}

void CEquipment::PickVariant()
{
    CGameObject::PickVariant();
    if (m_mounted)
        m_mounted->PickVariant();
    for (CGameObject* object : m_subObjects)
        if (object)
            object->PickVariant();
}

void CEquipment::SetLights(int value)
{
    if (m_mounted)
        m_mounted->SetLights(value);
    CGameObject::SetLights(value);
}

CGameObject* CEquipment::GetMountedObject(int /*index*/, int /*ignored*/) { return m_mounted; }

int CEquipment::MountObject(CGameObject* object, int /*index*/, int /*flag*/)
{
    // The new object gets its reference before the old one loses its own, so mounting the same
    // object again cannot drop its count to zero in between. A null object simply empties the
    // place.
    CGameObject* old = m_mounted;
    m_mounted = nullptr;
    if (object)
        Attach(m_mounted, object);
    // The replaced object keeps its carrier link; only the reference goes.
    if (old)
        old->Release();
    return 1;
}

int CEquipment::UnmountIndex(int /*index*/, int /*ignored*/)
{
    if (!m_mounted)
        return 0;
    Detach(m_mounted);
    return 1;
}

int CEquipment::UnmountObject(CGameObject* object, int /*index*/)
{
    // A sub-object that uninitialises asks its carrier to unmount it; that must not cost the
    // equipment its mounted object.
    if (object && object != m_mounted)
        return 0;
    return UnmountIndex(0, 0);
}

void CEquipment::GetMountPoint(CGameObject* /*mounted*/, SMapOffset* out)
{
    // The result includes this equipment's own mount point on its carrier: a slot at (0, 0, 12) on
    // equipment mounted at (4, 0, 30) gives (4, 0, 42). A missing mesh or slot counts as a zero
    // offset. The slot is asked for with 0 and not with the current heading, so turning the
    // equipment does not change the answer.
    SMapOffset point;
    IObjectMesh* mesh = GetMesh();
    if (!mesh || !mesh->GetSlotPositionAt(kMountSlot, 0, &point))
        point = {};
    SMapOffset own;
    if (CGameObject* carrier = GetCarrier())
        carrier->GetMountPoint(this, &own);
    *out = {point.x + own.x, point.y + own.y, point.z + own.z};
}

void CEquipment::GetMountPointAngles(CGameObject* /*mounted*/, int8_t* centre, uint8_t* halfWidth)
{
    // Without a mesh both outputs are left untouched, so the caller must have set them beforehand.
    // ComputeAttachment passes its own fields, which then keep their values.
    if (IObjectMesh* mesh = GetMesh())
        ActiveServices::Get().GetMeshPointAngles(mesh, kMountSlot, centre, halfWidth);
}

CGameObject* CEquipment::GetSubObject(int index)
{
    return index >= 0 && index < kSubObjectCount ? m_subObjects[index] : nullptr;
}

int CEquipment::MountSubObject(CGameObject* object, int index)
{
    if (!object)
        return 0;
    if (index == -1) {
        auto* place = std::find(std::begin(m_subObjects), std::end(m_subObjects), nullptr);
        if (place == std::end(m_subObjects))
            return 0;
        index = int(place - std::begin(m_subObjects));
    }
    // An occupied place is refused, not replaced, because Attach would lose the object in it. On
    // failure no reference has been taken.
    if (index < 0 || index >= kSubObjectCount || m_subObjects[index])
        return 0;
    Attach(m_subObjects[index], object);
    return 1;
}

int CEquipment::UnmountSubIndex(int index)
{
    if (index == -1) {
        for (CGameObject*& place : m_subObjects)
            Detach(place);
        return 1;
    }
    if (index < 0 || index >= kSubObjectCount)
        return 0;
    Detach(m_subObjects[index]);
    return 1;
}

int CEquipment::UnmountSubObject(CGameObject* object, int index)
{
    if (!object)
        return 0;
    // An object that sits in several places loses just the first of them through -1. With an
    // explicit index the object must be in that very place, so a wrong index cannot unmount
    // something else.
    if (index == -1) {
        auto* place = std::find(std::begin(m_subObjects), std::end(m_subObjects), object);
        if (place == std::end(m_subObjects))
            return 0;
        index = int(place - std::begin(m_subObjects));
    }
    if (index < 0 || index >= kSubObjectCount || m_subObjects[index] != object)
        return 0;
    Detach(m_subObjects[index]);
    return 1;
}

int CEquipment::GetSightRange()
{
    // The two ranges do not add up; the larger one counts. Because the mounted object answers the
    // same way, the question runs up the whole stack of mounted equipment.
    const int own = GetTemplateValue(EquipmentValue::SightRange);
    return m_mounted ? std::max(own, m_mounted->GetSightRange()) : own;
}

int CEquipment::Tick(uint32_t tickFlags)
{
    // The tick is handed on to the mounted object but not to the sub-objects, and the results of
    // both calls are ignored.
    CGameObject::Tick(tickFlags);
    if (m_mounted)
        m_mounted->Tick(tickFlags);
    return 1;
}

uint16_t CEquipment::GetSeenMask() { return m_bearer ? m_bearer->GetSeenMask() : CGameObject::GetSeenMask(); }

uint16_t CEquipment::CountAmmunition() { return m_mounted ? m_mounted->CountAmmunition() : 0; }

uint16_t CEquipment::CountMaxAmmunition() { return m_mounted ? m_mounted->CountMaxAmmunition() : 0; }

void CEquipment::OnRemoved(int killed)
{
    if (m_mounted)
        m_mounted->OnRemoved(killed);
}

void CEquipment::SpawnDestroyEffect()
{
    CGameObject::SpawnDestroyEffect();
    if (m_mounted)
        m_mounted->SpawnDestroyEffect();
}

bool CEquipment::SpawnRemains(int /*damage*/, uint32_t /*hitFlags*/)
{
    const int32_t remains = GetTemplateValue(TemplateValue::Remains);
    bool made = false;
    if (GetTemplateRecord() && remains != -1) {
        SRemainsSetup setup;
        // The owner is given at creation here, whereas the base class hands it over afterwards and
        // also asks for AfterCreate. The result reports this equipment's own remains alone; the
        // mounted object is asked whatever happened above, and with zero damage, so no leftover
        // hit reaches its remains.
        setup.creationOwner = GetBearerOwner();
        setup.cellHeading = m_direction.heading; // relative to the carrier
        made = MakeRemains(remains, setup);
    }
    if (m_mounted)
        m_mounted->SpawnRemains(0, 0);
    return made;
}

int CEquipment::GetColour() { return m_bearer ? m_bearer->GetColour() : 0; }

CWorldPlayer* CEquipment::GetBearerOwner() { return m_bearer ? m_bearer->GetOwner() : nullptr; }

uint8_t CEquipment::ClampToArc(int heading) const
{
    // Taking the offset from the arc's centre as a signed byte makes the test work across heading
    // 0. With centre 20 and half-width 30, heading 60 is 40 off and becomes 50, and heading 240 is
    // -36 off and becomes 246. A half-width of 128 never clamps, as offsets lie between -128 and
    // 127.
    const int offset = Signed8(heading - m_arcCentre);
    if (offset > m_arcHalfWidth)
        return uint8_t(m_arcCentre + m_arcHalfWidth);
    if (offset < -int(m_arcHalfWidth))
        return uint8_t(m_arcCentre - m_arcHalfWidth);
    return uint8_t(heading);
}

int CEquipment::TurnToward(int current, int wanted)
{
    // Both arguments are absolute headings and just their difference is used, so the carriers'
    // headings cancel out and the step can be applied to the relative heading. With current 10 and
    // wanted 250 the difference wraps to 16, so the turn goes down through 0 and not up the long
    // way.
    const int d = Signed8(current - wanted);
    const int s = m_turnSpeed;
    const int h = m_direction.heading;
    if (m_freeRotation) {
        if (std::abs(d) <= s) {
            m_direction.heading = uint8_t(h - d);
            return 1;
        }
        m_direction.heading = uint8_t(StepAgainst(h, d, s));
        return 0;
    }
    if (std::abs(d) <= s) {
        m_direction.heading = ClampToArc(h - d);
        return 1;
    }
    // Turn through the middle of the arc, never through the side the equipment may not face.
    const int x = Signed8(h - m_arcCentre);
    // x and y place the present and the wanted heading relative to the arc's centre; differing
    // signs mean they lie on opposite sides of it. With centre 0, half-width 100, heading 90 and
    // wanted 170, the shorter way leads up through the closed side, but x is 90 and y is -86, so
    // the step goes down.
    const int y = Signed8(h - d - m_arcCentre);
    int next;
    if ((x >= 0) == (y >= 0))
        next = StepAgainst(h, d, s);
    else if (x >= 0)
        next = h - s;
    else
        next = h + s;
    m_direction.heading = ClampToArc(next);
    return 0;
}

int CEquipment::TurnToRest()
{
    const int r = m_restHeading;
    const int h = m_direction.heading;
    const int d = Signed8(h - r);
    const int s = m_turnSpeed;
    if (m_freeRotation) {
        // Already at rest counts as reached even for an equipment that cannot turn.
        if (std::abs(d) < s || d == 0) {
            m_direction.heading = uint8_t(r);
            return 1;
        }
        m_direction.heading = uint8_t(StepAgainst(h, d, s));
        return 0;
    }
    if (std::abs(d) <= s) {
        m_direction.heading = uint8_t(r);
        return 1;
    }
    // This is the same detour through the arc's middle as in TurnToward. No clamp follows: if the
    // heading starts inside the arc, the step is shorter than the way left to the rest heading, so
    // the result stays between the two.
    const int e = Signed8(r - m_arcCentre);
    const int f = Signed8(h - m_arcCentre);
    int next;
    if (f >= 0 && e < 0)
        next = h - s;
    else if (f < 0 && e >= 0)
        next = h + s;
    else
        next = StepAgainst(h, d, s);
    m_direction.heading = uint8_t(next);
    return 0;
}

uint8_t CEquipment::GetAbsoluteHeading() const { return uint8_t(m_direction.heading + GetCarriersHeading()); }

uint8_t CEquipment::GetCarriersHeading() const
{
    int sum = 0;
    for (CGameObject* carrier = GetCarrier(); carrier; carrier = carrier->GetCarrier())
        sum += carrier->GetDirection().heading;
    // The sum is cut to a byte at the end, which equals a full turn being dropped: carriers at 200
    // and 100 give 300, stored as 44.
    return uint8_t(sum);
}

uint8_t CEquipment::GetCarriersHeadingWith(int topHeading) const
{
    int sum = 0;
    // A carrier without a carrier of its own is the topmost one. This answers what the sum would
    // be if that object faced elsewhere, without turning it; without a carrier the result is 0 and
    // topHeading plays no part.
    for (CGameObject* carrier = GetCarrier(); carrier; carrier = carrier->GetCarrier())
        sum += carrier->GetCarrier() ? carrier->GetDirection().heading : topHeading;
    return uint8_t(sum);
}

uint8_t CEquipment::GetHeadingOnBearer() const
{
    CGameObject* carrier = GetCarrier();
    if (!carrier || IsKind(carrier->GetClassId(), ClassId::Active))
        return m_direction.heading;
    return uint8_t(carrier->GetDirection().heading + m_direction.heading);
}

int CEquipment::Save(CStream* stream)
{
    if (!CGameObject::Save(stream))
        return 0;
    WriteObjectReference(stream, m_mounted);
    for (CGameObject* object : m_subObjects)
        WriteObjectReference(stream, object);
    WriteObjectReference(stream, m_bearer);
    // The fields are gathered into byte arrays so that the stream gets a fixed layout, independent
    // of padding in the class. Load reads the same sizes in the same order, so a change here needs
    // the same change there.
    const uint8_t arc[5] = {m_turnSpeed, m_pitchSpeed, uint8_t(m_arcCentre), uint8_t(m_restHeading), m_arcHalfWidth};
    stream->Write(arc, 5);
    stream->Write(&m_freeRotation, 4);
    const uint8_t pitch[2] = {uint8_t(m_highestPitch), uint8_t(m_lowestPitch)};
    stream->Write(pitch, 2);
    stream->Write(m_hookOffset, 6);
    return 1;
}

int CEquipment::Load(CStream* stream)
{
    if (!CGameObject::Load(stream))
        return 0;
    // The stream gives each place its reference. An equipment never carries or bears itself:
    // its questions to the bearer would never end.
    Detach(m_mounted);
    m_mounted = ReadHeldObject<CGameObject>(stream, this);
    for (CGameObject*& place : m_subObjects) {
        Detach(place);
        place = ReadHeldObject<CGameObject>(stream, this);
    }
    m_bearer = ReadLinkedObject<CGameObject>(stream, this);
    // The arc, rest heading and hook offset come from the stream and are not computed again from
    // the carrier.
    uint8_t arc[5] = {};
    stream->Read(arc, 5);
    m_turnSpeed = arc[0];
    m_pitchSpeed = arc[1];
    m_arcCentre = int8_t(arc[2]);
    m_restHeading = int8_t(arc[3]);
    m_arcHalfWidth = arc[4];
    stream->Read(&m_freeRotation, 4);
    uint8_t pitch[2] = {};
    stream->Read(pitch, 2);
    m_highestPitch = int8_t(pitch[0]);
    m_lowestPitch = int8_t(pitch[1]);
    stream->Read(m_hookOffset, 6);
    if (!stream->IsGood()) {
        // A short stream is a failed load, not a half-read equipment passed on as whole.
        stream->SetError(kStreamRefused);
        return 0;
    }
    return 1;
}

namespace {
TClassRegistration<CEquipment> s_registration;
} // namespace
