#pragma once
// CTwvEncoder: writes ".twv" video files (the decoder's format, audio/video/video_decoder.h) from
// pictures given as Y, Cb and Cr planes. I pictures code every macroblock intra; P pictures search
// a motion vector per macroblock (whole and half samples around the best whole one), code the
// residual, skip macroblocks that need nothing and fall back to intra where prediction fails.
// The reconstruction uses the decoder's own inverse transform, so P pictures predict from
// exactly what the decoder shows.
//
// With `standard` set the same pictures are written as a plain MPEG-1 video stream (sequence
// header, group of pictures, full picture and slice headers) that other decoders read: the
// benchmark compares the decoder with another one on such a stream.

#include <cstdint>
#include <vector>

// A picture: planes of whole macroblocks (luma width and height multiples of 16, chroma half).
struct SYuvPicture {
    int32_t width = 0;  // luma plane width
    int32_t height = 0; // luma plane height
    std::vector<uint8_t> y, cb, cr;

    SYuvPicture() = default;
    // Planes for a picture of that size rounded up to whole macroblocks, filled with black.
    SYuvPicture(int32_t pictureWidth, int32_t pictureHeight);
    void SetRgb(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
};

struct STwvOptions {
    int32_t quantiser = 6;                     // 1 to 31
    int32_t searchRange = 7;                   // whole samples each way
    bool standard = false;                     // write a plain MPEG-1 stream instead
    uint32_t headerWords[2] = {0x54575631, 0}; // the two words the decoder ignores
};

class CBitWriter {
public:
    void Put(uint32_t bits, int32_t count);
    void PutCode(const char* text); // a code of video_codes.h
    void AlignWithZeros();
    void StartCode(uint32_t code);
    std::vector<uint8_t>& Bytes();

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_pending = 0;
    int32_t m_pendingBits = 0;
};

class CTwvEncoder {
public:
    // width and height of the picture (the planes may be larger); rate in 16.16 frames a second.
    CTwvEncoder(int32_t width, int32_t height, uint32_t rate, const STwvOptions& options = {});

    void AddPicture(const SYuvPicture& picture, bool intra);
    // The whole file: header, pictures, sequence end code.
    std::vector<uint8_t> Finish();
    // What the decoder will show of the last picture added.
    const SYuvPicture& Reconstructed() const { return m_reference; }

private:
    struct SBlockSet;
    void EncodeIntraPicture(const SYuvPicture& picture);
    void EncodePredictedPicture(const SYuvPicture& picture);
    void WritePictureHeader(int32_t type);
    void WriteSliceHeader(int32_t row);
    void EncodeIntraMacroblock(const SYuvPicture& picture, int32_t mx, int32_t my, int32_t dc[3], bool predicted);
    void WriteIncrement(int32_t increment);
    void WriteMotion(int32_t delta);
    void WriteIntraBlock(const int16_t* levels, int32_t dcDifference, bool luma);
    void WriteNonIntraBlock(const int16_t* levels);

    int32_t m_width;
    int32_t m_height;
    uint32_t m_rate;
    STwvOptions m_options;
    int32_t m_columns;
    int32_t m_rows;
    int32_t m_forwardCode = 1;
    int32_t m_pictures = 0;
    CBitWriter m_out;
    SYuvPicture m_reference;
};

// The forward DCT of 64 samples (row-major) into natural-order coefficients, rounded.
void ForwardDct8x8(const int32_t* samples, int32_t* coefficients);
