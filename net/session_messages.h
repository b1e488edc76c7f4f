#pragma once
// The messages that the peers of a session exchange. Every message begins with one 32-bit word
// whose low 16 bits are the message type; all fields are little-endian without gaps. The turn
// messages (types 11 and 12) and the resynchronisation history (type 15) carry a payload of turn
// entries {u32 player id, u32 byte count, the bytes}, packed with the session's stream mode.
//
//   0  chat             u32 0, a NUL-terminated UTF-16 text
//   1-7 file transfer   (the transfer code's own layouts)
//   11 client turn      u32 type, u32 newest entry number, u32 turns executed by the sender,
//   12 host turn        u32 0xFFFFFFFF, u16 payload bytes p, u8 entries e (at most 3),
//                       p bytes (newest entry first), a zero byte: p + 20 bytes
//   13 resend request   u32 13, u32 first wanted number, u32 last wanted number
//   14 resync query     u32 14, u32 number of the last executed entry (-1 for none)
//   15 resync history   u32 15, u16 p, u8 e, p bytes (oldest entry first), a zero byte; bit 16
//                       of the first word is set on every message of a history but its last
//   16 setup            u32 (sub-type << 16) | 16, then the setup message's own layout
//   17 voice            u32 (sub-type << 16) | 17, then the voice chat's own layouts
//
// CTurnWire builds and reads the turn and history messages; it keeps its buffers (and the
// codec's streams) from one message to the next.

#include "net/payload_codec.h"

#include <cstdint>
#include <vector>

class CTurnEntry;

namespace SessionMsg {
constexpr uint16_t kChat = 0;
constexpr uint16_t kFileChunk = 1;
constexpr uint16_t kFileStart = 2;
constexpr uint16_t kFileWindowSlide = 5;
constexpr uint16_t kFileResendRequest = 6;
constexpr uint16_t kFileWindowAck = 7;
constexpr uint16_t kClientTurn = 11;
constexpr uint16_t kHostTurn = 12;
constexpr uint16_t kTurnResendRequest = 13;
constexpr uint16_t kResyncQuery = 14;
constexpr uint16_t kResyncHistory = 15;
constexpr uint16_t kSetup = 16;
} // namespace SessionMsg

constexpr uint32_t kTurnMessageHeader = 19;
constexpr uint32_t kHistoryMessageHeader = 7;
constexpr uint32_t kEntriesPerTurnMessage = 3;
constexpr uint32_t kMaxHistoryEntriesPerMessage = 255;
constexpr uint32_t kMaxPayloadBytes = 65535;
// Set in the first word of a history message that more of the same history follows.
constexpr uint32_t kHistoryContinues = 0x10000;
// The largest turn entry: three of them, packed, always fit one turn message.
constexpr uint32_t kMaxTurnEntryBytes = 20000;

inline uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void WriteU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void WriteU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// One entry of a read payload; the bytes stay in the reader's buffer until its next read.
struct SEntryView {
    uint32_t playerId = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

struct STurnMessage {
    uint32_t type = 0;
    uint32_t newest = 0;   // the number of the first (newest) entry
    uint32_t executed = 0; // turns the sender has executed
    std::vector<SEntryView> entries;
};

class CTurnWire {
public:
    CPayloadCodec& Codec() { return m_codec; }

    // A turn message of the entries (newest first); false when they do not fit (more than 3, or
    // a packed payload above 65535 bytes) or packing failed. The bytes stay valid until the next
    // build.
    bool BuildTurn(uint32_t type, uint32_t newest, uint32_t executed, CTurnEntry* const* entries, uint32_t count,
                   const uint8_t** bytes, uint32_t* size);
    // A history message of the entries (oldest first), with the same limits (255 entries).
    bool BuildHistory(CTurnEntry* const* entries, uint32_t count, const uint8_t** bytes, uint32_t* size);
    // How many of the entries, from the first, one history message can carry (at least 1 when
    // count > 0 and the first entry is not above kMaxTurnEntryBytes).
    static uint32_t HistoryChunk(CTurnEntry* const* entries, uint32_t count);

    // Reads a turn message (type 11 or 12); false for a damaged or oversized one.
    bool ReadTurn(const uint8_t* bytes, uint32_t size, STurnMessage* out);
    // Reads a history message; false for a damaged one.
    bool ReadHistory(const uint8_t* bytes, uint32_t size, std::vector<SEntryView>* entries);

private:
    bool PackEntries(CTurnEntry* const* entries, uint32_t count, uint32_t offset, size_t* packed);
    bool ReadEntries(const uint8_t* packed, uint32_t size, uint32_t count, std::vector<SEntryView>* entries);

    CPayloadCodec m_codec;
    std::vector<uint8_t> m_raw;
    std::vector<uint8_t> m_message;
    std::vector<uint8_t> m_unpacked;
};
