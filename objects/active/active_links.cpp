// Active objects: lifetime, mounts, owner, platoon, voice, stages and the saved form.
#include <algorithm>

#include "audio/packs/sound_set.h"
#include "core/containers/array_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/system/class_registry.h"

namespace {

// Mesh points of the sub-objects follow those of the mounts.
constexpr int kSubObjectMeshPoint = 8;

// Drops a counted game-object reference held in `slot`.
void Drop(CGameObject*& slot)
{
    // The slot is cleared before the release, so code that runs as the object goes away finds it
    // empty and not a pointer to a dying object.
    CGameObject* old = slot;
    slot = nullptr;
    if (old)
        old->Release();
}

// Registration happens through this object's construction, during static initialisation; nothing
// else needs to refer to it.
TClassRegistration<CActive> s_activeRegistration;

} // namespace

CActive::CActive()
{
    // The qualified names call exactly these base versions, without virtual dispatch.
    CGameObject::SetLights(0);
    CMapObject::SetSeenMask(0);
}

CActive::~CActive()
{
    // Qualified because any derived part is already gone in the destructor. The voice set is
    // released separately, since DropObjectLinks leaves it alone and may also be called on an
    // object that lives on.
    CActive::DropObjectLinks();
    if (m_voiceSet)
        m_voiceSet->Release();
}

// Gives up each reference to other game objects: counted ones are released, while owner and
// platoon are merely forgotten. Slots are emptied directly and not through the unmount methods.
void CActive::DropObjectLinks()
{
    EmptyQueue();
    SetCurrentCommand(nullptr);
    Drop(m_lastAttacker);
    for (int slot = 0; slot < kMountSlots; ++slot) {
        for (CGameObject** held : {&m_subObjects[slot], &m_mounts[slot]}) {
            // The carrier link is cleared only if it points here, because a mounted object may
            // have kept a different carrier from before.
            if (*held && (*held)->GetCarrier() == this)
                (*held)->SetCarrier(nullptr);
            Drop(*held);
        }
    }
    m_owner = nullptr;
    m_platoon = nullptr;
    CMapObject::DropObjectLinks();
}

void CActive::ReleaseMounts()
{
    for (int slot = 0; slot < kMountSlots; ++slot) {
        UnmountIndex(slot, 0);
        UnmountSubIndex(slot);
    }
}

void CActive::Uninitialise()
{
    // Keeps the object alive to the end of the method, as letting go of the mounts and the base
    // class's work may drop the last outside reference.
    AddRef();
    ReleaseMounts();
    CMapObject::Uninitialise();
    Release();
}

// Can be run again on an object already in use: equipment, experience and seen mask start over. If
// the base class refuses the template, nothing here has been touched.
int CActive::InitFromTemplate(int32_t templateRef)
{
    if (!CMapObject::InitFromTemplate(templateRef))
        return 0;
    ReleaseMounts();
    CMapObject::SetSeenMask(0);
    // Single-tile when the footprint of the first quarter covers at most one tile.
    const uint32_t mask = GetTypeFootprintWord(0) & 0xFFFF;
    // mask & (mask - 1) removes the lowest set bit. 0x0010 becomes 0 and counts as a single tile;
    // 0x0011 leaves 0x0010 and does not. An empty footprint also counts as single.
    SetSingleTile((mask & (mask - 1)) == 0 ? 1 : 0);
    m_experiencePoints = 0;
    m_experienceLevel = 0;
    if (GetTemplateValue(TemplateValue::Flags) & 1)
        SetFlagBits(ObjectFlag::DisableAlwaysDecays);
    else
        ClearFlagBits(ObjectFlag::DisableAlwaysDecays);
    // Only the low 16 bits decide whether the type regenerates; a value in the high half alone
    // does not switch it on.
    if (GetTemplateValue(ActiveValue::Regeneration) & 0xFFFF) {
        SetFlagBits(ObjectFlag::MayRegenerate);
        RegenerationOn();
    } else {
        ClearFlagBits(ObjectFlag::MayRegenerate);
    }
    return 1;
}

