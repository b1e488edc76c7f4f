// Active objects: experience, shield purchases, re-equipping, upgrades and the weapon queries.
#include <algorithm>
#include <cstring>

#include "objects/active/active.h"
#include "objects/active/active_services.h"

namespace {

// The experience level table: per level the points that reach it, the hit-point bonus in
// percent, the sight bonus in cells and four values read by other subsystems.
ExperienceTable g_experience = {};

// Column numbers within one level's row of g_experience. Hit points are looked up with the earned
// level alone, sight with the level an aura may have raised.
constexpr int kPointsColumn = 0;
constexpr int kHitPointBonusColumn = 2;
constexpr int kSightBonusColumn = 5;

// Shield record values: price, points, recharge delay (low byte).
constexpr int kShieldPrice = 0;
// Becomes both the current and the maximum shield points, cut to 16 bits by SetShield.
constexpr int kShieldPoints = 1;
constexpr int kShieldDelay = 2;

// Sight ranges stay within the sight code's circle table.
constexpr int kMaxSightRange = 31;

// A change of mounts on an object of either of these two kinds must be followed by
// RefreshSpecialState; FinishMountChange sees to that.
constexpr CTypeMask kSpecialUnitA = 0x2300101;
constexpr CTypeMask kSpecialUnitB = 0x4300101;
constexpr CTypeMask kSpecialAmmoKind = 0x1300101;
constexpr int kFireAtWillWeaponKind = 7;

// A template reference packs a table number in the high 16 bits and a record index in the low 16:
// 0x00050003 is record 3 of table 5. The reference -1 means none and would split into index 65535,
// so lookup results are compared with -1 before they are taken apart.
int32_t TableOf(int32_t templateRef) { return templateRef >> 16; }
int32_t IndexOf(int32_t templateRef) { return templateRef & 0xFFFF; }

// Accepts null, so callers can pass empty slots without testing them first.
bool IsWeapon(CGameObject* object) { return object && IsKind(object->GetClassId(), ClassId::Weapon); }

// True when both references lie in the same table, whatever their index. ReEquip grants half price
// on this basis.
bool SameRecordType(CGameObject* object, int32_t templateRef)
{
    return object && templateRef != -1 && TableOf(object->GetTemplateRef()) == TableOf(templateRef);
}

// No equipment (-1) and an unknown record both cost 0, so a caller can add the prices of two parts
// without testing either.
int32_t EquipmentPrice(int32_t templateRef)
{
    const CTemplateRecord* record = templateRef == -1 ? nullptr : ObjectServices::GetRecord(templateRef);
    return record ? record->GetValue(ActiveValue::EquipmentPrice) : 0;
}

} // namespace

// --- experience --------------------------------------------------------------------------------------

void CActive::LoadExperienceTable(const ExperienceTable table, bool built)
{
    // Without a built table everything becomes 0: all bonuses vanish and SetExperiencePoints stays
    // at level 0, because it takes a threshold of 0 as the end of the table.
    if (built)
        std::memcpy(g_experience, table, sizeof g_experience);
    else
        std::memset(g_experience, 0, sizeof g_experience);
}

// Out-of-range levels and columns read as 0 instead of failing, so callers may ask for the level
// after the current one without a bounds test.
int32_t CActive::GetExperienceValue(int level, int column)
{
    if (level < 0 || level >= kExperienceLevels || column < 0 || column >= kExperienceValues)
        return 0;
    return g_experience[level][column];
}

int CActive::GetMaxHitPoints()
{
    // The bonus uses m_experienceLevel, not GetExperienceLevel, so an aura that lends levels
    // leaves the maximum alone. The division truncates: a base of 150 with 15 percent gives 150 +
    // 22 = 172. The product is formed in 64 bits, and the result is held to the range 0 to 65535.
    const int maximum = CMapObject::GetMaxHitPoints();
    const int64_t bonus = int64_t(maximum) * GetExperienceValue(m_experienceLevel, kHitPointBonusColumn) / 100;
    return int(std::clamp<int64_t>(maximum + bonus, 0, 0xFFFF));
}

