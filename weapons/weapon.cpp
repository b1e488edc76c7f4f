/*
 * Keeps the state of a mounted weapon: ammunition, target links, range and damage figures, notices
 * to the carrier, and the saved form. InitFromTemplate derives salvo size and flags from the
 * record; AfterCreate then needs the bearer in place to choose ammunition, mount the shown rounds
 * and apply the carrier's bonuses. LoadAmmo refills the magazine and brings a waiting weapon back
 * into its firing states, while SetRoundCount reports a low or empty magazine. The target and the
 * solution target are counted references, so the paths that detach or destroy the weapon release
 * both.
 */
#include "weapons/weapon.h"

#include <algorithm>

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/parameters/record_names.h"
#include "objects/system/class_registry.h"
#include "weapons/weapon_carrier.h"

uint64_t CWeapon::s_solutionCacheHits = 0;
uint64_t CWeapon::s_solutionEvaluations = 0;

namespace {

// Columns of the carrier's experience row.
constexpr int kDamageBonusColumn = 3;
// A percentage taken off the reload time, unlike the scan and range columns, which are added to
// the record's figures as they are.
constexpr int kReloadBonusColumn = 4;
constexpr int kScanBonusColumn = 5;
constexpr int kRangeBonusColumn = 6;

// No reference and a missing record both read as 0, so the figures below can ask about ammunition
// the weapon does not have.
int RecordValue(int32_t templateRef, int index)
{
    if (templateRef == -1)
        return 0;
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    return record != nullptr ? record->GetValue(index) : 0;
}

// A record reference read from a value: -1 also for values that name no record.
int32_t RecordRefValue(int32_t templateRef, int index)
{
    if (templateRef == -1)
        return -1;
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    if (record == nullptr)
        return -1;
    // A reference of 0 counts as none, as does one whose record cannot be found, so callers need
    // to test for -1 only.
    const int32_t ref = record->GetValue(index);
    return ref == 0 || ObjectServices::GetRecord(ref) == nullptr ? -1 : ref;
}

void WritePoint(CStream* stream, const SMapPosition& p)
{
    const uint16_t words[3] = {p.x, p.y, p.z};
    stream->Write(words, 6);
}

// After a failed read the point keeps its earlier value and the stream carries the error on to
// Load's final check.
void ReadPoint(CStream* stream, SMapPosition* p)
{
    uint16_t words[3] = {};
    stream->Read(words, 6);
    if (!stream->IsGood()) {
        stream->SetError(kStreamRefused);
        return;
    }
    *p = {words[0], words[1], words[2]};
}

// Writes the value's bytes as they lie in memory, so the type of the member passed in is part of
// the saved format; widening a member changes the layout of saved games.
template <class T>
void WriteValue(CStream* stream, T value)
{
    stream->Write(&value, sizeof value);
}

// The result is not checked here; Load tests the stream once after its last read.
template <class T>
void ReadValue(CStream* stream, T* value)
{
    stream->Read(value, sizeof *value);
}

} // namespace

CWeapon::CWeapon() = default;

CWeapon::~CWeapon()
{
    SetTarget(nullptr);
    ReleaseSolutionTarget();
}

// The weapon's own links go before the base class does its part; DropObjectLinks and ReleaseLinks
// keep the same order.
void CWeapon::Uninitialise()
{
    SetTarget(nullptr);
    ReleaseSolutionTarget();
    CEquipment::Uninitialise();
}

void CWeapon::DropObjectLinks()
{
    SetTarget(nullptr);
    ReleaseSolutionTarget();
    CEquipment::DropObjectLinks();
}

// --- set-up ------------------------------------------------------------------------------------------