// False means only that a required set could not be obtained, which makes Load fail. Having a set
// already, or needing none, counts as success. A set once held is kept, even after a change of
// owner.
bool CActive::AcquireVoiceSet()
{
    if (m_voiceSet)
        return true;
    const int32_t record = GetTemplateValue(ActiveValue::VoiceSet);
    if (record == -1 || !GetTemplateRecord() || !m_owner || !ActiveServices::Get().PlaysUnitVoices(m_owner))
        return true;
    m_voiceSet = ObjectServices::AcquireSoundSet(record);
    return m_voiceSet != nullptr;
}

void CActive::AfterCreate(int32_t /*value*/) { AcquireVoiceSet(); }

// Passes the request down to mounts and sub-objects, then drops this object's own commands and
// attacker. The equipment itself stays mounted.
void CActive::ReleaseLinks(int stage)
{
    for (int slot = 0; slot < kMountSlots; ++slot) {
        if (m_mounts[slot])
            m_mounts[slot]->ReleaseLinks(stage);
        if (m_subObjects[slot])
            m_subObjects[slot]->ReleaseLinks(stage);
    }
    SetCurrentCommand(nullptr);
    ClearLastAttacker();
    EmptyQueue();
}

// Clears whatever refers to objects of a world that is going away: the current command, the last
// attacker and queued orders.
void CActive::OnWorldRemoved(CWorld* world)
{
    for (CGameObject* mount : m_mounts)
        if (mount)
            mount->OnWorldRemoved(world);
    CObjectWorld& objects = ObjectServices::World();
    // An object belongs to the world of its owner. A null or ownerless object belongs to none, so
    // commands without a target are kept.
    auto livesThere = [&](CGameObject* object) {
        CWorldPlayer* owner = object ? object->GetOwner() : nullptr;
        return owner && objects.GetPlayerWorld(owner) == world;
    };
    if (m_currentCommand && livesThere(m_currentCommand->GetTarget()))
        SetCurrentCommand(nullptr);
    if (livesThere(m_lastAttacker))
        ClearLastAttacker();
    // Queued orders against objects of that world go; the position stays on its entry.
    const int32_t position = m_queuePosition;
    int32_t newPosition = position;
    int32_t original = 0;
    // i is the index in the shrinking queue and advances only past kept entries; original counts
    // the entries as they stood at the start, which is what position refers to.
    for (int32_t i = 0; i < m_queue.GetCount(); ++original) {
        if (!livesThere(m_queue[i]->GetTarget())) {
            ++i;
            continue;
        }
        if (position >= 0) {
            // Losing the current entry gives -1, which later removals leave alone. Otherwise each
            // removal before it moves the position down one: with position 3 and entries 1 and 2
            // removed, it goes 3, 2, 1, where the old entry 3 now stands. Negative positions pass
            // through unchanged.
            if (original == position)
                newPosition = -1;
            else if (original < position && newPosition >= 0)
                --newPosition;
        }
        m_queue.RemoveAt(i);
    }
    m_queuePosition = newPosition;
}

// The reference taken here keeps the object alive while the platoon and the base class let go of
// it.
void CActive::OnStage(int stage)
{
    AddRef();
    // An object that leaves the world for good leaves its platoon even while it moves.
    if (stage == 0 && m_platoon) {
        CActive* platoon = m_platoon;
        ActiveServices::Get().RemovePlatoonMember(platoon, this, 1, 0, 0);
        m_platoon = nullptr;
    }
    if (stage == 2) {
        // Stage 2 leaves no orders behind, so the position is reset with the queue; otherwise it
        // would point at an entry that is gone.
        EmptyQueue();
        m_queuePosition = -1;
    }
    CMapObject::OnStage(stage);
    Release();
}

void CActive::RegisterId()
{
    CMapObject::RegisterId();
    // Only an object standing on the map has a cell to be counted in.
    if (HasFlags(ObjectFlag::Placed))
        CountInCoarseGrid();
}

// --- mounts ------------------------------------------------------------------------------------------

CGameObject* CActive::GetMountedObject(int index, int /*ignored*/)
{
    // An index out of range gives null, just like an empty slot.
    return index >= 0 && index < kMountSlots ? m_mounts[index] : nullptr;
}

