/*
 * Connects the world's editor service interface to this library: the overrides forward to the
 * terrain update, the state reset and CLevelEditor, through one static service object.
 */
#include "editor/editor_terrain.h"

#include "editor/level_editor.h"
#include "editor/terrain_update.h"
#include "interface/placement/placement_cursor.h"
#include "objects/system/random_streams.h"

int EditorRandom() { return DrawFromStream(RandomStream::Editor); }

int CEditorServices::ClassifyTerrainRect(CWorld& world, const STileRect& rect, int layer)
{
    return UpdateTerrainAfterEdit(world, rect, layer);
}

// The leading :: picks the free function; without it the method would call itself without end.
void CEditorServices::ResetEditorState() { ::ResetEditorState(); }

// The editor's lines (bridges, tunnel runs) are placed with the interface's placement cursor, as
// the game's are.
IGameInterface* CEditorServices::CreateLevelEditor()
{
    return new CLevelEditor(nullptr, std::make_unique<CPlacementCursor>());
}

void CEditorServices::SetupNewMap(IGameInterface* editor, int width, int height)
{
    // A null pointer or another kind of interface fails the cast and nothing is done.
    if (auto* levelEditor = dynamic_cast<CLevelEditor*>(editor))
        levelEditor->NewMap(width, height, 0);
}

void BindEditorServices()
{
    static CEditorServices services;
    WorldServices().editor = &services;
}