int CWeapon::InitFromTemplate(int32_t templateRef)
{
    if (!CEquipment::InitFromTemplate(templateRef))
        return 0;
    m_barrelCount = GetTemplateValue(WeaponValue::BarrelCount);
    const int salvoMode = GetTemplateValue(WeaponValue::SalvoMode);
    // Mode 1 fires all barrels, mode 2 half of them rounded down, any other mode a single round:
    // four barrels give 4, 2 or 1.
    m_roundsPerSalvo = salvoMode == 1 ? m_barrelCount : salvoMode == 2 ? m_barrelCount / 2 : 1;

    const int kind = GetTemplateValue(WeaponValue::Kind);
    const int classes = GetTemplateValue(WeaponValue::TargetClasses);
    const int launcher = GetTemplateValue(WeaponValue::LauncherMode);
    // The two damage flags below describe the default ammunition; LoadAmmo does not work them out
    // again for another type.
    const int32_t ammo = RecordRefValue(templateRef, WeaponValue::DefaultAmmo);
    uint16_t flags = 0;
    if (GetTemplateValue(WeaponValue::Resupplied) != 0)
        flags |= WeaponFlag::Resupplied;
    // The class value is a bit set: 1 is ground, 2 is air, and 3 sets both flags.
    if (classes & 2)
        flags |= WeaponFlag::AirTargets;
    if (classes & 1)
        flags |= WeaponFlag::GroundTargets;
    if (launcher == 1)
        flags |= WeaponFlag::AnimatedLauncher;
    if (kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 7)
        flags |= WeaponFlag::Traverses;
    // Narrower than traversing: kinds 4 and 7 turn but do not elevate, and launcher modes 1 and 2
    // take elevation away from kinds 1 to 3.
    if ((kind == 1 || kind == 2 || kind == 3) && launcher != 1 && launcher != 2)
        flags |= WeaponFlag::Elevates;
    if (kind == 5)
        flags |= WeaponFlag::Kind5;
    if (kind == 6)
        flags |= WeaponFlag::Kind6;
    if (RecordValue(ammo, AmmoValue::HPHit) != 0)
        flags |= WeaponFlag::HasDamage;
    if (RecordValue(ammo, AmmoValue::ELHit) != 0)
        flags |= WeaponFlag::HasElectricDamage;
    // This replaces the whole word, so flags that depend on the carrier can be added only later,
    // in AfterCreate.
    m_flagWord = flags;

    m_inRange = m_ready = 0;
    m_reloadCountdown = m_regenCountdown = 0;
    m_lineClear = m_pointTarget = 0;
    m_muzzleHeight = 0;
    m_animationFlag = 0;
    m_fireMode = 0;
    m_recheck = 1;
    return 1;
}

// The base call comes first, and the bearer must be known by now: its owner decides the ammunition
// and its class the mounting flags and the reload bonus.
void CWeapon::AfterCreate(int32_t mountIndex)
{
    CEquipment::AfterCreate(mountIndex);
    CWorldPlayer* owner = GetBearerOwner();
    const int32_t defaultAmmo = RecordRefValue(GetTemplateRef(), WeaponValue::DefaultAmmo);
    const int32_t best = defaultAmmo != -1 ? ActiveServices::Get().FindTypeOfKind(owner, defaultAmmo) : -1;
    // With no type found for the owner, the weapon keeps its default type but starts empty and
    // waits; LoadAmmo is what takes it out of this state.
    if (best == -1) {
        m_ammoType = defaultAmmo;
        m_roundCount = 0;
        m_fireState = FireState::WaitingForAmmo;
    } else {
        m_ammoType = best;
        m_roundCount = GetMagazineSize();
    }

    CGameObject* carrier = GetBearer();
    if (carrier != nullptr && carrier->IsAircraft())
        m_flagWord |= WeaponFlag::OnAircraft;
    if (carrier != nullptr && IsKind(carrier->GetClassId(), ClassId::Building)) {
        m_flagWord |= WeaponFlag::OnBuilding;
        SetFireMode(1);
    }

    // An index of -1 means the caller does not know the mount, so the carrier is searched for this
    // weapon.
    if (mountIndex != -1) {
        m_mountIndex = uint8_t(mountIndex);
    } else if (CActive* active = GetCarrierActive()) {
        m_mountIndex = uint8_t(active->FindMountIndex(this));
    }

    m_roundType = RecordRefValue(m_ammoType, AmmoValue::RoundType);
    // Each shown round is a mounted object of its own, so a weapon that shows rounds holds no more
    // than kShownRounds of them.
    if (ShowsRounds() && m_roundCount > 0) {
        m_roundCount = std::min(m_roundCount, kShownRounds);
        for (int i = 0; i < m_roundCount; ++i)
            AddShownRound();
    }
    RestartReload();
    m_regenCountdown = GetTemplateValue(WeaponValue::RegenInterval);

    // Flag bit 0 chooses the side on which the limit applies: a limit of 20 gives (0, -20) with
    // the bit set and (20, 0) without it.
    const int limit = GetTemplateValue(WeaponValue::PitchLimit);
    if (GetTemplateValue(WeaponValue::Flags) & 1)
        SetPitchLimits(0, int8_t(-limit));
    else
        SetPitchLimits(int8_t(limit), 0);
    SMapOffset barrel;
    m_muzzleHeight = 0;
    // The height comes from the first mesh slot; without a mesh or that slot it stays 0.
    if (GetMesh() != nullptr && GetMesh()->GetSlotPositionAt(0, 0, &barrel))
        m_muzzleHeight = uint16_t(barrel.z);
}

