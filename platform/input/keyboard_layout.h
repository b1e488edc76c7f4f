#pragma once
// The keyboard layout of the program: virtual keys (the window system's key numbers) and the
// characters of scan codes, for a United States keyboard. This is the one place that stands for
// the system's scan-code mapping and key translation.

#include <cstdint>

// Virtual keys the input code names.
constexpr uint8_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12,
                  kVkEscape = 0x1B, kVkSpace = 0x20, kVkNumpad0 = 0x60, kVkMultiply = 0x6A, kVkAdd = 0x6B,
                  kVkSubtract = 0x6D, kVkDecimal = 0x6E, kVkDivide = 0x6F;

// The virtual key of a window-system scan code (set-1 code, 0x100 added for extended keys), as
// the system maps it without telling left from right; 0 when the key has none.
uint8_t MapScanCodeToVirtualKey(uint32_t scanCode);

struct SKeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool capsLock = false;
};

// The character the key types with these modifiers (letters with Ctrl give the control codes
// 1-26; Alt does not change the character), 0 when it types none.
char16_t TranslateKeyCharacter(uint8_t virtualKey, const SKeyModifiers& modifiers);
