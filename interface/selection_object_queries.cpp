/*
 * Keeps one current query object that callers reach through an accessor; setting null brings back
 * the default.
 */
#include "interface/selection_object_queries.h"

#include "objects/game_object.h"

int32_t ISelectionObjectQueries::TemplateKind(CGameObject& object) { return object.GetTemplateValueFour(); }

namespace {
ISelectionObjectQueries g_defaultQueries;
ISelectionObjectQueries* g_queries = &g_defaultQueries;
} // namespace

ISelectionObjectQueries& SelectionObjectQueries() { return *g_queries; }

void SetSelectionObjectQueries(ISelectionObjectQueries* queries)
{
    // The pointer is stored without ownership, so the object must outlive its use here.
    g_queries = queries != nullptr ? queries : &g_defaultQueries;
}
