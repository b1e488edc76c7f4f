#pragma once
// Commands on the wire: the network layer packs the orders of the local player into its turn
// messages and unpacks those of its peers. A packed command is a fixed record of 24 bytes
// (little-endian): number (u16), the six parameter bytes, the parameter, template references A
// and B (i32 each) and the target as its world id (i32, -1 for none). Object pointers never
// travel; the world's id registry turns targets into ids and back.
//
// Unpacking refuses what no peer of the same game can have sent: a number without a command
// descriptor (other than the record commands 289 to 294) and a target id that names no object.

#include <cstdint>

class CCommand;
class CGameObject;
class CStream;

// The world's id registry as commands need it.
class CCommandTargets {
public:
    virtual ~CCommandTargets() = default;
    // The world id of an object, or -1 when it has none.
    virtual int32_t GetTargetId(CGameObject* object) = 0;
    // The live object of a world id (not counted for the caller), or null.
    virtual CGameObject* FindTarget(int32_t id) = 0;
};

constexpr int kPackedCommandSize = 24;

// Writes the packed record; false when the stream failed or the target has no world id.
bool PackCommand(const CCommand& command, CStream* stream, CCommandTargets& targets);

// Reads one packed record into a new command (count 1); null, with the stream in kStreamRefused,
// when the record is refused, or null when the stream ran short.
CCommand* UnpackCommand(CStream* stream, CCommandTargets& targets);
