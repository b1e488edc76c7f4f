// The unit designs of a player's technology: registration, pending designs, upgrades to newly
// researched versions, family order, preset commands and the designer's figures.

#include "players/tech/player_tech.h"

#include "objects/commands/command_info.h"
#include "objects/system/object_services.h"
#include "players/tech/design_names.h"

#include <algorithm>

namespace {

constexpr int32_t kTypeMask = int32_t(0xFFFF0000u);
int32_t TypeOf(int32_t key) { return key & kTypeMask; }
int32_t VersionOf(int32_t key) { return key & 0xFFFF; }

// One namer serves all players, since the pointer is shared by the whole program; null selects
// GetTypeName.
CPlayerTech::DesignNamer s_namer = nullptr;

// Commands a design may preset: those that take one signed byte.
constexpr int32_t kFirstPresetCommand = 5;
constexpr int32_t kLastPresetCommand = 134;
constexpr uint8_t kSignedByteArgument = 1;

// Template values of chassis and weapons the figures read.
namespace FigureValue {
constexpr int HitPoints = 16;
constexpr int Armour = 18;
constexpr int Mines = 59; // of chassis of class 0x1300101
constexpr int BarrelCount = 26;
constexpr int Ammunition = 28;
constexpr int WeaponKind = 29;
constexpr int TargetBits = 30; // of weapons: bit 0 ground, bit 1 air; of ammunition: the interval
constexpr int Range = 31;      // weapon range bonus, ammunition range
constexpr int HpBonus = 33;
constexpr int ElBonus = 34;
constexpr int FireMode = 35; // of weapons; of ammunition the HP damage
constexpr int Interval = 36; // of weapons; of ammunition the EL damage
constexpr int HoldFlag = 37;
constexpr int Shots = 39;
} // namespace FigureValue
constexpr uint32_t kWeaponClass = 0x102;
constexpr uint32_t kMineLayerClass = 0x1300101;

// A missing record reads as 0, so a weapon without an ammunition record is left with its own
// bonuses.
int32_t Value(const CTemplateRecord* record, int index) { return record ? record->GetValue(index) : 0; }

// A damage or target flag of -1 means the weapon has no such figure, which differs from 0.
// GetDesignFigures relies on this to leave such damage out of its sums.
struct SWeaponFigures {
    int32_t hpDamage = -1;
    int32_t elDamage = -1;
    int32_t range = 0;
    int32_t air = -1;
    int32_t ground = -1;
    int32_t shots = 0;
};

// A weapon's figures with the ammunition version the player has (the weapon's own ammunition
// when the player has none of its type): damage of the barrels that fire together, spread over
// 20 ticks of the firing interval unless the weapon holds its fire.
SWeaponFigures GetWeaponFigures(const CTemplateRecord* weapon, const CPlayerTech& tech)
{
    using namespace FigureValue;
    SWeaponFigures f;
    const int32_t ammunitionRef = weapon->GetValue(Ammunition);
    const int32_t available = ammunitionRef == -1 ? -1 : tech.FindTypeOfKind(ammunitionRef);
    // The version the player has wins over the one the weapon names, so researched ammunition
    // changes the figures without any change to the design.
    const CTemplateRecord* ammunition = ObjectServices::GetRecord(available != -1 ? available : ammunitionRef);
    const int32_t barrels = weapon->GetValue(BarrelCount);
    const int32_t mode = weapon->GetValue(FireMode);
    // With 4 barrels, mode 1 counts all 4, mode 2 counts 2 and other modes count 1.
    const int32_t n = mode == 1 ? barrels : mode == 2 ? barrels / 2 : 1;
    const int32_t kind = weapon->GetValue(WeaponKind);
    // Weapons of other kinds skip this block and keep both damages at -1.
    if ((kind >= 1 && kind <= 4) || kind == 7 || kind == 8) {
        f.hpDamage = n * (Value(ammunition, FireMode) + weapon->GetValue(HpBonus));
        f.elDamage = n * (Value(ammunition, Interval) + weapon->GetValue(ElBonus));
        const bool holds = weapon->GetValue(HoldFlag) != 0 && weapon->GetValue(Shots) == 1;
        const int32_t interval = Value(ammunition, TargetBits) + weapon->GetValue(Interval);
        // The test for a positive interval also guards the divisions below.
        if (!holds && interval > 0) {
            // Multiplying before dividing keeps the fraction from being lost too early: damage 30
            // at interval 40 gives 600 / 40 = 15, whereas 30 / 40 would already be 0.
            f.hpDamage = f.hpDamage * 20 / interval;
            f.elDamage = f.elDamage * 20 / interval;
        }
    }
    f.range = Value(ammunition, Range) + weapon->GetValue(Range);
    // Kinds 5 and 6 keep both flags at -1. For the rest, target bits of 2 give air 1 and ground 0,
    // and 3 gives 1 for both.
    if (kind != 5 && kind != 6) {
        f.air = (weapon->GetValue(TargetBits) >> 1) & 1;
        f.ground = weapon->GetValue(TargetBits) & 1;
    }
    f.shots = weapon->GetValue(Shots);
    return f;
}

// Adds to a figure that may still be -1 (none yet).
void AddFigure(int32_t* figure, int32_t value) { *figure = *figure == -1 ? value : *figure + value; }

bool SameText(const CRefWString& a, const CRefWString& b) { return a.View() == b.View(); }

} // namespace

