#pragma once
// Entering worlds into their slots and taking them out again, creating and removing players and
// the game interface controller, and telling every interested part of the program about each
// change in a fixed order. Missions, saved games and the editor change the slots only through
// these operations.

#include <cstdint>

class CPlayer;
class CWorld;
class IGameInterface;

// 1 when entered; 0 for a slot outside 0..3 or taken, a world already in a slot, or a rectangle
// outside the 256 x 256 planes or off the 16-tile grid. The world slot then owns the world.
int AddWorld(CWorld* world, int slot, int keep);
// Removes the given world (null: every world) and deletes it; 1 when a world was removed.
int RemoveWorld(CWorld* world, int flag);
// Tells the other worlds, the world map, the views, the camera, the interface and the players
// that a world leaves play, then removes every player whose keep flag is 0.
void AnnounceWorldRemoval(CWorld* world, int flag);
// Rebuilds the grids of the given world (null: every world); 1 when one rebuild succeeded.
int RefreshWorlds(CWorld* world, uint32_t flags);
// The first world whose rectangle holds the tile, or null.
CWorld* WorldAtTile(int x, int y);
// The world shown by a view's current camera (view -1: the current view; 0..2), or null.
CWorld* GetViewWorld(int view);

// A new player in the slot of its index, or null when the index is outside 0..15, the slot is
// taken or the player's set-up fails.
CPlayer* CreatePlayerObject(int index, int sideColour, int race, int kind, int localFlag, int keep, const char* name);
// Tells the frame view, every world and the world map about a new player.
void AnnouncePlayer(CPlayer* player);
// Removes and deletes the player (null: every player); 0 when the player is not in the slot of
// its own index.
int RemovePlayer(CPlayer* player);
// A new interface controller attached to the player's world player in the world slot; it
// becomes the game record's interface when there is none yet.
IGameInterface* CreatePlayerInterface(CPlayer* player, int worldSlot);
// The local player's interface for the player's world player in the world slot: the game
// record's interface when there is one (bound to that world player and activated again, so that
// no second controller is left over), else a new one as by CreatePlayerInterface.
IGameInterface* AttachLocalInterface(CPlayer* player, int worldSlot);
// 1 when the game record's interface was deleted, 0 when there was none.
int DeleteGameInterface();
// The editor's new empty map of width x height tiles in slot 0, or null (the program then goes
// back to the front end).
CWorld* CreateEditorWorld(int width, int height);
