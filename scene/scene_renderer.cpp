// The scene's resources for the whole run, loaded after the renderer opens and released before
// and after it closes.

#include "scene/scene_renderer.h"

#include <cstring>

#include "core/console/console.h"
#include "core/text/resource_path.h"
#include "players/player.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "render/textures/texture.h"
#include "render/camera/views.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_cache.h"

namespace {

// "BannerDef.tex" in the "Banners" folder: the banner of a player that has none of its own.
constexpr uint32_t kDefaultBannerName = 7426;

// The position in this list is the index in SSceneResources::markerMeshes, so reordering the names
// changes which mesh a reader of that array gets.
const char* const kMarkerMeshNames[kMarkerMeshCount] = {"Noise", "Scream", "Disable", "DisableBuilding", "NoPower"};

// Takes over the caller's reference to fresh without adding one, and gives up the slot's old
// reference. Callers pass a texture they have just obtained and must not release it themselves
// afterwards.
void Replace(CTexture*& slot, CTexture* fresh)
{
    if (slot != nullptr)
        slot->Release();
    slot = fresh;
}

void ReleaseTexture(CTexture*& slot) { Replace(slot, nullptr); }

// Each slot is set to null after its release, so a second call finds nothing to release; the
// start, the stop and the reload can all call this without knowing the current state.
void ReleaseMarkerMeshes()
{
    for (CMeshBase*& mesh : SceneResources().markerMeshes) {
        if (mesh != nullptr)
            ReleaseMesh(mesh);
        mesh = nullptr;
    }
}

// Overwrites the slots without releasing what they hold, so ReleaseMarkerMeshes has to run first,
// as both callers make sure.
void LoadMarkerMeshes()
{
    for (int i = 0; i < kMarkerMeshCount; ++i)
        SceneResources().markerMeshes[i] = GetMesh(kMarkerMeshNames[i], -1);
}

} // namespace

SSceneResources& SceneResources()
{
    static SSceneResources resources;
    return resources;
}

// BindSceneServices fills these in; they must be set before StartSceneRenderer runs, which reads
// them once at its end.
SSceneStartHooks& SceneStartHooks()
{
    static SSceneStartHooks hooks;
    return hooks;
}

int32_t StartSceneRenderer(int32_t deviceIndex, IWindowSystem& window)
{
    // Read before the renderer is opened, so the camera profiles are loaded even when opening
    // fails and the function returns 0.
    Cameras().ReadCameraParameters("Interface\\Camera.dat");
    if (!OpenRenderer(deviceIndex, window))
        return 0;
    // The views project with the open renderer's screen and its direction of y.
    const SRenderState& rs = RenderState();
    // Has to follow OpenRenderer, since the screen size and projection scales are copied from the
    // open renderer's state; the cameras keep this copy and not a link to it.
    Cameras().screen = SViewScreen{rs.screenWidthF, rs.screenHeightF, rs.projectionScaleX, rs.projectionScaleY};
    SSceneResources& r = SceneResources();
    Replace(r.pointer, GetTexture("Interface\\CursorsMM.tex", true));
    Replace(r.sideColor, GetTexture("Textures\\sidecolor.tex", true));
    ReleaseMarkerMeshes();
    LoadMarkerMeshes();
    Replace(r.selection, GetTexture("Textures\\Selection.tex", true));
    Replace(r.treeShadows, GetTexture("Textures\\TreeShadows.tex", true));

    // The banners: 16 images of 32 x 32, all transparent.
    Replace(r.banner, CreateTexture(kBannerSize, kBannerSize, kBannerSlots, 0, "Textures\\Banner.tex"));
    // One frame layout per banner slot is set before the slots are cleared, and the clearing goes
    // through r.banner, so the texture must already be in its place.
    r.banner->SetFrameLayout(kBannerSlots, 1, 1, 1);
    for (int32_t slot = 0; slot < kBannerSlots; ++slot)
        ClearPlayerBanner(slot);

    // The hooks run last, after the renderer is open and the textures and marker meshes have been
    // requested, so they can count on both steps being done.
    const SSceneStartHooks& hooks = SceneStartHooks();
    if (hooks.setLightingDefaults != nullptr)
        hooks.setLightingDefaults();
    if (hooks.setSelectionDefaults != nullptr)
        hooks.setSelectionDefaults();
    if (hooks.loadPanelLights != nullptr)
        hooks.loadPanelLights();
    return 1;
}

