/*
 * Reads a terrain set table line by line into the set's name, type, texture name and list of
 * corner codes. Tile and patterns lines may be mixed, as both append to the same list. A line that
 * breaks a rule stops the reading with its place in the error, and the length of the list is
 * checked at the end.
 */
#include "tools/terrainpack/terrain_table.h"

#include "core/io/saved/guid_text.h"

#include <cstring>
#include <fstream>
#include <sstream>

bool ReadTerrainTable(const std::string& path, STerrainSetSource* set, uint8_t key[16], std::string* error)
{
    std::memset(key, 0, 16);
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    // Counting in the loop header keeps the number right when a blank or comment line is skipped
    // by continue.
    for (int number = 1; std::getline(in, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (word == "key") {
            std::string text;
            if (!(words >> text) || !TextToGuid(key, text.c_str()))
                return (*error = where + "bad key"), false;
        } else if (word == "name") {
            words >> set->name;
        } else if (word == "type") {
            // Read as an int because extracting into a uint8_t would take one character, not a
            // number.
            int type = 0;
            if (!(words >> type) || type < 0 || type > 255)
                return (*error = where + "bad type"), false;
            set->terrainType = static_cast<uint8_t>(type);
        } else if (word == "texture") {
            words >> set->textureName;
        } else if (word == "tile") {
            int k[4];
            if (!(words >> k[0] >> k[1] >> k[2] >> k[3]))
                return (*error = where + "a tile needs four corner kinds"), false;
            for (const int kind : k)
                if (kind < 0 || kind > 7)
                    return (*error = where + "corner kinds are 0..7"), false;
            std::string trash;
            words >> trash;
            // Three bits a corner, which is why kinds end at 7: tile 1 2 3 4 gives 512 + 128 + 24
            // + 4 = 668.
            uint16_t code = static_cast<uint16_t>(k[0] << 9 | k[1] << 6 | k[2] << 3 | k[3]);
            if (trash == "trash")
                code |= kCornerCodeFlag;
            else if (!trash.empty())
                return (*error = where + "unknown word " + trash), false;
            set->codes.push_back(code);
        } else if (word == "patterns") {
            int kinds = 0;
            if (!(words >> kinds) || kinds < 1 || kinds > 8)
                return (*error = where + "patterns takes 1..8 kinds"), false;
            for (const uint16_t code : CanonicalCornerCodes(kinds))
                set->codes.push_back(code);
        } else {
            return (*error = where + "unknown entry " + word), false;
        }
    }
    // Checked once over tile and patterns lines together, so the message names the file and no
    // line.
    if (set->codes.empty() || set->codes.size() > static_cast<size_t>(kTerrainSetMaxTiles))
        return (*error = path + ": a terrain set holds 1 to 512 texture tiles"), false;
    return true;
}