// --- ammunition -------------------------------------------------------------------------------------

int CWeapon::GetMagazineSize() const { return GetTemplateValue(WeaponValue::MagazineSize); }

// A weapon that is not resupplied passes even with an empty magazine, because it refills itself in
// Regenerate.
bool CWeapon::HasSufficientAmmo() const
{
    return m_roundCount >= m_roundsPerSalvo || !(m_flagWord & WeaponFlag::Resupplied);
}

int CWeapon::AmmoValue(int index) const { return RecordValue(m_ammoType, index); }

void CWeapon::RestartReload()
{
    const int reload = GetTemplateValue(WeaponValue::ReloadTime);
    // A reload time of 40 with a carrier bonus of 25 gives 40 - 1000 / 100 = 30 ticks.
    m_reloadCountdown = reload - reload * CarrierBonus(kReloadBonusColumn) / 100;
}

// Rounds already loaded are kept and counted as the new type. Only a weapon waiting for ammunition
// changes its firing state here; one in another state just gets a fuller magazine and a fresh
// reload.
void CWeapon::LoadAmmo(int32_t ammoType, int added)
{
    m_ammoType = ammoType;
    // Six rounds plus eight in a magazine of ten make ten; the surplus is lost.
    m_roundCount = std::min(m_roundCount + added, GetMagazineSize());
    const int32_t roundType = RecordRefValue(ammoType, AmmoValue::RoundType);
    if (roundType == -1) {
        if (m_roundType != -1) {
            m_roundType = -1;
            RemoveAllMounted();
        }
    } else {
        m_roundType = roundType;
        // The mounted rounds may be of the former type, so they are all taken off and built again
        // from the new count.
        RemoveAllMounted();
        m_roundCount = std::min(m_roundCount, kShownRounds);
        for (int i = 0; i < m_roundCount; ++i)
            AddShownRound();
    }
    RestartReload();
    m_regenCountdown = GetTemplateValue(WeaponValue::RegenInterval);

    if (m_fireState != FireState::WaitingForAmmo)
        return;
    // The old target is taken up again only if it is alive, of a permitted class and can be fired
    // at from the present position; otherwise it is dropped below.
    if (IsLive(m_target) && PassesClassFilter(m_target)) {
        SMapPosition origin;
        int heading = 0;
        GetFireOrigin(&origin, &heading);
        if (TestFireAt(m_target, origin, heading) == Solution::CanFire) {
            if (m_flagWord & WeaponFlag::MustTurn) {
                m_fireState = FireState::Turning;
            } else {
                m_fireState = FireState::Engaging;
                m_ready = m_recheck = 1;
            }
            NotifyEngaged();
            m_counter = m_timer = 0;
            return;
        }
    }
    SetTarget(nullptr);
    // Mode 1, which AfterCreate sets for weapons on buildings, goes on looking for targets by
    // timer; other weapons fall idle.
    if (m_fireMode == 1) {
        m_fireState = FireState::Searching;
        m_timer = BuildingTimer();
    } else {
        m_fireState = FireState::Idle;
    }
}

