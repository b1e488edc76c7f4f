/*
 * Checks that a module image can be read from bytes, validated and written back, and that damaged
 * input is refused. ModuleBytes builds a file body, ReadStream puts a stream over it,
 * ReadScriptImage fills a CScriptImage, ValidateScriptImage judges that image, and Write turns it
 * back into bytes for comparison. Reading and validation are separate stages: the reader refuses a
 * wrong magic or version and input that ends early, while the check finds offsets, sizes and
 * indexes that do not fit an image already read. Most expected numbers come from the layout of
 * SampleModule, so a change there must be carried into the tests.
 */
#include "script/modules/script_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/io/streams/memory_stream.h"
#include "script/modules/script_image_check.h"
#include "support/fuzz.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes a module file body field by field, so that tests can also write damaged ones.
struct ModuleBytes {
    Bytes bytes;
    ModuleBytes& Word(uint32_t w)
    {
        // Low byte first: 0x00010002 becomes 02 00 01 00, whatever the byte order of the host.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(w >> (8 * i)));
        return *this;
    }
    // The builders return a reference so that calls chain. On a temporary ModuleBytes the result
    // must be copied out in the same statement, as the tests do with .bytes.
    ModuleBytes& Words(std::initializer_list<uint32_t> words)
    {
        for (uint32_t w : words)
            Word(w);
        return *this;
    }
    ModuleBytes& Raw(const std::string& s)
    {
        // Takes the string's own length, so zero bytes inside it are kept. A literal that contains
        // them must be passed with an explicit length, as SampleModule does with 12.
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
};

// A small well-formed module: 40 data bytes (an option descriptor without values at 0, its
// title item's zero word at 28 and empty text at 32), 12 code bytes, every table present.
Bytes SampleModule()
{
    // The numbers are tight on purpose for the damage cases: the call site 8 plus its 4-byte
    // operand ends exactly at 12, the end of the code. The whole file is 164 bytes.
    ModuleBytes m;
    m.Words({kScriptImageMagic, kScriptImageVersion, 16});
    m.Word(40).Words({0, 0, 0, 0, 28, 32, 32, 0, 0, 0});         // descriptor, title item, word, text
    m.Word(1).Word(4);                                           // relocations
    m.Word(1).Words({8, 3});                                     // native calls
    m.Word(2).Words({0, 2});                                     // states
    m.Word(2).Words({0, 0, 0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC}); // command 0: none, reserved kept
    m.Words({1, 0, 1, 2, 3});                                    // command 1 at code 1
    m.Word(3).Words({0, 5, 0});                                  // events
    m.Word(12).Raw(std::string("\x90\xC3\xC3\xC3\xA1\0\0\0\0\xE8\0\0", 12));
    return m.bytes;
}

// A read stream over the first `size` bytes of a copy of `bytes`.
struct ReadStream {
    // The members are initialized in the order they are declared, so copy must stay before block,
    // and block and length before stream, which is given their addresses. size must not exceed
    // bytes.size().
    ReadStream(const Bytes& bytes, size_t size)
        : copy(bytes.begin(), bytes.begin() + long(size)), block(copy.data()), length(int(size)),
          stream(&block, &length, kStreamRead)
    {
    }
    explicit ReadStream(const Bytes& bytes) : ReadStream(bytes, bytes.size()) {}
    Bytes copy;
    void* block;
    int length;
    CMemoryStream stream;
};

Bytes Write(const CScriptImage& image)
{
    void* block = nullptr;
    int length = 0;
    {
        // The inner scope ends the stream's life before block and length are used, so whatever it
        // does on destruction is already done.
        CMemoryStream out(&block, &length, kStreamWrite);
        EXPECT_EQ(image.WriteScriptImage(out), 1);
        EXPECT_TRUE(out.IsGood());
    }
    Bytes bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    // The memory the stream produced belongs to the caller, which frees it with std::free once the
    // bytes are copied.
    std::free(block);
    return bytes;
}

TEST(ScriptImage, ReadsTheLayoutAndWritesTheSameBytes)
{
    const Bytes file = SampleModule();
    ReadStream in(file);
    CScriptImage image;
    ASSERT_EQ(image.ReadScriptImage(in.stream), 1);
    // The reader must consume the file exactly, with nothing left after the code.
    EXPECT_EQ(in.stream.GetPosition(), int(file.size()));
    EXPECT_EQ(image.m_variableSize, 16);
    EXPECT_EQ(image.m_data.m_count, 40);
    ASSERT_EQ(image.m_nativeCalls.size(), 1u);
    EXPECT_EQ(image.m_nativeCalls[0].site, 8u);
    EXPECT_EQ(image.m_nativeCalls[0].index, 3u);
    EXPECT_EQ(image.m_states, (std::vector<uint32_t>{0, 2}));
    ASSERT_EQ(image.m_commands.size(), 2u);
    // Command 0 has no code, yet its three reserved words must survive, or the written bytes would
    // differ from the file.
    EXPECT_EQ(image.m_commands[0].reserved[1], 0xBBBBBBBBu);
    EXPECT_EQ(image.m_commands[1].code, 1u);
    EXPECT_EQ(image.m_events, (std::vector<uint32_t>{0, 5, 0}));
    EXPECT_EQ(image.m_code.m_count, 12);
    EXPECT_EQ(image.m_code.m_data[1], 0xC3);
    EXPECT_EQ(ValidateScriptImage(image), EScriptImageFault::eNone);
    EXPECT_EQ(Write(image), file);

    CScriptImage copy;
    copy.CopyImage(image);
    EXPECT_EQ(Write(copy), file);
}

TEST(ScriptImage, EmptyTablesTakeOnlyTheirCount)
{
    // Code but no data, relocations, calls, states, commands or events: each count is followed
    // directly by the next.
    const Bytes file =
        ModuleBytes{}.Words({kScriptImageMagic, kScriptImageVersion, 8, 0, 0, 0, 0, 0, 0, 2}).Raw("\x90\xC3").bytes;
    ReadStream in(file);
    CScriptImage image;
    ASSERT_EQ(image.ReadScriptImage(in.stream), 1);
    EXPECT_EQ(image.m_data.m_count, 0);
    EXPECT_TRUE(image.m_states.empty() && image.m_commands.empty() && image.m_events.empty());
    EXPECT_EQ(image.m_code.m_count, 2);
    EXPECT_EQ(ValidateScriptImage(image), EScriptImageFault::eNone);
    EXPECT_EQ(Write(image), file);
}

TEST(ScriptImage, WrongMagicOrVersionStopsReadingAtOnce)
{
    // A wrong magic stops the reader after 4 bytes, before the version; a wrong version stops it
    // after 8.
    struct Case {
        uint32_t magic, version;
        size_t bytesRead;
    };
    for (const Case& c : {Case{0x004F5352, kScriptImageVersion, 4}, Case{kScriptImageMagic, 0x00010001, 8},
                          Case{kScriptImageMagic, 0x00020000, 8}}) {
        Bytes file = SampleModule();
        std::memcpy(&file[0], &c.magic, 4);
        std::memcpy(&file[4], &c.version, 4);
        ReadStream in(file);
        CScriptImage image;
        // A marker value unlike the 16 in the file, so that an early write to the image would
        // show.
        image.m_variableSize = 77;
        EXPECT_EQ(image.ReadScriptImage(in.stream), 0);
        EXPECT_EQ(in.stream.GetPosition(), int(c.bytesRead));
        EXPECT_EQ(image.m_variableSize, 77) << "the image is left as it was";
    }
}

TEST(ScriptImage, AFileThatEndsEarlyIsRefusedAtEveryCut)
{
    const Bytes file = SampleModule();
    // Starts at 8 so that magic and version are whole and the refusal comes from the missing
    // bytes; the last cut lacks just one byte.
    for (size_t cut = 8; cut < file.size(); ++cut) {
        ReadStream in(file, cut);
        CScriptImage image;
        EXPECT_EQ(image.ReadScriptImage(in.stream), 0) << cut;
        EXPECT_EQ(image.m_code.m_count, 0) << cut;
        // A cut inside the code comes after the states in the file, so this shows that tables
        // already passed are not left behind in the image.
        EXPECT_TRUE(image.m_states.empty()) << cut;
    }
}

TEST(ScriptImage, HugeCountsCostNoMoreThanTheBytesPresent)
{
    // As signed 32-bit numbers the first size is positive and the second is -16; only 8 bytes
    // follow either one.
    for (uint32_t size : {0x7FFFFFF0u, 0xFFFFFFF0u}) {
        const Bytes data = ModuleBytes{}.Words({kScriptImageMagic, kScriptImageVersion, 8, size, 1, 2}).bytes;
        ReadStream in(data);
        CScriptImage image;
        EXPECT_EQ(image.ReadScriptImage(in.stream), 0);
    }
    // 0x40000000 entries of 4 bytes make 2^32 bytes, which is 0 in 32-bit arithmetic, so a wrapped
    // size would look harmless.
    const Bytes relocations = ModuleBytes{}.Words({kScriptImageMagic, kScriptImageVersion, 8, 0, 0x40000000, 1}).bytes;
    ReadStream in(relocations);
    CScriptImage image;
    EXPECT_EQ(image.ReadScriptImage(in.stream), 0);
    EXPECT_TRUE(image.m_relocations.empty());
}

struct DamageCase {
    const char* name;
    std::function<void(CScriptImage&)> damage;
    EScriptImageFault fault;
};

TEST(ScriptImageCheck, RefusesEveryBrokenInvariant)
{
    // Worked from the sample: relocation 9 needs bytes 9 to 12 of 12-byte code, and 0xFFFFFFFE + 4
    // wraps to 2. A descriptor takes 16 bytes plus 12 per item, title included, so at 16 it ends
    // at 44 of 40 data bytes, and with two values at 0 it ends at 52. Variable 13 ends at 17 of
    // 16. The writes of single bytes change the low byte of a little-endian word.
    const std::vector<DamageCase> cases = {
        {"variable size 4", [](CScriptImage& i) { i.m_variableSize = 4; }, EScriptImageFault::eVariableSize},
        {"negative variable size", [](CScriptImage& i) { i.m_variableSize = -8; }, EScriptImageFault::eVariableSize},
        {"variable block too large", [](CScriptImage& i) { i.m_variableSize = INT32_MAX; },
         EScriptImageFault::eVariableSize},
        {"relocation runs past the code", [](CScriptImage& i) { i.m_relocations[0] = 9; },
         EScriptImageFault::eRelocation},
        {"relocation wraps", [](CScriptImage& i) { i.m_relocations[0] = 0xFFFFFFFE; }, EScriptImageFault::eRelocation},
        {"call site past the code", [](CScriptImage& i) { i.m_nativeCalls[0].site = 12; },
         EScriptImageFault::eCallSite},
        {"call site wraps", [](CScriptImage& i) { i.m_nativeCalls[0].site = 0xFFFFFFFD; },
         EScriptImageFault::eCallSite},
        {"built-in index 2515", [](CScriptImage& i) { i.m_nativeCalls[0].index = 2515; },
         EScriptImageFault::eBuiltinIndex},
        {"state past the code", [](CScriptImage& i) { i.m_states[1] = 12; }, EScriptImageFault::eState},
        {"event past the code", [](CScriptImage& i) { i.m_events[1] = 0x80000000; }, EScriptImageFault::eEvent},
        {"command past the code", [](CScriptImage& i) { i.m_commands[1].code = 12; }, EScriptImageFault::eCommand},
        {"descriptor past the data", [](CScriptImage& i) { i.m_commands[1].descriptor = 16; },
         EScriptImageFault::eDescriptor},
        {"descriptor wraps", [](CScriptImage& i) { i.m_commands[1].descriptor = 0xFFFFFFFC; },
         EScriptImageFault::eDescriptor},
        {"value count past the data", [](CScriptImage& i) { i.m_data.m_data[0] = 2; }, EScriptImageFault::eDescriptor},
        {"huge value count", [](CScriptImage& i) { std::memset(i.m_data.m_data, 0xFF, 4); },
         EScriptImageFault::eDescriptor},
        {"row variable past the variable block", [](CScriptImage& i) { i.m_data.m_data[4] = 13; },
         EScriptImageFault::eDescriptor},
        {"item word past the data", [](CScriptImage& i) { i.m_data.m_data[16] = 37; }, EScriptImageFault::eDescriptor},
        {"text without an end", [](CScriptImage& i) { std::memset(i.m_data.m_data + 32, 'x', 8); },
         EScriptImageFault::eDescriptor},
    };
    const Bytes file = SampleModule();
    for (const DamageCase& c : cases) {
        // Each case reads the sample afresh, so its damage stands alone and the reported fault can
        // only come from it.
        ReadStream in(file);
        CScriptImage image;
        ASSERT_EQ(image.ReadScriptImage(in.stream), 1);
        c.damage(image);
        EXPECT_EQ(ValidateScriptImage(image), c.fault) << c.name;
    }
    // Entries of offset 0 and commands without code need nothing further.
    ReadStream in(file);
    CScriptImage image;
    ASSERT_EQ(image.ReadScriptImage(in.stream), 1);
    // This offset would be refused on a command that has code, as the wrapping descriptor case
    // shows; command 0 has code 0.
    image.m_commands[0].descriptor = 0xFFFFFFFF;
    image.m_events = {0, 0};
    EXPECT_EQ(ValidateScriptImage(image), EScriptImageFault::eNone);
    // The second argument is a count, not the highest index: a table of 3 holds 0 to 2, so the
    // sample's index 3 is refused.
    EXPECT_EQ(ValidateScriptImage(image, 3), EScriptImageFault::eBuiltinIndex) << "a smaller table";
}

TEST(ScriptImageFuzz, ReaderAndCheckSurviveDamagedFiles)
{
    const Bytes empty = ModuleBytes{}.Words({kScriptImageMagic, kScriptImageVersion, 8, 0, 0, 0, 0, 0, 0, 0}).bytes;
    // Two seeds let the damage start from filled tables and from bare counts.
    testsupport::FuzzReader({SampleModule(), empty}, 20000, [](const uint8_t* data, size_t size) {
        ReadStream in(Bytes(data, data + size));
        CScriptImage image;
        if (image.ReadScriptImage(in.stream)) {
            // The verdict is ignored because damaged bytes may still form a sound image; what
            // matters is that the check copes with whatever the reader accepted.
            ValidateScriptImage(image);
            // Runs even when the check found a fault, and the expectations inside Write still
            // apply: an image that was read must also be writable.
            Write(image);
        }
    });
}

} // namespace
