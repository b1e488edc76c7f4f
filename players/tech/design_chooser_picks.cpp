// The design chooser's slots: the picker of each slot, the designs it puts together from the best
// chassis and weapons, and the ratings of registered designs (weapons and duels).

#include "players/tech/design_chooser.h"

#include "objects/designs/unit_design.h"
#include "objects/parameters/parameter_database.h"
#include "objects/system/random_streams.h"
#include "players/player.h"
#include "players/production/production_values.h"
#include "players/tech/computer_player_view.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "world/world_list.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace {

// True only when the class holds each bit of the mask, so a record with further bits still
// matches. A single shared bit is not enough: 0x202 shares bit 0x2 with the weapon mask 0x102 but
// lacks 0x100, so it is no weapon.
bool Contains(uint32_t classId, uint32_t mask) { return (classId & mask) == mask; }
uint32_t ClassOf(const CTemplateRecord& record) { return uint32_t(record.GetValue(ChooserValue::ClassWord)); }

constexpr uint32_t kWeaponClass = 0x102;
constexpr uint32_t kAbilityClass = 0x402;
constexpr uint32_t kEquipmentClass = 0x202;
constexpr uint32_t kSpecialEquipmentClass = 0x1002;
// The four chassis masks share the bits 0x300101 and differ in one high bit each: 0x1000000,
// 0x400000, 0x800000 and 0x10000000. A test for the shared bits alone would not tell them apart.
constexpr uint32_t kMineLayerClass = 0x1300101;
constexpr uint32_t kCarrierClass = 0x700101;
constexpr uint32_t kBuilderClass = 0xb00101;
constexpr uint32_t kSlot21ChassisClass = 0x10300101;
constexpr uint32_t kMilitaryFlag = 0x10;
// Bound on the requests RepickCombatSlot takes back when the queue counts as endless, so that its
// loop ends even if a request never leaves the queue.
constexpr int kMaxDequeues = 4096;

// The slots whose pickers ask the computer player of the current world.
bool NeedsComputerPlayer(int slot) { return slot == 6 || slot == 9 || (slot >= 14 && slot <= 20 && slot != 15); }

// The script key of a design the chooser builds: C7 C7 C7 C7 01 20 01 20, six zero bytes, then
// the number high byte first (plus 0x100 for a computer player).
void SetScriptKey(CUnitDesign& design, int32_t number, const CPlayer& owner)
{
    static constexpr uint8_t kPrefix[8] = {0xC7, 0xC7, 0xC7, 0xC7, 0x01, 0x20, 0x01, 0x20};
    std::fill(std::begin(design.identifier), std::end(design.identifier), uint8_t(0));
    std::copy(std::begin(kPrefix), std::end(kPrefix), design.identifier);
    // The offset keeps keys of computer and human players apart for the same number: 6 is stored
    // as 00 06 for a human player and as 01 06 for a computer player.
    const int32_t value = number + (owner.playerType == CPlayer::kComputerPlayerType ? 0x100 : 0);
    design.identifier[14] = uint8_t(value >> 8);
    design.identifier[15] = uint8_t(value);
}

} // namespace

// --- the computer player's figures -------------------------------------------------------------------

namespace {
// Shared by every world player that has no real computer player, so state written to it would show
// up for all of them.
CComputerPlayerView s_noComputerPlayer;
}

CComputerPlayerView* RealComputerPlayerOf(CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr ? dynamic_cast<CComputerPlayerView*>(worldPlayer->aiPlayer) : nullptr;
}

CComputerPlayerView* ComputerPlayerOf(CWorldPlayer* worldPlayer)
{
    if (worldPlayer == nullptr)
        return nullptr;
    CComputerPlayerView* view = RealComputerPlayerOf(worldPlayer);
    return view != nullptr ? view : &s_noComputerPlayer;
}

