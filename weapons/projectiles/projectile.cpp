/*
 * Sets a projectile up from its record, aims it, and carries it between a running world and a
 * stream. InitFromTemplate must come first, since it sets the kind and flight routine that the
 * later calls read. Launch then fixes damages, range and lifetime, and has to precede Start or
 * SetTarget, because an instant projectile already hits inside those. From then on Tick runs one
 * stored member routine per call, and an impact or a decoy can replace it along with the kind.
 * Target, shooter, trail and blast victims are counted references, while the world player is a
 * plain pointer.
 */
#include "weapons/projectiles/projectile.h"

#include <utility>

#include "core/containers/array_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/active/active_services.h"
#include "objects/system/class_registry.h"
#include "objects_special/targeted_effect.h"

TORVANE_DEFINE_POOL(CProjectile, true)

namespace {

// The mesh slot whose second coordinate is the distance from the nose to the tail (the trail).
constexpr int kTailSlot = 28;
// State bit set while the projectile is shown and counted (the state byte of the game object).
constexpr uint8_t kShownState = 0x10;
constexpr uint8_t kMarkState = 0x01;
// Bit of an answer to OfferIncoming: a defender engages the projectile.
constexpr int kOfferEngaged = 4;
// Sanity bound of a saved victim list (a blast lists the objects of a few cells).
constexpr int32_t kMaxSavedVictims = 0x10000;

// The routine of each kind; 0 and any value outside the table fall.
using Routine = void (CProjectile::*)();
// Indexed directly by kind, so the entries must stay in the order of the ProjectileKind values. A
// missing entry would leave a null routine at the end of the table.
constexpr Routine kFlightRoutines[ProjectileKind::Count] = {
    &CProjectile::TickFalling,        // 0 (any other value)
    &CProjectile::TickFalling,        // 1 instant
    &CProjectile::TickArc,            // 2 arcing shell
    &CProjectile::TickGuidedToPoint,  // 3 guided missile (sub-mode 1; TickHoming otherwise)
    &CProjectile::TickVertical,       // 4 vertical launch
    &CProjectile::TickTracking,       // 5 tracking missile
    &CProjectile::TickDecoy,          // 6 decoy
    &CProjectile::TickLobbed,         // 7 lobbed shell
    &CProjectile::TickFalling,        // 8 falling
    &CProjectile::TickDamageOverTime, // 9 damage over time
    &CProjectile::TickStraight,       // 10 straight
    &CProjectile::TickCoasting,       // 11 coasting
    &CProjectile::TickDecoyed,        // 12 decoyed
    &CProjectile::TickBlastWave,      // 13 blast wave
};

void WriteValue(CStream* stream, const void* value, int size) { stream->Write(value, size); }
void ReadValue(CStream* stream, void* value, int size) { stream->Read(value, size); }

// Each coordinate is written on its own as 2 bytes, so the saved form has no dependence on the
// structure's padding.
void WritePoint(CStream* stream, const SMapPosition& p)
{
    for (const uint16_t* word : {&p.x, &p.y, &p.z})
        stream->Write(word, 2);
}

void ReadPoint(CStream* stream, SMapPosition* p)
{
    for (uint16_t* word : {&p->x, &p->y, &p->z})
        stream->Read(word, 2);
}

} // namespace

// --- the victim list ----------------------------------------------------------------------------------

void CProjectileVictimList::AddVictim(CGameObject* object, int32_t distance)
{
    // The list's element policy releases the object when an entry is dropped, and this reference
    // balances that release.
    if (object != nullptr)
        object->AddRef();
    Add(SProjectileVictim{object, distance});
}

namespace {

// Partitions around the middle value in descending order, swapping in place. With distances 10,
// 30, 20 the pivot is 30: the first pass swaps the first two, giving 30, 10, 20. The right part
// then has pivot 10 and swaps to 30, 20, 10, so the nearest victim stands last.
void SortVictims(SProjectileVictim* v, int32_t low, int32_t high)
{
    while (low < high) {
        const int32_t pivot = v[low + (high - low) / 2].distance;
        int32_t i = low;
        int32_t j = high;
        while (i <= j) {
            // Both scans compare strictly and so stop at a value equal to the pivot. That keeps
            // them inside the range without an index check; with >= or <= they could run past its
            // ends when all distances are equal.
            while (v[i].distance > pivot)
                ++i;
            while (v[j].distance < pivot)
                --j;
            if (i <= j) {
                std::swap(v[i], v[j]);
                ++i;
                --j;
            }
        }
        // The smaller side by recursion, the larger by the loop: the depth stays logarithmic.
        if (j - low < high - i) {
            SortVictims(v, low, j);
            low = i;
        } else {
            SortVictims(v, i, high);
            high = j;
        }
    }
}

} // namespace

