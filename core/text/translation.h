#pragma once
// Translation: every text the game shows is looked up by an 8-bit key that begins with
// "translate". The language files "Language\*.lan" fill one table from key (case ignored) to
// UTF-16 text; LoadLanguageFiles binds the table lookup as the program's translator
// (translate_callback.h), which until then shows every key as itself.
//
// Language file, little-endian:
//   "LAN" 0, u32 version (1: texts are 8-bit code-page text; other versions: UTF-16),
//   u32 count, then count entries of
//     key:  u32 n, n bytes of 8-bit text (no terminator)
//     text: version 1: u32 n, n bytes; otherwise: u32 n, n UTF-16 characters
// A later definition of a key replaces an earlier one, in one file and across files, which load
// in ascending name order ignoring case.
//
// Not locked: lookups and loading run under the frame semaphore.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/containers/hash_map.h"
#include "core/text/ref_string.h"

class CStream;
class CStringArray;
class ITranslator;

class CTranslationTable {
public:
    static constexpr int32_t kBucketCount = 1511;

    CTranslationTable() : m_texts(kBucketCount, 64) {}

    // 1 and out = the text when the key is in the table; otherwise out = the key as UTF-16, the
    // key is added with that text, and 0.
    int Lookup(CRefWString& out, const char* key);
    // The text of the key (a missing key is first added with its own text). The pointer stays
    // valid until the key gets another text or the table is emptied.
    const char16_t* Translate(const char* key);
    // 1 and the text when the key is in the table; 0 and the empty text otherwise (nothing added).
    int Find(CRefWString& out, const char* key) const;
    int Has(const char* key) const;
    // Reads one language file; 1 when the magic was right, else 0. A short or damaged file is
    // read as far as the stream allows: every entry read whole is kept.
    int LoadFile(CStream& stream);
    void Clear() { m_texts.RemoveAll(); }
    int32_t GetCount() const { return m_texts.GetCount(); }

private:
    void Set(const CRefString& key, const CRefWString& text);

    CHashMap<CRefString, CRefWString> m_texts;
};

// The program's table.
CTranslationTable& Translations();

int TranslateLookup(CRefWString& out, const char* key);
// The translator over TranslateLookup, which LoadLanguageFiles binds in the program's context.
ITranslator& TranslationTableLookup();
const char16_t* Translate(const char* key);
int FindTranslation(CRefWString& out, const char* key);
int HasTranslation(const char* key);
int LoadLanguageFile(CStream& stream);

// Opens a language file by name for reading; null when it cannot be opened.
using LanguageFileOpener = std::function<std::unique_ptr<CStream>(const char* name)>;
// Binds TranslationTableLookup as the program's translator, sorts the names ascending ignoring case
// and loads them in that order into the program's table. Returns the result of the last file
// (0 when there is none).
int LoadLanguageFiles(CStringArray& names, const LanguageFileOpener& open);
// The same for every file "Language\*.lan" of the program's file system (folders and archives).
int LoadLanguageFiles();
