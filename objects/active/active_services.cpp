#include "objects/active/active_services.h"

namespace {

CActiveWorld g_none;
CActiveWorld* g_service = nullptr;

} // namespace

void ActiveServices::Set(CActiveWorld* service) { g_service = service; }

CActiveWorld& ActiveServices::Get() { return g_service ? *g_service : g_none; }
