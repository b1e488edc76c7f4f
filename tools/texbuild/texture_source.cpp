/*
 * Turns a texture description into the image list and counts that the texture writer takes. An
 * image line flows through one string stream: ParseImage reads or generates the picture, then
 * EncodeImage reads the options left on that stream, builds the smaller levels and stores the
 * bytes. Kind lines store ground pictures that a later terrainset line blends into one frame for
 * each tile of a terrain table, so they must come first. The stream position links the steps, so
 * each reader must leave it right behind its own words. Noise comes from a hash of seed and
 * position, so equal input gives equal pictures.
 */
#include "tools/texbuild/texture_source.h"

#include "platform/jpeg/jpeg_codec.h"
#include "platform/png/png_codec.h"
#include "tools/terrainpack/terrain_table.h"
#include "world/terrain/terrain_set.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

struct SPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Six hex digits, red first: FF8000 gives 255, 128, 0. The fixed length also rules out an empty
// word, which strtoul would turn into 0.
bool ParseColour(const std::string& text, uint8_t out[3])
{
    if (text.size() != 6)
        return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (*end != 0)
        return false;
    out[0] = uint8_t(v >> 16);
    out[1] = uint8_t(v >> 8);
    out[2] = uint8_t(v);
    return true;
}

// A repeatable hash of a lattice point: 0..1.
float Lattice(uint32_t seed, int x, int y)
{
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return float(h & 0xFFFF) / 65535.0f;
}

// Value noise that tiles over period lattice cells.
float Noise(uint32_t seed, float x, float y, int period)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        // The second remainder brings negative indices into range: with period 4, index 4 becomes
        // 0 and -1 becomes 3, so the last cell blends into the first.
        return Lattice(seed, ((i % period) + period) % period, ((j % period) + period) % period);
    };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

void Blend(const uint8_t a[3], const uint8_t b[3], float t, uint8_t* out)
{
    t = std::fmin(1.0f, std::fmax(0.0f, t));
    for (int i = 0; i < 3; ++i)
        out[i] = uint8_t(std::lround(float(a[i]) + (float(b[i]) - float(a[i])) * t));
    out[3] = 255;
}

// Takes the kind, its parameter and its colours from the line and leaves the rest for the caller.
// Both sizes must be above zero, as ParseImage checks. An unknown kind is found at the first
// pixel, after its number and colours have been read.
bool Generate(std::istringstream& line, int width, int height, SPicture* picture, std::string* error)
{
    std::string kind;
    line >> kind;
    picture->width = width;
    picture->height = height;
    picture->rgba.assign(size_t(width) * size_t(height) * 4, 255);
    uint8_t a[3] = {}, b[3] = {};
    std::string ca, cb;
    if (kind == "solid") {
        line >> ca;
        if (!ParseColour(ca, a))
            return (*error = "bad colour"), false;
        for (size_t i = 0; i < picture->rgba.size(); i += 4)
            Blend(a, a, 0, &picture->rgba[i]);
        return true;
    }
    int parameter = 0;
    line >> parameter >> ca >> cb;
    if (!line || !ParseColour(ca, a) || !ParseColour(cb, b))
        return (*error = "a generated picture needs a number and two colours"), false;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* out = &picture->rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            float t = 0;
            if (kind == "checker") {
                const int cell = parameter > 0 ? parameter : 1;
                // With a cell of 8, pixel 8, 0 gives 1 and takes the second colour; pixel 8, 8
                // gives 2, whose low bit is 0, and takes the first.
                t = float(((x / cell) + (y / cell)) & 1);
            } else if (kind == "noise" || kind == "ripple") {
                // Four octaves that tile over the picture.
                const uint32_t seed = uint32_t(parameter);
                float sum = 0, weight = 0, amplitude = 1;
                for (int octave = 0, period = 4; octave < 4; ++octave, period *= 2, amplitude *= 0.5f) {
                    // The coordinate runs over exactly period cells across the picture, so the
                    // right edge meets the left. The periods are 4, 8, 16 and 32 with weights 1,
                    // 0.5, 0.25 and 0.125, and dividing by their sum of 1.875 brings t back to
                    // 0..1.
                    sum += amplitude * Noise(seed + uint32_t(octave), float(x) * float(period) / float(width),
                                             float(y) * float(period) / float(height), period);
                    weight += amplitude;
                }
                t = sum / weight;
                // Three sine waves over the height, shifted by up to 6 radians of noise and mapped
                // from -1..1 to 0..1.
                if (kind == "ripple")
                    t = 0.5f + 0.5f * std::sin((float(y) / float(height) * 6.2831853f * 3) + t * 6.0f);
            } else {
                *error = "unknown picture kind: " + kind;
                return false;
            }
            Blend(a, b, t, out);
        }
    }
    return true;
}