// Rates one weapon with the ammunition the player would fire from it. Damage is the number of
// barrels fired together times the HP hit of the ammunition plus the weapon's bonus; range is the
// sum of both ranges. With 4 barrels in mode 2, an HP hit of 20 and a bonus of 5 the damage is 2 *
// 25 = 50.
SWeaponRating RateWeapon(const CTemplateRecord& weapon, const CPlayerTech& tech)
{
    using namespace ChooserValue;
    const int32_t ammunitionType = weapon.GetValue(Ammunition);
    const int32_t available = ammunitionType == -1 ? -1 : tech.FindTypeOfKind(ammunitionType);
    // The type the technology finds for this ammunition comes first; when it finds none, the
    // weapon's own ammunition reference is read instead. A weapon with reference -1 has no record,
    // so its ammunition figures count as 0 and only the weapon's bonuses remain.
    const int32_t ammunitionKey = available != -1 ? available : ammunitionType;
    const CTemplateRecord* ammunition = ammunitionKey == -1 ? nullptr : tech.Database().GetRecord(ammunitionKey);
    auto ammo = [&](int index) { return ammunition != nullptr ? ammunition->GetValue(index) : 0; };
    const int32_t mode = weapon.GetValue(FireMode);
    const int32_t barrels = weapon.GetValue(BarrelCount);
    // Barrels per shot: all in mode 1, half rounded down in mode 2 (5 barrels give 2), one in any
    // other mode.
    const uint32_t n = uint32_t(mode == 1 ? barrels : mode == 2 ? barrels / 2 : 1);
    const int32_t kind = weapon.GetValue(WeaponKind);
    SWeaponRating rating;
    // Weapons of other kinds keep the rating's initial damage but still get their range and target
    // flags.
    if (kind >= 1 && kind <= 8)
        rating.damage = int32_t(n * (uint32_t(ammo(AmmoHpHit)) + uint32_t(weapon.GetValue(HpBonus))));
    rating.range = int32_t(uint32_t(ammo(AmmoFire)) + uint32_t(weapon.GetValue(RangeBonus)));
    rating.ground = weapon.GetValue(TargetBits) & 1;
    rating.air = (weapon.GetValue(TargetBits) >> 1) & 1;
    return rating;
}

// Adds up the weapons of a design, separately for ground and air targets: damages are summed,
// while the range is that of the farthest weapon. Two ground weapons of damage 30 and 50 with
// ranges 8 and 12 give 80 and 12. A weapon that hits both kinds of target counts in full on both
// sides. Without a chassis record the result keeps its initial values.
SDesignRating RateDesignWeapons(const CUnitDesign& design, const CPlayerTech& tech)
{
    SDesignRating out;
    const CParameterDatabase& database = tech.Database();
    const CTemplateRecord* chassis = design.templateRef == -1 ? nullptr : database.GetRecord(design.templateRef);
    if (chassis == nullptr)
        return out;
    out.hitPoints = chassis->GetValue(ChooserValue::HitPoints);
    out.armour = chassis->GetValue(ChooserValue::Armour);
    auto add = [&](int32_t key) {
        const CTemplateRecord* part = key == -1 ? nullptr : database.GetRecord(key);
        if (part == nullptr || !Contains(ClassOf(*part), kWeaponClass))
            return;
        const SWeaponRating r = RateWeapon(*part, tech);
        if (r.ground > 0) {
            if (r.damage > 0)
                out.groundDamage += r.damage;
            out.groundRange = std::max(out.groundRange, r.range);
        }
        if (r.air > 0) {
            if (r.damage > 0)
                out.airDamage += r.damage;
            out.airRange = std::max(out.airRange, r.range);
        }
    };
    // The second entry of a place is the sub-part, which is read only when the place has a main
    // part. Parts that are not weapons are dropped by the class test in the lambda.
    for (const auto& place : design.parts) {
        if (place[0] == -1)
            continue;
        add(place[0]);
        add(place[1]);
    }
    return out;
}

// Time p needs to destroy q, scaled by 65536 so that the integer division keeps fractions. The
// divisor is p's damage less the percentage q's armour takes off, plus a quarter of p's range.
// Range 40 and damage 50 against armour 20 give 10 + 50 - 10 = 50; with 100 hit points the time is
// 6553600 / 50 = 131072.
bool DuelTime(const SDuelRecord& p, const SDuelRecord& q, int32_t* time)
{
    const int64_t divisor = int64_t(p.range >> 2) + p.damage - int64_t(q.armour) * p.damage / 100;
    // False tells the caller that the pair cannot be compared, and *time is left alone. The upper
    // limit is what makes the narrowing of the divisor to 32 bits below lossless.
    if (divisor <= 0 || divisor > INT32_MAX)
        return false;
    const int32_t numerator = int32_t(uint32_t(q.hitPoints) * 65536u);
    *time = int32_t(numerator / int32_t(divisor));
    return true;
}

// --- slots -----------------------------------------------------------------------------------------

CWorldPlayer* CDesignChooser::CurrentWorldPlayer() const
{
    if (owner == nullptr)
        return nullptr;
    // The current world is matched against the world slots because the owner's world players are
    // looked up by slot index. The result is null when there is no current world or it sits in
    // none of the slots.
    CWorld* current = CurrentWorld();
    for (int i = 0; i < kWorldSlots; ++i)
        if (current != nullptr && GetWorldSlot(i) == current)
            return owner->GetWorldPlayer(i);
    return nullptr;
}

