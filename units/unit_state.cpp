/*
 * Copies the condition of a live unit into a record and back. FillStateRecord gathers the design
 * through FillDesignRecord and then the numbers; WriteValues and ReadValues turn the numbers into
 * a flat array and back; RestoreState puts them on another unit, limiting several to their valid
 * range. RestoreState does not apply the design. The array order and the numbering of the weapon
 * rounds must stay the same on both sides.
 */
#include "units/unit_state.h"

#include <algorithm>
#include <cstring>

#include "objects/lines/object_lines.h"
#include "script/modules/script_module.h"
#include "script/script_instance.h"
#include "units/commandable/commandable.h"
#include "units/minelayer/minelayer.h"
#include "units/unit.h"
#include "weapons/weapon.h"

namespace {

constexpr int kFirstOptionCommand = 5;
constexpr int kLastOptionCommand = 134;

// The weapon in mount slot `slot` (second: the one mounted on it), or null.
CWeapon* WeaponAt(CUnit& unit, int slot, bool second)
{
    CGameObject* mounted = unit.GetMountedObject(slot, 0);
    if (mounted != nullptr && second)
        mounted = mounted->GetMountedObject(0, 0);
    // Gives null for an empty slot and also for mounted equipment that is not a weapon.
    return dynamic_cast<CWeapon*>(mounted);
}

} // namespace

void SUnitState::WriteValues(int32_t out[kValueCount]) const
{
    out[0] = hitPoints;
    out[1] = damage;
    out[2] = experiencePoints;
    out[3] = experienceLevel;
    out[4] = shield;
    out[5] = minesLeft;
    // The rounds start at index 6, after the six single values; ReadValues relies on the same
    // positions.
    std::copy(std::begin(rounds), std::end(rounds), out + 6);
}

void SUnitState::ReadValues(const int32_t in[kValueCount])
{
    hitPoints = in[0];
    damage = in[1];
    experiencePoints = in[2];
    experienceLevel = in[3];
    shield = in[4];
    minesLeft = in[5];
    std::copy(in + 6, in + kValueCount, std::begin(rounds));
}

// Inserts by binary search, so the array must already be sorted by its own less function. Equal
// pairs are kept, the new one going in front: if commands are compared, adding 9 to 5, 9, 12 ends
// with low at 1.
void InsertDesignPair(CPairArray& pairs, const SDesignPair& pair)
{
    const CPairArray::LessFunction less = pairs.GetLess();
    int32_t low = 0;
    int32_t high = pairs.GetCount();
    while (low < high) {
        const int32_t middle = (low + high) / 2;
        if (less(pairs[middle], pair) != 0)
            low = middle + 1;
        else
            high = middle;
    }
    const int32_t count = pairs.GetCount();
    pairs.SetSize(count + 1, -1, 1);
    // Moves from the end downwards, so no pair is overwritten before it has been copied.
    for (int32_t i = count; i > low; --i)
        pairs[i] = pairs[i - 1];
    pairs[low] = SDesignPair{};
    pairs[low] = pair;
}

void GetScriptKey(const CCommandable& unit, uint8_t out[16])
{
    // Cleared first, so the output is defined even without a script or module.
    std::memset(out, 0, 16);
    CScriptInstance* script = unit.GetScript();
    if (script != nullptr && script->GetModule() != nullptr)
        std::memcpy(out, script->GetModule()->GetKey().data(), 16);
}

int SameKey16(const uint8_t a[16], const uint8_t b[16])
{
    uint32_t wa[4];
    uint32_t wb[4];
    // Copying into words avoids reading byte arrays through a pointer of stricter alignment.
    std::memcpy(wa, a, 16);
    std::memcpy(wb, b, 16);
    return wa[0] == wb[0] && wa[1] == wb[1] && wa[2] == wb[2] && wa[3] == wb[3] ? 1 : 0;
}

