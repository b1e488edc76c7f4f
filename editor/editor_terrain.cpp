#include "editor/editor_terrain.h"

#include "editor/level_editor.h"
#include "interface/controller/controller_placement_host.h"
#include "interface/placement/placement_cursor.h"
#include "editor/terrain_update.h"
#include "objects/system/random_streams.h"

int EditorRandom() { return DrawFromStream(RandomStream::Editor); }

int CEditorServices::ClassifyTerrainRect(CWorld& world, const STileRect& rect, int layer)
{
    return UpdateTerrainAfterEdit(world, rect, layer);
}

void CEditorServices::ResetEditorState() { ::ResetEditorState(); }

// The editor tests its placements with the game's placement cursor, which asks the editor (as
// its controller) for the player and the selection.
IGameInterface* CEditorServices::CreateLevelEditor()
{
    auto* editor = new CLevelEditor();
    editor->ToolState().SetPlacementCursor(
        std::make_unique<CPlacementCursor>(std::make_unique<CControllerPlacementHost>(*editor)));
    return editor;
}

void CEditorServices::SetupNewMap(IGameInterface* editor, int width, int height)
{
    if (auto* levelEditor = dynamic_cast<CLevelEditor*>(editor))
        levelEditor->NewMap(width, height, 0);
}

void BindEditorServices()
{
    static CEditorServices services;
    WorldServices().editor = &services;
}
