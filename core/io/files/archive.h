#pragma once
// ".wd" archives: a file with the common header (value kArchiveValue) whose body holds member
// files and whose directory lies at the end of the file. The last 4 bytes give the directory's
// size (counted from the directory's start to the end of the file, those 4 bytes included); the
// directory is a zlib stream when the archive header is compressed, else plain bytes:
//   archive time (8, a Windows file time), entry count (2), then per entry: name (length byte +
//   bytes), flags (1, the header flag bits), offset (4), size (4), reserved (4), and as the flags
//   say display name (length byte + bytes), value (4), key (16), link (length byte + bytes).
// A member is not headed by the common header: its data starts at its offset, one zlib stream
// when its flags have kFileCompressed.
//
// ReadArchiveDirectory turns the directory into member records for the file system; a damaged
// archive is refused as a whole. CArchiveWriter makes archives (for the archive tool and tests).

#include "core/io/saved/file_header.h"

#include <cstdint>
#include <string>
#include <vector>

struct SArchiveMember {
    std::string name;        // the member's name in the file system: a relative path, backslashes
    uint8_t flags = 0;       // header flag bits; kFileCompressed: the data is one zlib stream
    int32_t offset = 0;      // absolute offset of the data in the archive (or the linked file)
    int32_t size = 0;        // bytes the member occupies (compressed bytes when compressed)
    std::string displayName; // empty without kFileHasName
    uint32_t value = 0;      // 0 without kFileHasValue
    bool hasKey = false;
    FileKey key{};
    std::string link; // with kFileLink: the name of the file that holds the data
};

struct SArchiveDirectory {
    uint64_t time = 0; // decides precedence against other sources of the same names
    std::vector<SArchiveMember> members;
};

// Reads the directory of the archive behind source, whose header was read into header. Checks
// every size and offset against the file: the directory must lie after the header, and the data
// of every member that is not a link inside the body (between the header and the directory).
// False, with out emptied, when the archive is damaged.
bool ReadArchiveDirectory(CStreamSource& source, const SFileHeader& header, SArchiveDirectory* out);

// Writes an archive into a plain write stream that has written nothing yet.
class CArchiveWriter {
public:
    explicit CArchiveWriter(CStream* out) : m_out(out) {}

    // Writes the archive header. With compressedDirectory the header and the directory are zlib
    // streams. key and name may be null.
    bool Begin(bool compressedDirectory, const FileKey* key, const char* name);
    // Adds a member from its bytes: compressed into one zlib stream (compress), or stored as they
    // are, in which case the record's kFileCompressed bit says what they are (the body of a
    // compressed file is already a zlib stream). The record's offset and size are filled in
    // here, and its name, value, key and link flags from its fields.
    bool AddMember(SArchiveMember member, const void* data, int size, bool compress);
    // Writes the directory with the given time and the directory size. The output stream is
    // left open.
    bool Finish(uint64_t time);

    const std::vector<SArchiveMember>& GetMembers() const { return m_members; }

private:
    bool WriteBytes(const void* data, int size);

    CStream* m_out;
    bool m_compressedDirectory = false;
    std::vector<SArchiveMember> m_members;
};