// A slot outside 0..21 gives -1 whatever force is. With force 0 this is a plain read: no picker
// runs, so no random numbers are drawn and no design is registered.
int32_t CDesignChooser::Repick(int slot, int force)
{
    if (slot < 0 || slot >= kSlotCount)
        return -1;
    if (force == 0)
        return slots[slot];
    return RepickSlot(slot);
}

// The ascending order matters. Pickers of low slots register new designs, which the pickers of
// later slots, such as 16 to 20, then find in the technology's list. The combat slots also draw
// from the shared seed, so another order would give other designs.
void CDesignChooser::RepickAll()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        Repick(slot, 1);
}

int32_t CDesignChooser::RepickSlot(int slot)
{
    if (owner == nullptr)
        return -1;
    // These two slots have no picker here; what they hold is returned unchanged.
    if (slot == 7 || slot == 8)
        return slots[slot];
    // Without a world player in the current world there is no computer player to ask: the slot
    // keeps its design.
    if (NeedsComputerPlayer(slot) && CurrentWorldPlayer() == nullptr)
        return -1;
    // The combat slots store their own result, because they keep the old design when nothing is
    // chosen and have to clear its queued requests. The slots below are overwritten even with -1.
    if (slot == 6 || slot == 9)
        return RepickCombatSlot(slot);
    int32_t picked = -1;
    switch (slot) {
    case 0:
    case 1:
    case 2:
        picked = PickAbilityDesign(slots[slot], slot == 0 ? 8 : slot == 1 ? 4 : 2);
        break;
    case 3:
    case 4:
    case 5:
        picked = PickChassisOnly(slots[slot], slot);
        break;
    case 10:
    case 12:
    case 13:
        picked = PickPartDesign(slots[slot], slot);
        break;
    case 11:
        picked = BuildCombatDesign(slots[slot], 11);
        break;
    case 14:
        // Called for its effect: it may register a fresh combat design, which BestGroundDesign
        // then weighs along with the other registered ones. Its return value is not needed. Mode
        // 14 sets no chassis condition of its own, unlike modes 6, 9 and 11.
        BuildCombatDesign(slots[slot], 14);
        picked = BestGroundDesign();
        break;
    case 15:
        picked = FirstKind4WeaponDesign();
        break;
    case 16:
    case 19:
        picked = BestDuelDesign(slot == 16 ? 1 : 4);
        break;
    case 17:
    case 20:
        picked = BestAntiAirDesign(slot == 17 ? 1 : 4);
        break;
    case 18:
        picked = BestCategory9Design();
        break;
    case 21:
        picked = PickSlot21();
        break;
    default:
        break;
    }
    slots[slot] = picked;
    return picked;
}

// Avoids registering the same design again on each repick: if the slot's design equals the new
// one, its id stays. A current id that the technology cannot find is also returned as it is. Only
// an empty slot or a differing design leads to a registration.
int32_t CDesignChooser::RegisterPicked(const CUnitDesign& design, int32_t current)
{
    CPlayerTech& tech = *owner->tech;
    if (current == -1)
        return tech.RegisterDesign(design);
    const CUnitDesign* held = tech.FindDesign(current);
    if (held == nullptr || held->Equals(design))
        return current;
    return tech.RegisterDesign(design);
}

// Takes the first ability equipment with a wanted bit and the first chassis whose first mount
// accepts it, both in list order. If no chassis fits, the search goes on with the next equipment,
// whereas PickPartDesign gives up at that point. Unlike the other designs built here, this one
// gets no script key.
int32_t CDesignChooser::PickAbilityDesign(int32_t current, int32_t abilityMask)
{
    if (owner == nullptr)
        return -1;
    const CPlayerTech& tech = *owner->tech;
    for (int32_t equipment : tech.equipmentTypes) {
        const CTemplateRecord* part = Record(equipment);
        if (part == nullptr || !Contains(ClassOf(*part), kAbilityClass) ||
            (part->GetValue(ChooserValue::AbilityMask) & abilityMask) == 0)
            continue;
        for (int32_t chassis : tech.chassisTypes) {
            const CTemplateRecord* body = Record(chassis);
            if (body == nullptr || !SameTypeFamily(body->GetValue(ChooserValue::FirstMountMask),
                                                   part->GetValue(ChooserValue::MountMask)))
                continue;
            CUnitDesign design;
            design.templateRef = chassis;
            design.parts[0][0] = equipment;
            return RegisterPicked(design, current);
        }
    }
    return -1;
}

