// The surface view's terrain step: loads the overlay textures on first need and hands the
// prepared window to the renderer's DrawTerrain; with the textured terrain switched off it only
// classifies the quads, as the tunnel passes do.

#include "scene/terrain/terrain_scene.h"

#include "render/terrain_batches.h"
#include "render/textures/texture.h"

void CTerrainScene::ClassifyQuads()
{
    if (m_frame.state.GetCount() >= m_frame.window.Count)
        ClassifyTerrainQuads(m_frame.window, m_frame.state.GetData());
}

void CTerrainScene::DrawTerrainPass()
{
    TerrainBatches().SlotCount = 0;
    if (m_terrainReady == 0)
        return;
    if (settings.terrain == 0) {
        ClassifyQuads();
        return;
    }
    if (m_frame.window.Y0 == -1 || !HasLitWindow())
        return;
    STerrainTextures& t = m_frame.textures;
    const bool edgeGrid = m_host.IsEdgeGridKeyHeld() || settings.showEdgeGrid != 0;
    const bool resources = settings.resources != 0;
    if (edgeGrid && t.arrows == nullptr)
        t.arrows = GetTexture("Textures\\Arrows.tex", true);
    if (resources && t.resources == nullptr)
        t.resources = GetTexture("Textures\\resource.tex", true);
    if (RendererTable().DrawTerrain != nullptr)
        RendererTable().DrawTerrain(1, edgeGrid ? 1 : 0, 0, resources ? 1 : 0);
}
