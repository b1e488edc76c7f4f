/*
 * Checks that every offset and index in an unlinked image stays inside the block or table it
 * refers to, so that linking can patch words without checks of its own. ValidateScriptImage goes
 * through the tables in turn and returns the first fault it meets. Option descriptors use a
 * bounds-checked view of the data block, and one descriptor can also be tested alone. Nothing in
 * the image is changed.
 */
#include "script/modules/script_image_check.h"

#include <cstring>

#include "script/modules/script_image.h"

namespace {

// All arithmetic in 64 bits: no offset + length can wrap.
bool InsideBlock(uint64_t offset, uint64_t length, uint64_t size) { return offset + length <= size; }

class CDataView {
public:
    explicit CDataView(const CByteArray& data) : m_data(data.m_data), m_size(uint32_t(data.m_count)) {}

    bool Word(uint64_t offset, uint32_t& value) const
    {
        if (!InsideBlock(offset, 4, m_size))
            return false;
        std::memcpy(&value, m_data + offset, 4);
        return true;
    }
    bool Text(uint64_t offset) const
    {
        // The search for the NUL stops at the block's end, so a text that runs off the end is
        // refused.
        return offset < m_size && std::memchr(m_data + offset, 0, m_size - offset) != nullptr;
    }
    uint32_t Size() const { return m_size; }

private:
    const uint8_t* m_data;
    uint32_t m_size;
};

// The descriptor layout: value count N, variable position, display word, flag word, then N + 1
// items of three offsets {data word, text key, hint key}.
bool DescriptorFits(const CDataView& data, uint32_t offset, int32_t variableSize)
{
    uint32_t count = 0, position = 0;
    if (!data.Word(offset, count) || !data.Word(uint64_t(offset) + 4, position))
        return false;
    // This covers the header, N value items and the title item: N = 2 needs 16 + 12 * 3 = 52
    // bytes.
    if (!InsideBlock(offset, 16 + 12 * (uint64_t(count) + 1), data.Size()))
        return false;
    // A row without values may leave its position at 0. With any values, position 0 is a real
    // variable and must fit.
    const bool withoutValues = count == 0 && position == 0;
    if (!withoutValues && !InsideBlock(position, 4, uint64_t(variableSize)))
        return false;
    for (uint64_t i = 0; i <= count; ++i) {
        const uint64_t item = uint64_t(offset) + 16 + 12 * i;
        uint32_t word = 0, text = 0, hint = 0;
        // The results can be ignored, because the size check above already proved that all three
        // words lie inside the block.
        data.Word(item, word);
        data.Word(item + 4, text);
        data.Word(item + 8, hint);
        if (!InsideBlock(word, 4, data.Size()) || !data.Text(text) || !data.Text(hint))
            return false;
    }
    return true;
}

// Offset 0 marks an absent entry and passes even when the code block is empty.
bool EntryInCode(uint32_t offset, uint32_t codeSize) { return offset == 0 || offset < codeSize; }

} // namespace

bool IsOptionDescriptorValid(const CScriptImage& image, uint32_t descriptor)
{
    return DescriptorFits(CDataView(image.m_data), descriptor, image.m_variableSize);
}

EScriptImageFault ValidateScriptImage(const CScriptImage& image, uint32_t builtinCount, EDescriptorCheck descriptors)
{
    const uint32_t codeSize = uint32_t(image.m_code.m_count);
    // An instance is 12 header bytes plus the variable block in one allocation.
    if (image.m_variableSize < 8 || image.m_variableSize > INT32_MAX - 12) {
        return EScriptImageFault::eVariableSize;
    }
    for (uint32_t offset : image.m_relocations) {
        // The whole 4-byte word must fit: with 100 bytes of code, offset 96 passes and 97 is
        // refused.
        if (!InsideBlock(offset, 4, codeSize))
            return EScriptImageFault::eRelocation;
    }
    for (const SScriptNativeCall& call : image.m_nativeCalls) {
        if (!InsideBlock(call.site, 4, codeSize))
            return EScriptImageFault::eCallSite;
        // The index later selects a handler address, so an index equal to the count is already too
        // large.
        if (call.index >= builtinCount)
            return EScriptImageFault::eBuiltinIndex;
    }
    for (uint32_t offset : image.m_states) {
        if (!EntryInCode(offset, codeSize))
            return EScriptImageFault::eState;
    }
    for (uint32_t offset : image.m_events) {
        if (!EntryInCode(offset, codeSize))
            return EScriptImageFault::eEvent;
    }
    const CDataView data(image.m_data);
    for (const SScriptCommandEntry& command : image.m_commands) {
        if (!EntryInCode(command.code, codeSize))
            return EScriptImageFault::eCommand;
        // The descriptor of a command without code is not looked at, so it may hold any value.
        if (descriptors == EDescriptorCheck::eCheck && command.code != 0 &&
            !DescriptorFits(data, command.descriptor, image.m_variableSize)) {
            return EScriptImageFault::eDescriptor;
        }
    }
    return EScriptImageFault::eNone;
}
