// The controller's key handlers: a key over a game view is matched against the shortcut table
// (the player's bindings, interface/controller/options/shortcut_keys.h) row by row. A row of an interface
// action (129-288) runs the action; a row of a command presses the command's button on the
// command panel when the selection offers the command (enabled); otherwise the scan goes on, so a
// key bound to several commands goes to the first one the selection has. Auto-repeated key
// presses fire nothing; while a network game (or a watched replay) is paused only the pause key
// passes.

#include "interface/actions/shortcut_dispatch.h"
#include "interface/controller/controller_services.h"
#include "interface/controller/game_interface.h"
#include "interface/controller/options/shortcut_keys.h"
#include "interface/interface_host.h"
#include "interface/layout/viewport_placement.h"
#include "interface/session/order_session.h"
#include "interface/session/pause_notice.h"
#include "objects/commands/command_numbers.h"
#include "ui/input.h"
#include "world/game/game_services.h"

namespace {

constexpr uint32_t kKeyRepeat = 0x80;
constexpr uint32_t kScanEscape = 1;

// The row of the table whose command is the action; -1 when none.
int32_t RowOf(int32_t action) { return ShortcutKeys().CommandAction(action); }

} // namespace

int IsShortcutKey(int32_t row, uint32_t key) { return ShortcutKeys().ShortcutMatchesKey(row, key) ? 1 : 0; }

int IsActionKeyMatch(int32_t action, uint32_t key)
{
    const int32_t row = RowOf(action);
    return row >= 0 ? IsShortcutKey(row, key) : 0;
}

int IsEdgeGridKeyHeld()
{
    IShortcutKeys& keys = ShortcutKeys();
    const int32_t row = RowOf(InterfaceAction::ShowEdgeGrid);
    const uint32_t key = row >= 0 ? keys.BoundKey(row) : 0;
    const CInput* input = InterfaceInput();
    return key != 0 && key < 256 && input != nullptr && input->IsKeyDown(uint8_t(key)) && keys.ShortcutMatchesKey(row, key)
               ? 1
               : 0;
}

int CGameInterface::DispatchShortcut(uint32_t key, int pressed)
{
    IShortcutKeys& keys = ShortcutKeys();
    const uint32_t fires = pressed != 0 ? ShortcutFires::OnPress : ShortcutFires::OnRelease;
    const int32_t rows = keys.ActionCount();
    for (int32_t row = 0; row < rows; ++row) {
        if ((keys.ActionFlags(row) & fires) == 0 || !keys.ShortcutMatchesKey(row, key))
            continue;
        const int32_t command = keys.ActionCommand(row);
        if (command >= CommandNumber::FirstInterfaceAction && command <= CommandNumber::LastInterfaceAction) {
            ExecuteAction(command, pressed, 1);
            return 1;
        }
        const int32_t entry = m_commandList.Find(command);
        if (entry < 0 || m_commandList[entry].stateB == 0)
            continue;
        IControllerServices& services = ControllerServices();
        if (services.SelectionPanelKind() == DialogKind::SelectionPanel)
            services.PressCommandButton(entry);
        return 1;
    }
    return 0;
}

int CGameInterface::OnKeyDown(uint32_t scanCode, uint32_t extra)
{
    if ((extra & kKeyRepeat) != 0)
        return 0;
    const uint32_t k = scanCode & 0xFF;
    if (k == kScanEscape) {
        Cancel();
        return 1;
    }
    if (IsInputBlockedByPause() != 0 && IsActionKeyMatch(InterfaceAction::Pause, k) == 0)
        return 1;
    return DispatchShortcut(k, 1);
}

int CGameInterface::OnKeyUp(uint32_t scanCode)
{
    if (IsInputBlockedByPause() != 0)
        return 1;
    return DispatchShortcut(scanCode & 0xFF, 0);
}