CRefWString CPlayerTech::GeneratedName(const CUnitDesign& design)
{
    if (s_namer)
        return s_namer(design);
    CRefWString name;
    return GetTypeName(name, design);
}

void CPlayerTech::SetDesignNamer(DesignNamer namer) { s_namer = namer; }

// The pointer leads into the list's own storage, so inserting or removing a registered design can
// leave it dangling. Use it before such a call, or look the id up again.
CUnitDesign* CPlayerTech::FindDesign(int32_t id)
{
    const int index = designs.IndexOf(id);
    return index == -1 ? nullptr : &designs[index];
}

CUnitDesign* CPlayerTech::FindPendingDesign(int32_t id)
{
    const int index = pendingDesigns.IndexOf(id);
    return index == -1 ? nullptr : &pendingDesigns[index];
}

// The entry is first turned into a design so that Equals can compare like with like. Pending
// designs are not searched, and the pointer is valid as long as one from FindDesign.
CUnitDesign* CPlayerTech::FindDesignLike(const CUnitDesignEntry& entry)
{
    const CUnitDesign wanted(entry);
    for (CUnitDesign& design : designs)
        if (design.Equals(wanted))
            return &design;
    return nullptr;
}

// The caller must have set designNumber, because the search for the position compares it with the
// parent ids of other designs.
void CPlayerTech::InsertRegistered(CUnitDesign* design)
{
    if (design->name.IsEmpty())
        design->name = GeneratedName(*design);
    design->FillFromTypes();
    design->flags = design->ComputeFlags();
    // The search may clear a relatedDesign that names the design itself. Insert receives the
    // design by reference and copies it afterwards, so the stored copy has the cleared value.
    designs.Insert(FindDesignInsertPosition(design, designs), *design);
}

// The number inside the given design is ignored. A new id is used up just when no equal design is
// registered.
int32_t CPlayerTech::RegisterDesign(const CUnitDesign& design)
{
    for (const CUnitDesign& registered : designs)
        if (registered.Equals(design))
            return registered.designNumber;
    CUnitDesign copy(design);
    copy.designNumber = nextDesignId++;
    InsertRegistered(&copy);
    return copy.designNumber;
}

