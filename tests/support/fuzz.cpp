#include "support/fuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace testsupport {
namespace {

struct Rng {
    uint64_t s;
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 11);
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

Bytes Mutate(const Bytes& in, Rng& rng)
{
    Bytes b = in;
    int rounds = 1 + rng.Below(4);
    for (int r = 0; r < rounds; ++r) {
        switch (rng.Below(7)) {
        case 0: // flip a bit
            if (!b.empty())
                b[rng.Below(b.size())] ^= uint8_t(1u << rng.Below(8));
            break;
        case 1: // random byte
            if (!b.empty())
                b[rng.Below(b.size())] = uint8_t(rng.Next());
            break;
        case 2: // truncate
            b.resize(rng.Below(b.size() + 1));
            break;
        case 3: { // boundary 32-bit value
            static const uint32_t values[] = {0,          1,           0x7F,        0x80,   0xFF,
                                              0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFF, 0x10000};
            if (b.size() >= 4) {
                size_t at = rng.Below(b.size() - 3);
                uint32_t v = values[rng.Below(std::size(values))];
                for (int i = 0; i < 4; ++i)
                    b[at + i] = uint8_t(v >> (8 * i));
            }
            break;
        }
        case 4: { // duplicate a slice
            if (!b.empty()) {
                size_t at = rng.Below(b.size());
                size_t len = std::min<size_t>(rng.Below(64) + 1, b.size() - at);
                Bytes slice(b.begin() + at, b.begin() + at + len);
                b.insert(b.begin() + rng.Below(b.size() + 1), slice.begin(), slice.end());
            }
            break;
        }
        case 5: // erase a slice
            if (!b.empty()) {
                size_t at = rng.Below(b.size());
                size_t len = std::min<size_t>(rng.Below(16) + 1, b.size() - at);
                b.erase(b.begin() + at, b.begin() + at + len);
            }
            break;
        default: // append random bytes
            for (uint32_t n = rng.Below(16); n > 0; --n)
                b.push_back(uint8_t(rng.Next()));
            break;
        }
    }
    return b;
}

// A whole number from the environment, or `fallback` when the setting is absent; a setting that
// is not a number stops the program, since a campaign would otherwise run the default quietly.
uint64_t Setting(const char* name, uint64_t fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 0);
    if (*end != '\0' || *text == '-') {
        std::fprintf(stderr, "%s=%s is not a whole number\n", name, text);
        std::exit(2);
    }
    return value;
}

} // namespace

void FuzzReader(const std::vector<Bytes>& seeds, int iterations,
                const std::function<void(const uint8_t*, size_t)>& reader, uint32_t randomSeed)
{
    // Longer campaigns than the tests' own: TORVANE_FUZZ_SEED picks another mutation sequence and
    // TORVANE_FUZZ_SCALE multiplies the iterations. Unset, every run mutates alike.
    static const uint64_t campaignSeed = Setting("TORVANE_FUZZ_SEED", 0);
    static const uint64_t scale = Setting("TORVANE_FUZZ_SCALE", 1);
    Rng rng{(0x9E3779B97F4A7C15ull ^ randomSeed) + campaignSeed * 0xD1B54A32D192ED03ull};
    if (rng.s == 0)
        rng.s = 1;
    for (const Bytes& s : seeds)
        reader(s.data(), s.size());
    if (seeds.empty())
        return;
    const uint64_t total = uint64_t(std::max(iterations, 0)) * scale;
    for (uint64_t i = 0; i < total; ++i) {
        Bytes m = Mutate(seeds[rng.Below(seeds.size())], rng);
        reader(m.data(), m.size());
    }
}

} // namespace testsupport
