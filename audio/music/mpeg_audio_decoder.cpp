/*
 * Turns a Layer II stream into PCM while staying one header ahead: FindStreamHeader loads the
 * first frame into m_frame, and each DecodeAudioFrame unpacks the bytes already held and then
 * loads the next frame. OpenReader has to come first, and decoding needs a header read that
 * succeeded. Within a frame all reads share one bit position, so allocations, scale factor
 * selections, scale factors and samples must be taken in exactly that order. The side information
 * is kept in m_subbands, where it steers the reading of samples that the two synthesis filters
 * turn into interleaved output.
 */
#include "audio/music/mpeg_audio_decoder.h"

#include "audio/music/mpeg_audio_tables.h"
#include "core/io/streams/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The result of one call is the start value of the next, so a run of fields can be fed piece by
// piece. From 0xFFFF a single 1 bit matches the top bit and only shifts, giving 0xFFFE; a single 0
// bit gives 0xFFFE ^ 0x8005 = 0x7FFB.
uint16_t UpdateMpegCrc(uint16_t crc, uint32_t value, int count)
{
    for (int bit = count - 1; bit >= 0; --bit) {
        const uint32_t b = (value >> bit) & 1;
        const uint32_t top = (crc >> 15) & 1;
        crc = static_cast<uint16_t>(crc << 1);
        if (top != b)
            crc ^= 0x8005;
    }
    return crc;
}

CMpegAudioDecoder::CMpegAudioDecoder()
{
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_subbands, 0, sizeof m_subbands);
    std::memset(m_output, 0, sizeof m_output);
}

int CMpegAudioDecoder::OpenReader(CStream* source)
{
    m_source = source;
    return source != nullptr ? 1 : 0;
}

// Each pass takes what the current byte still offers. Five bits from position 6 come as the last 2
// bits of one byte and the top 3 of the next. Past the end of the frame the bits read as 0 while
// the position still advances.
uint32_t CMpegAudioDecoder::ReadBits(int count)
{
    uint32_t value = 0;
    while (count > 0) {
        const int index = m_bitPosition >> 3;
        const int available = 8 - (m_bitPosition & 7);
        const int take = std::min(count, available);
        const uint32_t byte = index < m_frameLength ? m_frame[index] : 0u;
        value = (value << take) | ((byte >> (available - take)) & ((1u << take) - 1u));
        m_bitPosition += take;
        count -= take;
    }
    return value;
}

// A value that the check word covers.
uint32_t CMpegAudioDecoder::ReadCheckedBits(int count)
{
    const uint32_t value = ReadBits(count);
    if (m_header.crcPresent)
        m_crc = UpdateMpegCrc(m_crc, value, count);
    return value;
}

