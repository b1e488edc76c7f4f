#pragma once
// Menu resource data built in code for the controller menu's tests.

#include "interface/controller/controller_menu.h"

#include <cstdint>
#include <string>
#include <vector>

namespace menutest {

constexpr uint16_t kLoad = 8193, kSave = 8194, kRestart = 8196, kGoals = 8200, kOptions = 8201, kEnd = 8202;

// Builds menu resource data: a popup of plain items.
struct SMenuBytes {
    std::vector<uint8_t> bytes{0, 0, 0, 0};
    void Word(uint16_t w)
    {
        bytes.push_back(uint8_t(w & 0xFF));
        bytes.push_back(uint8_t(w >> 8));
    }
    void Text(const std::u16string& text)
    {
        for (char16_t c : text)
            Word(uint16_t(c));
        Word(0);
    }
    void Item(uint16_t flags, uint16_t command, const std::u16string& text)
    {
        Word(flags);
        Word(command);
        Text(text);
    }
    void Popup(uint16_t flags, const std::u16string& text)
    {
        Word(uint16_t(flags | SMenuItem::kPopup));
        Text(text);
    }
};

inline std::vector<uint8_t> TwoItemMenu()
{
    SMenuBytes m;
    m.Popup(SMenuItem::kLast, u"main");
    m.Item(0, kOptions, u"options");
    m.Item(SMenuItem::kLast, kEnd, u"end");
    return m.bytes;
}

} // namespace menutest
