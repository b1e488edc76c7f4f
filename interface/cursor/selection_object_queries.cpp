/*
 * Gives the default answers that take more than a constant, and the slot through which callers
 * reach the queries in use.
 */
#include "interface/cursor/selection_object_queries.h"

#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/map_object.h"
#include "world/tiles/tile_queries.h"

int32_t ISelectionObjectQueries::TemplateKind(CGameObject& object) { return object.GetTemplateValueFour(); }

bool ISelectionObjectQueries::HasPlatoonMembers(CGameObject& platoon)
{
    // An object that is not a CActive has no members to count and answers false.
    auto* active = dynamic_cast<CActive*>(&platoon);
    return active != nullptr && ActiveServices::Get().GetPlatoonMemberCount(active) > 0;
}

namespace {
// The lookups put a reference of their own into the slot; it is handed on.
template <class Lookup>
TRefPtr<CGameObject> Found(Lookup lookup)
{
    CMapObject* found = nullptr;
    lookup(&found);
    // Adopt takes over the reference the lookup already counted; adding another here would keep
    // the object alive for good. If the lookup leaves the slot null, the result is empty.
    return TRefPtr<CGameObject>::Adopt(found);
}
} // namespace

TRefPtr<CGameObject> ISelectionObjectQueries::TileOccupant(int32_t x, int32_t y, int32_t layer)
{
    return Found([&](CMapObject** slot) { GetTileOccupant(x, y, layer, slot, nullptr); });
}

TRefPtr<CGameObject> ISelectionObjectQueries::UnitOnTile(int32_t x, int32_t y, int32_t layer)
{
    return Found([&](CMapObject** slot) { FindUnitOnTile(x, y, layer, slot); });
}

namespace {
ISelectionObjectQueries g_defaultQueries;
const TServiceSlot<ISelectionObjectQueries> g_queriesSlot{"ISelectionObjectQueries", &g_defaultQueries};
} // namespace

ISelectionObjectQueries& SelectionObjectQueries() { return g_queriesSlot.Get(); }
