#include "editor/editor_terrain.h"

#include "editor/terrain_update.h"
#include "objects/system/random_streams.h"

SEditorTerrainOptions& EditorTerrainOptions()
{
    static SEditorTerrainOptions options;
    return options;
}

int EditorRandom() { return DrawFromStream(RandomStream::Editor); }

void ResetEditorState() { EditorTerrainOptions() = SEditorTerrainOptions{}; }

int CEditorServices::ClassifyTerrainRect(CWorld& world, const STileRect& rect, int layer)
{
    return UpdateTerrainAfterEdit(world, rect, layer);
}

void CEditorServices::ResetEditorState() { ::ResetEditorState(); }

void BindEditorServices()
{
    static CEditorServices services;
    WorldServices().editor = &services;
}
