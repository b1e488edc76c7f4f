#pragma once
// The texts of parameter files: a 32-bit little-endian length followed by that many bytes, no
// terminator; length 0 stands for no text. Records and research entries read and write their
// texts through these two functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class CStream;

// Optional owned text: none is written as length 0.
using ParameterText = std::optional<std::string>;

// Reads one text. A negative length, a length above maxLength, one beyond the bytes left in the
// stream, or one that *memoryLeft (when given) cannot pay for refuses the stream (kStreamRefused)
// before anything is allocated. A failed read gives none.
ParameterText ReadParameterText(CStream& stream, int32_t maxLength, size_t* memoryLeft = nullptr);
void WriteParameterText(CStream& stream, const ParameterText& text);
