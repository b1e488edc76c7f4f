// The scene's shared state: console entries, scene options, fog mode, terrain textures and the
// lifetime of the terrain frame.

#include "scene/terrain/terrain_scene.h"

#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/terrain_batches.h"
#include "render/textures/texture.h"
#include "scene/mesh/mesh_cache.h"

// Console commands and numbered options write the same settings fields, which the drawing passes
// read when they next run. Texture slots of the shared frame are filled and emptied here through
// SwapTexture, so each change releases the texture it replaces. LoadTerrainTextures raises the
// ready flag that DrawTerrainPass tests first, and ReleaseTerrainScene lowers it and empties the
// vertex arrays. The host and the frame are held by reference and must outlive the scene, since
// the destructor still reaches the textures through the frame.
CTerrainScene::CTerrainScene(ITerrainSceneHost& host, STerrainFrame& frame)
    : m_host(host), m_frame(frame), m_stack(new uint16_t[kFillStackSize]), m_normals(new float[256 * 256]())
{
}

// Gives back only the textures; the frame's arrays and the batches stay as they are. Slots already
// emptied by ReleaseTerrainScene are null and pass through harmlessly.
CTerrainScene::~CTerrainScene()
{
    STerrainTextures& t = m_frame.textures;
    for (CTexture** slot : {&t.terrainSet, &t.water, &t.lava, &t.arrows, &t.terrainTypes, &t.resources, &t.symbols,
                            &t.tunnelWall, &t.tunnelFloor, &t.tunnelForbidden, &t.tunnelAllowed})
        SwapTexture(*slot, nullptr);
}

namespace {

int32_t WaterColorCommand(void* scene, const char* text)
{
    // The context is the pointer that RegisterSceneVariables stored with the command, so the cast
    // holds only for entries registered with a CTerrainScene.
    return static_cast<CTerrainScene*>(scene)->SetWaterColorText(text);
}

int32_t TunnelAmbientCommand(void* scene, const char* text)
{
    return static_cast<CTerrainScene*>(scene)->SetTunnelAmbientText(text);
}

int32_t TunnelTestCommand(void* scene, const char*)
{
    return static_cast<CTerrainScene*>(scene)->FillTunnelTestPattern();
}

int32_t TunnelReloadCommand(void* scene, const char*) { return static_cast<CTerrainScene*>(scene)->ReadTunnels(); }

} // namespace

// The entries keep the addresses of settings fields and of this scene, so the scene must stay
// alive and in place while the console can use them.
int32_t CTerrainScene::RegisterSceneVariables(CConsole& console)
{
    STerrainSettings& s = settings;
    const auto flag = [](int32_t* target, const char* name) {
        // The name is passed as an argument to "%s", so a percent sign in it would not be read as
        // a format.
        return CConsoleEntry().MakeIntVariable(target, "%s", name).SetRange(0, 1);
    };
    const auto command = [this](CConsoleEntry::IntHandlerTextCtx handler, const char* name) {
        return CConsoleEntry().MakeIntCommandStringCtx(handler, this, name);
    };
    const CConsoleEntry entries[] = {
        flag(&s.quake, "Graph.Quake"),
        flag(&s.rain, "Graph.Rain"),
        flag(&s.snow, "Graph.Snow"),
        flag(&s.terrain, "Graph.Terrain"),
        flag(&s.tunnels, "Graph.Tunnels"),
        flag(&s.tunnelsWall, "Graph.Tunnels.Wall"),
        flag(&s.tunnelsWallTransparent, "Graph.Tunnels.Wall.Transparent"),
        flag(&s.tunnelsCeiling, "Graph.Tunnels.Ceiling"),
        flag(&s.tunnelsForbidden, "Graph.Tunnels.Forbidden"),
        command(&WaterColorCommand, "Graph.WaterColor"),
        command(&TunnelAmbientCommand, "Graph.Tunnels.Ambient"),
        flag(&s.shadows, "Graph.Shadows"),
        flag(&s.resources, "Graph.Resources"),
        CConsoleEntry().MakeFloatVariable(&s.rainLength, "Graph.Rain.Length").SetRangeFloat(0, 10),
        CConsoleEntry().MakeFloatVariable(&s.fogA, "Graph.Fog.a"),
        CConsoleEntry().MakeFloatVariable(&s.fogB, "Graph.Fog.b"),
        CConsoleEntry().MakeFloatVariable(&s.fogC, "Graph.Fog.c"),
        CConsoleEntry().MakeDwordVariable(&GraphicsVariables().mipMapLevel, "Graph.MipMap.Level").SetRangeDword(0, 2),
        CConsoleEntry().MakeFloatVariable(&s.mipMapFactor, "Graph.MipMap.Factor").SetRangeFloat(0, 1000),
        command(&TunnelTestCommand, "Graph.Tunnels.Test"),
        command(&TunnelReloadCommand, "Graph.Tunnels.Reload"),
        CConsoleEntry().MakeFloatVariable(&s.drawDistance, "Graph.DrawDistance").SetRangeFloat(0, 1000),
        CConsoleEntry().MakeIntVariable(&s.fogSmooth, "Graph.Fog.Smooth").SetRange(0, 10),
        flag(&s.cloudShadows, "Graph.Cloud.Shadows"),
    };
    // Entries registered before a refusal stay registered; nothing here takes them back.
    for (const CConsoleEntry& entry : entries)
        if (entry.Register(console) == 0)
            return 0;
    return 1;
}

