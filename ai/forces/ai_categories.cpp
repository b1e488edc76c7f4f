// The figures the computer player judges units by: the rating of a design (hit points, armour,
// what its weapons hit, its largest damage and range), the category that sorts a unit or a design
// into a pool, the damage one unit does to another, and head counts of own and enemy units.

#include "ai/ai_player.h"

#include "objects/designs/unit_design.h"
#include "objects/game_object.h"
#include "objects/parameters/parameter_database.h"
#include "players/player.h"
#include "players/tech/design_chooser.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "units/unit.h"
#include "world/game/game_record.h"

#include <algorithm>

namespace {

constexpr uint32_t kDesignFlies = 0x4;

bool IsWeaponRecord(const CTemplateRecord& record)
{
    const auto classId = uint32_t(record.GetValue(ChooserValue::ClassWord));
    // The whole weapon class must be contained in the record's class word; a partial match is some
    // other kind of part.
    return (classId & CAIPlayer::kWeaponClass) == CAIPlayer::kWeaponClass;
}

int MovementClassOf(CGameObject* unit)
{
    return unit != nullptr ? MovementWord::Class(unit->GetTemplateValue(UnitValue::Movement)) : 0;
}

bool Flies(CGameObject* unit) { return MovementWord::IsAirClass(MovementClassOf(unit)); }

} // namespace

// Without a chassis record or the owner's tech the figures stay at their defaults. Records and
// ratings come from this player's own tech, even when the design was read from an enemy unit.
CAIPlayer::SDesignFigures CAIPlayer::RateDesign(const CUnitDesign& design) const
{
    SDesignFigures out;
    const CPlayer* owner = Owner();
    if (design.templateRef == -1 || owner == nullptr || owner->tech == nullptr)
        return out;
    const CParameterDatabase& database = owner->tech->Database();
    const CTemplateRecord* chassis = database.GetRecord(design.templateRef);
    if (chassis == nullptr)
        return out;
    out.hitPoints = chassis->GetValue(ChooserValue::HitPoints);
    out.armour = chassis->GetValue(ChooserValue::Armour);
    for (const auto& pair : design.parts) {
        // Each part of a pair on its own: a sub-part counts also where the first part is missing.
        for (const int32_t key : pair) {
            const CTemplateRecord* part = key == -1 ? nullptr : database.GetRecord(key);
            if (part == nullptr || !IsWeaponRecord(*part))
                continue;
            const SWeaponRating r = RateWeapon(*part, *owner->tech);
            if (r.ground > 0)
                out.hitsGround = 1;
            if (r.air > 0)
                out.hitsAir = 1;
            // Damage and range are separate maxima and may come from different weapons: one with
            // damage 30 and range 4 beside one with damage 10 and range 9 gives 30 and 9.
            out.damage = std::max(out.damage, r.damage);
            out.range = std::max(out.range, r.range);
        }
    }
    return out;
}

namespace {

// Turns the targets a design can hit into a number. Flying designs get 100 for ground only, 101
// for air only, 102 for both and 103 for neither; ground designs get 0 to 12, or -1 if the chassis
// has no usable class.
int CategoryOf(const CAIPlayer& ai, const CAIPlayer::SDesignFigures& f, bool flies, int32_t chassis)
{
    if (flies) {
        if (f.hitsAir != 0 && f.hitsGround != 0)
            return 102;
        if (f.hitsAir != 0)
            return 101;
        return f.hitsGround != 0 ? 100 : 103;
    }
    // Checked before the table, so an unarmed ground design gets 12 even if its chassis is not
    // listed.
    if (f.hitsAir == 0 && f.hitsGround == 0)
        return 12;
    for (const SAITypeClass& entry : ai.unitTypeClasses) {
        if (entry.type != chassis)
            continue;
        // Class 4 shares number 12 with the unarmed designs, whatever weapons it carries.
        if (entry.typeClass == 4)
            return 12;
        if (entry.typeClass < 0 || entry.typeClass > 3)
            return -1;
        const int profile = f.hitsAir != 0 && f.hitsGround != 0 ? 2 : f.hitsAir != 0 ? 1 : 0;
        // Three numbers per class, in the order ground only, air only, both: class 2 with air only
        // gives 3 * 2 + 1 = 7, and the highest is 11.
        return 3 * entry.typeClass + profile;
    }
    return -1;
}

} // namespace

// Reads the design back from the living unit, then rates it like a stored one. Whether it flies
// comes from the unit's movement class.
int CAIPlayer::UnitCategory(CGameObject* unit) const
{
    if (unit == nullptr)
        return -1;
    CUnitDesign design;
    design.Set(unit);
    return CategoryOf(*this, RateDesign(design), Flies(unit), design.templateRef);
}

int CAIPlayer::DesignCategory(int32_t designNumber) const
{
    const CPlayer* owner = Owner();
    const CUnitDesign* record = owner != nullptr && owner->tech != nullptr ? owner->tech->FindDesign(designNumber) : nullptr;
    if (record == nullptr)
        return -1;
    // There is no unit to ask for its movement here, so the design's own flag decides whether it
    // flies.
    return CategoryOf(*this, RateDesign(*record), (record->flags & kDesignFlies) != 0, record->templateRef);
}

