/*
 * Gives game objects their shared behaviour: meshes, sounds and values drawn from a template
 * record, a place that may depend on a carrier, and a life from initialisation to destruction. The
 * variant should be picked before the template is taken, because it selects the meshes. Killing
 * clears the alive flag, reports the removal, lets go of links, and then leaves an effect and
 * remains behind in the world. Meshes and sound set are counted references owned by the object,
 * while the carrier link is not counted. Loading restores the saved state first and fetches these
 * resources last.
 */
#include "objects/game_object.h"

#include "audio/packs/sound_set.h"
#include "core/app/game_session_parts.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/system/class_registry.h"
#include "objects/map_object.h"
#include "objects/system/random_streams.h"
#include "objects/parameters/record_names.h"
#include "objects/tick_roster.h"

namespace {

// The game objects alive in a session: made and destroyed while it was current. An object made or
// destroyed while no session is current (the program's last moments) is not counted.
struct SLiveGameObjects {
    int count = 0;
};

void CountLiveObjects(int change)
{
    if (CGameSessionParts* parts = FindCurrentGameSessionParts())
        parts->Get<SLiveGameObjects>().count += change;
}

// Ticks during which marked state events stay fresh for the sound update.
constexpr uint32_t kStateEventLifetime = 20;

// Mesh point whose offset places the destruction effect.
constexpr int kEffectMeshPoint = 45;

} // namespace

CGameObject::CGameObject() { CountLiveObjects(1); }

CGameObject::~CGameObject()
{
    // A slot of 0 or more means that the roster still lists this object and would keep a dangling
    // entry. The roster is looked up and tested because it may already be gone.
    if (m_tickSlot >= 0)
        if (CTickRoster* roster = FindTickRoster())
            roster->Forget(*this);
    if (m_soundSet)
        m_soundSet->Release();
    ReleaseMeshes();
    CountLiveObjects(-1);
    // Another object may later be made at this address: views of alive objects that compare
    // addresses must not take it for this one.
    ++s_lifeEpoch;
}

int CGameObject::GetLiveObjectCount()
{
    // Without a session, or before anything was counted in it, the answer is 0.
    const CGameSessionParts* parts = FindCurrentGameSessionParts();
    const SLiveGameObjects* live = parts != nullptr ? parts->Find<SLiveGameObjects>() : nullptr;
    return live != nullptr ? live->count : 0;
}

void CGameObject::ReleaseMeshes()
{
    // Both pointers own a reference even when they name the same mesh, so both are released.
    // Clearing them afterwards lets this run again, as it does when the destructor follows
    // Uninitialise.
    if (m_secondMesh)
        m_secondMesh->Release();
    if (m_mesh)
        m_mesh->Release();
    m_secondMesh = nullptr;
    m_mesh = nullptr;
}

int32_t CGameObject::GetTemplateValue(int index) const
{
    // Without a record the answer is 0, which differs from the -1 that marks an absent reference.
    // Code that treats the value as a reference therefore has to test the record as well.
    return m_templateRecord ? m_templateRecord->GetValue(index) : 0;
}

bool CGameObject::AcquireTemplate(int32_t templateRef)
{
    // The old resources go before the new ones are looked up, so a failure does not bring them
    // back. Whatever was acquired before the failing step stays in the fields and is released
    // later by ReleaseMeshes or the destructor.
    ReleaseMeshes();
    if (m_soundSet) {
        m_soundSet->Release();
        m_soundSet = nullptr;
    }
    m_templateRecord = ObjectServices::GetRecord(templateRef);
    if (!m_templateRecord)
        return false;
    m_mesh = ObjectServices::GetMesh(m_templateRecord->GetText(TemplateValue::MeshName), m_variant);
    if (!m_mesh)
        return false;
    if (const char* second = m_templateRecord->GetText(TemplateValue::SecondMeshName))
        m_secondMesh = ObjectServices::GetMesh(second, m_variant);
    // Without a second mesh the first one serves as both, with a reference of its own so that
    // ReleaseMeshes can treat the two alike.
    if (!m_secondMesh) {
        m_secondMesh = m_mesh;
        m_secondMesh->AddRef();
    }
    const int32_t soundSet = m_templateRecord->GetValue(TemplateValue::SoundSet);
    if (soundSet != -1) {
        m_soundSet = ObjectServices::AcquireSoundSet(soundSet);
        // Without a sound library (the tools, a program without sound) objects are silent.
        if (!m_soundSet && ObjectServices::SoundLibrary() != nullptr)
            return false;
    }
    return true;
}