void CProjectileVictimList::SortByDistance()
{
    if (GetCount() > 1)
        SortVictims(GetData(), 0, GetCount() - 1);
}

bool CProjectileVictimList::SaveList(CStream* stream)
{
    const int32_t count = GetCount();
    const int32_t growStep = GetGrowStep();
    stream->Write(&count, 4);
    stream->Write(&growStep, 4);
    for (SProjectileVictim& victim : *this) {
        WriteObjectReference(stream, victim.object);
        stream->Write(&victim.distance, 4);
    }
    return stream->IsGood();
}

bool CProjectileVictimList::LoadList(CStream* stream)
{
    // Old entries go first, so a refused header leaves an empty list rather than the previous
    // victims.
    SetSize(0, -1, 1);
    int32_t count = 0;
    int32_t growStep = -1;
    stream->Read(&count, 4);
    stream->Read(&growStep, 4);
    // The header is checked before the loop uses it, so a damaged count can't drive a huge number
    // of reads.
    if (!stream->IsGood() || count < 0 || count > kMaxSavedVictims || !AcceptStoredGrowStep(*stream, growStep))
        return false;
    if (growStep != -1)
        SetSize(0, growStep, 1);
    for (int32_t i = 0; i < count && stream->IsGood(); ++i) {
        SProjectileVictim victim;
        victim.object = ReadHeldObject<CGameObject>(stream);
        stream->Read(&victim.distance, 4);
        // Add is used instead of AddVictim, which would count the object a second time and keep it
        // alive for good.
        Add(victim); // the read reference becomes the list's
    }
    return stream->IsGood();
}

// --- life ---------------------------------------------------------------------------------------------

CProjectile::CProjectile() { m_victims.SetSize(0, 0, 1); }

CProjectile::~CProjectile() { DropReferences(); }

// The new object is counted before the old one is released. If both are the same object and this
// is its last reference, the opposite order would destroy it before it is stored again.
void CProjectile::SetTargetRef(CGameObject* object)
{
    if (object != nullptr)
        object->AddRef();
    if (m_target != nullptr)
        m_target->Release();
    m_target = object;
}

void CProjectile::SetShooterRef(CGameObject* object)
{
    if (object != nullptr)
        object->AddRef();
    if (m_shooter != nullptr)
        m_shooter->Release();
    m_shooter = object;
}

void CProjectile::DropTrail()
{
    if (m_trail != nullptr)
        m_trail->Release();
    m_trail = nullptr;
}

// Every pointer is null and the list empty afterwards, so the several leaving paths and the
// destructor can each call this without releasing anything twice.
void CProjectile::DropReferences()
{
    SetTargetRef(nullptr);
    SetShooterRef(nullptr);
    DropTrail();
    m_worldPlayer = nullptr;
    m_victims.SetSize(0, -1, 1);
}

void CProjectile::DropObjectLinks()
{
    DropReferences();
    CMapEffect::DropObjectLinks();
}

void CProjectile::ReleaseLinks(int stage)
{
    DropReferences();
    CMapEffect::ReleaseLinks(stage);
}

void CProjectile::Remove(int stage)
{
    AddRef(); // leaving the world may drop every other reference
    if (m_trail != nullptr) {
        // The trail is set idle here because DropReferences only releases it; once the pointer is
        // gone, this projectile can no longer tell the effect to stop.
        m_trail->SetIdle();
        DropTrail();
    }
    // The qualified call reaches the base version directly. A virtual call would land in this
    // class's OnStage, which calls Remove again without end.
    CMapEffect::OnStage(stage);
    Release();
}

int CProjectile::Hit(CGameObject*, const SMapPosition&, int, int, int, uint32_t, int* shieldHit, int)
{
    if (shieldHit != nullptr)
        *shieldHit = 0;
    // The damage arguments play no part: any hit removes the projectile. It may be destroyed by
    // this call, so no member is touched afterwards.
    Remove(0);
    return 1;
}

