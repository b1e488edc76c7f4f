/*
 * Hands out references to a controller's private members, so a test can set up or inspect one
 * state object directly instead of driving the controller into that state. What comes back is the
 * live member, not a copy: a write changes the controller at once, and the reference is good only
 * while that controller exists.
 */
#pragma once
// The tests' (and the benchmarks') way to the controller's private state objects: CGameInterface names this access as
// its friend, and only tests define it.

#include "interface/controller/game_interface.h"

struct SGameInterfaceTestAccess {
    static SBoxSelection& Box(CGameInterface& c) { return c.m_box; }
    static SHoverState& Hover(CGameInterface& c) { return c.m_hover; }
    static SToolbarState& Toolbar(CGameInterface& c) { return c.m_toolbar; }
    static SGroupState& Groups(CGameInterface& c) { return c.m_groupState; }
    static SOrderState& Order(CGameInterface& c) { return c.m_order; }
    static SControllerPlayer& Player(CGameInterface& c) { return c.m_player; }
    static SSelectionState& Selection(CGameInterface& c) { return c.m_selection; }
    static SControllerCountdowns& Countdowns(CGameInterface& c) { return c.m_countdowns; }
    static SPanelState& Panels(CGameInterface& c) { return c.m_panels; }
    static SNetOrderState& Net(CGameInterface& c) { return c.m_net; }
    static CCommandStateSet& CommandStates(CGameInterface& c) { return c.m_commandStates; }
    static CCommandList& CommandList(CGameInterface& c) { return c.m_commandList; }
    static CMusicPlaylist& Music(CGameInterface& c) { return c.m_playlist; }
    // The reference to the vector stays valid while groups are added, but a reference to one of
    // its elements is lost when the vector reallocates.
    static std::vector<CGameInterface::SProductionGroups>& ProductionGroups(CGameInterface& c)
    {
        return c.m_productionGroups;
    }
};
using TestAccess = SGameInterfaceTestAccess;
