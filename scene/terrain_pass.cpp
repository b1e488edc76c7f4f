// The surface view's terrain step: loads the overlay textures on first need and hands the
// prepared window to the renderer's DrawTerrain; with the textured terrain switched off it only
// classifies the quads, as the tunnel passes do.

#include "scene/terrain_scene.h"

#include "render/texture.h"

namespace {

// Two vertices agree when their dynamic light and brightness are equal.
bool Agree(const SVertexState& a, const SVertexState& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.brightness == b.brightness;
}

} // namespace

void CTerrainScene::ClassifyQuads()
{
    const STerrainWindow& w = m_frame.window;
    const int W = w.Width, N = w.Count;
    if (N <= 0 || W <= 0 || m_frame.state.GetCount() < N)
        return;
    SVertexState* s = m_frame.state.GetData();
    for (int v = 0; v <= N - W - 2; ++v) {
        int32_t flag = eQuadGeneral;
        const int R = v + 1, D = v + W, DR = v + W + 1;
        if (Agree(s[v], s[R])) {
            if (Agree(s[D], s[DR]))
                flag = Agree(s[R], s[D]) ? eQuadUniform : eQuadUniformX;
        } else if (Agree(s[v], s[D]) && Agree(s[R], s[DR])) {
            flag = eQuadUniformY;
        }
        s[v].quadFlags = flag;
    }
    for (int v = N - W; v < N; ++v)
        s[v].quadFlags = eQuadUniformY;
    for (int v = W - 1; v < N; v += W)
        s[v].quadFlags = eQuadUniformX;
    s[N - 1].quadFlags = eQuadUniform;
}

void CTerrainScene::DrawTerrainPass()
{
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
