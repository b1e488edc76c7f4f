#pragma once
// The interface style file: the look of a whole interface scheme in one file
// ("Interface\<scheme>.dat", common header type 0x1004449). Its body (little-endian) holds:
//   design width, height (int16), horizontal and vertical factor (float32);
//   texture names, then sound names: {length uint8, characters}, ended by length 0;
//   fonts: {face-name length uint8 (0..254), font record}, ended by the byte 255;
//   skins: {number uint8, flags int32, parts}, ended by the number 255; each part {id int16,
//   word count uint8, words int32, nine rectangles of {picture, left, top, right, bottom} int16},
//   the parts ended by a negative id.
// LoadInterfaceStyle fills the toolkit's tables from it; WriteInterfaceStyle writes one (the
// style-file writer in tools/ uses it), so reader and writer are one format.

#include "ui/text/game_font.h"
#include "ui/skin.h"

#include <cstdint>
#include <string>
#include <vector>

class CStream;
class CToolkit;

// The scales a style file may give (screen size / design size x factor); a file whose scales
// lie outside is refused.
constexpr float kMinInterfaceScale = 1.0f / 64;
constexpr float kMaxInterfaceScale = 64.0f;

// Every designed size is multiplied by the scale: screen size / design size x factor.
int LoadInterfaceStyle(CToolkit& toolkit, const char* path);
// One skin's flags and parts; false on a stream error, a missing frame part or a slide record
// shorter than its count says. Fixed sizes are worked out with the toolkit's scales.
bool ReadSkin(CStream& stream, CSkin* skin, float horizontalScale, float verticalScale);

struct SStylePartSource {
    int16_t id = 0;
    std::vector<int32_t> words; // handle, spare word, tagged records (without the terminator)
    SSkinRect rects[kSkinRectCount];
};

struct SStyleSkinSource {
    int32_t number = 0;
    uint32_t flags = 0;
    std::vector<SStylePartSource> parts;
};

struct SInterfaceStyleSource {
    int16_t designWidth = 640;
    int16_t designHeight = 480;
    float horizontalFactor = 1.0f;
    float verticalFactor = 1.0f;
    std::vector<std::string> textures;
    std::vector<std::string> sounds;
    std::vector<SFontRecord> fonts;
    std::vector<SStyleSkinSource> skins;
};

// Writes header and body; false when the stream failed or a value does not fit its field.
bool WriteInterfaceStyle(CStream& stream, const SInterfaceStyleSource& source);