// A result of 0 covers both a match and a newly pending design, so the caller can't tell them
// apart by it; id is set in either case.
int CPlayerTech::AddDesign(const CUnitDesign& design, int32_t* id)
{
    CUnitDesign upgraded(design);
    UpgradeDesignParts(&upgraded);
    // Registered designs have been moved to newer versions, so they are compared with the upgraded
    // build. Pending ones are stored as they were given and are compared with the design as given.
    for (const CUnitDesign& registered : designs)
        if (registered.SameBuild(upgraded)) {
            *id = registered.designNumber;
            return 0;
        }
    for (const CUnitDesign& pending : pendingDesigns)
        if (pending.SameBuild(design)) {
            *id = pending.designNumber;
            return 0;
        }
    CUnitDesign copy(design);
    copy.designNumber = nextDesignId++;
    *id = copy.designNumber;
    if (IsDesignAvailable(design)) {
        InsertRegistered(&copy);
        return 1;
    }
    // Registered designs get this from FindDesignInsertPosition. A pending one does not pass
    // through there yet, so a link to itself is cut here.
    if (copy.relatedDesign == copy.designNumber)
        copy.relatedDesign = -1;
    pendingDesigns.Append(copy);
    return 0;
}

void CPlayerTech::RegisterPendingDesigns()
{
    // The index advances past designs that stay. After a removal the next design has moved into
    // place i, so i must not grow or that design would be skipped.
    for (int i = 0; i < pendingDesigns.GetCount();) {
        if (!IsDesignAvailable(pendingDesigns[i])) {
            ++i;
            continue;
        }
        // The design stays pending while its place is found: the family climb goes through the
        // pending designs.
        CUnitDesign copy(pendingDesigns[i]);
        // A pending design keeps the versions it was made with, and the player may have newer ones
        // by now. InsertRegistered then fills the figures from the upgraded types, and the id
        // given by AddDesign stays.
        UpgradeDesignParts(&copy);
        InsertRegistered(&copy);
        pendingDesigns.RemoveAt(i);
    }
}

// An unknown id also returns 1, so the result does not show whether anything was replaced. The
// design keeps its place in the list even if its parent link differs.
int CPlayerTech::UpdateDesign(const CUnitDesign& design)
{
    const int index = designs.IndexOf(design.designNumber);
    if (index == -1)
        return 1;
    CUnitDesign copy(design);
    copy.FillFromTypes();
    copy.flags = copy.ComputeFlags();
    // The old flags must be compared before the next line overwrites them.
    const int result = copy.flags != designs[index].flags ? 2 : 1;
    designs[index] = copy;
    return result;
}

void CPlayerTech::RemoveDesign(int32_t id)
{
    const int index = designs.IndexOf(id);
    if (index != -1)
        designs.RemoveAt(index);
}

int CPlayerTech::DeleteDesign(int32_t id)
{
    // A design still waiting for its types goes as well: it must not be registered later.
    for (CUnitDesignList* list : {&designs, &pendingDesigns}) {
        const int index = list->IndexOf(id);
        if (index != -1) {
            list->RemoveAt(index);
            return 1;
        }
    }
    return 0;
}

// Removes the first registered design of the same build and leaves any later match. Pending
// designs are not searched, and id becomes -1 when nothing matched.
int CPlayerTech::RemoveDesignLike(const CUnitDesign& design, int32_t* id)
{
    for (int i = 0; i < designs.GetCount(); ++i)
        if (designs[i].SameBuild(design)) {
            *id = designs[i].designNumber;
            designs.RemoveAt(i);
            return 1;
        }
    *id = -1;
    return 0;
}

void CPlayerTech::MoveDesignAfter(int32_t id, int32_t anchorId)
{
    const int index = designs.IndexOf(id);
    // Both ids must be registered before anything is removed, otherwise the design would have no
    // place to return to.
    if (index == -1 || id == anchorId || designs.IndexOf(anchorId) == -1)
        return;
    const CUnitDesign moved(designs[index]);
    designs.RemoveAt(index);
    // The anchor is looked up again because the removal may have shifted it. Moving 7 behind 9 in
    // {7, 8, 9} leaves {8, 9}, where 9 is at index 1, so 7 goes in at 2 and the order is {8, 9,
    // 7}.
    designs.Insert(designs.IndexOf(anchorId) + 1, moved);
}

