/*
 * Reads an archive's directory into member records and writes archives of the same layout. The
 * reader opens its source twice: once for the directory size at the end of the file, then for the
 * directory's range alone, which it parses entry by entry. The writer needs the order Begin,
 * AddMember for each member, Finish, because member data goes straight to the output while the
 * records wait in memory for the directory. ReadEntry and Finish must keep the same order of
 * fields, or archives written here could not be read back.
 */
#include "core/io/files/archive.h"

#include "core/io/streams/memory_stream.h"

#include <cstdlib>
#include <cstring>

namespace {

// The directory fields before the entries: archive time and entry count.
constexpr int kDirectoryStartSize = 8 + 2;
constexpr int kDirectorySizeField = 4;

bool ReadShortText(CStream& stream, std::string* out)
{
    uint8_t length = 0;
    stream.Read(&length, 1);
    if (!stream.IsGood())
        return false;
    out->assign(length, '\0');
    stream.Read(out->data(), length);
    return stream.IsGood();
}

// The reads are not checked one by one; the test at the end answers for the whole entry. An
// optional field whose flag is not set keeps the record's default.
bool ReadEntry(CStream& dir, SArchiveMember* m)
{
    ReadShortText(dir, &m->name);
    dir.Read(&m->flags, 1).Read(&m->offset, 4).Read(&m->size, 4);
    uint32_t reserved;
    dir.Read(&reserved, 4);
    if ((m->flags & kFileHasName) != 0)
        ReadShortText(dir, &m->displayName);
    if ((m->flags & kFileHasValue) != 0)
        dir.Read(&m->value, 4);
    if ((m->flags & kFileHasKey) != 0) {
        dir.Read(m->key.data(), 16);
        m->hasKey = true;
    }
    if ((m->flags & kFileLink) != 0)
        ReadShortText(dir, &m->link);
    return dir.IsGood();
}

} // namespace

bool ReadArchiveDirectory(CStreamSource& source, const SFileHeader& header, SArchiveDirectory* out)
{
    *out = SArchiveDirectory{};
    std::unique_ptr<CStream> file = source.OpenRead(kStreamRead | kStreamRandomAccess, 0, -1);
    if (file == nullptr)
        return false;
    const int64_t length = file->GetSize();
    uint32_t directorySize = 0;
    file->Seek(-kDirectorySizeField, 2).Read(&directorySize, 4);
    if (!file->IsGood() || length <= 0)
        return false;
    file.reset();

    // The directory lies between the header and the end of the file; its last 4 bytes are the
    // size just read, which no entry may run into.
    const int64_t minimum = kDirectorySizeField + ((header.flags & kFileCompressed) != 0 ? 1 : kDirectoryStartSize);
    // The size comes from the file, so it is bounded before anything is computed from it. A plain
    // directory takes at least 4 + 10 = 14 bytes; for a compressed one only 4 + 1 = 5 can be asked
    // before it is unpacked.
    if (directorySize < minimum || directorySize > length - header.dataOffset)
        return false;
    // In a file of 1000 bytes with a directory size of 64 the directory starts at 936, and 60
    // bytes are opened, without the size field.
    const int64_t directoryStart = length - directorySize;
    const uint32_t mode = (header.flags & kFileCompressed) != 0 ? kStreamReadCompressed : kStreamRead;
    std::unique_ptr<CStream> dir =
        source.OpenRead(mode, static_cast<int>(directoryStart), static_cast<int>(directorySize) - kDirectorySizeField);
    if (dir == nullptr)
        return false;

    // Filled aside and moved to out at the very end, so that a bad entry half-way leaves no
    // partial list behind.
    SArchiveDirectory result;
    uint16_t count = 0;
    dir->Read(&result.time, 8).Read(&count, 2);
    if (!dir->IsGood())
        return false;
    result.members.reserve(count);
    for (int i = 0; i < count; ++i) {
        SArchiveMember member;
        if (!ReadEntry(*dir, &member))
            return false;
        // A link's offset and size belong to the linked file.
        if ((member.flags & kFileLink) == 0 && (member.offset < header.dataOffset || member.size < 0 ||
                                                static_cast<int64_t>(member.offset) + member.size > directoryStart))
            return false;
        // The check above adds in 64 bits, so a large offset and size cannot wrap round it. Data
        // that ends exactly where the directory starts is accepted.
        result.members.push_back(std::move(member));
    }
    *out = std::move(result);
    return true;
}

// --- writing -------------------------------------------------------------------------------