void CWeapon::SetRoundCount(int count)
{
    m_roundCount = count;
    // The salvo size, not zero, marks the weapon as out of ammunition. With a magazine of 10 and
    // salvos of 2, a count of 1 reports empty, 5 reports half empty and 6 reports nothing. The
    // notice is repeated on each call within those ranges.
    if (count < m_roundsPerSalvo) {
        NotifyOutOfAmmo();
    } else if (count <= GetMagazineSize() / 2) {
        NotifyHalfEmpty();
    }
    if (ShowsRounds() && count < GetMagazineSize())
        for (int i = count; i < GetMagazineSize(); ++i)
            RemoveShownRound();
}

uint16_t CWeapon::CountAmmunition() { return uint16_t(CEquipment::CountAmmunition() + m_roundCount); }

uint16_t CWeapon::CountMaxAmmunition() { return uint16_t(CEquipment::CountMaxAmmunition() + GetMagazineSize()); }

void CWeapon::Regenerate()
{
    if (m_flagWord & WeaponFlag::Resupplied)
        return;
    if (m_roundCount >= GetMagazineSize())
        return;
    // The countdown passes through 0 before a round is added, so an interval of 3 yields one round
    // every fourth call. With a full magazine the countdown stands still.
    if (m_regenCountdown < 1) {
        ++m_roundCount;
        if (ShowsRounds())
            AddShownRound();
        m_regenCountdown = GetTemplateValue(WeaponValue::RegenInterval);
    } else {
        --m_regenCountdown;
    }
}

// --- shown rounds -------------------------------------------------------------------------------------

void CWeapon::AddShownRound()
{
    int slot = 0;
    // The lowest free slot is taken; with none free the round is simply not shown, and
    // m_roundCount is unaffected.
    while (slot < kSubObjectCount && GetSubObject(slot) != nullptr)
        ++slot;
    if (slot == kSubObjectCount)
        return;
    CGameObject* round = ObjectServices::World().CreateObjectFromTemplate(m_roundType, nullptr, 0);
    if (round == nullptr)
        return;
    SDirection pose = round->GetDirection();
    // Launcher mode 2 holds its rounds at the fixed pitch from the record; in the other modes they
    // lie level with the mount.
    pose.tilt = GetTemplateValue(WeaponValue::LauncherMode) == 2 ? uint8_t(GetTemplateValue(WeaponValue::FixedPitch))
                                                                 : uint8_t(0);
    round->SetPosition(round->GetPosition(), pose, 0);
    MountSubObject(round, slot);
    round->Release();
}

void CWeapon::RemoveShownRound()
{
    // Rounds are taken from the highest slot down, the reverse of AddShownRound, which keeps the
    // occupied slots together from slot 0.
    for (int slot = kSubObjectCount - 1; slot >= 0; --slot) {
        if (GetSubObject(slot) != nullptr) {
            UnmountSubIndex(slot);
            return;
        }
    }
}

int CWeapon::CountShownRounds()
{
    int count = 0;
    for (int slot = 0; slot < kSubObjectCount; ++slot)
        count += GetSubObject(slot) != nullptr ? 1 : 0;
    return count;
}

void CWeapon::RemoveAllMounted() { UnmountSubIndex(-1); }

// --- figures ----------------------------------------------------------------------------------------

CActive* CWeapon::GetCarrierActive() const
{
    CGameObject* bearer = GetBearer();
    return bearer != nullptr && IsKind(bearer->GetClassId(), ClassId::Active) ? static_cast<CActive*>(bearer) : nullptr;
}

// A carrier that is not an Active gives 0, so the formulas fall back to the plain record values.
int CWeapon::CarrierBonus(int column)
{
    CActive* carrier = GetCarrierActive();
    return carrier != nullptr ? carrier->GetTypeValue(column) : 0;
}

// The sum is in tiles and the result in position units, 256 to a tile: 1 from the carrier, 2 from
// the ammunition and 8 from the weapon give 11 * 256 = 2816.
int CWeapon::GetRange()
{
    return (CarrierBonus(kRangeBonusColumn) + AmmoValue(AmmoValue::Fire) + GetTemplateValue(WeaponValue::Range)) * 256;
}