// A change to a pending design and a refused call both return 0, so the result alone does not
// separate them.
int CPlayerTech::SetDesignPresetCommand(int32_t id, int32_t command, int32_t value)
{
    int result = 1;
    CUnitDesign* design = FindDesign(id);
    if (!design) {
        design = FindPendingDesign(id);
        result = 0;
    }
    if (!design || command < kFirstPresetCommand || command > kLastPresetCommand)
        return 0;
    const SCommandInfo* info = FindCommandInfo(uint32_t(command));
    if (!info || info->argumentShape != kSignedByteArgument)
        return 0;
    CPairArray& pairs = design->extraPairs;
    int32_t at = 0;
    // The pairs are kept in ascending order of command, and this finds the command or the place
    // where it belongs. With commands 10 and 20 stored, 15 stops at index 1 and is inserted
    // between them.
    while (at < pairs.GetCount() && pairs[at].first < command)
        ++at;
    const bool present = at < pairs.GetCount() && pairs[at].first == command;
    // Removing a command that is not set changes nothing and still returns the normal result.
    if (value == 0) {
        if (present)
            pairs.RemoveAt(at);
    } else if (present) {
        pairs[at].second = value;
    } else {
        pairs.InsertAt(at, SDesignPair{command, value});
    }
    return result;
}

int CPlayerTech::IsDesignAvailable(const CUnitDesign& design) const
{
    // A version at or above the one used is enough, so a design made with version 1 stays
    // available once the player has version 2. The types already agree, since the available key
    // was looked up by type.
    auto has = [](int32_t available, int32_t key) { return available != -1 && VersionOf(available) >= VersionOf(key); };
    if (!has(FindOfKind(chassisTypes, design.templateRef), design.templateRef))
        return 0;
    if (design.shieldIndex != -1) {
        const CTemplateRecord* chassis = ObjectServices::GetRecord(design.templateRef);
        const int32_t shieldType = chassis ? chassis->GetValue(CUnitDesign::kShieldTableValue) : -1;
        // A chassis that names no shield type puts no condition on the shield level.
        if (shieldType != -1) {
            const int32_t available = FindUnitTypeOfKind(shieldType);
            // The level is compared directly with the version of the shield type: level 2 needs
            // version 2 or later.
            if (available == -1 || VersionOf(available) < design.shieldIndex)
                return 0;
        }
    }
    for (const auto& pair : design.parts) {
        // An empty first key marks the whole place as empty, and the second key is then not looked
        // at. UpgradeDesignParts follows the same rule.
        if (pair[0] == -1)
            continue;
        for (const int32_t key : pair)
            if (key != -1 && !has(FindBuildingTypeOfKind(key), key))
                return 0;
    }
    return 1;
}

// Parts whose type the player lacks keep their key. The figures are not refilled here, so a caller
// that stores the result must do so, as InsertRegistered does.
void CPlayerTech::UpgradeDesignParts(CUnitDesign* design) const
{
    // The chassis comes first because the shield type and its highest level are then read from the
    // new chassis version.
    const int32_t chassis = FindOfKind(chassisTypes, design->templateRef);
    if (chassis != -1)
        design->templateRef = chassis;
    if (design->shieldIndex != -1) {
        const CTemplateRecord* record = ObjectServices::GetRecord(design->templateRef);
        const int32_t shieldType = record ? record->GetValue(CUnitDesign::kShieldTableValue) : -1;
        const int32_t available = shieldType == -1 ? -1 : FindUnitTypeOfKind(shieldType);
        // An available shield type implies that the record was found, so it can be read here
        // without another test. Version 4 with a highest level of 2 gives level 2.
        if (available != -1)
            design->shieldIndex = int32_t(
                std::min(uint32_t(VersionOf(available)), uint32_t(record->GetValue(CUnitDesign::kMaxShieldValue))));
    }
    for (auto& pair : design->parts) {
        if (pair[0] == -1)
            continue;
        for (int32_t& key : pair) {
            const int32_t available = key == -1 ? -1 : FindBuildingTypeOfKind(key);
            if (available != -1)
                key = available;
        }
    }
}