// The levels of a picture, each half the size of the one before (2 x 2 averaged).
std::vector<SPicture> Levels(const SPicture& top, int count)
{
    // The count includes the top picture itself. A side that has reached 1 stays 1, so asking for
    // more levels than the size allows repeats a 1 x 1 picture.
    std::vector<SPicture> levels{top};
    for (int i = 1; i < count; ++i) {
        const SPicture& p = levels.back();
        SPicture next;
        next.width = std::max(1, p.width / 2);
        next.height = std::max(1, p.height / 2);
        next.rgba.resize(size_t(next.width) * size_t(next.height) * 4);
        for (int y = 0; y < next.height; ++y)
            for (int x = 0; x < next.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) {
                            // The clamp matters for a side of 1, where both samples read the same
                            // pixel. An odd side above 1 leaves out its last column or row: 5
                            // becomes 2 and reads 0 to 3.
                            const int sx = std::min(p.width - 1, 2 * x + dx), sy = std::min(p.height - 1, 2 * y + dy);
                            sum += p.rgba[(size_t(sy) * size_t(p.width) + size_t(sx)) * 4 + size_t(c)];
                        }
                    next.rgba[(size_t(y) * size_t(next.width) + size_t(x)) * 4 + size_t(c)] = uint8_t((sum + 2) / 4);
                }
        levels.push_back(std::move(next));
    }
    return levels;
}

bool EncodeImage(std::istringstream& line, const SPicture& picture, STexImageSource* image, std::string* error);

bool ParseImage(std::istringstream& line, const std::string& folder, STexImageSource* image, std::string* error)
{
    SPicture picture;
    std::string first;
    line >> first;
    if (first == "png") {
        std::string file;
        line >> file;
        SPngPicture png;
        if (!ReadPngFile(folder + "/" + file, &png))
            return (*error = "cannot read " + file), false;
        picture.width = png.width;
        picture.height = png.height;
        picture.rgba = std::move(png.rgba);
        // "part X Y W H": only that rectangle of the file (one frame of a sheet).
        const std::streampos at = line.tellg();
        std::string word;
        if (line >> word && word == "part") {
            int x = -1, y = -1, w = 0, h = 0;
            line >> x >> y >> w >> h;
            if (!line || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > picture.width || y + h > picture.height)
                return (*error = "part must be a rectangle inside " + file), false;
            SPicture cut;
            cut.width = w;
            cut.height = h;
            for (int row = y; row < y + h; ++row) {
                // On a sheet 256 wide, part 64 32 16 16 starts at byte (32 * 256 + 64) * 4 = 33024
                // and copies 64 bytes a row.
                const auto from = picture.rgba.begin() + (ptrdiff_t(row) * picture.width + x) * 4;
                cut.rgba.insert(cut.rgba.end(), from, from + ptrdiff_t(w) * 4);
            }
            picture = std::move(cut);
        } else {
            // The word was an option and not "part", so the stream goes back to let EncodeImage
            // read it again.
            line.clear();
            line.seekg(at);
        }
    } else {
        const int width = std::atoi(first.c_str());
        int height = 0;
        line >> height;
        if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
            return (*error = "a generated picture needs a width and a height of 1..4096"), false;
        if (!Generate(line, width, height, &picture, error))
            return false;
    }
    return EncodeImage(line, picture, image, error);
}