// Reads the owner without a test; RepickSlot has already returned when there is none. The slot
// decides which equipment qualifies: an ability bit of 3 for slot 10, of 0x60 for slot 12, and the
// special equipment class for slot 13.
int32_t CDesignChooser::PickPartDesign(int32_t current, int slot)
{
    const CPlayerTech& tech = *owner->tech;
    auto qualifies = [&](const CTemplateRecord& part) {
        const uint32_t classId = ClassOf(part);
        const int32_t ability = part.GetValue(ChooserValue::AbilityMask);
        switch (slot) {
        case 10:
            return Contains(classId, kEquipmentClass) && (ability & 3) != 0;
        case 12:
            return Contains(classId, kEquipmentClass) && (ability & 0x60) != 0;
        default:
            return Contains(classId, kSpecialEquipmentClass);
        }
    };
    for (int32_t equipment : tech.equipmentTypes) {
        const CTemplateRecord* part = Record(equipment);
        if (part == nullptr || !qualifies(*part))
            continue;
        // Only the first equipment that qualifies is tried.
        for (int32_t chassis : tech.chassisTypes) {
            const CTemplateRecord* body = Record(chassis);
            if (body == nullptr || !SameTypeFamily(body->GetValue(ChooserValue::FirstMountMask),
                                                   part->GetValue(ChooserValue::MountMask)))
                continue;
            CUnitDesign design;
            design.templateRef = chassis;
            design.parts[0][0] = equipment;
            // Slots 10 and 12 share number 3, so the script keys of their designs are equal; slot
            // 13 has 8.
            SetScriptKey(design, slot == 13 ? 8 : 3, *owner);
            return RegisterPicked(design, current);
        }
        return -1;
    }
    return -1;
}

// Builds a design of a bare chassis with no parts, choosing by class alone. Each of the three
// slots has its own class mask and script key number: 4 for slot 3, 5 for slot 4 and 2 for slot 5.
// Like PickPartDesign it relies on the caller for a non-null owner.
int32_t CDesignChooser::PickChassisOnly(int32_t current, int slot)
{
    const CSortedIntList& chassisTypes = owner->tech->chassisTypes;
    const uint32_t wanted = slot == 3 ? kMineLayerClass : slot == 4 ? kCarrierClass : kBuilderClass;
    const int32_t number = slot == 3 ? 4 : slot == 4 ? 5 : 2;
    int32_t found = -1;
    for (int i = 0; i < chassisTypes.GetCount(); ++i) {
        // Slot 3 takes the first such chassis, slots 4 and 5 the last.
        const int32_t chassis = chassisTypes[slot == 3 ? i : chassisTypes.GetCount() - 1 - i];
        const CTemplateRecord* body = Record(chassis);
        if (body != nullptr && Contains(ClassOf(*body), wanted)) {
            found = chassis;
            break;
        }
    }
    if (found == -1)
        return -1;
    CUnitDesign design;
    design.templateRef = found;
    SetScriptKey(design, number, *owner);
    return RegisterPicked(design, current);
}

// Scores every weapon type of the owner once, before any mount or random spread comes in. A choice
// keeps the index into weaponTypes and not the key, so the result is valid only as long as that
// list does not change.
std::vector<CDesignChooser::SWeaponChoice> CDesignChooser::PrepareWeaponChoices()
{
    std::vector<SWeaponChoice> choices;
    if (owner == nullptr)
        return choices;
    const CSortedIntList& weapons = owner->tech->weaponTypes;
    const CParameterDatabase& database = Database();
    for (int index = 0; index < weapons.GetCount(); ++index) {
        const int32_t key = weapons[index];
        int32_t kind = 0;
        int32_t race = 0;
        const CTemplateRecord* weapon = Record(key);
        // Besides having a record, the key must belong to a weapon table of the database; other
        // entries are left out of the choices.
        if (weapon == nullptr || !database.GetTableOf(key, &kind, &race) || kind != TechKind::Weapon)
            continue;
        const SWeaponRates rates = ComputeWeaponRates(*weapon);
        const uint32_t t = rates.magazineTicks;
        const uint32_t capped = t > 199 ? 200 : t;
        const uint32_t damage = uint32_t(BestAmmunitionDamage(weapon->GetValue(ChooserValue::WeaponKind),
                                                              weapon->GetValue(ChooserValue::Ammunition)));
        SWeaponChoice choice;
        choice.index = index;
        choice.mountMask = weapon->GetValue(ChooserValue::MountMask);
        choice.targetBits = uint32_t(weapon->GetValue(ChooserValue::TargetBits));
        // Magazine time plus damage times a firing figure: the shot rate counts for at most 200
        // ticks of magazine, the sustained rate for a fixed 200. With 50 ticks, damage 10, a shot
        // rate of 400 and a sustained rate of 100 this is 50 + 10 * (20000 + 20000) * 10 =
        // 4000050.
        choice.score = t + damage * (capped * rates.shotsPer1000 + rates.sustainedPer1000 * 200u) * 10u;
        choices.push_back(choice);
    }
    return choices;
}

