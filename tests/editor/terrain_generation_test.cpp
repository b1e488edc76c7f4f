// The terrain generator: the FFT against a direct transform, the portable functions against the
// C library's, and the generated maps (fixed hashes for a seed, ranges, the lowest corner).
#include "editor/complex_fft.h"
#include "editor/terrain_generation.h"
#include "tests/editor/level_editor_fixture.h"

#include <bit>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

using editortest::LevelEditorTest;

// The direct 2-D transform of a layout with the last length varying fastest.
std::vector<std::complex<double>> DirectTransform(const std::vector<float>& data, int rows, int columns, double sign)
{
    // Input and output use the same row-major order, but `data` holds two floats for each point
    // (real, then imaginary) where `out` holds one complex value.
    std::vector<std::complex<double>> out(static_cast<size_t>(rows * columns));
    for (int k = 0; k < rows; ++k)
        for (int l = 0; l < columns; ++l) {
            std::complex<double> sum = 0;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    const size_t i = static_cast<size_t>(r * columns + c);
                    // Neither direction divides by the number of points, so ComplexFFT is held to
                    // unscaled sums. With 4 rows and sign +1, k = 1 and r = 1 add a quarter turn
                    // to the angle.
                    const double angle = sign * 2.0 * M_PI * (static_cast<double>(k * r) / rows + static_cast<double>(l * c) / columns);
                    sum += std::complex<double>(data[2 * i], data[2 * i + 1]) * std::polar(1.0, angle);
                }
            out[static_cast<size_t>(k * columns + l)] = sum;
        }
    return out;
}

TEST(ComplexFFTTest, MatchesTheDirectTransformInBothDirectionsAndShapes)
{
    // A fixed seed makes a failing shape repeatable.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    // Square, and both non-square layouts: the last length is the one that varies fastest.
    for (const auto& [rows, columns] : {std::pair{8, 8}, std::pair{4, 16}, std::pair{16, 2}, std::pair{1, 32}})
        for (const bool inverse : {false, true}) {
            std::vector<float> data(static_cast<size_t>(rows * columns * 2));
            for (float& f : data)
                f = value(random);
            // This must be computed before the call below, because ComplexFFT overwrites `data` in
            // place. The forward direction has the positive exponent and the inverse the negative
            // one.
            const auto expected = DirectTransform(data, rows, columns, inverse ? -1.0 : 1.0);
            const int lengths[2] = {rows, columns};
            ASSERT_EQ(ComplexFFT(data.data(), lengths, 2, inverse), 1);
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_NEAR(data[2 * i], expected[i].real(), 1e-4) << rows << "x" << columns << " " << i;
                EXPECT_NEAR(data[2 * i + 1], expected[i].imag(), 1e-4) << rows << "x" << columns << " " << i;
            }
        }
}

TEST(ComplexFFTTest, RefusesLengthsThatAreNotPowersOfTwo)
{
    // Room for 12 complex values, as many as the largest of the refused shapes would need.
    std::vector<float> data(2 * 12, 1.0f);
    const std::vector<float> before = data;
    // {4, 3} has a valid first length, so it shows that every length is checked before the first
    // pass may write to the data.
    for (const auto& lengths : {std::vector<int>{12}, std::vector<int>{4, 3}, std::vector<int>{0}, std::vector<int>{-4}}) {
        EXPECT_EQ(ComplexFFT(data.data(), lengths.data(), static_cast<int>(lengths.size()), false), 0);
        EXPECT_EQ(data, before);
    }
    // With no dimensions the call is refused too; the null length pointer goes with a count of 0.
    EXPECT_EQ(ComplexFFT(data.data(), nullptr, 0, false), 0);
}

