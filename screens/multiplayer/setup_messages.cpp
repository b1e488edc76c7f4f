/*
 * Turns the setup structures into byte vectors and back. Builders push the message id through a
 * CWriter and then the fields; readers check pointer, size and id before they take any field, and
 * several then walk the rest with a CReader. Nothing in the bytes names a field, so a builder and
 * its reader must handle the fields in the same order and width. Some readers fill the output
 * while they check it, so its contents count only when the reader returned true.
 */
#include "screens/multiplayer/setup_messages.h"

#include "net/session_messages.h"

#include <cstring>

namespace {

class CWriter {
public:
    explicit CWriter(uint32_t id) { U32(id); }
    // Only the low eight bits are kept, and U16 and U32 rely on that: U16(0x1234) pushes 0x34,
    // then 0x12.
    void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v)
    {
        U16(v);
        U16(v >> 16);
    }
    void Key(const FileKey& key) { bytes.insert(bytes.end(), key.begin(), key.end()); }
    std::vector<uint8_t> bytes;
};

class CReader {
public:
    CReader(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}
    // Past the end this gives 0 and does not advance, so a short buffer yields zeros instead of a
    // read outside it.
    uint8_t U8() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t U16()
    {
        // The low byte is read in its own statement because the operands of | have no fixed order
        // of evaluation; in one expression the two bytes could be swapped.
        const uint16_t low = U8();
        return static_cast<uint16_t>(low | U8() << 8);
    }
    uint32_t U32()
    {
        const uint32_t low = U16();
        // The cast comes before the shift: a uint16_t would be promoted to int, and a high half of
        // 0x8000 or more would not fit there.
        return low | static_cast<uint32_t>(U16()) << 16;
    }
    void Key(FileKey* key)
    {
        for (uint8_t& b : *key)
            b = U8();
    }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_at = 0;
};

// Whole message sizes including the four id bytes, for example 4 + 1 + 1 + 4 + 4 + 16 = 30 for a
// slot. A changed field needs its constant changed too, or the reader refuses what the builder
// wrote.
constexpr uint32_t kSlotBytes = 30;
constexpr uint32_t kSettingsBytes = 65;
constexpr uint32_t kStartBytes = 428;
constexpr uint32_t kStateBytes = 375;

bool Is(const uint8_t* data, uint32_t size, uint32_t id, uint32_t bytes)
{
    // The size is compared before the id is read, so the four id bytes are known to be there.
    return data != nullptr && size == bytes && ReadU32(data) == id;
}

// The lower bound matters for types sent as 32 bits: 0xFFFFFFFF becomes -1 and is refused.
bool ValidType(int32_t type) { return type >= SlotType::kOpen && type <= SlotType::kHuman; }

} // namespace

std::vector<uint8_t> BuildSlotMessage(const SSlotMessage& m)
{
    CWriter w(SetupMsg::kSlot);
    w.U8(m.slot);
    w.U8(m.race);
    w.U32(static_cast<uint32_t>(m.type));
    w.U32(m.occupant);
    // A key left over from an earlier computer player is not sent, but its 16 bytes are still
    // written to keep the size fixed.
    w.Key(m.type == SlotType::kComputer ? m.computer : FileKey{});
    return w.bytes;
}

bool ReadSlotMessage(const uint8_t* data, uint32_t size, SSlotMessage* out)
{
    if (!Is(data, size, SetupMsg::kSlot, kSlotBytes))
        return false;
    CReader r(data + 4, size - 4);
    out->slot = r.U8();
    out->race = r.U8();
    out->type = static_cast<int32_t>(r.U32());
    out->occupant = r.U32();
    r.Key(&out->computer);
    // The slot is unsigned, so only its upper bound needs a test; 14 is the highest that passes.
    return out->slot < kSetupSlots && ValidType(out->type);
}