CGameObject* CActive::GetSubObject(int index)
{
    return index >= 0 && index < kMountSlots ? m_subObjects[index] : nullptr;
}

// With index -1 the object goes to the first free slot that has a mount point; a given index is
// used without that test. Returns 0 when no slot fits or the slot's state does not match stack.
int CActive::MountObject(CGameObject* object, int index, int stack)
{
    if (!object || index < -1 || index >= kMountSlots)
        return 0;
    if (index == -1) {
        for (int slot = 0; slot < kMountSlots && index == -1; ++slot)
            if (!m_mounts[slot] && HasMountPoint(slot))
                index = slot;
        if (index == -1)
            return 0;
    }
    if (m_mounts[index]) {
        if (!stack)
            return 0;
        // The occupant chooses one of its own slots. This object then takes no reference and does
        // not become the carrier.
        m_mounts[index]->MountObject(object, -1, 0);
    } else {
        // Stacking needs an occupant to stack on.
        if (stack)
            return 0;
        // The slot holds its own reference, so callers still release theirs, as ReplaceMount does.
        object->AddRef();
        m_mounts[index] = object;
        // An existing carrier is respected; the unmount code therefore checks whom the link names
        // before clearing it.
        if (!object->GetCarrier())
            object->SetCarrier(this);
    }
    if (IsKind(object->GetClassId(), ClassId::Weapon))
        m_mountFlags |= 1;
    return 1;
}

// Unmounts only if the object really is in the slot named; index -1 searches all slots for it.
int CActive::UnmountObject(CGameObject* object, int index)
{
    index = FindHeldSlot(m_mounts, object, index);
    return index < 0 ? 0 : UnmountIndex(index, 0);
}

// Index -1 empties every mount slot.
int CActive::UnmountIndex(int index, int /*ignored*/) { return ReleaseHeldSlots(m_mounts, index); }

// Works like MountObject without stacking, and the search for a free slot does not ask for a mount
// point.
int CActive::MountSubObject(CGameObject* object, int index)
{
    if (!object || index < -1 || index >= kMountSlots)
        return 0;
    if (index == -1) {
        for (int slot = 0; slot < kMountSlots && index == -1; ++slot)
            if (!m_subObjects[slot])
                index = slot;
        if (index == -1)
            return 0;
    }
    if (m_subObjects[index])
        return 0;
    object->AddRef();
    m_subObjects[index] = object;
    if (!object->GetCarrier())
        object->SetCarrier(this);
    if (IsKind(object->GetClassId(), ClassId::Weapon))
        m_mountFlags |= 1;
    return 1;
}

int CActive::UnmountSubObject(CGameObject* object, int index)
{
    index = FindHeldSlot(m_subObjects, object, index);
    return index < 0 ? 0 : UnmountSubIndex(index);
}

int CActive::UnmountSubIndex(int index) { return ReleaseHeldSlots(m_subObjects, index); }

// Answers the slot that holds this very object, or -1. With an explicit index it only confirms
// that slot and does not look elsewhere. Null is rejected first, as it would otherwise match an
// empty slot.
int CActive::FindHeldSlot(CGameObject* const* slots, CGameObject* object, int index)
{
    if (!object)
        return -1;
    if (index == -1) {
        for (int slot = 0; slot < kMountSlots; ++slot)
            if (slots[slot] == object)
                return slot;
        return -1;
    }
    return index >= 0 && index < kMountSlots && slots[index] == object ? index : -1;
}

// Shared by mounts and sub-objects. Emptying a slot that is already empty still returns 1; 0 is
// only for an index out of range.
int CActive::ReleaseHeldSlots(CGameObject** slots, int index)
{
    if (index < -1 || index >= kMountSlots)
        return 0;
    // Index -1 widens the range to all slots, any other value narrows it to one.
    const int first = index == -1 ? 0 : index;
    const int last = index == -1 ? kMountSlots - 1 : index;
    for (int slot = first; slot <= last; ++slot) {
        CGameObject* object = slots[slot];
        if (!object)
            continue;
        // The slot is cleared first and the reference released last, so the object is still valid
        // while its carrier link is undone.
        slots[slot] = nullptr;
        if (object->GetCarrier() == this)
            object->SetCarrier(nullptr);
        object->Release();
    }
    return 1;
}

