#pragma once
// The subband synthesis of one channel at half rate: each run takes 32 new subband samples and
// gives the standard's output samples 0, 2, 4, ..., 30 (16 values), so that a 44.1 kHz stream
// comes out at 22050 frames a second. Single precision throughout.
//
// Only the even outputs are made, so only the even-numbered V values of the standard's matrixing
// are needed; they are the even outputs of the 32-point transform, which is a 16-point DCT of the
// folded input (S[k] + S[31 - k]), computed by recursive halving. Each run's 32 needed V values
// are kept for 16 runs; an output is the 16-term window sum over them.

#include <cstdint>

class CSynthesisFilter {
public:
    static constexpr int kOutputs = 16;

    CSynthesisFilter();
    // Clears the history (a new stream).
    void Reset();
    // Writes 16 values, rounded to nearest and clipped to 16 bits, at out, out + stride, ...
    void Run(const float subbands[32], int16_t* out, int stride);

private:
    float m_history[16][32]; // per run: V[0], V[2] ... V[30], then V[32], V[34] ... V[62]
    int m_newest = 0;
};

// The 16-point DCT-II the filter uses, out[n] = sum of in[k] cos((2k + 1) n pi / 32); exposed for
// tests.
void Dct16(const float in[16], float out[16]);
