#include "core/containers/tables.h"

#include "core/app/game_session_part.h"

#include <cmath>

namespace {

constexpr double kAngleStep = 3.1415926535 / 128; // 0.02454369260546875

struct SAngleTables {
    std::array<float, 256> sine;
    std::array<float, 256> cosine;
    std::array<float, 256> tangent;
};

// The compiler evaluates these with correctly rounded maths, the same on every machine.
constexpr SAngleTables MakeAngleTables()
{
    SAngleTables t{};
    for (int i = 0; i < 256; ++i) {
        double angle = i * kAngleStep;
        t.sine[i] = static_cast<float>(std::sin(angle));
        t.cosine[i] = static_cast<float>(std::cos(angle));
        t.tangent[i] = static_cast<float>(std::tan(angle));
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

SRandomStates& RandomStates()
{
    return g_random.Get("random states");
}

void SetCurrentRandomStates(SRandomStates* states)
{
    g_random.Set(states);
}

