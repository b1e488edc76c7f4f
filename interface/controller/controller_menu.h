#pragma once
// CControllerMenu: the game menu of the interface controller, read from a menu resource of the
// program (resources/menus.rc). The resource is a header of two 16-bit words (version 0, header
// size 0) followed by the items of the top level; each item is a 16-bit flags word, for a plain
// item its 16-bit command id, then its text as NUL-terminated UTF-16. A popup (flag 0x10) has no
// id and is followed by its own items; the last item of each level carries flag 0x80. Texts are
// translation keys. A damaged or missing resource gives no menu: the controller then has none
// and its menu commands do nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SMenuItem {
    static constexpr uint16_t kPopup = 0x10;
    static constexpr uint16_t kLast = 0x80;

    uint16_t flags = 0;
    uint16_t command = 0; // 0 for a popup or a separator
    std::u16string text;
    std::vector<SMenuItem> items; // a popup's items

    bool IsPopup() const { return (flags & kPopup) != 0; }
};

class CControllerMenu {
public:
    // Popups nest at most this deep; a deeper resource is refused.
    static constexpr int kMaxDepth = 8;

    // The menu read from resource data; null when the data is damaged (cut short, a level without
    // its last item, nesting too deep, bytes after the menu's end).
    static std::unique_ptr<CControllerMenu> Parse(const uint8_t* data, size_t size);
    // The menu resource of that number among the program's resources; null when there is none or
    // it is damaged.
    static std::unique_ptr<CControllerMenu> LoadResource(uint16_t number);

    const std::vector<SMenuItem>& Items() const { return m_items; }
    // Whether an item of the menu (at any depth) issues the command.
    bool HasCommand(uint16_t command) const;

private:
    std::vector<SMenuItem> m_items;
};
