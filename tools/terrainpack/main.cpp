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
#include "core/io/file_system.h"
#include "core/io/guid_text.h"
#include "world/terrain_set.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int Fail(const std::string& problem)
{
    std::fprintf(stderr, "terrainpack: %s\n", problem.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: terrainpack <table.txt> <data folder>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in)
        return Fail(std::string("cannot read ") + argv[1]);
    STerrainSetSource set;
    uint8_t key[16] = {};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        const std::string where = std::string(argv[1]) + ":" + std::to_string(number) + ": ";
        if (word == "key") {
            std::string text;
            if (!(words >> text) || !TextToGuid(key, text.c_str()))
                return Fail(where + "bad key");
        } else if (word == "name") {
            words >> set.name;
        } else if (word == "type") {
            int type = 0;
            if (!(words >> type) || type < 0 || type > 255)
                return Fail(where + "bad type");
            set.terrainType = static_cast<uint8_t>(type);
        } else if (word == "texture") {
            words >> set.textureName;
        } else if (word == "tile") {
            int k[4];
            if (!(words >> k[0] >> k[1] >> k[2] >> k[3]))
                return Fail(where + "a tile needs four corner kinds");
            for (const int kind : k)
                if (kind < 0 || kind > 7)
                    return Fail(where + "corner kinds are 0..7");
            std::string trash;
            words >> trash;
            uint16_t code = static_cast<uint16_t>(k[0] << 9 | k[1] << 6 | k[2] << 3 | k[3]);
            if (trash == "trash")
                code |= kCornerCodeFlag;
            else if (!trash.empty())
                return Fail(where + "unknown word " + trash);
            set.codes.push_back(code);
        } else if (word == "patterns") {
            int kinds = 0;
            if (!(words >> kinds) || kinds < 1 || kinds > 8)
                return Fail(where + "patterns takes 1..8 kinds");
            for (const uint16_t code : CanonicalCornerCodes(kinds))
                set.codes.push_back(code);
        } else {
            return Fail(where + "unknown entry " + word);
        }
    }
    if (set.name.empty())
        return Fail("the table names no set");
    if (set.codes.size() > static_cast<size_t>(kTerrainSetMaxTiles))
        return Fail("more than 512 texture tiles");
    FileSystem().SetOutputPath(argv[2]);
    if (!SaveTerrainSet(set.name.c_str(), key, set))
        return Fail(std::string("cannot write the set into ") + argv[2]);
    return 0;
}