// The options after a picture, and the picture in the chosen format.
bool EncodeImage(std::istringstream& line, const SPicture& picture, STexImageSource* image, std::string* error)
{
    std::string format = "rgba";
    int quality = 90;
    int levels = 1;
    std::string option;
    while (line >> option) {
        if (option == "format") {
            line >> format;
            if (format == "jpeg" && line.peek() == ' ') {
                std::streampos at = line.tellg();
                // The quality may be left out. Then the next word is an option: the failed read is
                // undone, and 90 is set again because a failed extraction writes 0.
                if (!(line >> quality)) {
                    line.clear();
                    line.seekg(at);
                    quality = 90;
                }
            }
        } else if (option == "levels") {
            line >> levels;
        } else if (option == "alpha") {
            image->flags |= kImageAlpha;
        } else if (option == "extra") {
            // Up to five extra values that stay with the image (hot spots, animation).
            int count = 0;
            uint32_t value = 0;
            while (count < 5 && line.peek() == ' ' && line >> value) {
                image->extraValues[count] = value;
                // One flag bit a value, so extra 3 7 sets the first two. A sixth number would be
                // read as an option and fail.
                image->flags |= kImageExtraValue0 << count;
                ++count;
            }
            // The read that ended the list may have failed on the next option's name, and without
            // the clear the option loop would stop there.
            line.clear();
            if (count == 0)
                return (*error = "extra needs 1 to 5 values"), false;
        } else {
            return (*error = "unknown option: " + option), false;
        }
    }
    if (levels < 1 || levels > 12)
        return (*error = "levels must be 1..12"), false;
    image->width = uint32_t(picture.width);
    image->height = uint32_t(picture.height);
    image->levelCount = uint32_t(levels);
    if (levels > 1)
        image->flags |= kImageHasLevels;
    // Levels follow each other in data, largest first. A 64 x 64 picture with 3 levels takes 16384
    // + 4096 + 1024 = 21504 bytes as rgba and a quarter of that, 5376, as byte, which keeps the
    // green channel alone.
    if (format == "rgba") {
        image->format = kTexFormatRGBA;
        for (const SPicture& level : Levels(picture, levels))
            image->data.insert(image->data.end(), level.rgba.begin(), level.rgba.end());
    } else if (format == "byte") {
        image->format = kTexFormatByte;
        for (const SPicture& level : Levels(picture, levels))
            for (size_t i = 1; i < level.rgba.size(); i += 4)
                image->data.push_back(level.rgba[i]);
    } else if (format == "jpeg") {
        if (levels != 1)
            return (*error = "JPEG images have one level"), false;
        image->format = kTexFormatJpeg;
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < picture.rgba.size(); i += 4)
            rgb.insert(rgb.end(), {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]});
        if (!EncodeJpeg(rgb.data(), picture.width, picture.height, quality, &image->data))
            return (*error = "JPEG encoding failed"), false;
    } else {
        return (*error = "unknown format: " + format), false;
    }
    return true;
}

// The corner codes of a terrain set table, in tile order.
bool ReadTerrainTiles(const std::string& path, std::vector<uint16_t>* codes, std::string* error)
{
    STerrainSetSource set;
    uint8_t key[16];
    if (!ReadTerrainTable(path, &set, key, error))
        return false;
    *codes = std::move(set.codes);
    return true;
}

// One frame of a terrain set texture: the four corner kinds' pictures blended by the distance to
// each corner, the border between kinds roughened by noise.
SPicture TerrainTilePicture(uint16_t code, int size, const std::array<SPicture, 8>& kinds)
{
    const int corner[4] = {(code >> 9) & 7, (code >> 6) & 7, (code >> 3) & 7, code & 7};
    const float cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
    SPicture tile;
    tile.width = tile.height = size;
    tile.rgba.assign(size_t(size) * size_t(size) * 4, 255);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            // The period is far above the 8 cells used, so this noise does not wrap. The seed
            // depends on the code alone, so equal codes get equal borders.
            const float rough = Noise(uint32_t(code) * 7 + 3, u * 8, v * 8, 1 << 20) - 0.5f;
            float weights[4], sum = 0;
            for (int i = 0; i < 4; ++i) {
                // The four products add up to 1, so the largest is at least 0.25; noise takes away
                // at most 0.175, which keeps sum above zero for the division below. The fourth
                // power narrows the blend: 0.6 against 0.3 becomes 0.1296 against 0.0081, 16 to 1
                // in place of 2 to 1.
                const float w =
                    std::fmax(0.0f, (1 - std::fabs(u - cx[i])) * (1 - std::fabs(v - cy[i])) + 0.35f * rough);
                weights[i] = w * w * w * w;
                sum += weights[i];
            }
            float colour[3] = {};
            for (int i = 0; i < 4; ++i) {
                // The ground repeats when the tile is larger. A kind without a picture has a size
                // of 0, which the remainder cannot take, so ParseTextureSource turns such codes
                // away first.
                const SPicture& ground = kinds[size_t(corner[i])];
                const uint8_t* g =
                    &ground.rgba[(size_t(y % ground.height) * size_t(ground.width) + size_t(x % ground.width)) * 4];
                for (int c = 0; c < 3; ++c)
                    colour[c] += float(g[c]) * weights[i] / sum;
            }
            // Darkens about 7 in 100 pixels, picked by the hash, to 60 percent.
            if ((code & kCornerCodeFlag) != 0 && Lattice(code, x, y) > 0.93f)
                for (float& c : colour)
                    c *= 0.6f;
            for (int c = 0; c < 3; ++c)
                tile.rgba[(size_t(y) * size_t(size) + size_t(x)) * 4 + size_t(c)] = uint8_t(std::lround(colour[c]));
        }
    }
    return tile;
}

} // namespace