// Finds the highest score among the weapons that fit the mount. Each fitting weapon costs one
// random draw when spread is not 0, and none otherwise, so the number and order of the draws
// depend on the list. *score, if asked for, is 0 when the result is -1.
int CDesignChooser::BestWeaponForMount(int32_t mountMask, uint32_t spread, int32_t targetBit, uint32_t* score)
{
    // Outside a combat design the weapons are weighed for this one call.
    std::vector<SWeaponChoice> own;
    if (m_weaponChoices == nullptr)
        own = PrepareWeaponChoices();
    const std::vector<SWeaponChoice>& choices = m_weaponChoices != nullptr ? *m_weaponChoices : own;
    uint32_t best = 0;
    int result = -1;
    for (const SWeaponChoice& choice : choices) {
        if (!SameTypeFamily(mountMask, choice.mountMask))
            continue;
        // A weapon that cannot hit the wanted target drops to 1 instead of being skipped, so it
        // can still fill a mount for which nothing better exists.
        uint32_t value = (uint32_t(targetBit) & choice.targetBits) == 0 ? 1 : choice.score;
        if (spread != 0) {
            const uint32_t r = uint32_t(NextRandom());
            // With a spread of 30 the factor runs from 115 to 144 percent, so a score of 1000
            // becomes 1150 to 1440. A value of 1 stays 1 after the division, which keeps unsuited
            // weapons at the bottom.
            value = ((r % spread) + spread / 2 + 100) * value / 100;
        }
        // The strict comparison leaves the earlier weapon in place on a tie and never picks one
        // with value 0.
        if (value > best) {
            best = value;
            result = choice.index;
        }
    }
    if (score != nullptr)
        *score = best;
    return result;
}

// Fills the mounts of each admissible chassis with the best weapons, rates the result by toughness
// times firepower and registers the winner. The mode only narrows the chassis: 6, 9 and 11 each
// demand a non-zero production field. For a computer player chance enters three times: the target
// kind, the weapon spread and the final rating. A human player's design depends only on the target
// draw.
int32_t CDesignChooser::BuildCombatDesign(int32_t current, int mode)
{
    if (owner == nullptr)
        return -1;
    using namespace ChooserValue;
    CPlayerTech& tech = *owner->tech;
    uint32_t feature = 0;
    for (int i = 0; i < kWorldSlots; ++i)
        if (CWorldPlayer* worldPlayer = owner->GetWorldPlayer(i))
            feature = ComputerPlayerOf(worldPlayer)->GetSecondFeatureWord() & 0x80;
    const bool computer = owner->playerType == CPlayer::kComputerPlayerType;
    const uint32_t spread = computer ? 30 : 0;
    // Two out of three draws look for weapons against ground targets (bit 1), the third for
    // weapons against air targets (bit 2). The draw is made once, so all chassis compete for the
    // same target kind.
    const int32_t targetBit = uint32_t(NextRandom()) % 3 != 0 ? 1 : 2;
    // Neither the weapons nor the candidate lists change while the design is built: the weapons
    // are weighed once (the draws still come per chassis, mount and weapon).
    const std::vector<SWeaponChoice> weaponChoices = PrepareWeaponChoices();
    // BestWeaponForMount reads this local list through the member pointer. No return may be added
    // between here and the reset after the loop, or the pointer would outlive the list.
    m_weaponChoices = &weaponChoices;
    uint32_t bestRating = 0;
    bool found = false;
    CUnitDesign best;
    // Goes from the last chassis to the first; as only a higher rating replaces the best, the
    // later entry of the list wins a tie.
    for (int c = tech.chassisTypes.GetCount() - 1; c >= 0; --c) {
        const int32_t chassis = tech.chassisTypes[c];
        const CTemplateRecord* body = Record(chassis);
        if (body == nullptr)
            continue;
        const uint32_t classId = ClassOf(*body);
        if ((mode == 11 && ProductionField(body, ProductionValue::WorldValue1) == 0) ||
            (mode == 9 && ProductionField(body, ProductionValue::TileTime) == 0) ||
            Contains(classId, kMineLayerClass) || Contains(classId, kBuilderClass) ||
            Contains(classId, kCarrierClass) || (mode == 6 && ProductionField(body, ProductionValue::WorldValue0) == 0))
            continue;
        // Armour of 100 or more leaves no divisor for the rating: such a chassis is not weighed.
        const int32_t armour = body->GetValue(Armour);
        if (armour >= 100)
            continue;
        CUnitDesign design;
        design.templateRef = chassis;
        uint32_t sum = 0;
        bool rejected = false;
        for (int i = 0; i < kDesignPlaces; ++i) {
            const int32_t mount = body->GetValue(FirstMountMask + i);
            if (mount == 0)
                continue;
            uint32_t score = 0;
            const int w = BestWeaponForMount(mount, spread, targetBit, &score);
            if (w == -1) {
                // An unfilled mount rules the chassis out, but the remaining mounts are still
                // worked through. Their draws advance the shared seed, so leaving the loop early
                // would change every later pick.
                rejected = true;
                continue;
            }
            sum += score;
            design.parts[i][0] = tech.weaponTypes[w];
            const CTemplateRecord* weapon = Record(tech.weaponTypes[w]);
            const int32_t subMask = weapon != nullptr ? weapon->GetValue(SubPartMask) : 0;
            // The weapon itself offers a mount for a sub-part, which is chosen in the same way
            // with further draws. If none fits, the whole chassis is ruled out, just as for an
            // empty main mount.
            if (subMask != 0) {
                uint32_t subScore = 0;
                const int w2 = BestWeaponForMount(subMask, spread, targetBit, &subScore);
                if (w2 == -1) {
                    rejected = true;
                } else {
                    design.parts[i][1] = tech.weaponTypes[w2];
                    sum += subScore;
                }
            }
        }
        // Hit points are raised by what armour saves, then multiplied by the weapon sum in
        // thousands. 200 hit points with armour 20 give 20000 / 80 = 250; a sum of 45000 makes it
        // 250 * 45 = 11250. A sum below 1000 gives 0, which can never win.
        uint32_t rating = uint32_t(body->GetValue(HitPoints)) * 100u / uint32_t(100 - armour) * (sum / 1000u);
        if (feature != 0)
            design.shieldIndex = tech.GetShieldLevel(chassis);
        // Scales the rating by 0 to 199 percent, so a weaker chassis can win: a draw of 150 turns
        // 11250 into 16875. The draw is made for rejected designs too, which keeps the sequence of
        // draws independent of the rejection.
        if (computer)
            rating = (uint32_t(NextRandom()) % 200u) * rating / 100u;
        if (!rejected && rating > bestRating) {
            bestRating = rating;
            best = design;
            found = true;
        }
    }
    m_weaponChoices = nullptr;
    if (!found)
        return -1;
    SetScriptKey(best, mode == 9 ? 6 : 0, *owner);
    return RegisterPicked(best, current);
}