int CProjectile::InitFromTemplate(int32_t templateRef)
{
    if (!CMapEffect::InitFromTemplate(templateRef))
        return 0;
    m_targetPoint = SMapPosition{};
    SetTargetRef(nullptr);
    // The kind is copied because it changes in flight, for instance to Decoyed. GetKind still
    // answers with the record's type.
    m_kind = GetTemplateValue(ProjectileValue::Type);
    m_subMode = GetTemplateValue(ProjectileValue::Auto);
    SelectFlight(m_kind);
    // An eighth of the speed in whole angle units, in 8.16 form: speed 20 gives 0x28000, and the
    // mask leaves 0x20000, or 2 units per step. Speeds 0 to 7 mask to zero and are raised to 1
    // unit below, so that the projectile can still turn. The shift is done unsigned to avoid
    // signed overflow.
    int32_t turnRate = int32_t(uint32_t(RecordSpeed()) << 13) & int32_t(0xFFFF0000u);
    if (turnRate == 0)
        turnRate = 0x10000;
    m_turnRate = turnRate;
    m_pitchStepLimit = turnRate;
    m_replanFlag = 1;
    m_testFlag = 1;
    SetStateFlags(kShownState);
    if (m_kind == ProjectileKind::DamageOverTime)
        MarkStateFlags(kMarkState);
    m_hasTailPoint = 0;
    SMapOffset tail;
    // An x of 0x8000, read as signed or unsigned, marks a slot without a usable position. The flag
    // then stays 0 and GetTailDistance answers 0 whatever the distance field holds.
    if (GetMesh() != nullptr && GetMesh()->GetSlotPositionAt(kTailSlot, 0, &tail) && tail.x != -32768 &&
        tail.x != 0x8000) {
        m_hasTailPoint = 1;
        m_tailDistance = tail.y;
    }
    return 1;
}

// Kind 3 depends on m_subMode, so the sub-mode must be set before this call. Negative kinds and
// those from 14 up use entry 0 instead of reading outside the table.
void CProjectile::SelectFlight(int kind)
{
    if (kind == ProjectileKind::Guided && m_subMode != 1) {
        m_flight = &CProjectile::TickHoming;
        return;
    }
    m_flight = kind > 0 && kind < ProjectileKind::Count ? kFlightRoutines[kind] : kFlightRoutines[0];
}

// SelectFlight must have run before the first tick, as the routine pointer starts null. A routine
// that selects another one finishes its own run first; the new one takes over at the next tick.
int CProjectile::Tick(uint32_t /*tickFlags*/)
{
    AddRef(); // an impact may drop the world's reference
    (this->*m_flight)();
    Release();
    return 1;
}

// --- launch and targets -------------------------------------------------------------------------------

void CProjectile::Launch(int damage, int electricDamage, int range, CGameObject* shooter, int mountIndex, int followUp)
{
    m_followUp = uint8_t(followUp);
    SetShooterRef(shooter);
    m_mountIndex = uint8_t(mountIndex);
    m_damage = damage + GetTemplateValue(ProjectileValue::HPHit);
    m_electricDamage = electricDamage + GetTemplateValue(ProjectileValue::ELHit);
    m_range = range + GetTemplateValue(ProjectileValue::Fire);
    // These kinds get half as much range again, rounded down: 8 becomes 12, and 9 becomes 13. The
    // lifetime below is worked out from the enlarged range.
    switch (m_kind) {
    case ProjectileKind::Guided:
    case ProjectileKind::Tracking:
    case ProjectileKind::Decoy:
    case ProjectileKind::Lobbed:
        m_range += m_range / 2;
        break;
    default:
        break;
    }
    if (m_kind == ProjectileKind::DamageOverTime) {
        const int32_t duration = GetTemplateValue(ProjectileValue::Duration);
        SetLife(duration);
        // The damage is split into one share per 4 ticks of duration: 100 damage over 20 ticks
        // gives 5 shares of 20. The division drops remainders, so 103 also gives 20. Durations up
        // to 4 use a single full share, which also keeps the divisor from being zero.
        if (duration > 4) {
            m_damageStep = m_damage / (duration / 4);
            m_electricStep = m_electricDamage / (duration / 4);
        } else {
            m_damageStep = m_damage;
            m_electricStep = m_electricDamage;
        }
        m_deliveredDamage = 0;
        m_deliveredElectric = 0;
        m_stepCountdown = 0;
        return;
    }
    const uint32_t speed = uint32_t(RecordSpeed());
    // Guards the divisions below; a projectile without speed gets a lifetime of 1.
    if (speed == 0) {
        SetLife(1);
        return;
    }
    if (m_kind == ProjectileKind::Vertical) {
        // The range is in tiles and the speed in 1/256 tile per tick, hence the factor 256. Range
        // 10 at speed 64 becomes 42 tiles and 168 ticks, the extra 32 tiles leaving time for more
        // than the level distance.
        m_range += 32;
        SetLife(int(uint32_t(m_range * 256) / speed));
        return;
    }
    // A third is added to the straight flight time, since the path may be longer than the direct
    // line. Range 12 at speed 64 gives 3072 + 1024 = 4096, or 64 ticks instead of 48.
    const int32_t distance = m_range * 256;
    SetLife(int(uint32_t(distance + distance / 3) / speed));
}

