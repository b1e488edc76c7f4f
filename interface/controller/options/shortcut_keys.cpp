#include "interface/controller/options/shortcut_keys.h"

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

CRefWString CommandShortcutText(int32_t command)
{
    const int32_t action = command >= 0 ? ShortcutKeys().CommandAction(command) : -1;
    return action >= 0 ? ShortcutKeys().ShortcutText(action, true) : CRefWString();
}
namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_shortcutKeysSeam{"IShortcutKeys", [] { return IsRealService(&ShortcutKeys()); }};
} // namespace