// Leaves *out untouched when there is no mesh, the object is not held here or the mesh lacks the
// point, so callers should fill in a default beforehand. Slot 2 maps to mesh point 2 for a mount
// and to point 10 for a sub-object.
void CActive::GetMountPoint(CGameObject* mounted, SMapOffset* out)
{
    if (!mounted || !GetMesh())
        return;
    for (int slot = 0; slot < kMountSlots; ++slot) {
        int point = -1;
        if (m_mounts[slot] == mounted)
            point = slot;
        else if (m_subObjects[slot] == mounted)
            point = slot + kSubObjectMeshPoint;
        SMapOffset offset;
        if (point >= 0) {
            if (GetMesh()->GetSlotPositionAt(point, 0, &offset))
                *out = offset;
            return;
        }
    }
}

void CActive::GetMountPointAngles(CGameObject* mounted, int8_t* centre, uint8_t* halfWidth)
{
    if (!mounted)
        return;
    for (int slot = 0; slot < kMountSlots; ++slot) {
        // Sub-objects may turn freely: 128 steps to either side of the centre cover the whole
        // circle of 256. Mounts get their limits from the mesh instead.
        if (m_subObjects[slot] == mounted) {
            *centre = 0;
            *halfWidth = 128;
            return;
        }
        if (m_mounts[slot] == mounted) {
            ActiveServices::Get().GetMeshPointAngles(GetMesh(), slot, centre, halfWidth);
            return;
        }
    }
}

// Packs two levels into one number: twice the slot for the mount itself, one more for the object
// in that mount's first slot. In slot 3 these are 6 and 7. ForwardToMountIndex undoes this, so the
// two must change together.
int CActive::FindMountIndex(CGameObject* object)
{
    if (!object)
        return -1;
    for (int slot = 0; slot < kMountSlots; ++slot) {
        if (!m_mounts[slot])
            continue;
        if (m_mounts[slot] == object)
            return 2 * slot;
        if (m_mounts[slot]->GetMountedObject(0, 0) == object)
            return 2 * slot + 1;
    }
    return -1;
}

void CActive::ForwardToMountIndex(int codedIndex, CGameObject* object, CGameObject* other)
{
    if (codedIndex < 0 || codedIndex >= 2 * kMountSlots)
        return;
    // Halving gives the slot and the low bit the level: 7 means the object carried by the mount in
    // slot 3. If nothing is there now, the call has no effect.
    CGameObject* mount = m_mounts[codedIndex / 2];
    if (mount && (codedIndex & 1))
        mount = mount->GetMountedObject(0, 0);
    if (mount)
        ActiveServices::Get().ReceiveObjectPair(mount, object, other);
}

uint32_t CActive::QueryMountFlags(int a, int b)
{
    uint32_t flags = 0;
    for (CGameObject* mount : m_mounts) {
        if (!mount)
            continue;
        flags |= mount->QueryMountFlags(a, b);
        // Bit 1 settles the answer, so later mounts are not asked and their other flags may be
        // absent from the result.
        if (flags & 2)
            break;
    }
    return flags;
}

// UpgradeTemplate ends with this call, so that the mounts follow the carrier's new template.
void CActive::RefreshAttachment()
{
    for (CGameObject* mount : m_mounts)
        if (mount)
            mount->RefreshAttachment();
}

void CActive::PickVariant()
{
    CMapObject::PickVariant();
    for (int slot = 0; slot < kMountSlots; ++slot) {
        if (m_mounts[slot])
            m_mounts[slot]->PickVariant();
        if (m_subObjects[slot])
            m_subObjects[slot]->PickVariant();
    }
}

uint16_t CActive::CountAmmunition()
{
    // The total is kept in 16 bits like the result, so it wraps past 65535.
    uint16_t total = 0;
    for (CGameObject* mount : m_mounts)
        if (mount)
            total = uint16_t(total + mount->CountAmmunition());
    return total;
}

