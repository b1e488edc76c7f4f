#pragma once
// Object lines: single lines of 8-bit text that describe one object of a level, typed at the
// console or placed by the level editor. A line holds a few comma-separated numbers, the name of
// the object's template and, after " # ", the part words of its four mount places ("Part" or
// "Part@Second": the part and the object mounted on it). Passive map pieces and trains have lines
// of their own that start with a keyword ("bridge", "CornerOrEdge", "train", "railroad").
//
// Mission-file lines hold tiles relative to the current world's origin: the reader adds it and the
// writer subtracts it, for every tile of every form, so a level written and read back lands where
// it was. Experience is written and read as experience points.
//
// Numbers are clamped into their ranges (health and disabled 0..100 percent, experience 0..1020
// points, shield -1..2, layer 0..1); a player number outside 0..15 or a tile that no map position
// can hold (outside 0..255 once the origin is added) makes the line invalid.
//
// Readers never leave a half-made object behind: an object made but not placed is released. Part
// words that name no template end the part list; the object is made with the parts read so far.
//
// Depends on: object creation, buildings, players, passive placement and the world's rectangle
// through objects/object_line_services.h.

#include <string>

class CGameObject;

// Template values the object lines read (value i is the 32-bit word i of the record).
namespace LineValue {
constexpr int DisableLimit = 19; // byte 76, 16 bits
constexpr int DisableKind = 20;  // byte 80, 8 bits
constexpr int Flags = 23;        // byte 92
constexpr int DefaultShield = 28;
constexpr int BuildingKind = 33;
constexpr int FixedPart = 38; // place i at value 38 + 2 * i (bytes 152, 160, 168, 176)
constexpr int SurfaceVariantFlag = 0x40;
} // namespace LineValue

// Kinds of buildings the lines treat specially (besides the extension kinds, IsExtensionKind).
namespace LineBuildingKind {
constexpr int Accumulator = 2; // starts fully charged
constexpr int Paired = 15;     // stands with a partner building
} // namespace LineBuildingKind

// The placement line "x, y[, heading] Template # parts": places a new object on the current world
// at that tile, on the layer the viewport shows. 1 when an object was made and placed.
int ParseObjectLine(const char* line);

// The editor line "x, y, heading, player, health, experience, disabled, shield Template # parts".
// The placed object (owned by the world) or null.
CGameObject* ReadEditorObjectLine(const char* line);

// A line of a mission file: a keyword line, or the generic line of 13 or 9 numbers (x, y, layer,
// heading, player, health, experience, disabled, shield[, target x, y, second x, y]). The outputs
// are set to -1 first; a building of kind 9 or 10 with a target puts its target tile and 0 there.
// With `skipActive` lines of active objects and mines give null. The placed object or null.
CGameObject* ReadMissionObjectLine(const char* line, int skipActive, int* targetX, int* targetY, int* targetZ);

// The mission-file line of an object, its tiles relative to (originX, originY). 1 when a line was
// produced, 0 for objects that have none (`out` is then empty).
int WriteMissionObjectLine(CGameObject* object, int originX, int originY, std::string* out);
