// terrainpack: builds a terrain set file from its readable table.
//
//   terrainpack <table.txt> <data folder>
//
// writes "<data folder>/Terrains/<name>.dat". The table has one entry a line ("#" starts a
// comment):
//   key <guid>            the file's identity key (a new one when missing)
//   name <name>           the set's name, also the file's name
//   type <n>              the terrain type byte
//   texture <name>        the terrain texture file ("Terrains\<name>.tex")
//   tile <k0> <k1> <k2> <k3> [trash]
//                         the next texture tile: the corner kinds top left, top right, bottom
//                         right, bottom left (0..7), and whether it is a trash variant
//   patterns <n>          one texture tile for every corner pattern of the kinds 0..n - 1 that
//                         differs from the others by more than turning or mirroring
// Texture tiles are numbered in the order the lines give them; a set holds at most 512.
#include "core/io/files/file_system.h"
#include "tools/terrainpack/terrain_table.h"
#include "world/terrain/terrain_set.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: terrainpack <table.txt> <data folder>\n");
        return 2;
    }
    STerrainSetSource set;
    uint8_t key[16];
    std::string error;
    if (!ReadTerrainTable(argv[1], &set, key, &error)) {
        std::fprintf(stderr, "terrainpack: %s\n", error.c_str());
        return 1;
    }
    if (set.name.empty()) {
        std::fprintf(stderr, "terrainpack: the table names no set\n");
        return 1;
    }
    FileSystem().SetOutputPath(argv[2]);
    if (!SaveTerrainSet(set.name.c_str(), key, set)) {
        std::fprintf(stderr, "terrainpack: cannot write the set into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
