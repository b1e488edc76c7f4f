// The editor operations that the terrain tools call but whose own work comes with the editor's
// slope limit and object settling, its whole-map commands and height-map import, its object
// placement and its tool panel. Until then they leave the level as it is, so the tools that
// call them still do all of their own work.

#include "editor/level_editor.h"

#include "objects/game_object.h"
#include "units/builder/immediate_lines.h"
#include "world/world.h"
#include "world/world_list.h"

int CLevelEditor::LimitSlopes(const STileRect& /*rect*/, int /*extend*/, int /*limit*/) { return 0; }

void CLevelEditor::FitAltitudeRange(int /*type*/) {}

STileRect CLevelEditor::SettleObjects(const STileRect& rect) { return rect; }

void CLevelEditor::RefloodWater(const STileRect& /*rect*/) {}

// The object leaves the level (its stage 0 takes it out of its cell and the id table).
void CLevelEditor::RemoveObject(CGameObject* object)
{
    if (object != nullptr)
        object->OnStage(0);
}

void CLevelEditor::ShowResourceAmount(int /*field*/, int /*amount*/) {}

void ImportHeightmapBmp(const char* /*path*/) {}

void SetObjectPlayerCommand(int32_t /*player*/) {}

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

// The player tools' own work on players without objects, start positions and mark points comes
// with them; until then every player stays, a start stands where it was set, and the marks are
// not listed.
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

void CLevelEditor::ListMarkPoints() {}

void CLevelEditor::RemoveStartPointEntry(int /*player*/) {}