void CPlayerTech::UpgradeDesignsToVersion(CUnitDesignList* list, int32_t key, int32_t kind)
{
    const int32_t version = VersionOf(key);
    // Version 0 has no predecessor in a design, so there is nothing to move. The first shield
    // version is handled by UnlockDesignShields.
    if (version == 0)
        return;
    for (CUnitDesign& design : *list) {
        if (kind == TechKind::Chassis) {
            if (design.templateRef == -1 || TypeOf(design.templateRef) != TypeOf(key))
                continue;
            // Taken while the old chassis is still in place. If the design's name equals it, the
            // name was generated and is made anew after the change; a name of another text is
            // kept.
            const CRefWString before = GeneratedName(design);
            design.templateRef = key;
            design.FillFromTypes();
            if (SameText(design.name, before))
                design.name = GeneratedName(design);
        } else if (kind == TechKind::Shield) {
            const CTemplateRecord* chassis =
                design.templateRef == -1 ? nullptr : ObjectServices::GetRecord(design.templateRef);
            const int32_t shieldType = chassis ? chassis->GetValue(CUnitDesign::kShieldTableValue) : -1;
            if (shieldType == -1 || TypeOf(shieldType) != TypeOf(key))
                continue;
            const int32_t highest = chassis->GetValue(CUnitDesign::kMaxShieldValue);
            // The chassis sets the ceiling: version 3 with a highest level of 2 gives 2, and
            // version 1 gives 1.
            design.shieldIndex = version < highest ? version : highest;
            design.FillFromTypes();
        } else if (kind == TechKind::Weapon || kind == TechKind::Equipment) {
            // Matches the same type in another version, so a part already at the new version
            // doesn't count as a change.
            auto outdated = [&](int32_t part) { return part != -1 && part != key && TypeOf(part) == TypeOf(key); };
            const auto& parts = design.parts;
            // The places and their two keys lie in one block, which is scanned here as a flat
            // array of 2 * kDesignPlaces keys. A design without an outdated part is skipped before
            // any name is generated.
            if (std::none_of(&parts[0][0], &parts[0][0] + 2 * kDesignPlaces, outdated))
                continue;
            // Must be read before the parts are overwritten, after which nothing is outdated. A
            // change to other parts leaves the name alone.
            const bool firstPartChanged = outdated(parts[0][0]);
            const CRefWString before = GeneratedName(design);
            for (auto& pair : design.parts)
                for (int32_t& part : pair)
                    if (outdated(part))
                        part = key;
            design.FillFromTypes();
            if (firstPartChanged && SameText(design.name, before))
                design.name = GeneratedName(design);
        }
    }
}

// Gives level 0 to designs that had no shield because their chassis' shield type was not
// available. Designs that already have a level are left alone, as are those whose chassis names
// another type.
void CPlayerTech::UnlockDesignShields(CUnitDesignList* list, int32_t key)
{
    if (VersionOf(key) != 0)
        return;
    for (CUnitDesign& design : *list) {
        if (design.shieldIndex != -1 || design.templateRef == -1)
            continue;
        const CTemplateRecord* chassis = ObjectServices::GetRecord(design.templateRef);
        const int32_t shieldType = chassis ? chassis->GetValue(CUnitDesign::kShieldTableValue) : -1;
        if (shieldType == -1 || TypeOf(shieldType) != TypeOf(key))
            continue;
        design.shieldIndex = 0;
        design.FillFromTypes();
    }
}

