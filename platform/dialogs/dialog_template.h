#pragma once
// Dialog templates: the layout of a dialog as its resource script gives it (type 5 resources in
// the program's resources), read into plain records that a dialog runner turns into windows.
// Both binary forms are read: the classic template and the extended one (signature 0xFFFF).
// Positions and sizes are dialog units; captions are UTF-8.
//
// Depends on the program's resources (platform/resources).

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
    int x = 0, y = 0, width = 0, height = 0;
    int id = 0;
    std::string text;
};

struct SDialogTemplate {
    uint32_t style = 0;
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

} // namespace platform