// Unlike GetRange this leaves out the ammunition's share and stays in tiles, so the two cannot be
// compared directly.
int CWeapon::GetBaseRange() { return CarrierBonus(kRangeBonusColumn) + GetTemplateValue(WeaponValue::Range); }

int CWeapon::GetMinRange() const { return GetTemplateValue(WeaponValue::MinRange) * 256; }

int CWeapon::GetScanRange() { return CarrierBonus(kScanBonusColumn) + GetTemplateValue(WeaponValue::ScanRange); }

namespace {

// Damage per 20 ticks (or per salvo for a resupplied one-round magazine) of a damage figure.
int DamageFigure(int weaponBonus, int ammoDamage, int carrierBonus, int roundsPerSalvo, bool perSalvo, int duration,
                 int reload)
{
    // 64-bit sums: values of a damaged record or save must not overflow.
    const uint32_t scaled = uint32_t(ammoDamage) * uint32_t(carrierBonus) / 100u;
    // With a weapon bonus of 5, ammunition damage of 40, a carrier bonus of 10 percent and two
    // rounds per salvo, this is (5 + 4 + 40) * 2 = 98.
    const int64_t d = (int64_t(weaponBonus) + int32_t(scaled) + ammoDamage) * roundsPerSalvo;
    const int64_t t = int64_t(duration) + reload;
    // Over a duration of 10 and a reload of 30, 98 becomes 98 * 20 / 40 = 49. A time of zero or
    // less gives the salvo figure instead, which also avoids dividing by zero.
    const int64_t figure = perSalvo || t <= 0 ? d : d * 20 / t;
    return int(std::clamp<int64_t>(figure, INT32_MIN, INT32_MAX));
}

} // namespace

// An answer of -1 means there is no figure: no ammunition type, or kind 5 or 6. The reload time is
// the record's own, without the carrier's reload bonus.
int CWeapon::GetDamage()
{
    const int kind = GetTemplateValue(WeaponValue::Kind);
    if (m_ammoType == -1 || kind == 5 || kind == 6)
        return -1;
    return DamageFigure(GetTemplateValue(WeaponValue::DamageBonus), AmmoValue(AmmoValue::HPHit),
                        CarrierBonus(kDamageBonusColumn), m_roundsPerSalvo,
                        (m_flagWord & WeaponFlag::Resupplied) && GetMagazineSize() == 1, AmmoValue(AmmoValue::Duration),
                        GetTemplateValue(WeaponValue::ReloadTime));
}

// Has its own weapon bonus and ammunition value but shares the carrier's damage bonus column with
// GetDamage.
int CWeapon::GetElectricDamage()
{
    const int kind = GetTemplateValue(WeaponValue::Kind);
    if (m_ammoType == -1 || kind == 5 || kind == 6)
        return -1;
    return DamageFigure(GetTemplateValue(WeaponValue::ElectricBonus), AmmoValue(AmmoValue::ELHit),
                        CarrierBonus(kDamageBonusColumn), m_roundsPerSalvo,
                        (m_flagWord & WeaponFlag::Resupplied) && GetMagazineSize() == 1, AmmoValue(AmmoValue::Duration),
                        GetTemplateValue(WeaponValue::ReloadTime));
}

// Translates the record's numbering, so the result must not be compared with WeaponValue::Kind.
// Kinds 1 and 2 become 0 and 1, kind 3 splits into 2 or 3 by the ammunition's Auto value, and 4 to
// 8 stay as they are.
int CWeapon::GetKind() const
{
    const int kind = GetTemplateValue(WeaponValue::Kind);
    switch (kind) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        // Without ammunition there is no Auto value to ask, and the weapon counts as 2.
        return m_ammoType == -1 || RecordValue(m_ammoType, AmmoValue::Auto) == 1 ? 2 : 3;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        return kind;
    default:
        return 0;
    }
}

// --- links ------------------------------------------------------------------------------------------

void CWeapon::SetTarget(CGameObject* object)
{
    if (object == m_target)
        return;
    // The new object is held before the old one is let go, and m_target already points to it when
    // Release runs, so code reached from that release does not find the old link.
    if (object != nullptr)
        object->AddRef();
    CGameObject* old = m_target;
    m_target = object;
    if (old != nullptr)
        old->Release();
}

