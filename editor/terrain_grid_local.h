#pragma once
// Grid access shared by the editor's terrain operations.

#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_services.h"

#include <cstdint>

// The world-map picture follows a changed tile when it shows the current world (level_editor.cpp).
void ReportEditorMapChange(int kind, int x, int y, int layer);

namespace editor_grid {

inline uint32_t& Tile(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }
inline uint32_t ClassOf(int x, int y) { return Tile(x, y) & TileWord::kClassMask; }
inline uint8_t& Corner(int x, int y) { return Planes().terrainKind[TileIndex(x, y)]; }
inline int KindOf(int x, int y) { return Corner(x, y) & CornerByte::kKindMask; }
inline int Altitude(int x, int y) { return Planes().groundHeight[TileIndex(x, y)]; }
inline uint16_t& Water(int x, int y) { return Planes().waterHeight[TileIndex(x, y)]; }
inline int WaterLevel(int x, int y) { return Water(x, y) & kWaterLevelMask; }
inline uint32_t& Texture(int x, int y) { return Planes().textureWord[TileIndex(x, y)]; }

// Change kinds of the world-map picture.
constexpr int kMapClass = 1;
constexpr int kMapAltitude = 2;
constexpr int kMapTexture = 8;

// Tells the world-map picture about a changed tile when it shows this world.
inline void ReportMap(const CWorld& world, int kind, int x, int y)
{
    IWorldMapServices& map = *WorldServices().worldMap;
    if (map.ShownWorld() == &world)
        map.UpdateTile(kind, x, y, 0);
}

// Writes an altitude as it stands (no range test): the layer-0 stand height moves by the same
// difference and the world-map picture follows.
inline void StoreAltitude(int x, int y, int value)
{
    SWorldPlanes& p = Planes();
    const int i = TileIndex(x, y);
    const int difference = value - p.groundHeight[i];
    p.groundHeight[i] = static_cast<uint16_t>(value);
    p.topHeight[0][i] = static_cast<uint16_t>(p.topHeight[0][i] + difference);
    ReportEditorMapChange(kMapAltitude, x, y, 0);
}

inline void SetClass(const CWorld& world, int x, int y, uint32_t tileClass)
{
    uint32_t& word = Tile(x, y);
    word = (word & ~TileWord::kClassMask) | tileClass;
    ReportMap(world, kMapClass, x, y);
}

inline bool IsRockOrWall(uint32_t tileClass)
{
    return tileClass == TileWord::kClassRock || tileClass == TileWord::kClassWall;
}

} // namespace editor_grid
