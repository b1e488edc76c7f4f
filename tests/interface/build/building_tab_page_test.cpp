// The building page's view of the player's pending building orders: how many of a type wait in
// the controller's world, whether a limit holds all of them back, and the progress of the first
// one under way.
#include "interface/build/building_tab_page.h"
#include "interface/panels/panel_controller.h"
#include "objects/commands/command.h"
#include "players/production/building_order.h"
#include "players/player.h"
#include "players/world/world_player.h"

#include <gtest/gtest.h>

namespace {

class CPageController : public IPanelController {
public:
    CWorldPlayer* worldPlayer = nullptr;
    CWorldPlayer* WorldPlayer() override { return worldPlayer; }
};

class BuildingOrderStatus : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_worldPlayer.owner = &m_player;
        m_other.owner = &m_player;
        m_controller.worldPlayer = &m_worldPlayer;
        ProgramContext().Bind<IPanelController>(&m_controller);
    }
    void TearDown() override
    {
        m_player.buildingOrders.clear();
        ProgramContext().Bind<IPanelController>(nullptr);
    }
    // An order of the type for the world player: waiting for a limit, under way with its total
    // and what is left.
    void Order(int32_t type, CWorldPlayer* worldPlayer, int32_t limitBlocked, int32_t started = 0, int32_t total = 0,
               int32_t remaining = 0)
    {
        SBuildingOrder order;
        order.command = new CCommand(347);
        order.command->m_templateA = type;
        order.worldPlayer = worldPlayer;
        order.limitBlocked = limitBlocked;
        order.started = started;
        order.total = total;
        order.remaining = remaining;
        m_player.buildingOrders.push_back(order);
    }

    CPlayer m_player;
    CWorldPlayer m_worldPlayer;
    CWorldPlayer m_other;
    CPageController m_controller;
    CBuildingTabPage m_page;
};

TEST_F(BuildingOrderStatus, CountsTheTypesOrdersInThisWorldAndTheirLimitAndProgress)
{
    constexpr int32_t kType = 0x00040001, kOtherType = 0x00040002;
    EXPECT_EQ(m_page.GetOrderStatus(kType).count, 0) << "no orders";

    Order(kType, &m_worldPlayer, 1);
    Order(kOtherType, &m_worldPlayer, 0);
    Order(kType, &m_other, 0); // another world's
    SBuildingOrderStatus status = m_page.GetOrderStatus(kType);
    EXPECT_EQ(status.count, 1);
    EXPECT_EQ(status.limitBlocked, 1) << "its only order waits";

    Order(kType, &m_worldPlayer, 0, 1, 300, 120);
    Order(kType, &m_worldPlayer, 1, 1, 500, 50);
    status = m_page.GetOrderStatus(kType);
    EXPECT_EQ(status.count, 3);
    EXPECT_EQ(status.limitBlocked, 0) << "one order that does not wait clears the label";
    EXPECT_EQ(status.underWay, 1);
    EXPECT_EQ(status.total, 300) << "the first order under way";
    EXPECT_EQ(status.left, 120);

    m_controller.worldPlayer = nullptr;
    EXPECT_EQ(m_page.GetOrderStatus(kType).count, 0) << "without a world player";
}

} // namespace