int CMpegAudioDecoder::ReadFrameHeader()
{
    if (m_source == nullptr)
        return 0;
    uint8_t bytes[4];
    int got = 0;
    m_source->ReadCounted(bytes, 4, &got);
    if (got != 4)
        return 0;
    // Joined with the first byte on top, the sync and identifier bits become the thirteen highest,
    // so one comparison checks them: all are set from 0xFFF80000 upwards.
    const uint32_t h = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    // Twelve sync bits and the MPEG-1 identifier.
    if (h <= 0xFFF7FFFFu)
        return 0;
    SMpegFrameHeader header;
    // The field counts backwards: 3 is Layer I, 2 is Layer II, 1 is Layer III, and the reserved 0
    // becomes 4, which the layer test refuses.
    header.layer = 4 - static_cast<int>((h >> 17) & 3);
    header.crcPresent = (h & 0x10000) == 0;
    header.bitrateIndex = static_cast<int>((h >> 12) & 15);
    header.frequencyIndex = static_cast<int>((h >> 10) & 3);
    header.padding = static_cast<int>((h >> 9) & 1);
    header.mode = static_cast<int>((h >> 6) & 3);
    header.modeExtension = static_cast<int>((h >> 4) & 3);
    // Bitrate index 0 is free format, from which no frame size can be computed; index 15 and
    // frequency index 3 are not valid in the standard.
    if (header.layer != 2 || header.bitrateIndex == 0 || header.bitrateIndex == 15 || header.frequencyIndex == 3)
        return 0;
    const int b = header.bitrateIndex;
    const bool single = header.mode == 3;
    // The lowest rates are for one channel, the highest for two.
    if (((b <= 3 || b == 5) && !single) || (b >= 11 && single))
        return 0;
    const uint32_t frequency = mpeg::kSamplingFrequencies[header.frequencyIndex];
    // Converts the index to that of the rate per channel: 192 kbit/s in stereo is index 10 and
    // becomes 6, the index of 96 kbit/s. At 44.1 kHz that selects 30 subbands, at 48 kHz 27.
    const int perChannel = single ? b : (b == 4 ? 1 : b - 4);
    if (perChannel <= 2)
        header.subbandLimit = frequency == 32000 ? 12 : 8;
    else
        header.subbandLimit = frequency == 48000 || perChannel <= 5 ? 27 : 30;
    // Joint stereo puts the bound at 4, 8, 12 or 16, cut to the subband limit. In the other modes
    // it equals the limit, so no subband is shared.
    header.bound =
        header.mode == 1 ? std::min(4 * (header.modeExtension + 1), header.subbandLimit) : header.subbandLimit;
    // 192 kbit/s at 44.1 kHz gives 27648000 / 44100 = 626 bytes, or 627 with padding. At 32 and 48
    // kHz the division is exact, so the padding bit is not counted.
    header.frameBytes = static_cast<int>(mpeg::kLayer2Bitrates[b] * 1000u * 144u / frequency) +
                        (frequency == 44100 ? header.padding : 0);

    const int body = header.frameBytes - 4;
    // A short read is not a failure: the frame is still taken, m_frameComplete records the lack,
    // and ReadBits supplies zeros for the rest.
    m_source->ReadCounted(m_frame, body, &got);
    m_frameLength = got;
    m_frameComplete = got == body;
    m_bitPosition = 0;
    m_header = header;
    m_channels = single ? 1 : 2;
    if (header.crcPresent) {
        // The check word lies first in the body and does not cover itself, hence the plain
        // ReadBits. The running value starts with the lower half of the header, before
        // ReadAllocations adds its fields.
        m_storedCrc = static_cast<uint16_t>(ReadBits(16));
        m_crc = UpdateMpegCrc(0xFFFF, h & 0xFFFF, 16);
    }
    return 1;
}

int CMpegAudioDecoder::FindStreamHeader()
{
    if (!ReadFrameHeader()) {
        std::fputs("no header found!\n", stderr);
        return 0;
    }
    m_filters[0].Reset();
    m_filters[1].Reset();
    return 1;
}

void CMpegAudioDecoder::ReadAllocations()
{
    const mpeg::SAllocationTable& table = mpeg::AllocationTable(m_header.subbandLimit);
    for (int sb = 0; sb < m_header.subbandLimit; ++sb) {
        SSubband& s = m_subbands[sb];
        const mpeg::SAllocationRow& row = table.rows[sb];
        for (int ch = 0; ch < 2; ++ch) {
            // From the bound up the stream holds one allocation for both channels; the second
            // channel copies the first.
            if (ch < m_channels && (ch == 0 || sb < m_header.bound))
                s.allocation[ch] = static_cast<int>(ReadCheckedBits(row.bits));
            else
                s.allocation[ch] = ch == 1 && m_channels == 2 ? s.allocation[0] : 0;
            s.quant[ch] = s.allocation[ch] != 0 ? &mpeg::kQuantClasses[row.classes[s.allocation[ch] - 1]] : nullptr;
        }
    }
    for (int sb = m_header.subbandLimit; sb < 32; ++sb) {
        m_subbands[sb].allocation[0] = m_subbands[sb].allocation[1] = 0;
        m_subbands[sb].quant[0] = m_subbands[sb].quant[1] = nullptr;
    }
    // This needs a second pass because the selections follow all the allocations in the stream.
    // Shared subbands have one for each channel, too.
    for (int sb = 0; sb < m_header.subbandLimit; ++sb)
        for (int ch = 0; ch < m_channels; ++ch)
            if (m_subbands[sb].allocation[ch] != 0)
                m_subbands[sb].scfsi[ch] = static_cast<int>(ReadCheckedBits(2));
}

void CMpegAudioDecoder::ReadScaleFactors()
{
    for (int sb = 0; sb < m_header.subbandLimit; ++sb)
        for (int ch = 0; ch < m_channels; ++ch) {
            SSubband& s = m_subbands[sb];
            if (s.allocation[ch] == 0)
                continue;
            int index[3];
            // The selection tells how many indices are stored for the three parts of the frame:
            // with two indices a and b, case 1 gives a, a, b and the default gives a, b, b.
            switch (s.scfsi[ch]) {
            case 0:
                index[0] = static_cast<int>(ReadBits(6));
                index[1] = static_cast<int>(ReadBits(6));
                index[2] = static_cast<int>(ReadBits(6));
                break;
            case 1:
                index[0] = index[1] = static_cast<int>(ReadBits(6));
                index[2] = static_cast<int>(ReadBits(6));
                break;
            case 2:
                index[0] = index[1] = index[2] = static_cast<int>(ReadBits(6));
                break;
            default:
                index[0] = static_cast<int>(ReadBits(6));
                index[1] = index[2] = static_cast<int>(ReadBits(6));
                break;
            }
            for (int part = 0; part < 3; ++part)
                s.scale[ch][part] = static_cast<float>(mpeg::ScaleFactor(index[part]));
        }
}