// --- registered designs ----------------------------------------------------------------------------------

namespace {

// The duel comparison: a candidate replaces the best when it destroys the best sooner than the
// best destroys it. A pair without a positive divisor is not compared: the best stays.
bool WinsDuel(const SDuelRecord& candidate, const SDuelRecord& best)
{
    // Smaller times are better, and equal times keep the best. The subtraction is done in 64 bits
    // so that two extreme times cannot overflow.
    int32_t attack = 0;
    int32_t defence = 0;
    if (!DuelTime(candidate, best, &attack) || !DuelTime(best, candidate, &defence))
        return false;
    return int64_t(attack) - int64_t(defence) < 0;
}

// Runs through the registered designs and keeps the winner of successive duels. The qualifies
// callback filters on the design, record turns its rating into duel figures or drops it with
// nullopt. The first design to pass both is taken without a duel, so bestRecord is never read
// before it is set. Ties and pairs that cannot be compared keep the earlier design, so list order
// can decide.
template <class Qualifies, class Record>
int32_t BestByDuel(const CPlayerTech& tech, Qualifies&& qualifies, Record&& record)
{
    int32_t best = -1;
    SDuelRecord bestRecord;
    for (const CUnitDesign& design : tech.designs) {
        if (!qualifies(design))
            continue;
        const SDesignRating rating = RateDesignWeapons(design, tech);
        std::optional<SDuelRecord> candidate = record(rating);
        if (!candidate)
            continue;
        if (best == -1 || WinsDuel(*candidate, bestRecord)) {
            best = design.designNumber;
            bestRecord = *candidate;
        }
    }
    return best;
}

bool HasMask(const CUnitDesign& design, uint32_t mask) { return (design.flags & mask) != 0; }
bool IsMilitary(const CUnitDesign& design) { return (design.flags & kMilitaryFlag) != 0; }

} // namespace

