#include "audio/music/synthesis_filter.h"

#include "audio/music/mpeg_audio_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// 1 / (2 cos((2k + 1) pi / 2N)) for the halving steps of N = 16, 8, 4 and 2, computed in
// extended precision and kept in single precision.
struct SDctConstants {
    float values[16][8];
    SDctConstants()
    {
        for (int n = 2; n <= 16; n *= 2)
            for (int k = 0; k < n / 2; ++k)
                values[n - 1][k] = static_cast<float>(
                    1.0L / (2.0L * std::cos(static_cast<long double>(2 * k + 1) * 3.14159265358979323846L / (2 * n))));
    }
};

const SDctConstants& DctConstants()
{
    static const SDctConstants constants;
    return constants;
}

// out[n] = sum of in[k] cos((2k + 1) n pi / 2N): the even outputs are the transform of the sums
// of mirrored inputs, the odd ones come from the transform of their scaled differences.
template <int N>
void Dct(const float* in, float* out, const SDctConstants& c)
{
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        float a[N / 2], b[N / 2], ta[N / 2], tb[N / 2];
        for (int k = 0; k < N / 2; ++k) {
            a[k] = in[k] + in[N - 1 - k];
            b[k] = (in[k] - in[N - 1 - k]) * c.values[N - 1][k];
        }
        Dct<N / 2>(a, ta, c);
        Dct<N / 2>(b, tb, c);
        for (int n = 0; n < N / 2; ++n) {
            out[2 * n] = ta[n];
            out[2 * n + 1] = n + 1 < N / 2 ? tb[n] + tb[n + 1] : tb[n];
        }
    }
}

// The window by output and run: output m of a run takes the kept values of the runs 0 to 15
// back, the lower half (V[2m]) of those an even number of runs back and the upper half
// (V[32 + 2m]) of the others, weighted by D[64i + 2m] and D[64i + 32 + 2m].
struct SWindow {
    float taps[16][16]; // [runs back][output]
    SWindow()
    {
        for (int q = 0; q < 16; ++q)
            for (int m = 0; m < 16; ++m)
                taps[q][m] = static_cast<float>(mpeg::WindowCoefficient(64 * (q / 2) + 32 * (q % 2) + 2 * m));
    }
};

const SWindow& Window()
{
    static const SWindow window;
    return window;
}

} // namespace

void Dct16(const float in[16], float out[16]) { Dct<16>(in, out, DctConstants()); }

CSynthesisFilter::CSynthesisFilter() { Reset(); }

void CSynthesisFilter::Reset()
{
    std::memset(m_history, 0, sizeof m_history);
    m_newest = 0;
}

void CSynthesisFilter::Run(const float subbands[32], int16_t* out, int stride)
{
    float folded[16], e[16];
    for (int k = 0; k < 16; ++k)
        folded[k] = subbands[k] + subbands[31 - k];
    Dct<16>(folded, e, DctConstants());

    // The even V values of this run from the even transform outputs E[n] = X[2n].
    m_newest = (m_newest + 15) & 15;
    float* v = m_history[m_newest];
    for (int m = 0; m < 8; ++m)
        v[m] = e[8 + m];
    v[8] = 0.0f;
    for (int m = 9; m < 16; ++m)
        v[m] = -e[24 - m];
    for (int m = 0; m <= 8; ++m)
        v[16 + m] = -e[8 - m];
    for (int m = 9; m < 16; ++m)
        v[16 + m] = -e[m - 8];

    const SWindow& w = Window();
    float sum[16] = {};
    for (int q = 0; q < 16; ++q) {
        const float* kept = m_history[(m_newest + q) & 15] + (q % 2) * 16;
        for (int m = 0; m < 16; ++m)
            sum[m] += kept[m] * w.taps[q][m];
    }
    for (int m = 0; m < 16; ++m) {
        const float scaled = std::nearbyint(sum[m] * 32768.0f);
        out[m * stride] = static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
    }
}
