/*
 * Turns the text of an interface style into the source structure that the style writer takes.
 * Skins and parts nest by order alone: a part belongs to the last skin, and a handle, record or
 * rect to the last part. Handles and records gather in a side buffer that becomes the part's word
 * list when the next part or skin, or the end of the text, closes it; rectangles go straight into
 * the part. The output fills line by line, so a failure leaves it partly filled.
 */
#include "style_source.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// The place of a name is its index in a part's rects, so the order must stay: "topleft" and "5"
// select the same rectangle.
constexpr const char* kRectNames[kSkinRectCount] = {"centre",  "top",      "bottom",     "left",       "right",
                                                    "topleft", "topright", "bottomleft", "bottomright"};

// A part being read: its handle and records, made into words when the part ends.
struct SPartWords {
    bool hasHandle = false;
    int32_t handle = -1;
    // Keyed by tag, so records come out in tag order whatever their order in the text.
    std::map<int32_t, std::vector<int32_t>> records;
};

// A carriage return counts as a blank, since stylepack opens its input in binary mode and getline
// leaves the return of a CRLF line in place.
std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
        } else if (line[i] == '#') {
            // Reached only where a word would start, so a # inside a word or inside quotes stays
            // text: a#b is one word.
            break;
        } else if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            words.push_back(line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

// The whole word must be used up, so 12px fails. strtoll clamps a number too large for 64 bits,
// and the range check in ints then turns it down.
bool ToInt(const std::string& word, int64_t* out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    *out = std::strtoll(word.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

bool ToFloat(const std::string& word, float* out)
{
    char* end = nullptr;
    *out = std::strtof(word.c_str(), &end);
    // strtof stops at once at the end of an empty word, which would pass for success, so that word
    // is ruled out by itself.
    return !word.empty() && end != nullptr && *end == '\0';
}

// Lays out the handle, a 0, then for each record a header with the tag in the high 16 bits and the
// data length in the low 16, followed by the data. Handle 2 with record 3 holding 1, 0 and 100
// gives 2, 0, 0x00030003, 1, 0, 100. A part with only rectangles keeps an empty list.
void FinishPart(SPartWords* words, SStylePartSource* part)
{
    if (part == nullptr)
        return;
    part->words.clear();
    if (words->hasHandle || !words->records.empty()) {
        part->words.push_back(words->handle);
        part->words.push_back(0);
        for (const auto& [tag, data] : words->records) {
            part->words.push_back(static_cast<int32_t>((static_cast<uint32_t>(tag) << 16) | uint32_t(data.size())));
            part->words.insert(part->words.end(), data.begin(), data.end());
        }
    }
    *words = SPartWords();
}

} // namespace

bool ParseStyleSource(const std::string& text, SInterfaceStyleSource* out, std::string* error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Both point into vectors that grow, so the open part is finished before a push that may move
    // it, and the pointer is set again after the push.
    SStyleSkinSource* skin = nullptr;
    SStylePartSource* part = nullptr;
    SPartWords partWords;
    auto fail = [&](const std::string& message) {
        *error = "line " + std::to_string(number) + ": " + message;
        return false;
    };
    // Integers of the words from `first` on, each within [low, high].
    auto ints = [&](const std::vector<std::string>& w, size_t first, int64_t low, int64_t high,
                    std::vector<int64_t>* values) {
        for (size_t i = first; i < w.size(); ++i) {
            int64_t v = 0;
            if (!ToInt(w[i], &v) || v < low || v > high)
                return false;
            values->push_back(v);
        }
        return true;
    };
    while (std::getline(in, line)) {
        ++number;
        const std::vector<std::string> w = SplitWords(line);
        if (w.empty())
            continue;
        const std::string& what = w[0];
        std::vector<int64_t> v;
        if (what == "design") {
            float fx = 0, fy = 0;
            if (w.size() != 5 || !ints({w[0], w[1], w[2]}, 1, 1, 32767, &v) || !ToFloat(w[3], &fx) ||
                !ToFloat(w[4], &fy))
                return fail("design <width> <height> <horizontal factor> <vertical factor>");
            out->designWidth = static_cast<int16_t>(v[0]);
            out->designHeight = static_cast<int16_t>(v[1]);
            out->horizontalFactor = fx;
            out->verticalFactor = fy;
        } else if (what == "texture" || what == "sound") {
            if (w.size() != 2 || w[1].empty() || w[1].size() > 255)
                return fail(what + " <name of 1 to 255 characters>");
            (what == "texture" ? out->textures : out->sounds).push_back(w[1]);
        } else if (what == "font") {
            // The two calls append to one list: height, weight, italic and the offsets land at 0
            // to 4, the colours, which need the full 32-bit range, at 5 and 6.
            if (w.size() != 9 || w[1].size() > 254 ||
                !ints({w[0], w[2], w[3], w[4], w[5], w[6]}, 1, -32768, 32767, &v) ||
                !ints({w[0], w[7], w[8]}, 1, 0, 0xFFFFFFFF, &v))
                return fail("font <face> <height> <weight> <italic> <dx> <dy> <text colour> <shadow colour>");
            if (v[0] <= 0 || v[2] < 0 || v[2] > 1 || v[3] < -128 || v[3] > 127 || v[4] < -128 || v[4] > 127)
                return fail("font height must be positive, italic 0 or 1, shadow offsets within a byte");
            SFontRecord font;
            font.face = w[1];
            font.height = static_cast<int16_t>(v[0]);
            font.weight = static_cast<int16_t>(v[1]);
            font.italic = static_cast<uint8_t>(v[2]);
            font.shadowX = static_cast<int8_t>(v[3]);
            font.shadowY = static_cast<int8_t>(v[4]);
            font.textColour = static_cast<uint32_t>(v[5]);
            font.shadowColour = static_cast<uint32_t>(v[6]);
            out->fonts.push_back(font);
        } else if (what == "skin") {
            if (w.size() != 3 || !ints(w, 1, 0, 0xFFFFFFFF, &v) || v[0] > 254)
                return fail("skin <number 0-254> <flags>");
            FinishPart(&partWords, part);
            // A handle, record or rect must fail after a skin line until that skin has a part.
            part = nullptr;
            out->skins.push_back({static_cast<int32_t>(v[0]), static_cast<uint32_t>(v[1]), {}});
            skin = &out->skins.back();
        } else if (what == "part") {
            if (skin == nullptr)
                return fail("part outside a skin");
            if (w.size() != 2 || !ints(w, 1, 0, 32767, &v))
                return fail("part <id 0-32767>");
            FinishPart(&partWords, part);
            skin->parts.emplace_back();
            part = &skin->parts.back();
            part->id = static_cast<int16_t>(v[0]);
        } else if (what == "handle" || what == "record" || what == "rect") {
            if (part == nullptr)
                return fail(what + " outside a part");
            if (what == "handle") {
                if (w.size() != 2 || !ints(w, 1, -1, 0x7FFFFFFF, &v))
                    return fail("handle <index>");
                partWords.hasHandle = true;
                partWords.handle = static_cast<int32_t>(v[0]);
            } else if (what == "record") {
                // Words may be written signed or unsigned: -1 and 0xFFFFFFFF give the same 32
                // bits. The tag shares that wide range, so it is limited by itself.
                if (w.size() < 2 || !ints(w, 1, INT32_MIN, 0xFFFFFFFF, &v) || v[0] < 0 || v[0] > 0xFFFE)
                    return fail("record <tag 0-65534> <words...>");
                std::vector<int32_t>& data = partWords.records[static_cast<int32_t>(v[0])];
                // A second record with the same tag in one part replaces the first.
                data.clear();
                for (size_t i = 1; i < v.size(); ++i)
                    data.push_back(static_cast<int32_t>(static_cast<uint32_t>(v[i])));
            } else {
                if (w.size() != 7)
                    return fail("rect <which> <picture> <left> <top> <right> <bottom>");
                int index = -1;
                for (int i = 0; i < kSkinRectCount; ++i)
                    if (w[1] == kRectNames[i] || w[1] == std::to_string(i))
                        index = i;
                if (index < 0 || !ints(w, 2, -32768, 32767, &v))
                    return fail("rect: unknown rectangle or value out of range");
                part->rects[index].picture = static_cast<int32_t>(v[0]);
                part->rects[index].rect = {static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
                                           static_cast<int32_t>(v[3]), static_cast<int32_t>(v[4])};
            }
        } else {
            return fail("unknown statement \"" + what + "\"");
        }
    }
    // No statement follows the last part to close it, and the word count below needs its list.
    FinishPart(&partWords, part);
    for (const SStyleSkinSource& s : out->skins) {
        const bool hasFrame =
            std::any_of(s.parts.begin(), s.parts.end(), [](const SStylePartSource& p) { return p.id == 0; });
        if (!hasFrame)
            return fail("skin " + std::to_string(s.number) + " has no part 0");
        // The limit counts the handle and the 0 in front, which leaves 253 words for records and
        // their headers.
        for (const SStylePartSource& p : s.parts)
            if (p.words.size() > 255)
                return fail("skin " + std::to_string(s.number) + ": a part holds more than 255 words");
    }
    return true;
}
