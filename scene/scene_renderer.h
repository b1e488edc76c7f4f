#pragma once
// The scene's start and stop around the renderer: StartSceneRenderer reads the camera profiles,
// opens the renderer on the chosen display device and loads what the scene keeps for the whole
// run (pointer and marker textures, marker meshes, selection and tree-shadow atlases, the player
// banner texture); StopSceneRenderer releases them and closes the renderer. The player banners
// live in the banner texture: image i is the banner of player slot i, 32 x 32 pixels.
//
// The resources are one object, SceneResources(); every reference is null before the start and
// after the stop. Main thread; the banner and pointer functions under the frame semaphore.

#include <cstdint>

class CMeshBase;
class CPlayer;
class CTexture;
class IWindowSystem;

inline constexpr int kMarkerMeshCount = 5;
inline constexpr int kBannerSlots = 16;
inline constexpr int kBannerSize = 32;

struct SSceneResources {
    CTexture* pointer = nullptr;
    CTexture* sideColor = nullptr;
    CMeshBase* markerMeshes[kMarkerMeshCount] = {};
    CTexture* selection = nullptr;
    CTexture* treeShadows = nullptr;
    CTexture* banner = nullptr;
    CTexture* logos[3] = {};
};

SSceneResources& SceneResources();

// What the start-up sets besides its own resources (the day cycle's first keys, the panel
// lights, the selection defaults); each hook may be null.
struct SSceneStartHooks {
    void (*setLightingDefaults)() = nullptr;
    void (*setSelectionDefaults)() = nullptr;
    void (*loadPanelLights)() = nullptr;
};
SSceneStartHooks& SceneStartHooks();

// 1, or 0 when the renderer could not be opened (then nothing is loaded).
int32_t StartSceneRenderer(int32_t deviceIndex, IWindowSystem& window);
void StopSceneRenderer(int32_t flags);
// Replaces the pointer texture; 1 when the texture exists.
int32_t SetPointerTexture(const char* name);
// Clears the banner image of a slot (0..15) to transparent.
void ClearPlayerBanner(int32_t slot);
// Copies the first image of the texture at path into the banner image named by selector (image
// number in the low bits). Only a first image of 32 x 32 pixels at 32 bits is copied; anything
// else leaves the banner as it was and is reported on the console. 1 when copied.
int32_t CopyBannerImage(const char* path, uint32_t selector);
// A player's banner into the banner image of its slot (the slot of its side colour): the default
// banner of the "Banners" folder; the local player's own banner replaces it when the game's
// interface starts. 1 when copied.
int32_t LoadPlayerBanner(const CPlayer& player);
// "Graph.Mesh.Cache.Clear": the marker meshes are released, every mesh of the cache dropped, and
// the marker meshes loaded again by name.
void ReloadMarkerMeshes();
