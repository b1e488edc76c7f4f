#pragma once
// The cursor situations: what lies under the mouse pointer, sorted into one of 55 cases that the
// controller's cursor table (cursor_table.h) turns into a cursor kind.
//
//   0-5    ground by tile kind (5: a marked surface tile)
//   6-29   units: own, allied or ownerless by damage, disabling and movement; enemy and neutral
//          by whether they can be attacked from here; airborne air units apart
//   30-45  buildings: friendly, neutral or unreachable enemy, attackable enemy, kind 14, own kind 3
//   46-51  transporters and the other aircraft
//   52-54  passive objects (52 also anything else), 53 flagged pieces, 54 bridges
//
// The classification is a pure function of a few facts about the object; what the facts are
// read from (the object's class, owner, hit points, data record, and the values of classes that
// other parts of the game own) is cursor_object_queries.h.

#include "objects/system/type_mask.h"

#include <cstdint>

// How the object's owner stands to the local player.
enum class ECursorRelation : uint8_t {
    Own,     // the local player's
    Friend,  // an ally's, or no owner
    Neutral, // the owner's bit is in the local player's neutral mask
    Enemy,   // ... in its enemy mask
};

struct SCursorObjectFacts {
    CTypeMask classId = 0;
    ECursorRelation relation = ECursorRelation::Friend;
    bool damaged = false;      // hit points below the maximum
    bool disabled = false;     // object flag 8
    bool movementFlag = false; // bit 0x100 of a unit's movement word
    bool movementKind2 = false;
    bool airborne = false;  // an air-class unit in the air
    bool attackable = true; // see the range rule of the controller
    bool selected = false;
    bool hasFreeSpace = false; // transporters
    int32_t buildingKind = -1;
    int32_t transporterKind = -1;
    int32_t recordFlags = 0; // the data record's flag word
};

// Data-record flags the cursor reads.
namespace CursorRecordFlag {
constexpr int32_t BridgeBits = 0x7;
constexpr int32_t NotAttackable = 0x8;
constexpr int32_t NotSelectable = 0x10;
constexpr int32_t MarkedPiece = 0x40;
} // namespace CursorRecordFlag

// Tile kinds 0-15 (the low four bits of the tile word, or on the tunnel level 0 where a tunnel
// is dug and 15 elsewhere); marked: a surface tile whose marker byte is above 0. -1 for tile
// kind 13, whose answer is cursor kind 1 whatever the table holds.
int TileCursorSituation(uint32_t tileKind, bool marked);

int ObjectCursorSituation(const SCursorObjectFacts& facts);

// The distance of the range rule in 1/256 tile: max(|dx|, |dy|) + min(|dx|, |dy|) / 2.
int CursorRangeDistance(int dx, int dy);
