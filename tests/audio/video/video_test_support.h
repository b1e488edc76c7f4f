#pragma once
// What the video tests share: a stream over bytes the test made, a decoder opened on such bytes,
// and a short sequence of generated pictures with motion, flat areas and detail.

#include "audio/video/video_decoder.h"
#include "core/io/streams/memory_stream.h"
#include "twv_encoder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace videotest {

// A reading memory stream that owns its bytes.
class CByteStream : public CMemoryStream {
public:
    explicit CByteStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes))
    {
        m_block = m_bytes.data();
        m_length = static_cast<int>(m_bytes.size());
        Open(&m_block, &m_length, kStreamRead);
    }
    ~CByteStream() override { Close(); }

private:
    std::vector<uint8_t> m_bytes;
    void* m_block = nullptr;
    int m_length = 0;
};

inline int OpenBytes(CVideoDecoder& decoder, std::vector<uint8_t> bytes)
{
    return decoder.Open(std::make_unique<CByteStream>(std::move(bytes)));
}

// Picture n of a moving test scene: a gradient, a bright square moving right and down (by whole
// and half samples), a fine checker pattern and a colour ramp.
inline SYuvPicture MovingScene(int32_t width, int32_t height, int32_t n)
{
    SYuvPicture p(width, height);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            int32_t v = 40 + (x * 3 + y * 2) % 150;
            const int32_t sx = 4 + n * 3, sy = 2 + n;
            if (x >= sx && x < sx + 12 && y >= sy && y < sy + 10)
                v = 220;
            if (x > p.width / 2 && y > p.height / 2 && ((x + y) & 1) != 0)
                v = 30;
            p.y[static_cast<size_t>(y * p.width + x)] = static_cast<uint8_t>(v);
        }
    for (int32_t y = 0; y < p.height / 2; ++y)
        for (int32_t x = 0; x < p.width / 2; ++x) {
            p.cb[static_cast<size_t>(y * p.width / 2 + x)] = static_cast<uint8_t>(60 + (x * 5 + n) % 140);
            p.cr[static_cast<size_t>(y * p.width / 2 + x)] = static_cast<uint8_t>(200 - (y * 7) % 120);
        }
    return p;
}

// A file of `count` pictures of the moving scene, an I picture every `keyframe`.
inline std::vector<uint8_t> EncodeMovingScene(int32_t width, int32_t height, int32_t count, int32_t keyframe,
                                              const STwvOptions& options = {},
                                              std::vector<SYuvPicture>* reconstructed = nullptr)
{
    CTwvEncoder encoder(width, height, 25u << 16, options);
    for (int32_t n = 0; n < count; ++n) {
        encoder.AddPicture(MovingScene(width, height, n), n % keyframe == 0);
        if (reconstructed != nullptr)
            reconstructed->push_back(encoder.Reconstructed());
    }
    return encoder.Finish();
}

} // namespace videotest