TEST(PortableMathTest, AgreesWithTheLibraryToRounding)
{
    // The range covers a little over three full turns on either side of zero, so reduction of the
    // angle is tested for both signs.
    for (double x = -20.0; x <= 20.0; x += 0.0137) {
        double s = 0, c = 0;
        PortableSinCos(x, &s, &c);
        EXPECT_NEAR(s, std::sin(x), 1e-14) << x;
        EXPECT_NEAR(c, std::cos(x), 1e-14) << x;
    }
    // The powers are compared as a ratio because they span many magnitudes: 131072^-2.5 is about
    // 1.6e-13, where an absolute bound of that order would accept almost anything.
    for (const double base : {1.0, 2.0, 3.0, 17.0, 1000.0, 65536.0, 131072.0})
        for (const double e : {-0.5, -0.6, -1.0, -1.13, -2.5, 0.25})
            EXPECT_NEAR(PortablePow(base, e) / std::pow(base, e), 1.0, 1e-13) << base << "^" << e;
}

TEST(NoiseTest, GradientsAreUnitVectorsAndTheZeroDrawStaysZero)
{
    float g[2];
    // 256 + 512 * 3 is 1792, which leaves 256 modulo 512 and so counts like the second draw. A
    // vector of length 0 cannot be scaled to length 1; dividing by its length would give NaN and
    // fail the comparisons below.
    MakeNoiseGradient(256 + 512 * 3, 256, g); // both components 0
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_EQ(g[1], 0.0f);
    for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{511, 256}, std::pair{300, 100}, std::pair{32767, 1}}) {
        MakeNoiseGradient(dx, dy, g);
        EXPECT_NEAR(g[0] * g[0] + g[1] * g[1], 1.0f, 1e-6f);
    }
    // The stream is shared state, so it is set here to keep the tables independent of tests that
    // ran earlier.
    RandomStates().state[RandomStream::Editor] = 1;
    SNoiseTables tables;
    InitNoiseTables(tables);
    // 256 entries are counted into 256 slots, so 256 slots holding exactly 1 prove that each value
    // from 0 to 255 occurs once.
    std::vector<int> seen(256, 0);
    for (int i = 0; i < 256; ++i)
        ++seen[static_cast<size_t>(tables.permutation[i])];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256);
    // The tables repeat their start for 258 more entries, up to index 513. For i = 256 and 257
    // this compares the repeated part with itself: entry 512 equals entry 256, which equals entry
    // 0.
    for (int i = 0; i < 258; ++i) {
        EXPECT_EQ(tables.permutation[256 + i], tables.permutation[i]);
        EXPECT_EQ(tables.gradient[256 + i][0], tables.gradient[i][0]);
    }
    // Lattice points give 0, and samples stay within about -1..1.
    EXPECT_EQ(SampleGradientNoise(tables, 3.0f, 5.0f), 0.0f);
    // The step of 0.37 and the factor of 0.7 put nearly all samples between lattice points.
    for (float x = 0; x < 20; x += 0.37f)
        EXPECT_LE(std::fabs(SampleGradientNoise(tables, x, x * 0.7f)), 1.0f);
}

TEST(SpectralFieldTest, GridSidesFollowTheMapSides)
{
    RandomStates().state[RandomStream::Editor] = 1;
    // Each axis gets its side independently: 32 and 64 give 64, while 65 goes straight to 256, as
    // does 200.
    for (const auto& [w, h, nx, ny] : {std::tuple{64, 64, 64, 64}, std::tuple{65, 64, 256, 64}, std::tuple{32, 200, 64, 256}}) {
        const SSpectralField f = SynthesizeSpectralField(w, h, 0.8f);
        EXPECT_EQ(f.nx, nx);
        EXPECT_EQ(f.ny, ny);
        // The spectrum is conjugate-symmetric, so the field is real.
        float largestReal = 0, largestImaginary = 0;
        // Values are stored as real and imaginary pairs, hence the step of 2.
        for (size_t i = 0; i < f.values.size(); i += 2) {
            largestReal = std::max(largestReal, std::fabs(f.values[i]));
            largestImaginary = std::max(largestImaginary, std::fabs(f.values[i + 1]));
        }
        EXPECT_GT(largestReal, 0.0f);
        // The bound is relative to the largest real value, since single-precision rounding leaves
        // a residue that grows with the field.
        EXPECT_LT(largestImaginary, largestReal * 1e-4f) << w << "x" << h;
    }
}