// Only damage against ground targets enters the duel; a design may also hit aircraft without
// gaining from it. Category 9 is left out because ChooseCombatDesign weighs those designs
// separately, through BestCategory9Design.
int32_t CDesignChooser::BestDuelDesign(uint32_t mask)
{
    CComputerPlayerView* computer = ComputerPlayerOf(CurrentWorldPlayer());
    if (owner == nullptr || computer == nullptr)
        return -1;
    return BestByDuel(
        *owner->tech,
        [&](const CUnitDesign& d) {
            return IsMilitary(d) && HasMask(d, mask) && computer->ClassifyDesign(d.designNumber) != 9;
        },
        [](const SDesignRating& r) -> std::optional<SDuelRecord> {
            if (r.groundDamage <= 0)
                return std::nullopt;
            return SDuelRecord{r.hitPoints, r.armour, r.groundDamage, r.groundRange};
        });
}

// The category alone qualifies a design here; neither the military flag nor a mask is asked for.
int32_t CDesignChooser::BestCategory9Design()
{
    CComputerPlayerView* computer = ComputerPlayerOf(CurrentWorldPlayer());
    if (owner == nullptr || computer == nullptr)
        return -1;
    return BestByDuel(
        *owner->tech, [&](const CUnitDesign& d) { return computer->ClassifyDesign(d.designNumber) == 9; },
        [](const SDesignRating& r) -> std::optional<SDuelRecord> {
            if (r.groundDamage <= 0)
                return std::nullopt;
            return SDuelRecord{r.hitPoints, r.armour, r.groundDamage, r.groundRange};
        });
}

// Needs weapons against both kinds of target and duels with the two damages added and the longer
// of the ranges. A single weapon of damage 40 that hits both therefore counts as 80.
int32_t CDesignChooser::BestDualDesign(uint32_t mask)
{
    if (owner == nullptr)
        return -1;
    return BestByDuel(
        *owner->tech, [&](const CUnitDesign& d) { return IsMilitary(d) && HasMask(d, mask); },
        [](const SDesignRating& r) -> std::optional<SDuelRecord> {
            if (r.airDamage <= 0 || r.groundDamage <= 0)
                return std::nullopt;
            return SDuelRecord{r.hitPoints, r.armour, r.groundDamage + r.airDamage, std::max(r.groundRange, r.airRange)};
        });
}

// Accepts only designs that can damage aircraft and nothing on the ground, and scores them by
// range plus twice the damage instead of a duel. Range 30 with damage 20 scores 70 and beats range
// 45 with damage 12, which scores 69.
int32_t CDesignChooser::BestAntiAirDesign(uint32_t mask)
{
    if (owner == nullptr)
        return -1;
    const CPlayerTech& tech = *owner->tech;
    int32_t best = -1;
    int64_t bestScore = 0;
    for (const CUnitDesign& design : tech.designs) {
        if (!IsMilitary(design) || !HasMask(design, mask))
            continue;
        const SDesignRating r = RateDesignWeapons(design, tech);
        if (r.airDamage <= 0 || r.groundDamage > 0)
            continue;
        const int64_t score = int64_t(r.airRange) + 2 * int64_t(r.airDamage);
        if (score > bestScore) {
            bestScore = score;
            best = design.designNumber;
        }
    }
    return best;
}

// Keeps two winners side by side, one among designs that damage ground targets only and one among
// those that damage both kinds. The second is merely a fallback: a ground-only design of score 50
// is returned even if a dual one reaches 300.
int32_t CDesignChooser::BestGroundDesign()
{
    CComputerPlayerView* computer = ComputerPlayerOf(CurrentWorldPlayer());
    if (owner == nullptr || computer == nullptr)
        return -1;
    const CPlayerTech& tech = *owner->tech;
    int32_t groundOnly = -1;
    int64_t groundScore = 0;
    int32_t both = -1;
    int64_t bothScore = 0;
    for (const CUnitDesign& design : tech.designs) {
        if (computer->ClassifyDesign(design.designNumber) == 12)
            continue;
        if ((design.flags & 0x100) == 0 || (design.flags & kMilitaryFlag) == 0 || (design.flags & 1) == 0)
            continue;
        const SDesignRating r = RateDesignWeapons(design, tech);
        if (r.groundDamage > 0 && r.airDamage <= 0) {
            const int64_t score = int64_t(r.groundRange) + 2 * int64_t(r.groundDamage);
            if (score > groundScore) {
                groundScore = score;
                groundOnly = design.designNumber;
            }
        } else if (r.groundDamage > 0 && r.airDamage > 0) {
            const int64_t score =
                int64_t(r.groundRange) + r.airRange + 2 * (int64_t(r.groundDamage) + r.airDamage);
            if (score > bothScore) {
                bothScore = score;
                both = design.designNumber;
            }
        }
    }
    return groundOnly != -1 ? groundOnly : both;
}

