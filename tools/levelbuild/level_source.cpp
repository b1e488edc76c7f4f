/*
 * Reads the two inputs of a level build: a text source with one entry per line, and a greyscale
 * PGM image in its text or binary form. Both readers fill a caller's structure, and on bad input
 * return false with a message that names the file. The level reader splits each line into words
 * and uses two small tables to learn how many numbers an entry takes. The image reader takes its
 * header, and the pixels of the text form, through a shared tokenizer. On failure the structure
 * may be partly filled, so callers must check the result first.
 */
#include "tools/levelbuild/level_source.h"

#include "core/io/saved/guid_text.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

// Entries with a rectangle and then this many numbers; -1 for the others.
int RectNumbers(const std::string& word)
{
    // The count sizes the entry's number list in ReadLevelSource, so a new word added here is
    // parsed there without further code.
    if (word == "flood" || word == "kind" || word == "tunnel" || word == "resources")
        return 1;
    return -1;
}

// Entries of numbers alone, without a rectangle. Asked only after RectNumbers has answered -1, so
// a word belongs in one of the two tables, not both.
int PlainNumbers(const std::string& word)
{
    if (word == "margin" || word == "water-level")
        return 1;
    if (word == "kind-below" || word == "kind-above")
        return 2;
    if (word == "marker")
        return 5;
    return -1;
}

// The next PGM token, skipping white space and comments.
bool NextToken(std::istream& in, std::string* token)
{
    token->clear();
    // An int, so that EOF stays distinct from a byte of value 255.
    int c;
    while ((c = in.get()) != EOF) {
        if (c == '#') {
            while ((c = in.get()) != EOF && c != '\n') {
            }
            continue;
        }
        if (!std::isspace(c)) {
            token->push_back(static_cast<char>(c));
            break;
        }
    }
    // Peeking leaves the white space after the token unread, which the binary image form relies
    // on. A "#" inside a token does not start a comment.
    while ((c = in.peek()) != EOF && !std::isspace(c)) {
        token->push_back(static_cast<char>(in.get()));
    }
    return !token->empty();
}

} // namespace

bool ReadLevelSource(const std::string& path, SLevelSource* out, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#')
            continue;
        // Handled before comments are cut off, so the rest of an object line is kept whole,
        // including any "#" in it.
        if (word == "object") {
            std::string rest;
            std::getline(words >> std::ws, rest);
            out->entries.push_back({word, {}, {}, rest});
            continue;
        }
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
            // The first word is read again because the comment may have been attached to it:
            // "margin#x" becomes "margin".
            words = std::istringstream(line);
            words >> word;
        }
        if (word == "name") {
            words >> out->name;
        } else if (word == "land-key" || word == "mission-key") {
            std::string text;
            words >> text;
            if (!TextToGuid(word == "land-key" ? out->landKey : out->missionKey, text.c_str())) {
                *error = where + "bad key";
                return false;
            }
        } else if (word == "terrain") {
            words >> out->terrain;
        } else if (word == "heights") {
            if (!(words >> out->heightImage >> out->heightBase >> out->heightScale)) {
                *error = where + "heights takes an image, a base and a scale";
                return false;
            }
        } else if (word == "start") {
            SLevelEntry entry{word, {}, {}, {}};
            int v;
            while (words >> v)
                entry.numbers.push_back(v);
            // The numbers are collected first and counted afterwards, because the race may be
            // absent: three or four are accepted.
            if (entry.numbers.size() < 3 || entry.numbers.size() > 4) {
                *error = where + "start takes a slot, x, y and an optional race";
                return false;
            }
            out->entries.push_back(entry);
        } else if (const int n = RectNumbers(word); n >= 0) {
            // The list gets its final size up front, so the loop reads exactly n numbers. Once one
            // extraction fails the later ones fail too, and a single check of the stream covers
            // the rectangle and the numbers.
            SLevelEntry entry{word, {}, std::vector<int>(static_cast<size_t>(n)), {}};
            words >> entry.rect.x0 >> entry.rect.y0 >> entry.rect.x1 >> entry.rect.y1;
            for (int& v : entry.numbers)
                words >> v;
            if (!words) {
                *error = where + word + " takes a rectangle and " + std::to_string(n) + " number(s)";
                return false;
            }
            out->entries.push_back(entry);
        } else if (const int m = PlainNumbers(word); m >= 0) {
            SLevelEntry entry{word, {}, std::vector<int>(static_cast<size_t>(m)), {}};
            for (int& v : entry.numbers)
                words >> v;
            if (!words) {
                *error = where + word + " takes " + std::to_string(m) + " number(s)";
                return false;
            }
            out->entries.push_back(entry);
        } else {
            *error = where + "unknown entry " + word;
            return false;
        }
    }
    // Checked after the last line, so the entries may stand in any order.
    if (out->name.empty() || out->terrain.empty() || out->heightImage.empty()) {
        *error = path + ": a level needs a name, a terrain set and heights";
        return false;
    }
    return true;
}

bool ReadGreyImage(const std::string& path, SGreyImage* out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic, w, h, m;
    // The operands run from left to right and stop at the first failure, which reads magic, width,
    // height and maximum in file order.
    if (!in || !NextToken(in, &magic) || (magic != "P2" && magic != "P5") || !NextToken(in, &w) || !NextToken(in, &h) ||
        !NextToken(in, &m)) {
        *error = path + ": not a greyscale image (PGM)";
        return false;
    }
    out->width = std::stoi(w);
    out->height = std::stoi(h);
    out->maxValue = std::stoi(m);
    // Comes before the resize and limits it to 256 * 256 = 65536 values.
    if (out->width <= 0 || out->height <= 0 || out->width > 256 || out->height > 256 || out->maxValue <= 0 ||
        out->maxValue > 65535) {
        *error = path + ": image size or depth out of range";
        return false;
    }
    const size_t count = static_cast<size_t>(out->width) * static_cast<size_t>(out->height);
    out->values.resize(count);
    if (magic == "P5") {
        // Exactly one character is taken, since a pixel byte may itself have the value of a
        // white-space character.
        in.get(); // the single white-space character after the header
        const int bytes = out->maxValue > 255 ? 2 : 1;
        for (int& v : out->values) {
            const int hi = in.get();
            const int lo = bytes == 2 ? in.get() : 0;
            // Two-byte values have the high byte first: 1 and 44 give 300. A read past the end
            // yields -1, and a low byte of -1 makes the whole value -1, which the range check
            // below rejects.
            v = bytes == 2 ? (hi << 8 | lo) : hi;
        }
    } else {
        std::string token;
        for (int& v : out->values) {
            if (!NextToken(in, &token)) {
                // One negative value is enough to make the range check fail, so the rest need not
                // be filled.
                v = -1;
                break;
            }
            v = std::stoi(token);
        }
    }
    // Reaching the end of the file is let through here, and missing pixels are then found by their
    // -1.
    if (!in && !in.eof()) {
        *error = path + ": image data cut short";
        return false;
    }
    for (const int v : out->values) {
        if (v < 0 || v > out->maxValue) {
            *error = path + ": image data cut short or out of range";
            return false;
        }
    }
    return true;
}
