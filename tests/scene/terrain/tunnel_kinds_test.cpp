// The tunnel description file: lines, blocks, defaults and copies into the 64-kind table, the
// refusals that keep what was read, and damaged files.
#include <string>

#include <gtest/gtest.h>

#include "build_config.h"
#include "core/io/files/file_system.h"
#include "scene/terrain/tunnel_kinds.h"
#include "support/fuzz.h"
#include "support/owned_stream.h"

namespace {

constexpr float kScale = 255.0f;

// Reads into the caller's table without clearing it first, so a test can plant marks beforehand
// and see which of them survive. The stream lives only for this call.
int32_t Read(CTunnelKinds& kinds, const std::string& text)
{
    testsupport::COwnedStream stream(text);
    return kinds.Read(stream, kScale);
}

// Expects the alpha already scaled. The label names the point in a failure message, which is
// needed where the caller loops.
void ExpectPoint(const STunnelProfilePoint& p, float inset, float height, float v, float brightness, float alpha,
                 const std::string& what)
{
    EXPECT_FLOAT_EQ(p.inset, inset) << what;
    EXPECT_FLOAT_EQ(p.height, height) << what;
    EXPECT_FLOAT_EQ(p.v, v) << what;
    EXPECT_FLOAT_EQ(p.brightness, brightness) << what;
    EXPECT_FLOAT_EQ(p.alpha, alpha) << what;
}

// Compares exactly, without a tolerance, because a copied kind must hold the very same values. The
// lights' unused numbers are not compared.
bool SameKind(const STunnelKind& a, const STunnelKind& b)
{
    for (int i = 0; i < kTunnelProfilePoints; ++i) {
        const STunnelProfilePoint &p = a.points[i], &q = b.points[i];
        if (p.inset != q.inset || p.height != q.height || p.v != q.v || p.brightness != q.brightness ||
            p.alpha != q.alpha)
            return false;
    }
    const auto sameLight = [](const STunnelLight& l, const STunnelLight& m) {
        return l.present == m.present && l.colour.red == m.colour.red && l.colour.green == m.colour.green &&
               l.colour.blue == m.colour.blue;
    };
    return sameLight(a.light1, b.light1) && sameLight(a.light2, b.light2);
}

// Blanks before the text and the carriage return after it are cut, and both comment lines are
// passed over without being returned. An empty line is returned as empty text with result 1, so
// only the result 0 marks the end of the stream.
TEST(TunnelKinds, LinesSkipBlanksCommentsAndTrailingControlCharacters)
{
    testsupport::COwnedStream stream("  \tTunnels\r\n// comment\n   // indented comment\n\n\tPoint3,1\r\n");
    char line[kTunnelLineSize];
    ASSERT_EQ(ReadTunnelLine(stream, line), 1);
    EXPECT_STREQ(line, "Tunnels");
    ASSERT_EQ(ReadTunnelLine(stream, line), 1);
    EXPECT_STREQ(line, "") << "an empty line is a line";
    ASSERT_EQ(ReadTunnelLine(stream, line), 1);
    EXPECT_STREQ(line, "Point3,1");
    EXPECT_EQ(ReadTunnelLine(stream, line), 0);
}

// The golden table of a file with one block: kind 0 as written, every other kind a copy of it.
TEST(TunnelKinds, OneBlockForKindZeroFillsTheWholeTable)
{
    CTunnelKinds kinds;
    // The spellings vary on purpose: keywords match in any letter case, and a blank may stand
    // before the number. A light's colour starts at its third value, so 0,0,1,0.8,0.5 gives red 1,
    // green 0.8 and blue 0.5.
    ASSERT_EQ(Read(kinds, "Tunnels\n{\nTunnel0\n{\nPoint0,0.1,0,0,1,1\nPOINT 5,0.3,0.8,1,0.6,1\n"
                          "light1 0,0,1,0.8,0.5\n}\n}\n"),
              1);
    const STunnelKind& k = kinds.kinds[0];
    ExpectPoint(k.points[0], 0.1f, 0, 0, 1, kScale, "point 0");
    // Points 1 to 4 are missing from the text and repeat point 0; point 5 was given and ends the
    // run of copies.
    for (int i = 1; i < 5; ++i)
        ExpectPoint(k.points[i], 0.1f, 0, 0, 1, kScale, "copy of point 0: " + std::to_string(i));
    ExpectPoint(k.points[5], 0.3f, 0.8f, 1, 0.6f, kScale, "point 5");
    EXPECT_EQ(k.light1.present, 1);
    EXPECT_FLOAT_EQ(k.light1.colour.red, 1.0f);
    EXPECT_FLOAT_EQ(k.light1.colour.green, 0.8f);
    EXPECT_FLOAT_EQ(k.light1.colour.blue, 0.5f);
    EXPECT_EQ(k.light2.present, 0);
    for (int kind = 1; kind < kTunnelKindCount; ++kind)
        EXPECT_TRUE(SameKind(kinds.kinds[kind], k)) << kind;
}

// A missing point copies the one before it, but those ahead of the first given point have nothing
// to copy and take the default: zeros, brightness 1 and alpha 0.5, stored as 127.5. With only
// point 3 given, 0 to 2 are defaults and 4 and 5 are copies.
TEST(TunnelKinds, MissingPointsTakeTheDefaultOrThePointBefore)
{
    CTunnelKinds kinds;
    ASSERT_EQ(Read(kinds, "Tunnels\n{\nTunnel 7\n{\nPoint3,0.2,0.5,0.4,0.8,0.6\nLight2:1,2,0.1,0.2,0.3\n}\n"
                          "Tunnel9\n{\n}\n}\n"),
              1);
    const STunnelKind& k = kinds.kinds[7];
    for (int i = 0; i < 3; ++i)
        ExpectPoint(k.points[i], 0, 0, 0, 1, 0.5f * kScale, "default " + std::to_string(i));
    for (int i = 3; i < 6; ++i)
        ExpectPoint(k.points[i], 0.2f, 0.5f, 0.4f, 0.8f, 0.6f * kScale, "point 3 and copies " + std::to_string(i));
    EXPECT_EQ(k.light2.present, 1);
    // The two numbers ahead of a light's colour are kept, though not as part of the colour.
    EXPECT_FLOAT_EQ(k.light2.unused[0], 1.0f);
    EXPECT_FLOAT_EQ(k.light2.colour.blue, 0.3f);
    // Kinds 0..6 were given by no block: kind 0 keeps its zero state, 1..6 copy it. Kind 8
    // copies 7; kind 9's empty block is all defaults, and 10.. copy it.
    EXPECT_TRUE(SameKind(kinds.kinds[6], STunnelKind{}));
    EXPECT_TRUE(SameKind(kinds.kinds[8], k));
    // An empty block still counts as given, so kind 9 gets the defaults instead of a copy of kind
    // 8.
    ExpectPoint(kinds.kinds[9].points[5], 0, 0, 0, 1, 0.5f * kScale, "empty block");
    EXPECT_TRUE(SameKind(kinds.kinds[63], kinds.kinds[9]));
}

// Points run from 0 to 5 and kinds from 0 to 63. A line or block with another number, or with too
// few values, is skipped while reading goes on, so the file as a whole still succeeds.
TEST(TunnelKinds, NumbersOutOfRangeChangeNothing)
{
    CTunnelKinds kinds;
    ASSERT_EQ(Read(kinds, "Tunnels\n{\nTunnel1\n{\nPoint0,0.5,0,0,1,1\nPoint6,9,9,9,9,9\nPoint-1,9,9,9,9,9\n"
                          "Point2,short\n}\nTunnel64\n{\nPoint0,9,9,9,9,9\n}\nTunnelX\n{\n}\nnoise line\n}\n"),
              1);
    // This includes point 2: its short line counts as missing, so it repeats the 0.5 of the points
    // before it.
    for (int i = 0; i < kTunnelProfilePoints; ++i)
        EXPECT_FLOAT_EQ(kinds.kinds[1].points[i].inset, 0.5f) << i;
    // Every later kind must be a copy of kind 1. Had the block for 64 landed on some kind in this
    // range, its 9s would show up here.
    for (int kind = 2; kind < kTunnelKindCount; ++kind)
        ASSERT_TRUE(SameKind(kinds.kinds[kind], kinds.kinds[1])) << "no block changed kind " << kind;
}

// A block reopened clears its lights; refusals keep what was read before them and skip the
// copying of kinds that no block gave.
TEST(TunnelKinds, RefusedFilesKeepWhatWasReadBefore)
{
    // One complete block for kind 1, left without the file's closing brace so that each case can
    // append its own ending.
    const std::string kindOne = "Tunnels\n{\nTunnel1\n{\nPoint0,0.25,0,0,1,1\nLight1 0,0,1,1,1\n}\n";
    struct SCase {
        const char* what;
        std::string text;
        int32_t result;
        float kindOneInset; // after the read; -1: the table is untouched
    } cases[] = {
        {"whole file", kindOne + "}\n", 1, 0.25f},
        {"no header", "Tunnel\n{\n}\n", 0, -1},
        {"no opening brace", "Tunnels\nTunnel1\n", 0, -1},
        {"empty file", "", 0, -1},
        {"block without brace", kindOne + "Tunnel2\nPoint0,1,1,1,1,1\n}\n}\n", 0, 0.25f},
        {"ends inside a block", kindOne + "Tunnel1\n{\nPoint0,0.75,0,0,1,1\n", 0, 0.25f},
        {"ends before the last brace", kindOne, 0, 0.25f},
    };
    for (const SCase& c : cases) {
        CTunnelKinds kinds;
        // Marks that no text here contains. A -1 left in kind 1 means no block was stored, and a
        // -2 left in kind 2 means the copying of missing kinds did not run.
        kinds.kinds[1].points[0].inset = -1.0f;
        kinds.kinds[2].points[0].inset = -2.0f;
        EXPECT_EQ(Read(kinds, c.text), c.result) << c.what;
        EXPECT_FLOAT_EQ(kinds.kinds[1].points[0].inset, c.kindOneInset) << c.what;
        // Kind 2 has no complete block in any case, so it changes only through copying: to 0.25
        // after the whole file, while each refused file leaves the mark.
        const float kindTwo = c.result == 1 ? c.kindOneInset : -2.0f;
        EXPECT_FLOAT_EQ(kinds.kinds[2].points[0].inset, kindTwo) << c.what << ": copies only after a whole file";
    }

    CTunnelKinds kinds;
    // The second block for kind 1 is empty, so the light from the first would still be present if
    // blocks were merged.
    ASSERT_EQ(Read(kinds, kindOne + "Tunnel1\n{\n}\n}\n"), 1);
    EXPECT_EQ(kinds.kinds[1].light1.present, 0) << "reopening a block clears its lights";
}

// The result is ignored, since damaged text may be refused or may still read; the test only asks
// that the reader returns. The sample uses both lights and two blocks, so the damage can hit every
// kind of line.
TEST(TunnelKinds, DamagedFilesNeverCrashTheReader)
{
    const std::string sample =
        "Tunnels\n{\nTunnel0\n{\nPoint0,0,0,0,1,1\nPoint5,0.3,0.8,1,0.6,1\n"
        "Light1 0,0,1,0.8,0.5\nLight2 0,0,0.2,0.2,0.9\n}\nTunnel3\n{\nPoint2,0.1,0.4,0.5,0.9,0.7\n}\n}\n";
    testsupport::FuzzReader({testsupport::Bytes(sample.begin(), sample.end())}, 3000,
                            [](const uint8_t* data, size_t size) {
                                CTunnelKinds kinds;
                                // Built from pointer and length because the bytes may contain
                                // zeros, which would cut a plain C string short.
                                Read(kinds, std::string(reinterpret_cast<const char*>(data), size));
                            });
}

TEST(TunnelKinds, TheSampleDescriptionReadsWhole)
{
    // The file system is shared with other tests, so it is reset before mounting the data
    // directory and again at the end.
    FileSystem().Reset();
    FileSystem().MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
    CTunnelKinds kinds;
    EXPECT_EQ(kinds.ReadFile("Terrains\\Tunnels.atd", kScale), 1);
    EXPECT_EQ(kinds.kinds[0].light1.present, 1);
    EXPECT_GT(kinds.kinds[0].points[5].height, kinds.kinds[0].points[0].height);
    // With the same directory mounted, a missing file gives the result 0, just as a refused one
    // does.
    EXPECT_EQ(kinds.ReadFile("Terrains\\NoSuchFile.atd", kScale), 0);
    FileSystem().Reset();
}

} // namespace
