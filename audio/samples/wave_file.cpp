/*
 * Reads and writes the RIFF wave layout, moving every header number byte by byte in little-endian
 * order. ReadWaveFile walks the chunks up to the PCM, checks the format and the size, then
 * allocates and fills a zero-padded block. WriteWaveFile builds the fixed 44-byte header in memory
 * and writes it ahead of the samples.
 */
#include "audio/samples/wave_file.h"

#include "core/io/streams/stream.h"

#include <cstring>

namespace {

// A short read counts as a failure, which lets the callers chain reads with || and stop at the
// first that fails.
bool ReadBytes(CStream& stream, void* buffer, int count)
{
    int got = 0;
    stream.ReadCounted(buffer, count, &got);
    return got == count;
}

bool ReadU32(CStream& stream, uint32_t* value)
{
    // Assembled from bytes, so the result does not depend on the machine's byte order: 44 AC 00 00
    // (hex) gives 44100.
    uint8_t b[4];
    if (!ReadBytes(stream, b, 4))
        return false;
    *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool ReadU16(CStream& stream, uint16_t* value)
{
    uint8_t b[2];
    if (!ReadBytes(stream, b, 2))
        return false;
    *value = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool ReadTag(CStream& stream, const char* expected)
{
    char tag[4];
    return ReadBytes(stream, tag, 4) && std::memcmp(tag, expected, 4) == 0;
}

// Whether `bytes` more can come from the stream (always, when it cannot tell).
bool MayHold(CStream& stream, uint32_t bytes)
{
    const int left = stream.GetBytesLeft();
    return left < 0 || bytes <= static_cast<uint32_t>(left);
}

bool Skip(CStream& stream, uint32_t bytes)
{
    // A size larger than the rest of the stream fails at once; where the stream cannot tell, the
    // loop below ends at the first short read.
    if (!MayHold(stream, bytes))
        return false;
    char scratch[512];
    while (bytes > 0) {
        // 1100 bytes go as pieces of 512, 512 and 76.
        const int piece = bytes < sizeof scratch ? static_cast<int>(bytes) : static_cast<int>(sizeof scratch);
        if (!ReadBytes(stream, scratch, piece))
            return false;
        bytes -= static_cast<uint32_t>(piece);
    }
    return true;
}

} // namespace

bool ReadWaveFile(CStream& stream, int32_t outputRate, SWaveData* out)
{
    uint32_t riffSize = 0, formatSize = 0, rate = 0, bytesPerSecond = 0;
    uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    // The order of the terms is the order of the fields in the file, as each call moves the stream
    // on.
    if (!ReadTag(stream, "RIFF") || !ReadU32(stream, &riffSize) || !ReadTag(stream, "WAVE") ||
        !ReadTag(stream, "fmt ") || !ReadU32(stream, &formatSize) || formatSize != 16)
        return false;
    if (!ReadU16(stream, &tag) || !ReadU16(stream, &channels) || !ReadU32(stream, &rate) ||
        !ReadU32(stream, &bytesPerSecond) || !ReadU16(stream, &blockAlign) || !ReadU16(stream, &bits))
        return false;
    uint32_t dataSize = 0;
    for (;;) {
        char id[4];
        if (!ReadBytes(stream, id, 4) || !ReadU32(stream, &dataSize))
            return false;
        if (std::memcmp(id, "data", 4) == 0)
            break;
        if (!Skip(stream, dataSize))
            return false;
    }
    // The rate is compared, not converted: a 22050 Hz file is refused while the output runs at
    // 44100.
    if (tag != 1 || channels != 1 || static_cast<int32_t>(rate) != outputRate || blockAlign != 2)
        return false;
    // The limit of 52920000 bytes also keeps the rounding up and the cast to int below from
    // overflowing.
    if (dataSize > kMaxWaveDataBytes || !MayHold(stream, dataSize))
        return false;
    // Rounded up to a multiple of 8: 10 bytes become 16, which makes 8 frames.
    const uint32_t padded = (dataSize + 7u) & ~7u;
    // The parentheses zero the block, so the padding after the file's bytes is silence.
    std::unique_ptr<int16_t[]> pcm(new int16_t[padded / 2]());
    if (dataSize > 0 && !ReadBytes(stream, pcm.get(), static_cast<int>(dataSize)))
        return false;
    out->bitsPerSample = bits;
    out->sampleRate = static_cast<int32_t>(rate);
    out->dataSize = padded;
    out->length = padded / 2;
    out->pcm = std::move(pcm);
    return true;
}

namespace {

void PutU32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU16(uint8_t* at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

bool WriteWaveFile(CStream& stream, int32_t rate, uint16_t channels, const int16_t* pcm, uint32_t frames)
{
    // 1000 stereo frames make 4000 bytes. ReadWaveFile takes mono only and refuses such a file.
    const uint32_t dataBytes = frames * channels * 2u;
    uint8_t header[44];
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own 8 bytes of tag and size: 44 - 8 = 36, plus the PCM.
    PutU32(header + 4, 36 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutU32(header + 16, 16);
    PutU16(header + 20, 1);
    PutU16(header + 22, channels);
    PutU32(header + 24, static_cast<uint32_t>(rate));
    PutU32(header + 28, static_cast<uint32_t>(rate) * channels * 2u);
    PutU16(header + 32, channels * 2u);
    PutU16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutU32(header + 40, dataBytes);
    stream.Write(header, sizeof header);
    // Little-endian values, as the machine keeps them.
    stream.Write(pcm, static_cast<int>(dataBytes));
    return stream.IsGood();
}