void CMpegAudioDecoder::ReadValues(const mpeg::SQuantClass& q, float out[3])
{
    uint32_t codes[3];
    // A grouped word holds three digits in base steps, the lowest first. With 3 steps, 17 splits
    // into 2, 2, 1.
    if (q.grouped) {
        uint32_t word = ReadBits(q.codeBits);
        for (uint32_t& code : codes) {
            code = word % q.steps;
            word /= q.steps;
        }
    } else {
        for (uint32_t& code : codes)
            code = ReadBits(q.codeBits);
    }
    // Scales codes to start at -1 before the class's offset and factor. For sampleBits 2, d 0.5
    // and c 4/3, the codes 0, 1, 2 become -2/3, 0, 2/3.
    const float unit = 1.0f / static_cast<float>(1u << (q.sampleBits - 1));
    const float c = static_cast<float>(q.c);
    const float d = static_cast<float>(q.d);
    for (int i = 0; i < 3; ++i)
        out[i] = (static_cast<float>(codes[i]) * unit - 1.0f + d) * c;
}

void CMpegAudioDecoder::ReadGranuleSamples(float samples[2][3][32], int granule)
{
    // Each scale factor serves four granules: 0 to 3, 4 to 7 and 8 to 11.
    const int part = granule / 4;
    for (int sb = 0; sb < 32; ++sb) {
        SSubband& s = m_subbands[sb];
        float values[3];
        if (sb < m_header.bound) {
            for (int ch = 0; ch < m_channels; ++ch) {
                if (s.allocation[ch] == 0) {
                    // Silent subbands must be written as well, since the caller's array is not
                    // initialised and the filter takes all 32.
                    samples[ch][0][sb] = samples[ch][1][sb] = samples[ch][2][sb] = 0.0f;
                    continue;
                }
                ReadValues(*s.quant[ch], values);
                for (int i = 0; i < 3; ++i)
                    samples[ch][i][sb] = values[i] * s.scale[ch][part];
            }
        } else if (sb < m_header.subbandLimit && s.allocation[0] != 0) {
            // Above the bound both channels share the values, each with its own scale factors.
            ReadValues(*s.quant[0], values);
            for (int ch = 0; ch < m_channels; ++ch)
                for (int i = 0; i < 3; ++i)
                    samples[ch][i][sb] = values[i] * s.scale[ch][part];
        } else {
            for (int ch = 0; ch < m_channels; ++ch)
                samples[ch][0][sb] = samples[ch][1][sb] = samples[ch][2][sb] = 0.0f;
        }
    }
}

// A result of 0 means that no further frame follows, not that this one failed; its output still
// counts, so the caller should go by GetFramesDecoded.
int CMpegAudioDecoder::DecodeAudioFrame()
{
    m_framesDecoded = 0;
    ReadAllocations();
    if (m_header.crcPresent) {
        // The comparison belongs exactly here: the covered fields end with the selections, and
        // scale factors are read unchecked.
        const bool match = m_crc == m_storedCrc;
        m_crc = 0xFFFF;
        if (!match)
            return ReadFrameHeader();
    }
    ReadScaleFactors();
    float samples[2][3][32];
    int16_t* out = m_output;
    for (int granule = 0; granule < 12; ++granule) {
        ReadGranuleSamples(samples, granule);
        for (int i = 0; i < 3; ++i) {
            // The step of 2 leaves room for the other channel between the values.
            m_filters[0].Run(samples[0][i], out, 2);
            if (m_channels == 2) {
                m_filters[1].Run(samples[1][i], out + 1, 2);
            } else {
                for (int k = 0; k < CSynthesisFilter::kOutputs; ++k)
                    out[2 * k + 1] = out[2 * k];
            }
            out += 2 * CSynthesisFilter::kOutputs;
        }
    }
    m_framesDecoded = kFrameOutputFrames;
    // Must come last, as it overwrites m_frame, m_header and m_channels. Afterwards GetHeader
    // describes the next frame, not the one in the output block.
    return ReadFrameHeader();
}
