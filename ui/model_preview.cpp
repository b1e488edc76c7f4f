#include "ui/model_preview.h"

namespace {

IModelPreview g_none;
IModelPreview* g_bound = nullptr;

} // namespace

IModelPreview& ModelPreview() { return g_bound != nullptr ? *g_bound : g_none; }

void SetModelPreview(IModelPreview* preview) { g_bound = preview; }