int CActive::GetExperienceLevel()
{
    int level = m_experienceLevel;
    // The aura flag can be set in either byte of m_auraFlags, and one of the two is enough. The
    // low four bits of m_auraValues are the levels lent: an earned level of 1 with a value of 2
    // counts as 3, up to the highest level.
    if (m_auraFlags & (AuraFlag::Experience | AuraFlag::Experience << 8))
        level += m_auraValues & 0xF;
    return std::min(level, kMaxExperienceLevel);
}

int CActive::GetSightRange()
{
    // Takes the level including the aura, so sight can grow and shrink without any change to the
    // stored experience.
    const int range =
        GetTemplateValue(ActiveValue::SightRange) + GetExperienceValue(GetExperienceLevel(), kSightBonusColumn);
    return std::clamp(range, 0, kMaxSightRange);
}

int32_t CActive::GetTypeValue(int column) { return GetExperienceValue(GetExperienceLevel(), column); }

// Points are set to the threshold of the new level, so that level and points agree. Hit points are
// not rescaled here, although the maximum may change with the level.
void CActive::SetExperienceLevel(int level)
{
    level = std::clamp(level, 0, kMaxExperienceLevel);
    m_experienceLevel = uint8_t(level);
    m_experiencePoints = uint16_t(std::clamp(GetExperienceValue(level, kPointsColumn), 0, 0xFFFF));
}

// Derives the level afresh from the points, so it can fall as well as rise. With thresholds 10, 25
// and 60 for levels 1 to 3, 30 points pass the first two and stop at level 2.
void CActive::SetExperiencePoints(int points)
{
    m_experiencePoints = uint16_t(std::clamp(points, 0, 0xFFFF));
    int level = 0;
    while (level < kMaxExperienceLevel) {
        const int32_t threshold = GetExperienceValue(level + 1, kPointsColumn);
        // A threshold of 0 or less marks a level the table does not define; without this test such
        // levels would be reached for nothing.
        if (threshold <= 0 || threshold > m_experiencePoints)
            break;
        ++level;
    }
    m_experienceLevel = uint8_t(level);
}

// Called on the object that made the kill. The experience point is given only for a victim of an
// enemy player, while the kill statistics below also count victims of other owners. Without an
// owner on either side nothing happens.
void CActive::AddExperience(CGameObject* victim)
{
    CWorldPlayer* victimOwner = victim ? victim->GetOwner() : nullptr;
    if (!victimOwner || !m_owner)
        return;
    CActiveWorld& services = ActiveServices::Get();
    if (services.GetPlayerBit(victimOwner) & services.GetEnemyMask(m_owner)) {
        // Stops at 65535, since one more would wrap the 16-bit counter to 0.
        if (m_experiencePoints < 0xFFFF)
            ++m_experiencePoints;
        // At most one level is gained per call, which suits a counter that moves by one point at a
        // time.
        if (m_experienceLevel < kMaxExperienceLevel &&
            m_experiencePoints >= GetExperienceValue(m_experienceLevel + 1, kPointsColumn)) {
            // The old maximum must be read before the level changes, because GetMaxHitPoints
            // depends on m_experienceLevel. Hit points then keep their proportion: 50 of 100
            // become 60 when the maximum rises to 120.
            const int oldMaximum = GetMaxHitPoints();
            ++m_experienceLevel;
            const int newMaximum = GetMaxHitPoints();
            if (oldMaximum > 0)
                SetHitPoints(int(int64_t(GetHitPoints()) * newMaximum / oldMaximum));
        }
    }
    const int victimPlayer = services.GetPlayerNumber(victimOwner);
    const CTypeMask victimClass = victim->GetClassId();
    if (IsKind(victimClass, ClassId::Unit)) {
        // One set of counters serves both kinds: buildings are counted at the victim's player
        // number, units 16 places further on. Player 3 thus uses entries 3 and 19. Buildings of an
        // extension kind are not counted.
        services.CountKill(m_owner, victimPlayer + 16);
    } else if (IsKind(victimClass, ClassId::Building)) {
        if (!IsExtensionKind(victim->GetTemplateValueFour()))
            services.CountKill(m_owner, victimPlayer);
    }
}

// --- shields -----------------------------------------------------------------------------------------

