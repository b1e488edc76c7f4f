#pragma once
// The terrain set: the file "<name>.dat" in "Terrains" that names the terrain texture file and
// maps the terrain kinds at a tile's four corners to the texture tiles that can draw it. The
// program holds one loaded set (its key, name and terrain type live in the shared planes, the
// corner table here); levels name theirs by key and load it when they load.
//
// Corner codes hold four 3-bit kinds, c0 (top left) in bits 9-11, c1 (top right) in bits 6-8,
// c2 (bottom right) in bits 3-5, c3 (bottom left) in bits 0-2, and a flag (trash, a decoration
// variant) in bit 12. A code and its seven turned and mirrored forms share one canonical code;
// the table is indexed by it, so finding a tile's candidates needs no scan.
//
// File body after the identification: terrain type (1 byte), 16-bit corner codes ended by
// 0xFFFF (entry i belongs to texture tile i, at most 512 entries), the texture file's name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CStream;

constexpr uint32_t kTerrainSetValue = 0x05004454;     // "TD" version 5, with the common header
constexpr uint32_t kTerrainSetBareValue = 0x04004454; // "TD" version 4, without it
constexpr int kTerrainSetMaxTiles = 512;
constexpr uint16_t kCornerCodeEnd = 0xFFFF;
constexpr uint16_t kCornerCodeFlag = 0x1000;

// A texture word as the set delivers it: texture tile in bits 0-8, rotation in bits 9-10,
// mirror in bit 11.
namespace TerrainTile {
constexpr uint16_t kIndexMask = 0x01FF;
constexpr int kRotationShift = 9;
constexpr uint16_t kMirror = 0x0800;
} // namespace TerrainTile

// The corner table of one set.
class CTerrainCornerTable {
public:
    CTerrainCornerTable();
    void Clear();
    // Appends texture tile `index` under the canonical form of `code`.
    void Add(int index, uint16_t code);
    // The entries of a canonical code (tile | symmetry << 9), or null when it has none.
    const std::vector<uint16_t>* Find(uint16_t canonical) const;
    int GetEntryCount() const { return m_entries; }

private:
    std::vector<std::vector<uint16_t>> m_lists; // by canonical code, flag included (13 bits)
    int m_entries = 0;
};

// Folds the code's four corners into their smallest turned or mirrored form (flag kept) and
// returns the symmetry that leads there: 0-3 the rotation, 4-7 mirrored and then rotated.
int CanonicalCornerCode(uint16_t* code);

// The texture tiles of the loaded set for corners c[0..3] (with the flag when set), each with
// the rotation and mirror that fit these corners. When all four corners are equal, bits 9 and up
// of every tile are replaced by variant << 9. `out` must hold kTerrainSetMaxTiles words; the
// number written.
int LookUpTerrainTiles(const int c[4], int flag, uint16_t* out, int variant);
// As LookUpTerrainTiles with variant `rotation`, the tiles in ascending order.
int GetTerrainTileCandidates(const int kinds[4], int trash, uint16_t* out, int rotation);

// Loads the set registered under the key unless it is the loaded one: 1, or 0 when the file
// cannot be identified (the table is then empty and the loaded key unchanged). Every world in
// play is rebuilt afterwards, and the set's texture file is handed to terrain drawing.
int LoadTerrainSet(const uint8_t key[16]);
// LoadTerrainSet for "Terrains\<name>.dat"; 0 when the file system has no such file.
int LoadTerrainSetNamed(const char* name);
// The key of "Terrains\<name>.dat" (all zero when the file system has no such file).
void TerrainSetKeyByName(const char* name, uint8_t key[16]);
// Makes the next LoadTerrainSet read its file again.
void ClearTerrainKey();
// The corner table of the loaded set.
const CTerrainCornerTable& LoadedCornerTable();

// Every canonical corner code over the kinds 0..kindCount - 1, ascending (one texture tile for
// each gives a set that has a texture for every pattern of those kinds).
std::vector<uint16_t> CanonicalCornerCodes(int kindCount);

// The content of a terrain set file, for the programs that write one.
struct STerrainSetSource {
    std::string name;
    uint8_t terrainType = 0;
    std::vector<uint16_t> codes; // entry i belongs to texture tile i
    std::string textureName;
};
// Writes "Terrains\<fileName>.dat" (version 5, compressed body) with the key (a new one when all
// zero): 1, or 0 when the file cannot be written or the set has more than 512 codes.
int SaveTerrainSet(const char* fileName, const uint8_t key[16], const STerrainSetSource& set);