void FillDesignRecord(CCommandable& unit, CUnitDesign& design)
{
    design.Set(&unit);
    // ComputeFlags takes no unit, so it depends on Set having filled the design first.
    design.flags = design.ComputeFlags();
    design.name = unit.GetName();
    GetScriptKey(unit, design.identifier);
    // A reused record must not keep old pairs; without a module the list stays empty.
    design.extraPairs.Clear();
    CScriptInstance* script = unit.GetScript();
    const CScriptModule* module = script != nullptr ? script->GetModule() : nullptr;
    if (module == nullptr)
        return;
    for (int command = kFirstOptionCommand; command <= kLastOptionCommand; ++command) {
        CRefWString text;
        module->GetOptionValueText2(command, *script, &text);
        if (text.GetLength() == 0)
            continue;
        CRefWString second;
        if (!module->GetOptionValueText(command, 1, &second))
            continue; // a single value leaves nothing to restore
        const int32_t index = module->GetOptionValue(command, *script);
        // Index 0 and negative indexes are not recorded.
        if (index > 0)
            InsertDesignPair(design.extraPairs, SDesignPair{command, index});
    }
}

void FillStateRecord(CUnit& unit, SUnitState& record)
{
    FillDesignRecord(unit, record.design);
    record.hitPoints = unit.GetHitPoints();
    record.damage = unit.GetDisableCounter();
    record.experiencePoints = unit.GetExperiencePoints();
    record.experienceLevel = unit.GetStoredExperienceLevel();
    record.shield = unit.GetShieldPoints();
    auto* layer = dynamic_cast<CMineLayer*>(&unit);
    record.minesLeft = layer != nullptr ? layer->GetMinesLeft() : 0;
    for (int slot = 0; slot < CActive::kMountSlots; ++slot)
        for (int second = 0; second < 2; ++second) {
            CWeapon* weapon = WeaponAt(unit, slot, second != 0);
            // Each slot has two neighbouring entries: slot 1 uses 2 for its weapon and 3 for the
            // one mounted on it.
            record.rounds[2 * slot + second] = weapon != nullptr ? weapon->GetRoundCount() : 0;
        }
}

void RestoreState(CUnit& unit, const SUnitState& record)
{
    // Out-of-range numbers are limited, not refused: -5 becomes 0 and 70000 becomes 65535.
    unit.SetHitPoints(std::clamp(record.hitPoints, 0, 0xFFFF));
    // The damage counter goes over with its decay; damage above the type's threshold disables the
    // unit as it did the old one. A record without damage leaves the new unit's counter alone.
    const int damage = std::clamp(record.damage, 0, 0xFFFF);
    if (damage != 0)
        unit.RestoreDisableCounter(damage);
    // Damage exactly at the limit does not disable the unit.
    if (!unit.HasFlags(ObjectFlag::Disabled) && damage > unit.GetTemplateValue(LineValue::DisableLimit))
        unit.Disable();
    // The level follows from the points by the experience table; a record whose points reach no
    // level of the table keeps its level (points then as the table gives them for it).
    unit.SetExperiencePoints(std::clamp(record.experiencePoints, 0, 0xFFFF));
    if (unit.GetStoredExperienceLevel() != record.experienceLevel && record.experiencePoints == 0)
        unit.SetExperienceLevel(std::clamp(record.experienceLevel, 0, int(CActive::kMaxExperienceLevel)));
    if (unit.HasShield()) {
        // Limited to the new unit's own maximum: a recorded 500 on a maximum of 300 gives 300, and
        // a full shield starts no countdown.
        const int shield = std::clamp(record.shield, 0, int(unit.GetMaxShieldPoints()));
        unit.SetShieldState(true, uint16_t(shield), uint16_t(unit.GetMaxShieldPoints()), unit.GetShieldRechargeDelay());
        if (shield < unit.GetMaxShieldPoints())
            unit.SetShieldCountdown(int8_t(unit.GetShieldRechargeDelay()));
    }
    if (auto* layer = dynamic_cast<CMineLayer*>(&unit))
        layer->SetMineCount(record.minesLeft);
    // Rounds recorded for a position where this unit has no weapon are dropped.
    for (int slot = 0; slot < CActive::kMountSlots; ++slot)
        for (int second = 0; second < 2; ++second)
            if (CWeapon* weapon = WeaponAt(unit, slot, second != 0))
                weapon->SetRoundCount(record.rounds[2 * slot + second]);
}
