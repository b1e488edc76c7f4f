/*
 * Writes and parses the header at the start of a file. The writer derives the flags byte from the
 * stream's mode and from which arguments are non-empty, then writes just the fields those flags
 * announce. The reader tries the file as compressed, then as plain, takes the fields in the same
 * order and works out where the body begins.
 */
#include "core/io/saved/file_header.h"

#include <cstring>

CStream& CStream::WriteHeader(const uint8_t* key, const char* name, uint32_t value, int startCompression)
{
    if (!IsGood())
        return *this;
    // The header must be the first bytes of the stream.
    if ((m_mode & kStreamWrite) == 0 || m_bufferStart != 0 || m_cursor != 0) {
        m_error = kStreamFailed;
        return *this;
    }
    const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    // With nothing to record, no signature is written either, and the stream stays good.
    if (key == nullptr && nameLength == 0 && value == 0)
        return *this;
    // A plain, non-text stream with a name and a value gets 0x08 | 0x10 = 0x18.
    uint8_t flags = 0;
    if (IsCompressed())
        flags |= kFileCompressed;
    if ((m_mode & kStreamText) != 0)
        flags |= kFileText;
    if (nameLength != 0)
        flags |= kFileHasName;
    if (value != 0)
        flags |= kFileHasValue;
    if (key != nullptr)
        flags |= kFileHasKey;
    const uint8_t start[4] = {kHeaderSignature[0], kHeaderSignature[1], kHeaderSignature[2], flags};
    Write(start, 4);
    if (nameLength != 0) {
        const uint8_t stored = static_cast<uint8_t>(nameLength);
        PutByte(static_cast<char>(stored));
        Write(name, stored);
    }
    if (value != 0)
        Write(&value, 4);
    if (key != nullptr)
        Write(key, 16);
    // The header forms a zlib stream of its own, so the body can be found at its end. A plain
    // stream has nothing to restart.
    if (startCompression != 0 && IsCompressed())
        RestartCompression();
    return *this;
}

namespace {

bool ReadShortText(CStream& stream, std::string* out)
{
    // Starts at zero so that a failed read of the length leaves an empty text.
    uint8_t length = 0;
    stream.Read(&length, 1);
    out->assign(length, '\0');
    stream.Read(out->data(), length);
    return stream.IsGood();
}

bool HasSignature(const uint8_t start[4]) { return std::memcmp(start, kHeaderSignature, sizeof kHeaderSignature) == 0; }

} // namespace

EHeaderRead ReadFileHeader(CStreamSource& source, SFileHeader* out)
{
    *out = SFileHeader{};
    uint8_t start[4];
    bool compressed = true;
    // In a compressed file the signature shows only after inflating, so this way is tried first.
    std::unique_ptr<CStream> stream = source.OpenRead(kStreamReadCompressed, 0, -1);
    if (stream == nullptr || !stream->Read(start, 4).IsGood() || !HasSignature(start)) {
        compressed = false;
        // A fresh stream starts again at offset 0, since the first attempt has already consumed
        // bytes.
        stream = source.OpenRead(kStreamRead, 0, -1);
        if (stream == nullptr || !stream->Read(start, 4).IsGood())
            return EHeaderRead::Refused;
        if (!HasSignature(start))
            return EHeaderRead::NoHeader;
    }
    // Filled separately, so a refused header leaves *out empty.
    SFileHeader header;
    header.flags = start[3];
    if ((header.flags & kFileHasName) != 0)
        ReadShortText(*stream, &header.name);
    if ((header.flags & kFileHasValue) != 0)
        stream->Read(&header.value, 4);
    if ((header.flags & kFileHasKey) != 0) {
        stream->Read(header.key.data(), 16);
        header.hasKey = true;
    }
    if ((header.flags & kFileLink) != 0)
        ReadShortText(*stream, &header.link);
    // The flag must agree with the way the signature was found: a plain header carrying 0x01 is
    // refused.
    if (!stream->IsGood() || ((header.flags & kFileCompressed) != 0) != compressed)
        return EHeaderRead::Refused;
    if (compressed) {
        // The header must be all that its zlib stream holds; the body starts where it ends.
        char extra;
        stream->GetByte(&extra);
        if (stream->GetError() != kStreamEnd || stream->GetCompressedStreamEnd() < 0)
            return EHeaderRead::Refused;
        header.dataOffset = stream->GetCompressedStreamEnd();
    } else {
        // A plain header with a 3-character name and a value ends at 4 + 1 + 3 + 4 = 12.
        header.dataOffset = stream->GetPosition();
    }
    *out = std::move(header);
    return EHeaderRead::Header;
}
