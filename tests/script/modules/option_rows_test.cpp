// Option rows of a module linked in a real script machine: rows whose descriptors break the data
// or variable block count as no row while the module and its other rows stay usable, rows
// without values, empty command entries, and a fuzz test of damaged descriptors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text/ref_string.h"
#include "script/modules/script_image_check.h"
#include "script/modules/script_module.h"
#include "script/script_instance.h"
#include "support/fuzz.h"
#include "tests/script/script_runtime_fakes.h"

namespace option_rows_test {
namespace {

using namespace scripttest;

// A data block put together word by word, with texts.
class CDataBlock {
public:
    uint32_t Word(uint32_t value)
    {
        const uint32_t at = Size();
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
        return at;
    }
    uint32_t Text(const std::string& text)
    {
        const uint32_t at = Size();
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return at;
    }
    void Put(uint32_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }
    uint32_t Size() const { return uint32_t(bytes.size()); }
    std::vector<uint8_t> bytes;
};

struct SItemSpec {
    int32_t data;
    const char* text;
    const char* hint;
};

// Appends a descriptor with the values and the title; its offset.
uint32_t AddDescriptor(CDataBlock& d, uint32_t position, const std::vector<SItemSpec>& values, const SItemSpec& title,
                       uint32_t display = 0, uint32_t flags = 0)
{
    std::vector<uint32_t> items;
    std::vector<SItemSpec> all = values;
    all.push_back(title);
    for (const SItemSpec& item : all) {
        items.push_back(d.Word(uint32_t(item.data)));
        items.push_back(d.Text(item.text));
        items.push_back(d.Text(item.hint));
    }
    const uint32_t at = d.Word(uint32_t(values.size()));
    d.Word(position);
    d.Word(display);
    d.Word(flags);
    for (uint32_t word : items)
        d.Word(word);
    return at;
}

// An image of tiny code whose command rows 1.. have code and the given descriptor offsets.
void MakeImage(CScriptImage& image, const std::vector<uint8_t>& data, const std::vector<uint32_t>& descriptors)
{
    const uint8_t code[] = {0xB8, 0x07, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00};
    image.m_code.SetSize(sizeof code);
    std::memcpy(image.m_code.m_data, code, sizeof code);
    image.m_data.SetSize(int32_t(data.size()));
    if (!data.empty())
        std::memcpy(image.m_data.m_data, data.data(), data.size());
    image.m_states = {0};
    image.m_events = {0};
    image.m_commands = {SScriptCommandEntry{}};
    for (uint32_t descriptor : descriptors)
        image.m_commands.push_back(SScriptCommandEntry{5, descriptor, {}});
    image.m_variableSize = 16;
}

std::u16string Text(const CRefWString& text) { return std::u16string(text.View()); }

// What a row that does not exist answers, through every accessor.
void ExpectNoRow(const CScriptModule& module, const CScriptInstance& instance, int32_t row)
{
    CRefWString text(u"x");
    EXPECT_FALSE(module.HasOptionRow(row)) << row;
    EXPECT_EQ(module.GetOptionValue(row, instance), -1) << row;
    module.GetOptionValueText2(row, instance, &text);
    EXPECT_EQ(Text(text), u"") << row;
    module.GetOptionValueHint(row, instance, &text);
    EXPECT_EQ(Text(text), u"") << row;
    EXPECT_EQ(module.GetOptionValueData(row, instance), -1) << row;
    EXPECT_TRUE(module.GetOptionValueText(row, 0, &text)) << row;
    EXPECT_EQ(Text(text), u"") << row;
    EXPECT_TRUE(module.GetOptionHintAt(row, 0, &text)) << row;
    EXPECT_EQ(module.GetOptionDataAt(row, 0), -1) << row;
    module.GetOptionCaption(row, &text);
    EXPECT_EQ(Text(text), u"") << row;
    module.GetOptionTitleHint(row, &text);
    EXPECT_EQ(Text(text), u"") << row;
    EXPECT_EQ(module.GetOptionTitleData(row), -1) << row;
    EXPECT_EQ(module.GetOptionDisplayWord(row), 0u) << row;
    EXPECT_EQ(module.GetOptionFlagWord(row), 0u) << row;
    EXPECT_EQ(module.GetOptionFlag4(row), 0u) << row;
}

struct OptionRows : ::testing::Test {
    // Links the image in the test machine (null when it is refused).
    CScriptModule* Link(const CScriptImage& image)
    {
        auto* module = new CScriptModule;
        module->Image().CopyImage(image);
        if (module->LinkImage(script.machine) != 1) {
            module->Release();
            return nullptr;
        }
        return module;
    }
    SScriptMachine script;
};

// Each kind of damage to one row's descriptor: the module still links and runs, that row
// counts as no row, and a sound row of the same module answers as before.
TEST_F(OptionRows, ABadRowCountsAsNoRowAndLeavesTheOthers)
{
    const struct {
        const char* name;
        void (*damage)(CDataBlock& d, uint32_t& descriptor);
    } cases[] = {
        {"descriptor past the data", [](CDataBlock& d, uint32_t& at) { at = d.Size() - 8; }},
        {"descriptor wraps", [](CDataBlock&, uint32_t& at) { at = 0xFFFFFFFC; }},
        {"value count past the data", [](CDataBlock& d, uint32_t& at) { d.Put(at, 40); }},
        {"huge value count", [](CDataBlock& d, uint32_t& at) { d.Put(at, 0xFFFFFFFF); }},
        {"variable past the variable block", [](CDataBlock& d, uint32_t& at) { d.Put(at + 4, 16); }},
        {"variable position wraps", [](CDataBlock& d, uint32_t& at) { d.Put(at + 4, 0xFFFFFFFE); }},
        {"item word past the data", [](CDataBlock& d, uint32_t& at) { d.Put(at + 16, d.Size() - 2); }},
        {"title text past the data", [](CDataBlock& d, uint32_t& at) { d.Put(at + 16 + 12 + 4, d.Size()); }},
        {"hint without an end",
         [](CDataBlock& d, uint32_t& at) {
             d.Put(at + 16 + 8, d.Size() - 1);
             d.bytes.back() = 'x';
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDataBlock d;
        const uint32_t good =
            AddDescriptor(d, 8, {{70, "Near", "NearHint"}, {71, "Far", "FarHint"}}, {79, "Move", "MoveHint"}, 42, 7);
        uint32_t bad = AddDescriptor(d, 4, {{1, "A", "AHint"}}, {2, "Title", "TitleHint"}, 9, 4);
        d.Word(0); // a last word the damage may point into
        c.damage(d, bad);
        CScriptImage image;
        MakeImage(image, d.bytes, {good, bad});
        EXPECT_EQ(ValidateScriptImage(image), EScriptImageFault::eDescriptor) << "the full check still sees it";
        CScriptModule* module = Link(image);
        ASSERT_NE(module, nullptr) << "the module links";
        CScriptInstance* instance = CreateScriptInstance(module, nullptr);
        ASSERT_NE(instance, nullptr);
        instance->SetVariableWord(1, 0);
        instance->SetVariableWord(2, 1);

        ExpectNoRow(*module, *instance, 2);
        EXPECT_TRUE(module->HasOptionRow(1));
        CRefWString text;
        module->GetOptionValueText2(1, *instance, &text);
        EXPECT_EQ(Text(text), u"Far");
        EXPECT_EQ(module->GetOptionValueData(1, *instance), 71);
        module->GetOptionCaption(1, &text);
        EXPECT_EQ(Text(text), u"Move");
        EXPECT_EQ(module->GetOptionDisplayWord(1), 42u);
        EXPECT_EQ(module->GetOptionFlag4(1), 4u);
        uint32_t result = 0;
        EXPECT_TRUE(script.machine.Call(module->GetStateEntry(0), std::vector<uint32_t>{0}, result));
        EXPECT_EQ(result, 7u);
        DestroyScriptInstance(instance);
        module->Release();
    }
}

TEST_F(OptionRows, RowsWithoutValuesAndEmptyEntries)
{
    CDataBlock d;
    const uint32_t plain = AddDescriptor(d, 0, {}, {5, "Stop", "StopHint"});
    const uint32_t three = AddDescriptor(d, 12, {{0, "A", "a"}, {1, "B", "b"}, {2, "C", "c"}}, {9, "T", "t"});
    CScriptImage image;
    MakeImage(image, d.bytes, {plain, three});
    image.m_commands.push_back(SScriptCommandEntry{0, 0xFFFFFFF0, {}}); // row 3: no code, never read
    CScriptModule* module = Link(image);
    ASSERT_NE(module, nullptr);
    CScriptInstance* instance = CreateScriptInstance(module, nullptr);
    ASSERT_NE(instance, nullptr);
    CRefWString text, caption;

    // A row without values: its title item is value 0.
    EXPECT_EQ(module->GetOptionValue(1, *instance), 0);
    EXPECT_TRUE(module->GetOptionValueText(1, 0, &text));
    module->GetOptionCaption(1, &caption);
    EXPECT_EQ(Text(text), Text(caption));
    EXPECT_EQ(Text(text), u"Stop");
    EXPECT_FALSE(module->GetOptionValueText(1, 1, &text));
    EXPECT_EQ(module->GetOptionDataAt(1, 0), 5);
    EXPECT_EQ(module->GetOptionDataAt(1, 1), -1);

    // The current value compared unsigned: 2 is a value, 3 and -1 are not.
    const struct {
        uint32_t variable;
        int32_t index;
        const char16_t* text;
    } values[] = {{2, 2, u"C"}, {3, -1, u"???"}, {0xFFFFFFFF, -1, u"???"}};
    for (const auto& v : values) {
        instance->SetVariableWord(3, v.variable);
        EXPECT_EQ(module->GetOptionValue(2, *instance), v.index) << v.variable;
        module->GetOptionValueText2(2, *instance, &text);
        EXPECT_EQ(Text(text), v.text) << v.variable;
    }
    EXPECT_FALSE(module->GetOptionValueText(2, -1, &text)) << "a negative index is past the values";

    for (int32_t row : {0, 3, 4, -1})
        ExpectNoRow(*module, *instance, row);
    DestroyScriptInstance(instance);
    module->Release();
}

// Damaged descriptors and descriptor offsets, linked and read through every accessor: nothing
// reads outside the blocks, and a row either passes the check and answers from its descriptor or
// answers as no row.
TEST_F(OptionRows, FuzzedDescriptorsNeverReadOutsideTheirBlocks)
{
    CDataBlock d;
    const uint32_t a = AddDescriptor(d, 0, {}, {5, "Stop", "StopHint"}, 1, 2);
    const uint32_t b = AddDescriptor(d, 8, {{0, "A", "a"}, {1, "B", "b"}}, {9, "T", "t"}, 3, 4);
    const uint32_t c = AddDescriptor(d, 12, {{7, "X", "x"}}, {8, "Y", "y"}, 5, 6);
    // The input: three descriptor offsets, the variable block's four words, then the data block.
    testsupport::Bytes seed;
    for (uint32_t word : {a, b, c, 1u, 1u, 0xFFFFFFFFu, 0u})
        for (int i = 0; i < 4; ++i)
            seed.push_back(uint8_t(word >> (8 * i)));
    seed.insert(seed.end(), d.bytes.begin(), d.bytes.end());

    int rowsRead = 0;
    testsupport::FuzzReader({seed}, 1500, [&](const uint8_t* data, size_t size) {
        if (size < 28)
            return;
        uint32_t words[7];
        std::memcpy(words, data, sizeof words);
        CScriptImage image;
        MakeImage(image, std::vector<uint8_t>(data + 28, data + size), {words[0], words[1], words[2]});
        CScriptModule* module = Link(image);
        ASSERT_NE(module, nullptr);
        CScriptInstance* instance = CreateScriptInstance(module, nullptr);
        ASSERT_NE(instance, nullptr);
        for (int i = 0; i < 4; ++i)
            instance->SetVariableWord(i, words[3 + i]);
        for (int32_t row = -1; row <= 4; ++row) {
            const bool valid = CScriptModule::IsValidOptionRow(image, row);
            EXPECT_EQ(module->HasOptionRow(row), valid);
            if (!valid) {
                ExpectNoRow(*module, *instance, row);
                continue;
            }
            ++rowsRead;
            CRefWString text;
            module->GetOptionValue(row, *instance);
            module->GetOptionValueText2(row, *instance, &text);
            module->GetOptionValueHint(row, *instance, &text);
            module->GetOptionValueData(row, *instance);
            for (int32_t index = -1; index < 4; ++index) {
                module->GetOptionValueText(row, index, &text);
                module->GetOptionHintAt(row, index, &text);
                module->GetOptionDataAt(row, index);
            }
            module->GetOptionCaption(row, &text);
            module->GetOptionTitleHint(row, &text);
            module->GetOptionTitleData(row);
            module->GetOptionDisplayWord(row);
            module->GetOptionFlag4(row);
        }
        DestroyScriptInstance(instance);
        module->Release();
    });
    EXPECT_GT(rowsRead, 1500) << "sound rows were read, not only refused ones";
}

} // namespace
} // namespace option_rows_test
