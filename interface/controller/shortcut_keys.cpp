#include "interface/controller/shortcut_keys.h"

namespace {

IShortcutKeys* g_keys = nullptr;

} // namespace

IShortcutKeys& ShortcutKeys()
{
    static IShortcutKeys none;
    return g_keys != nullptr ? *g_keys : none;
}

void SetShortcutKeys(IShortcutKeys* keys) { g_keys = keys; }