// Takes the first design in list order that carries a weapon of kind 4 in any place, sub-parts
// included; its strength plays no part.
int32_t CDesignChooser::FirstKind4WeaponDesign()
{
    if (owner == nullptr)
        return -1;
    for (const CUnitDesign& design : owner->tech->designs)
        for (const auto& place : design.parts)
            for (int32_t key : place) {
                const CTemplateRecord* part = Record(key);
                if (part != nullptr && Contains(ClassOf(*part), kWeaponClass) &&
                    part->GetValue(ChooserValue::WeaponKind) == 4)
                    return design.designNumber;
            }
    return -1;
}

int32_t CDesignChooser::PickSlot21() const
{
    for (const CUnitDesign& design : owner->tech->designs) {
        const CTemplateRecord* body = Record(design.templateRef);
        if ((design.flags & 0x100) != 0 && body != nullptr && Contains(ClassOf(*body), kSlot21ChassisClass))
            return design.designNumber;
    }
    return -1;
}

// Decides between a ground design, an anti-air design and, if neither exists, a dual one. It only
// reads registered designs and draws no random numbers. Mode 6 works with flag mask 1 and the
// ground unit counts, mode 9 with mask 4 and the air unit counts.
int32_t CDesignChooser::ChooseCombatDesign(int mode)
{
    if (mode != 6 && mode != 9)
        return -1;
    CComputerPlayerView* computer = ComputerPlayerOf(CurrentWorldPlayer());
    if (computer == nullptr)
        return -1;
    const uint32_t mask = mode == 6 ? 1 : 4;
    const int32_t g = BestDuelDesign(mask);
    int32_t a = BestAntiAirDesign(mask);
    const int32_t n = mode == 6 ? BestCategory9Design() : -1;
    const int32_t b = BestDualDesign(mask);
    // With more than 10 units in these lists together the anti-air choice is dropped, so the
    // result is then a ground design or, without one, the dual design.
    if (int64_t(computer->CountUnitsInLists4And7()) + computer->CountUnitsInList1() > 10)
        a = -1;
    int32_t ground = g;
    // The category 9 design steps in when there is no other ground design, or when lists 3 and 6
    // hold more than twice as many units as list 9. With 3 units in list 9, a count of 7 switches
    // to it and 6 does not.
    if (g == -1)
        ground = n;
    else if (n != -1 && int64_t(computer->CountUnitsInLists3And6()) > 2 * int64_t(computer->CountUnitsInList9()))
        ground = n;
    if (ground == -1)
        return a != -1 ? a : b;
    if (a == -1)
        return ground;
    int32_t flying = 0;
    int32_t other = 0;
    computer->CountEnemyUnits(&flying, &other);
    // Without flying enemy units an anti-air design has no use, so the ground design is taken
    // before the own units are counted.
    if (flying == 0)
        return ground;
    int32_t airOnly = 0;
    int32_t groundOnly = 0;
    int32_t bothTargets = 0;
    if (mode == 6)
        computer->CountGroundUnitsByTargets(&airOnly, &groundOnly, &bothTargets);
    else
        computer->CountAirUnitsByTargets(&airOnly, &groundOnly, &bothTargets);
    // Anti-air is chosen only while the units that hit air alone are fewer than half of those that
    // hit ground alone. With 3 of the former, 6 of the latter still give the ground design, and 7
    // give the anti-air one.
    return 2 * int64_t(airOnly) >= int64_t(groundOnly) ? ground : a;
}

// First registers a newly built design, then lets it compete with all registered ones, so the slot
// may end up with a different design from the one just built. If nothing is chosen, the slot and
// the queue stay untouched.
int32_t CDesignChooser::RepickCombatSlot(int slot)
{
    const int32_t old = slots[slot];
    BuildCombatDesign(old, slot);
    const int32_t chosen = ChooseCombatDesign(slot);
    if (chosen == -1)
        return old;
    if (old != -1 && chosen != old) {
        // One queued request of the old design stays; the others are taken back. A repeating
        // request counts as endless: then requests are taken back until none of the design is
        // left, which a bound guarantees to end.
        CWorldPlayer* worldPlayer = CurrentWorldPlayer();
        // The world player is not tested here because RepickSlot turns slots 6 and 9 away when
        // there is none in the current world.
        const int32_t queued = worldPlayer->CountTypeEntries(old);
        if (queued == INT32_MAX) {
            for (int i = 0; i < kMaxDequeues && worldPlayer->CountTypeEntries(old) > 0; ++i)
                owner->DequeueDesign(old, worldPlayer);
        } else {
            // Starting at 1 spares one request: 3 queued requests lead to two removals, and with 0
            // or 1 the loop does not run.
            for (int32_t i = 1; i < queued; ++i)
                owner->DequeueDesign(old, worldPlayer);
        }
    }
    slots[slot] = chosen;
    return chosen;
}