const CTemplateRecord* CActive::ShieldRecord(int typeIndex) const
{
    // ShieldType supplies the table and typeIndex replaces the record index: 0x00070002 with index
    // 4 gives 0x00070004. An index above 65535 is refused because its high bits would run into the
    // table half.
    const int32_t shieldType = GetTemplateValue(ActiveValue::ShieldType);
    if (shieldType == -1 || typeIndex < 0 || typeIndex > 0xFFFF)
        return nullptr;
    return ObjectServices::GetRecord((shieldType & int32_t(0xFFFF0000)) | typeIndex);
}

// Installs a shield without payment; BuyShield calls it once the price has been taken. The new
// shield starts full with no recharge pending. When no record is found only the present flag is
// cleared, so m_shieldPresent must be tested before the other shield fields mean anything.
void CActive::SetShield(int typeIndex)
{
    if (typeIndex >= 0 && GetTemplateValue(ActiveValue::ShieldType) != -1) {
        m_shieldType = typeIndex;
        if (const CTemplateRecord* record = ShieldRecord(typeIndex)) {
            m_shieldPresent = 1;
            m_shieldPoints = m_shieldMax = uint16_t(record->GetValue(kShieldPoints));
            m_shieldRechargeDelay = uint8_t(record->GetValue(kShieldDelay) & 0xFF);
            m_shieldCountdown = 0;
            return;
        }
    }
    m_shieldPresent = 0;
}

// Takes the price in full or takes nothing, and books it as building or unit spending. The owner
// must not be null; the callers test that. The talk is played on each refusal, while notice adds
// the interface message, which UpgradeMounts leaves out. A negative price is credited to the
// owner.
bool CActive::PayForUpgrade(int32_t price, bool notice)
{
    CActiveWorld& services = ActiveServices::Get();
    if (services.GetMoney(m_owner) < price) {
        services.PlayTalk(m_owner, 1, 0);
        if (notice)
            services.NotifyInterface(m_owner, this, OwnerNotice::CannotPay);
        return false;
    }
    services.AddMoney(m_owner, -price);
    services.AddSpending(m_owner, IsKind(GetClassId(), ClassId::Building), price);
    return true;
}

void CActive::BuyShield(int typeIndex)
{
    if (!m_owner)
        return;
    CActiveWorld& services = ActiveServices::Get();
    // Index -1 removes the shield with no money moving either way, but it still counts as an
    // upgrade and notifies the interface.
    if (typeIndex == -1) {
        m_shieldPresent = 0;
        m_shieldPoints = m_shieldMax = 0;
        m_shieldRechargeDelay = 0;
        m_shieldType = -1;
    } else {
        const CTemplateRecord* record = ShieldRecord(typeIndex);
        if (!record)
            return;
        int32_t price = record->GetValue(kShieldPrice);
        // The price of the shield already carried is set against the new one. Going from 200 to
        // 300 costs 100; going from 300 to 200 gives a price of -100, which PayForUpgrade pays
        // back.
        if (m_shieldPresent)
            if (const CTemplateRecord* current = ShieldRecord(m_shieldType))
                price -= current->GetValue(kShieldPrice);
        if (!PayForUpgrade(price, true))
            return;
        // For a negative price the unsigned addition wraps and so works as a subtraction: adding
        // -100 lowers the total by 100.
        m_upgradeSpending += uint32_t(price);
        SetShield(typeIndex);
    }
    services.CountUpgrade(m_owner);
    services.NotifyInterface(m_owner, this, OwnerNotice::ShieldBought);
}

// Buys the best shield the owner has available, limited by what this object's template can carry.
// It never replaces a shield with one of equal or lower index.
void CActive::BuyNextShield()
{
    const int32_t shieldType = GetTemplateValue(ActiveValue::ShieldType);
    if (!m_owner || shieldType == -1)
        return;
    const int32_t best = ActiveServices::Get().FindTypeOfKind(m_owner, shieldType);
    // Indexes rank records only within one table, so a result from another table cannot be
    // compared.
    if (best == -1 || TableOf(best) != TableOf(shieldType))
        return;
    // With an available index of 5 and a template limit of 3, shield 3 is bought.
    const int index = std::min<int>(IndexOf(best), GetTemplateValue(ActiveValue::MaxShieldIndex));
    if (!m_shieldPresent || index > m_shieldType)
        BuyShield(index);
}

