/*
 * Converts a script image between its file layout and the tables in memory. Words are assembled
 * byte by byte, blocks and tables are built on that, and the reader and the writer go through the
 * sections in the same order, which has to stay identical on both sides. Reading stops at the
 * first failure and empties the image, so no half-read module remains.
 */
#include "script/modules/script_image.h"

#include <algorithm>
#include <cstring>

#include "core/io/streams/stream.h"

namespace {

// Big blocks are read piece by piece, so a damaged count costs no more memory than the bytes
// that are really there (the stream's size is not known for compressed streams).
constexpr uint32_t kReadPiece = 1u << 20;

bool ReadWord(CStream& in, uint32_t& value)
{
    uint8_t b[4];
    if (!in.Read(b, 4).IsGood())
        return false;
    // Bytes 51 53 4F 00 give 0x004F5351 whatever the host's byte order.
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

void WriteWord(CStream& out, uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    out.Write(b, 4);
}

bool ReadBlock(CStream& in, CByteArray& block, uint32_t size)
{
    if (size == 0)
        return true;
    if (size > uint32_t(INT32_MAX))
        return false;
    uint32_t done = 0;
    while (done < size) {
        const uint32_t piece = std::min(size - done, kReadPiece);
        // The block grows just ahead of each read. A size of 2.5 MiB arrives as pieces of 1, 1 and
        // 0.5 MiB, and a stream that ends early stops the growth there.
        block.SetSize(int32_t(done + piece));
        if (!block.m_data || !in.Read(block.m_data + done, int(piece)).IsGood())
            return false;
        done += piece;
    }
    return true;
}

// Reads `count` records made of little-endian words.
template <typename T>
bool ReadTable(CStream& in, std::vector<T>& table, uint32_t count)
{
    // The record is filled as whole words and copied over the element, so an element type must
    // consist of 32-bit fields without padding.
    static_assert(sizeof(T) % 4 == 0);
    constexpr uint32_t words = sizeof(T) / 4;
    table.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record[words];
        for (uint32_t w = 0; w < words; ++w) {
            if (!ReadWord(in, record[w]))
                return false;
        }
        // Elements are added one at a time and nothing is reserved from the count, so a huge count
        // fails at the end of the stream instead of in a huge allocation.
        T& element = table.emplace_back();
        std::memcpy(&element, record, sizeof(T));
    }
    return true;
}

template <typename T>
void WriteTable(CStream& out, const std::vector<T>& table)
{
    constexpr uint32_t words = sizeof(T) / 4;
    // The count goes out here, whereas ReadTable expects its caller to have read it already.
    WriteWord(out, uint32_t(table.size()));
    for (const T& element : table) {
        uint32_t record[words];
        std::memcpy(record, &element, sizeof(T));
        for (uint32_t w = 0; w < words; ++w)
            WriteWord(out, record[w]);
    }
}

void CopyBlock(CByteArray& to, const CByteArray& from)
{
    // A size of 0 frees the target block, which is why the copy below is skipped for an empty
    // source.
    to.SetSize(from.m_count);
    if (from.m_count)
        std::memcpy(to.m_data, from.m_data, size_t(from.m_count));
}

} // namespace

// These sizes are the record sizes in the file, because tables are copied element by element as
// raw words. A new field would change the format.
static_assert(sizeof(SScriptNativeCall) == 8);
static_assert(sizeof(SScriptCommandEntry) == 20);

CScriptImage::CScriptImage()
{
    // Nothing is allocated here; the call just stores the grow step of 4096. Later calls pass -1
    // by default and so keep it.
    m_code.SetSize(0, 4096);
    m_data.SetSize(0, 4096);
}

void CScriptImage::Clear()
{
    m_code.SetSize(0);
    m_data.SetSize(0);
    m_nativeCalls.clear();
    m_relocations.clear();
    m_commands.clear();
    m_events.clear();
    m_states.clear();
    m_variableSize = 0;
}

int CScriptImage::ReadScriptImage(CStream& in)
{
    uint32_t magic = 0, version = 0;
    if (!ReadWord(in, magic) || magic != kScriptImageMagic)
        return 0;
    if (!ReadWord(in, version) || version != kScriptImageVersion)
        return 0;

    uint32_t variableSize = 0, count = 0;
    bool ok = ReadWord(in, variableSize);
    // This is stored even if the read failed; ok is then false, every later read is skipped and
    // Clear sets the size back to 0.
    m_variableSize = int32_t(variableSize);
    // The one count variable is reused for each section, so every count must be read directly
    // before its block or table.
    ok = ok && ReadWord(in, count) && ReadBlock(in, m_data, count);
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

int CScriptImage::WriteScriptImage(CStream& out) const
{
    WriteWord(out, kScriptImageMagic);
    WriteWord(out, kScriptImageVersion);
    WriteWord(out, uint32_t(m_variableSize));
    WriteWord(out, uint32_t(m_data.m_count));
    if (m_data.m_count)
        out.Write(m_data.m_data, m_data.m_count);
    WriteTable(out, m_relocations);
    WriteTable(out, m_nativeCalls);
    WriteTable(out, m_states);
    WriteTable(out, m_commands);
    WriteTable(out, m_events);
    WriteWord(out, uint32_t(m_code.m_count));
    if (m_code.m_count)
        out.Write(m_code.m_data, m_code.m_count);
    return 1;
}

void CScriptImage::CopyImage(const CScriptImage& source)
{
    // Each member is copied separately because the class forbids copying and CByteArray owns its
    // memory. A new table has to be added here, in Clear, and in the reader and writer.
    m_variableSize = source.m_variableSize;
    CopyBlock(m_data, source.m_data);
    m_relocations = source.m_relocations;
    m_nativeCalls = source.m_nativeCalls;
    m_states = source.m_states;
    m_commands = source.m_commands;
    m_events = source.m_events;
    CopyBlock(m_code, source.m_code);
}
