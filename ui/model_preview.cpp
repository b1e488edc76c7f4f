/*
 * Routes ModelPreview() through a service slot that defaults to g_none.
 */
#include "ui/model_preview.h"

namespace {

IModelPreview g_none;
const TServiceSlot<IModelPreview> g_boundSlot{"IModelPreview", &g_none};

} // namespace

IModelPreview& ModelPreview() { return g_boundSlot.Get(); }
