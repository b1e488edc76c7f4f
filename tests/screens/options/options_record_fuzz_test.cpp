// Damaged options blocks from profile files, read and applied as a profile is opened: every
// field the live settings take is within its bounds afterwards, whatever the bytes held, and a
// short block applies nothing.

#include "tests/screens/options/options_fixture.h"

#include "support/fuzz.h"
#include "support/owned_stream.h"

#include <cmath>
#include <cstring>

namespace optionstest {
namespace {

using OptionsRecordFuzzTest = OptionsTest;

// Both seeds are valid records, and the fuzzer derives its inputs from them. Each input is read as
// a profile would be, and the outcome is judged by gathering the live settings again, not by
// looking at the decoded bytes.
TEST_F(OptionsRecordFuzzTest, AnyStoredBlockAppliesWithinBounds)
{
    ResetOptionsToDefaults();
    SOptionsBlock defaults;
    GatherOptions(&defaults);
    SOptionsBlock odd = defaults;
    // These values sit at the edge of what is accepted: 50 is the top game speed, and 255 is the
    // top volume, key and modifier. A small change to the bytes is then enough to cross a bound.
    odd.gameSpeed = 50;
    odd.masterVolume = 255;
    odd.interfaceFlags = 0xFF;
    odd.SetSchemeName("Default");
    odd.bindings[7] = SKeyBinding{0xFF, 0xFF};
    std::vector<testsupport::Bytes> seeds;
    for (const SOptionsBlock& b : {defaults, odd}) {
        const SOptionsRecord r = EncodeOptionsRecord(b);
        seeds.emplace_back(r.begin(), r.end());
    }
    int applied = 0;
    testsupport::FuzzReader(seeds, 1500, [&](const uint8_t* data, size_t size) {
        testsupport::COwnedStream in(std::string(reinterpret_cast<const char*>(data), size));
        // Live settings carry over from one input to the next, so the state to compare with has to
        // be gathered anew before each read.
        const SOptionsBlock before = [] {
            SOptionsBlock b;
            GatherOptions(&b);
            return b;
        }();
        const int read = ReadProfileOptions(in);
        SOptionsBlock g;
        GatherOptions(&g);
        // Only a short input may be refused. A block of full size has to be applied, however
        // damaged its fields are.
        if (read == 0) {
            ASSERT_LT(size, size_t(kOptionsRecordSize));
            ASSERT_EQ(EncodeOptionsRecord(g), EncodeOptionsRecord(before)) << "a short block applies nothing";
            return;
        }
        ++applied;
        ASSERT_GE(g.gameSpeed, OptionBounds::kMinGameSpeed);
        ASSERT_LE(g.gameSpeed, OptionBounds::kMaxGameSpeed);
        for (int32_t v : {g.masterVolume, g.musicVolume, g.effectsVolume, g.unitVolume, g.buildingVolume,
                          g.interfaceVolume, g.environmentVolume, g.movieVolume, g.interfaceTrackVolume,
                          g.briefingVolume}) {
            ASSERT_GE(v, 0);
            ASSERT_LE(v, OptionBounds::kMaxVolume);
        }
        ASSERT_GE(g.detailsLevel, 0);
        ASSERT_LE(g.detailsLevel, OptionBounds::kMaxDetailsLevel);
        ASSERT_GE(g.autosavePeriod, 1);
        for (float v : {g.gamma[0], g.gamma[1], g.gamma[2], g.mouseScroll, g.keyboardScroll, g.sensitivity,
                        g.tunnelAmbient})
            ASSERT_TRUE(std::isfinite(v));
        for (const SKeyBinding& b : g.bindings) {
            ASSERT_LE(b.key, 255u);
            ASSERT_LE(b.modifier, 255u);
        }
        // The name must be known to end within its field before strlen may run over it.
        const char* scheme = nullptr;
        ASSERT_TRUE(g.SchemeName(&scheme)) << "the gathered scheme name ends within its field";
        ASSERT_LT(std::strlen(scheme), size_t(OptionsOffset::SchemeNameSize));
    });
    // Without this the test would also pass if every input had been refused and no bound had been
    // checked.
    EXPECT_GT(applied, 0);
}

} // namespace
} // namespace optionstest
