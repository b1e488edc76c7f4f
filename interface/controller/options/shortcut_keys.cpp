/*
 * Turns a command number into its tooltip text by way of the action bound to it.
 */
#include "interface/controller/options/shortcut_keys.h"

namespace {
IShortcutKeys g_noShortcutKeys;
const TServiceSlot<IShortcutKeys> g_shortcutKeysSlot{"IShortcutKeys", &g_noShortcutKeys};
} // namespace

IShortcutKeys& ShortcutKeys() { return g_shortcutKeysSlot.Get(); }

CRefWString CommandShortcutText(int32_t command)
{
    // A negative command skips the lookup and ends, like one without an action, as empty text.
    const int32_t action = command >= 0 ? ShortcutKeys().CommandAction(command) : -1;
    return action >= 0 ? ShortcutKeys().ShortcutText(action, true) : CRefWString();
}
