// The option rows of a module's commands: the descriptors in the data block through which a
// command describes its values, texts and pictures to the screens and the command panel.
#include "script/modules/script_module.h"

#include <cstring>

#include "core/text/ref_string.h"
#include "core/text/translation.h"
#include "script/modules/script_image_check.h"
#include "script/script_instance.h"

namespace {

constexpr const char16_t* kOutOfRange = u"???";

// One item of a row: the data-block offsets of its data word, text key and hint key.
struct SItem {
    uint32_t data = 0, text = 0, hint = 0;
};

// A row read from the unlinked data block. Only rows that passed the link-time check are read
// (any other row is no row), and every read is still checked against the block.
class CRow {
public:
    CRow(const CScriptModule& module, int32_t row)
    {
        const CScriptImage& image = module.GetUnlinkedImage();
        m_data = image.m_data.m_data;
        m_size = static_cast<uint32_t>(image.m_data.m_count);
        if (!module.HasOptionRow(row))
            return;
        m_offset = image.m_commands[size_t(row)].descriptor;
        m_exists = Word(m_offset, &m_count) && Word(uint64_t{m_offset} + 4, &m_position) &&
                   Word(uint64_t{m_offset} + 8, &m_display) && Word(uint64_t{m_offset} + 12, &m_flags);
    }

    bool Exists() const { return m_exists; }
    bool WithoutValues() const { return m_count == 0 && m_position == 0; }
    uint32_t Display() const { return m_display; }
    uint32_t Flags() const { return m_flags; }

    // The index of the current value held in the instance's variable, or -1.
    int32_t Current(const CScriptInstance& instance) const
    {
        if (!m_exists)
            return -1;
        if (WithoutValues())
            return 0;
        if (m_position % 4 != 0 || uint64_t{m_position} + 4 > uint64_t(instance.GetVariableSize()))
            return -1;
        const uint32_t value = instance.GetVariableWord(static_cast<int>(m_position / 4));
        return value < m_count ? static_cast<int32_t>(value) : -1;
    }
    // Whether `index` names a value.
    bool IsValue(int32_t index) const
    {
        return m_exists && index >= 0 && (static_cast<uint32_t>(index) < m_count || (index == 0 && WithoutValues()));
    }
    // Item i (the title item is item N); false when it lies outside the block.
    bool Item(uint32_t i, SItem* out) const
    {
        const uint64_t at = uint64_t{m_offset} + 16 + 12 * uint64_t{i};
        return m_exists && Word(at, &out->data) && Word(at + 4, &out->text) && Word(at + 8, &out->hint);
    }
    bool Title(SItem* out) const { return Item(m_count, out); }

    int32_t DataOf(const SItem& item) const
    {
        uint32_t value = 0;
        return Word(item.data, &value) ? static_cast<int32_t>(value) : -1;
    }
    // The translated text of the key at the offset; false when the key does not end inside the
    // block.
    bool TextOf(uint32_t offset, CRefWString* out) const
    {
        if (offset >= m_size || std::memchr(m_data + offset, 0, m_size - offset) == nullptr)
            return false;
        *out = Translate(reinterpret_cast<const char*>(m_data + offset));
        return true;
    }

private:
    bool Word(uint64_t offset, uint32_t* value) const
    {
        if (offset + 4 > m_size)
            return false;
        std::memcpy(value, m_data + offset, 4);
        return true;
    }

    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_offset = 0;
    bool m_exists = false;
    uint32_t m_count = 0, m_position = 0, m_display = 0, m_flags = 0;
};

// Text (or hint) of value `index`: the empty text without a row, false past the values.
bool IndexedText(const CRow& row, int32_t index, bool hint, CRefWString* out)
{
    *out = u"";
    if (!row.Exists())
        return true;
    SItem item;
    if (!row.IsValue(index) || !row.Item(static_cast<uint32_t>(index), &item))
        return false;
    return row.TextOf(hint ? item.hint : item.text, out);
}

// Text (or hint) of the current value: the empty text without a row, "???" out of range.
void CurrentText(const CRow& row, const CScriptInstance& instance, bool hint, CRefWString* out)
{
    if (row.Exists() && !IndexedText(row, row.Current(instance), hint, out))
        *out = kOutOfRange;
    else if (!row.Exists())
        *out = u"";
}

void TitleText(const CRow& row, bool hint, CRefWString* out)
{
    *out = u"";
    SItem item;
    if (row.Title(&item))
        row.TextOf(hint ? item.hint : item.text, out);
}

} // namespace

int32_t CScriptModule::GetOptionValue(int32_t row, const CScriptInstance& instance) const
{
    return CRow(*this, row).Current(instance);
}

void CScriptModule::GetOptionValueText2(int32_t row, const CScriptInstance& instance, CRefWString* out) const
{
    CurrentText(CRow(*this, row), instance, false, out);
}

void CScriptModule::GetOptionValueHint(int32_t row, const CScriptInstance& instance, CRefWString* out) const
{
    CurrentText(CRow(*this, row), instance, true, out);
}

int32_t CScriptModule::GetOptionValueData(int32_t row, const CScriptInstance& instance) const
{
    const CRow r(*this, row);
    return GetOptionDataAt(row, r.Current(instance));
}

bool CScriptModule::GetOptionValueText(int32_t row, int32_t index, CRefWString* out) const
{
    return IndexedText(CRow(*this, row), index, false, out);
}

bool CScriptModule::GetOptionHintAt(int32_t row, int32_t index, CRefWString* out) const
{
    return IndexedText(CRow(*this, row), index, true, out);
}

int32_t CScriptModule::GetOptionDataAt(int32_t row, int32_t index) const
{
    const CRow r(*this, row);
    SItem item;
    return r.IsValue(index) && r.Item(static_cast<uint32_t>(index), &item) ? r.DataOf(item) : -1;
}

void CScriptModule::GetOptionCaption(int32_t row, CRefWString* out) const { TitleText(CRow(*this, row), false, out); }

void CScriptModule::GetOptionTitleHint(int32_t row, CRefWString* out) const { TitleText(CRow(*this, row), true, out); }

int32_t CScriptModule::GetOptionTitleData(int32_t row) const
{
    const CRow r(*this, row);
    SItem item;
    return r.Title(&item) ? r.DataOf(item) : -1;
}

uint32_t CScriptModule::GetOptionDisplayWord(int32_t row) const { return CRow(*this, row).Display(); }

uint32_t CScriptModule::GetOptionFlagWord(int32_t row) const { return CRow(*this, row).Flags(); }

bool CScriptModule::IsValidOptionRow(const CScriptImage& image, int32_t row)
{
    if (row < 0 || static_cast<size_t>(row) >= image.m_commands.size() || image.m_commands[size_t(row)].code == 0)
        return false;
    return IsOptionDescriptorValid(image, image.m_commands[size_t(row)].descriptor);
}

void CScriptModule::CheckOptionRows()
{
    m_optionRows.assign(m_unlinked.m_commands.size(), 0);
    for (size_t row = 0; row < m_optionRows.size(); ++row)
        m_optionRows[row] = IsValidOptionRow(m_unlinked, int32_t(row)) ? 1 : 0;
}

bool CScriptModule::HasOptionRow(int32_t row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_optionRows.size() && m_optionRows[size_t(row)] != 0;
}
