// Stand-ins for the selection checks and the platoon selection that the controller's tick and
// notices call, until their own definitions are linked in. They are weak: the real operations
// replace them, and this file goes once those are on the main line.

#include "interface/game_interface.h"

__attribute__((weak)) int CGameInterface::ValidateSelections() { return 0; }
__attribute__((weak)) void CGameInterface::ValidateGroups() {}
__attribute__((weak)) void CGameInterface::RefreshSelectionsAfterCommand() {}
__attribute__((weak)) void CGameInterface::SelectOnly(CGameObject*) {}
