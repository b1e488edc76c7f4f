/*
 * Loads, saves and copies a script image: a code block, a data block and five tables of records
 * made of 32-bit words. The stream holds magic, version and variable size, then data, relocations,
 * native calls, states, commands, events and code, each behind its own count. Reader and writer
 * spell out this order separately, so a change to one needs the same change in the other. Words
 * are little-endian in the stream whatever the host's byte order.
 */
#include "script/script_image.h"

#include <algorithm>
#include <cstring>

#include "script/image_stream.h"

namespace {

// Big blocks are read piece by piece, so a damaged count costs no more memory than the bytes
// that are really there.
constexpr uint32_t kReadPiece = 1u << 20;

// Builds the word by shifts, so the bytes 78 56 34 12 give 0x12345678 on any host. On a short read
// value keeps what it held.
bool ReadWord(CImageStream& in, uint32_t& value) {
    uint8_t b[4];
    if (!in.Read(b, 4)) return false;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool WriteWord(CImageStream& out, uint32_t value) {
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return out.Write(b, 4);
}

// A negative Remaining counts as an unknown length and passes; the reads that follow must then
// find the end themselves.
bool Fits(const CImageStream& in, uint64_t bytes) {
    const int64_t left = in.Remaining();
    return left < 0 || bytes <= uint64_t(left);
}

// Sizes above INT32_MAX are refused because SetSize takes a signed count. A block of 2.5 MiB
// arrives as pieces of 1, 1 and 0.5 MiB, and the array grows only after the piece before was
// really read.
bool ReadBlock(CImageStream& in, CByteArray& block, uint32_t size) {
    if (size == 0) return true;
    if (size > uint32_t(INT32_MAX) || !Fits(in, size)) return false;
    uint32_t done = 0;
    while (done < size) {
        const uint32_t piece = std::min(size - done, kReadPiece);
        block.SetSize(int32_t(done + piece));
        if (!block.m_data || !in.Read(block.m_data + done, piece)) return false;
        done += piece;
    }
    return true;
}

// Reads `count` little-endian words into a table of records made of words.
template <typename T>
bool ReadTable(CImageStream& in, std::vector<T>& table, uint32_t count) {
    static_assert(sizeof(T) % 4 == 0);
    constexpr uint32_t words = sizeof(T) / 4;
    // The product is taken in 64 bits: 0x40000000 records of 20 bytes would wrap to 0 in 32 bits
    // and pass the test.
    if (!Fits(in, uint64_t(count) * sizeof(T))) return false;
    table.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record[words];
        for (uint32_t w = 0; w < words; ++w) {
            if (!ReadWord(in, record[w])) return false;
        }
        // Records are appended one at a time without reserving count, so an unknown stream length
        // cannot make a false count claim memory up front.
        T& element = table.emplace_back();
        std::memcpy(&element, record, sizeof(T));
    }
    return true;
}

template <typename T>
bool WriteTable(CImageStream& out, const std::vector<T>& table) {
    constexpr uint32_t words = sizeof(T) / 4;
    if (!WriteWord(out, uint32_t(table.size()))) return false;
    for (const T& element : table) {
        uint32_t record[words];
        std::memcpy(record, &element, sizeof(T));
        for (uint32_t w = 0; w < words; ++w) {
            if (!WriteWord(out, record[w])) return false;
        }
    }
    return true;
}

// The copy is skipped for an empty source, as memcpy must not be given a null pointer even for 0
// bytes.
void CopyBlock(CByteArray& to, const CByteArray& from) {
    to.SetSize(from.m_count);
    if (from.m_count) std::memcpy(to.m_data, from.m_data, size_t(from.m_count));
}

} // namespace

// These sizes are part of the stream format: 2 and 5 words per record. A new field would shift
// everything read after the table.
static_assert(sizeof(SScriptNativeCall) == 8);
static_assert(sizeof(SScriptCommandEntry) == 20);

CScriptImage::CScriptImage() {
    m_code.SetSize(0, 4096);
    m_data.SetSize(0, 4096);
}

void CScriptImage::Clear() {
    m_code.SetSize(0);
    m_data.SetSize(0);
    m_nativeCalls.clear();
    m_relocations.clear();
    m_commands.clear();
    m_events.clear();
    m_states.clear();
    m_variableSize = 0;
}

// A wrong magic or version returns before any member changes, so the former image survives. A
// failure after that point clears the whole image, so a half-read one is not left behind.
int CScriptImage::ReadScriptImage(CImageStream& in) {
    uint32_t magic = 0, version = 0;
    if (!ReadWord(in, magic) || magic != kScriptImageMagic) return 0;
    if (!ReadWord(in, version) || version != kScriptImageVersion) return 0;

    uint32_t variableSize = 0, count = 0;
    bool ok = ReadWord(in, variableSize);
    m_variableSize = int32_t(variableSize);
    ok = ok && ReadWord(in, count) && ReadBlock(in, m_data, count);
    // The && chain stops reading at the first failure, which also keeps a stale count from being
    // used for the next table.
    ok = ok && ReadWord(in, count) && ReadTable(in, m_relocations, count);
    ok = ok && ReadWord(in, count) && ReadTable(in, m_nativeCalls, count);
    ok = ok && ReadWord(in, count) && ReadTable(in, m_states, count);
    ok = ok && ReadWord(in, count) && ReadTable(in, m_commands, count);
    ok = ok && ReadWord(in, count) && ReadTable(in, m_events, count);
    ok = ok && ReadWord(in, count) && ReadBlock(in, m_code, count);
    if (!ok) {
        Clear();
        return 0;
    }
    return 1;
}

// Returns 0 at the first failed write; what was written up to then stays in the stream.
int CScriptImage::WriteScriptImage(CImageStream& out) const {
    bool ok = WriteWord(out, kScriptImageMagic) && WriteWord(out, kScriptImageVersion) &&
              WriteWord(out, uint32_t(m_variableSize)) && WriteWord(out, uint32_t(m_data.m_count));
    if (ok && m_data.m_count) ok = out.Write(m_data.m_data, uint32_t(m_data.m_count));
    ok = ok && WriteTable(out, m_relocations) && WriteTable(out, m_nativeCalls) &&
         WriteTable(out, m_states) && WriteTable(out, m_commands) && WriteTable(out, m_events) &&
         WriteWord(out, uint32_t(m_code.m_count));
    if (ok && m_code.m_count) ok = out.Write(m_code.m_data, uint32_t(m_code.m_count));
    return ok ? 1 : 0;
}

void CScriptImage::CopyImage(const CScriptImage& source) {
    m_variableSize = source.m_variableSize;
    CopyBlock(m_data, source.m_data);
    m_relocations = source.m_relocations;
    m_nativeCalls = source.m_nativeCalls;
    m_states = source.m_states;
    m_commands = source.m_commands;
    m_events = source.m_events;
    CopyBlock(m_code, source.m_code);
}