// The unpaid counterpart of BuyNextShield for a given index. An installed shield is only ever
// raised; an object with no shield takes the capped index even when m_shieldType already holds a
// number as high.
void CActive::SetShieldLimited(int typeIndex)
{
    const int index = std::min<int>(typeIndex, GetTemplateValue(ActiveValue::MaxShieldIndex));
    if (index > m_shieldType || (!m_shieldPresent && GetTemplateValue(ActiveValue::ShieldType) != -1))
        SetShield(index);
}

int CActive::IsShieldBelowTechnology()
{
    const int32_t shieldType = GetTemplateValue(ActiveValue::ShieldType);
    // An object already at its template's limit reports 0 however far the owner's technology goes.
    if (!m_owner || shieldType == -1 || m_shieldType == GetTemplateValue(ActiveValue::MaxShieldIndex))
        return 0;
    const int32_t best = ActiveServices::Get().FindTypeOfKind(m_owner, shieldType);
    return best != -1 && TableOf(best) == TableOf(shieldType) && IndexOf(best) > m_shieldType ? 1 : 0;
}

// --- re-equipping and upgrades -----------------------------------------------------------------------

CGameObject* CActive::MakeMountObject(int32_t templateRef)
{
    // The caller receives a reference of its own and must release it after mounting, when the slot
    // has taken another. Returns null for -1 and when creation fails.
    if (templateRef == -1)
        return nullptr;
    CGameObject* object = ObjectServices::World().CreateObjectFromTemplate(templateRef, m_owner, 0);
    if (object)
        object->AfterCreate(-1);
    return object;
}

// Swaps the object in a slot, or just empties the slot for a reference of -1. The sub-object stays
// only if it belongs to the type family of whatever is mounted afterwards.
void CActive::ReplaceMount(int slot, int32_t templateRef)
{
    CGameObject* old = m_mounts[slot];
    // Unmounting gives up the slot's reference. This extra one keeps the old weapon alive until
    // its rounds and fire mode have been copied.
    if (old)
        old->AddRef();
    // Must come before mounting, since MountObject refuses an occupied slot when stack is 0.
    UnmountIndex(slot, 0);
    if (CGameObject* made = MakeMountObject(templateRef)) {
        MountObject(made, slot, 0);
        // A new weapon takes over the old one's rounds and fire mode.
        if (IsWeapon(made) && IsWeapon(old)) {
            CActiveWorld& services = ActiveServices::Get();
            services.SetRoundCount(made, services.GetRoundCount(old));
            services.SetFireMode(made, services.GetFireMode(old));
        }
        made->Release();
    }
    CGameObject* sub = m_subObjects[slot];
    // An empty mount also costs the sub-object its place, so the slot never keeps a sub-object
    // alone after this call.
    if (sub && (!m_mounts[slot] ||
                !ActiveServices::Get().SameTypeFamily(m_mounts[slot]->GetTemplateRef(), sub->GetTemplateRef())))
        UnmountSubIndex(slot);
    if (old)
        old->Release();
}

void CActive::ReplaceSub(int slot, int32_t templateRef)
{
    // Unmounts first because MountSubObject refuses an occupied slot. With -1 the slot simply
    // stays empty.
    UnmountSubIndex(slot);
    if (CGameObject* made = MakeMountObject(templateRef)) {
        MountSubObject(made, slot);
        made->Release();
    }
}

void CActive::FinishMountChange()
{
    const CTypeMask classId = GetClassId();
    if (IsKind(classId, kSpecialUnitA) || IsKind(classId, kSpecialUnitB))
        ActiveServices::Get().RefreshSpecialState(this);
    SetFlagBits(ObjectFlag::ReEquipped);
}

