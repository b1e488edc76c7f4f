/*
 * Builds a CUnitDesign from the names a script passes, looking each one up through ObjectServices.
 * Both entry points reset the caller's design first, so earlier contents don't leak into the
 * result. ParseScriptDesign reads the chassis record, lets ParseSlot match part records against
 * its mount words, and asks for a default script key only once the parts stand. ParseDesignPattern
 * stops at the lookups.
 */
#include "players/tech/script_design.h"

#include "core/containers/hash_map.h"
#include "core/text/ref_string.h"
#include "core/text/resource_path.h"
#include "objects/designs/unit_design.h"
#include "objects/designs/unit_scripts.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "objects/system/type_mask.h"
#include "players/tech/player_tech.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kUnitScriptPath = 6145; // "Units\%s.qso" in the group of "Scripts"

// `ref` is written on failure too: -1 for a null name, otherwise the lookup's own negative result,
// and the record is then null.
const CTemplateRecord* RecordNamed(const char* name, int32_t* ref)
{
    *ref = name != nullptr ? ObjectServices::FindRecordByName(name) : -1;
    return *ref >= 0 ? ObjectServices::GetRecord(*ref) : nullptr;
}

// One mount slot: the chassis's mount kind `mount` (0: the chassis has no such slot).
bool ParseSlot(int32_t mount, const char* const names[2], int32_t out[2])
{
    if (mount == 0)
        return names[0] == nullptr && names[1] == nullptr;
    int32_t partRef = -1;
    const CTemplateRecord* part = RecordNamed(names[0], &partRef);
    // A null name and an unknown one both arrive here as a null record, so a slot the chassis has
    // can't be left empty.
    if (part == nullptr || !SameTypeFamily(mount, part->GetValue(CUnitDesign::kMountMaskValue)))
        return false;
    out[0] = partRef;
    const int32_t carried = part->GetValue(CUnitDesign::kSecondWordValue);
    // A part that could carry a second one may go without; out[1] then keeps its value from the
    // reset design.
    if (names[1] == nullptr)
        return true;
    if (carried == 0)
        return false;
    int32_t secondRef = -1;
    const CTemplateRecord* second = RecordNamed(names[1], &secondRef);
    if (second == nullptr || !SameTypeFamily(carried, second->GetValue(CUnitDesign::kMountMaskValue)))
        return false;
    out[1] = secondRef;
    return true;
}

} // namespace

int ParseScriptDesign(CUnitDesign& design, const SScriptDesignNames& names, bool humanOwner)
{
    design = CUnitDesign();
    int32_t chassisRef = -1;
    const CTemplateRecord* chassis = RecordNamed(names.chassis, &chassisRef);
    if (chassis == nullptr)
        return 0;
    design.templateRef = chassisRef;
    if (names.name != nullptr)
        design.name = ToWideString(names.name);
    if (names.script != nullptr)
        FindFileByResourcePath(design.identifier, kUnitScriptPath, nullptr, names.script);
    if (!IsKind(uint32_t(chassis->GetValue(TemplateValue::ClassId)), ClassId::Unit))
        return 0;
    // The request is capped, not refused: with a maximum of 3, a count of 5 gives 3 and a count of
    // 2 stays 2.
    const int32_t countWord = chassis->GetValue(CUnitDesign::kShieldTableValue);
    if (countWord == -1 || names.count < 0)
        design.shieldIndex = -1;
    else
        design.shieldIndex = std::min(names.count, chassis->GetValue(CUnitDesign::kMaxShieldValue));
    for (int k = 0; k < kDesignPlaces; ++k)
        if (!ParseSlot(chassis->GetValue(CUnitDesign::kPermissionValue + k), names.parts[k], design.parts[k]))
            return 0;
    // Runs after the slot loop because the default is chosen from the design as filled so far.
    if (names.script == nullptr) {
        SKey16 key{};
        GetDefaultScriptKeyForDesign(design, &key, humanOwner ? 1 : 0);
        std::memcpy(design.identifier, key.bytes, sizeof design.identifier);
    }
    return 1;
}

int ParseDesignPattern(CUnitDesign& pattern, const char* chassis, const char* const parts[4][2])
{
    pattern = CUnitDesign();
    if (chassis != nullptr) {
        pattern.templateRef = ObjectServices::FindRecordByName(chassis);
        if (pattern.templateRef < 0)
            return 0;
    }
    for (int k = 0; k < kDesignPlaces; ++k)
        for (int j = 0; j < 2; ++j) {
            // A second part named without a first is accepted here, while ParseSlot refuses it.
            if (parts[k][j] == nullptr)
                continue;
            pattern.parts[k][j] = ObjectServices::FindRecordByName(parts[k][j]);
            if (pattern.parts[k][j] < 0)
                return 0;
        }
    return 1;
}
