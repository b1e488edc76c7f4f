/*
 * Checks the module builder both by the modules it makes and by the sources it turns down. The
 * fixture reads a module made from guest_calls.c, validates and loads it into a guest machine, and
 * binds two host functions as its built-ins 3 and 7. Its tests then inspect the image's tables or
 * call states, commands and events, passing the address of the variable block as the first
 * argument. The other tests write small C sources into the build folder, run the builder through
 * the shell, and judge it by exit status, messages and output file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/x86/guest_machine.h"
#include "script/modules/script_image.h"
#include "script/modules/script_image_check.h"
#include "support/guest_module.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kBuilder = std::string(TORVANE_BUILD_DIR) + "/tools/module_builder/module_builder";

// A file that cannot be opened gives an empty vector, which the callers' size or text checks then
// catch.
Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The module part of a file written with a plain header carrying only a key.
bool ReadModule(const Bytes& file, CScriptImage& image)
{
    // The header is 4 leading bytes and a 16-byte key, so the module starts at offset 20. The size
    // test comes first, so the byte reads and the subtraction below stay in range.
    if (file.size() < 20 || file[0] != 0xFF || file[1] != 0xA1 || file[2] != 0xD0 || file[3] != 0x20)
        return false;
    return testsupport::ReadImageBytes(file.data() + 20, file.size() - 20, image);
}

// Host side of built-in 3. The two words are weighted differently, so swapped arguments would
// show: (200, 4) gives 240, while (4, 200) would give 2004.
uint32_t AddTimesTen(CGuestCallFrame& frame, void*) { return frame.Word(0) + frame.Word(1) * 10; }

// What RunNested needs to call back into the guest, and the greatest call depth it has seen. The
// machine is borrowed from the fixture.
struct Nested {
    CGuestMachine* machine;
    uint32_t entry;
    uint32_t vars;
    int deepest = 0;
};

// Built-in 7: runs event 1 again one level lower, down to 0.
uint32_t RunNested(CGuestCallFrame& frame, void* context)
{
    auto& n = *static_cast<Nested*>(context);
    // Recorded before the return for 0, so that the innermost level counts too.
    n.deepest = std::max(n.deepest, n.machine->Depth());
    if (frame.Word(0) == 0)
        return 0;
    uint32_t result = 0;
    n.machine->Call(n.entry, std::vector<uint32_t>{n.vars, frame.Word(0) - 1}, result);
    return result;
}

// Loads a fresh machine for each test. The order in SetUp matters: the image must be read and
// valid before loading, and `nested` needs both the loaded event entry and the address of the
// variables. Faults are collected in `errors` for the tests to look at.
struct BuiltModule : ::testing::Test {
    void SetUp() override
    {
        const Bytes file = ReadAll(fs::path(TORVANE_BUILD_DIR) / "tests/modules/guest_calls.qso");
        ASSERT_TRUE(ReadModule(file, image));
        ASSERT_EQ(ValidateScriptImage(image), EScriptImageFault::eNone);
        machine.SetErrorCallback([this](const SGuestError& e) { errors.push_back(e); });
        module = testsupport::LoadGuestModule(machine, image);
        vars = machine.Allocate(EGuestBlockKind::eVariables, uint32_t(image.m_variableSize));
        // Offset 4 is `word1` of the script's variables, which state 0 and command 0 read; 200 is
        // the value the tests expect back.
        machine.WriteWord(vars.address + 4, 200);
        nested = Nested{&machine, module.events.at(1), vars.address};
        // The last argument agrees with the number of words each function reads: two for
        // AddTimesTen, one for RunNested.
        machine.SetBuiltin(3, &AddTimesTen, nullptr, 2);
        machine.SetBuiltin(7, &RunNested, &nested, 1);
    }
    // Reads a variable by word index, not byte offset: Var(0) is `state` and Var(2) is `result`,
    // at offset 8.
    uint32_t Var(int word)
    {
        uint32_t v = 0;
        machine.ReadWord(vars.address + 4 * word, v);
        return v;
    }

    CScriptImage image;
    CGuestMachine machine{SGuestMachineConfig{.workBudget = 20'000'000}}; // the endless event ends sooner
    testsupport::SGuestModule module;
    SGuestBlock vars;
    Nested nested{};
    std::vector<SGuestError> errors;
};

TEST_F(BuiltModule, TablesFollowTheSymbolNames)
{
    // Five 4-byte ints in the script's struct.
    EXPECT_EQ(image.m_variableSize, 20);
    EXPECT_EQ(image.m_states.size(), 2u);
    ASSERT_EQ(image.m_commands.size(), 7u);
    // The highest event number sets the table's length: events 1 and 4 to 7 exist, so there are 8
    // entries, and the numbers left out hold 0.
    ASSERT_EQ(image.m_events.size(), 8u);
    for (uint32_t e : {0u, 2u, 3u})
        EXPECT_EQ(image.m_events[e], 0u) << "event " << e << " has no code";
    EXPECT_EQ(image.m_nativeCalls.size(), 2u);
    EXPECT_FALSE(image.m_relocations.empty());

    // Command 2's option row: two values, the variable "level" (offset 16), display 5, flags 4;
    // its texts are data-block offsets.
    const uint8_t* row = image.m_data.m_data + image.m_commands[2].descriptor;
    // Copies the word out with memcpy, since a row inside a byte block need not be aligned. After
    // the four leading words come three for each option: value, text, hint. The second option,
    // `hard`, therefore starts at word 7 and has its text at word 8.
    auto word = [&](int i) {
        uint32_t w;
        std::memcpy(&w, row + 4 * i, 4);
        return w;
    };
    EXPECT_EQ(word(0), 2u);
    EXPECT_EQ(word(1), 16u);
    EXPECT_EQ(word(2), 5u);
    EXPECT_EQ(word(3), 4u);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.m_data.m_data + word(8)), "translateHard");
    uint32_t hardData = 0;
    // Word 7 is itself an offset, to the script's constant `hard`, so a second read is needed to
    // get the 2.
    std::memcpy(&hardData, image.m_data.m_data + word(7), 4);
    EXPECT_EQ(hardData, 2u);
    // Commands without a row get one without values.
    const uint8_t* empty = image.m_data.m_data + image.m_commands[0].descriptor;
    // Bytes 0 and 4 are the low bytes of the first two words; their OR is 0 only if both are.
    EXPECT_EQ(empty[0] | empty[4], 0);
}

TEST_F(BuiltModule, StateCallsAHostBuiltinAndStoresTheResult)
{
    uint32_t wait = 0;
    ASSERT_TRUE(machine.Call(module.states[0], std::vector<uint32_t>{vars.address}, wait));
    EXPECT_EQ(wait, 2u);
    // State 0 calls AddTimesTen with `word1` and 4, giving 200 + 4 * 10.
    EXPECT_EQ(Var(2), 200u + 40);
    EXPECT_EQ(Var(0), 1u) << "the state moved itself on";
    // State 1 returns its incremented step counter, so a wait of 2 after the second call shows
    // that the variables last from one call to the next.
    ASSERT_TRUE(machine.Call(module.states[1], std::vector<uint32_t>{vars.address}, wait));
    ASSERT_TRUE(machine.Call(module.states[1], std::vector<uint32_t>{vars.address}, wait));
    EXPECT_EQ(wait, 2u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(BuiltModule, CommandsTakeZeroToSixArguments)
{
    const std::vector<uint32_t> args = {5, 1, 4, 2, 8, 7};
    for (size_t n = 0; n <= 6; ++n) {
        std::vector<uint32_t> words = {vars.address};
        uint32_t expected = n == 0 ? 200 : 0;
        for (size_t i = 0; i < n; ++i) {
            words.push_back(args[i]);
            // The same fold as in the script. For three arguments 5, 1, 4 it goes 5, then 5 * 3 +
            // 1 = 16, then 16 * 3 + 4 = 52. Command 0 has nothing to fold and returns `word1`,
            // hence the 200.
            expected = expected * 3 + args[i];
        }
        uint32_t result = 0;
        ASSERT_TRUE(machine.Call(module.commands[n], words, result)) << n;
        EXPECT_EQ(result, expected) << n << " arguments";
    }
}

TEST_F(BuiltModule, EventsNestThreeDeepThroughABuiltin)
{
    uint32_t result = 0;
    // Event 1 passes its depth to RunNested, which calls event 1 with one less. Starting at 3, the
    // built-in sees 3, 2, 1 and 0, and the results come back as 1, 2, 3 and 4.
    ASSERT_TRUE(machine.Call(module.events[1], std::vector<uint32_t>{vars.address, 3}, result));
    EXPECT_EQ(result, 4u) << "each of the four levels adds one";
    EXPECT_EQ(nested.deepest, 4);
    // Each nested call must have been unwound once the outermost returns.
    EXPECT_EQ(machine.Depth(), 0);
}

TEST_F(BuiltModule, FaultingEventsEndWithAReportAndTheModuleGoesOn)
{
    // In order: a read from an unmapped address, an invalid opcode, a jump into data, and a loop
    // without end.
    const struct {
        int event;
        EGuestFault fault;
    } cases[] = {{4, EGuestFault::eReadUnmapped},
                 {5, EGuestFault::eInvalidInstruction},
                 {6, EGuestFault::eFetchProtected},
                 {7, EGuestFault::eBudgetExceeded}};
    for (const auto& c : cases) {
        // Cleared for each case, so that the count of one below belongs to this event alone.
        errors.clear();
        uint32_t result = 1;
        EXPECT_FALSE(machine.Call(module.events[c.event], std::vector<uint32_t>{vars.address}, result));
        ASSERT_EQ(errors.size(), 1u) << c.event;
        EXPECT_EQ(errors[0].fault, c.fault) << "event " << c.event;
        // All cases share one machine, so a sound command is run after each fault: 1 * 3 + 2 = 5.
        // After event 7 this also shows that a spent work budget does not carry over into the next
        // call.
        ASSERT_TRUE(machine.Call(module.commands[2], std::vector<uint32_t>{vars.address, 1, 2}, result));
        EXPECT_EQ(result, 5u);
    }
}

// Sources the builder must refuse, each with a part of the message it gives.
TEST(ModuleBuilder, RefusesWhatAModuleCannotHold)
{
    // The folder stays between runs, with each case's source and log left in it for reading after
    // a failure.
    const fs::path dir = fs::path(TORVANE_BUILD_DIR) / "tests/module_builder_refusals";
    fs::create_directories(dir);
    const struct {
        const char* name;
        const char* source;
        const char* message;
    } cases[] = {
        {"function_address",
         "#include \"script_module.h\"\nint f(void){return 1;}\n"
         "SCRIPT_ENTRY int state_0(int* v){ *(int(**)(void))v = f; return 0; }\n",
         "function addresses"},
        {"library_call",
         "#include \"script_module.h\"\nint puts(const char*);\n"
         "SCRIPT_ENTRY int state_0(int* v){ return puts(\"x\") + *v; }\n",
         "only built-ins"},
        {"pointer_in_data",
         "#include \"script_module.h\"\nconst char* names[] = {\"a\", \"b\"};\n"
         "SCRIPT_ENTRY int state_0(int* v){ return names[*v][0]; }\n",
         "only option rows"},
        {"missing_state", "#include \"script_module.h\"\nSCRIPT_ENTRY int state_1(int* v){ return *v; }\n",
         "state_0 is missing"},
        {"small_variables",
         "#include \"script_module.h\"\nSCRIPT_VARIABLES(int);\n"
         "SCRIPT_ENTRY int state_0(int* v){ return *v; }\n",
         "8 bytes"},
        {"compile_error", "this is not C\n", "compiling"},
        {"static_function_address",
         "#include \"script_module.h\"\nstatic int f(void){return 1;}\n"
         "SCRIPT_ENTRY int state_0(int* v){ *(int(**)(void))v = f; return 0; }\n",
         "the address of f is taken"},
        {"long_division",
         "#include \"script_module.h\"\n"
         "SCRIPT_ENTRY int state_0(unsigned long long* v){ return (int)(v[0] / v[1]); }\n",
         "__udivdi3, the compiler's helper for 64-bit unsigned division: a script has no C library; include "
         "\"script_helpers.h\""},
        {"builtin_past_the_table",
         "#include \"script_module.h\"\nSCRIPT_BUILTIN(2515, int, Past, (int a));\n"
         "SCRIPT_ENTRY int state_0(int* v){ return Past(*v); }\n",
         "index 2515 is outside the built-in table (0 to 2514)"},
        {"builtin_word_count",
         "#include \"script_module.h\"\nSCRIPT_BUILTIN(5, int, ScriptRandom, (int a, int b));\n"
         "SCRIPT_ENTRY int state_0(int* v){ return ScriptRandom(*v, 2); }\n",
         "built-in 5 (ScriptRandom) is declared with 2 parameter words (int a, int b), but the built-in table gives it "
         "1"},
    };
    for (const auto& c : cases) {
        const fs::path source = dir / (std::string(c.name) + ".c");
        const fs::path output = dir / (std::string(c.name) + ".qso");
        const fs::path log = dir / (std::string(c.name) + ".log");
        // The temporary stream closes at the end of this statement, so the source is fully written
        // before the builder starts.
        std::ofstream(source) << c.source;
        // An output left by an earlier run would otherwise make the check for its absence fail.
        fs::remove(output);
        // Standard output is redirected first and standard error joined to it after, so both end
        // up in the log.
        const std::string command =
            kBuilder + " " + source.string() + " -o " + output.string() + " >" + log.string() + " 2>&1";
        EXPECT_NE(std::system(command.c_str()), 0) << c.name;
        EXPECT_FALSE(fs::exists(output)) << c.name;
        const Bytes text = ReadAll(log);
        EXPECT_NE(std::string(text.begin(), text.end()).find(c.message), std::string::npos)
            << c.name << ": " << std::string(text.begin(), text.end());
    }
}

// A built-in called in tail position stays a call (a jump to a thunk would be refused).
TEST(ModuleBuilder, BuildsABuiltinCalledInTailPosition)
{
    const fs::path dir = fs::path(TORVANE_BUILD_DIR) / "tests/module_builder_refusals";
    fs::create_directories(dir);
    const fs::path source = dir / "tail_builtin.c";
    const fs::path output = dir / "tail_builtin.qso";
    // The built-in's result is returned unchanged, which puts the call in tail position; there a
    // compiler may turn a call into a jump.
    std::ofstream(source) << "#include \"script_module.h\"\nSCRIPT_BUILTIN(5, int, ScriptRandom, (int a));\n"
                             "SCRIPT_ENTRY int state_0(int* v){ return ScriptRandom(*v + 1); }\n";
    fs::remove(output);
    const std::string command = kBuilder + " " + source.string() + " -o " + output.string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::exists(output));
}

TEST(ModuleBuilder, WritesTheHeaderWithKeyValueAndName)
{
    const fs::path dir = fs::path(TORVANE_BUILD_DIR) / "tests/module_builder_header";
    fs::create_directories(dir);
    const fs::path source = dir / "tiny.c";
    std::ofstream(source) << "#include \"script_module.h\"\nSCRIPT_ENTRY int state_0(int* v){ return v[1]; }\n";
    const std::string out = (dir / "tiny.qso").string();
    // The key is given as 32 hex digits, which become 16 bytes.
    ASSERT_EQ(std::system((kBuilder + " " + source.string() + " -o " + out +
                           " --key 00112233445566778899aabbccddeeff --value 14 --name Tiny")
                              .c_str()),
              0);
    const Bytes file = ReadAll(out);
    // After the four leading bytes come the name's length and letters, the value 14 as a
    // little-endian word, and the key in the order it was typed: 4 + 5 + 4 + 16 = 29 bytes. The
    // fourth byte differs from the 0x20 that ReadModule expects for a header with only a key.
    const Bytes header = {0xFF, 0xA1, 0xD0, 0x38, 4,    'T',  'i',  'n',  'y',  14,   0,    0,    0,    0x00, 0x11,
                          0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    // Must stop the test on failure, since the comparison and the subtraction below rely on the
    // file being longer than the header.
    ASSERT_GT(file.size(), header.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + long(header.size())), header);
    CScriptImage image;
    ASSERT_TRUE(testsupport::ReadImageBytes(file.data() + header.size(), file.size() - header.size(), image));
    EXPECT_EQ(image.m_states.size(), 1u);
    EXPECT_NE(image.m_states[0], 0u) << "code starts with padding so that no entry lies at offset 0";

    // Without --key the key comes from the file name: the same name gives the same file.
    const std::string again = (dir / "again" / "tiny.qso").string();
    fs::create_directories(dir / "again");
    ASSERT_EQ(std::system((kBuilder + " " + source.string() + " -o " + out).c_str()), 0);
    ASSERT_EQ(std::system((kBuilder + " " + source.string() + " -o " + again).c_str()), 0);
    EXPECT_EQ(ReadAll(out), ReadAll(again));
}

} // namespace
