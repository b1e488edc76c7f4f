#include "objects/active/active_services.h"

#include "core/app/service_seam.h"

namespace {

CActiveWorld g_none;
CActiveWorld* g_service = nullptr;

} // namespace

void ActiveServices::Set(CActiveWorld* service) { g_service = service; }

CActiveWorld& ActiveServices::Get() { return g_service ? *g_service : g_none; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_activeWorldSeam{"CActiveWorld", [] { return IsRealService(&ActiveServices::Get()); }};
} // namespace
