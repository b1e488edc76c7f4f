/*
 * Builds turn and history messages out of turn entries and reads them back. Both builders let
 * PackEntries lay the entries out raw and pack them into m_message behind room for the header,
 * which is filled in once the packed size is known. Both readers check the header against the
 * received size and leave the payload to ReadEntries, whose views point into m_unpacked. The
 * buffers are reused, so each build overwrites the message before it and each read the views
 * before it.
 */
#include "net/session_messages.h"

#include "net/turn_entry.h"

#include <cstring>

namespace {

// Raw bytes of the largest payload a message may unpack to: 255 history entries are chunked to
// stay below this, and three turn entries always do.
constexpr size_t kMaxUnpackedBytes = 65536;
constexpr uint32_t kEntryHeader = 8;

} // namespace

bool CTurnWire::PackEntries(CTurnEntry* const* entries, uint32_t count, uint32_t offset, size_t* packed)
{
    size_t raw = 0;
    for (uint32_t i = 0; i < count; ++i)
        raw += kEntryHeader + entries[i]->data.size();
    if (raw > kMaxUnpackedBytes)
        return false;
    // The buffer only grows, so it may be longer than this payload; raw, not m_raw.size(), is the
    // length to pack.
    if (m_raw.size() < raw)
        m_raw.resize(raw);
    uint8_t* p = m_raw.data();
    for (uint32_t i = 0; i < count; ++i) {
        const CTurnEntry& e = *entries[i];
        WriteU32(p, e.playerId);
        WriteU32(p + 4, static_cast<uint32_t>(e.data.size()));
        if (!e.data.empty())
            std::memcpy(p + kEntryHeader, e.data.data(), e.data.size());
        p += kEntryHeader + e.data.size();
    }
    // Data that does not compress can come out larger than it went in, so the packed size has its
    // own limit. The 16-bit length field would store 65,536 as 0.
    return m_codec.Pack(m_raw.data(), raw, m_message, offset, packed) && *packed <= kMaxPayloadBytes;
}

bool CTurnWire::BuildTurn(uint32_t type, uint32_t newest, uint32_t executed, CTurnEntry* const* entries, uint32_t count,
                          const uint8_t** bytes, uint32_t* size)
{
    size_t packed = 0;
    if (count > kEntriesPerTurnMessage || !PackEntries(entries, count, kTurnMessageHeader, &packed))
        return false;
    uint8_t* m = m_message.data();
    WriteU32(m, type);
    WriteU32(m + 4, newest);
    WriteU32(m + 8, executed);
    WriteU32(m + 12, 0xFFFFFFFFu);
    WriteU16(m + 16, static_cast<uint32_t>(packed));
    m[18] = static_cast<uint8_t>(count);
    // The closing zero counts towards the message size but not the length field: 100 packed bytes
    // make a message of 120.
    m[kTurnMessageHeader + packed] = 0;
    *bytes = m;
    *size = static_cast<uint32_t>(kTurnMessageHeader + packed + 1);
    return true;
}

uint32_t CTurnWire::HistoryChunk(CTurnEntry* const* entries, uint32_t count)
{
    // Raw bytes are kept below 60,000 so that even bytes that do not compress stay below the
    // 65,535 the length field holds.
    constexpr size_t kRawChunk = 60000;
    size_t raw = 0;
    uint32_t n = 0;
    while (n < count && n < kMaxHistoryEntriesPerMessage) {
        const size_t next = kEntryHeader + entries[n]->data.size();
        // The first entry is taken whatever its size, so a caller stepping through a history by
        // the result moves on each time. Entries of 20,000 bytes take 20,008 each: two make
        // 40,016, a third would make 60,024, so the result is 2.
        if (n > 0 && raw + next > kRawChunk)
            break;
        raw += next;
        ++n;
    }
    return n;
}

bool CTurnWire::BuildHistory(CTurnEntry* const* entries, uint32_t count, const uint8_t** bytes, uint32_t* size)
{
    size_t packed = 0;
    if (count > kMaxHistoryEntriesPerMessage || !PackEntries(entries, count, kHistoryMessageHeader, &packed))
        return false;
    uint8_t* m = m_message.data();
    WriteU32(m, 15);
    WriteU16(m + 4, static_cast<uint32_t>(packed));
    m[6] = static_cast<uint8_t>(count);
    m[kHistoryMessageHeader + packed] = 0;
    *bytes = m;
    *size = static_cast<uint32_t>(kHistoryMessageHeader + packed + 1);
    return true;
}

bool CTurnWire::ReadEntries(const uint8_t* packed, uint32_t size, uint32_t count, std::vector<SEntryView>* entries)
{
    entries->clear();
    size_t length = 0;
    if (!m_codec.Unpack(packed, size, kMaxUnpackedBytes, m_unpacked, &length))
        return false;
    const uint8_t* p = m_unpacked.data();
    size_t left = length;
    for (uint32_t i = 0; i < count; ++i) {
        if (left < kEntryHeader)
            return false;
        SEntryView view;
        view.playerId = ReadU32(p);
        view.size = ReadU32(p + 4);
        // The test above keeps this subtraction from wrapping. With 30 bytes left, an entry may
        // claim at most 22.
        if (view.size > kMaxTurnEntryBytes || view.size > left - kEntryHeader)
            return false;
        view.data = p + kEntryHeader;
        entries->push_back(view);
        p += kEntryHeader + view.size;
        left -= kEntryHeader + view.size;
    }
    // Bytes left over after the announced entries count as damage too. After a failure the list
    // may still hold the entries read so far.
    return left == 0;
}

bool CTurnWire::ReadTurn(const uint8_t* bytes, uint32_t size, STurnMessage* out)
{
    out->entries.clear();
    if (bytes == nullptr || size < kTurnMessageHeader)
        return false;
    out->type = ReadU32(bytes);
    out->newest = ReadU32(bytes + 4);
    out->executed = ReadU32(bytes + 8);
    const uint32_t packed = ReadU16(bytes + 16);
    const uint32_t count = bytes[18];
    if (count > kEntriesPerTurnMessage || packed > size - kTurnMessageHeader)
        return false;
    return ReadEntries(bytes + kTurnMessageHeader, packed, count, &out->entries);
}

// The first word is not examined, so the message type and kHistoryContinues are left to the
// caller.
bool CTurnWire::ReadHistory(const uint8_t* bytes, uint32_t size, std::vector<SEntryView>* entries)
{
    entries->clear();
    if (bytes == nullptr || size < kHistoryMessageHeader)
        return false;
    const uint32_t packed = ReadU16(bytes + 4);
    const uint32_t count = bytes[6];
    if (packed > size - kHistoryMessageHeader)
        return false;
    return ReadEntries(bytes + kHistoryMessageHeader, packed, count, entries);
}