uint16_t CActive::CountMaxAmmunition()
{
    uint16_t total = 0;
    for (CGameObject* mount : m_mounts)
        if (mount)
            total = uint16_t(total + mount->CountMaxAmmunition());
    return total;
}

// Starts from the object's position and moves to mesh point 0, turned to the current heading.
// Without such a point the mesh height alone is added, and without a mesh the plain position is
// the answer. The heading may be null.
void CActive::GetMuzzlePosition(SMapPosition* out, int* heading)
{
    *out = m_position;
    if (heading)
        *heading = m_direction.heading;
    SMapOffset offset;
    IObjectMesh* mesh = GetMesh();
    if (mesh && mesh->GetSlotPositionAt(0, m_direction.heading, &offset)) {
        out->x = uint16_t(out->x + offset.x);
        out->y = uint16_t(out->y + offset.y);
        out->z = uint16_t(out->z + offset.z);
        // The weapon in slot 0 stands on the mesh point, so its own height is added on top.
        IObjectMesh* mountMesh = m_mounts[0] ? m_mounts[0]->GetMesh() : nullptr;
        if (mountMesh)
            out->z = uint16_t(out->z + mountMesh->GetHeight());
    } else if (mesh) {
        out->z = uint16_t(out->z + mesh->GetHeight());
    }
}

int CActive::GetMuzzleHeight()
{
    SMapPosition muzzle;
    GetMuzzlePosition(&muzzle, nullptr);
    return muzzle.Height();
}

// --- removal and destruction -------------------------------------------------------------------------

void CActive::OnRemoved(int killed)
{
    // Mounts are told of each removal; the owner hears only when the object was killed.
    for (CGameObject* mount : m_mounts)
        if (mount)
            mount->OnRemoved(killed);
    if (!killed)
        return;
    // The last member of a platoon sends no loss message of its own.
    if (m_platoon && ActiveServices::Get().GetPlatoonMemberCount(m_platoon) <= 1)
        return;
    NotifyOwner(IsKind(GetClassId(), ClassId::Building) ? TalkEvent::BuildingLost : TalkEvent::UnitLost, &m_position,
                0);
}

void CActive::SpawnDestroyEffect()
{
    CMapObject::SpawnDestroyEffect();
    for (CGameObject* mount : m_mounts)
        if (mount)
            mount->SpawnDestroyEffect();
}

bool CActive::SpawnRemains(int damage, uint32_t hitFlags)
{
    // The mounts leave their remains with no damage or flags passed on, and their answers are
    // ignored: the result speaks for the body alone.
    const bool remains = CMapObject::SpawnRemains(damage, hitFlags);
    for (CGameObject* mount : m_mounts)
        if (mount)
            mount->SpawnRemains(0, 0);
    return remains;
}

// --- owner, voice, platoon ---------------------------------------------------------------------------

int CActive::SetOwner(CWorldPlayer* owner)
{
    // The owner is stored without a reference. Setting one adds the players of both its sight
    // masks to those who see the object, and no bit is taken away. Passing null leaves the seen
    // mask as it is.
    m_owner = owner;
    if (owner) {
        CActiveWorld& services = ActiveServices::Get();
        SetSeenMask(uint16_t(GetVisibility() | services.GetSightMask(owner, 0) | services.GetSightMask(owner, 1)));
    }
    return 1;
}

uint32_t CActive::GetSideColourIndex()
{
    return m_owner != nullptr ? uint32_t(ActiveServices::Get().GetSideColour(m_owner)) : 0;
}

