/*
 * Feeds generated bytes to the console, both as a typed line and as a console file, to find input
 * that crashes or hangs it; no results are compared.
 */
#include "console_fixture.h"

#include "support/fuzz.h"

namespace consoletest {
namespace {

testsupport::Bytes B(const std::string& s) { return testsupport::Bytes(s.begin(), s.end()); }

TEST_F(ConsoleTest, FuzzedLinesAndFilesAreRunSafely)
{
    uint32_t word = 0;
    CConsoleEntry().MakeDwordVariable(&word, "Flag").SetBitMask(2).Register(console);
    // The file runs itself, so the seed "@f.con" also reaches the nesting limit.
    files["f.con"] = "X 1\n@f.con\n";
    const std::vector<testsupport::Bytes> seeds = {
        B("  GameRate(25)  "), B("X = 0x7fffffff"), B("Graph.Fog.a 1.5e-3"), B("Say(\"a;b\")"),
        B("+5 10 3: Mark A"),  B("++1,,2:X 3"),     B("Console.Help G*?a*"), B("Console.List 0 ,9"),
        B("Console.Delete 1"), B("@f.con"),         B("Flag = 1"),           B("12345"),
    };
    testsupport::FuzzReader(seeds, 4000, [&](const uint8_t* data, size_t size) {
        const std::string line(reinterpret_cast<const char*>(data), size);
        // c_str() makes the typed line end at the first zero byte, while the map entry below keeps
        // all the bytes.
        console.ExecuteLine(line.c_str(), 1);
        // The same bytes as a console file, line breaks and all.
        files["fuzz.con"] = line;
        console.ExecuteLine("@fuzz.con", 0);
        console.RunScheduled();
    });
}

} // namespace
} // namespace consoletest