// The 256 x 256 field of a seed, bit for bit: the same on every machine.
TEST(SpectralFieldTest, AFullSizeFieldIsFixedBySeed)
{
    RandomStates().state[RandomStream::Editor] = 1234;
    const SSpectralField f = SynthesizeSpectralField(256, 256, 0.8f);
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < f.values.size(); i += 2)
        hash = (hash ^ std::bit_cast<uint32_t>(f.values[i])) * 16777619u;
    EXPECT_EQ(hash, 0xd644adbeu);
}

class TerrainGenerationTest : public LevelEditorTest {
protected:
    static uint32_t AltitudeHash(const CWorld& w)
    {
        uint32_t hash = 2166136261u;
        // Both bounds are inclusive, so the row at `bottom` and the column at `right` enter the
        // hash. Changing the bounds or the row-by-row order changes the expected values below.
        for (int y = w.rect.top; y <= w.rect.bottom; ++y)
            for (int x = w.rect.left; x <= w.rect.right; ++x) {
                const int a = Altitude(x, y);
                // The altitude enters low part first: 2048 contributes 0 and then 8.
                hash = (hash ^ static_cast<uint32_t>(a & 0xFF)) * 16777619u;
                hash = (hash ^ static_cast<uint32_t>(a >> 8)) * 16777619u;
            }
        return hash;
    }
    int Lowest() const
    {
        // Starts above any altitude used here, so the first corner read replaces it.
        int lowest = 1 << 30;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                lowest = std::min(lowest, Altitude(x, y));
        return lowest;
    }
};

TEST_F(TerrainGenerationTest, PerlinTerrainIsFixedBySeedAndStandsOn2048)
{
    FillAltitude(3000);
    // Taken before generation, so the same difference can be checked after the altitudes have
    // changed.
    const int standOffset = Planes().topHeight[0][TileIndex(5, 7)] - Altitude(5, 7);
    RandomStates().state[RandomStream::Editor] = 42;
    GeneratePerlinTerrain(world, 1200.0f, 0.5f, 8, 1);
    const uint32_t first = AltitudeHash(world);
    EXPECT_EQ(Lowest(), 2048);
    // The stand height followed every write by the same difference.
    EXPECT_EQ(Planes().topHeight[0][TileIndex(5, 7)] - Altitude(5, 7), standOffset);
    // Both the ground and the random state are put back, so the second run starts exactly like the
    // first.
    FillAltitude(3000);
    RandomStates().state[RandomStream::Editor] = 42;
    GeneratePerlinTerrain(world, 1200.0f, 0.5f, 8, 1);
    EXPECT_EQ(AltitudeHash(world), first);
    // The same on every machine: the noise uses only exactly rounded arithmetic.
    EXPECT_EQ(first, 0x006b0402u);
}

TEST_F(TerrainGenerationTest, SpectralTerrainIsFixedBySeedAndFitsTheRange)
{
    FillAltitude(2048);
    RandomStates().state[RandomStream::Editor] = 42;
    GenerateSpectralTerrain(world, 1.0e6f, 0.8f, 1);
    int highest = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            EXPECT_GE(Altitude(x, y), kMinEditorAltitude);
            EXPECT_LE(Altitude(x, y), kMaxEditorAltitude);
            highest = std::max(highest, Altitude(x, y));
        }
    EXPECT_EQ(Lowest(), 768);
    EXPECT_GE(highest, 6700);
    EXPECT_EQ(AltitudeHash(world), 0x22198493u);
    // A small largest scale keeps the relief low.
    FillAltitude(2048);
    // The random state is not set again here, so this run continues the stream; only a bound is
    // checked, which needs no fixed seed. 800 is just 32 above the 768 low point found in the
    // first run.
    GenerateSpectralTerrain(world, 0.001f, 0.8f, 1);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_LE(Altitude(x, y), 800);
}

