#pragma once
// What the interface needs of the player's key bindings, which the options store keeps (screens/,
// with the action table, the key names and the Keyboard page): the action a command number has a
// shortcut for, whether a key fires an action in the current kind of game, the text of a binding
// for tooltips, and the table itself, which the controller's key handlers walk. The program binds the options store's bindings at start-up; the default
// knows no shortcut.

#include "core/app/program_context.h"
#include "core/text/ref_string.h"

#include <cstdint>

class IShortcutKeys {
public:
    virtual ~IShortcutKeys() = default;
    // The action (0..188) of a command number 0..426 that has a shortcut, -1 when none.
    virtual int32_t CommandAction(int32_t /*command*/) { return -1; }
    // The key is the action's bound key, the action is available in the current game, and the
    // modifier held is the bound one (or any for an action that ignores modifiers).
    virtual bool ShortcutMatchesKey(int32_t /*action*/, uint32_t /*key*/) { return false; }
    // The action's current binding as a tooltip shows it ("Key: Alt + F1" with the prefix); empty
    // for an unbound action.
    virtual CRefWString ShortcutText(int32_t /*action*/, bool /*withPrefix*/) { return {}; }
    // The table the key handlers walk: its rows (the actions, in order), each row's command
    // number and flags (fires on press 0x01, on release 0x02), and the key bound to it (0 none).
    virtual int32_t ActionCount() { return 0; }
    virtual int32_t ActionCommand(int32_t /*action*/) { return -1; }
    virtual uint32_t ActionFlags(int32_t /*action*/) { return 0; }
    virtual uint32_t BoundKey(int32_t /*action*/) { return 0; }
};

// Flags of the table's rows.
namespace ShortcutFires {
constexpr uint32_t OnPress = 0x01;
constexpr uint32_t OnRelease = 0x02;
} // namespace ShortcutFires

// The bindings in use; null restores the default.
IShortcutKeys& ShortcutKeys();

// The tooltip line of the key bound to a command ("Key: Alt + F1"), empty when none is bound.
CRefWString CommandShortcutText(int32_t command);
