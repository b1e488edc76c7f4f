/*
 * Turns the text of a parameter description into tables, records and research entries, one line at
 * a time. Each line is split into tokens, and the first token picks the directive that the parser
 * carries out. The parser keeps pointers to the table, record and research entry that later lines
 * add to, so the order of lines matters. A record stays open until the next table, record or
 * research line or the end of the text, and only then gets its final size and its empty link
 * texts. The first error stops the parse.
 */
#include "tools/parpack/parameter_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "core/io/saved/guid_text.h"
#include "objects/parameters/layout_registry.h"
#include "objects/system/type_mask.h"

namespace {

struct SToken {
    std::string text;
    // Tells "12" in quotes, which Set stores as text, from a bare 12, which it stores as a number.
    // In the same way "none" and "-" lose their special meaning in quotes.
    bool quoted = false;
};

// An empty line or one with only a comment gives no tokens and still succeeds. A carriage return
// counts as a blank, so CRLF line ends do no harm.
bool Tokenise(const std::string& line, std::vector<SToken>* tokens, std::string* error)
{
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            SToken token{"", true};
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                token.text += line[i];
            }
            if (i >= line.size()) {
                *error = "unterminated text";
                return false;
            }
            ++i;
            tokens->push_back(std::move(token));
        } else {
            // A bare word also ends at "#": 12#note gives the token 12, and the rest is a comment.
            const size_t end = line.find_first_of(" \t\r#", i);
            tokens->push_back({line.substr(i, end == std::string::npos ? std::string::npos : end - i), false});
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return true;
}

