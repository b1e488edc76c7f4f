#pragma once
// CScriptImage: one compiled script module (".qso") as read from its file: the code and data
// blocks and the tables of relocations, built-in calls, states, commands and events.
//
// File layout (all words 32-bit little-endian), after the file's common header:
//   magic "QSO\0", version 0x00010000, variable size, data size D + D bytes,
//   relocation count R + R words (code offsets of words holding a data-block offset),
//   native-call count N + N records {code offset of a call operand, built-in index},
//   state count S + S code offsets, command count C + C 20-byte entries
//   {code offset, option descriptor offset, 3 reserved words}, event count E + E code offsets,
//   code size K + K bytes.
// A table with a count of 0 has no elements in the file. A read image is unlinked: its entries
// are code offsets. Reading checks the layout only; ValidateScriptImage (script_image_check.h)
// must pass before an image is linked or run.

#include <cstdint>
#include <vector>

#include "core/io/saved/serializable.h"
#include "script/byte_array.h"

class CStream;

struct SScriptNativeCall {
    uint32_t site;  // code offset of the 4-byte operand of a relative call
    uint32_t index; // the called built-in's index in the built-in table
};

struct SScriptCommandEntry {
    uint32_t code;        // code offset of the entry; 0 = no such command
    uint32_t descriptor;  // data-block offset of the command's option descriptor
    uint32_t reserved[3]; // kept and written back unchanged, never interpreted
};

inline constexpr uint32_t kScriptImageMagic = 0x004F5351; // "QSO\0"
inline constexpr uint32_t kScriptImageVersion = 0x00010000;

// Its own Load and Save are those of CPersistent (the flags word only); class id 0.
class CScriptImage : public CPersistent {
public:
    CScriptImage();
    CScriptImage(const CScriptImage&) = delete;
    CScriptImage& operator=(const CScriptImage&) = delete;
    ~CScriptImage() override = default;

    // Reads one module from the stream's current position into this empty image. Returns 1, or
    // 0 when the magic (4 bytes read) or the version (8 bytes read) is wrong, leaving the image
    // unchanged, or when the stream ends early or fails, leaving the image empty.
    int ReadScriptImage(CStream& stream);
    // Writes the image in the file layout; returns 1 (the caller checks the stream).
    int WriteScriptImage(CStream& stream) const;
    // Makes this image an exact copy of the source's variable size and tables.
    void CopyImage(const CScriptImage& source);
    // Empties every table and block.
    void Clear();

    CByteArray m_code;
    CByteArray m_data;
    std::vector<SScriptNativeCall> m_nativeCalls;
    std::vector<uint32_t> m_relocations;
    std::vector<SScriptCommandEntry> m_commands;
    std::vector<uint32_t> m_events;
    std::vector<uint32_t> m_states;
    int32_t m_variableSize = 0;
};