bool ParseTextureSource(const std::string& text, const std::string& folder, STexFileSource* out, std::string* error)
{
    *out = STexFileSource{};
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    std::array<SPicture, 8> kinds;
    std::array<bool, 8> kindGiven{};
    bool terrainSet = false;
    while (std::getline(lines, raw)) {
        ++number;
        const size_t hash = raw.find('#');
        std::istringstream line(hash == std::string::npos ? raw : raw.substr(0, hash));
        std::string word;
        if (!(line >> word))
            continue;
        if (word == "frames") {
            if (!(line >> out->counts.frames) || out->counts.frames == 0)
                return fail("frames needs a count");
        } else if (word == "variants") {
            if (!(line >> out->counts.variantsB >> out->counts.variantsC >> out->counts.variantsD))
                return fail("variants needs three counts");
        } else if (word == "image") {
            STexImageSource image;
            std::string why;
            if (!ParseImage(line, folder, &image, &why))
                return fail(why);
            out->images.push_back(std::move(image));
        } else if (word == "kind") {
            int kind = -1;
            std::string why;
            // The range is tested before the number indexes the array. An empty why means that the
            // number failed, since Generate sets a message on each of its failures.
            if (!(line >> kind) || kind < 0 || kind > 7 || !Generate(line, 64, 64, &kinds[size_t(kind)], &why))
                return fail(why.empty() ? "kind needs a number 0..7 and a picture" : why);
            kindGiven[size_t(kind)] = true;
        } else if (word == "terrainset") {
            std::string table;
            int size = 0;
            line >> table >> size;
            if (terrainSet || !out->images.empty() || size < 4 || size > 1024)
                return fail("terrainset needs a table and a frame size of 4..1024, and comes alone");
            std::vector<uint16_t> codes;
            std::string why;
            if (!ReadTerrainTiles(folder + "/" + table, &codes, &why))
                return fail(why);
            // The options are read anew for each frame, so their place is kept and the stream,
            // used up by the frame before, is cleared and set back.
            const std::streampos options = line.tellg();
            for (const uint16_t code : codes) {
                for (const int kind : {(code >> 9) & 7, (code >> 6) & 7, (code >> 3) & 7, code & 7})
                    if (!kindGiven[size_t(kind)])
                        return fail("the table uses corner kind " + std::to_string(kind) + ", which has no picture");
                STexImageSource image;
                line.clear();
                line.seekg(options);
                if (!EncodeImage(line, TerrainTilePicture(code, size, kinds), &image, &why))
                    return fail(why);
                out->images.push_back(std::move(image));
            }
            out->counts.frames = uint32_t(codes.size());
            terrainSet = true;
        } else if (word == "same") {
            int index = -1;
            // Numbers count from 0 over the images so far, shared ones included. The new entry
            // holds no pixels, just the index.
            if (!(line >> index) || index < 0 || size_t(index) >= out->images.size())
                return fail("same needs the number of an earlier image");
            STexImageSource image;
            image.sharedIndex = index;
            out->images.push_back(std::move(image));
        } else {
            return fail("unknown statement: " + word);
        }
    }
    // The first factor widens the product to 64 bits. frames 4 with variants 2 1 1 asks for 8
    // images; a product of 0 still asks for one.
    const uint64_t n =
        uint64_t(out->counts.frames) * out->counts.variantsB * out->counts.variantsC * out->counts.variantsD;
    if (out->images.size() != std::max<uint64_t>(n, 1)) {
        number = 0;
        return fail("the counts ask for " + std::to_string(std::max<uint64_t>(n, 1)) + " images, the description has " +
                    std::to_string(out->images.size()));
    }
    if (n < 2 && out->images[0].sharedIndex >= 0)
        return fail("a single image cannot be shared");
    return true;
}