namespace {

// The bytes a memory stream wrote, freed with the holder.
struct SBlock {
    void* data = nullptr;
    int length = 0;
    // Each block needs a single holder: a copied SBlock would free the same memory twice.
    ~SBlock() { std::free(data); }
};

// The text must fit 255 bytes, which AddMember checks beforehand: 300 bytes would get the length
// byte 44, and the reader would take the rest for the next fields.
void WriteShortText(CStream& stream, const std::string& text)
{
    stream.PutByte(static_cast<char>(static_cast<uint8_t>(text.size())));
    stream.Write(text.data(), static_cast<int>(text.size()));
}

bool FitsShortText(const std::string& text) { return text.size() <= 255; }

} // namespace

bool CArchiveWriter::WriteBytes(const void* data, int size) { return m_out->Write(data, size).IsGood(); }

bool CArchiveWriter::Begin(bool compressedDirectory, const FileKey* key, const char* name)
{
    // Member offsets are taken from the stream's position and count stored bytes, so the archive
    // must start at position 0 of a stream that does not compress.
    if (!m_out->IsGood() || (m_out->GetMode() & kStreamCompressionMask) != 0 || m_out->GetPosition() != 0)
        return false;
    if (name != nullptr && std::strlen(name) > 255)
        return false;
    m_compressedDirectory = compressedDirectory;
    m_members.clear();
    const uint8_t* keyBytes = key != nullptr ? key->data() : nullptr;
    if (!compressedDirectory)
        return m_out->WriteHeader(keyBytes, name, kArchiveValue, 0).IsGood();
    // The compressed header is a zlib stream of its own, ended before the member data.
    SBlock header;
    {
        CMemoryStream stream(&header.data, &header.length, kStreamWriteCompressed);
        stream.WriteHeader(keyBytes, name, kArchiveValue, 0);
        if (stream.Close() == 0)
            return false;
    }
    return WriteBytes(header.data, header.length);
}

bool CArchiveWriter::AddMember(SArchiveMember member, const void* data, int size, bool compress)
{
    if (!m_out->IsGood() || size < 0 || !FitsShortText(member.name) || !FitsShortText(member.displayName) ||
        !FitsShortText(member.link))
        return false;
    // Declared outside the if because data points into this block until the bytes are written.
    SBlock packed;
    if (compress) {
        CMemoryStream stream(&packed.data, &packed.length, kStreamWriteCompressed);
        stream.Write(data, size);
        if (stream.Close() == 0)
            return false;
        data = packed.data;
        size = packed.length;
        member.flags |= kFileCompressed;
    }
    const int64_t offset = m_out->GetPosition();
    // offset is 64 bits wide, so the sum is exact when tested; the directory has only 4 bytes for
    // each of the two fields.
    if (offset + size > INT32_MAX)
        return false;
    member.offset = static_cast<int32_t>(offset);
    member.size = size;
    if (!WriteBytes(data, size))
        return false;
    // Recorded only after its bytes are written, so a failed write gets no directory entry.
    m_members.push_back(std::move(member));
    return true;
}

bool CArchiveWriter::Finish(uint64_t time)
{
    // The entry count is a 2-byte field.
    if (!m_out->IsGood() || m_members.size() > 0xFFFF)
        return false;
    SBlock directory;
    {
        CMemoryStream stream(&directory.data, &directory.length,
                             m_compressedDirectory ? kStreamWriteCompressed : kStreamWrite);
        const uint16_t count = static_cast<uint16_t>(m_members.size());
        stream.Write(&time, 8).Write(&count, 2);
        for (const SArchiveMember& m : m_members) {
            // Only the bits that describe the data are kept from the record. The others are set
            // anew from the fields, so that no flag announces bytes that are not written; a value
            // of 0 is left out and reads back as 0.
            uint8_t flags = m.flags & (kFileCompressed | kFileStandaloneCompressed | kFileText);
            if (!m.displayName.empty())
                flags |= kFileHasName;
            if (m.value != 0)
                flags |= kFileHasValue;
            if (m.hasKey)
                flags |= kFileHasKey;
            if (!m.link.empty())
                flags |= kFileLink;
            const uint32_t reserved = 0;
            WriteShortText(stream, m.name);
            stream.PutByte(static_cast<char>(flags)).Write(&m.offset, 4).Write(&m.size, 4).Write(&reserved, 4);
            if ((flags & kFileHasName) != 0)
                WriteShortText(stream, m.displayName);
            if ((flags & kFileHasValue) != 0)
                stream.Write(&m.value, 4);
            if ((flags & kFileHasKey) != 0)
                stream.Write(m.key.data(), 16);
            if ((flags & kFileLink) != 0)
                WriteShortText(stream, m.link);
        }
        if (stream.Close() == 0)
            return false;
    }
    // An empty plain directory has 10 bytes, so 14 is written, the least that ReadArchiveDirectory
    // accepts.
    const uint32_t directorySize = static_cast<uint32_t>(directory.length) + kDirectorySizeField;
    return WriteBytes(directory.data, directory.length) && WriteBytes(&directorySize, 4);
}