// Hands the object to another player, or to none. The order matters: the old owner is needed for
// the alliance test and the presence count, the new one for the voice set.
void CActive::ChangeOwner(CWorldPlayer* owner)
{
    CActiveWorld& services = ActiveServices::Get();
    if (m_platoon)
        services.RemovePlatoonMember(m_platoon, this, 0, 0, 1);
    m_savedStateBits = 0;
    m_designNumber = -1;
    CWorldPlayer* old = m_owner;
    // Allied means that the new owner's bit is in the old owner's sight mask. Orders survive such
    // a transfer; otherwise the queue, its mode and its position are reset.
    const bool allied = old && owner && (services.GetPlayerBit(owner) & services.GetSightMask(old, 0)) != 0;
    if (!allied) {
        EmptyQueue();
        m_queueMode = 0;
        m_queuePosition = -1;
    }
    // The presence count follows the owner: out of the old player's count, into the new one's.
    const bool placed = HasFlags(ObjectFlag::Placed);
    if (placed && old)
        ObjectServices::World().CountPresence(PresenceCell(), services.GetPlayerNumber(old), -1);
    SetOwner(owner);
    // Runs after SetOwner because the voice set depends on whether the new owner plays unit
    // voices.
    AcquireVoiceSet();
    if (HasFlags(ObjectFlag::Selected))
        services.SelectedOwnerChanged(this);
    if (placed && owner)
        ObjectServices::World().CountPresence(PresenceCell(), services.GetPlayerNumber(owner), 1);
    m_colour = 255;
    if (IsSeenBy(services.GetLocalPlayerBit()))
        SetLocalVisibility(1);
}

void CActive::PlayAcknowledge(int kind)
{
    CActiveWorld& services = ActiveServices::Get();
    if (kind < 0 || !m_owner || !services.HasInterface(m_owner))
        return;
    // The last argument marks a damaged speaker, at half the maximum or less: with a maximum of
    // 100 it is true at 50 and false at 51.
    services.PlayUnitTalk(m_owner, this, m_voiceSet, kind, GetHitPoints() <= GetMaxHitPoints() / 2);
}

void CActive::PlayTalkAt(int kind, const SMapPosition& position)
{
    CActiveWorld& services = ActiveServices::Get();
    if (kind < 0 || !m_owner || !services.HasInterface(m_owner))
        return;
    services.PlayUnitTalkAt(m_owner, this, m_voiceSet, kind, position, GetHitPoints() <= GetMaxHitPoints() / 2);
}

// Voice is heard only when selecting; clearing the selection is silent whatever withVoice says.
void CActive::SetHighFlag(int on, int withVoice)
{
    if (!on) {
        ClearFlagBits(ObjectFlag::Selected);
        return;
    }
    SetFlagBits(ObjectFlag::Selected);
    if (withVoice)
        PlayAcknowledge(UnitTalk::Selected);
}

void CActive::NotifyOwner(int kind, const SMapPosition* data, int value)
{
    if (m_owner)
        ActiveServices::Get().PlayTalkEvent(m_owner, kind, data, value);
}

void CActive::SignalOwner()
{
    if (m_owner)
        ActiveServices::Get().PlayTalk(m_owner, 1, 0);
}

void CActive::ReportPosition() { NotifyOwner(TalkEvent::ObjectReport, &m_position, 0); }

// With leave set, the old platoon must let the object go first; if it refuses, 0 is returned and
// the membership stands. Passing null just ends the membership.
int CActive::SetPlatoon(CActive* platoon, int leave)
{
    CActiveWorld& services = ActiveServices::Get();
    if (m_platoon && leave && !services.RemovePlatoonMember(m_platoon, this, 0, 0, 0))
        return 0;
    m_platoon = platoon;
    // The link is set before joining, so it is already in place while the platoon adds its member.
    // If joining fails the object ends up in no platoon; the former one is not restored.
    if (platoon && !services.AddPlatoonMember(platoon, this)) {
        m_platoon = nullptr;
        return 0;
    }
    return 1;
}

void CActive::AssignToBuilding()
{
    if (m_owner)
        ActiveServices::Get().AssignUnitToBuilding(m_owner, this, 0);
}

void CActive::GetEntryPoint(SMapPosition* out, int* heading)
{
    *out = m_position;
    // Heading is input and output: the caller's value is rounded to a multiple of 32, one of eight
    // directions. A remainder of 15 or more rounds up: 46 gives 32, 47 gives 64. The final mask
    // wraps the circle, so 250 becomes 256 and then 0.
    if (heading)
        *heading = ((*heading & 0x1F) >= 15 ? (*heading | 0x1F) + 1 : *heading & ~0x1F) & 0xFF;
}