int CProjectile::Start(const SMapPosition& point)
{
    m_targetPoint = point;
    // A point shot has no target object. SetTarget goes through here for several kinds and
    // therefore stores its object only after this call.
    SetTargetRef(nullptr);
    switch (m_kind) {
    case ProjectileKind::Instant:
        HitGround(m_targetPoint);
        break;
    case ProjectileKind::Arc:
        StartArc();
        break;
    case ProjectileKind::Guided:
    case ProjectileKind::Tracking:
        // A point can't be followed, so the sub-mode becomes 1 whatever the record says. The
        // routine is selected again because kind 3 may have been set to TickHoming at set-up.
        m_subMode = 1;
        SelectFlight(m_kind);
        StartGuided();
        break;
    case ProjectileKind::Decoy:
        StartDecoy();
        break;
    case ProjectileKind::Vertical:
        StartVertical();
        break;
    case ProjectileKind::Lobbed:
        StartLobbed();
        break;
    case ProjectileKind::DamageOverTime:
        m_phase = 1;
        SpawnImpactEffect(nullptr, m_targetPoint, 0);
        break;
    case ProjectileKind::Straight:
        StartStraight();
        break;
    default:
        break;
    }
    return 1;
}

int CProjectile::SetTarget(CGameObject* object, int part)
{
    m_targetPart = uint8_t(part);
    // With no object only the part number changes, and no flight is started.
    if (object == nullptr)
        return 1;
    AddRef(); // a hit at once may take the projectile out of the world
    // The hit may also destroy the target, which is still needed for the defence offer further
    // down.
    object->AddRef();
    SMapPosition point;
    switch (m_kind) {
    case ProjectileKind::Instant:
        object->GetMountPointPosition(part, &m_targetPoint);
        HitObject(object, m_targetPoint);
        break;
    case ProjectileKind::Tracking:
        // Start is bypassed here, since it would clear the target and force the point-guided
        // sub-mode.
        SetTargetRef(object);
        object->GetMountPointPosition(part, &m_targetPoint);
        StartGuidedAtObject();
        // The number of ticks needed to fly one tile: speed 64 gives 4. Speeds above 256 give 0,
        // and a zero speed is caught before the division.
        m_reaimCountdown = RecordSpeed() != 0 ? int32_t(256u / uint32_t(RecordSpeed())) : 0;
        break;
    case ProjectileKind::Decoy:
        StartDecoy();
        // A projectile aimed at by a decoy is drawn to the decoy from now on.
        if (IsKind(object->GetClassId(), ClassId::Projectile)) {
            auto* drawn = static_cast<CProjectile*>(object);
            drawn->SetTargetRef(this);
            drawn->m_targetPoint = m_position;
            // The kind must change together with the routine: only the kind is saved, and Load
            // selects the routine from it.
            drawn->m_kind = ProjectileKind::Decoyed;
            drawn->SelectFlight(ProjectileKind::Decoyed);
            if (drawn->m_subMode == 1) {
                drawn->m_subMode = 2;
                drawn->m_reaimCountdown = 0;
            }
        }
        break;
    default:
        // A guided missile in any other sub-mode follows the object itself. The remaining cases
        // fly to the part's present position and keep the object as target.
        if (m_kind == ProjectileKind::Guided && m_subMode != 1) {
            SetTargetRef(object);
            object->GetMountPointPosition(part, &m_targetPoint);
            m_reaimCountdown = ReaimPeriod();
            StartGuidedAtObject();
            break;
        }
        object->GetMountPointPosition(part, &point);
        Start(point);
        // Must follow Start, which clears the target.
        SetTargetRef(object);
        break;
    }
    const int anti = GetTemplateValue(ProjectileValue::Anti) & 3;
    if (anti != 0 && m_kind != ProjectileKind::Vertical) {
        m_offerState = uint8_t(object->OfferIncoming(this, anti));
        // An engaged answer is stored as 0, so m_offerState stays non-zero only for other answers:
        // 2 is kept, while 6 contains bit 4 and becomes 0.
        if (m_offerState & kOfferEngaged)
            m_offerState = 0;
    }
    // Both references are given back last, since either release may destroy its object; no member
    // is used after them.
    object->Release();
    Release();
    return 1;
}