bool CGameObject::SwitchTemplate(int32_t templateRef)
{
    // The record and first mesh are fetched before anything of the object changes, so a failed
    // switch leaves it as it was, unlike AcquireTemplate. The sound set is not exchanged.
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    if (!record)
        return false;
    IObjectMesh* mesh = ObjectServices::GetMesh(record->GetText(TemplateValue::MeshName), m_variant);
    if (!mesh)
        return false;
    IObjectMesh* second = nullptr;
    if (const char* name = record->GetText(TemplateValue::SecondMeshName))
        second = ObjectServices::GetMesh(name, m_variant);
    if (!second) {
        second = m_secondMesh; // kept: its reference moves over
        // Emptying the field keeps ReleaseMeshes below from releasing the mesh that is carried
        // over.
        m_secondMesh = nullptr;
    }
    ReleaseMeshes();
    m_mesh = mesh;
    m_secondMesh = second;
    if (!m_secondMesh) {
        m_secondMesh = mesh;
        mesh->AddRef();
    }
    m_templateRef = templateRef;
    m_templateRecord = record;
    return true;
}

int CGameObject::InitFromTemplate(int32_t templateRef)
{
    // The carrier link is cleared here without telling the carrier, so an object has to be mounted
    // after this call, not before. A negative reference means no template: nothing is acquired and
    // the call succeeds.
    SetInitialised();
    m_templateRef = templateRef;
    m_position = {};
    m_direction = {};
    m_carrier = nullptr;
    m_animation = 0;
    m_counters[0] = m_counters[1] = m_counters[2] = 0;
    if (templateRef >= 0 && !AcquireTemplate(templateRef)) {
        // Left uninitialised: the caller drops the object.
        ClearFlagBits(ObjectFlag::Initialised);
        return 0;
    }
    SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    return 1;
}

void CGameObject::Uninitialise()
{
    // The carrier may hold the last reference besides the caller's: keep the object whole until
    // its own uninitialisation has finished. The flags are cleared before the hold is released,
    // so that release cannot uninitialise the object a second time.
    AddRef();
    // An equipment carrier answers this by clearing the link and dropping its reference when this
    // is its mounted object; that may be the last one besides the hold taken above.
    if (m_carrier)
        m_carrier->UnmountObject(this, -1);
    ReleaseMeshes();
    ClearFlagBits(ObjectFlag::Initialised);
    ClearFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    Release();
}

void CGameObject::OnStage(int stage)
{
    // Stage 1 releases nothing, stage 0 releases the links and ends the object's life, and other
    // stages release the links but leave it alive.
    if (stage != 1)
        ReleaseLinks(stage);
    if (stage == 0)
        ClearFlagBits(ObjectFlag::Alive);
}

void CGameObject::PickVariant()
{
    // The draw happens once: a variant already chosen, or read by Load, stays. Drawing again would
    // let the variant disagree with the meshes already fetched for it.
    if (m_variant >= kVariantNotChosen)
        m_variant = uint8_t(DrawFromStream(RandomStream::Variant) % kVariantCount);
}

int CGameObject::Tick(uint32_t /*tickFlags*/)
{
    // The frame runs from 0 to the count less one: with 4 frames, 3 is followed by 0. A missing
    // mesh or a count of zero or less is treated as one frame, which holds the animation at 0.
    int frames = m_mesh ? m_mesh->GetFrameCount() : 1;
    if (frames <= 0)
        frames = 1;
    if (++m_animation >= frames)
        m_animation = 0;
    return 1;
}

int CGameObject::MoveBy(int dx, int dy, int dz)
{
    // Coordinates wrap at 16 bits: 65530 moved by 10 becomes 4. Staying inside the map is up to
    // the caller.
    m_position.x = uint16_t(m_position.x + dx);
    m_position.y = uint16_t(m_position.y + dy);
    m_position.z = uint16_t(m_position.z + dz);
    return 1;
}

int CGameObject::SetPosition(const SMapPosition& position, const SDirection& direction, int /*flags*/)
{
    m_position = position;
    m_direction = direction;
    return 1;
}

