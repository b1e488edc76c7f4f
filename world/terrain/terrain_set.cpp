/*
 * Keeps the corner table of the loaded terrain set and moves sets between files and memory.
 * Loading folds each corner code to its canonical form and files the texture tile there with the
 * symmetry used. A look-up folds the wanted corners the same way, then combines both symmetries
 * into the rotation and mirror to draw with. Both sides must fold alike, or tiles are no longer
 * found. LoadTerrainSet returns early when the key in the planes already matches.
 */
#include "world/terrain/terrain_set.h"

#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/io/saved/guid_text.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "world/tiles/tile_planes.h"
#include "world/world_services.h"
#include "world/game/world_slots.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCanonicalCodes = 0x2000; // twelve corner bits and the flag
constexpr uint16_t kCornerBits = 0x0FFF;

CTerrainCornerTable& Table()
{
    static CTerrainCornerTable table;
    return table;
}

// Doubling the 12 bits lets a single shift turn the corners: each kind moves k places from c0
// towards c3 and wraps round. 0x200 (kind 1 at c0) becomes 0x040 (kind 1 at c1) for k = 1.
uint32_t Rotated(uint32_t corners, int k) { return ((corners | corners << 12) >> (3 * k)) & kCornerBits; }

void StoreSetName(const char* name, uint8_t type)
{
    SWorldPlanes& p = Planes();
    std::snprintf(p.terrainName, sizeof p.terrainName, "%s", name);
    p.terrainType = type;
}

} // namespace

CTerrainCornerTable::CTerrainCornerTable() : m_lists(kCanonicalCodes) {}

void CTerrainCornerTable::Clear()
{
    // The lists are emptied but stay in place, so a canonical code remains a valid index.
    for (std::vector<uint16_t>& list : m_lists)
        list.clear();
    m_entries = 0;
}

void CTerrainCornerTable::Add(int index, uint16_t code)
{
    // Folding leaves bits 12-15 alone, so the range test still sees stray high bits. The symmetry
    // fits the texture word's layout: tile 5 with symmetry 6 is stored as 0xC05, rotation 2 in
    // bits 9-10 and mirror in bit 11.
    const int symmetry = CanonicalCornerCode(&code);
    // Codes with bits above the flag can never be asked for: they stay out of the table.
    if (code >= kCanonicalCodes)
        return;
    m_lists[code].push_back(static_cast<uint16_t>((index & TerrainTile::kIndexMask) | symmetry << 9));
    ++m_entries;
}

const std::vector<uint16_t>* CTerrainCornerTable::Find(uint16_t canonical) const
{
    if (canonical >= kCanonicalCodes || m_lists[canonical].empty())
        return nullptr;
    return &m_lists[canonical];
}

// Tries the turns, then the turns of the mirror image, and keeps the smallest value. The strict
// comparison lets the earliest form win a tie, so an unmirrored form is preferred. Corners 0, 0,
// 2, 1 (0x011) get no smaller by turning, but mirrored and turned twice they give 0x00A, symmetry
// 6.
int CanonicalCornerCode(uint16_t* code)
{
    const uint32_t a = *code & kCornerBits;
    uint32_t best = a;
    int symmetry = 0;
    for (int k = 1; k < 4; ++k) {
        const uint32_t v = Rotated(a, k);
        if (v < best) {
            best = v;
            symmetry = k;
        }
    }
    // Reverses the order of the four kinds, which swaps top and bottom: c0 with c3, c1 with c2.
    const uint32_t mirrored = (a & 7) << 9 | (a >> 3 & 7) << 6 | (a >> 6 & 7) << 3 | (a >> 9 & 7);
    for (int k = 0; k < 4; ++k) {
        const uint32_t v = Rotated(mirrored, k);
        if (v < best) {
            best = v;
            symmetry = k + 4;
        }
    }
    *code = static_cast<uint16_t>((*code & 0xF000) | best);
    return symmetry;
}

std::vector<uint16_t> CanonicalCornerCodes(int kindCount)
{
    std::vector<uint16_t> codes;
    for (uint16_t code = 0; code <= kCornerBits; ++code) {
        const int c[4] = {code >> 9 & 7, code >> 6 & 7, code >> 3 & 7, code & 7};
        if (c[0] >= kindCount || c[1] >= kindCount || c[2] >= kindCount || c[3] >= kindCount)
            continue;
        uint16_t canonical = code;
        CanonicalCornerCode(&canonical);
        // Keeping just the codes that fold to themselves lists each pattern once: two kinds give
        // 0x000, 0x001, 0x009, 0x041, 0x049 and 0x249.
        if (canonical == code)
            codes.push_back(code);
    }
    return codes;
}

