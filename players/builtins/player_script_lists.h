#pragma once
// The player's script lists and the counts the player built-ins take from a world player's
// lists.
//
// Script data (ints) and script units (counted unit references with a keep flag each) belong to
// the owner CPlayer and last the whole game. A script names their entries by index; an index at
// or beyond the end grows the list, filling the new entries with 0 (null units, keep 0). Indices
// from kMaxScriptListIndex up are refused like negative ones (set: nothing; get: 0 or null), so a
// script cannot make the player allocate gigabytes.
//
// The walks over the world player's unit and building lists drop dead entries as they meet them.

#include <cstdint>

class CGameObject;
class CPlayer;
class CWorldPlayer;

inline constexpr int32_t kMaxScriptListIndex = 65535;

void SetPlayerScriptData(CPlayer& player, int32_t index, int32_t value);
int32_t GetPlayerScriptData(const CPlayer& player, int32_t index);
// A movable unit that is alive, or stored with a non-zero keep flag, takes the slot (one counted
// reference); anything else clears it.
void SetPlayerScriptUnit(CPlayer& player, int32_t index, CGameObject* unit, int32_t keep);
// The unit of the slot; a unit that died while stored with keep 0 is forgotten here and gives
// null.
CGameObject* GetPlayerScriptUnit(CPlayer& player, int32_t index);

// Alive units of the world player's unit list.
int CountAliveUnits(CWorldPlayer& worldPlayer);
// The n-th alive unit (from 0) in list order; null when there are n or fewer.
CGameObject* GetAliveUnit(CWorldPlayer& worldPlayer, int32_t n);
// Buildings of the world player and the parts they hold (generators, silos) whose building kind
// is `kind`, alive or not; dead entries leave the lists on the way.
int CountPlayerBuildingsOfKind(CWorldPlayer& worldPlayer, int kind);
// Buildings of the player in the disc, kinds 9, 10, 12, 17 and 18 left out and kind 15 counted
// only for the first record of its type.
int CountPlayerBuildingsInDisc(CWorldPlayer& worldPlayer, int x, int y, int layer, int radius);