void CGameObject::MarkStateFlags(uint8_t bits)
{
    // New bits join those not yet taken, and all share one tick, so a new mark also renews the
    // lifetime of older events.
    m_stateByte |= bits;
    m_stateTick = ObjectServices::World().GetGameTick();
}

uint8_t CGameObject::TakeSoundFlags()
{
    // The low four bits are events that are handed out once, the high four are states that stay. A
    // byte of 0x35 is returned whole and leaves 0x30. Marked at tick 100, the events still count
    // at tick 120; from 121 on they are dropped and 0x30 is returned.
    uint8_t state = m_stateByte;
    m_stateByte &= 0xF0;
    if (m_stateTick + kStateEventLifetime < ObjectServices::World().GetGameTick())
        state &= 0xF0;
    return state;
}

void CGameObject::Kill(int overkill, uint32_t hitFlags)
{
    // The flag is cleared first, so code reached from the two calls below already sees the object
    // as dead.
    ClearFlagBits(ObjectFlag::Alive);
    OnRemoved(1);
    Destroyed(overkill, hitFlags);
}

void CGameObject::GetWorldPosition(SMapPosition* out)
{
    if (!m_carrier) {
        *out = m_position;
        return;
    }
    // The call climbs until it reaches an object without a carrier, whose stored position is the
    // starting point. The stored position of a carried object plays no part.
    m_carrier->GetWorldPosition(out);
    SMapOffset offset;
    m_carrier->GetMountPoint(this, &offset);
    out->x = uint16_t(out->x + offset.x);
    out->y = uint16_t(out->y + offset.y);
    out->z = uint16_t(out->z + offset.z);
}

void CGameObject::GetWorldHeading(uint8_t* out)
{
    // Headings add up as bytes, so 100 on a carrier at 200 gives 44.
    uint8_t heading = m_direction.heading;
    for (CGameObject* carrier = m_carrier; carrier; carrier = carrier->m_carrier)
        heading = uint8_t(heading + carrier->m_direction.heading);
    *out = heading;
}

void CGameObject::Destroyed(int overkill, uint32_t hitFlags)
{
    AddRef(); // the stage step may drop every other reference
    OnStage(0);
    SpawnDestroyEffect();
    SpawnRemains(overkill, hitFlags);
    Release();
}

void CGameObject::SpawnDestroyEffect()
{
    const int32_t effect = GetTemplateValue(TemplateValue::DestructionEffect);
    // The record is tested too, because GetTemplateValue gives 0 without one and 0 would pass for
    // a reference.
    if (!m_templateRecord || effect == -1)
        return;
    SMapPosition position;
    uint8_t heading = 0;
    GetWorldPosition(&position);
    GetWorldHeading(&heading);
    SMapOffset point;
    // The mesh point moves the effect in x and y alone; the height stays that of the object.
    if (m_mesh && m_mesh->GetSlotPositionAt(kEffectMeshPoint, m_direction.heading, &point)) {
        position.x = uint16_t(position.x + point.x);
        position.y = uint16_t(position.y + point.y);
    }
    CObjectWorld& world = ObjectServices::World();
    const CTemplateRecord* effectRecord = ObjectServices::GetRecord(effect);
    const CTypeMask effectClass = effectRecord ? CTypeMask(effectRecord->GetValue(TemplateValue::ClassId)) : 0;
    // The class in the effect's own record decides how it is started. A reference without a record
    // also takes the spawn sequence path.
    if (effectRecord && IsKind(effectClass, ClassId::AnimatedEffect)) {
        world.StartAnimatedEffect(effect, position, heading, GetSeenMask());
    } else {
        CWorldPlayer* owner = GetOwner();
        world.StartSpawnSequence(effect, owner ? world.GetPlayerWorld(owner) : nullptr, position,
                                 SDirection{heading, 0, 0}, GetSeenMask());
    }
}

bool CGameObject::SpawnRemains(int damage, uint32_t hitFlags)
{
    const int32_t remains = GetTemplateValue(TemplateValue::Remains);
    // As with the effect, 0 from a missing record must not be taken for a template; objects
    // flagged NoRemains leave nothing.
    if (!m_templateRecord || remains == -1 || (GetFlags() & ObjectFlag::NoRemains))
        return false;
    uint8_t heading = 0;
    GetWorldHeading(&heading);
    SRemainsSetup setup;
    setup.handedOwner = GetOwner();
    setup.afterCreate = true;
    setup.cellHeading = heading;
    setup.damage = damage;
    setup.hitFlags = hitFlags;
    return MakeRemains(remains, setup);
}