int CActive::OfferIncoming(CGameObject* projectile, int defenceFlags)
{
    // Bit 2: a defender engages the projectile, so no further mount is asked.
    int answer = 0;
    for (CGameObject* mount : m_mounts) {
        if (mount == nullptr)
            continue;
        answer |= mount->OfferIncoming(projectile, defenceFlags);
        if (answer & 4)
            break;
    }
    return answer;
}

// Both pointers are written without a test, so unlike in GetEntryPoint the heading may not be
// null.
void CActive::GetExactPositionAndHeading(SMapPosition* out, int* heading)
{
    *out = m_position;
    *heading = m_direction.heading;
}

// --- saved form --------------------------------------------------------------------------------------

int CActive::Save(CStream* stream)
{
    // Fields go out as raw bytes with fixed sizes and no tags, so Load must read the same fields
    // in the same order and width. Any change here needs its counterpart there. The voice set is
    // not written; Load acquires it again.
    if (!CMapObject::Save(stream))
        return 0;
    WriteObjectReference(stream, ActiveServices::Get().AsPersistent(m_owner));
    WriteObjectReference(stream, m_platoon);
    for (CGameObject* mount : m_mounts)
        WriteObjectReference(stream, mount);
    for (CGameObject* sub : m_subObjects)
        WriteObjectReference(stream, sub);
    stream->Write(&m_designNumber, 4);
    stream->Write(&m_colour, 1);
    stream->Write(&m_disableCounter, 2);
    stream->Write(&m_disableCountdown, 1);
    stream->Write(&m_shieldPresent, 4);
    stream->Write(&m_shieldType, 4);
    stream->Write(&m_shieldPoints, 2);
    stream->Write(&m_shieldMax, 2);
    stream->Write(&m_shieldRechargeDelay, 1);
    stream->Write(&m_shieldCountdown, 1);
    stream->Write(&m_upgradeSpending, 4);
    stream->Write(&m_experiencePoints, 2);
    stream->Write(&m_experienceLevel, 1);
    for (uint16_t* mask : {&m_prevSeenMask, &m_hiddenMask, &m_prevHiddenMask, &m_markMask, &m_prevMarkMask})
        stream->Write(mask, 2);
    stream->Write(&m_mountFlags, 1);
    stream->Write(&m_auraFlags, 2);
    stream->Write(&m_auraValues, 2);
    stream->Write(&m_lightsMode, 1);
    stream->Write(&m_savedStateBits, 1);
    stream->Write(&m_statusByte, 1);
    WriteObjectReference(stream, m_lastAttacker);
    stream->Write(&m_lastHitTick, 4);
    stream->Write(&m_markTick, 4);
    WriteObjectReference(stream, m_currentCommand);
    stream->Write(&m_queueMode, 4);
    // Written as one block of eight bytes, which LoadQueue reads back as two separate values of
    // four.
    const int32_t header[2] = {m_queue.GetCount(), m_queue.GetGrowStep()};
    stream->Write(header, sizeof header);
    for (CCommand* command : m_queue)
        WriteObjectReference(stream, command);
    stream->Write(&m_queuePosition, 4);
    stream->Write(&m_groupByte, 1);
    // The single writes are not checked; the state of the stream at the end decides the result.
    return stream->IsGood() ? 1 : 0;
}

namespace {

// Reads a counted reference of kind T into `slot`, releasing what it held. Another kind, or the
// holder itself, marks the stream damaged and leaves the slot empty.
template <class T>
bool ReadHeld(CStream* stream, T*& slot, const CRefPersistent* holder)
{
    if (slot)
        slot->Release();
    slot = ReadHeldObject<T>(stream, holder);
    return stream->IsGood();
}

} // namespace

