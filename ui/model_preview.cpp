#include "ui/model_preview.h"

#include "core/app/service_seam.h"

namespace {

IModelPreview g_none;
IModelPreview* g_bound = nullptr;

} // namespace

IModelPreview& ModelPreview() { return g_bound != nullptr ? *g_bound : g_none; }

void SetModelPreview(IModelPreview* preview) { g_bound = preview; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_modelPreviewSeam{"IModelPreview", [] { return IsRealService(&ModelPreview()); }};
} // namespace
