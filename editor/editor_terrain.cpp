#include "editor/editor_terrain.h"

#include "editor/terrain_update.h"

SEditorTerrainOptions& EditorTerrainOptions()
{
    static SEditorTerrainOptions options;
    return options;
}

uint32_t& EditorRandomState()
{
    static uint32_t state = 1;
    return state;
}

int EditorRandom()
{
    uint32_t& state = EditorRandomState();
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

void ResetEditorState()
{
    EditorTerrainOptions() = SEditorTerrainOptions{};
    EditorRandomState() = 1;
}

int CEditorServices::ClassifyTerrainRect(CWorld& world, const STileRect& rect, int layer)
{
    return UpdateTerrainAfterEdit(world, rect, layer);
}

void CEditorServices::ResetEditorState()
{
    ::ResetEditorState();
}

void BindEditorServices()
{
    static CEditorServices services;
    WorldServices().editor = &services;
}
