#include "objects/lines/object_line_services.h"

#include "core/app/service_seam.h"
#include "objects/active/active.h"
#include "objects/system/object_creation.h"

namespace {

CObjectLineServices g_default;
CObjectLineServices* g_services = nullptr;

} // namespace

void ObjectLineServices::Set(CObjectLineServices* services) { g_services = services; }

CObjectLineServices& ObjectLineServices::Get() { return g_services ? *g_services : g_default; }

int CObjectLineServices::GetExperiencePoints(CActive* object) { return object->GetExperiencePoints(); }

void CObjectLineServices::SetExperiencePoints(CActive* object, int points) { object->SetExperiencePoints(points); }

CGameObject* CObjectLineServices::CreateObjectFromDesign(const CUnitDesign& design, CWorldPlayer* owner)
{
    return ::CreateObjectFromDesign(design, owner);
}

CGameObject* CObjectLineServices::CreateBareObjectFromTemplate(int32_t templateRef)
{
    return ::CreateBareObjectFromTemplate(templateRef);
}

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_objectLineServicesSeam{"CObjectLineServices",
                                            [] { return IsRealService(&ObjectLineServices::Get()); }};
} // namespace
