// The editor operations that the terrain tools call but whose own work comes with the editor's
// tool panel. Until then they leave the level as it is, so the tools that
// call them still do all of their own work.

#include "editor/level_editor.h"

#include "objects/game_object.h"
#include "units/builder/immediate_lines.h"
#include "world/world.h"
#include "world/world_list.h"

int CBuilderEditorLines::BuildBridge(int x1, int y1, int x2, int y2, int32_t templateRef)
{
    return EditorPlaceNarrowBridge(x1, y1, 0, x2, y2, 0, templateRef);
}

int CBuilderEditorLines::BuildLinkedBridge(int x1, int y1, int x2, int y2, int32_t templateRef)
{
    return EditorPlaceWideBridge(x1, y1, 0, x2, y2, 0, templateRef);
}

int CBuilderEditorLines::DigTunnel(int x1, int y1, int x2, int y2, int piece)
{
    return EditorDigTunnelLineNarrow(x1, y1, x2, y2, piece);
}

int CBuilderEditorLines::DigWideTunnel(int x1, int y1, int x2, int y2, int piece)
{
    return EditorDigTunnelLine(x1, y1, x2, y2, piece);
}

// The start point check's own work on players without objects and start positions comes with
// the checks before saving; until then every player stays and a start stands where it was set.
void CLevelEditor::RemovePlayersWithoutObjects() {}

int CLevelEditor::FindStartNear(int player)
{
    const CWorld* world = ::CurrentWorld();
    if (world == nullptr || player < 0 || player >= 16)
        return 0;
    const SLevelPlayerSlot& slot = world->levelInfo.slots[player];
    return (slot.slotFlags & CLevelInfo::kSlotUsed) != 0 &&
           world->rect.Contains(world->rect.left + slot.startX, world->rect.top + slot.startY);
}

