#pragma once
// Dialog templates: the layout of a dialog as its resource script gives it (type 5 resources in
// the program's resources), read into plain records that a dialog runner turns into windows
// (the setup program's GTK dialogs, the game's own toolkit). Both binary forms are read: the
// classic template and the extended one (signature 0xFFFF in its second word). Positions and
// sizes are dialog units; captions and class names are UTF-8. Every field is checked against
// what is left of the data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr uint16_t kResourceTypeDialog = 5;

// What a control is, from its window class and its style.
enum class EDialogControl {
    PushButton,
    DefaultPushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    LeftText,
    CentredText,
    RightText,
    ListBox,
    ComboBox,
    Other,
};

// Window styles the runner reads.
namespace DialogStyle {
constexpr uint32_t kVisible = 0x10000000;
constexpr uint32_t kDisabled = 0x08000000;
constexpr uint32_t kGroup = 0x00020000;
constexpr uint32_t kSystemMenu = 0x00080000;
} // namespace DialogStyle

struct SDialogItem {
    EDialogControl kind = EDialogControl::Other;
    uint32_t style = 0;
    uint32_t extendedStyle = 0; // 0 in classic templates
    int x = 0, y = 0, width = 0, height = 0;
    int id = 0;
    // The window class: a predefined class's atom (0x80 button ... 0x85 combo box), or 0 with a
    // class name.
    uint16_t classAtom = 0;
    std::string className;
    // The title: a text, or an ordinal (-1 for a text).
    std::string text;
    int titleOrdinal = -1;
};

struct SDialogTemplate {
    bool extended = false;
    uint32_t style = 0;
    uint32_t extendedStyle = 0;
    // The template names a menu or a window class of its own.
    bool hasMenuOrClass = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::string caption;
    int fontSize = 0;
    std::string fontName;
    std::vector<SDialogItem> items;

    const SDialogItem* Find(int id) const;
};

// Reads a template; false (and *out untouched) when the data is cut short or malformed.
bool ReadDialogTemplate(const uint8_t* data, size_t size, SDialogTemplate* out);
// The template of dialog resource `id` of the program; false when there is none or it is bad.
bool LoadProgramDialog(uint16_t id, SDialogTemplate* out);
// The same for a dialog resource named by text (without regard to case).
bool LoadProgramDialogNamed(const std::string& name, SDialogTemplate* out);

} // namespace platform
