#pragma once
// Menus: the game menu and the editor menu, made from the program's menu resources
// (platform/resources/menu_template.h) as a tree of CMenu (an item that holds items) and
// CMenuItem (a leaf), each a top-level window of its own while it is shown. A root menu opens as a
// bar of title items or as a popup list; a submenu's list is laid out with the root and shown when
// its title is pressed. Items light up under the mouse; a released leaf closes every list and
// reports its command to the root's procedure as message 273 (a checkable leaf toggles its check
// first). A press outside every item, or losing the focus, closes the lists with message 16.
//
// Item texts are translation keys. Items and menus use skin table entry 1 unless a skin is given.

#include "platform/resources/menu_template.h"
#include "ui/element.h"

#include <cstdint>
#include <vector>

class CMenu;

// Item state bits.
constexpr uint32_t kMenuDisabled = 0x1;
constexpr uint32_t kMenuHighlighted = 0x2;
constexpr uint32_t kMenuCheckable = 0x4;
constexpr uint32_t kMenuChecked = 0x8;
constexpr uint32_t kMenuColumnFirst = 0x10;
constexpr uint32_t kMenuColumnLast = 0x20;
constexpr uint32_t kMenuLookMask = 0x3FFF;
constexpr uint32_t kMenuHidden = 0x4000;
constexpr uint32_t kMenuShown = 0x8000;
constexpr uint32_t kMenuHasSubmenu = 0x10000;
constexpr uint32_t kMenuSeparator = 0x20000;

// Flags of InsertItem (converted from a resource item).
constexpr uint32_t kMenuFlagGrayed = 0x1;
constexpr uint32_t kMenuFlagDisabled = 0x2;
constexpr uint32_t kMenuFlagChecked = 0x8;
constexpr uint32_t kMenuFlagSubmenu = 0x10;
constexpr uint32_t kMenuFlagBarBreak = 0x20;
constexpr uint32_t kMenuFlagAlways = 0x400;
constexpr uint32_t kMenuFlagSeparator = 0x800;

// Layout flags of Open and Popup.
constexpr uint32_t kMenuLayoutLeftward = 0x1;
constexpr uint32_t kMenuLayoutUpward = 0x2;
constexpr uint32_t kMenuLayoutColumns = 0x4;
constexpr uint32_t kMenuLayoutList = 0x8;

// Messages to the root menu's procedure.
constexpr uint32_t kMenuOpenedMessage = 1;
constexpr uint32_t kMenuClosedMessage = 16;
constexpr uint32_t kMenuCommandMessage = 273;

constexpr int32_t kMenuSkin = 1;

using MenuProc = int32_t (*)(CMenu* menu, uint32_t message, int32_t wparam, int32_t lparam);

class CMenuItem : public CUIElement {
public:
    CMenuItem() = default;

    int GetState() override;
    CRefWString GetDisplayText() override { return m_text; }
    uint32_t GetTextFormat() override;
    CUIElement* GetParentDialog() override;
    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnFocus(int gained) override;

    // Own operations, in this order.
    virtual void Dismiss();
    virtual bool Popup(const SUiRect& rect, uint32_t layoutFlags, CSkin* skin);
    virtual void Highlight(CMenuItem* item);
    virtual void Unhighlight(CMenuItem* item);

    // Stores the parent and id; the text (a translation key) translated; the state from the flags.
    void SetItem(CMenu* parent, uint32_t flags, int32_t command, const char* text);

    uint32_t GetStateBits() const { return m_state; }
    int32_t GetCommand() const { return m_command; }
    const CRefWString& GetText() const { return m_text; }
    CMenu* GetParentMenu() const { return m_parent; }
    virtual CMenu* AsMenu() { return nullptr; }
    // The menu at the top of the parent chain (itself for a root).
    CMenu* GetRootMenu();

protected:
    friend class CMenu;
    // The item under the point among the root's items and the open lists, or null.
    CMenuItem* ItemAt(int32_t x, int32_t y);
    // Ends the menu's use: lists hidden, highlight and tracked item dropped, focus cleared.
    void CloseLists();
    void SetShown(bool shown);

    uint32_t m_state = 0;
    CRefWString m_text;
    int32_t m_command = -1;
    CMenu* m_parent = nullptr; // not counted: the parent holds the item
};

class CMenu : public CMenuItem {
public:
    CMenu();
    // A root menu built from a menu resource's items.
    explicit CMenu(const std::vector<platform::SMenuTemplateItem>& items);
    ~CMenu() override;

    // Replaces the items by those of a menu resource. 1.
    int BuildMenuFromResource(const std::vector<platform::SMenuTemplateItem>& items);
    // A submenu (flag 0x10 with the submenu given, counted) or a command item; an index beyond
    // the end (other than -1) fails.
    bool InsertItem(int32_t index, uint32_t flags, CMenu* submenu, int32_t command, const char* text);
    // Opens a root menu at the anchor as a bar, or with layout flag 8 as a list; sends message 1
    // with the parameter. False for a submenu, or when nothing could be placed.
    bool Open(SUiRect* anchor, MenuProc procedure, uint32_t layoutFlags, int32_t parameter);

    void Dismiss() override;
    bool Popup(const SUiRect& rect, uint32_t layoutFlags, CSkin* skin) override;
    void Highlight(CMenuItem* item) override;
    void Unhighlight(CMenuItem* item) override;
    CMenu* AsMenu() override { return this; }

    int32_t GetItemCount() const { return m_items.GetCount(); }
    CMenuItem* GetItem(int32_t index) const { return m_items[index]; }
    CMenuItem* GetTracked() const { return m_tracked; }
    void SetTracked(CMenuItem* item);
    int32_t Send(uint32_t message, int32_t wparam, int32_t lparam);
    // Hides every submenu's items, recursively (a root bar keeps its titles).
    void HideSubmenus();
    // Shows the items of this menu's list.
    void ShowItems();

private:
    bool PopupList(const SUiRect& anchor, uint32_t layoutFlags, CSkin* skin);

    TRefPtrArray<CMenuItem> m_items;
    MenuProc m_procedure = nullptr;
    CMenuItem* m_tracked = nullptr; // counted, root only
};
