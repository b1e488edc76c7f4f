/*
 * Turns 20 ms speech frames into Opus packets and back, and holds the list of bit rates on offer.
 * A rate found with VoiceBitRate can go straight into CVoiceEncoder::Open; until Open has
 * succeeded, Encode and Decode return 0. Opus carries state from one frame to the next, so each
 * stream of speech needs its own object and its frames in order.
 */
#include "platform/net/voice_codec.h"

#include <opus.h>

const std::vector<SVoiceCompressionType>& VoiceCompressionTypes()
{
    static const std::vector<SVoiceCompressionType> types = {
        {kVoiceGsmType, "Speech 13 kbit/s", "Opus speech at 13 kbit/s", 0, 13000},
        {kVoiceDefaultType, "Speech 24 kbit/s", "Opus speech at 24 kbit/s", 0, 24000},
    };
    return types;
}

uint32_t VoiceBitRate(const SNetGuid& type)
{
    for (const SVoiceCompressionType& listed : VoiceCompressionTypes())
        if (listed.type == type)
            return listed.maxBitsPerSecond;
    return 0;
}

struct CVoiceEncoder::SImpl {
    OpusEncoder* encoder = nullptr;
    ~SImpl()
    {
        if (encoder != nullptr)
            opus_encoder_destroy(encoder);
    }
};

CVoiceEncoder::CVoiceEncoder() : m_impl(std::make_unique<SImpl>()) {}
// Defined here because unique_ptr needs the complete SImpl to delete it.
CVoiceEncoder::~CVoiceEncoder() = default;

bool CVoiceEncoder::Open(uint32_t bitsPerSecond)
{
    int error = 0;
    // Opening again keeps the encoder and its state and just sets the new bit rate.
    if (m_impl->encoder == nullptr)
        m_impl->encoder = opus_encoder_create(kVoiceSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
    if (m_impl->encoder == nullptr || error != OPUS_OK)
        return false;
    opus_encoder_ctl(m_impl->encoder, OPUS_SET_BITRATE(static_cast<opus_int32>(bitsPerSecond)));
    return true;
}

int CVoiceEncoder::Encode(const int16_t* pcm, uint8_t* out, int max)
{
    if (m_impl->encoder == nullptr)
        return 0;
    const opus_int32 bytes = opus_encode(m_impl->encoder, pcm, kVoiceFrameSamples, out, max);
    // Opus reports errors as negative numbers, which become 0 here.
    return bytes > 0 ? bytes : 0;
}

struct CVoiceDecoder::SImpl {
    OpusDecoder* decoder = nullptr;
    ~SImpl()
    {
        if (decoder != nullptr)
            opus_decoder_destroy(decoder);
    }
};

CVoiceDecoder::CVoiceDecoder() : m_impl(std::make_unique<SImpl>()) {}
CVoiceDecoder::~CVoiceDecoder() = default;

bool CVoiceDecoder::Open()
{
    int error = 0;
    if (m_impl->decoder == nullptr)
        m_impl->decoder = opus_decoder_create(kVoiceSampleRate, 1, &error);
    return m_impl->decoder != nullptr && error == OPUS_OK;
}

int CVoiceDecoder::Decode(const uint8_t* data, int size, int16_t* pcm)
{
    if (m_impl->decoder == nullptr || size < 0 || size > kMaxVoiceFrameBytes)
        return 0;
    // Null data goes in with size 0, which makes Opus fill the gap from the speech before it.
    const int samples = opus_decode(m_impl->decoder, data, data != nullptr ? size : 0, pcm, kVoiceFrameSamples, 0);
    // A packet that holds fewer than 320 samples counts as damaged.
    return samples == kVoiceFrameSamples ? samples : 0;
}