// May write to the design: a link to itself is cleared. The climb reads the pendingDesigns member
// whatever list is passed in.
int CPlayerTech::FindDesignInsertPosition(CUnitDesign* design, const CUnitDesignList& list) const
{
    int32_t parent = design->relatedDesign;
    if (parent == -1)
        return 0;
    if (parent == design->designNumber) {
        design->relatedDesign = -1;
        return 0;
    }
    const int parentIndex = list.IndexOf(parent);
    // A new child goes directly behind its parent and so ahead of earlier children: adding B below
    // P in {P, A} gives {P, B, A}.
    if (parentIndex != -1)
        return parentIndex + 1;
    // A child may have been registered while this design was still pending. Placing the design at
    // the child's index puts it just before that child, which keeps the parent ahead.
    for (int i = 0; i < list.GetCount(); ++i)
        if (list[i].relatedDesign == design->designNumber)
            return i;
    // The parent is itself pending: climb its ancestors to the nearest registered one. A loop
    // among pending designs ends after a bounded climb.
    constexpr int kMaxClimb = 100;
    for (int step = 0; step < kMaxClimb; ++step) {
        // A parent found in neither list has been removed or never existed, and the design goes to
        // the front like one without a parent.
        const int pending = pendingDesigns.IndexOf(parent);
        if (pending == -1)
            return 0;
        const CUnitDesign& ancestor = pendingDesigns[pending];
        parent = ancestor.relatedDesign;
        if (parent == -1 || parent == ancestor.designNumber)
            return 0;
        const int index = list.IndexOf(parent);
        // If the parent 11 is pending and its own parent 10 is registered at index 3, the first
        // step of the climb returns 4.
        if (index != -1)
            return index + 1;
    }
    return 0;
}

void CPlayerTech::GetDesignFigures(const CUnitDesign& design, SDesignFigures* out) const
{
    *out = SDesignFigures();
    const CTemplateRecord* chassis = design.templateRef == -1 ? nullptr : ObjectServices::GetRecord(design.templateRef);
    // Without a chassis record the caller gets the defaults set above: 0 hit points and armour,
    // and -1 for the rest.
    if (!chassis)
        return;
    out->hitPoints = chassis->GetValue(FigureValue::HitPoints);
    out->armour = chassis->GetValue(FigureValue::Armour);
    // All bits of the class must be present, not just one of them, so the masked value is compared
    // with the whole constant. The weapon test below works the same way.
    if ((uint32_t(chassis->GetValue(0)) & kMineLayerClass) == kMineLayerClass)
        out->special = chassis->GetValue(FigureValue::Mines);
    for (const auto& pair : design.parts)
        for (const int32_t key : pair) {
            const CTemplateRecord* weapon = key == -1 ? nullptr : ObjectServices::GetRecord(key);
            if (!weapon || (uint32_t(weapon->GetValue(0)) & kWeaponClass) != kWeaponClass)
                continue;
            const SWeaponFigures f = GetWeaponFigures(weapon, *this);
            // Pairs each target flag with the fields it fills, so that ground and air go through
            // the same steps.
            struct {
                int32_t flag;
                int32_t* outFlag;
                int32_t* hp;
                int32_t* el;
                int32_t* range;
            } sides[2] = {{f.ground, &out->groundFlag, &out->groundHpDamage, &out->groundElDamage, &out->groundRange},
                          {f.air, &out->airFlag, &out->airHpDamage, &out->airElDamage, &out->airRange}};
            for (auto& side : sides) {
                // A flag of -1 passes as well, so weapons of kinds 5 and 6 count towards the range
                // on both sides, while their damage of -1 is left out of the sums.
                if (side.flag != 0) {
                    // Damage adds up over the weapons while range takes the longest: damages 15
                    // and 10 with ranges 6 and 8 give 25 and 8.
                    if (f.hpDamage != -1)
                        AddFigure(side.hp, f.hpDamage);
                    if (f.elDamage != -1)
                        AddFigure(side.el, f.elDamage);
                    *side.range = std::max(*side.range, f.range);
                }
                *side.outFlag = std::max(*side.outFlag, side.flag);
            }
            // Shots are counted once per weapon, outside the loop over the sides, so a weapon that
            // reaches both ground and air is not counted twice.
            AddFigure(&out->shots, f.shots);
        }
}
