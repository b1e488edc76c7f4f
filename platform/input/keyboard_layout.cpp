/*
 * Turns scan codes into virtual keys and virtual keys into characters through constant tables, so
 * the result does not depend on the system's layout. The two steps are separate calls, and the
 * caller supplies the modifier state for the second. Both return 0 when there is nothing to give.
 */
#include "platform/input/keyboard_layout.h"

namespace {

// Set-1 scan codes 0x00-0x58 to virtual keys.
constexpr uint8_t kPlainKeys[0x59] = {
    0,    0x1B, '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  '0',  0xBD, 0xBB, 0x08, 0x09, // 00
    'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',  'O',  'P',  0xDB, 0xDD, 0x0D, 0x11, 'A',  'S',  // 10
    'D',  'F',  'G',  'H',  'J',  'K',  'L',  0xBA, 0xDE, 0xC0, 0x10, 0xDC, 'Z',  'X',  'C',  'V',  // 20
    'B',  'N',  'M',  0xBC, 0xBE, 0xBF, 0x10, 0x6A, 0x12, 0x20, 0x14, 0x70, 0x71, 0x72, 0x73, 0x74, // 30
    0x75, 0x76, 0x77, 0x78, 0x79, 0x90, 0x91, 0x24, 0x26, 0x21, 0x6D, 0x25, 0x0C, 0x27, 0x6B, 0x23, // 40
    0x28, 0x22, 0x2D, 0x2E, 0,    0,    0xE2, 0x7A, 0x7B,                                           // 50
};

// The code is the low byte of an extended scan code; the bits above it are removed before the
// search.
struct SExtendedKey {
    uint8_t code;
    uint8_t virtualKey;
};
constexpr SExtendedKey kExtendedKeys[] = {
    {0x1C, 0x0D}, {0x1D, 0x11}, {0x35, 0x6F}, {0x37, 0x2C}, {0x38, 0x12}, {0x45, 0x90}, {0x46, 0x13},
    {0x47, 0x24}, {0x48, 0x26}, {0x49, 0x21}, {0x4B, 0x25}, {0x4D, 0x27}, {0x4F, 0x23}, {0x50, 0x28},
    {0x51, 0x22}, {0x52, 0x2D}, {0x53, 0x2E}, {0x5B, 0x5B}, {0x5C, 0x5C}, {0x5D, 0x5D},
};

// Punctuation keys: virtual key, plain and shifted character.
struct SPunctuation {
    uint8_t virtualKey;
    char plain;
    char shifted;
};
constexpr SPunctuation kPunctuation[] = {
    {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'},  {0xBD, '-', '_'}, {0xBE, '.', '>'},  {0xBF, '/', '?'},
    {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'}, {0xE2, '\\', '|'},
};
// Indexed by the digit's value, so the string begins with the character for 0: '1' gives '!'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

} // namespace

uint8_t MapScanCodeToVirtualKey(uint32_t scanCode)
{
    // Codes from 0x100 up are extended keys: 0x11C is looked up as 0x1C and gives 0x0D. Below that
    // the code is a direct index, with 0 past the table's end.
    if (scanCode < 0x100)
        return scanCode < sizeof kPlainKeys ? kPlainKeys[scanCode] : 0;
    for (const SExtendedKey& key : kExtendedKeys)
        if (key.code == (scanCode & 0xFF))
            return key.virtualKey;
    return 0;
}

char16_t TranslateKeyCharacter(uint8_t vk, const SKeyModifiers& m)
{
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives its control character: 'C' - 'A' + 1 = 3. With Alt held as well
        // there is no character.
        if (m.ctrl && !m.alt)
            return static_cast<char16_t>(vk - 'A' + 1);
        if (m.ctrl)
            return 0;
        // Shift and Caps Lock cancel each other, so both together give a small letter. Caps Lock
        // affects letters only.
        const bool upper = m.shift != m.capsLock;
        return static_cast<char16_t>(upper ? vk : vk - 'A' + 'a');
    }
    // From here on Ctrl suppresses every character, including Space, Return and Tab.
    if (m.ctrl)
        return 0;
    if (vk >= '0' && vk <= '9')
        return static_cast<char16_t>(m.shift ? kShiftedDigits[vk - '0'] : vk);
    if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9)
        return static_cast<char16_t>('0' + vk - kVkNumpad0);
    switch (vk) {
    case kVkSpace:
        return u' ';
    case kVkReturn:
        return u'\r';
    case kVkBack:
        return u'\b';
    case kVkTab:
        return u'\t';
    case kVkEscape:
        return 0x1B;
    case kVkMultiply:
        return u'*';
    case kVkAdd:
        return u'+';
    case kVkSubtract:
        return u'-';
    case kVkDecimal:
        return u'.';
    case kVkDivide:
        return u'/';
    default:
        break;
    }
    // Keys without an entry, such as the arrows, fall through to 0.
    for (const SPunctuation& key : kPunctuation)
        if (key.virtualKey == vk)
            return static_cast<char16_t>(m.shift ? key.shifted : key.plain);
    return 0;
}