// The member is cleared before the release for the same reason as in SetTarget. The cached points
// and code of the solution remain.
void CWeapon::ReleaseSolutionTarget()
{
    CGameObject* old = m_solutionTarget;
    m_solutionTarget = nullptr;
    if (old != nullptr)
        old->Release();
}

void CWeapon::ReleaseLinks(int stage)
{
    SetTarget(nullptr);
    ReleaseSolutionTarget();
    CEquipment::ReleaseLinks(stage);
}

void CWeapon::OnWorldRemoved(CWorld* world)
{
    CEquipment::OnWorldRemoved(world);
    // An object's world is judged by its owner's player, not by its position.
    auto inWorld = [world](CGameObject* object) {
        return object != nullptr && ObjectServices::World().GetPlayerWorld(object->GetOwner()) == world;
    };
    if (inWorld(m_target))
        SetTarget(nullptr);
    if (inWorld(m_solutionTarget))
        ReleaseSolutionTarget();
}

// The solution target is kept; only the current target and the state of the checks are reset, and
// m_recheck is set again.
void CWeapon::ResetTargeting()
{
    SetTarget(nullptr);
    m_salvoCount = 0;
    m_inRange = m_ready = m_lineClear = 0;
    m_recheck = 1;
}

void CWeapon::OnRemoved(int killed)
{
    ResetTargeting();
    CEquipment::OnRemoved(killed);
}

// --- notices ----------------------------------------------------------------------------------------

namespace {

// The cast gives null both for a missing bearer and for one without the interface, so callers can
// pass GetBearer() unchecked.
IWeaponCarrier* CarrierOf(CGameObject* bearer) { return dynamic_cast<IWeaponCarrier*>(bearer); }

} // namespace

// Only units hear of this, and only while they are not in motion; NotifyEngaged has no such
// condition on motion.
void CWeapon::NotifyIdle()
{
    CGameObject* bearer = GetBearer();
    if (bearer == nullptr || !IsKind(bearer->GetClassId(), ClassId::Unit))
        return;
    if (IWeaponCarrier* carrier = CarrierOf(bearer); carrier != nullptr && carrier->IsInMotion() == 0)
        carrier->OnWeaponsIdle();
}

void CWeapon::NotifyEngaged()
{
    CGameObject* bearer = GetBearer();
    if (bearer == nullptr || !IsKind(bearer->GetClassId(), ClassId::Unit))
        return;
    if (IWeaponCarrier* carrier = CarrierOf(bearer))
        carrier->OnWeaponsEngaged();
}

// This and the ammunition notices go to any bearer with the carrier interface, not just to units.
void CWeapon::NotifyEngagementEnded(int reason)
{
    if (IWeaponCarrier* carrier = CarrierOf(GetBearer()))
        carrier->OnEngagementEnded(this, reason);
}

void CWeapon::NotifyHalfEmpty()
{
    if (IWeaponCarrier* carrier = CarrierOf(GetBearer()))
        carrier->OnHalfEmpty(this);
}

void CWeapon::NotifyOutOfAmmo()
{
    if (IWeaponCarrier* carrier = CarrierOf(GetBearer())) {
        // The carrier hears that the weapon is empty before it is asked to arrange supplies.
        carrier->OnOutOfAmmunition(this);
        carrier->RequestResupply(this);
    }
}

// --- saved form -------------------------------------------------------------------------------------

