// The editor's re-derivation of an edited rectangle by passes: like the re-derivation after any
// terrain change (terrain_update.h), with the editor's texture and class rules, but the caller
// chooses the stages. An altitude step runs 0x70, painting kinds 0x01, the kind fill 0x29, and
// the end of a drag every pass over the rectangle the drag changed.

#include "editor/level_editor.h"

#include "editor/terrain_passes.h"
#include "editor/terrain_update.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <algorithm>

void CLevelEditor::UpdateTerrainRect(const STileRect& rect, uint32_t passes)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    const STileRect& edit = world->rect;
    SWorldServices& services = WorldServices();
    STileRect r{std::max(rect.left, edit.left), std::max(rect.top, edit.top), std::min(rect.right, edit.right - 1),
                std::min(rect.bottom, edit.bottom - 1)};
    if ((passes & TerrainPass::kDropCells) != 0)
        services.terrain->InvalidateTerrainCells(*world, r, 0);
    if ((passes & (TerrainPass::kTiles | TerrainPass::kTilesAfterAltitudes)) != 0)
        DeriveEditedTiles(*world, r);
    if ((passes & TerrainPass::kJoins) != 0) {
        UpdateJoinsAndSteepness(*world, r);
        services.objects->RefreshObjectsOnTerrain(*world, r, 0);
    }
    if ((passes & TerrainPass::kWater) != 0) {
        DrainDryWater(*world, r);
        const int m = world->margin;
        r = {std::max(r.left - 1, edit.left + m + 1), std::max(r.top - 1, edit.top + m + 1),
             std::min(r.right + 1, edit.right - m - 1), std::min(r.bottom + 1, edit.bottom - m - 1)};
        DeriveEditedWater(*world, r);
    }
    if ((passes & TerrainPass::kInnerClasses) != 0)
        UpdateInnerClasses(*world, r, world->editorValues[1]);
    if ((passes & TerrainPass::kSmallRegions) != 0 && r.left <= r.right && r.top <= r.bottom)
        SealSmallRegions(*world, r);
    services.objects->RefreshObjectsOnTerrainLate(*world, r, 0);
    if ((passes & (TerrainPass::kTiles | TerrainPass::kTilesAfterAltitudes | TerrainPass::kDropCells)) != 0)
        world->RefreshTerrainRect(r, 0);
}
