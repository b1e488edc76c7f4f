/*
 * Reads the settings of the scene from a text file and draws its frames. ReadIntroScene fills the
 * settings and checks their ranges, and has to succeed before RenderIntroFrame sees them. A frame
 * depends only on the settings and its number, so frames can be drawn in any order. Each sample is
 * painted back to front: sky, sun, far hills, near hills, then title, a later layer replacing or
 * tinting the earlier ones.
 */
#include "intro_scene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// Capital letters, 5 x 7, one string of 7 rows of 5 dots each.
const char* Glyph(char c)
{
    // The dot at row r and column c is character r * 5 + c, so the third row starts at character
    // 10.
    static const char* const kLetters[26] = {
        ".###.#...##...#######...##...##...#", "####.#...#####.#...##...##...#####.",
        ".#####....#....#....#....#.....####", "####.#...##...##...##...##...#####.",
        "######....####.#....#....#....#####", "######....####.#....#....#....#....",
        ".#####....#.####...##...##...#.####", "#...##...#######...##...##...##...#",
        "#####..#....#....#....#....#..#####", "....#....#....#....#....##...#.###.",
        "#...##..#.###..#.#..#..#.#...##...#", "#....#....#....#....#....#....#####",
        "#...###.###.#.##...##...##...##...#", "#...###..##.#.##..###...##...##...#",
        ".###.#...##...##...##...##...#.###.", "####.#...##...#####.#....#....#....",
        ".###.#...##...##...##.#.##..#..##.#", "####.#...##...#####.#.#..#..#.#...#",
        ".#####....#.....###.....#....#####.", "#####..#....#....#....#....#....#..",
        "#...##...##...##...##...##...#.###.", "#...##...##...##...#.#.#..#.#...#..",
        "#...##...##...##.#.##.#.#.#.#.#.#..", "#...#.#.#...#...#.#.#...##...##...#",
        "#...#.#.#...#....#....#....#....#..", "#####....#...#...#...#...#....#####",
    };
    if (c >= 'A' && c <= 'Z')
        return kLetters[c - 'A'];
    // Spaces and other characters have no glyph; the caller then leaves the background showing in
    // that cell.
    return nullptr;
}

struct SRgb {
    double r, g, b;
};

SRgb Mix(SRgb a, SRgb b, double t)
{
    // Clamping keeps the result between the two colours, so the later casts to uint8_t stay in
    // range.
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

} // namespace

// Settings go straight into scene as they are read: keys that are absent keep their old values, a
// repeated key takes the last one, and a failure can leave scene partly changed.
bool ReadIntroScene(const std::string& path, SIntroScene* scene, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        // The comment is cut off before parsing, so it may follow a setting; a title therefore
        // cannot contain "#".
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        bool ok = true;
        if (key == "size")
            ok = static_cast<bool>(words >> scene->width >> scene->height);
        else if (key == "rate")
            ok = static_cast<bool>(words >> scene->rate);
        else if (key == "frames")
            ok = static_cast<bool>(words >> scene->frames);
        else if (key == "keyframe")
            ok = static_cast<bool>(words >> scene->keyframe);
        else if (key == "quantiser")
            ok = static_cast<bool>(words >> scene->quantiser);
        else if (key == "search")
            ok = static_cast<bool>(words >> scene->search);
        else if (key == "title") {
            // Takes the rest of the line, inner spaces included. A bare "title" is no error and
            // leaves the title as it was.
            std::getline(words >> std::ws, scene->title);
        } else
            ok = false;
        if (!ok) {
            *error = path + ":" + std::to_string(lineNumber) + ": bad line";
            return false;
        }
    }
    // Checked after the whole file, so the outcome does not depend on line order. The quantiser
    // and search reach are not checked here; the encoder clamps them.
    if (scene->width < 16 || scene->height < 16 || scene->width > 2048 || scene->height > 2048 || scene->rate < 1 ||
        scene->frames < 1 || scene->keyframe < 1) {
        *error = path + ": size, rate, frames or keyframe out of range";
        return false;
    }
    return true;
}

SYuvPicture RenderIntroFrame(const SIntroScene& scene, int32_t frame)
{
    SYuvPicture picture(scene.width, scene.height);
    // Time runs from 0 at the first frame to 1 at the last: frame 24 of 25 gives 1. The max avoids
    // dividing by zero for a single frame.
    const double t = static_cast<double>(frame) / std::max(1, scene.frames - 1);
    const double w = scene.width, h = scene.height;
    const SRgb skyTop{18, 24, 70}, skyBottom{230, 130, 60}, sun{255, 226, 150};
    const SRgb farHills{70, 60, 90}, nearHills{30, 45, 40}, titleColour{240, 240, 225};
    // y grows downwards, so going from 0.75 h to 0.40 h makes the sun rise.
    const double sunX = w * 0.72, sunY = h * (0.75 - 0.35 * t), sunRadius = h * 0.12;
    // The title: block letters sliding in from the left, centred once they arrive.
    const int32_t letters = static_cast<int32_t>(scene.title.size());
    // A letter cell is 6 dots wide, 5 for the glyph and 1 for the gap. At height 240 a dot is 6
    // samples, so 7 letters take 252.
    const int32_t dot = std::max(2, static_cast<int32_t>(h / 40));
    const int32_t titleWidth = letters * 6 * dot;
    // The title arrives at half time and then stands still; it starts one picture width further
    // left.
    const double titleArrival = std::min(1.0, t * 2.0);
    const int32_t titleX = static_cast<int32_t>((w - titleWidth) / 2 - (1.0 - titleArrival) * w);
    const int32_t titleY = static_cast<int32_t>(h * 0.2);
    // Covers the rounded-up size of the picture, so the padding holds scene content too.
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            SRgb c = Mix(skyTop, skyBottom, y / h);
            const double dx = x - sunX, dy = y - sunY;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Outside the disc a halo starts as an even mix of sun and sky and fades to plain sky
            // at two radii.
            if (d < sunRadius)
                c = sun;
            else if (d < sunRadius * 2)
                c = Mix(sun, c, (d - sunRadius) / sunRadius * 0.5 + 0.5);
            const double far = h * (0.62 + 0.08 * std::sin((x + t * w * 0.2) * 0.02));
            if (y > far)
                c = Mix(farHills, c, 0.15);
            // The phase moves three times as fast as that of the far hills, which gives the
            // impression of depth.
            const double near = h * (0.78 + 0.06 * std::sin((x + t * w * 0.6) * 0.035 + 1.0));
            if (y > near)
                c = nearHills;
            // Division truncates towards zero, so samples just left of or above the title would
            // also give 0; the comparisons with titleX and titleY below exclude them. Column tx 13
            // is letter 2, dot 1.
            const int32_t tx = (x - titleX) / dot, ty = (y - titleY) / dot;
            if (x >= titleX && y >= titleY && tx < letters * 6 && ty < 7 && tx % 6 < 5) {
                const char* glyph = Glyph(static_cast<char>(std::toupper(scene.title[static_cast<size_t>(tx / 6)])));
                if (glyph != nullptr && glyph[ty * 5 + tx % 6] == '#')
                    c = titleColour;
            }
            picture.SetRgb(x, y, static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b));
        }
    }
    return picture;
}
