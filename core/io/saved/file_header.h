#pragma once
// The common file header: the first bytes of the files the program writes for itself (saved
// games, levels, archives). It names the file's kind and version, may carry a display name and a
// 16-byte identity key, and says whether the body is zlib-compressed. In a compressed file the
// header is the whole content of a first zlib stream and the body a second one right after it.
//
// Layout (little-endian): signature FF A1 D0, flags byte, then as the flags say: name (length
// byte + bytes), value (4), key (16), link (length byte + bytes). Written by
// CStream::WriteHeader, read by ReadFileHeader.

#include "core/io/streams/stream_source.h"

#include <array>
#include <cstdint>
#include <string>

constexpr uint8_t kHeaderSignature[3] = {0xFF, 0xA1, 0xD0};

// Header (and archive entry) flag bits.
constexpr uint8_t kFileCompressed = 0x01;           // header and body are zlib streams
constexpr uint8_t kFileStandaloneCompressed = 0x02; // a copied-out member stays a zlib stream
constexpr uint8_t kFileText = 0x04;
constexpr uint8_t kFileHasName = 0x08;
constexpr uint8_t kFileHasValue = 0x10;
constexpr uint8_t kFileHasKey = 0x20;
constexpr uint8_t kFileLink = 0x40; // the data is that of the linked file

// Kind and version values: two letters in the low 16 bits, the version in the high 16 bits.
constexpr uint32_t kArchiveValue = 0x2004457; // "WD", version 0x0200

using FileKey = std::array<uint8_t, 16>;

// What a file's header says; also the description of a file without one (all fields empty).
struct SFileHeader {
    uint8_t flags = 0;
    // Where the body starts in the file: the plain header's length, or the length of the
    // compressed header's zlib stream.
    int32_t dataOffset = 0;
    std::string name;
    uint32_t value = 0;
    bool hasKey = false;
    FileKey key{};
    std::string link;
};

enum class EHeaderRead {
    Header,   // the file starts with a header
    NoHeader, // a file of at least 4 bytes without the signature: its body is the whole file
    Refused,  // the file cannot be opened, is shorter than 4 bytes, or its header is damaged or
              // does not match the way it was found (compressed or plain)
};

// Reads the header of the file behind source into *out (reset first).
EHeaderRead ReadFileHeader(CStreamSource& source, SFileHeader* out);
