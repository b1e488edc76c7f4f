#pragma once
// Level files. A level is a land file ("Levels\<name>.lnd": the terrain planes of one map) and a
// mission file ("Levels\<name>.mis": the level-info record, the mission's changes to the land,
// markers and the text lines of the mission's objects). Several missions can share one land;
// a mission names its land by the land file's key. Both are written with the common file header
// and a compressed body (versions LD 4 and MD 7); the older bare forms (a zlib stream starting
// with LD 3 or MD 6) are read too.
//
// Land body: width, height, margin (int32 each), terrain name (string), terrain (LD 4: the
// terrain set's key; LD 3: its name), then per tile, rows top to bottom: ground heights (u16),
// tunnel codes (u8), terrain kinds (u8), resources (u8); the water level (int32) and the water
// heights (u16).
//
// Mission body: level-info record; a land-difference flag (u16) and, when 1, the planes minus
// the land file's (ground, tunnel, kind, resources; wrapping) followed by the absolute water
// level and water heights; the markers (count u16, then id and packed value); the object lines
// (strings), ended by an empty one.

#include "world/save/level_info.h"

#include <cstdint>

class CStream;
class CWorld;

// Options of LoadMissionBody: bits 0-3 the resource level (15: as stored), bit 4 passed to the
// object-line reader (lines of active objects and mines are skipped).
constexpr int kResourcesAsStored = 15;
constexpr int kSkipActiveLines = 0x10;

// The identification rule of level readers: a file whose header carries a value must carry
// `headerValue`; otherwise the first body word must be `bareValue`. The version found, or 0.
uint32_t IdentifyLevelFile(CStream& stream, uint32_t reportedValue, uint32_t headerValue, uint32_t bareValue);
// The identification value the file system reports for the file registered under the key (0
// for none or a file without header).
uint32_t ReportedFileValue(const uint8_t key[16]);

// Reads a land body (after width and height, which the caller has read and compared) into the
// world at (left, top); `version` carries the land version in its high word. 1 or 0.
int LoadWorld(CWorld& world, CStream& stream, const uint8_t landKey[16], int width, int height, uint32_t version,
              int left, int top, int worldIndex);

// Fills a level list's record from the mission file, its land file and its terrain set. A
// requested version with a high word must match the mission's. 1 or 0.
int ReadLevelHeader(const uint8_t missionKey[16], CLevelInfo* info, uint32_t requestedVersion);

// Whole-file checks that change nothing: each reads a level file through to the end of what its
// loader reads, so that a caller can refuse a damaged level before it lets the current one go.
// The land file of the key, of width x height (-1, -1: of any size); 1 when it reads whole.
int CheckLandFile(const uint8_t landKey[16], int width, int height);
// The mission file of the key and the land file it names; 1 when both read whole.
int CheckLevelFiles(const uint8_t missionKey[16]);
// The bodies, after the parts the callers read (land: width and height; mission: the level-info
// record); 1 when they read whole.
int CheckLandBody(CStream& stream, uint32_t version, int width, int height);
int CheckMissionBody(CStream& stream, int width, int height);
