#pragma once
// The tests' way to the controller's private state objects: CGameInterface names this access as
// its friend, and only tests define it.

#include "interface/controller/game_interface.h"

struct SGameInterfaceTestAccess {
    static SBoxSelection& Box(CGameInterface& c) { return c.m_box; }
    static SHoverState& Hover(CGameInterface& c) { return c.m_hover; }
    static SToolbarState& Toolbar(CGameInterface& c) { return c.m_toolbar; }
    static SGroupState& Groups(CGameInterface& c) { return c.m_groupState; }
    static SOrderState& Order(CGameInterface& c) { return c.m_order; }
};
using TestAccess = SGameInterfaceTestAccess;