int CProjectile::SetTargetObject(CGameObject* object, const SMapPosition& point, int part, int flag)
{
    m_targetPart = uint8_t(part);
    m_targetPoint = point;
    SetTargetRef(object);
    m_phase = flag != 0 ? 2 : 1;
    return 1;
}

int CProjectile::ExplodeAt(const SMapPosition& point, const SDirection& angles)
{
    SetLife(1);
    m_followUp = 0;
    // Without shooter and world player, CreditKill has nobody to credit for this blast. The
    // damages come from the record alone because Launch, which adds the weapon's share, isn't
    // involved.
    SetShooterRef(nullptr);
    m_worldPlayer = nullptr;
    m_damage = GetTemplateValue(ProjectileValue::HPHit);
    m_electricDamage = GetTemplateValue(ProjectileValue::ELHit);
    SetPosition(point, angles, 1);
    Blast(nullptr, point);
    return 1;
}

void CProjectile::Detonate()
{
    // A copy, because the impact receives its point by reference while it works on this same
    // projectile.
    const SMapPosition here = m_position;
    if (RecordMulHit() == 0)
        HitGround(here);
    else
        Blast(nullptr, here);
}

void CProjectile::PlaceAt(const SMapPosition& point, const SDirection& angles)
{
    m_position = point;
    m_direction = angles;
}

// --- saved form ---------------------------------------------------------------------------------------
// After the map-effect part: kind, sub-mode, re-aim countdown (4 each); follow-up flag, step
// countdown (1 each); delivered damage, damage step, delivered electric damage, electric damage
// step (4 each); the victim list; blast front (4); target point (3 x 2); target (reference);
// target part (1); shooter (reference); world player (reference); reserved (4); mount index (1);
// heading, pitch, turn rate, pitch-step limit, fixed x, y, z, velocity x, y, z, horizontal speed,
// speed, straight flag, pitch step, turn step, phase, remaining, planned, damage, electric damage,
// range, replan flag (22 x 4); reappear point (3 x 2); ramp counter (4); cruise height (2); hold
// flag, test flag (4 each); trail (reference); has tail point, tail distance (4 each); offer
// state (1).

int CProjectile::Save(CStream* stream)
{
    // The base part comes first, and Load reads in exactly this order. Adding, removing or
    // resizing a field on one side only would shift everything after it.
    if (!CMapEffect::Save(stream))
        return 0;
    for (const int32_t* word : {&m_kind, &m_subMode, &m_reaimCountdown})
        WriteValue(stream, word, 4);
    WriteValue(stream, &m_followUp, 1);
    WriteValue(stream, &m_stepCountdown, 1);
    for (const int32_t* word : {&m_deliveredDamage, &m_damageStep, &m_deliveredElectric, &m_electricStep})
        WriteValue(stream, word, 4);
    m_victims.SaveList(stream);
    WriteValue(stream, &m_blastFront, 4);
    WritePoint(stream, m_targetPoint);
    WriteObjectReference(stream, m_target);
    WriteValue(stream, &m_targetPart, 1);
    WriteObjectReference(stream, m_shooter);
    // The world player is written through its persistent form, the counterpart of the conversion
    // in Load.
    WriteObjectReference(stream, ActiveServices::Get().AsPersistent(m_worldPlayer));
    WriteValue(stream, &m_reserved, 4);
    WriteValue(stream, &m_mountIndex, 1);
    for (const int32_t* word :
         {&m_heading,      &m_pitch,          &m_turnRate,    &m_pitchStepLimit, &m_fixed[0],        &m_fixed[1],
          &m_fixed[2],     &m_velocity[0],    &m_velocity[1], &m_velocity[2],    &m_horizontalSpeed, &m_speed,
          &m_straightFlag, &m_pitchStep,      &m_turnStep,    &m_phase,          &m_remaining,       &m_planned,
          &m_damage,       &m_electricDamage, &m_range,       &m_replanFlag})
        WriteValue(stream, word, 4);
    WritePoint(stream, m_reappearPoint);
    WriteValue(stream, &m_rampCounter, 4);
    WriteValue(stream, &m_cruiseHeight, 2);
    WriteValue(stream, &m_holdFlag, 4);
    WriteValue(stream, &m_testFlag, 4);
    WriteObjectReference(stream, m_trail);
    WriteValue(stream, &m_hasTailPoint, 4);
    WriteValue(stream, &m_tailDistance, 4);
    WriteValue(stream, &m_offerState, 1);
    return stream->IsGood() ? 1 : 0;
}

