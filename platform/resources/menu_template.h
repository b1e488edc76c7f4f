#pragma once
// Menu templates: the menus of the program's resources (type 4), read into a tree of items. The
// resource is a header of two 16-bit words (version 0, header size 0) followed by the items of
// the top level; each item is a 16-bit flags word, for a plain item its 16-bit command id, then
// its text as NUL-terminated UTF-16. A popup (flag 0x10) has no id and is followed by its own
// items; the last item of each level carries flag 0x80. A separator is a plain item with id 0 and
// no text. Texts are translation keys.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr uint16_t kResourceTypeMenu = 4;

struct SMenuTemplateItem {
    static constexpr uint16_t kGrayed = 0x1;
    static constexpr uint16_t kDisabled = 0x2;
    static constexpr uint16_t kChecked = 0x8;
    static constexpr uint16_t kPopup = 0x10;
    static constexpr uint16_t kBarBreak = 0x20;
    static constexpr uint16_t kLast = 0x80;

    uint16_t flags = 0;
    uint16_t command = 0; // 0 for a popup or a separator
    std::u16string text;
    std::vector<SMenuTemplateItem> items; // a popup's items

    bool IsPopup() const { return (flags & kPopup) != 0; }
    bool IsSeparator() const { return !IsPopup() && command == 0 && text.empty(); }
};

// Popups nest at most this deep; a deeper template is refused.
constexpr int kMaxMenuDepth = 8;

// The top-level items of a template; false (items left empty) when the data is damaged (cut
// short, a level without its last item, nesting too deep, bytes after the menu's end).
bool ReadMenuTemplate(const uint8_t* data, size_t size, std::vector<SMenuTemplateItem>* items);
// The menu resource of that number among the program's resources; false when there is none or
// it is damaged.
bool LoadProgramMenu(uint16_t number, std::vector<SMenuTemplateItem>* items);

} // namespace platform