// Estimates the strongest single hit, not the sum of all weapons. -1 reports a missing object,
// tech or chassis, and 0 that no weapon can hurt such a target.
int32_t CAIPlayer::RateDamageAgainst(CGameObject* attacker, CGameObject* target) const
{
    const CPlayer* owner = Owner();
    if (attacker == nullptr || target == nullptr || owner == nullptr || owner->tech == nullptr)
        return -1;
    const CParameterDatabase& database = owner->tech->Database();
    CUnitDesign targetDesign;
    targetDesign.Set(target);
    const CTemplateRecord* targetChassis =
        targetDesign.templateRef == -1 ? nullptr : database.GetRecord(targetDesign.templateRef);
    if (targetChassis == nullptr)
        return -1;
    const int32_t armour = targetChassis->GetValue(ChooserValue::Armour);
    CUnitDesign design;
    design.Set(attacker);
    // The attacker's chassis must be known as well, although only its parts are rated.
    if (design.templateRef == -1 || database.GetRecord(design.templateRef) == nullptr)
        return -1;
    int32_t bestGround = 0, bestAir = 0;
    for (const auto& pair : design.parts) {
        // A pair without its first part is skipped whole, whereas RateDesign still counts the
        // second part.
        if (pair[0] == -1)
            continue;
        for (const int32_t key : pair) {
            const CTemplateRecord* part = key == -1 ? nullptr : database.GetRecord(key);
            if (part == nullptr || !IsWeaponRecord(*part))
                continue;
            const SWeaponRating r = RateWeapon(*part, *owner->tech);
            // A weapon that hits both kinds of target enters both maxima with the same damage.
            if (r.ground > 0)
                bestGround = std::max(bestGround, r.damage);
            if (r.air > 0)
                bestAir = std::max(bestAir, r.damage);
        }
    }
    const int64_t d = Flies(target) ? bestAir : bestGround;
    // Armour is a percentage taken off the damage: armour 25 against damage 40 leaves 75 * 40 /
    // 100 = 30. The product is formed in 64 bits so that it cannot overflow, and the division
    // drops the fraction.
    return int32_t((100 - int64_t(armour)) * d / 100);
}

namespace {

// The total includes unarmed units, which fall into none of the three groups: five units, one of
// them unarmed, return 5 while the groups add up to 4. The outputs are zeroed first, so they are
// valid without a world player too.
int32_t CountUnitsByTargets(const CAIPlayer& ai, CWorldPlayer* worldPlayer, bool flying, int32_t* airOnly,
                            int32_t* groundOnly, int32_t* both)
{
    *airOnly = *groundOnly = *both = 0;
    if (worldPlayer == nullptr)
        return 0;
    int32_t total = 0;
    CObjectRefArray** list = worldPlayer->GetUnitList();
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CGameObject* unit = (**list)[i];
        if (Flies(unit) != flying)
            continue;
        ++total;
        CUnitDesign design;
        design.Set(unit);
        const CAIPlayer::SDesignFigures f = ai.RateDesign(design);
        if (f.hitsAir != 0 && f.hitsGround != 0)
            ++*both;
        else if (f.hitsGround != 0)
            ++*groundOnly;
        else if (f.hitsAir != 0)
            ++*airOnly;
    }
    return total;
}

} // namespace

int32_t CAIPlayer::CountOwnGroundUnits(int32_t* airOnly, int32_t* groundOnly, int32_t* both) const
{
    return CountUnitsByTargets(*this, worldPlayer, false, airOnly, groundOnly, both);
}

int32_t CAIPlayer::CountOwnAirUnits(int32_t* airOnly, int32_t* groundOnly, int32_t* both) const
{
    return CountUnitsByTargets(*this, worldPlayer, true, airOnly, groundOnly, both);
}

// Gives the enemy's player in the same world as this one, or null. The enemy must also have a
// computer player record with the InGame feature set.
CWorldPlayer* CAIPlayer::GetEnemyWorldPlayer()
{
    if (enemyPlayer < 0 || enemyPlayer >= 16 || worldPlayer == nullptr)
        return nullptr;
    CPlayer* enemy = GetPlayerSlot(enemyPlayer);
    CWorldPlayer* there = enemy != nullptr ? enemy->GetWorldPlayer(worldPlayer->GetWorldIndex()) : nullptr;
    const CAIPlayer* theirs = AIPlayerOf(there);
    return theirs != nullptr && (theirs->features & AIFeature::InGame) != 0 ? there : nullptr;
}

void CAIPlayer::CountEnemyUnits(int32_t* flying, int32_t* armedGround)
{
    *flying = *armedGround = 0;
    // Chooses an enemy if there is none yet, so this count can change enemyPlayer. The number is
    // tested again afterwards because the choice may fail.
    if (enemyPlayer < 0)
        PickEnemy();
    if (enemyPlayer < 0 || (features & AIFeature::HasEnemy) == 0)
        return;
    CWorldPlayer* enemy = GetEnemyWorldPlayer();
    // Without an enemy in this very world both counts stay 0, and LaunchAttack then adds no
    // escort.
    if (enemy == nullptr || worldPlayer == nullptr || enemy->GetWorld() != worldPlayer->GetWorld())
        return;
    CObjectRefArray** list = enemy->GetUnitList();
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CGameObject* unit = (**list)[i];
        // Flyers count with or without weapons, ground units only if they carry at least one;
        // objects that are not a CUnit are left out of the ground count.
        if (Flies(unit))
            ++*flying;
        else if (auto* u = dynamic_cast<CUnit*>(unit); u != nullptr && u->CountWeapons() > 0)
            ++*armedGround;
    }
}
