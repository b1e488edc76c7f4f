/*
 * Produces Layer II test data together with the PCM it should decode to. RandomLayer2Frame fills
 * an SLayer2Frame, WriteLayer2Frame turns it into bytes, and CReferenceLayer2 computes the sound
 * from the same structure. All of them take the frame's layout from its methods, so a change to
 * SubbandLimit or Bound moves the writer, the size check and the reference together. The reference
 * carries filter history from frame to frame, so one object has to be given the frames of a stream
 * in order.
 */
#pragma once
// Layer II streams for the sound tests: frames written bit by bit from chosen values (header
// fields, allocations, scale factors and sample codes, in every mode), random frames that fit
// their size, and a reference decoding of those values in double precision with the standard's
// direct synthesis (all 32 outputs of each run, of which the decoder keeps the even ones).
//
// The writer and the reference work from the values, not from the bits: what they check of the
// decoder is that it reads the syntax right and that its fast single-precision synthesis stays
// within one step of the direct one.

#include "audio/music/mpeg_audio_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace audiotest {

// Arrays have room for 32 subbands, but a frame uses at most 30. Entries from SubbandLimit on must
// keep allocation 0: Quant then returns null before it looks up a table row. Mode 3 is a single
// channel, and mode 1 is joint stereo, in which the subbands from Bound on share one set of codes.
struct SLayer2Frame {
    int bitrateIndex = 10;  // 192 kbit/s
    int frequencyIndex = 0; // 44.1 kHz
    int mode = 0;
    int modeExtension = 0;
    int padding = 0;
    bool crc = false;
    // Has an effect only when crc is set, as otherwise no check word is written.
    bool breakCrc = false; // write a wrong check word
    int allocation[2][32] = {};
    // Selects which of the three scale factors are written: 0 all of them, 1 the first and third,
    // 2 the first only, 3 the first and second. The ones left out must equal the one they repeat,
    // since the reference reads all three.
    int scfsi[2][32] = {};
    // Each of the three covers four of the twelve granules.
    int scale[2][32][3] = {};
    // The code of each value: granule, then value 0 to 2; above the bound channel 1 uses
    // channel 0's codes.
    uint32_t codes[2][32][12][3] = {};

