#pragma once
// The decoder of music tracks (".tws") and of the intro videos' sound: MPEG-1 Audio Layer II
// streams (ISO/IEC 11172-3), frame by frame, into 16-bit stereo PCM at half the stream's
// sampling rate (a 44.1 kHz stream gives 22050 frames a second, the engine's default rate).
//
// What it accepts: a stream that starts with a Layer II frame header (no search for a sync
// word), at 32, 44.1 or 48 kHz, with a bitrate the standard allows for its mode; stereo, joint
// stereo (intensity stereo above the bound), dual channel and single channel streams, each with
// the standard's syntax. A single-channel stream is heard on both channels. A frame whose check
// word (CRC) does not match is dropped without output and decoding goes on; a header that fails
// ends the stream.
//
// Each frame's bytes are read whole once its header is read; the bits are then taken from them,
// so a damaged frame can never read into the next. Output per frame: 12 granules x 3 samples x
// 16 = 576 stereo frames, in the output block, which belongs to the decoder.

#include "audio/music/synthesis_filter.h"

#include <cstdint>

class CStream;

namespace mpeg {
struct SQuantClass;
}

struct SMpegFrameHeader {
    int layer = 0;
    bool crcPresent = false;
    int bitrateIndex = 0;
    int frequencyIndex = 0;
    int padding = 0;
    int mode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int modeExtension = 0;
    int subbandLimit = 0;
    int bound = 0;      // subbands below it carry both channels' samples
    int frameBytes = 0; // header included
};

class CMpegAudioDecoder {
public:
    static constexpr int kFrameOutputFrames = 576;
    static constexpr int kOutputBlockBytes = 8192;
    // The longest Layer II frame: 384 kbit/s at 32 kHz, with a padding byte.
    static constexpr int kMaxFrameBytes = 144 * 384000 / 32000 + 1;

    CMpegAudioDecoder();
    CMpegAudioDecoder(const CMpegAudioDecoder&) = delete;
    CMpegAudioDecoder& operator=(const CMpegAudioDecoder&) = delete;

    // Reads from the stream (not owned) from its position; 0 for a null stream.
    int OpenReader(CStream* source);
    // Reads the first frame header and prepares the filters; 0 (and "no header found!" on the
    // standard error) when the stream does not start with a valid header.
    int FindStreamHeader();
    // Reads and checks the next header and the frame's bytes; 0 at the end of the stream, on a
    // read error or for a header this decoder does not take.
    int ReadFrameHeader();
    // Decodes the frame whose header was read into the output block, then reads the next
    // header: the result of that read.
    int DecodeAudioFrame();

    const SMpegFrameHeader& GetHeader() const { return m_header; }
    // Whether every byte of the frame whose header was read last is there.
    bool IsFrameComplete() const { return m_frameComplete; }
    // Interleaved left and right values; FramesDecoded of them by the last DecodeAudioFrame (0
    // for a frame dropped for its check word).
    const int16_t* GetOutput() const { return m_output; }
    uint32_t GetFramesDecoded() const { return m_framesDecoded; }

private:
    struct SSubband {
        int allocation[2];
        int scfsi[2];
        float scale[2][3];
        const mpeg::SQuantClass* quant[2];
    };

    uint32_t ReadBits(int count);
    uint32_t ReadCheckedBits(int count);
    void ReadAllocations();
    void ReadScaleFactors();
    void ReadGranuleSamples(float samples[2][3][32], int granule);
    // Three values of one code word or of three, requantized, before their scale factor.
    void ReadValues(const mpeg::SQuantClass& q, float out[3]);

    CStream* m_source = nullptr;
    SMpegFrameHeader m_header;
    int m_channels = 2;
    bool m_frameComplete = false;

    // The current frame's bytes after its header, and the bit position in them.
    uint8_t m_frame[kMaxFrameBytes];
    int m_frameLength = 0;
    int m_bitPosition = 0;
    uint16_t m_storedCrc = 0;
    uint16_t m_crc = 0xFFFF;

    SSubband m_subbands[32];
    CSynthesisFilter m_filters[2];
    int16_t m_output[kOutputBlockBytes / 2];
    uint32_t m_framesDecoded = 0;
};

// The check word: CRC-16 with polynomial 0x8005, most significant bit first, over `count` bits
// of value (from bit count - 1 down).
uint16_t UpdateMpegCrc(uint16_t crc, uint32_t value, int count);
