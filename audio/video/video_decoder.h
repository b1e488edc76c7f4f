#pragma once
// CVideoDecoder: turns the game's video files (".twv", folder "Video") into pictures. A file is a
// 20-byte header (two words the decoder ignores, then width, height and the picture rate in 16.16
// frames per second, all big-endian) followed by an MPEG-1 style video stream of I and P pictures
// with shortened headers: after the picture start code only the coding type (3 bits) and, for P
// pictures, the full-pel flag and the forward f code; after a slice start code only the 5-bit
// quantiser scale. Picture n's slice k is macroblock row k, whatever the start code's number says.
// Sequence headers and other start codes between pictures are skipped; the quantiser matrices are
// always the defaults.
//
// A player opens the decoder on a stream, reads the size and the rate, calls DecodePicture once
// for each picture that is due and SkipPicture when it has fallen behind, converts the planes of
// the last decoded picture (colour_conversion.h) and closes the decoder. The end of the file and a
// read error read as sequence end codes, so both picture operations answer 0 from then on.
//
// Bad data never leads outside the blocks and planes: a width or height of 0 or above the limits
// refuses the file, a code that is not in its table, a coefficient past the end of its block, a
// DC value or motion vector out of range abandons the rest of the slice (the rows keep what the
// planes held), and planes that cannot be allocated make DecodePicture answer 0.
//
// One decoder is used by one thread at a time; decoders share only constant tables.

#include <cstdint>
#include <memory>

class CStream;

class CVideoDecoder {
public:
    // Largest picture a file may announce.
    static constexpr int32_t kMaxWidth = 2048;
    static constexpr int32_t kMaxHeight = 2048;

    CVideoDecoder();
    CVideoDecoder(const CVideoDecoder&) = delete;
    CVideoDecoder& operator=(const CVideoDecoder&) = delete;
    // Releases the planes; a stream still held is closed and deleted with them.
    virtual ~CVideoDecoder();

    // Takes the stream (at the start of the file) and reads the header. 0 for a null stream or
    // a size out of range (the stream is then closed and deleted). Call it on a decoder that holds
    // nothing (new, or closed).
    int Open(std::unique_ptr<CStream> stream);
    // 1 after decoding the next picture into the current planes; 0 without a stream, when a
    // sequence end code comes first (after one in the middle of a file the next call goes on with
    // what follows it) or when the planes cannot be allocated.
    int DecodePicture();
    // 1 after stepping over the next picture header without decoding it (the planes and the
    // reference stay); 0 at a sequence end code or without a stream.
    int SkipPicture();
    // Releases the planes, then closes and deletes the stream.
    void Close();

    bool HasStream() const { return m_stream != nullptr; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // Pictures per second in 16.16 fixed point.
    uint32_t GetPictureRate() const { return m_pictureRate; }
    // The coding type of the last picture header read (1 I, 2 P).
    int32_t GetPictureType() const { return m_pictureType; }

    // The last decoded picture: 8-bit planes, row after row with the plane width as pitch (null
    // before the first decoded picture). Luma planes cover whole macroblocks; chroma planes are
    // half as wide and high.
    const uint8_t* GetPlaneY() const { return m_current[0]; }
    const uint8_t* GetPlaneCb() const { return m_current[1]; }
    const uint8_t* GetPlaneCr() const { return m_current[2]; }
    int32_t GetLumaWidth() const { return m_lumaWidth; }
    int32_t GetLumaHeight() const { return m_lumaHeight; }
    int32_t GetChromaWidth() const { return m_lumaWidth / 2; }
    int32_t GetChromaHeight() const { return m_lumaHeight / 2; }

private:
    struct SPlaneBuffer;
    struct SMotion {
        int32_t x = 0; // half-pel units
        int32_t y = 0;
    };

    // Bit reader.
    void Refill();
    void RefillSlow();
    void FillInput();
    uint32_t Peek(int bits) const { return static_cast<uint32_t>(m_word >> (64 - bits)); }
    void Skip(int bits)
    {
        m_word <<= bits;
        m_count -= bits;
        if (m_count <= 32)
            Refill();
    }
    uint32_t Get(int bits)
    {
        const uint32_t v = Peek(bits);
        Skip(bits);
        return v;
    }
    void NextStartCode();

    void ReadPictureHeader();
    bool AllocatePictures();
    bool DecodeSlice(int32_t row);
    bool ReadAddressIncrement(int32_t* increment);
    // Reads one coded macroblock's header and blocks; false abandons the slice.
    bool DecodeMacroblock(int32_t* type, SMotion* motion);
    bool ReadMotionComponent(int32_t* predictor);
    bool DecodeIntraBlock(int32_t block);
    void DecodeNonIntraBlock(int32_t block);
    bool ReconstructMacroblock(int32_t address, int32_t type, const SMotion& motion);
    bool PredictMacroblock(int32_t x, int32_t y, const SMotion& motion, uint8_t* luma, uint8_t* cb, uint8_t* cr);

    std::unique_ptr<CStream> m_stream;
    std::unique_ptr<uint8_t[]> m_input; // input buffer with room for whole-word reads
    int32_t m_inputPos = 0;
    int32_t m_inputEnd = 0;
    bool m_inputEnded = false;
    uint64_t m_word = 0; // the next stream bits, most significant first
    int32_t m_count = 0; // valid bits in m_word

    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_pictureRate = 0;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_lumaWidth = 0;
    int32_t m_lumaHeight = 0;

    int32_t m_pictureType = 0;
    int32_t m_fullPel = 0;
    int32_t m_forwardCode = 0;
    int32_t m_quantiser = 0;
    int32_t m_dcPredictor[3] = {};
    SMotion m_motionPredictor;
    bool m_error = false;

    alignas(16) int16_t m_blocks[6][64];
    uint32_t m_rowMasks[6] = {};

    std::unique_ptr<SPlaneBuffer> m_sets[2];
    int32_t m_currentSet = 1;
    uint8_t* m_current[3] = {};
    uint8_t* m_reference[3] = {};
};