TEST_F(TerrainGenerationTest, SpectralTexturesChangeOnlyKinds4And5AndScatterTrashSparsely)
{
    // 32 tiles have 33 corners in each direction, so the loops include 32.
    for (int y = 0; y <= 32; ++y)
        for (int x = 0; x <= 32; ++x) {
            // The kind follows from the position alone, so the check below can recompute it
            // without a saved copy. Corner (1, 3) starts as kind 4 and may end only as 4 or 7.
            SetKind(x, y, (x + y) % 8);
            Planes().terrainKind[TileIndex(x, y)] |= CornerByte::kTrash;
        }
    VaryCornerTexturesSpectral(world, 0.2f);
    int changed4 = 0, changed5 = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int before = (x + y) % 8, now = Planes().terrainKind[TileIndex(x, y)] & 7;
            if (before == 4)
                changed4 += now == 7;
            else if (before == 5)
                changed5 += now == 6;
            if (before != 4 && before != 5) {
                EXPECT_EQ(now, before);
            }
            if (before == 4) {
                EXPECT_TRUE(now == 4 || now == 7);
            }
            if (before == 5) {
                EXPECT_TRUE(now == 5 || now == 6);
            }
        }
    // The checks in the loop also hold if nothing changes at all; these two make sure the pass did
    // something.
    EXPECT_GT(changed4, 0);
    EXPECT_GT(changed5, 0);
    for (int by = 0; by < 32; by += 8)
        for (int bx = 0; bx < 32; bx += 8) {
            // Every corner began with trash, so a full block left uncleared would count 64. Blocks
            // at the far edges are cut to 7 corners, 24 to 30.
            int trash = 0;
            // Row and column 31 keep their trash: the clearing stops at the map's last row - 1.
            for (int y = by; y < std::min(by + 8, 31); ++y)
                for (int x = bx; x < std::min(bx + 8, 31); ++x)
                    trash += (Planes().terrainKind[TileIndex(x, y)] & CornerByte::kTrash) != 0;
            EXPECT_LE(trash, 1) << bx << "," << by;
        }
}

// The whole 256 x 256 map from seed 1, as the benchmark generates it in the optimised build: the
// same grid in both builds (and on every machine).
TEST_F(TerrainGenerationTest, AFullMapIsTheSameInEveryBuild)
{
    CWorld large;
    // This may return early on failure, so it comes before the current world is switched.
    ASSERT_EQ(large.NewLand(256, 256, 0, 0), 1);
    // Altitude takes no world argument, so the switch has to come before the hashes are read.
    SetCurrentWorld(&large);
    // This covers 0 to 255 with exclusive ends, unlike AltitudeHash, so results of the two are not
    // interchangeable.
    auto hash = [] {
        uint32_t h = 2166136261u;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const int a = Altitude(x, y);
                h = (h ^ static_cast<uint32_t>(a & 0xFF)) * 16777619u;
                h = (h ^ static_cast<uint32_t>(a >> 8)) * 16777619u;
            }
        return h;
    };
    RandomStates().state[RandomStream::Editor] = 1;
    GeneratePerlinTerrain(large, 1500.0f, 0.5f, 8, 1);
    EXPECT_EQ(hash(), 0x37338488u);
    // Setting the state again makes this hash independent of how many draws the Perlin run took.
    // The ground is not refilled: this run starts on the Perlin altitudes.
    RandomStates().state[RandomStream::Editor] = 1;
    GenerateSpectralTerrain(large, 1.0e6f, 0.8f, 1);
    EXPECT_EQ(hash(), 0x9418ca62u);
    // `large` is destroyed at the end of this test, so the fixture's world must be current again
    // before then. The hash checks use EXPECT rather than ASSERT, so a mismatch still reaches this
    // line.
    SetCurrentWorld(&world);
}

} // namespace
