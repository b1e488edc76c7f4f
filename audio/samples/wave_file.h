#pragma once
// The wave files the game plays as samples: RIFF "WAVE" files of 16-bit mono PCM at the sound
// engine's output rate, read whole. The layout, as read (little-endian):
//   "RIFF", size (ignored), "WAVE", "fmt ", format size (16), format tag (1, PCM), channels (1),
//   frames per second (the output rate), bytes per second (ignored), block align (2), bits per
//   sample (kept, not checked); then chunks, each an id, a size and that many bytes (an odd size
//   is not padded), skipped up to the chunk "data", whose bytes are the PCM.
// The PCM block is padded with zeros to a multiple of 8 bytes (4 frames), which the mixer needs.

#include <cstdint>
#include <memory>

class CStream;

struct SWaveData {
    int32_t bitsPerSample = 0;
    int32_t sampleRate = 0;
    uint32_t dataSize = 0; // bytes of the padded block
    uint32_t length = 0;   // frames of the padded block
    std::unique_ptr<int16_t[]> pcm;
};

// Reads a wave file from the stream's position; false (and *out untouched) on a short read or
// any value outside the rules above. The data size is checked against what the stream has left
// before anything is allocated.
bool ReadWaveFile(CStream& stream, int32_t outputRate, SWaveData* out);

// Writes a wave file of 16-bit PCM (channels interleaved) in the layout above; false when the
// stream fails.
bool WriteWaveFile(CStream& stream, int32_t rate, uint16_t channels, const int16_t* pcm, uint32_t frames);

// The largest PCM chunk accepted (ten minutes at 44100 Hz), also from a stream that cannot tell
// its length (an archive member stored compressed).
constexpr uint32_t kMaxWaveDataBytes = 44100u * 2u * 600u;
