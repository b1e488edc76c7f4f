#pragma once
// What the panels read of the options store and of the key bindings, both kept elsewhere: five
// option values that the option command ("interface.SetOption") sets, and the text of the key bound
// to a command's action. The default answers the options' start values and no shortcut; the
// program binds the options store's answers once it exists (until then the default is on the
// program's line of stand-ins). Read live every time a panel decides.

#include "core/text/ref_string.h"

#include <cstdint>

enum class EPanelOption : int32_t {
    ShowCommandTooltips,        // start 1
    OnlyRequiredTooltips,       // start 0: unusable scroll arrows are disabled, not hidden
    ShowDescriptionsAsTooltips, // start 1
    ShowHPProgress,             // start 1
    ShowShieldProgress,         // start 1
};

class IPanelOptions {
public:
    virtual ~IPanelOptions() = default;
    virtual int32_t Value(EPanelOption option);
    // The text of the key bound to the key-binding action of a command, with the shortcut prefix
    // ("FormatShortcutKeyText"); false when the command has no action or the action no key.
    virtual bool CommandShortcutText(int32_t /*command*/, CRefWString* /*out*/) { return false; }
};

IPanelOptions& PanelOptions();
// Null restores the default.
void SetPanelOptions(IPanelOptions* options);

inline bool PanelOption(EPanelOption option) { return PanelOptions().Value(option) != 0; }
