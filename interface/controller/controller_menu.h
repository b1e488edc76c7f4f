#pragma once
// CControllerMenu: the game menu of the interface controller, read from a menu resource of the
// program (resources/menus.rc) by the menu template reader (platform/resources/menu_template.h).
// A damaged or missing resource gives no menu: the controller then has none and its menu
// commands do nothing.

#include "platform/resources/menu_template.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using SMenuItem = platform::SMenuTemplateItem;

class CControllerMenu {
public:
    // Popups nest at most this deep; a deeper resource is refused.
    static constexpr int kMaxDepth = platform::kMaxMenuDepth;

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
