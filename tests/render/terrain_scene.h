#pragma once
// A small terrain scene for the terrain and decal drawing: the shared planes of a square of
// tiles with hills and a lake, a current world with an interface player, the visible window over
// all of it with its per-vertex arrays, a camera matrix looking straight down (one tile = `cell`
// pixels, heights lifting the ground up the screen), and the terrain textures. No test framework
// here, so that the benchmarks build the same scene.

#include "render/terrain_batches.h"
#include "render/terrain_window.h"
#include "render/textures/texture.h"
#include "render/camera/views.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <cstring>
#include <memory>
#include <vector>

namespace rendertest {

class CSceneInterface final : public IGameInterface {
public:
    CWorldPlayer* player = nullptr;
    CWorldPlayer* ControlledWorldPlayer() override { return player; }
};

struct STerrainScene {
    // A window of size x size tiles from (x0, y0); water (level `waterLevel`) covers the tiles
    // whose ground lies below it.
    STerrainScene(int32_t x0, int32_t y0, int32_t size, float cell, uint16_t waterLevel = 0)
        : x0(x0), y0(y0), size(size), cell(cell)
    {
        world = std::make_unique<CWorld>();
        player.playerBit = 1;
        worldPlayer = std::make_unique<CWorldPlayer>();
        worldPlayer->SetOwner(&player);
        worldPlayer->world = world.get();
        ui.player = worldPlayer.get();
        previousInterface = GameRecord().interface;
        GameRecord().interface = &ui;
        previousWorld = CurrentWorld();
        SetCurrentWorld(world.get());

        SWorldPlanes& p = Planes();
        for (int32_t y = y0; y <= y0 + size && y < 256; ++y)
            for (int32_t x = x0; x <= x0 + size && x < 256; ++x) {
                const int i = TileIndex(x, y);
                // Gentle hills: heights 1536..2560 (6..10 tiles).
                p.groundHeight[i] = static_cast<uint16_t>(2048 + ((x * 37 + y * 91) % 17 - 8) * 64);
                p.waterHeight[i] = waterLevel;
                p.textureWord[i] = static_cast<uint32_t>((x + y) % 4) | (static_cast<uint32_t>(x % 8) << 9) |
                                   ((x + y) % 2 ? 0x8000u : 0u);
                p.tileWord[i] = 0;
                p.resources[i] = 0;
            }
        SetWindow(x0, y0, x0 + size, y0 + size);

        CCameraSystem& cameras = Cameras();
        std::memset(cameras.viewMatrix, 0, sizeof cameras.viewMatrix);
        float(&m)[4][4] = cameras.viewMatrix;
        m[0][0] = cell;
        m[3][0] = -static_cast<float>(x0) * cell;
        m[1][1] = cell;
        m[2][1] = -cell * 0.25f;
        m[3][1] = -static_cast<float>(y0) * cell;
        m[2][2] = -0.01f;
        m[3][2] = 0.5f;
        cameras.focalScale = 0.5f;
        cameras.currentView.centreX = 0;
        cameras.currentView.centreY = 0;
    }
    ~STerrainScene()
    {
        TerrainFrame().textures = STerrainTextures{};
        for (CTexture* t : textures)
            t->Release();
        GameRecord().interface = previousInterface;
        SetCurrentWorld(previousWorld);
    }

    // The window with fresh arrays: ground colours 0.5, brightness 255, no fog, the visibility
    // flags from the planes.
    void SetWindow(int32_t wx0, int32_t wy0, int32_t wx1, int32_t wy1)
    {
        STerrainFrame& f = TerrainFrame();
        f.window.Set(wx0, wy0, wx1, wy1);
        f.SizeVertexArrays();
        std::memset(f.visibility, 0, sizeof f.visibility);
        const SWorldPlanes& p = Planes();
        for (int32_t k = 0; k < f.window.Count; ++k) {
            f.light[k] = SVertexLight{0.5f, 0.5f, 0.5f};
            f.state[k] = SVertexState{0, 0, 0, 255.0f, 0, 255.0f, 0};
            f.screen[k] = SVertexScreen{};
        }
        for (int32_t y = wy0; y <= wy1; ++y)
            for (int32_t x = wx0; x <= wx1; ++x) {
                const int i = TileIndex(x, y);
                const int water = p.waterHeight[i] & kWaterLevelMask, ground = p.groundHeight[i];
                f.visibility[x * 256 + y] = ground < water ? (water - ground > 256 ? 0x0F : 0x07) : 0x03;
            }
        f.pick = STerrainPick{};
    }

    // A texture of `images` images of 16 x 16 pixels of one colour each (red in bits 0-7).
    CTexture* MakeTexture(int32_t images, uint32_t colour)
    {
        CTexture* t = CreateTexture(16, 16, images, 0);
        for (int32_t i = 0; i < images; ++i) {
            uint32_t* pixels = t->GetImage(i)->Pixels();
            for (int n = 0; n < 256; ++n)
                pixels[n] = colour;
        }
        if (images > 1)
            t->SetFrameLayout(static_cast<uint32_t>(images), 1, 1, 1);
        textures.push_back(t);
        return t;
    }
    // Ground (one image), water (24 frames), arrows, symbols and resources.
    void MakeTerrainTextures()
    {
        STerrainTextures& t = TerrainFrame().textures;
        t.terrainSet = MakeTexture(1, 0xFF30A040);
        t.water = MakeTexture(24, 0xFFC06020);
        t.arrows = MakeTexture(16, 0xFFFFFFFF);
        t.symbols = MakeTexture(64, 0xFF00FFFF);
        t.resources = MakeTexture(1, 0xFF00D0FF);
    }

    int32_t x0, y0, size;
    float cell;
    std::unique_ptr<CWorld> world;
    CPlayer player;
    std::unique_ptr<CWorldPlayer> worldPlayer;
    CSceneInterface ui;
    IGameInterface* previousInterface = nullptr;
    CWorld* previousWorld = nullptr;
    std::vector<CTexture*> textures;
};

} // namespace rendertest
