// Forming a platoon from the selection: command 332 reaches the world player with the selection,
// and a selection of fewer than two objects sends nothing.

#include "interface/controller/orders/platoon_order.h"
#include "objects/commands/command_numbers.h"
#include "tests/interface/selection_fixture.h"

namespace selectiontest {
namespace {

class PlatoonOrderTest : public SelectionTest {};

TEST_F(PlatoonOrderTest, SelectionOfTwoOrMoreGoesToTheWorldPlayerAsCommand332)
{
    CWorldPlayer& local = m_worldPlayers[kLocal];
    TestAccess::Player(*m_controller).worldPlayer = &local;
    Preselect({Make(ClassId::Unit, kLocal)});
    EXPECT_EQ(OrderFormPlatoon(*m_controller), 0);
    EXPECT_TRUE(local.pendingOrders.empty());

    Preselect({Make(ClassId::Unit, kLocal), Make(ClassId::Unit, kLocal, 11, 10)});
    EXPECT_EQ(OrderFormPlatoon(*m_controller), 1);
    ASSERT_EQ(local.pendingOrders.size(), 1u);
    EXPECT_EQ(local.pendingOrders[0].command->GetNumber(), CommandNumber::FormPlatoon);
    EXPECT_EQ(local.pendingOrders[0].objects.GetCount(), 2);
    local.pendingOrders.clear();
}

} // namespace
} // namespace selectiontest