int CProjectile::Load(CStream* stream)
{
    if (!CMapEffect::Load(stream))
        return 0;
    for (int32_t* word : {&m_kind, &m_subMode, &m_reaimCountdown})
        ReadValue(stream, word, 4);
    // The routine follows from what was just read: a blast wave resumes as a blast wave.
    SelectFlight(m_kind);
    ReadValue(stream, &m_followUp, 1);
    ReadValue(stream, &m_stepCountdown, 1);
    for (int32_t* word : {&m_deliveredDamage, &m_damageStep, &m_deliveredElectric, &m_electricStep})
        ReadValue(stream, word, 4);
    // A refused list marks the stream as failed but reading goes on. The return value reports only
    // the base part, so later failures show in the stream's state.
    if (!m_victims.LoadList(stream))
        stream->SetError(kStreamRefused);
    ReadValue(stream, &m_blastFront, 4);
    ReadPoint(stream, &m_targetPoint);
    // The old target is released before the pointer is overwritten. The loaded object is assigned
    // directly because it arrives already counted; SetTargetRef would count it twice. The shooter
    // and the trail follow the same pattern.
    SetTargetRef(nullptr);
    m_target = ReadHeldObject<CGameObject>(stream, this);
    ReadValue(stream, &m_targetPart, 1);
    SetShooterRef(nullptr);
    m_shooter = ReadHeldObject<CGameObject>(stream, this);
    CRefPersistent* worldPlayer = nullptr;
    ReadObjectLink(stream, &worldPlayer);
    m_worldPlayer = ActiveServices::Get().AsWorldPlayer(worldPlayer);
    // A null link is valid and means no world player. A link to an object that doesn't convert to
    // one is refused, rather than loaded as if it had been null.
    if (worldPlayer != nullptr && m_worldPlayer == nullptr)
        stream->SetError(kStreamRefused);
    ReadValue(stream, &m_reserved, 4);
    ReadValue(stream, &m_mountIndex, 1);
    for (int32_t* word :
         {&m_heading,      &m_pitch,          &m_turnRate,    &m_pitchStepLimit, &m_fixed[0],        &m_fixed[1],
          &m_fixed[2],     &m_velocity[0],    &m_velocity[1], &m_velocity[2],    &m_horizontalSpeed, &m_speed,
          &m_straightFlag, &m_pitchStep,      &m_turnStep,    &m_phase,          &m_remaining,       &m_planned,
          &m_damage,       &m_electricDamage, &m_range,       &m_replanFlag})
        ReadValue(stream, word, 4);
    ReadPoint(stream, &m_reappearPoint);
    ReadValue(stream, &m_rampCounter, 4);
    ReadValue(stream, &m_cruiseHeight, 2);
    ReadValue(stream, &m_holdFlag, 4);
    ReadValue(stream, &m_testFlag, 4);
    DropTrail();
    m_trail = ReadHeldObject<CTargetedEffect>(stream, this);
    ReadValue(stream, &m_hasTailPoint, 4);
    ReadValue(stream, &m_tailDistance, 4);
    ReadValue(stream, &m_offerState, 1);
    return 1;
}

namespace {
TClassRegistration<CProjectile> s_projectileRegistration;
} // namespace