int CWeapon::Save(CStream* stream)
{
    if (!CEquipment::Save(stream))
        return 0;
    WriteValue(stream, m_fireState);
    WriteValue(stream, m_timer);
    WriteValue(stream, m_fireMode);
    WriteValue(stream, m_flagWord);
    WriteValue(stream, m_animationFlag);
    WriteValue(stream, m_counter);
    WriteRecordRef(stream, m_ammoType);
    WriteRecordRef(stream, m_roundType);
    // Written as one block, so the order here has to match the indices that Load copies from.
    const int32_t counts[6] = {m_roundCount,  m_reloadCountdown, m_regenCountdown,
                               m_barrelCount, m_roundsPerSalvo,  m_barrelIndex};
    stream->Write(counts, sizeof counts);
    WriteValue(stream, m_mountIndex);
    WriteValue(stream, m_salvoCount);
    WriteValue(stream, m_pointTarget);
    WriteValue(stream, m_aimMode);
    // The target is stored as a reference to an object, not as the object's own contents.
    WriteObjectReference(stream, m_target);
    WriteValue(stream, m_targetPart);
    WritePoint(stream, m_targetPoint);
    WritePoint(stream, m_impactPoint);
    WriteValue(stream, m_lineClear);
    WriteValue(stream, m_lastDirection);
    WritePoint(stream, m_lastCarrierPosition);
    WritePoint(stream, m_lastTargetPoint);
    const int32_t checks[3] = {m_inRange, m_ready, m_recheck};
    stream->Write(checks, sizeof checks);
    WriteValue(stream, m_muzzleHeight);
    WriteObjectReference(stream, m_solutionTarget);
    WritePoint(stream, m_solutionOrigin);
    WritePoint(stream, m_solutionPoint);
    WriteValue(stream, m_solutionDirection);
    WriteValue(stream, m_solutionCode);
    return 1;
}

int CWeapon::Load(CStream* stream)
{
    if (!CEquipment::Load(stream))
        return 0;
    // Both links are assigned directly further down, without SetTarget, so whatever they hold has
    // to be released first.
    SetTarget(nullptr);
    ReleaseSolutionTarget();
    ReadValue(stream, &m_fireState);
    ReadValue(stream, &m_timer);
    ReadValue(stream, &m_fireMode);
    ReadValue(stream, &m_flagWord);
    ReadValue(stream, &m_animationFlag);
    ReadValue(stream, &m_counter);
    m_ammoType = ReadRecordRef(stream);
    m_roundType = ReadRecordRef(stream);
    int32_t counts[6] = {};
    stream->Read(counts, sizeof counts);
    m_roundCount = counts[0];
    m_reloadCountdown = counts[1];
    m_regenCountdown = counts[2];
    m_barrelCount = counts[3];
    m_roundsPerSalvo = counts[4];
    m_barrelIndex = counts[5];
    ReadValue(stream, &m_mountIndex);
    ReadValue(stream, &m_salvoCount);
    ReadValue(stream, &m_pointTarget);
    ReadValue(stream, &m_aimMode);
    m_target = ReadHeldObject<CGameObject>(stream, this);
    ReadValue(stream, &m_targetPart);
    ReadPoint(stream, &m_targetPoint);
    ReadPoint(stream, &m_impactPoint);
    ReadValue(stream, &m_lineClear);
    ReadValue(stream, &m_lastDirection);
    ReadPoint(stream, &m_lastCarrierPosition);
    ReadPoint(stream, &m_lastTargetPoint);
    int32_t checks[3] = {};
    stream->Read(checks, sizeof checks);
    m_inRange = checks[0];
    m_ready = checks[1];
    m_recheck = checks[2];
    ReadValue(stream, &m_muzzleHeight);
    m_solutionTarget = ReadHeldObject<CGameObject>(stream, this);
    ReadPoint(stream, &m_solutionOrigin);
    ReadPoint(stream, &m_solutionPoint);
    ReadValue(stream, &m_solutionDirection);
    ReadValue(stream, &m_solutionCode);
    // One test covers all the reads above. By this point members may already hold partial data, so
    // a weapon whose load returned 0 must not be used.
    if (!stream->IsGood()) {
        // A short or damaged stream is a failed load, not a half-read weapon passed on as whole.
        stream->SetError(kStreamRefused);
        return 0;
    }
    // Counts a damaged stream may hold that the cycle divides by or steps through.
    if (m_barrelCount < 0)
        m_barrelCount = 0;
    // With two barrels an index of 2 goes back to 0. With no barrels there is no upper bound to
    // test, and only a negative index is reset.
    if (m_barrelIndex < 0 || (m_barrelCount > 0 && m_barrelIndex >= m_barrelCount))
        m_barrelIndex = 0;
    return 1;
}

namespace {
// Constructing this object enters the class in the registry, through which objects are made by
// class id.
TClassRegistration<CWeapon> s_registration;
} // namespace
