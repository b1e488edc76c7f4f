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
