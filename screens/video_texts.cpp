/*
 * Reads the credits and the subtitles from their language files and turns them into text for the
 * video screen. Both readers load the whole file into memory and parse it through CTextLines,
 * which decodes, trims and filters the lines, so the parsers see only lines that matter. The
 * parsers return 1 on success and 0 on a missing or malformed block, and neither leaves partial
 * results behind.
 */
#include "screens/video_texts.h"

#include "core/io/streams/file_stream.h"
#include "core/text/resource_path.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kStringCredits = 6659;   // "credits.txt" in "Language"
constexpr uint32_t kStringSubtitles = 6657; // "subtitles.txt" in "Language"
constexpr size_t kCreditsLineLength = 260;
constexpr size_t kSubtitleLineLength = 1024;

// The file's lines, decoded, with the readers' trimming; empty and "//" lines left out.
class CTextLines {
public:
    CTextLines(const uint8_t* data, size_t size, bool alwaysWide, size_t longest, bool dropUpToBlank)
        : m_data(data), m_size(size), m_longest(longest), m_dropUpToBlank(dropUpToBlank)
    {
        // A leading FF FE marks two-byte text and is skipped. Without it a credits file is read
        // one byte per character, while subtitles are taken as two-byte text either way.
        m_wide = alwaysWide || (size >= 2 && data[0] == 0xFF && data[1] == 0xFE);
        if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
            m_at = 2;
    }

    // The next line that counts; false at the end.
    bool Next(std::u16string* line)
    {
        while (ReadRaw(line)) {
            size_t first = 0;
            while (first < line->size() && ((*line)[first] == u' ' || (*line)[first] == u'\t'))
                ++first;
            line->erase(0, first);
            // Subtitle lines lose trailing blanks and control characters; credits lines lose only
            // the control characters, so a closing brace there must have no blank after it.
            const char16_t limit = m_dropUpToBlank ? u' ' : char16_t(31);
            while (!line->empty() && line->back() <= limit)
                line->pop_back();
            if (line->empty() || line->compare(0, 2, u"//") == 0)
                continue;
            return true;
        }
        return false;
    }

private:
    bool ReadRaw(std::u16string* line)
    {
        line->clear();
        const size_t unit = m_wide ? 2 : 1;
        if (m_at + unit > m_size)
            return false;
        while (m_at + unit <= m_size) {
            const char16_t c = m_wide ? char16_t(m_data[m_at] | m_data[m_at + 1] << 8) : char16_t(m_data[m_at]);
            m_at += unit;
            if (c == u'\n')
                break;
            // Characters past the limit are read but dropped, so the next call still starts on a
            // new line: of 300 characters in a credits line the first 260 remain.
            if (line->size() < m_longest)
                line->push_back(c);
        }
        if (!line->empty() && line->back() == u'\r')
            line->pop_back();
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    size_t m_longest;
    bool m_dropUpToBlank;
    bool m_wide = false;
};

// Only the line is folded, and only A to Z, so the word must be given in lower case.
bool StartsWithNoCase(const std::u16string& line, const char* word)
{
    const size_t n = std::strlen(word);
    if (line.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = line[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != char16_t(word[i]))
            return false;
    }
    return true;
}

// The length test keeps substr(6) in the credits parser within range: a bare "group" does not
// count, and six characters give an empty heading.
bool IsGroupLine(const std::u16string& line) { return line.size() > 5 && StartsWithNoCase(line, "group"); }

// A number read from position `at` as "%f" would; false when none reads.
bool ReadNumber(const std::u16string& line, size_t at, float* out)
{
    if (at >= line.size())
        return false;
    std::string narrow;
    // strtof stops at the first character that is not part of the number, so for text 2.5 "Hello"
    // read from position 5 the result is 2.5.
    for (size_t i = at; i < line.size() && line[i] < 0x80; ++i)
        narrow += char(line[i]);
    const char* begin = narrow.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    if (end == begin)
        return false;
    *out = value;
    return true;
}

std::vector<uint8_t> ReadLanguageFile(uint32_t id, bool* ok)
{
    std::vector<uint8_t> bytes;
    CRefString path;
    FormatResourcePath(&path, id, "");
    CFileStream file;
    *ok = file.Open(path.GetText(), kStreamRead) != 0 && file.IsGood();
    if (!*ok)
        return bytes;
    uint8_t block[4096];
    for (;;) {
        int got = 0;
        file.ReadCounted(block, sizeof block, &got);
        if (got <= 0)
            break;
        bytes.insert(bytes.end(), block, block + got);
        // A block that is not full is taken as the end of the file.
        if (got < int(sizeof block))
            break;
    }
    return bytes;
}

} // namespace