int LookUpTerrainTiles(const int c[4], int flag, uint16_t* out, int variant)
{
    uint16_t code = static_cast<uint16_t>((c[0] & 7) << 9 | (c[1] & 7) << 6 | (c[2] & 7) << 3 | (c[3] & 7));
    if (flag)
        code |= kCornerCodeFlag;
    const bool allEqual = c[0] == c[1] && c[1] == c[2] && c[2] == c[3];
    const int symmetry = CanonicalCornerCode(&code);
    const int rotation = symmetry & 3;
    const bool mirror = (symmetry & 4) != 0;
    const std::vector<uint16_t>* list = Table().Find(code);
    if (list == nullptr)
        return 0;
    int n = 0;
    for (const uint16_t e : *list) {
        const bool entryMirror = (e & TerrainTile::kMirror) != 0;
        // Tile and wanted corners share one canonical form, so the turn between them is the
        // difference of their rotations; + 4 keeps it from going negative. Entry rotation 0
        // against wanted rotation 1 gives 3, or 1 for a mirrored entry, where turns run the other
        // way.
        int r = ((e >> 9 & 3) - rotation + 4) % 4;
        if (entryMirror)
            r = (4 - r) % 4;
        uint16_t word = static_cast<uint16_t>((e & TerrainTile::kIndexMask) | r << 9);
        // Two mirrors cancel out, so the bit is set when just one side is mirrored.
        if (entryMirror != mirror)
            word |= TerrainTile::kMirror;
        // Equal corners give the same code in every orientation, which frees bits 9 and up for the
        // caller's variant: variant 3 puts 0x600 there.
        if (allEqual)
            word = static_cast<uint16_t>((word & TerrainTile::kIndexMask) | (variant << 9 & 0xFE00));
        out[n++] = word;
    }
    return n;
}

int GetTerrainTileCandidates(const int kinds[4], int trash, uint16_t* out, int rotation)
{
    const int n = LookUpTerrainTiles(kinds, trash, out, rotation);
    // Whole words are compared, so rotation and mirror outrank the tile number: tile 7 unturned
    // (0x007) comes before tile 3 turned once (0x203).
    std::sort(out, out + n);
    return n;
}

const CTerrainCornerTable& LoadedCornerTable() { return Table(); }

void TerrainSetKeyByName(const char* name, uint8_t key[16])
{
    // Zeroed first, so that a missing file, or one without a key, leaves the null key for which
    // LoadTerrainSetNamed returns 0.
    std::memset(key, 0, 16);
    CRefString file;
    file.Format("Terrains\\%s.dat", name);
    SFileInfo info;
    if (FileSystem().FindFile(file.GetText(), &info) != nullptr && info.hasKey)
        std::memcpy(key, info.key.bytes, 16);
}

int LoadTerrainSetNamed(const char* name)
{
    uint8_t key[16];
    TerrainSetKeyByName(name, key);
    return IsNullGuid(key) ? 0 : LoadTerrainSet(key);
}

void ClearTerrainKey() { std::memset(Planes().terrainKey, 0, sizeof Planes().terrainKey); }

int LoadTerrainSet(const uint8_t key[16])
{
    SWorldPlanes& planes = Planes();
    if (std::memcmp(key, planes.terrainKey, sizeof planes.terrainKey) == 0)
        return 1;
    CTerrainCornerTable& table = Table();
    table.Clear();

    CRefString fileName;
    FileSystem().GetNameByKey(&fileName, key);
    SFileInfo info;
    if (fileName.IsEmpty() || FileSystem().FindFile(fileName.GetText(), &info) == nullptr)
        return 0;
    CFileStream in;
    if (!in.Open(fileName.GetText(), kStreamRead))
        return 0;
    CRefString setName;
    // With the common header the set's name comes from the file info. The bare form has its value
    // word and name in the stream, and both must be read to reach the terrain type.
    if (info.value == kTerrainSetValue) {
        setName = info.name;
    } else {
        uint32_t value = 0;
        if (!ReadValue(in, value) || value != kTerrainSetBareValue || !ReadString(in, setName))
            return 0;
    }
    uint8_t type = 0;
    if (!ReadValue(in, type))
        return 0;
    // A tile's number is its code's place in the file, so i advances even for codes that Add turns
    // away. After the 512th code one more word is read, because the texture name stands behind the
    // end mark.
    for (int i = 0;; ++i) {
        uint16_t code = 0;
        if (!ReadValue(in, code) || code == kCornerCodeEnd)
            break;
        table.Add(i, code);
        if (i == kTerrainSetMaxTiles - 1) {
            ReadValue(in, code); // the end mark, or whatever stands in its place
            break;
        }
    }
    CRefString textureName;
    ReadString(in, textureName);
    in.Close();

    // The planes are first changed here, so the early returns above leave the stored name, type
    // and key as they were.
    StoreSetName(setName.GetText(), type);
    RefreshWorlds(nullptr, 0);
    std::memcpy(planes.terrainKey, key, sizeof planes.terrainKey);
    const int lit = WorldServices().terrain->LoadEnvironmentLighting(textureName.GetText());
    WorldServices().progress->Step(1);
    return lit;
}

int SaveTerrainSet(const char* fileName, const uint8_t key[16], const STerrainSetSource& set)
{
    if (set.codes.size() > static_cast<size_t>(kTerrainSetMaxTiles))
        return 0;
    // A copy, because a null key is replaced by a new one and the caller's array is const.
    uint8_t useKey[16];
    std::memcpy(useKey, key, sizeof useKey);
    if (IsNullGuid(useKey) && !CreateGuid(useKey))
        return 0;
    CRefString name;
    name.Format("Terrains\\%s.dat", fileName);
    CFileStream out;
    if (!out.Open(name.GetText(), kStreamWriteCompressed))
        return 0;
    // The set's name goes into the header; type, codes, end mark and texture name must follow in
    // the order LoadTerrainSet reads them.
    out.WriteHeader(useKey, set.name.c_str(), kTerrainSetValue, 1);
    WriteValue(out, set.terrainType);
    for (const uint16_t code : set.codes)
        WriteValue(out, code);
    WriteValue(out, kCornerCodeEnd);
    WriteString(out, CRefString(set.textureName.c_str()));
    return out.Close();
}