std::vector<uint8_t> BuildSettingsMessage(const SSettingsMessage& m)
{
    CWriter w(SetupMsg::kSettings);
    w.U32(m.mask);
    w.Key(m.gameType);
    w.Key(m.map);
    w.U8(m.randomPositions);
    for (int32_t option : m.options)
        w.U32(static_cast<uint32_t>(option));
    return w.bytes;
}

bool ReadSettingsMessage(const uint8_t* data, uint32_t size, SSettingsMessage* out)
{
    if (!Is(data, size, SetupMsg::kSettings, kSettingsBytes))
        return false;
    CReader r(data + 4, size - 4);
    out->mask = r.U32();
    r.Key(&out->gameType);
    r.Key(&out->map);
    // Any nonzero byte is brought to 1, so the field holds only 0 or 1 after reading.
    out->randomPositions = r.U8() != 0 ? 1 : 0;
    for (int32_t& option : out->options)
        option = static_cast<int32_t>(r.U32());
    return true;
}

std::vector<uint8_t> BuildStartMessage(const SStartMessage& m)
{
    CWriter w(SetupMsg::kStart);
    w.U32(m.seed);
    // The slots go out column by column: all types, then all occupants, races and keys. The loops
    // of ReadStartMessage follow the same order.
    for (const SSlotRecord& s : m.slots)
        w.U32(static_cast<uint32_t>(s.type));
    for (const SSlotRecord& s : m.slots)
        w.U32(s.occupant);
    for (const SSlotRecord& s : m.slots)
        w.U32(static_cast<uint32_t>(s.race));
    for (const SSlotRecord& s : m.slots)
        w.Key(s.type == SlotType::kComputer ? s.computer : FileKey{});
    return w.bytes;
}

bool ReadStartMessage(const uint8_t* data, uint32_t size, SStartMessage* out)
{
    if (!Is(data, size, SetupMsg::kStart, kStartBytes))
        return false;
    CReader r(data + 4, size - 4);
    out->seed = r.U32();
    // A bad field only clears this flag and reading goes on, so the later columns are still taken
    // from their right places.
    bool good = true;
    for (SSlotRecord& s : out->slots) {
        s.type = static_cast<int32_t>(r.U32());
        good = good && ValidType(s.type);
    }
    for (SSlotRecord& s : out->slots)
        s.occupant = r.U32();
    for (SSlotRecord& s : out->slots) {
        s.race = static_cast<int32_t>(r.U32());
        // Limits the 32-bit race to what the one-byte race of the slot and state messages can
        // carry.
        good = good && s.race >= 0 && s.race < 256;
    }
    for (SSlotRecord& s : out->slots)
        r.Key(&s.computer);
    return good;
}

std::vector<uint8_t> BuildStateMessage(const SStateMessage& m)
{
    CWriter w(SetupMsg::kState);
    w.Key(m.gameType);
    w.Key(m.map);
    // The cast through uint8_t keeps negative options: -1 travels as 0xFF and the reader's cast to
    // int8_t makes it -1 again.
    for (int8_t option : m.options)
        w.U8(static_cast<uint8_t>(option));
    for (const SSlotRecord& s : m.slots)
        w.U8(static_cast<uint32_t>(s.type));
    for (const SSlotRecord& s : m.slots)
        w.U32(s.occupant);
    for (const SSlotRecord& s : m.slots)
        w.U8(static_cast<uint32_t>(s.race));
    w.U8(m.randomPositions);
    w.U16(m.readiness);
    for (const SSlotRecord& s : m.slots)
        w.Key(s.type == SlotType::kComputer ? s.computer : FileKey{});
    return w.bytes;
}