// Mode bit 0 stands for the mount and bit 1 for the sub-object, so 3 changes both and 0 strips the
// slot. Everything is paid in advance; then the change is made at once or handed to
// StartReEquipment.
void CActive::ReEquip(int mode, int slot, int32_t equipment, int32_t subEquipment)
{
    if (!m_owner || slot < 0 || slot >= kMountSlots || !HasMountPoint(slot))
        return;
    CGameObject* mounted = m_mounts[slot];
    // An object of the ReEquipment kind in the slot means a change is already under way, and a
    // second order is ignored before any money is taken.
    if (mounted && IsKind(mounted->GetClassId(), ClassId::ReEquipment))
        return;
    CGameObject* sub = m_subObjects[slot];
    CActiveWorld& services = ActiveServices::Get();
    int32_t price = EquipmentPrice(equipment);
    // Staying within the same table halves the price, for each part separately. A mount of 400
    // from the same table and a sub-object of 100 from another cost 200 + 100 = 300.
    if (SameRecordType((mode & 1) ? mounted : sub, equipment))
        price /= 2;
    int32_t subPrice = EquipmentPrice(subEquipment);
    if (SameRecordType(sub, subEquipment))
        subPrice /= 2;
    price += subPrice;
    if (!PayForUpgrade(price, true))
        return;
    m_upgradeSpending += uint32_t(price);
    // The mount point's template names an exchange object if the change has to go through one; -1
    // means the parts are swapped immediately.
    const int32_t conversion = GetExchangeTemplate(GetTemplateValue(ActiveValue::MountPoint0 + slot));
    if (conversion == -1) {
        switch (mode & 3) {
        case 3:
            // The mount goes first because ReplaceMount tests the sub-object present at that
            // moment against the new mount's family. In the other order the sub-object just bought
            // would face that test and could be removed.
            ReplaceMount(slot, equipment);
            ReplaceSub(slot, subEquipment);
            break;
        case 1:
            ReplaceMount(slot, equipment);
            break;
        case 2:
            ReplaceSub(slot, subEquipment);
            break;
        default:
            UnmountIndex(slot, 0);
            UnmountSubIndex(slot);
            break;
        }
        services.NotifyInterface(m_owner, this, OwnerNotice::ReEquipped);
        FinishMountChange();
    } else {
        services.StartReEquipment(conversion, this, mode, slot, equipment, subEquipment);
    }
    services.CountUpgrade(m_owner);
}

int CActive::IsReEquipping()
{
    for (CGameObject* mount : m_mounts)
        if (mount && IsKind(mount->GetClassId(), ClassId::ReEquipment))
            return 1;
    return 0;
}

// Returns the owner's best available type if it is a real step up, otherwise -1. For a current
// type of 0x00030002, 0x00030004 is accepted, while 0x00040004 lies in another table and is not. A
// null object gives -1, so empty sub-object slots can be passed in directly.
int32_t CActive::BetterType(CGameObject* object)
{
    if (!object || !m_owner)
        return -1;
    const int32_t current = object->GetTemplateRef();
    const int32_t best = ActiveServices::Get().FindEquipmentTypeOfKind(m_owner, current);
    return best != -1 && TableOf(best) == TableOf(current) && IndexOf(best) > IndexOf(current) ? best : -1;
}

int CActive::IsWeaponBelowTechnology(CGameObject* mounted) { return BetterType(mounted) != -1 ? 1 : 0; }

// Asks only whether better types exist; money is not considered. A slot without a mount, or with
// one being re-equipped, is passed over together with its sub-object.
int CActive::CanUpgradeMounts()
{
    for (int slot = 0; slot < kMountSlots; ++slot) {
        CGameObject* mount = m_mounts[slot];
        if (!mount || IsKind(mount->GetClassId(), ClassId::ReEquipment))
            continue;
        if (BetterType(mount) != -1 || BetterType(m_subObjects[slot]) != -1)
            return 1;
    }
    return 0;
}

