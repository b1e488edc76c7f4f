#pragma once
// Queries for the object standing on a tile. Each looks at the tile word first and then walks
// the one cell list that holds the tile, in list order, stopping at the first match. The slot
// forms put the match into *slot with a reference of its own, releasing what the slot held; a
// failed precondition or no match leaves the slot empty.

class CGameObject;
class CMapObject;

// Tile objects (not flying aircraft) on a tile whose occupant field of the layer is set, or a
// bridge tile of the surface; flying aircraft exactly on the tile when only its flight mask is set.
int FindTileObjectInLayer(int x, int y, int layer, CMapObject** slot);
// As above without the flying aircraft.
int FindTileObject(int x, int y, int layer, CMapObject** slot);
// The solid occupant (building, blocking passive) of the tile, skipping `excluded`.
int GetTileOccupant(int x, int y, int layer, CMapObject** slot, const CGameObject* excluded);
// The passage object on a passage tile, without a reference of the caller's own.
CMapObject* FindPassageObject(int x, int y, int layer);
// The bridge over a bridge tile of the surface.
int GetBridgeOnTile(int x, int y, int layer, CMapObject** slot);
// The movable unit standing exactly on the tile.
int FindUnitOnTile(int x, int y, int layer, CMapObject** slot);
// As FindUnitOnTile; an aircraft counts only while its flag bit 18 or 19 is set.
int GetUnitOnTile(int x, int y, int layer, CMapObject** slot);
// The movable unit on the surface tile holding flight level `bit` of the tile's flight mask.
int GetUnitOnTileMasked(int x, int y, int bit, CMapObject** slot);
