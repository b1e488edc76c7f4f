/*
 * Keeps the bound shortcut key service without owning it. While none is bound, callers share one
 * default object, so they need no null check.
 */
#include "interface/controller/shortcut_keys.h"

#include "core/app/service_seam.h"

namespace {

IShortcutKeys* g_keys = nullptr;

} // namespace

IShortcutKeys& ShortcutKeys()
{
    static IShortcutKeys none;
    return g_keys != nullptr ? *g_keys : none;
}

void SetShortcutKeys(IShortcutKeys* keys) { g_keys = keys; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_shortcutKeysSeam{"IShortcutKeys", [] { return IsRealService(&ShortcutKeys()); }};
} // namespace
