#pragma once
// The records of parameter files (".par") and their stream form. All numbers are 32-bit
// little-endian; a text is a 32-bit length followed by that many bytes, length 0 for none.
//
// File: magic "PAR\0", version (low 16 bits 0x0300), the table array (count, grow step, tables),
// the research table (count, grow step, entries). A table is race, category, record count and the
// records; a record is name, research link names (count + texts), value count, one kind byte per
// value and the values (a number where the kind is 0, a text otherwise).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "objects/parameters/parameter_text.h"
#include "objects/parameters/research_record.h"
#include "objects/system/object_services.h"

class CStream;

constexpr uint32_t kParameterMagic = 0x00524150; // "PAR\0"
constexpr uint32_t kParameterVersion = 0x0300;   // the low 16 bits of the version word

// Counts and text lengths beyond these mark a damaged file; they are refused before anything is
// allocated for them.
constexpr int32_t kMaxParameterCount = 1 << 20;
constexpr int32_t kMaxParameterText = 1 << 16;
// What the records of one file may take in memory in all. A few bytes of compressed input can
// stand for millions of empty records; a real file needs a few MB. Each count is charged in full
// when it is read, so a file that declares more is refused before its elements are inflated.
constexpr size_t kMaxParameterMemory = size_t(64) << 20;

// One value slot: a number, or a text (kind != 0; the text may be none).
struct SParameterValue {
    uint8_t kind = 0;
    int32_t number = 0;
    ParameterText text;

    bool IsText() const { return kind != 0; }
};

struct SParameterRecord final : CTemplateRecord {
    ParameterText name;
    std::vector<ParameterText> researchLinkNames; // emptied once resolved
    std::vector<int32_t> researchLinks;           // resolved indices, -1 = not found
    std::vector<SParameterValue> values;

    const char* GetName() const override { return name ? name->c_str() : nullptr; }
    int GetValueCount() const override { return static_cast<int>(values.size()); }
    int32_t GetValue(int index) const override;
    const char* GetText(int index) const override;
    // Sets value `index` to a number (kind 0); ignored outside the record.
    void SetNumber(int index, int32_t number);
};

struct SParameterTable {
    int32_t race = 0;
    int32_t category = 0;
    std::vector<SParameterRecord> records;
};

// The whole content of one file.
struct SParameterFile {
    int32_t tableGrowStep = -1;
    int32_t researchGrowStep = -1;
    std::vector<SParameterTable> tables;
    std::vector<SResearchRecord> research;
};

enum class EParameterRead {
    Ok,
    WrongMagic,
    WrongVersion,
    Damaged, // truncated, or a count or length out of range; nothing of the file is kept
};

// Reads one file into *out (reset first). A file whose content would take more than
// `memoryLimit` bytes is refused as damaged as soon as a count or length it declares passes the
// limit, and so is a count or length that the bytes left could not hold (for compressed data:
// even at deflate's largest expansion).
EParameterRead ReadParameterContent(CStream& stream, SParameterFile* out, size_t memoryLimit = kMaxParameterMemory);
// Writes the file; true when the stream is still good.
bool WriteParameterContent(CStream& stream, const SParameterFile& file, uint32_t version = kParameterVersion);
