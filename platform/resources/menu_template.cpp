/*
 * Decodes a binary menu resource into a tree of items, and looks such a resource up by its number.
 * LoadProgramMenu finds the record and passes its bytes to ReadMenuTemplate, which checks the
 * header and lets a cursor over the bytes build the tree, with one recursive call for each popup.
 * The tree is handed over only once the whole record has been accepted, so a failure leaves the
 * caller's list empty.
 */
#include "platform/resources/menu_template.h"

#include "platform/resources/resource_file.h"

namespace platform {
namespace {

class CMenuReader {
public:
    CMenuReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Word(uint16_t* out)
    {
        // m_at never passes m_size, so the subtraction cannot wrap; a single leftover byte is
        // refused too.
        if (m_size - m_at < 2)
            return false;
        *out = uint16_t(m_data[m_at] | (m_data[m_at + 1] << 8));
        m_at += 2;
        return true;
    }
    bool Text(std::u16string* out)
    {
        for (uint16_t unit = 0;;) {
            if (!Word(&unit))
                return false;
            if (unit == 0)
                return true;
            out->push_back(char16_t(unit));
        }
    }
    // One level of items, up to the one that carries the last-item flag.
    bool Level(std::vector<SMenuTemplateItem>* items, int depth)
    {
        // Bounds the recursion, so that deeply nested popups in damaged data cannot exhaust the
        // stack: the top level is depth 0, and depth 9 is refused.
        if (depth > kMaxMenuDepth)
            return false;
        for (;;) {
            SMenuTemplateItem item;
            if (!Word(&item.flags))
                return false;
            // A popup has no command word, so reading one here would swallow the first character
            // of its text.
            if (!item.IsPopup() && !Word(&item.command))
                return false;
            if (!Text(&item.text))
                return false;
            if (item.IsPopup() && !Level(&item.items, depth + 1))
                return false;
            const bool last = (item.flags & SMenuTemplateItem::kLast) != 0;
            items->push_back(std::move(item));
            if (last)
                return true;
        }
    }
    bool AtEnd() const { return m_at == m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace

bool ReadMenuTemplate(const uint8_t* data, size_t size, std::vector<SMenuTemplateItem>* items)
{
    items->clear();
    if (data == nullptr)
        return false;
    CMenuReader reader(data, size);
    uint16_t version = 0, headerSize = 0;
    if (!reader.Word(&version) || !reader.Word(&headerSize) || version != 0 || headerSize != 0)
        return false;
    std::vector<SMenuTemplateItem> read;
    if (!reader.Level(&read, 0))
        return false;
    // The resource compiler pads a record to four bytes; nothing else may follow the menu.
    for (uint16_t padding = 0; !reader.AtEnd();)
        if (!reader.Word(&padding) || padding != 0)
            return false;
    *items = std::move(read);
    return true;
}

bool LoadProgramMenu(uint16_t number, std::vector<SMenuTemplateItem>* items)
{
    const SResourceEntry* entry = ProgramResources().Find(kResourceTypeMenu, number);
    if (entry == nullptr) {
        items->clear();
        return false;
    }
    return ReadMenuTemplate(entry->data, entry->size, items);
}

} // namespace platform
