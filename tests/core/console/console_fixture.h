/*
 * Gives each console test a fresh console whose effects can be read back. SetUp sends printed text
 * to output, serves files from the map and registers the entries; Run then executes one line and
 * hands back what it printed. The command handlers capture nothing, so they report through the
 * global g_recorded, while the variables X and Graph.Fog.a write straight to members of the
 * fixture.
 */
#pragma once
// A console with recorded output, a few entries of the kinds the game registers, and console
// files served from memory.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/console/console.h"
#include "core/text/ref_string.h"
#include "support/owned_stream.h"

namespace consoletest {

// Values the handlers below write; reset by each fixture.
struct SRecorded {
    uint32_t gameRate = 0;
    int32_t graphRate = 0;
    int quits = 0;
    std::string lastText;
    std::string ran; // names of the runs of "Mark", one letter per run, with the tick: "A@105 "
};
inline SRecorded g_recorded;
// Lets the handler of "Mark", which captures nothing, ask for the tick. It is set from SetUp to
// TearDown, so "Mark" must not run outside that time.
inline CConsole* g_console = nullptr;

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_recorded = {};
        g_console = &console;
        // Text is appended, because one line can print several messages, for example when it runs
        // a file.
        console.SetOutput([this](const char16_t* text) {
            CRefString narrow;
            CRefWString(text).ToNarrow(narrow);
            output += narrow.GetText();
        });
        console.SetFileOpener([this](const char* name) -> std::unique_ptr<CStream> {
            auto it = files.find(name);
            // Names must match the map key exactly, case included. A null stream tells the console
            // that the file cannot be opened.
            if (it == files.end())
                return nullptr;
            return testsupport::MakeOwnedStream(it->second, kStreamRead | kStreamText);
        });
        // A refused registration returns 0, and the assertion then ends the setup.
        ASSERT_EQ(CConsoleEntry()
                      .MakeCommandDword([](uint32_t v) { g_recorded.gameRate = v; }, "GameRate")
                      .SetRange(1, 160)
                      .Register(console),
                  1);
        ASSERT_EQ(CConsoleEntry()
                      .MakeIntCommandInt(
                          [](int32_t v) {
                              g_recorded.graphRate = v;
                              return 1;
                          },
                          "GraphRate")
                      .SetRange(1, 160)
                      .Register(console),
                  1);
        ASSERT_EQ(CConsoleEntry().MakeCommand([] { ++g_recorded.quits; }, "Quit").Register(console), 1);
        ASSERT_EQ(CConsoleEntry().MakeIntVariable(&intValue, "X").Register(console), 1);
        // The name is a format: with 'a' it becomes Graph.Fog.a.
        ASSERT_EQ(
            CConsoleEntry().MakeFloatVariable(&floatValue, "Graph.Fog.%c", 'a').SetRangeFloat(0, 1).Register(console),
            1);
        ASSERT_EQ(
            CConsoleEntry().MakeCommandString([](const char* t) { g_recorded.lastText = t; }, "Say").Register(console),
            1);
        ASSERT_EQ(CConsoleEntry()
                      .MakeCommandString(
                          [](const char* t) {
                              g_recorded.ran += t;
                              g_recorded.ran += "@" + std::to_string(g_console->GetTick()) + " ";
                          },
                          "Mark")
                      .Register(console),
                  1);
    }
    void TearDown() override { g_console = nullptr; }

    // Runs a line and returns what it printed.
    std::string Run(const char* line, int* result = nullptr)
    {
        // Cleared first, so that the returned text belongs to this line alone.
        output.clear();
        int r = console.ExecuteLine(line, 0);
        if (result != nullptr)
            *result = r;
        return output;
    }

    CConsole console;
    std::string output;
    std::map<std::string, std::string> files;
    int32_t intValue = 5;
    float floatValue = 0.25f;
};

} // namespace consoletest