int32_t CTerrainScene::SetWaterColorText(const char* text) { return ParseColor(&m_frame.waterColor, text) ? 1 : 0; }

int32_t CTerrainScene::SetTunnelAmbientText(const char* text)
{
    // Parsed into a local array first, so text that fails to parse leaves the current ambient
    // colour untouched.
    float v[3];
    if (!ParseVector3(v, text))
        return 0;
    environment.tunnelAmbient = {v[0], v[1], v[2]};
    return 1;
}

namespace {

// Numbers without a case, such as 3 and 4, are ignored. Option 13 is handled by the callers
// because it is a level and not a flag.
void SetSceneOption(CTerrainScene& scene, int32_t n, int32_t value)
{
    STerrainSettings& s = scene.settings;
    switch (n) {
    case 0:
        s.rain = value;
        break;
    case 1:
        s.snow = value;
        // The mesh settings hold a snow switch of their own, so the option sets both.
        MeshSettings().snow = value;
        break;
    case 2:
        s.terrain = value;
        break;
    case 5:
        s.tunnels = value;
        break;
    case 6:
        s.tunnelsCeiling = value;
        break;
    case 7:
        s.tunnelsWall = value;
        break;
    case 8:
        s.tunnelsWallTransparent = value;
        break;
    case 9:
        s.atmosphericFog = value;
        break;
    case 10:
        s.shadows = value;
        break;
    case 11:
        s.showEdgeGrid = value;
        break;
    case 12:
        s.resources = value;
        break;
    default:
        break;
    }
}

} // namespace

void CTerrainScene::ApplyMipMapLevel(uint32_t level)
{
    uint32_t& current = GraphicsVariables().mipMapLevel;
    // Without this test, setting the level already in force would unload every texture for
    // nothing.
    if (current == level)
        return;
    current = level;
    // Every image uploads again at the new level on its next use.
    for (int32_t i = 0; i < TextureCount(); ++i)
        TextureAt(i)->UnloadImages();
}

// Option 13 selects mip-map level 1 here and level 0 in DisableSceneOption. The console range also
// allows 2, and enabling the option from there lowers the level to 1.
void CTerrainScene::EnableSceneOption(int32_t n)
{
    if (n == 13)
        ApplyMipMapLevel(1);
    else
        SetSceneOption(*this, n, 1);
}

void CTerrainScene::DisableSceneOption(int32_t n)
{
    if (n == 13)
        ApplyMipMapLevel(0);
    else
        SetSceneOption(*this, n, 0);
}

// The replacement is what gets stored: after white was turned into black, a renderer with vertex
// fog shows white again only once white is requested anew.
void CTerrainScene::SetFogMode(int32_t mode)
{
    if (mode == eFogWhite && !m_host.HasVertexFog())
        mode = eFogBlack;
    m_fogMode = mode;
}

// Works out the mode for the current view without touching m_fogMode, so white fog comes back when
// the camera leaves the tunnel view. Only white is replaced; none and black are returned as
// stored.
int32_t CTerrainScene::GetEffectiveFogMode()
{
    if (m_fogMode == eFogWhite && (environment.terrainFogBlack || m_host.Camera().IsTunnelView()))
        return eFogBlack;
    return m_fogMode;
}

