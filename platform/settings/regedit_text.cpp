// REGEDIT4 text: reading and writing the settings file syntax.
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Kestrune\Torvane\BaseGame\Sound]
//   "Frequency"=dword:00005622
//   "Driver"="text with \" and \\ escaped"
//   "Blob"=hex:01,02,ff,\      (a long hex list goes on in the next line)
//     10,20
//   @="the key's unnamed value"
//
// Strings that a quoted line cannot hold (line breaks, NUL) are written as hex(1): with their
// terminator; values of unknown type numbers as hex(N):.
#include "platform/settings/settings_node.h"

#include <cstdio>

namespace {

const char kHeader[] = "REGEDIT4";
// A hex line is broken after the comma that brings it to this length or beyond. A continuation
// line starts at 2 and grows by 3 for a byte and its comma, so it holds 25 bytes: 2 + 25 * 3 = 77.
const size_t kHexLineWidth = 76;

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// Reads a quoted string starting at s[pos] == '"'; pos ends after the closing quote.
bool ReadQuoted(const std::string& s, size_t* pos, std::string* out)
{
    // *pos moves only on success; *out may hold a partial text after a failure.
    size_t i = *pos;
    if (i >= s.size() || s[i] != '"')
        return false;
    ++i;
    out->clear();
    while (i < s.size()) {
        char c = s[i++];
        if (c == '"') {
            *pos = i;
            return true;
        }
        if (c == '\\') {
            if (i >= s.size() || (s[i] != '\\' && s[i] != '"'))
                return false;
            c = s[i++];
        }
        out->push_back(c);
    }
    return false;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "01,ab,ff" (blanks allowed around bytes; empty list allowed).
bool ParseHexList(const std::string& s, std::vector<uint8_t>* out)
{
    out->clear();
    std::string t = Trim(s);
    if (t.empty())
        return true;
    size_t i = 0;
    for (;;) {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
            ++i;
        // A byte needs two digits, so "1" fails here, and so does a list that ends in a comma,
        // since the loop then comes back with nothing left to read.
        if (i + 2 > t.size())
            return false;
        int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(uint8_t(hi * 16 + lo));
        i += 2;
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
            ++i;
        if (i == t.size())
            return true;
        if (t[i] != ',')
            return false;
        ++i;
    }
}

// Picks the form by its prefix, which is matched in lower case only. *value is written only when
// the whole text has been accepted.
bool ParseValueData(const std::string& text, SSettingValue* value)
{
    std::string t = Trim(text);
    if (!t.empty() && t[0] == '"') {
        size_t pos = 0;
        std::string s;
        if (!ReadQuoted(t, &pos, &s) || !Trim(t.substr(pos)).empty())
            return false;
        *value = SSettingValue::String(s);
        return true;
    }
    if (t.compare(0, 6, "dword:") == 0) {
        std::string digits = t.substr(6);
        // Eight hex digits fill 32 bits, so a longer number is refused rather than wrapped.
        // Shorter ones are fine: dword:1f is 1 * 16 + 15 = 31.
        if (digits.empty() || digits.size() > 8)
            return false;
        uint32_t v = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            v = v * 16 + uint32_t(d);
        }
        *value = SSettingValue::Dword(v);
        return true;
    }
    uint32_t type = eSettingBinary;
    size_t listStart;
    if (t.compare(0, 4, "hex:") == 0) {
        listStart = 4;
    } else if (t.compare(0, 4, "hex(") == 0) {
        size_t close = t.find("):", 4);
        // The type digits start at index 4, so a closing bracket at 5 to 12 means one to eight of
        // them. For "hex(2):" close is 5 and the list starts at 7.
        if (close == std::string::npos || close == 4 || close > 12)
            return false;
        type = 0;
        for (size_t i = 4; i < close; ++i) {
            int d = HexDigit(t[i]);
            if (d < 0)
                return false;
            type = type * 16 + uint32_t(d);
        }
        listStart = close + 2;
    } else {
        return false;
    }
    SSettingValue v;
    v.type = type;
    if (!ParseHexList(t.substr(listStart), &v.data))
        return false;
    if (type == eSettingString) {
        // Written with one terminator after the text, which may itself hold NULs: only that
        // terminator is not part of it.
        if (!v.data.empty() && v.data.back() == 0)
            v.data.pop_back();
    } else if (type == eSettingDword && v.data.size() != 4) {
        return false;
    }
    *value = std::move(v);
    return true;
}

void AppendQuoted(std::string* out, const std::string& s)
{
    out->push_back('"');
    for (char c : s) {
        if (c == '"' || c == '\\')
            out->push_back('\\');
        out->push_back(c);
    }
    out->push_back('"');
}

// A line break inside the quotes would split the line when the text is read back. Empty data
// passes and is written as "".
bool FitsQuoted(const std::vector<uint8_t>& data)
{
    for (uint8_t b : data) {
        if (b == 0 || b == '\r' || b == '\n')
            return false;
    }
    return true;
}

void AppendHexList(std::string* out, const std::string& prefix, const std::vector<uint8_t>& data)
{
    size_t lineLength = prefix.size();
    out->append(prefix);
    char buf[4];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", data[i]);
        out->append(buf);
        lineLength += 2;
        // The comma goes before the break, because ParseRegeditText recognises a continued line by
        // its final ",\". The last byte gets neither.
        if (i + 1 < data.size()) {
            out->push_back(',');
            ++lineLength;
            if (lineLength >= kHexLineWidth) {
                // The parser drops the backslash and trims the two blanks, so the pieces join into
                // one unbroken list.
                out->append("\\\n  ");
                lineLength = 2;
            }
        }
    }
}