bool CGameObject::MakeRemains(int32_t remainsRef, const SRemainsSetup& setup)
{
    SMapPosition position;
    uint8_t heading = 0;
    GetWorldPosition(&position);
    GetWorldHeading(&heading);
    CObjectWorld& world = ObjectServices::World();
    // The new object comes with a reference that belongs to this method, so both the failure path
    // and the normal end release it. Ownership and AfterCreate come before placing, so the object
    // enters the map already set up.
    CGameObject* object = world.CreateObjectFromTemplate(remainsRef, setup.creationOwner, 1);
    if (!object)
        return false;
    if (setup.handedOwner && !object->SetOwner(setup.handedOwner)) {
        object->Release();
        return false;
    }
    if (setup.afterCreate)
        object->AfterCreate(-1);
    const CTypeMask classId = object->GetClassId();
    auto* mapObject = IsKind(classId, ClassId::MapObject) ? static_cast<CMapObject*>(object) : nullptr;
    if (mapObject)
        mapObject->SetSeenMask(GetSeenMask());
    if (IsKind(classId, ClassId::Passive)) {
        // Passive remains stand on a tile and layer and use the heading from the setup; the other
        // branches take the exact position and the world heading instead. The damage beyond what
        // killed the object is then dealt to the passive remains, which may thus be damaged or
        // destroyed at once.
        object->SetCellPosition(position.TileX(), position.TileY(), position.Layer(), setup.cellHeading, 1);
        if (setup.damage > 0)
            mapObject->HitNoSource(object->GetPosition(), -1, setup.damage, 0, setup.hitFlags);
    } else if (IsKind(classId, ClassId::BallisticFragment)) {
        world.PlaceBallisticFragment(object, position, heading);
    } else {
        object->SetPosition(position, SDirection{heading, 0, 0}, 1);
    }
    object->Release(); // placed objects are held by the world
    return true;
}

int CGameObject::Save(CStream* stream)
{
    CRefPersistent::Save(stream);
    // The template is stored by record name, which Load turns back into a reference, so the number
    // itself need not be the same in both runs.
    WriteRecordName(stream, m_templateRef);
    if (!stream->IsGood())
        return 0;
    stream->Write(&m_variant, 1);
    stream->Write(&m_stateByte, 1);
    stream->Write(&m_stateTick, 4);
    // The parts are copied into plain arrays so that the stream holds 6 and 3 bytes whatever the
    // padding of the structures.
    const uint16_t position[3] = {m_position.x, m_position.y, m_position.z};
    const uint8_t direction[3] = {m_direction.heading, m_direction.tilt, m_direction.roll};
    stream->Write(position, 6);
    stream->Write(direction, 3);
    if (!stream->IsGood()) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    WriteObjectReference(stream, m_carrier);
    stream->Write(&m_animation, 1);
    stream->Write(m_counters, 3);
    stream->Write(&m_lights, 1);
    return stream->IsGood() ? 1 : 0;
}

int CGameObject::Load(CStream* stream)
{
    CRefPersistent::Load(stream);
    ++s_lifeEpoch; // the flags were read as a whole
    const int32_t templateRef = ReadRecordName(stream);
    // A name that yields no template ends the load before any of the fields below are touched.
    if (templateRef < 0)
        return 0;
    stream->Read(&m_variant, 1);
    stream->Read(&m_stateByte, 1);
    stream->Read(&m_stateTick, 4);
    uint16_t position[3] = {};
    uint8_t direction[3] = {};
    stream->Read(position, 6);
    stream->Read(direction, 3);
    if (!stream->IsGood()) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    m_position = {position[0], position[1], position[2]};
    m_direction = {direction[0], direction[1], direction[2]};
    // Not counted: the carrier holds this object (a carrier that does not damages the load).
    m_carrier = ReadLinkedHolder<CGameObject>(stream, this);
    stream->Read(&m_animation, 1);
    stream->Read(m_counters, 3);
    stream->Read(&m_lights, 1);
    m_templateRef = templateRef;
    // Meshes and sound set are not in the stream and are fetched anew. This must follow the
    // reading of the variant, which selects the meshes.
    return AcquireTemplate(templateRef) ? 1 : 0;
}

namespace {
TClassRegistration<CGameObject> s_registration;
} // namespace
