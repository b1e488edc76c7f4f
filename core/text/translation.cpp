/*
 * Keeps the program's translation table and fills it from language files. LoadLanguageFiles
 * gathers the file names, binds the table as the program's translator, then opens each file and
 * passes it to LoadFile, which stores the entries through Set. The free lookup functions forward
 * to the one table behind Translations(). Lookup and Translate add a missing key with its own text
 * as the translation, whereas Find and Has leave the table as it is.
 */
#include "core/text/translation.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/containers/string_array.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/io/streams/stream.h"
#include "core/text/translate_callback.h"

namespace {

constexpr uint32_t kVersionCodePage = 1;
// Lengths are read in pieces of this size, so that a damaged length never allocates more than
// the stream holds.
constexpr uint32_t kReadPiece = 4096;

bool ReadU32(CStream& stream, uint32_t* out)
{
    uint8_t b[4];
    if (!stream.Read(b, 4).IsGood())
        return false;
    *out = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// A u32 count, then count units of unitSize bytes each.
bool ReadCounted(CStream& stream, uint32_t unitSize, std::vector<uint8_t>* out)
{
    uint32_t count;
    if (!ReadU32(stream, &count))
        return false;
    out->clear();
    // The product is taken in 64 bits: a damaged count of 0xFFFFFFFF with two-byte units would
    // wrap in 32.
    uint64_t left = static_cast<uint64_t>(count) * unitSize;
    while (left > 0) {
        uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(left, kReadPiece));
        size_t at = out->size();
        out->resize(at + piece);
        if (!stream.Read(out->data() + at, static_cast<int>(piece)).IsGood())
            return false;
        left -= piece;
    }
    return true;
}

} // namespace

void CTranslationTable::Set(const CRefString& key, const CRefWString& text) { m_texts[key] = text; }

int CTranslationTable::Lookup(CRefWString& out, const char* key)
{
    if (key == nullptr)
        key = "";
    if (const CRefWString* text = m_texts.Find(key)) {
        out = *text;
        return 1;
    }
    out = ToWideString(key);
    // The miss is remembered, so the same key returns 1 from the next call on, and Find and Has
    // report it too. The table and out share one block until either is changed.
    Set(CRefString(key), out);
    return 0;
}

// Returns a pointer into the table's own string, so callers must not keep it across a Set or a
// file load that may replace the entry.
const char16_t* CTranslationTable::Translate(const char* key)
{
    if (key == nullptr)
        key = "";
    if (const CRefWString* text = m_texts.Find(key))
        return text->GetText();
    CRefWString& slot = m_texts[CRefString(key)];
    slot = ToWideString(key);
    return slot.GetText();
}

int CTranslationTable::Find(CRefWString& out, const char* key) const
{
    if (const CRefWString* text = m_texts.Find(key != nullptr ? key : "")) {
        out = *text;
        return 1;
    }
    out.Empty();
    return 0;
}

int CTranslationTable::Has(const char* key) const { return m_texts.Find(key != nullptr ? key : "") != nullptr ? 1 : 0; }

int CTranslationTable::LoadFile(CStream& stream)
{
    char magic[4] = {};
    // The four bytes are "LAN" and the literal's terminating 0. Only a mismatch or a failed read
    // here returns 0; damage further on returns 1 and keeps the entries stored so far.
    if (!stream.Read(magic, 4).IsGood() || std::memcmp(magic, "LAN", 4) != 0)
        return 0;
    uint32_t version, count;
    if (!ReadU32(stream, &version) || !ReadU32(stream, &count))
        return 1;
    const bool narrow = version == kVersionCodePage;
    std::vector<uint8_t> keyBytes, textBytes;
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadCounted(stream, 1, &keyBytes) || !ReadCounted(stream, narrow ? 1 : 2, &textBytes))
            break;
        // Keys are names: they end at the first 0 byte, as every lookup sees them.
        size_t keyLength = std::find(keyBytes.begin(), keyBytes.end(), uint8_t(0)) - keyBytes.begin();
        CRefString key(reinterpret_cast<const char*>(keyBytes.data()), static_cast<int32_t>(keyLength));
        CRefWString text;
        // Counted in characters, not bytes: a wide text of 10 bytes gives n = 5.
        const int32_t n = static_cast<int32_t>(narrow ? textBytes.size() : textBytes.size() / 2);
        char16_t* out = text.GetBuffer(n, true);
        for (int32_t c = 0; c < n; ++c)
            out[c] = narrow ? CodePageCharToWide(textBytes[c])
                            : static_cast<char16_t>(textBytes[2 * c] | (textBytes[2 * c + 1] << 8));
        // The length is passed explicitly, so a 0 character inside the text does not cut it short.
        text.ReleaseBuffer(n);
        // An entry replaces an earlier one with the same key, so the file loaded last wins.
        Set(key, text);
    }
    return 1;
}

CTranslationTable& Translations()
{
    static CTranslationTable table;
    return table;
}

int TranslateLookup(CRefWString& out, const char* key) { return Translations().Lookup(out, key); }

ITranslator& TranslationTableLookup()
{
    // It holds no state of its own: the table it asks is the program's.
    static CTranslateFunction lookup{&TranslateLookup};
    return lookup;
}

const char16_t* Translate(const char* key) { return Translations().Translate(key); }

int FindTranslation(CRefWString& out, const char* key) { return Translations().Find(out, key); }

int HasTranslation(const char* key) { return Translations().Has(key); }

int LoadLanguageFile(CStream& stream) { return Translations().LoadFile(stream); }

int LoadLanguageFiles(CStringArray& names, const LanguageFileOpener& open)
{
    // Bound before any file is read, so the table answers even when the list is empty or no file
    // opens.
    ProgramContext().Bind<ITranslator>(&TranslationTableLookup());
    // Sorts the caller's list in place; the load order decides which text stays when two files
    // hold the same key.
    names.Sort(false);
    int result = 0;
    for (const CRefString& name : names) {
        std::unique_ptr<CStream> stream = open ? open(name.GetText()) : nullptr;
        // Each name overwrites the result, so the value returned is that of the last name in
        // sorted order, or 0 for an empty list.
        result = stream != nullptr ? LoadLanguageFile(*stream) : 0;
    }
    return result;
}

int LoadLanguageFiles()
{
    CStringArray names;
    CRefString name;
    CFileSystem& files = FileSystem();
    int search = files.FindFirst("Language\\*.lan", &name);
    if (search >= 0) {
        do
            names.Add(name);
        while (files.FindNext(search, &name) == 0);
        files.FindClose(search);
    }
    return LoadLanguageFiles(names, [](const char* file) -> std::unique_ptr<CStream> {
        auto stream = std::make_unique<CFileStream>();
        // A failed open becomes a null stream, which the loop above counts as 0 before it goes on
        // to the next name.
        if (stream->Open(file, kStreamRead) == 0)
            return nullptr;
        return stream;
    });
}
