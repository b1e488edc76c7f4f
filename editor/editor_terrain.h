#pragma once
// The level editor's terrain operations. Every terrain change of the running game and of the
// editor ends in CWorld::OnTerrainChanged, which classifies the changed tiles through the
// editor service bound here (UpdateTerrainAfterEdit and its passability passes); the slope and
// level tests that building placement asks are plain reads of the world and live with it
// (world/terrain/slope_tests.h). The world reaches this library only through
// IEditorServices (world/world_services.h): the dependency runs one way, editor -> world.
//
// All operations work on the shared planes of world/tiles/tile_planes.h for one world (its
// rectangle bounds every read and write):
//   tile word     class, joins and tunnel joins of each tile
//   corner byte   terrain kind, trash and split flag of each corner (terrainKind plane)
//   altitude      ground height of each corner (groundHeight plane)
//   water word    liquid level of each corner (waterHeight plane)
//   texture word  the chosen texture of each tile (textureWord plane)
// A tile (x, y) has the corners (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1): corners 0-3.
//
// Random choices (textures) draw from the editor's random stream (objects/system/
// random_streams.h). The choice also decides the split of a tile and with it its joins, so
// every peer of a network game, whose streams start alike, derives the same passability.

#include "editor/editor_state.h"
#include "world/tiles/tile_rect.h"
#include "world/world_services.h"

#include <cstdint>

class CWorld;

// One draw (0..32767) of the editor's random stream.
int EditorRandom();

// The editor's side of the world's services: classification and the editor state reset.
class CEditorServices : public IEditorServices {
public:
    int ClassifyTerrainRect(CWorld& world, const STileRect& rect, int layer) override;
    void ResetEditorState() override;
    IGameInterface* CreateLevelEditor() override;
    void SetupNewMap(IGameInterface* editor, int width, int height) override;
};
// Installs the editor service into WorldServices() (start-up and tools).
void BindEditorServices();