void CTerrainScene::SwapTexture(CTexture*& slot, const char* name)
{
    // Fetched before the old texture is released, so that swapping a texture for itself does not
    // drop its last reference in between. A null name just empties the slot.
    CTexture* fresh = name != nullptr ? GetTexture(name, true) : nullptr;
    if (slot != nullptr)
        slot->Release();
    slot = fresh;
}

// Can be called again to change the terrain set, as each slot releases what it held. The arrows
// and resources overlays are left out because DrawTerrainPass loads them when first needed.
int32_t CTerrainScene::LoadTerrainTextures(const char* terrainSetName)
{
    STerrainTextures& t = m_frame.textures;
    ReleaseTerrainBatchTextures();
    SwapTexture(t.terrainSet, terrainSetName);
    for (int32_t& frame : m_frame.symbolFrames)
        frame = 0;
    m_terrainReady = 1;
    SwapTexture(t.water, "Terrains\\Water.tex");
    SwapTexture(t.lava, "Terrains\\Lava.tex");
    SwapTexture(t.tunnelWall, "Textures\\TunnelWall.tex");
    SwapTexture(t.tunnelFloor, "Textures\\TunnelFloor.tex");
    SwapTexture(t.tunnelForbidden, "Textures\\TunnelForbidden.tex");
    SwapTexture(t.tunnelAllowed, "Textures\\TunnelAllowed.tex");
    SwapTexture(t.symbols, "Textures\\Symbolic.tex");
    // A renderer without vertex fog turns white fog of war into black.
    SetFogMode(m_fogMode);
    return 1;
}

void CTerrainScene::ReleaseTerrainBatchTextures() { TerrainBatches().ReleaseTextures(); }

// Puts back the starting colours but keeps textures, vertex arrays and the ready flag. A rain
// length set from the console is overwritten with 4.
int32_t CTerrainScene::ResetSceneEnvironment()
{
    m_frame.window.SetNone();
    m_frame.waterColor = {1.0f, 1.0f, 1.0f, m_host.Lighting().colorScale};
    // Saved across the reset because assigning a fresh SSceneEnvironment would turn it to false.
    const bool black = environment.terrainFogBlack;
    environment = SSceneEnvironment{};
    environment.terrainFogBlack = black;
    settings.rainLength = 4.0f;
    return 1;
}

// Safe to repeat, since empty slots are skipped. Settings, environment and normals are kept, and
// LoadTerrainTextures must run before DrawTerrainPass draws again.
int32_t CTerrainScene::ReleaseTerrainScene()
{
    // The window is dropped before its arrays shrink to zero, so it does not go on describing
    // vertices that are gone.
    m_frame.window.SetNone();
    STerrainTextures& t = m_frame.textures;
    for (CTexture** slot : {&t.terrainSet, &t.water, &t.lava, &t.arrows, &t.terrainTypes, &t.resources, &t.symbols,
                            &t.tunnelWall, &t.tunnelFloor, &t.tunnelForbidden, &t.tunnelAllowed})
        SwapTexture(*slot, nullptr);
    TerrainBatches().Clear();
    m_frame.light.SetSize(0);
    m_frame.water.SetSize(0);
    m_frame.state.SetSize(0);
    m_frame.screen.SetSize(0);
    m_frame.waterHighlights.SetSize(0);
    m_terrainReady = 0;
    return 1;
}

// Starts a pick with no tile chosen: x, y and layer stay -1 unless a pass finds a tile under the
// cursor.
void CTerrainScene::BeginTerrainPick()
{
    STerrainPick& pick = m_frame.pick;
    pick.bestDepth = 1000.0f;
    pick.x = pick.y = pick.layer = -1;
    // The mouse point of this frame, in the renderer's screen direction.
    pick.cursorX = RenderState().hitTestX;
    pick.cursorY = RenderState().hitTestY;
    pick.enabled = 1;
}

// Clears only the switch, so the tile that was found can still be read afterwards, until the next
// BeginTerrainPick.
void CTerrainScene::EndTerrainPick() { m_frame.pick.enabled = 0; }