// Succeeds only if the whole token is a number from low to high; 12x fails because parsing stops
// at the x. *out is left alone on failure.
bool ParseNumber(const SToken& token, int64_t low, int64_t high, int64_t* out)
{
    if (token.quoted || token.text.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(token.text.c_str(), &end, 0);
    if (errno != 0 || *end != 0 || v < low || v > high)
        return false;
    *out = v;
    return true;
}

// Holds the state between lines. The pointers refer to elements of vectors inside *m_out, which
// belongs to the caller and must outlive the parser. Adding to such a vector can move its
// elements, so each pointer is taken again after its vector grows.
class CSourceParser {
public:
    explicit CSourceParser(SParameterSource* out) : m_out(out) {}

    bool Line(const std::vector<SToken>& t, std::string* error);
    bool Finish(std::string* error) { return FinishRecord(error); }

private:
    bool Fail(std::string* error, const std::string& text)
    {
        *error = text;
        return false;
    }
    // Accepts signed and unsigned 32-bit spellings and keeps the bits: -1 and 0xFFFFFFFF both give
    // -1, while 0x100000000 is refused.
    bool Int(const SToken& token, int32_t* out)
    {
        int64_t v = 0;
        if (!ParseNumber(token, INT32_MIN, UINT32_MAX, &v))
            return false;
        *out = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }
    // A name token: quoted or bare text; "-" for none.
    static ParameterText Name(const SToken& token)
    {
        if (!token.quoted && token.text == "-")
            return std::nullopt;
        return token.text;
    }
    bool FinishRecord(std::string* error);
    bool Set(const std::vector<SToken>& t, std::string* error);

    SParameterSource* m_out;
    SParameterTable* m_table = nullptr;
    SParameterRecord* m_record = nullptr;
    std::vector<bool> m_explicit; // values of the current record set by the description
    SResearchRecord* m_entry = nullptr;
};

// Completes and closes the open record; with none open it succeeds and changes nothing. It reads
// m_table, so it must run before that pointer changes or its vector grows.
bool CSourceParser::FinishRecord(std::string* error)
{
    if (m_record == nullptr)
        return true;
    SParameterRecord& record = *m_record;
    const bool isTemplate = m_table->category < 7 || m_table->category > 10;
    if (!isTemplate) {
        // A category with a single data layout gives its records that layout's size.
        int32_t size = -1;
        int layouts = 0;
        for (const CLayoutRegistry::SSizeEntry& e : GetLayoutRegistry().GetSizes())
            if (e.kind == ELayoutKind::Data && static_cast<int32_t>(e.key) == m_table->category) {
                size = e.size;
                ++layouts;
            }
        // With no matching layout, or several, the record keeps the size the description gave it.
        // A single layout of 36 bytes gives at least 9 values of 4 bytes each; a longer record is
        // not cut.
        if (layouts == 1 && record.values.size() < static_cast<size_t>(size / 4))
            record.values.resize(static_cast<size_t>(size / 4));
    }
    m_explicit.resize(record.values.size(), false);
    // A template's class is read from value 0; a text there counts as class 0.
    const uint32_t classId =
        record.values.empty() || record.values[0].IsText() ? 0 : static_cast<uint32_t>(record.values[0].number);
    // Turns unset link slots into empty texts. The test looks at the marks and not at the values,
    // so a 0 written with set is kept.
    for (const CLayoutRegistry::SLinkEntry& link : GetLayoutRegistry().GetLinks()) {
        const bool applies = link.kind == ELayoutKind::ObjectTemplate
                                 ? isTemplate && IsKind(classId, link.key)
                                 : m_table->category == static_cast<int32_t>(link.key);
        const size_t name = static_cast<size_t>(link.nameOffset / 4);
        if (applies && static_cast<size_t>(link.referenceOffset / 4) < record.values.size() && !m_explicit[name])
            record.values[name] = {1, 0, std::nullopt};
    }
    // Reached when no class id, size, set or single data layout gave the record a value.
    if (record.values.empty())
        return Fail(error, "record without values");
    m_record = nullptr;
    return true;
}

bool CSourceParser::Set(const std::vector<SToken>& t, std::string* error)
{
    int32_t index = 0;
    if (t.size() < 3 || !Int(t[1], &index) || index < 0 || index >= kMaxParameterCount)
        return Fail(error, "set needs an index and values");
    // For "set 3 7 none" there are four tokens, so end is 3 + 4 - 2 = 5 and slots 3 and 4 are
    // filled. Slots skipped below the index stay unset.
    const size_t end = static_cast<size_t>(index) + t.size() - 2;
    if (m_record->values.size() < end)
        m_record->values.resize(end);
    // The maximum keeps the marks of higher slots when a later set writes lower ones.
    m_explicit.resize(std::max(m_explicit.size(), end), false);
    for (size_t i = 2; i < t.size(); ++i) {
        SParameterValue& value = m_record->values[static_cast<size_t>(index) + i - 2];
        m_explicit[static_cast<size_t>(index) + i - 2] = true;
        if (t[i].quoted)
            value = {1, 0, t[i].text};
        else if (t[i].text == "none")
            value = {1, 0, std::nullopt};
        else if (int32_t n = 0; Int(t[i], &n))
            value = {0, n, std::nullopt};
        else
            return Fail(error, "not a value: " + t[i].text);
    }
    return true;
}

// Needs at least one token, since the first is read unchecked; the caller skips lines without
// tokens.
bool CSourceParser::Line(const std::vector<SToken>& t, std::string* error)
{
    const std::string& word = t[0].text;
    if (word == "key") {
        if (t.size() != 2 || !TextToGuid(m_out->key.bytes, t[1].text.c_str()))
            return Fail(error, "key needs a key text");
        m_out->hasKey = true;
    } else if (word == "title") {
        if (t.size() != 2 || t[1].text.size() > 255)
            return Fail(error, "title needs one text of at most 255 bytes");
        m_out->title = t[1].text;
    } else if (word == "value") {
        int32_t v = 0;
        if (t.size() != 2 || !Int(t[1], &v))
            return Fail(error, "value needs a number");
        m_out->value = static_cast<uint32_t>(v);
    } else if (word == "table") {
        SParameterTable table;
        if (t.size() != 3 || !Int(t[1], &table.race) || !Int(t[2], &table.category))
            return Fail(error, "table needs a race and a category");
        // Must come before the push, which may move the tables and leave m_table dangling while
        // the open record still needs it.
        if (!FinishRecord(error))
            return false;
        m_out->file.tables.push_back(std::move(table));
        m_table = &m_out->file.tables.back();
    } else if (word == "record") {
        if (m_table == nullptr || t.size() < 2 || t.size() > 3)
            return Fail(error, "record needs a table, a name and maybe a class id");
        // Closing comes first here too, because adding a record may move the one m_record points
        // to.
        if (!FinishRecord(error))
            return false;
        m_table->records.emplace_back();
        m_record = &m_table->records.back();
        m_record->name = Name(t[1]);
        // Marks left from the previous record would keep this one's link slots from becoming empty
        // texts.
        m_explicit.clear();
        if (t.size() == 3) {
            int32_t classId = 0;
            if (!Int(t[2], &classId))
                return Fail(error, "not a class id: " + t[2].text);
            // Starts at 4 bytes, so there is a slot for the class id even if no layout matches.
            // Otherwise the largest match counts: 40 and 64 bytes give 16 values.
            int32_t size = 4;
            for (const CLayoutRegistry::SSizeEntry& e : GetLayoutRegistry().GetSizes())
                if (e.kind == ELayoutKind::ObjectTemplate && IsKind(static_cast<uint32_t>(classId), e.key))
                    size = std::max(size, e.size);
            m_record->values.resize(static_cast<size_t>(size / 4));
            m_record->values[0] = {0, classId, std::nullopt};
            // Marks the class id as set, so that the link step cannot replace it.
            m_explicit.assign(1, true);
        }
    } else if (word == "size") {
        int32_t size = 0;
        if (m_record == nullptr || t.size() != 2 || !Int(t[1], &size) || size < 1 || size > kMaxParameterCount)
            return Fail(error, "size needs a record and a count");
        // A smaller count drops values set earlier; closing the record may enlarge it again to its
        // category's layout.
        m_record->values.resize(static_cast<size_t>(size));
    } else if (word == "set") {
        if (m_record == nullptr)
            return Fail(error, "set needs a record");
        return Set(t, error);
    } else if (word == "links") {
        if (m_record == nullptr)
            return Fail(error, "links needs a record");
        // Each name is paired with an index of -1, which keeps both lists the same length.
        for (size_t i = 1; i < t.size(); ++i) {
            m_record->researchLinkNames.push_back(Name(t[i]));
            m_record->researchLinks.push_back(-1);
        }
    } else if (word == "research") {
        SResearchRecord entry;
        if (t.size() != 9 || !Int(t[1], &entry.race) || !Int(t[3], &entry.campaignCost) || !Int(t[4], &entry.cost) ||
            !Int(t[5], &entry.campaignTime) || !Int(t[6], &entry.time) || !Int(t[7], &entry.value2) ||
            !Int(t[8], &entry.value3))
            return Fail(error, "research needs a race, a name and six numbers");
        if (!FinishRecord(error))
            return false;
        entry.name = Name(t[2]);
        m_out->file.research.push_back(std::move(entry));
        m_entry = &m_out->file.research.back();
        // A record line after this needs a new table line first.
        m_table = nullptr;
    } else if (word == "texts") {
        if (m_entry == nullptr || t.size() != 3)
            return Fail(error, "texts needs a research entry and two texts");
        m_entry->text2 = Name(t[1]);
        m_entry->text3 = Name(t[2]);
    } else if (word == "requires") {
        if (m_entry == nullptr)
            return Fail(error, "requires needs a research entry");
        for (size_t i = 1; i < t.size(); ++i) {
            m_entry->requiredNames.push_back(Name(t[i]));
            m_entry->requiredIndices.push_back(-1);
        }
    } else {
        return Fail(error, "unknown directive " + word);
    }
    return true;
}

} // namespace

bool ParseParameterSource(const std::string& text, SParameterSource* out, std::string* error)
{
    *out = SParameterSource{};
    CSourceParser parser(out);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::vector<SToken> tokens;
        std::string message;
        // A record without values is noticed only by the directive that closes it, so the message
        // then carries that later line's number.
        if (!Tokenise(line, &tokens, &message) || (!tokens.empty() && !parser.Line(tokens, &message))) {
            *error = "line " + std::to_string(number) + ": " + message;
            return false;
        }
    }
    std::string message;
    // The last record has no directive after it to close it.
    if (!parser.Finish(&message)) {
        *error = "at the end: " + message;
        return false;
    }
    return true;
}
