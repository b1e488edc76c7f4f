/*
 * Builds a menu from template bytes or a numbered program resource and searches it for commands.
 * Both factories fill a new object and return it only when the reader succeeds, so a partly read
 * menu is dropped.
 */
#include "interface/controller/controller_menu.h"

namespace {

bool Contains(const std::vector<SMenuItem>& items, uint16_t command)
{
    // A popup's own command value is ignored; only the entries below it can match.
    for (const SMenuItem& item : items)
        if ((!item.IsPopup() && item.command == command) || (item.IsPopup() && Contains(item.items, command)))
            return true;
    return false;
}

} // namespace

std::unique_ptr<CControllerMenu> CControllerMenu::Parse(const uint8_t* data, size_t size)
{
    auto menu = std::make_unique<CControllerMenu>();
    if (!platform::ReadMenuTemplate(data, size, &menu->m_items))
        return nullptr;
    return menu;
}

std::unique_ptr<CControllerMenu> CControllerMenu::LoadResource(uint16_t number)
{
    auto menu = std::make_unique<CControllerMenu>();
    if (!platform::LoadProgramMenu(number, &menu->m_items))
        return nullptr;
    return menu;
}

bool CControllerMenu::HasCommand(uint16_t command) const { return Contains(m_items, command); }
