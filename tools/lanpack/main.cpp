// lanpack: writes a language file (".lan", UTF-16 texts) from a UTF-8 source.
//
// Usage: lanpack <source.txt> <out.lan>
//
// Source lines: "key text", the key up to the first blank or tab, the text after the blanks and
// tabs that follow it; "\n", "\t" and "\\" in a text stand for a line feed, a tab and a
// backslash. Empty lines and lines starting with "#" are skipped.
//
// Output, little-endian: "LAN" 0, u32 version 2, u32 count, then per entry u32 key length, the
// key's bytes, u32 text length in UTF-16 units, the UTF-16 units.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// UTF-8 to UTF-16; false on a malformed sequence.
bool Utf8ToUtf16(const std::string& in, std::u16string* out)
{
    for (size_t i = 0; i < in.size();) {
        const auto c = static_cast<uint8_t>(in[i]);
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + extra >= in.size())
            return false;
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<uint8_t>(in[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += extra + 1;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *out += static_cast<char16_t>(0xD800 + (cp >> 10));
            *out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *out += static_cast<char16_t>(cp);
        }
    }
    return true;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char n = text[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: lanpack <source.txt> <out.lan>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "lanpack: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<std::pair<std::string, std::u16string>> entries;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        size_t keyEnd = line.find_first_of(" \t");
        size_t textStart = keyEnd == std::string::npos ? line.size() : line.find_first_not_of(" \t", keyEnd);
        std::u16string text;
        if (!Utf8ToUtf16(Unescape(line.substr(textStart == std::string::npos ? line.size() : textStart)), &text)) {
            std::cerr << argv[1] << ":" << number << ": not UTF-8 text\n";
            return 1;
        }
        entries.emplace_back(line.substr(0, keyEnd), std::move(text));
    }
    std::string out("LAN", 4);
    PutU32(out, 2);
    PutU32(out, static_cast<uint32_t>(entries.size()));
    for (const auto& [key, text] : entries) {
        PutU32(out, static_cast<uint32_t>(key.size()));
        out += key;
        PutU32(out, static_cast<uint32_t>(text.size()));
        for (char16_t c : text) {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file.flush()) {
        std::cerr << "lanpack: cannot write " << argv[2] << "\n";
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
