/*
 * Hands callers the installed line services, or a built-in default object while none is installed.
 */
#include "objects/object_line_services.h"

#include "objects/active.h"

namespace {

CObjectLineServices g_none;
CObjectLineServices* g_services = nullptr;

} // namespace

// Stores the bare pointer without deleting the previous one; null restores the default.
void ObjectLineServices::Set(CObjectLineServices* services) { g_services = services; }

CObjectLineServices& ObjectLineServices::Get() { return g_services ? *g_services : g_none; }

int CObjectLineServices::GetExperiencePoints(CActive* object) { return object->GetExperiencePoints(); }
