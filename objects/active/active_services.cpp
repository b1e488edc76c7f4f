/*
 * Keeps one shared plain CActiveWorld as the fallback behind ActiveServices::Get.
 */
#include "objects/active/active_services.h"

namespace {

CActiveWorld g_none;
const TServiceSlot<CActiveWorld> g_serviceSlot{"CActiveWorld", &g_none};

} // namespace

CActiveWorld& ActiveServices::Get() { return g_serviceSlot.Get(); }
