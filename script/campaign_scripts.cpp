/*
 * Reads a campaign's level list straight out of a compiled module's data block, without running
 * any script for the texts. The script runs just once, for the set-up command, so that the
 * variables of a temporary instance hold the chosen level. The row's texts come from the unlinked
 * image and the choice from the instance; both are dropped before the method returns.
 */
#include "script/campaign_scripts.h"

#include "core/text/ref_string.h"
#include "core/text/translation.h"
#include "script/script_instance.h"
#include "script/modules/script_module.h"

#include <cstring>

namespace {

constexpr int kSetUpCommand = 3;
constexpr int kLevelCommand = 4;

// Bounds-checked reads of a module's data block.
class CDataReader {
public:
    explicit CDataReader(const CByteArray& data) : m_data(data.m_data), m_size(static_cast<uint32_t>(data.m_count)) {}
    bool Word(uint64_t offset, uint32_t* value) const
    {
        // The offset is 64 bits wide, so adding 4 cannot wrap past the size check.
        if (offset + 4 > m_size)
            return false;
        std::memcpy(value, m_data + offset, 4);
        return true;
    }
    // The NUL-terminated text at the offset, or null when it does not end inside the block.
    const char* Text(uint64_t offset) const
    {
        if (offset >= m_size || std::memchr(m_data + offset, 0, m_size - offset) == nullptr)
            return nullptr;
        return reinterpret_cast<const char*>(m_data + offset);
    }

private:
    const uint8_t* m_data;
    uint32_t m_size;
};

} // namespace

bool CCampaignScripts::IsScriptModule(const char* name) { return ScriptModuleExists(name) != 0; }

bool CCampaignScripts::ReadLevelOptions(const char* name, std::vector<std::string>* texts, int* current)
{
    texts->clear();
    *current = -1;
    CScriptModule* module = LoadScriptModule(name);
    if (module == nullptr)
        return false;
    // Without an instance the texts are still collected, but the current value stays -1.
    CScriptInstance* instance = CreateScriptInstance(module, nullptr);
    if (instance != nullptr)
        CallScriptCommand(instance, kSetUpCommand);

    // The row: value count, variable position, display and flag words, then per value and for
    // the title {data word, text key, hint key} as data-block offsets.
    const CScriptImage& image = module->GetUnlinkedImage();
    const CDataReader data(image.m_data);
    uint32_t count = 0, variable = 0;
    // A command with code 0 does not exist, so its descriptor is not read.
    if (static_cast<size_t>(kLevelCommand) < image.m_commands.size() && image.m_commands[kLevelCommand].code != 0) {
        const uint32_t row = image.m_commands[kLevelCommand].descriptor;
        if (data.Word(row, &count) && data.Word(uint64_t{row} + 4, &variable)) {
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t textOffset = 0;
                // Items start after the 16 header bytes and take 12 each, with the text key in the
                // second word: value 0 has it at row + 20, value 1 at row + 32.
                const char* text =
                    data.Word(uint64_t{row} + 16 + 12 * uint64_t{i} + 4, &textOffset) ? data.Text(textOffset) : nullptr;
                if (text == nullptr || text[0] == 0)
                    break;
                texts->push_back(ToNarrowString(Translate(text)).GetText());
            }
        }
    }
    if (instance != nullptr && !texts->empty() && variable + 4 <= static_cast<uint32_t>(instance->GetVariableSize())) {
        // The variable position is in bytes, so position 8 is word 2. With 3 values, a stored 3 is
        // out of range and gives -1.
        const uint32_t value = instance->GetVariableWord(static_cast<int>(variable / 4));
        *current = value < count ? static_cast<int>(value) : -1;
    }
    DestroyScriptInstance(instance);
    // The reader points into the module's own data, so the module is released after the last read.
    module->Release();
    return true;
}
