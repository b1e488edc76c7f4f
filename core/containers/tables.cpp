#include "core/containers/tables.h"

#include "core/app/game_session_part.h"

namespace {

constexpr double kAngleStep = 3.1415926535 / 128; // 0.02454369260546875

struct SAngleTables {
    std::array<float, 256> sine;
    std::array<float, 256> cosine;
    std::array<float, 256> tangent;
};

// The Taylor series of the sine (first = 1) or the cosine (first = 0) at x, summed in long double
// (64-bit mantissa) far past the point where its terms vanish. For 0 <= x < 2 pi it is close
// enough to the true value that rounding it to double gives the correctly rounded double, as the
// C library's sin and cos do (the tables' test compares every entry with them).
constexpr long double TaylorSeries(long double x, int first)
{
    long double term = first == 0 ? 1.0L : x;
    long double sum = term;
    for (int n = first + 1; n < 80; n += 2) {
        term = -term * x * x / (n * (n + 1));
        sum += term;
    }
    return sum;
}

// Evaluated by the compiler, with its own arithmetic only (the standard sin and cos are not
// constexpr everywhere), so the values are the same on every machine and with every compiler.
constexpr SAngleTables MakeAngleTables()
{
    SAngleTables t{};
    for (int i = 0; i < 256; ++i) {
        const long double angle = i * kAngleStep;
        const long double sine = TaylorSeries(angle, 1);
        const long double cosine = TaylorSeries(angle, 0);
        t.sine[i] = static_cast<float>(static_cast<double>(sine));
        t.cosine[i] = static_cast<float>(static_cast<double>(cosine));
        t.tangent[i] = static_cast<float>(static_cast<double>(sine / cosine));
    }
    t.sine[128] = 0.0f;
    t.cosine[64] = 0.0f;
    t.cosine[192] = 0.0f;
    t.tangent[128] = 0.0f;
    return t;
}

constexpr int32_t IntegerSqrt(int32_t n)
{
    int32_t r = 0;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

using SDistanceTable = std::array<std::array<int16_t, kDistanceTableSize>, kDistanceTableSize>;

constexpr SDistanceTable MakeDistanceTable()
{
    SDistanceTable t{};
    for (int a = 0; a < kDistanceTableSize; ++a)
        for (int b = 0; b < kDistanceTableSize; ++b)
            t[a][b] = static_cast<int16_t>(IntegerSqrt(a * a + b * b));
    return t;
}

struct SByteTables {
    std::array<uint8_t, 256> bits;
    std::array<uint8_t, 256> random;
};

constexpr SByteTables MakeByteTables()
{
    SByteTables t{};
    uint32_t state = 17;
    for (int i = 0; i < 256; ++i) {
        int bits = 0;
        for (int v = i; v != 0; v >>= 1)
            bits += v & 1;
        t.bits[i] = static_cast<uint8_t>(bits);
        t.random[i] = static_cast<uint8_t>((DrawRandom(state) * 255) / 32767);
    }
    return t;
}

constexpr SAngleTables kAngles = MakeAngleTables();
constexpr SByteTables kBytes = MakeByteTables();

} // namespace

constinit const std::array<float, 256> SinTable = kAngles.sine;
constinit const std::array<float, 256> CosTable = kAngles.cosine;
constinit const std::array<float, 256> TanTable = kAngles.tangent;
constinit const SDistanceTable DistanceTable = MakeDistanceTable();
constinit const std::array<uint8_t, 256> BitCountTable = kBytes.bits;
constinit const std::array<uint8_t, 256> RandomByteTable = kBytes.random;

namespace {
// The random states of the current game session; set only by the session's scope.
constinit TGameSessionPart<SRandomStates> g_random;
} // namespace

SRandomStates& RandomStates() { return g_random.Get("random states"); }

void SetCurrentRandomStates(SRandomStates* states) { g_random.Set(states); }