    int Channels() const { return mode == 3 ? 1 : 2; }
    // Index of the bit rate per channel. For two channels, 192 kbit/s (index 10) becomes 6, which
    // is 96; 64 kbit/s (index 4) has to be singled out because 4 - 4 would give 0 instead of 1 for
    // 32. Two-channel indices 1, 2, 3 and 5 have no half rate in the list and must not be used.
    int PerChannelIndex() const { return mode == 3 ? bitrateIndex : (bitrateIndex == 4 ? 1 : bitrateIndex - 4); }
    uint32_t Frequency() const
    {
        static const uint32_t hz[3] = {44100, 48000, 32000};
        return hz[frequencyIndex];
    }
    // The number of coded subbands, which also picks the allocation table. The default frame has
    // 96 kbit/s per channel at 44.1 kHz and gets 30; the same rate at 48 kHz gets 27.
    int SubbandLimit() const
    {
        const int t = PerChannelIndex();
        if (t <= 2)
            return Frequency() == 32000 ? 12 : 8;
        return Frequency() == 48000 || t <= 5 ? 27 : 30;
    }
    // First subband whose allocation and codes are shared. Joint stereo gives 4, 8, 12 or 16,
    // capped at the limit; in other modes it equals the limit, so nothing is shared.
    int Bound() const { return mode == 1 ? std::min(4 * (modeExtension + 1), SubbandLimit()) : SubbandLimit(); }
    int FrameBytes() const
    {
        static const int kbps[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
        // 192 kbit/s at 44.1 kHz gives 626.9, cut to 626, or 627 with padding. At 48 and 32 kHz
        // the listed rates divide exactly, so padding is ignored there.
        return static_cast<int>(kbps[bitrateIndex] * 144000u / Frequency()) + (frequencyIndex == 0 ? padding : 0);
    }
    const mpeg::SQuantClass* Quant(int ch, int sb) const
    {
        const int a = allocation[ch][sb];
        if (a == 0)
            return nullptr;
        // Allocation 0 means no data, so class entries are counted from allocation 1.
        return &mpeg::kQuantClasses[mpeg::AllocationTable(SubbandLimit()).rows[sb].classes[a - 1]];
    }
};

// Packs values with the highest bit first. A byte is added when its first bit arrives, so the
// unused low bits of the last one are zero: putting 5 in 3 bits into an empty writer leaves 0xA0.
class CBitWriter {
public:
    void Put(uint32_t value, int bits)
    {
        for (int b = bits - 1; b >= 0; --b) {
            if (m_bits % 8 == 0)
                m_bytes.push_back(0);
            if ((value >> b) & 1)
                m_bytes.back() |= static_cast<uint8_t>(0x80 >> (m_bits % 8));
            ++m_bits;
        }
    }
    size_t Bits() const { return m_bits; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_bits = 0;
};

// Takes the highest bit first with polynomial 0x8005. The result can be passed back in as crc, so
// a run of fields is covered by chained calls.
inline uint16_t Crc16(uint16_t crc, uint32_t value, int bits)
{
    for (int b = bits - 1; b >= 0; --b) {
        const bool flip = ((crc >> 15) & 1) != ((value >> b) & 1);
        crc = static_cast<uint16_t>(crc << 1);
        if (flip)
            crc ^= 0x8005;
    }
    return crc;
}

// The bits the frame's audio data takes after its header and check word.
inline size_t AudioDataBits(const SLayer2Frame& f)
{
    const mpeg::SAllocationTable& table = mpeg::AllocationTable(f.SubbandLimit());
    size_t bits = 0;
    for (int sb = 0; sb < f.SubbandLimit(); ++sb) {
        // Sharing covers the allocation and the codes only. Selections and scale factors are still
        // counted for each channel.
        const bool shared = sb >= f.Bound();
        bits += table.rows[sb].bits * static_cast<size_t>(shared ? 1 : f.Channels());
        for (int ch = 0; ch < f.Channels(); ++ch) {
            const mpeg::SQuantClass* q = f.Quant(ch, sb);
            if (q == nullptr)
                continue;
            // Must agree with the number of scale factors that WriteLayer2Frame puts out for each
            // selection.
            static const int scaleCount[4] = {3, 2, 1, 2};
            bits += 2 + 6 * scaleCount[f.scfsi[ch][sb]];
            // Twelve granules hold three values each. A grouped class packs the three into one
            // code, so 5 code bits cost 60 bits per subband; without grouping, 4 code bits cost
            // 144.
            if (!shared || ch == 0)
                bits += 12u * (q->grouped ? q->codeBits : 3u * q->codeBits);
        }
    }
    return bits;
}

inline std::vector<uint8_t> WriteLayer2Frame(const SLayer2Frame& f)
{
    CBitWriter w;
    // The protection bit is inverted: 1 says that no check word follows. The default frame gives
    // 0xFFFDA000.
    const uint32_t header = 0xFFF00000u | 1u << 19 | 2u << 17 | (f.crc ? 0u : 1u) << 16 |
                            uint32_t(f.bitrateIndex) << 12 | uint32_t(f.frequencyIndex) << 10 |
                            uint32_t(f.padding) << 9 | uint32_t(f.mode) << 6 | uint32_t(f.modeExtension) << 4;
    w.Put(header, 32);
    const mpeg::SAllocationTable& table = mpeg::AllocationTable(f.SubbandLimit());
    const int channels = f.Channels();
    // The check covers the low half of the header, the allocations and the selections, but no
    // scale factors or codes. The check word stands before the data it covers, so these fields are
    // walked once for the sum and again for writing.
    uint16_t crc = Crc16(0xFFFF, header & 0xFFFF, 16);
    CBitWriter checked;
    for (int sb = 0; sb < f.SubbandLimit(); ++sb)
        for (int ch = 0; ch < (sb < f.Bound() ? channels : 1); ++ch) {
            checked.Put(static_cast<uint32_t>(f.allocation[ch][sb]), table.rows[sb].bits);
            crc = Crc16(crc, static_cast<uint32_t>(f.allocation[ch][sb]), table.rows[sb].bits);
        }
    for (int sb = 0; sb < f.SubbandLimit(); ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (f.Quant(ch, sb) != nullptr) {
                checked.Put(static_cast<uint32_t>(f.scfsi[ch][sb]), 2);
                crc = Crc16(crc, static_cast<uint32_t>(f.scfsi[ch][sb]), 2);
            }
    if (f.crc)
        w.Put(f.breakCrc ? crc ^ 0x1234u : crc, 16);
    for (int sb = 0; sb < f.SubbandLimit(); ++sb)
        for (int ch = 0; ch < (sb < f.Bound() ? channels : 1); ++ch)
            w.Put(static_cast<uint32_t>(f.allocation[ch][sb]), table.rows[sb].bits);
    for (int sb = 0; sb < f.SubbandLimit(); ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (f.Quant(ch, sb) != nullptr)
                w.Put(static_cast<uint32_t>(f.scfsi[ch][sb]), 2);
    for (int sb = 0; sb < f.SubbandLimit(); ++sb)
        for (int ch = 0; ch < channels; ++ch) {
            if (f.Quant(ch, sb) == nullptr)
                continue;
            const int* s = f.scale[ch][sb];
            // Unwritten factors are lost here, so a frame whose three values contradict its
            // selection would decode differently from the reference.
            switch (f.scfsi[ch][sb]) {
            case 0:
                w.Put(s[0], 6), w.Put(s[1], 6), w.Put(s[2], 6);
                break;
            case 1:
                w.Put(s[0], 6), w.Put(s[2], 6);
                break;
            case 2:
                w.Put(s[0], 6);
                break;
            default:
                w.Put(s[0], 6), w.Put(s[1], 6);
                break;
            }
        }
    for (int gr = 0; gr < 12; ++gr)
        for (int sb = 0; sb < f.SubbandLimit(); ++sb)
            for (int ch = 0; ch < (sb < f.Bound() ? channels : 1); ++ch) {
                const mpeg::SQuantClass* q = f.Quant(ch, sb);
                if (q == nullptr)
                    continue;
                const uint32_t* c = f.codes[ch][sb][gr];
                // Three codes become the digits of one number in base steps: with 3 steps, codes
                // 1, 2, 0 give 1 + 3 * (2 + 3 * 0) = 7. Each code must be below steps, or the
                // digits run into one another.
                if (q->grouped)
                    w.Put(c[0] + q->steps * (c[1] + q->steps * c[2]), q->codeBits);
                else
                    w.Put(c[0], q->codeBits), w.Put(c[1], q->codeBits), w.Put(c[2], q->codeBits);
            }
    std::vector<uint8_t> bytes = w.Bytes();
    // Fills the rest of the frame with zeros. Data longer than the frame would be cut off without
    // notice, so frames filled by hand must fit too; AudioDataBits tells their size.
    bytes.resize(static_cast<size_t>(f.FrameBytes()), 0);
    return bytes;
}

// A frame of random values that fits its size: allocations drawn for every subband, then the
// highest ones cleared until the data fits; scale factor selections honoured by the values.
inline SLayer2Frame RandomLayer2Frame(std::mt19937& random, int bitrateIndex, int frequencyIndex, int mode,
                                      int modeExtension = 0, bool crc = false)
{
    SLayer2Frame f;
    f.bitrateIndex = bitrateIndex;
    f.frequencyIndex = frequencyIndex;
    f.mode = mode;
    f.modeExtension = modeExtension;
    f.crc = crc;
    const mpeg::SAllocationTable& table = mpeg::AllocationTable(f.SubbandLimit());
    for (int sb = 0; sb < f.SubbandLimit(); ++sb)
        for (int ch = 0; ch < f.Channels(); ++ch) {
            const int values = (1 << table.rows[sb].bits) - 1;
            f.allocation[ch][sb] = static_cast<int>(random() % (values + 1));
            // Only one allocation is written for a shared subband, so channel 1 must repeat the
            // one just drawn for channel 0.
            if (sb >= f.Bound() && ch == 1)
                f.allocation[1][sb] = f.allocation[0][sb];
            f.scfsi[ch][sb] = static_cast<int>(random() % 4);
            int* s = f.scale[ch][sb];
            // Draws 0 to 62; index 63 is not a scale factor in the standard.
            for (int p = 0; p < 3; ++p)
                s[p] = static_cast<int>(random() % 63);
            // Copies the written factors over the ones the selection leaves out, so that the
            // reference sees what a decoder reconstructs.
            if (f.scfsi[ch][sb] == 1)
                s[1] = s[0];
            else if (f.scfsi[ch][sb] == 2)
                s[1] = s[2] = s[0];
            else if (f.scfsi[ch][sb] == 3)
                s[2] = s[1];
        }
    // The default size of 626 bytes leaves 5008 - 32 = 4976 bits, or 4960 with a check word.
    const size_t room = static_cast<size_t>(f.FrameBytes()) * 8 - 32 - (crc ? 16 : 0);
    // Both channels are cleared together, which keeps shared subbands equal. Leftover selections
    // and scale factors do no harm, because a subband without a class is skipped wherever they are
    // used.
    for (int sb = f.SubbandLimit() - 1; sb >= 0 && AudioDataBits(f) > room; --sb)
        f.allocation[0][sb] = f.allocation[1][sb] = 0;
    // Runs after the clearing, when the classes are final, and takes each code below the class's
    // step count. Channel 1 of a mono frame borrows channel 0's class; those codes are never
    // written.
    for (int ch = 0; ch < 2; ++ch)
        for (int sb = 0; sb < 32; ++sb)
            if (const mpeg::SQuantClass* q = f.Quant(std::min(ch, f.Channels() - 1), sb))
                for (auto& granule : f.codes[ch][sb])
                    for (uint32_t& code : granule)
                        code = static_cast<uint32_t>(random() % q->steps);
    return f;
}

// The standard's decoding of the values in double precision: 576 stereo frames, even outputs
// only, rounded to nearest and clipped.
class CReferenceLayer2 {
public:
    // Replaces the contents of out with interleaved left and right samples. A new object starts
    // from silence; after that each call continues from the previous frame, so skipping one
    // changes the start of the next.
    void Decode(const SLayer2Frame& f, std::vector<int16_t>* out)
    {
        out->assign(2 * 576, 0);
        for (int gr = 0; gr < 12; ++gr)
            for (int i = 0; i < 3; ++i) {
                double s[2][32] = {};
                for (int ch = 0; ch < f.Channels(); ++ch)
                    for (int sb = 0; sb < f.SubbandLimit(); ++sb) {
                        // Shared subbands take channel 0's codes, but the scale factor below still
                        // comes from the channel itself, so the two can differ in level.
                        const int source = sb >= f.Bound() ? 0 : ch;
                        const mpeg::SQuantClass* q = f.Quant(source, sb);
                        if (q == nullptr)
                            continue;
                        const double code = f.codes[source][sb][gr][i];
                        // Maps the code to a fraction from -1 upwards: with 3 sample bits, code 0
                        // gives -1.0 and code 4 gives 0.0.
                        const double fraction = code / double(1u << (q->sampleBits - 1)) - 1.0;
                        // Every three index steps halve the factor: index 0 is 2.0, 3 is 1.0 and 6
                        // is 0.5.
                        const double scale = 2.0 * std::pow(2.0, -f.scale[ch][sb][gr / 4] / 3.0);
                        s[ch][sb] = (fraction + q->d) * q->c * scale;
                    }
                for (int ch = 0; ch < 2; ++ch) {
                    double pcm[32];
                    // A mono frame runs through both filters, so left and right come out alike and
                    // both histories stay current.
                    m_channels[ch].Run(s[f.Channels() == 1 ? 0 : ch], pcm);
                    for (int j = 0; j < 16; ++j) {
                        // Full scale 1.0 would round to 32768, which does not fit, and is clipped
                        // to 32767.
                        const double v = std::clamp(std::nearbyint(pcm[2 * j] * 32768.0), -32768.0, 32767.0);
                        (*out)[2 * ((gr * 3 + i) * 16 + j) + ch] = static_cast<int16_t>(v);
                    }
                }
            }
    }

private:
    struct SChannel {
        double v[1024] = {};
        void Run(const double* s, double* pcm)
        {
            // Moves the sixteen blocks of 64 values back by one and drops the oldest. This must
            // come before the new block is written at the front, and the ranges overlap, hence
            // memmove.
            std::memmove(v + 64, v, sizeof(double) * 960);
            for (int i = 0; i < 64; ++i) {
                double sum = 0;
                for (int k = 0; k < 32; ++k)
                    sum += std::cos((16 + i) * (2 * k + 1) * std::numbers::pi / 64.0) * s[k];
                v[i] = sum;
            }
            double u[512];
            // From each 128 values of history, takes the first 32 and the last 32, giving the 512
            // that the window is applied to.
            for (int i = 0; i < 8; ++i)
                for (int j = 0; j < 32; ++j) {
                    u[i * 64 + j] = v[i * 128 + j];
                    u[i * 64 + 32 + j] = v[i * 128 + 96 + j];
                }
            // Each output adds 16 windowed values that lie 32 apart.
            for (int j = 0; j < 32; ++j) {
                double sum = 0;
                for (int i = 0; i < 16; ++i)
                    sum += u[j + 32 * i] * mpeg::WindowCoefficient(j + 32 * i);
                pcm[j] = sum;
            }
        }
    };
    SChannel m_channels[2];
};

// A stream of `frames` random frames of one kind.
inline std::vector<uint8_t> RandomLayer2Stream(uint32_t seed, int frames, int bitrateIndex = 10, int mode = 0,
                                               bool crc = false)
{
    // One generator serves all frames, so they differ from one another while the same seed gives
    // the same stream again.
    std::mt19937 random(seed);
    std::vector<uint8_t> stream;
    for (int i = 0; i < frames; ++i) {
        // Frequency index 0 and no padding make all frames of a stream equally long: at the
        // default rate, three frames take 3 * 626 = 1878 bytes. With mode 1, the mode extension of
        // 0 puts the bound at subband 4.
        const std::vector<uint8_t> frame = WriteLayer2Frame(RandomLayer2Frame(random, bitrateIndex, 0, mode, 0, crc));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

} // namespace audiotest
