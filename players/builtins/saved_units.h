#pragma once
// The player's saved-unit buffers: units of one world copied off the map under an int key, to be
// counted, combined and recreated later in any of the player's worlds. A record keeps the unit's
// design (the kind word below comes from it) and its 14 state values, which the unit classes fill
// and read back (units/unit_state.h: hit points, damage, experience points and level, shield,
// mines left, round counts). Without the unit classes the players keep hit points (value 0),
// experience points (2) and level (3) themselves; the other values stay 0.
//
// Kind word of a record: the design's flag word (bits 0-2 the chassis's movement kind, 0x10
// military or 0x20 civil, bits 8-9 from the chassis's flags). A kind mask is read as three 4-bit
// groups; a record passes when, in every group where the mask has a bit, its kind word shares one.
//
// A buffer holds at most kMaxSavedUnits records: appending a buffer to itself again and again
// stops growing there instead of exhausting memory.

#include <cstdint>

class CGameObject;
class CPlayer;
class CWorldPlayer;

inline constexpr int32_t kAllUnitKinds = 4095;
inline constexpr int32_t kMaxSavedUnits = 65536;

bool PassesKindMask(uint32_t kindWord, int32_t mask);
// Replaces buffer `key` by the alive units of the world player's unit list that pass the mask
// (no test for kAllUnitKinds) and, unless x is -1, stand on the layer within `range` tiles of
// (x, y) (the larger tile difference plus half the smaller). The index of the last record, 0 when
// none was saved (the buffer is then gone).
int32_t SaveUnits(CWorldPlayer& worldPlayer, int32_t key, int32_t mask, int x, int y, int layer, int range);
// Replaces buffer `key` by the one unit's record; 0. Nothing for a unit that is not alive.
int32_t SaveUnit(CPlayer& player, int32_t key, CGameObject* unit);
// Records of the buffer that pass the mask (always tested); 0 without the buffer.
int32_t CountSavedUnits(const CPlayer& player, int32_t key, int32_t mask);
// Makes every record that passes the mask again for the world player, each on the nearest free
// tile around (x, y) on the layer, with its state; the number placed. The buffer stays.
int32_t RestoreUnitsAt(CWorldPlayer& worldPlayer, int32_t key, int32_t mask, int x, int y, int layer);
void ResetSavedUnits(CPlayer& player, int32_t key);
// Appends copies of buffer `source` (as it was at the call) to buffer `key`, making it when
// needed; the number of records of `key`. Without a source buffer nothing changes.
int32_t AppendSavedUnits(CPlayer& player, int32_t key, int32_t source);
