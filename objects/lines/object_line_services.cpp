/*
 * Gives the object lines one access point to their services and forwards experience and object
 * creation to the object model by default.
 */
#include "objects/lines/object_line_services.h"

#include "objects/active/active.h"
#include "objects/system/object_creation.h"

namespace {

CObjectLineServices g_default;
const TServiceSlot<CObjectLineServices> g_servicesSlot{"CObjectLineServices", &g_default};

} // namespace

CObjectLineServices& ObjectLineServices::Get() { return g_servicesSlot.Get(); }

int CObjectLineServices::GetExperiencePoints(CActive* object) { return object->GetExperiencePoints(); }

void CObjectLineServices::SetExperiencePoints(CActive* object, int points) { object->SetExperiencePoints(points); }

CGameObject* CObjectLineServices::CreateObjectFromDesign(const CUnitDesign& design, CWorldPlayer* owner)
{
    // The leading `::` selects the free function; without it the member would call itself without
    // end.
    return ::CreateObjectFromDesign(design, owner);
}

CGameObject* CObjectLineServices::CreateBareObjectFromTemplate(int32_t templateRef)
{
    return ::CreateBareObjectFromTemplate(templateRef);
}
