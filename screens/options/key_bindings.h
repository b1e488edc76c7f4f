#pragma once
// Key bindings: every keyboard shortcut of the game and of the level editor is one action of a
// fixed table of 189 (its command number, the contexts it is available in, the text key of its
// name and its default key with an optional modifier key). The player's bindings are a parallel
// table of (key, modifier) pairs, stored in the options block of the profile and edited on the
// Keyboard page (keyboard_page.h). Keys are keyboard scan codes 0..255; a modifier is the scan
// code of one of the six modifier keys (Alt, Ctrl and Shift, left and right), or 0 for none.
//
// This file owns the action table, the 144 key names ("translateKey" + suffix, sorted by scan
// code), the 14 reserved keys that are never bound, the modifier keys in their priority order,
// the reverse index from command numbers to actions, the text of a binding and the dispatch rule
// the key handlers follow (ShortcutMatchesKey). CShortcutKeysService gives the interface what it
// needs of them (interface/controller/options/shortcut_keys.h).

#include "core/text/ref_string.h"
#include "interface/controller/options/shortcut_keys.h"

#include <array>
#include <cstdint>
#include <functional>

namespace ShortcutFlag {
constexpr uint32_t KeyDown = 0x01;
constexpr uint32_t KeyUp = 0x02; // only the quick record, which fires on both
// Taking its key takes that key away from the other listed actions.
constexpr uint32_t Exclusive = 0x04;
// Fires whatever modifier is held; its binding stores modifier 0 and its text shows none.
constexpr uint32_t AnyModifier = 0x08;
constexpr uint32_t TaggedCampaign = 0x10;
constexpr uint32_t OtherGames = 0x20;
constexpr uint32_t Editor = 0x40;
} // namespace ShortcutFlag

struct SShortcutAction {
    uint32_t command;
    uint32_t flags;
    const char* nameKey;
    uint32_t defaultKey;
    uint32_t defaultModifier;
};

constexpr int kShortcutActionCount = 189;
// Command numbers 0..426 have a place in the reverse index.
constexpr int kCommandNumberCount = 427;
constexpr int kKeyNameCount = 144;
constexpr int kReservedKeyCount = 14;
constexpr int kModifierKeyCount = 6;

// Scan codes the rules name.
namespace ScanCode {
constexpr uint32_t LeftAlt = 0x38, RightAlt = 0xB8, LeftCtrl = 0x1D, RightCtrl = 0x9D, LeftShift = 0x2A,
                   RightShift = 0x36;
} // namespace ScanCode

// Action 0..188; asserted in range.
const SShortcutAction& GetShortcutAction(int action);

struct SKeyBinding {
    uint32_t key = 0; // 0: unbound
    uint32_t modifier = 0;
    bool operator==(const SKeyBinding&) const = default;
};
using CKeyBindingTable = std::array<SKeyBinding, kShortcutActionCount>;

// The defaults column of the action table.
const CKeyBindingTable& DefaultKeyBindings();
// The live bindings the key handlers read (the defaults until the options apply a block).
CKeyBindingTable& KeyBindings();

// The action of a command number, -1 when none (or out of range).
int32_t CommandAction(int32_t command);

bool IsReservedKey(uint32_t code);
bool IsModifierKey(uint32_t code);
// The text key of a scan code's name ("translateKeyF1"); null for a code without a name.
const char* GetKeyNameKey(uint32_t code);
// The first modifier key, in priority order, that is held; 0 when none.
using KeyHeldTest = std::function<bool(uint32_t scanCode)>;
uint32_t GetModifierKeyHeld(const KeyHeldTest& held);
// The same from the interface's keyboard state.
uint32_t GetModifierKeyHeld();

// The availability flag of the current context: Editor in the level editor, TaggedCampaign in a
// campaign with either special archive tag, OtherGames otherwise.
uint32_t CurrentShortcutContext();

// The text of a binding: empty for key 0; else the key's translated name, after the modifier's
// ("Alt + F1") unless the action ignores modifiers or the modifier has no name; with the prefix
// (the translation of "translateShortcutKeyPrefix") before it.
CRefWString FormatShortcutKeyText(int action, uint32_t key, uint32_t modifier, bool withPrefix);

// The dispatch rule: the key is the action's bound key in `bindings`, the action is available in
// the context, and the action ignores modifiers, or its bound modifier is held, or it has none and
// none is held.
bool ShortcutMatchesKey(int action, uint32_t key, const CKeyBindingTable& bindings, uint32_t context,
                        const KeyHeldTest& held);

// The live bindings as the interface reaches them.
class CShortcutKeysService final : public IShortcutKeys {
public:
    int32_t CommandAction(int32_t command) override { return ::CommandAction(command); }
    bool ShortcutMatchesKey(int32_t action, uint32_t key) override;
    CRefWString ShortcutText(int32_t action, bool withPrefix) override;
    int32_t ActionCount() override { return kShortcutActionCount; }
    int32_t ActionCommand(int32_t action) override;
    uint32_t ActionFlags(int32_t action) override;
    uint32_t BoundKey(int32_t action) override;
};
