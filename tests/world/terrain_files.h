#pragma once
// Terrain set files for world tests: the program's file system writes into a fresh folder and
// finds what it wrote there; put back to empty afterwards.

#include "core/io/files/file_system.h"
#include "support/temp_dir.h"
#include "world/terrain/terrain_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace worldtest {

class CTerrainFiles {
public:
    CTerrainFiles()
    {
        FileSystem().Reset();
        FileSystem().SetOutputPath(dir.Path().string().c_str());
    }
    ~CTerrainFiles() { FileSystem().Reset(); }
    CTerrainFiles(const CTerrainFiles&) = delete;
    CTerrainFiles& operator=(const CTerrainFiles&) = delete;

    // A set with one tile for every corner pattern of the kinds 0..kinds - 1 (and two variants
    // of each uniform pattern, one with the trash flag).
    void WriteSet(const char* name, int kinds = 6, uint8_t type = 3)
    {
        STerrainSetSource set;
        set.name = name;
        set.terrainType = type;
        set.codes = CanonicalCornerCodes(kinds);
        for (int k = 0; k < kinds; ++k) {
            const uint16_t uniform = static_cast<uint16_t>(k << 9 | k << 6 | k << 3 | k);
            set.codes.push_back(uniform);
            set.codes.push_back(uniform | kCornerCodeFlag);
        }
        set.textureName = name;
        const uint8_t zero[16] = {};
        ASSERT_EQ(SaveTerrainSet(name, zero, set), 1);
    }
    void WriteSet(const char* name, const STerrainSetSource& set)
    {
        const uint8_t zero[16] = {};
        ASSERT_EQ(SaveTerrainSet(name, zero, set), 1);
    }
    // The key of "Terrains\<name>.dat".
    const uint8_t* Key(const char* name)
    {
        TerrainSetKeyByName(name, m_key);
        return m_key;
    }

    testsupport::TempDir dir;

private:
    uint8_t m_key[16] = {};
};

} // namespace worldtest
