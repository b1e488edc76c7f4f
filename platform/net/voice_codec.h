#pragma once
// The voice chat's codec: mono speech at 16 kHz in frames of 20 ms, encoded with Opus. The
// compression types the voice chat offers are named by the 16-byte type ids the game stores in
// its settings ("Network\NetVoice" "Codec"); each is Opus at its own bit rate.

#include "platform/net/peer_transport.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr int kVoiceSampleRate = 16000;
constexpr int kVoiceFrameSamples = 320; // 20 ms
constexpr int kMaxVoiceFrameBytes = 400;

// The default type of the voice service, which a session replaces by the GSM type.
inline constexpr SNetGuid kVoiceDefaultType = {
    {0x9B, 0xA2, 0x82, 0x7D, 0x42, 0x22, 0x82, 0x4F, 0x8F, 0x39, 0x5D, 0x11, 0x53, 0xDF, 0x3E, 0x41}};
inline constexpr SNetGuid kVoiceGsmType = {
    {0x60, 0x8C, 0x76, 0x24, 0x0D, 0x5A, 0xD3, 0x11, 0x9B, 0xE4, 0x52, 0x54, 0x00, 0xD9, 0x85, 0xE7}};

struct SVoiceCompressionType {
    SNetGuid type;
    const char* name;
    const char* description;
    uint32_t flags;
    uint32_t maxBitsPerSecond;
};

// The compression types in the order the voice service lists them.
const std::vector<SVoiceCompressionType>& VoiceCompressionTypes();
// The bit rate of a type; 0 for a type that is not listed.
uint32_t VoiceBitRate(const SNetGuid& type);

class CVoiceEncoder {
public:
    CVoiceEncoder();
    ~CVoiceEncoder();
    // false when the codec cannot be made.
    bool Open(uint32_t bitsPerSecond);
    // One frame of kVoiceFrameSamples samples into out (at most max bytes): the byte count, or 0
    // on failure.
    int Encode(const int16_t* pcm, uint8_t* out, int max);

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_impl;
};

class CVoiceDecoder {
public:
    CVoiceDecoder();
    ~CVoiceDecoder();
    bool Open();
    // One encoded frame (or a lost one: data null) into kVoiceFrameSamples samples of pcm: the
    // sample count, or 0 for a damaged frame.
    int Decode(const uint8_t* data, int size, int16_t* pcm);

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_impl;
};