int CActive::Load(CStream* stream)
{
    // Returns 0 at the first failure, leaving the object partly filled. References already read
    // stay in their slots and are released with the object.
    if (!CMapObject::Load(stream))
        return 0;
    // Owner and platoon are not counted: the references belong to their other holders.
    CRefPersistent* owner = nullptr;
    ReadObjectLink(stream, &owner);
    m_owner = ActiveServices::Get().AsWorldPlayer(owner);
    // A link that names something other than a world player is refused, whereas a null link is
    // valid and means no owner.
    if (owner && !m_owner) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    m_platoon = ReadLinkedObject<CActive>(stream);
    if (!stream->IsGood())
        return 0;
    // Slots are filled directly and not through MountObject, so m_mountFlags is not derived from
    // them but read from the stream further down.
    for (CGameObject*& mount : m_mounts)
        if (!ReadHeld(stream, mount, this))
            return 0;
    for (CGameObject*& sub : m_subObjects)
        if (!ReadHeld(stream, sub, this))
            return 0;
    stream->Read(&m_designNumber, 4);
    // Possible only from here on, as it needs both the owner and the template. It takes nothing
    // from the stream.
    if (!AcquireVoiceSet())
        return 0;
    stream->Read(&m_colour, 1);
    stream->Read(&m_disableCounter, 2);
    stream->Read(&m_disableCountdown, 1);
    stream->Read(&m_shieldPresent, 4);
    stream->Read(&m_shieldType, 4);
    stream->Read(&m_shieldPoints, 2);
    stream->Read(&m_shieldMax, 2);
    stream->Read(&m_shieldRechargeDelay, 1);
    stream->Read(&m_shieldCountdown, 1);
    stream->Read(&m_upgradeSpending, 4);
    stream->Read(&m_experiencePoints, 2);
    stream->Read(&m_experienceLevel, 1);
    // A stored level above the highest is lowered to it, because the level is used to index the
    // experience table and to find the next threshold.
    m_experienceLevel = std::min<uint8_t>(m_experienceLevel, kMaxExperienceLevel);
    for (uint16_t* mask : {&m_prevSeenMask, &m_hiddenMask, &m_prevHiddenMask, &m_markMask, &m_prevMarkMask})
        stream->Read(mask, 2);
    stream->Read(&m_mountFlags, 1);
    stream->Read(&m_auraFlags, 2);
    stream->Read(&m_auraValues, 2);
    stream->Read(&m_lightsMode, 1);
    stream->Read(&m_savedStateBits, 1);
    stream->Read(&m_statusByte, 1);
    if (!ReadHeld(stream, m_lastAttacker, this))
        return 0;
    stream->Read(&m_lastHitTick, 4);
    stream->Read(&m_markTick, 4);
    if (!ReadHeld(stream, m_currentCommand, this))
        return 0;
    stream->Read(&m_queueMode, 4);
    if (!LoadQueue(stream))
        return 0;
    stream->Read(&m_queuePosition, 4);
    stream->Read(&m_groupByte, 1);
    // Checked after LoadQueue because the limit is the real number of entries. -2 and -1 are
    // accepted as they are; with three entries 0 to 2 are valid and 3 becomes -1.
    if (m_queuePosition < -2 || m_queuePosition >= m_queue.GetCount())
        m_queuePosition = -1;
    return stream->IsGood() ? 1 : 0;
}

// Replaces the queue with the saved one and refuses the stream if the header or any entry is
// unusable. Entries added before a failure remain, with the queue holding their references.
bool CActive::LoadQueue(CStream* stream)
{
    EmptyQueue();
    // Read as unsigned, so a negative number in the stream turns into a huge one and fails the
    // limit test below, before any entry is read.
    uint32_t count = 0;
    int32_t growStep = -1;
    stream->Read(&count, 4);
    stream->Read(&growStep, 4);
    if (!stream->IsGood() || count > kMaxSavedQueue || growStep < -1 || growStep > kMaxStoredGrowStep) {
        stream->SetError(kStreamRefused);
        return false;
    }
    // -1 is not applied, which leaves the queue's present grow step in force.
    if (growStep != -1)
        m_queue.SetSize(0, growStep, 1);
    for (uint32_t i = 0; i < count; ++i) {
        CCommand* command = nullptr;
        // A null entry is refused too, since code that walks the queue, such as OnWorldRemoved,
        // uses its commands without testing them.
        if (!ReadHeld(stream, command, this) || !command) {
            // A command can have arrived although the stream went bad. It is not in the queue yet,
            // so its reference has to be released here.
            if (command)
                command->Release();
            stream->SetError(kStreamRefused);
            return false;
        }
        m_queue.Add(command);
        command->Release(); // the queue holds its own reference now
    }
    return true;
}
