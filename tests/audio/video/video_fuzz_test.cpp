#include "audio/video/colour_conversion.h"
#include "audio/video/video_decoder.h"
#include "support/fuzz.h"
#include "video_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace videotest;

// Damaged videos: header sizes, start codes, picture types, macroblock and block codes, vectors and
// coefficients of I and P pictures, decoded, skipped and converted without leaving their memory.
TEST(VideoDecoderFuzz, DamagedStreamsStayInsideTheirPlanes)
{
    STwvOptions fine;
    fine.quantiser = 2;
    STwvOptions coarse;
    coarse.quantiser = 20;
    coarse.searchRange = 18;
    const std::vector<testsupport::Bytes> seeds = {EncodeMovingScene(48, 32, 4, 3, fine),
                                                   EncodeMovingScene(40, 24, 3, 8, coarse)};
    std::vector<uint8_t> pixels(64 * 64 * 4);
    // Pictures of unknown types are reported on the standard output; keep the log readable.
    testing::internal::CaptureStdout();
    testsupport::FuzzReader(seeds, 3000, [&](const uint8_t* data, size_t size) {
        CVideoDecoder decoder;
        if (OpenBytes(decoder, std::vector<uint8_t>(data, data + size)) == 0)
            return;
        for (int32_t n = 0; n < 8; ++n) {
            if ((n % 3 == 2 ? decoder.SkipPicture() : decoder.DecodePicture()) == 0)
                break;
            if (decoder.GetPlaneY() == nullptr)
                continue;
            const int32_t width = std::min(decoder.GetLumaWidth(), 64) / 8 * 8;
            const int32_t rows = std::min(decoder.GetLumaHeight(), 64);
            for (int32_t format = 1; format <= 5; ++format)
                ConvertYuv(format, decoder, pixels.data(), 0, 0, width, rows, 64);
        }
    });
    testing::internal::GetCapturedStdout();
}
