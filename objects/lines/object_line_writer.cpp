/*
 * Turns one object into its mission-file line: the numbers first, then the template name, then the
 * part words of active objects. WriteMissionObjectLine first sorts out objects without a line and
 * lets the service write passive ones. The text grows in `out` from step to step, and
 * AppendNumbers looks at it to decide on separators, so the order of the steps matters.
 */
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/map_object.h"
#include "objects/lines/object_line_services.h"
#include "objects/lines/object_lines.h"
#include "objects/designs/unit_design.h"

namespace {

// Objects of this class have no line: the level file keeps them elsewhere.
constexpr CTypeMask kUnlistedClass = 0x80101;

const char* TemplateName(CGameObject* object)
{
    const CTemplateRecord* record = object->GetTemplateRecord();
    return record ? record->GetName() : nullptr;
}

// The comma depends on whether `out` is still empty, so a second call continues the list of the
// first. The longest piece, ", -2147483648", takes 14 bytes with its terminator and fits the
// buffer.
void AppendNumbers(std::string* out, std::initializer_list<int> numbers)
{
    char text[16];
    for (int number : numbers) {
        std::snprintf(text, sizeof text, out->empty() ? "%i" : ", %i", number);
        out->append(text);
    }
}

bool IsFixedPart(CGameObject* building, int32_t partRef)
{
    for (int place = 0; place < kDesignPlaces; ++place)
        if (building->GetTemplateValue(LineValue::FixedPart + 2 * place) == partRef)
            return true;
    return false;
}

// " # Part Part@Second ..." for the parts in the mount places; a building's fixed parts are left
// out, its template brings them back.
void AppendPartWords(CGameObject* object, std::string* out)
{
    const bool building = IsKind(object->GetClassId(), ClassId::Building);
    bool first = true;
    for (int place = 0; place < kDesignPlaces; ++place) {
        CGameObject* part = object->GetMountedObject(place, 0);
        const char* name = part ? TemplateName(part) : nullptr;
        // A skipped part leaves `first` set, so " # " appears only when at least one part word
        // follows it.
        if (!name || (building && IsFixedPart(object, part->GetTemplateRef())))
            continue;
        out->append(first ? " # " : " ");
        first = false;
        out->append(name);
        if (!IsKind(part->GetClassId(), ClassId::Equipment))
            continue;
        CGameObject* second = part->GetMountedObject(0, 0);
        if (const char* secondName = second ? TemplateName(second) : nullptr) {
            out->append("@");
            out->append(secondName);
        }
    }
}

} // namespace

int WriteMissionObjectLine(CGameObject* object, int originX, int originY, std::string* out)
{
    if (!out)
        return 0;
    out->clear();
    if (!object)
        return 0;
    const CTypeMask classId = object->GetClassId();
    // MapEffect covers derived classes too, while the unlisted class is compared for equality and
    // excludes only itself.
    if (IsKind(classId, ClassId::MapEffect) || classId == kUnlistedClass)
        return 0;
    CObjectLineServices& services = ObjectLineServices::Get();
    if (IsKind(classId, ClassId::Passive) && services.WritePassiveLine(object, originX, originY, out))
        return 1;
    // A service that declined may have left text behind, which would put a comma before the first
    // number.
    out->clear();
    const char* name = TemplateName(object);
    if (!name)
        return 0;

    const bool active = IsKind(classId, ClassId::Active);
    CWorldPlayer* owner = active || IsKind(classId, ClassId::Mine) ? object->GetOwner() : nullptr;
    const SMapPosition& position = object->GetPosition();
    const int maxHitPoints = object->GetMaxHitPoints();
    const int disableLimit = object->GetDisableThreshold();
    // Experience as the points the reader takes back; an active object without owner has none.
    int experience = 0;
    if (active)
        experience = owner ? services.GetExperiencePoints(static_cast<CActive*>(object)) : -1;
    // Adding 32 before masking rounds the heading to the nearest quarter turn: 40 gives 64, and
    // 230 wraps round to 0. Percentages round down, so 1 of 400 hit points is written as 0, and a
    // zero maximum gives 0 instead of a division by zero. An owner without a valid number is
    // written as player 0.
    AppendNumbers(out, {
                           position.TileX() - originX,
                           position.TileY() - originY,
                           position.z >> kLayerShift,
                           (object->GetDirection().heading + 32) & 0xC0,
                           owner ? std::max(0, ActiveServices::Get().GetPlayerNumber(owner)) : 0,
                           maxHitPoints ? object->GetHitPoints() * 100 / maxHitPoints : 0,
                           experience,
                           disableLimit ? object->GetDisableCounter() * 100 / disableLimit : 0,
                           active ? UnitDesignRules::Get().GetShieldIndex(object) : -1,
                       });

    // Four more numbers bring a building's line to 13. They must come before the name, and the
    // target tile is made relative to the same origin as the building's own tile; the second pair
    // is written as -1, -1.
    if (IsKind(classId, ClassId::Building)) {
        const int kind = object->GetTemplateValue(LineValue::BuildingKind);
        CGameObject* target = IsExtensionKind(kind) ? services.GetLinkedTarget(object) : nullptr;
        if (target && target->HasFlags(ObjectFlag::Alive | ObjectFlag::Placed))
            AppendNumbers(out, {target->GetTileX() - originX, target->GetTileY() - originY, -1, -1});
        else
            AppendNumbers(out, {-1, -1, -1, -1});
    }
    out->append(" ");
    out->append(name);
    if (active)
        AppendPartWords(object, out);
    return 1;
}
