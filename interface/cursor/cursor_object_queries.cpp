#include "interface/cursor/cursor_object_queries.h"

#include "core/text/translation.h"
#include "interface/cursor/cursor_table.h"
#include "objects/active/active.h"
#include "objects/commands/command_list.h"
#include "objects/system/object_services.h"
#include "objects_passive/passive.h"
#include "world/tiles/cell_lists.h"
#include "objects/game_object.h"
#include "interface/panels/building_tooltip.h"
#include "ui/tooltips/object_tooltip.h"
#include "ui/toolkit.h"
#include "units/unit.h"

#include <algorithm>

namespace {

// The text style of the hover tooltip.
constexpr int32_t kTooltipSkin = 19;

// The toolkit's tooltip box behind the controller's hover tooltip. The toolkit's window list
// holds it while it is shown; hiding it or letting the element go takes it off the screen.
class CToolkitObjectTooltip final : public IObjectTooltip {
public:
    CToolkitObjectTooltip(int32_t x, int32_t y)
        : m_box(TRefPtr<CBuildingTooltip>::Adopt(
              new CBuildingTooltip(Toolkit(), Toolkit().GetSkin(kTooltipSkin), x, y)))
    {
    }
    ~CToolkitObjectTooltip() override { m_box->Hide(); }
    // A building's text gets its rest money, which follows the building while the text shows.
    void SetText(const CRefWString& text, bool showMoney) override { m_box->Show(text, showMoney); }
    void Hide() override { m_box->Hide(); }

private:
    TRefPtr<CBuildingTooltip> m_box;
};

ICursorObjectQueries g_defaultQueries;
const TServiceSlot<ICursorObjectQueries> g_queriesSlot{"ICursorObjectQueries", &g_defaultQueries};

} // namespace

int32_t ICursorObjectQueries::MovementWord(CGameObject& object)
{
    const CUnit* unit = dynamic_cast<const CUnit*>(&object);
    return unit != nullptr ? unit->GetMovementWord() : 0;
}

bool ICursorObjectQueries::IsAirborne(CGameObject& object)
{
    CUnit* unit = dynamic_cast<CUnit*>(&object);
    return unit != nullptr && unit->IsAirUnit() != 0 && unit->IsLanded() == 0;
}

int32_t ICursorObjectQueries::RecordFlags(CGameObject& object)
{
    // A passive object's record keeps its flags in a word of its own (the bridge bits, the flag of
    // the pieces a click enters, such as tunnel entrances).
    if (IsKind(object.GetClassId(), ClassId::Passive))
        return object.GetTemplateValue(PassiveValue::Flags);
    return object.GetTemplateValue(TemplateValue::Flags);
}

int32_t ICursorObjectQueries::WeaponRange(CGameObject& object)
{
    CActive* active = dynamic_cast<CActive*>(&object);
    return active != nullptr ? active->GetLongestWeaponRange() : 0;
}

void ICursorObjectQueries::FillCursorTable(CGameObject& object, CCommandStateSet& table)
{
    CUnit* unit = dynamic_cast<CUnit*>(&object);
    if (unit == nullptr)
        return;
    int32_t states[kCursorSituations];
    std::copy(table.begin(), table.end(), states);
    unit->AdjustCommandStates(states);
    std::copy(states, states + kCursorSituations, table.begin());
}

CRefWString ICursorObjectQueries::TooltipText(CGameObject& object, bool* showMoney)
{
    // The text of a building not yet paid adds the money still to pay for it.
    *showMoney = BuildingRestMoney(&object) > 0;
    if (const CCommandable* unit = dynamic_cast<const CCommandable*>(&object))
        return unit->GetName();
    const CTemplateRecord* record = object.GetTemplateRecord();
    if (!IsKind(object.GetClassId(), ClassId::Building) || record == nullptr || record->GetName() == nullptr)
        return CRefWString();
    CRefString key;
    key.Format("translate%s", record->GetName());
    CRefWString text;
    if (FindTranslation(text, key.GetText()) == 0)
        return CRefWString();
    return text;
}

IObjectTooltip* ICursorObjectQueries::CreateTooltip(int32_t x, int32_t y) { return new CToolkitObjectTooltip(x, y); }

ICursorObjectQueries& CursorObjectQueries() { return g_queriesSlot.Get(); }

void ICursorObjectQueries::BuildCommandList(CCommandList& list, CObjectRefArray& objects)
{
    list.Clear();
    for (int32_t i = 0;; ++i) {
        CGameObject* object = objects.LiveAt(i);
        if (object == nullptr)
            break;
        if (IsKind(object->GetClassId(), ClassId::Active))
            static_cast<CActive*>(object)->BuildCommandList(list);
    }
    list.SetCompare(&CCommandList::ComparePanelOrder);
    list.Sort();
}

int32_t ICursorObjectQueries::TemplateFlags(int32_t templateRef)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    return record != nullptr ? record->GetValue(TemplateValue::Flags) : 0;
}