void AppendValue(std::string* out, const std::string& name, const SSettingValue& value)
{
    std::string head;
    if (name.empty())
        head = "@";
    else
        AppendQuoted(&head, name);
    head.push_back('=');
    uint32_t dword;
    if (value.type == eSettingString && FitsQuoted(value.data)) {
        out->append(head);
        AppendQuoted(out, std::string(value.data.begin(), value.data.end()));
    } else if (value.type == eSettingDword && value.GetDword(&dword)) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "dword:%08x", dword);
        out->append(head).append(buf);
    } else if (value.type == eSettingBinary) {
        AppendHexList(out, head + "hex:", value.data);
    } else {
        // Strings that do not fit in quotes, dwords that GetDword refuses and the remaining types
        // end up here. The data is copied because a string gets a terminator, which ParseValueData
        // takes off again: the bytes 61 0a 62 become hex(1):61,0a,62,00.
        std::vector<uint8_t> data = value.data;
        if (value.type == eSettingString)
            data.push_back(0);
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", value.type);
        AppendHexList(out, head + buf, data);
    }
    out->push_back('\n');
}

// Writes a key before its children, depth first, with the full path on the key line. A key without
// values still gets its line, so reading the text back creates it again.
void AppendKey(std::string* out, const SSettingsNode& node, const std::string& path)
{
    out->append("\n[").append(path).append("]\n");
    for (const auto& [name, value] : node.values)
        AppendValue(out, name, value);
    for (const auto& child : node.children)
        AppendKey(out, *child, path + "\\" + child->name);
}

} // namespace

bool ParseRegeditText(const std::string& text, const std::string& hiveName, SSettingsNode* root,
                      std::vector<std::string>* problems)
{
    // The list may already hold entries from the caller; comparing against this count makes the
    // result cover this call alone.
    size_t before = problems->size();
    auto problem = [&](int line, const std::string& what) {
        problems->push_back("line " + std::to_string(line) + ": " + what);
    };

    // Split into logical lines: a line ending in a backslash continues on the next one.
    struct SLine {
        // The first physical line of a joined one, so a problem in a long hex list is reported
        // where the value starts.
        int number;
        std::string text;
    };
    std::vector<SLine> lines;
    {
        int number = 0;
        size_t pos = 0;
        bool continuing = false;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            std::string raw = text.substr(pos, end - pos);
            pos = end + 1;
            ++number;
            if (!raw.empty() && raw.back() == '\r')
                raw.pop_back();
            // Only hex lists continue, and the writer ends such a line with ",\" (no valid
            // quoted or dword line can end that way).
            std::string piece = continuing ? Trim(raw) : raw;
            while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t'))
                piece.pop_back();
            bool continues = piece.size() >= 2 && piece.compare(piece.size() - 2, 2, ",\\") == 0;
            // Only the backslash goes; the comma stays to separate the bytes, so "01,\" and "02"
            // join to "01,02".
            if (continues)
                piece.pop_back();
            if (continuing)
                lines.back().text += piece;
            else
                lines.push_back({number, piece});
            continuing = continues;
        }
    }

    size_t first = 0;
    while (first < lines.size() && Trim(lines[first].text).empty())
        ++first;
    if (first == lines.size())
        return true; // blank: an empty store
    // A missing header is reported, but reading goes on with this same line as content, so the
    // settings below are still taken in.
    if (Trim(lines[first].text) == kHeader)
        ++first;
    else
        problem(lines[first].number, "missing REGEDIT4 header");

    SSettingsNode* current = nullptr;
    // Tells why current is null: after a refused key line, well-formed values below it are dropped
    // without a further problem, while those before the first key line are reported.
    bool inBadKey = false;
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i].text);
        const int number = lines[i].number;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            current = nullptr;
            inBadKey = true;
            // A lone "[" fails here as well, so the line has at least two characters when size() -
            // 2 is taken below.
            if (line.back() != ']') {
                problem(number, "bad key line");
                continue;
            }
            std::vector<std::string> parts;
            if (!SplitSettingsPath(line.substr(1, line.size() - 2), &parts) || parts.empty() ||
                !SettingsNameEquals(parts[0], hiveName)) {
                problem(number, "bad key path");
                continue;
            }
            // root stands for the hive named by parts[0], so the walk starts at part 1. Keys are
            // made on the way down even when no value follows.
            current = root;
            for (size_t p = 1; p < parts.size(); ++p)
                current = current->AddChild(parts[p]);
            inBadKey = false;
            continue;
        }
        std::string name;
        size_t pos = 0;
        if (line[0] == '@') {
            pos = 1;
        } else if (!ReadQuoted(line, &pos, &name)) {
            problem(number, "bad value name");
            continue;
        }
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        if (pos >= line.size() || line[pos] != '=') {
            problem(number, "missing '='");
            continue;
        }
        SSettingValue value;
        // The data is parsed before the key is checked, so bad syntax is reported even below a
        // refused key line.
        if (!ParseValueData(line.substr(pos + 1), &value)) {
            problem(number, "bad value data");
            continue;
        }
        if (!current) {
            if (!inBadKey)
                problem(number, "value outside a key");
            continue;
        }
        current->SetValue(name, value);
    }
    return problems->size() == before;
}

std::string FormatRegeditText(const SSettingsNode& root, const std::string& hiveName)
{
    std::string out = kHeader;
    out.push_back('\n');
    // Paths begin with the hive name, which ParseRegeditText checks and then leaves out when it
    // walks down from the root.
    for (const auto& child : root.children)
        AppendKey(&out, *child, hiveName + "\\" + child->name);
    return out;
}