bool ReadStateMessage(const uint8_t* data, uint32_t size, SStateMessage* out)
{
    if (!Is(data, size, SetupMsg::kState, kStateBytes))
        return false;
    CReader r(data + 4, size - 4);
    r.Key(&out->gameType);
    r.Key(&out->map);
    for (int8_t& option : out->options)
        option = static_cast<int8_t>(r.U8());
    bool good = true;
    for (SSlotRecord& s : out->slots) {
        s.type = r.U8();
        good = good && ValidType(s.type);
    }
    for (SSlotRecord& s : out->slots)
        s.occupant = r.U32();
    // One byte cannot leave the range 0 to 255, so the race needs no test here, unlike in the
    // start message.
    for (SSlotRecord& s : out->slots)
        s.race = r.U8();
    out->randomPositions = r.U8() != 0 ? 1 : 0;
    out->readiness = r.U16();
    for (SSlotRecord& s : out->slots)
        r.Key(&s.computer);
    return good;
}

std::vector<uint8_t> BuildHelloMessage(const std::vector<FileKey>& keys)
{
    CWriter w(SetupMsg::kHello);
    // The length counts from the key count onwards, not the id, itself or the two zero words. Two
    // keys give 8 + 32 = 40 in a message of 56 bytes.
    w.U32(static_cast<uint32_t>(8 + 16 * keys.size()));
    w.U32(0);
    w.U32(0);
    w.U32(static_cast<uint32_t>(keys.size()));
    w.U32(0);
    for (const FileKey& key : keys)
        w.Key(key);
    return w.bytes;
}

bool ReadHelloMessage(const uint8_t* data, uint32_t size, std::vector<FileKey>* out)
{
    // Cleared before any test, so a refused message leaves an empty list and not the previous
    // keys.
    out->clear();
    if (data == nullptr || size < 24 || ReadU32(data) != SetupMsg::kHello)
        return false;
    const uint32_t n = ReadU32(data + 4);
    const uint32_t count = ReadU32(data + 16);
    // Dividing avoids the overflow that 16 * count could have, and n < 8 is tested before n - 8
    // could wrap. With n = 40 there is room for (40 - 8) / 16 = 2 keys, so a count of 3 is
    // refused. The count is also bounded before resize allocates for it.
    if (n != size - 16 || count > kMaxHelloKeys || n < 8 || (n - 8) / 16 < count)
        return false;
    // Keys start at byte 24, after the id, length, two zero words, count and growth step; the
    // growth step is not looked at.
    CReader r(data + 24, size - 24);
    out->resize(count);
    for (FileKey& key : *out)
        r.Key(&key);
    return true;
}

std::vector<uint8_t> BuildFileRequestMessage(const FileKey& key)
{
    CWriter w(SetupMsg::kFileRequest);
    w.Key(key);
    return w.bytes;
}

bool ReadFileRequestMessage(const uint8_t* data, uint32_t size, FileKey* out)
{
    if (!Is(data, size, SetupMsg::kFileRequest, 20))
        return false;
    std::memcpy(out->data(), data + 4, 16);
    return true;
}

std::vector<uint8_t> BuildReadyMessage(uint32_t playerId, bool ready)
{
    CWriter w(SetupMsg::kReady);
    w.U32(playerId);
    w.U32(ready ? 1 : 0);
    return w.bytes;
}

bool ReadReadyMessage(const uint8_t* data, uint32_t size, uint32_t* playerId, bool* ready)
{
    if (!Is(data, size, SetupMsg::kReady, 12))
        return false;
    *playerId = ReadU32(data + 4);
    *ready = ReadU32(data + 8) != 0;
    return true;
}

std::vector<uint8_t> BuildCountdownMessage(uint32_t count)
{
    CWriter w(SetupMsg::kCountdown);
    w.U32(count);
    return w.bytes;
}

bool ReadCountdownMessage(const uint8_t* data, uint32_t size, uint32_t* count)
{
    if (!Is(data, size, SetupMsg::kCountdown, 8))
        return false;
    *count = ReadU32(data + 4);
    // The count is stored even when it is refused, as 0 or 7 would be.
    return *count >= 1 && *count <= 6;
}
