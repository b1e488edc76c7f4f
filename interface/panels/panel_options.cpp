/*
 * Keeps one unowned pointer to the panels' options, preset to a built-in default so that reading
 * works before anything is bound.
 */
#include "interface/panels/panel_options.h"

namespace {

IPanelOptions g_default;
IPanelOptions* g_options = &g_default;

} // namespace

int32_t IPanelOptions::Value(EPanelOption option) { return option == EPanelOption::OnlyRequiredTooltips ? 0 : 1; }

IPanelOptions& PanelOptions() { return *g_options; }
void SetPanelOptions(IPanelOptions* options) { g_options = options != nullptr ? options : &g_default; }