int ParseCreditsText(const uint8_t* data, size_t size, std::u16string* text)
{
    // The result is built aside and appended only at the end, so a failure leaves the caller's
    // text as it was.
    CTextLines lines(data, size, false, kCreditsLineLength, false);
    std::u16string built, line;
    bool have = lines.Next(&line);
    while (have) {
        if (!IsGroupLine(line)) {
            have = lines.Next(&line);
            continue;
        }
        built += u"<*>" + line.substr(6) + u"\n";
        if (!lines.Next(&line))
            return 0;
        // A group followed directly by another is a heading without entries; the line already read
        // becomes the next heading.
        if (IsGroupLine(line))
            continue;
        if (line != u"{" || !lines.Next(&line))
            return 0;
        for (;;) {
            if (line == u"}")
                break;
            built += u"<0xd0d0d0d0>" + line + u"\n";
            // A file that ends before the closing brace still counts, with the entries read so
            // far.
            if (!lines.Next(&line))
                break;
        }
        built += u"\n";
        have = lines.Next(&line);
    }
    if (built.empty())
        return 0;
    *text += built;
    return 1;
}

int ParseSubtitles(const uint8_t* data, size_t size, const char* video, std::vector<SSubtitle>* out)
{
    out->clear();
    if (video == nullptr)
        return 0;
    const std::string name(video);
    CTextLines lines(data, size, true, kSubtitleLineLength, true);
    std::u16string line;
    for (;;) {
        if (!lines.Next(&line))
            return 0;
        if (!StartsWithNoCase(line, "cutscene") || line.size() < 9)
            continue;
        const std::u16string given = line.substr(9);
        // The name must match in full length and in case, although the keyword before it may be in
        // either case.
        if (given.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = given[i] == char16_t(static_cast<unsigned char>(name[i]));
        if (same)
            break;
    }
    if (!lines.Next(&line) || line != u"{" || !lines.Next(&line))
        return 0;
    // An empty block is a success with no subtitles, unlike a video without a block, which gives
    // 0.
    if (line == u"}")
        return 1;
    // The height applies to the texts that follow it until another posy line changes it; 0.95
    // holds until the first one.
    float posY = 0.95f;
    const auto fail = [&] {
        out->clear();
        return 0;
    };
    for (;;) {
        if (StartsWithNoCase(line, "text")) {
            SSubtitle subtitle;
            // The text runs from the first quote to the last one on the line, so quotes inside it
            // are kept.
            const size_t open = line.find(u'"', 5), close = line.rfind(u'"');
            if (!ReadNumber(line, 5, &subtitle.time) || open == std::u16string::npos || close <= open)
                return fail();
            subtitle.text = line.substr(open + 1, close - open - 1);
            subtitle.posY = posY;
            out->push_back(std::move(subtitle));
        } else if (StartsWithNoCase(line, "posy")) {
            if (!ReadNumber(line, 5, &posY))
                return fail();
        } else {
            return fail();
        }
        if (!lines.Next(&line))
            return fail();
        if (line == u"}")
            return 1;
    }
}

int ReadCreditsText(std::u16string* text)
{
    bool ok = false;
    const std::vector<uint8_t> bytes = ReadLanguageFile(kStringCredits, &ok);
    // A file that cannot be opened and one that does not parse both give 0.
    return ok ? ParseCreditsText(bytes.data(), bytes.size(), text) : 0;
}

int ReadSubtitles(const char* video, std::vector<SSubtitle>* out)
{
    out->clear();
    bool ok = false;
    const std::vector<uint8_t> bytes = ReadLanguageFile(kStringSubtitles, &ok);
    return ok ? ParseSubtitles(bytes.data(), bytes.size(), video, out) : 0;
}