// The pointer and side-colour textures go before the renderer closes and the rest after it. Every
// slot ends as null, so a later start begins from an empty state. The logos are released here too,
// although StartSceneRenderer does not load them.
void StopSceneRenderer(int32_t flags)
{
    SSceneResources& r = SceneResources();
    ReleaseTexture(r.pointer);
    ReleaseTexture(r.sideColor);
    CloseRenderer(flags);
    ReleaseTexture(r.selection);
    ReleaseTexture(r.treeShadows);
    ReleaseTexture(r.banner);
    for (CTexture*& logo : r.logos)
        ReleaseTexture(logo);
    ReleaseMarkerMeshes();
}

int32_t SetPointerTexture(const char* name)
{
    // The new texture is fetched before the old one is given up, so an unknown name returns 0 and
    // the current pointer stays in use.
    CTexture* texture = GetTexture(name, false);
    if (texture == nullptr)
        return 0;
    Replace(SceneResources().pointer, texture);
    return 1;
}

// A slot outside the texture's images, or a call while there is no banner texture, is ignored.
void ClearPlayerBanner(int32_t slot)
{
    CTexture* banner = SceneResources().banner;
    if (banner == nullptr || slot < 0 || slot >= banner->GetImageCount())
        return;
    CTextureSurface* image = banner->GetImage(slot);
    // Zeroing all 32 x 32 x 4 = 4096 bytes sets alpha to 0 along with the colours. The Unload
    // after it makes the device copy be rebuilt from these pixels at the next bind; without it the
    // old banner could stay visible.
    if (image->Pixels() != nullptr)
        std::memset(image->Pixels(), 0, sizeof(uint32_t) * kBannerSize * kBannerSize);
    image->Unload();
}

int32_t CopyBannerImage(const char* path, uint32_t selector)
{
    CTexture* banner = SceneResources().banner;
    if (banner == nullptr)
        return 0;
    CTexture* source = GetTexture(path, false);
    if (source == nullptr)
        return 0;
    int32_t copied = 0;
    // Kept unsigned so that the single comparison with the image count below rejects every index
    // out of range.
    const uint32_t slot = banner->ImageIndex(selector);
    const CTextureSurface* from = source->GetImageCount() > 0 ? source->GetImage(0) : nullptr;
    // The copy below moves a fixed 4096 bytes, so size, pixel format and the presence of pixels
    // are all checked first; a smaller or narrower source would be read past its end.
    if (from == nullptr || from->width != kBannerSize || from->height != kBannerSize ||
        from->format != kTexFormatRGBA || from->Pixels() == nullptr) {
        Console().PrintF("Banner %s is not a 32 x 32 picture of 32 bits; the banner stays as it was", path);
    } else if (slot < uint32_t(banner->GetImageCount()) && banner->GetImage(int32_t(slot))->Pixels() != nullptr) {
        CTextureSurface* to = banner->GetImage(int32_t(slot));
        std::memcpy(to->Pixels(), from->Pixels(), sizeof(uint32_t) * kBannerSize * kBannerSize);
        to->Unload();
        copied = 1;
    }
    // Reached on success and on refusal alike, so the reference from GetTexture is given back
    // either way; a new early return above would have to release it too.
    source->Release();
    return copied;
}

// The side colour picks the banner image, the same number RemovePlayerFromFrameView later passes
// to ClearPlayerBanner.
int32_t LoadPlayerBanner(const CPlayer& player)
{
    CRefString path;
    FormatResourcePath(&path, kDefaultBannerName, nullptr);
    return CopyBannerImage(path.GetText(), uint32_t(player.GetSideColor()));
}

void ReloadMarkerMeshes()
{
    // The markers give up their references before the cache is emptied, so no slot is left
    // pointing at a dropped mesh; loading afterwards fetches them anew by name.
    ReleaseMarkerMeshes();
    ReleaseAllMeshes();
    LoadMarkerMeshes();
}