// Slots are served in order, so when money is short the lower ones are upgraded first.
void CActive::UpgradeMounts()
{
    if (!m_owner)
        return;
    CActiveWorld& services = ActiveServices::Get();
    bool anyUpgraded = false;
    for (int slot = 0; slot < kMountSlots; ++slot) {
        CGameObject* mount = m_mounts[slot];
        if (!mount || IsKind(mount->GetClassId(), ClassId::ReEquipment))
            continue;
        // Both parts are paid at half price, each on its own.
        int32_t parts[2] = {BetterType(mount), BetterType(m_subObjects[slot])};
        for (int32_t& part : parts) {
            if (part == -1)
                continue;
            const int32_t price = EquipmentPrice(part) / 2;
            if (!PayForUpgrade(price, false)) {
                // A part that cannot be paid for is dropped alone. The other part and later slots
                // still get their chance, as they may be cheaper.
                part = -1;
                continue;
            }
            services.AddUpgradeTotal(m_owner, price);
        }
        if (parts[0] == -1 && parts[1] == -1)
            continue;
        const int32_t conversion = GetExchangeTemplate(GetTemplateValue(ActiveValue::MountPoint0 + slot));
        if (conversion == -1) {
            if (parts[0] != -1)
                ReplaceMount(slot, parts[0]);
            if (parts[1] != -1)
                ReplaceSub(slot, parts[1]);
            FinishMountChange();
        } else {
            // Rebuilds the mode bits ReEquip uses from the parts that were paid for: a sub-object
            // alone gives 2, both parts give 3.
            const int mode = (parts[0] != -1 ? 1 : 0) | (parts[1] != -1 ? 2 : 0);
            services.StartReEquipment(conversion, this, mode, slot, parts[0], parts[1]);
        }
        // Counted once per changed slot, whereas the interface hears only once, after the last
        // slot.
        services.CountUpgrade(m_owner);
        anyUpgraded = true;
    }
    if (anyUpgraded)
        services.NotifyInterface(m_owner, this, OwnerNotice::ReEquipped);
}

// Moves the object itself to a better record of its table, free of charge. The object is kept and
// not created anew, so the new record must have the same class id.
void CActive::UpgradeTemplate()
{
    if (!m_owner)
        return;
    const int32_t current = GetTemplateRef();
    const int32_t best = ActiveServices::Get().FindEquipmentTypeOfKind(m_owner, current);
    if (best == -1 || TableOf(best) != TableOf(current) || IndexOf(best) <= IndexOf(current))
        return;
    const CTemplateRecord* record = ObjectServices::GetRecord(best);
    if (!record || record->GetValue(TemplateValue::ClassId) != GetTemplateValue(TemplateValue::ClassId))
        return;
    // Read before SwitchTemplate, since the maximum depends on the current template and hit points
    // are rescaled from it below.
    const int oldMaximum = GetMaxHitPoints();
    if (!SwitchTemplate(best))
        return;
    // Sets the base maximum only; the call after it adds the experience bonus again, so both
    // maxima in the ratio are on the same footing.
    SetMaxHitPoints(record->GetValue(TemplateValue::MaxHitPoints));
    const int newMaximum = GetMaxHitPoints();
    if (oldMaximum > 0)
        SetHitPoints(int(int64_t(GetHitPoints()) * newMaximum / oldMaximum));
    RefreshAttachment();
}

// --- weapon queries ----------------------------------------------------------------------------------

template <class Visit>
void CActive::ForEachWeapon(Visit visit)
{
    // Visits the mount and then the sub-object of each slot, skipping empty slots and anything
    // that is not a weapon. Objects stacked on a mount are not reached from here.
    for (int slot = 0; slot < kMountSlots; ++slot) {
        if (IsWeapon(m_mounts[slot]))
            visit(m_mounts[slot]);
        if (IsWeapon(m_subObjects[slot]))
            visit(m_subObjects[slot]);
    }
}

int CActive::HasRegisteredWeaponMount()
{
    // This kind answers yes without any slot being looked at.
    if (IsKind(GetClassId(), kSpecialAmmoKind))
        return 1;
    bool found = false;
    ForEachWeapon([&](CGameObject* weapon) { found |= (weapon->GetFlags() & 1) != 0; });
    return found ? 1 : 0;
}

int CActive::HasFireAtWillWeapon()
{
    bool found = false;
    ForEachWeapon(
        [&](CGameObject* weapon) { found |= ActiveServices::Get().GetWeaponKind(weapon) == kFireAtWillWeaponKind; });
    return found ? 1 : 0;
}

int CActive::HasNonPassiveWeapon()
{
    bool found = false;
    ForEachWeapon([&](CGameObject* weapon) {
        const int kind = ActiveServices::Get().GetWeaponKind(weapon);
        // One weapon of a kind other than 5 and 6 is enough. An object with no weapons answers 0.
        found |= kind != 5 && kind != 6;
    });
    return found ? 1 : 0;
}

int CActive::HasWeaponNeedingAmmo()
{
    bool found = false;
    ForEachWeapon([&](CGameObject* weapon) { found |= ActiveServices::Get().WeaponNeedsAmmo(weapon); });
    return found ? 1 : 0;
}

