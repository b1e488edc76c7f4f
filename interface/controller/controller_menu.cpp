#include "interface/controller/controller_menu.h"

#include "platform/resources/resource_file.h"

namespace {

constexpr uint16_t kResourceTypeMenu = 4;

class CMenuReader {
public:
    CMenuReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Word(uint16_t* out)
    {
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
    bool Level(std::vector<SMenuItem>* items, int depth)
    {
        if (depth > CControllerMenu::kMaxDepth)
            return false;
        for (;;) {
            SMenuItem item;
            if (!Word(&item.flags))
                return false;
            if (!item.IsPopup() && !Word(&item.command))
                return false;
            if (!Text(&item.text))
                return false;
            if (item.IsPopup() && !Level(&item.items, depth + 1))
                return false;
            const bool last = (item.flags & SMenuItem::kLast) != 0;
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

bool Contains(const std::vector<SMenuItem>& items, uint16_t command)
{
    for (const SMenuItem& item : items)
        if ((!item.IsPopup() && item.command == command) || (item.IsPopup() && Contains(item.items, command)))
            return true;
    return false;
}

} // namespace

std::unique_ptr<CControllerMenu> CControllerMenu::Parse(const uint8_t* data, size_t size)
{
    if (data == nullptr)
        return nullptr;
    CMenuReader reader(data, size);
    uint16_t version = 0, headerSize = 0;
    if (!reader.Word(&version) || !reader.Word(&headerSize) || version != 0 || headerSize != 0)
        return nullptr;
    auto menu = std::make_unique<CControllerMenu>();
    if (!reader.Level(&menu->m_items, 0))
        return nullptr;
    // The resource compiler pads a record to four bytes; nothing else may follow the menu.
    for (uint16_t padding = 0; !reader.AtEnd();)
        if (!reader.Word(&padding) || padding != 0)
            return nullptr;
    return menu;
}

std::unique_ptr<CControllerMenu> CControllerMenu::LoadResource(uint16_t number)
{
    const platform::SResourceEntry* entry = platform::ProgramResources().Find(kResourceTypeMenu, number);
    return entry != nullptr ? Parse(entry->data, entry->size) : nullptr;
}

bool CControllerMenu::HasCommand(uint16_t command) const { return Contains(m_items, command); }
