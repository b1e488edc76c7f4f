#pragma once
// Files for the sound tests: a temporary data folder behind a file system, wave files built
// byte by byte (so that a test can make them wrong in exactly one place) and wave packs.

#include "audio/packs/wave_pack.h"
#include "core/io/streams/file_stream.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/files/file_system.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace audiotest {

struct SWaveBytes {
    uint32_t formatSize = 16;
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t blockAlign = 2;
    uint16_t bits = 16;
    // Chunks between "fmt " and "data": id and bytes (the size written is the byte count).
    std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks;
    std::vector<uint8_t> data;
    // The size the "data" chunk claims; -1: the real one.
    int64_t claimedDataSize = -1;

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> b;
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        auto u16 = [&](uint16_t v) {
            b.push_back(static_cast<uint8_t>(v));
            b.push_back(static_cast<uint8_t>(v >> 8));
        };
        auto tag4 = [&](const char* t) { b.insert(b.end(), t, t + 4); };
        tag4("RIFF");
        u32(0);
        tag4("WAVE");
        tag4("fmt ");
        u32(formatSize);
        u16(tag);
        u16(channels);
        u32(rate);
        u32(rate * blockAlign);
        u16(blockAlign);
        u16(bits);
        for (uint32_t extra = 16; extra < formatSize; ++extra)
            b.push_back(0);
        for (const auto& [id, bytes] : chunks) {
            tag4(id.c_str());
            u32(static_cast<uint32_t>(bytes.size()));
            b.insert(b.end(), bytes.begin(), bytes.end());
        }
        tag4("data");
        u32(claimedDataSize < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(claimedDataSize));
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

// A mono 16-bit wave of the values.
inline SWaveBytes MonoWave(const std::vector<int16_t>& values, uint32_t rate = 22050)
{
    SWaveBytes w;
    w.rate = rate;
    w.data.resize(values.size() * 2);
    std::memcpy(w.data.data(), values.data(), w.data.size());
    return w;
}

// The bytes of a wave pack file.
inline std::vector<uint8_t> WavePackBytes(const SWavePackFile& pack)
{
    void* block = nullptr;
    int length = 0;
    {
        CMemoryStream stream(&block, &length, kStreamWrite);
        WriteWavePackFile(stream, pack);
    }
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::free(block);
    return bytes;
}

// A folder of data files behind its own file system; files written into it are found at once.
struct SDataFolder {
    testsupport::TempDir dir;
    CFileSystem fs;
    SDataFolder() { fs.SetOutputPath(dir.Path().string().c_str()); }

    bool Put(const char* name, const std::vector<uint8_t>& bytes)
    {
        CFileStream out(name, kStreamWrite, &fs);
        out.Write(bytes.data(), static_cast<int>(bytes.size()));
        return out.Close() == 1;
    }
    void Remove(const char* name) { fs.Unregister(name); }
};

} // namespace audiotest
