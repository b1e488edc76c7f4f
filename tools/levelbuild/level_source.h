#pragma once
// The readable description of a level, one entry a line ("#" starts a comment). Coordinates
// are tiles relative to the level's top left corner; rectangles are x0 y0 x1 y1 with x1 and y1
// exclusive.
//   name <name>                      the level's name, also its files' name ("Levels\<name>.lnd",
//                                    "Levels\<name>.mis")
//   land-key <guid>, mission-key <guid>   the files' identity keys
//   terrain <set>                    the terrain set ("Terrains\<set>.dat" of the data folder)
//   heights <image.pgm> <base> <scale>    ground height of each corner = base + grey x scale,
//                                    from a greyscale image (PGM, P2 or P5) of the level's size
//                                    (multiples of 16 in each direction)
//   margin <tiles>                   the blocked band along the edges
//   water-level <height>             the level's reference water height
//   flood <rect> <height>            water at that height over the corners of the rectangle
//                                    whose ground lies below it
//   kind-below <height> <kind>       every corner lower than the height gets the corner kind
//   kind-above <height> <kind>       every corner higher than the height gets it
//   kind <rect> <kind>               every corner of the rectangle gets it
//   tunnel <rect> <code>             a tunnel under the tiles (code below 64)
//   resources <rect> <amount>        resources on the tiles
//   start <slot> <x> <y> [race]      a player's start point
//   marker <id> <x> <y> <layer> <value>
//   object <line>                    a mission object line, placed through the game's reader
// Entries apply in the order of the file, except that the heights come first.

#include <cstdint>
#include <string>
#include <vector>

struct SLevelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct SLevelEntry {
    std::string word;
    SLevelRect rect;
    std::vector<int> numbers;
    std::string text;
};

struct SLevelSource {
    std::string name;
    uint8_t landKey[16] = {};
    uint8_t missionKey[16] = {};
    std::string terrain;
    std::string heightImage;
    int heightBase = 2048;
    int heightScale = 0;
    std::vector<SLevelEntry> entries;
};

// Reads the description; false with a message naming the line.
bool ReadLevelSource(const std::string& path, SLevelSource* out, std::string* error);

// A greyscale image: width x height values of 0..maxValue.
struct SGreyImage {
    int width = 0;
    int height = 0;
    int maxValue = 255;
    std::vector<int> values;
};
bool ReadGreyImage(const std::string& path, SGreyImage* out, std::string* error);
