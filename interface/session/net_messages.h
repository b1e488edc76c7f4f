#pragma once
// The payloads the interface exchanges through the multiplayer session (all little-endian; the
// first byte is the kind):
//
// Order (kind 0), 40 + 4 n bytes: 0 kind, 4 u32 size, 8 u8 sender's player index, 12 u16
// command number, 14 the six parameter bytes, 20 u32 parameter, 24 u32 and 28 u32 the template
// references, 32 u32 the target's entity id (0: none), 36 u8 unit-list mode, 38 u16 n, 40 the n
// ids split into their n low halves followed by their n high halves. For the change-script
// command bytes 14-29 carry its 16-byte script key instead.
//
// Design (kinds 1 new, 2 changed), 2 L + 8 m + 97 bytes (the last three are padding): 0 kind,
// 4 u32 size, 8 u8 sender, 12 design number, 16 template reference, 20 flags, time, price,
// shield index, 36 the 16-byte script key, 52 the four part pairs (8 u32), 84 u32 m, 88 u32
// L + 1, 92 the m extra pairs, then the name in UTF-16 with its terminator.
//
// Player information (kind 3), 52 + 16 n bytes: 0 kind, 4 u32 size, 8 u8 sender, 12 u32 voice
// setting, 16 banner key, 32 statistics banner key, 48 u32 n, 52 the n script keys.

#include <cstdint>
#include <cstring>

namespace NetMessage {
constexpr uint8_t kOrder = 0;
constexpr uint8_t kNewDesign = 1;
constexpr uint8_t kChangedDesign = 2;
constexpr uint8_t kPlayerInfo = 3;
// Kinds at or above this belong to the session itself.
constexpr uint8_t kFirstSessionKind = 0xFD;

constexpr uint32_t kOrderHeader = 40;
constexpr uint32_t kDesignHeader = 92;
constexpr uint32_t kDesignPadding = 3;
constexpr uint32_t kPlayerInfoHeader = 52;
// Offsets shared by every kind.
constexpr uint32_t kSizeOffset = 4;
constexpr uint32_t kSenderOffset = 8;
} // namespace NetMessage

// The unit-list modes of an order message.
namespace UnitListMode {
constexpr uint8_t Full = 0;
constexpr uint8_t Unchanged = 1;
constexpr uint8_t Appended = 2;
constexpr uint8_t Removed = 3;
constexpr uint8_t Targets = 4;
} // namespace UnitListMode

inline void PutU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t GetU16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
inline uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