int CActive::GetWeaponDamageSum()
{
    // -1 tells an object without weapons from one whose weapons do no damage. The first weapon
    // lifts the start to 0, so damages of 5 and 7 run -1, 5, 12.
    int sum = -1;
    ForEachWeapon([&](CGameObject* weapon) { sum = std::max(sum, 0) + ActiveServices::Get().GetWeaponDamage(weapon); });
    return sum;
}

int CActive::GetWeaponElectricSum()
{
    int sum = -1;
    ForEachWeapon(
        [&](CGameObject* weapon) { sum = std::max(sum, 0) + ActiveServices::Get().GetWeaponElectricDamage(weapon); });
    return sum;
}

int CActive::GetLongestWeaponRange()
{
    int longest = 0;
    ForEachWeapon(
        [&](CGameObject* weapon) { longest = std::max(longest, ActiveServices::Get().GetWeaponRange(weapon)); });
    // The largest range is taken in full units and divided only here, rounding down: 1000 gives 3.
    // Without weapons the answer is 0.
    return longest / 256;
}

// Runs one service operation on each weapon and reports whether any of them changed. The |= always
// evaluates the call; a short-circuiting || would skip the remaining weapons after the first
// success.
int CActive::ApplyToWeapons(bool (CActiveWorld::*operation)(CGameObject*))
{
    CActiveWorld& services = ActiveServices::Get();
    bool changed = false;
    ForEachWeapon([&](CGameObject* weapon) { changed |= (services.*operation)(weapon); });
    // Done even when no weapon reported a change.
    if (IsKind(GetClassId(), kSpecialAmmoKind))
        services.RefreshSpecialAmmo(this);
    return changed ? 1 : 0;
}

int CActive::VisitWeaponMounts() { return ApplyToWeapons(&CActiveWorld::VisitWeapon); }

// Passes one command on to all weapons. An attack on an object without a target does nothing and
// leaves the weapons' present target in place, while any number other than the two attacks clears
// it.
void CActive::UseWeapons(CCommand* command)
{
    if (command == nullptr)
        return;
    constexpr uint16_t kAttackObject = 10;
    constexpr uint16_t kAttackPoint = 11;
    constexpr int kUnlimitedSalvos = -1;
    constexpr int kAnySelector = -1;
    CActiveWorld& services = ActiveServices::Get();
    const uint8_t* bytes = command->m_bytes;
    CGameObject* target = command->GetTarget();
    ForEachWeapon([&](CGameObject* weapon) {
        switch (command->GetNumber()) {
        case kAttackObject:
            if (target != nullptr)
                services.WeaponAttackObject(weapon, target, kUnlimitedSalvos, kAnySelector);
            break;
        case kAttackPoint:
            services.WeaponAttackPoint(weapon, bytes[0], bytes[1], bytes[2], 1, kAnySelector);
            break;
        default:
            services.WeaponClearTarget(weapon);
            break;
        }
    });
}
int CActive::ReloadWeaponMounts() { return ApplyToWeapons(&CActiveWorld::ReloadWeapon); }
int CActive::UpgradeWeaponMounts() { return ApplyToWeapons(&CActiveWorld::UpgradeWeaponAmmo); }

// Returns 1 only if the hit points actually had to change.
int CActive::RefillToMaximum()
{
    const int maximum = GetMaxHitPoints();
    if (GetHitPoints() == maximum)
        return 0;
    SetHitPoints(maximum);
    return 1;
}

int CActive::ClearDamage()
{
    const bool damaged = m_disableCounter > 0;
    m_disableCounter = 0;
    m_disableCountdown = 0;
    // The flag is tested apart from the counter, so a disabled object is enabled even when the
    // counter already stood at 0. The return value speaks of the counter alone.
    if (HasFlags(ObjectFlag::Disabled))
        Enable();
    return damaged ? 1 : 0;
}

int CActive::RestoreShield()
{
    // The answer tells whether a recharge was pending, not whether points were added; the shield
    // is filled either way.
    const bool recharging = m_shieldCountdown > 0;
    m_shieldPoints = m_shieldMax;
    m_shieldCountdown = 0;
    return recharging ? 1 : 0;
}
