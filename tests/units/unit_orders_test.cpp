// The unit's orders and state handler: the order table, the stop rule by state, the states that
// hand over to idle, the visual values of the pose kinds, owner changes and the guard against a
// failing handler.
#include "unit_fixture.h"

#include <map>
#include <stdexcept>

#include "objects/active/active_services.h"
#include "players/world/world_player.h"

namespace {

using namespace unittest;

// Unit lists of the owners as the player services see them: (way, +1 added / -1 removed).
class CListRecorder : public CUnitPlayerServices {
public:
    void AddUnit(CWorldPlayer*, CGameObject*, int way) override { events.push_back(way); }
    void RemoveUnit(CWorldPlayer*, CGameObject*, int way) override { events.push_back(-way); }
    std::vector<int> events;
};

// Owners told apart by their bits: sight mask 0 of an owner is its own bit and its allies'.
class CBitsOfOwners : public CActiveWorld {
public:
    uint16_t GetPlayerBit(CWorldPlayer* owner) override { return bits[owner]; }
    uint16_t GetSightMask(CWorldPlayer* owner, int) override { return sight[owner]; }
    std::map<CWorldPlayer*, uint16_t> bits;
    std::map<CWorldPlayer*, uint16_t> sight;
};

class UnitOrders : public UnitTest {
protected:
    // A ground unit standing idle on (5, 5).
    CUnit* Standing(int32_t templateRef = kRover)
    {
        CUnit* unit = MakeUnit(templateRef);
        EXPECT_EQ(unit->PlaceOnTile(5, 5, 0, 0, 1, 0), 1);
        return unit;
    }
};

TEST_F(UnitOrders, MovementOrdersSetTheTargetByTheTable)
{
    // Target mode bits: 0x4 no make-way, 0x8 may shift target, 0x100 stays idle on arrival,
    // 0x800 no give-up count, 0xF000 the give-up count; 0x10 and up to 0xE0 the final heading.
    struct SCase {
        const char* name;
        int32_t templateRef;
        uint16_t order;
        int16_t value4;
        uint16_t modeMask;
        uint16_t mode;
        int layerBits; // targetMode & 3
        int32_t state;
    };
    const SCase cases[] = {
        {"2: all options", kRover, 2, 0, 0x09FC, 0x09FC, 0, UnitState::Moving},
        {"3: plain", kRover, 3, 0, 0x09FC, 0x08F0, 0, UnitState::Moving},
        {"4: final heading from value4", kRover, 4, 0x40, 0x09FC, 0x094C, 0, UnitState::Moving},
        {"5: final heading, plain", kRover, 5, 0x60, 0x09FC, 0x0860, 0, UnitState::Moving},
        {"6 on the ground is 2", kRover, 6, 0, 0x09FC, 0x09FC, 0, UnitState::Moving},
        {"9 on the ground is 3", kRover, 9, 0, 0x09FC, 0x08F0, 0, UnitState::Moving},
        {"10: give-up count 3", kRover, 10, 3, 0xF800, 0x3000, 0, UnitState::Moving},
        {"10: give-up count keeps four bits", kRover, 10, 20, 0xF800, 0x4000, 0, UnitState::Moving},
        {"6 flies at band 2", kFlyer, 6, 0, 0, 0, 2, UnitState::Moving},
        {"8 flies at band 3", kFlyer, 8, 0, 0, 0, 3, UnitState::Moving},
        {"4 flies at band 1", kFlyer, 4, 0x20, 0x00F0, 0x0020, 1, UnitState::Moving},
        {"13 on the ground is dropped", kRover, 13, 0, 0, 0, 0, CommandableState::Idle},
        {"14 on the ground is dropped", kRover, 14, 0, 0, 0, 0, CommandableState::Idle},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareTiles();
        CUnit* unit = Standing(c.templateRef);
        unit->SetOrderArgs4(c.order, 9, 7, 0, c.value4);
        EXPECT_EQ(unit->GetOrder().command, 0) << "the order is taken";
        EXPECT_EQ(unit->GetState(), c.state);
        if (c.state != UnitState::Moving)
            continue;
        EXPECT_EQ(unit->Motion().targetTileX, 9);
        EXPECT_EQ(unit->Motion().targetTileY, 7);
        EXPECT_EQ(unit->Motion().targetMode & c.modeMask, c.mode);
        EXPECT_EQ(unit->Motion().targetMode & 3, c.layerBits);
        EXPECT_FALSE(unit->HasFlags(UnitFlag::NotIdle)) << "a moving unit may be asked to make way";
    }
}

TEST_F(UnitOrders, OrdersMeetTheStateTheUnitIsIn)
{
    // (state before, order) -> state after and whether the order is still pending.
    struct SCase {
        const char* name;
        int32_t state;
        uint16_t order;
        int32_t after;
        bool pending;
    };
    const SCase cases[] = {
        {"a move while deployed undeploys and moves", UnitState::Deployed, 2, UnitState::Moving, false},
        {"a move waits for the wait", CommandableState::Waiting, 2, CommandableState::Waiting, true},
        {"a move while finishing restarts", UnitState::Finishing, 2, UnitState::Moving, false},
        {"a wait order undeploys", UnitState::Deployed, 1, CommandableState::Idle, true},
        {"a wait order stops the turn on its tile", UnitState::Turning, 1, UnitState::Moving, true},
        {"a wait order ends a landing", UnitState::Landing, 1, UnitState::Finishing, true},
        {"a wait order ends the service", UnitState::Landed, 1, UnitState::LeavingService, true},
        {"nothing while leaving the service", UnitState::LeavingService, 1, UnitState::LeavingService, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareTiles();
        CUnit* unit = Standing();
        if (c.state == UnitState::Deployed)
            unit->SetDeployed(1);
        unit->SetStateWord(c.state);
        unit->SetOrderArgs4(c.order, 8, 8, 0, 5);
        unit->ApplyOrder();
        EXPECT_EQ(unit->GetState(), c.after);
        EXPECT_EQ(unit->GetOrder().command != 0, c.pending);
        EXPECT_FALSE(unit->HasFlags(UnitFlag::Deployed));
        if (c.state == UnitState::Turning) {
            EXPECT_EQ(unit->Motion().targetTileX, 5) << "the stop tile becomes the target";
            EXPECT_EQ(unit->Motion().targetTileY, 5);
        }
    }
}

TEST_F(UnitOrders, ServiceStatesEndIdleAndTakeThePendingOrder)
{
    CUnit* unit = Standing();
    // Landed: the timer runs down first, then the unit is done.
    unit->SetStateWord(UnitState::Landed);
    unit->Motion().stateTimer = 2;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(unit->UpdateState(), 1);
        EXPECT_EQ(unit->GetState(), UnitState::Landed);
    }
    EXPECT_EQ(unit->UpdateState(), 1);
    EXPECT_EQ(unit->GetState(), CommandableState::Idle);

    // Finishing with nothing under way: idle, and the order waiting for that starts.
    unit->SetStateWord(UnitState::Finishing);
    unit->SetOrderArgs(2, 9, 9, 0);
    EXPECT_EQ(unit->GetState(), UnitState::Finishing);
    EXPECT_EQ(unit->UpdateState(), 1);
    EXPECT_EQ(unit->GetState(), UnitState::Moving);
    EXPECT_EQ(unit->Motion().targetTileX, 9);

    // A landing that is over waits 20 ticks on the landing point.
    unit->SetStateWord(UnitState::Landing);
    EXPECT_EQ(unit->UpdateState(), 1);
    EXPECT_EQ(unit->GetState(), UnitState::Landed);
    EXPECT_EQ(unit->Motion().stateTimer, 20);

    // A state the handler does not know: the script is not stepped.
    unit->SetStateWord(9);
    EXPECT_EQ(unit->UpdateState(), 0);
}

TEST_F(UnitOrders, WalkingPoseFollowsTheWalkingSpeed)
{
    objtest::FakeRecord& walker = m_services.AddRecord(0x10003, "Unit", "m", int32_t(ClassId::Unit));
    walker.numbers[UnitValue::Movement] = 0x02; // pose kind 2
    walker.numbers[UnitValue::Passability0] = 10;
    const std::pair<uint8_t, int> cases[] = {{84, 0}, {85, 8}, {96, 8}, {97, 16}, {108, 16}, {109, 24}};
    for (const auto& [speed, pose] : cases) {
        SCOPED_TRACE(int(speed));
        PrepareTiles();
        CUnit* unit = Standing(0x10003);
        unit->Motion().animSpeed = speed;
        unit->Motion().animPhase = 10;
        unit->UpdateState();
        EXPECT_EQ(unit->GetDirection().roll, pose) << "the pose byte";
        EXPECT_EQ(unit->Motion().animPhase, 10 + speed / 6);
    }
}

TEST_F(UnitOrders, OwnerChangeStopsOnlyForANewOwnerOutsideTheAllies)
{
    CListRecorder lists;
    ProgramContext().Bind<CUnitPlayerServices>(&lists);
    CBitsOfOwners owners;
    ProgramContext().Bind<CActiveWorld>(&owners);
    CWorldPlayer players[3];
    CWorldPlayer* oldOwner = &players[0];
    CWorldPlayer* ally = &players[1];
    CWorldPlayer* enemy = &players[2];
    owners.bits = {{oldOwner, 1}, {ally, 2}, {enemy, 4}};
    owners.sight = {{oldOwner, 3}};
    for (CWorldPlayer* next : {ally, enemy}) {
        SCOPED_TRACE(next == ally ? "ally" : "enemy");
        PrepareTiles();
        lists.events.clear();
        CUnit* unit = Standing();
        unit->SetOwner(oldOwner);
        unit->SetOrderArgs(2, 9, 9, 0);
        unit->SetStateWord(UnitState::Turning);
        unit->ChangeOwner(next);
        EXPECT_EQ(unit->GetOwner(), next);
        // An ally takes the unit over turning; anyone else stops it on its stop tile.
        EXPECT_EQ(unit->GetState(), next == ally ? UnitState::Turning : UnitState::Moving);
        EXPECT_EQ(unit->Motion().targetTileX, next == ally ? 9 : 5);
        EXPECT_EQ(lists.events, (std::vector<int>{1, -2, 3})) << "placed, left the old list, joined the new";
        unit->SetOwner(nullptr);
    }
    ProgramContext().Bind<CActiveWorld>(nullptr);
    ProgramContext().Bind<CUnitPlayerServices>(nullptr);
}

// A unit whose state handler fails: it is reported and killed instead of taking the tick down,
// and the tile it stood on is free again.
class CFailingUnit : public CUnit {
public:
    void SetIdle(int idle) override
    {
        if (fail)
            throw std::runtime_error("idle refused");
        CUnit::SetIdle(idle);
    }
    bool fail = false;
};

TEST_F(UnitOrders, AFailingHandlerReportsAndRemovesTheUnit)
{
    auto* unit = new CFailingUnit;
    ASSERT_EQ(unit->InitFromTemplate(kRover), 1);
    ASSERT_EQ(unit->PlaceOnTile(4, 4, 0, 0, 1, 0), 1);
    unit->SetFlagBits(ObjectFlag::Alive);
    EXPECT_EQ(Mark(4, 4), TileMark::Idle);
    unit->SetStateWord(UnitState::LeavingService);
    unit->fail = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(unit->UpdateState(), 0);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("idle refused"), std::string::npos) << "the failure is reported, not silent";
    EXPECT_FALSE(unit->HasFlags(ObjectFlag::Alive));
    EXPECT_EQ(Mark(4, 4), TileMark::Free);
    unit->Release();
}

TEST_F(UnitOrders, LeavingTheMapFreesItsTileAndItsCommittedTile)
{
    CListRecorder lists;
    ProgramContext().Bind<CUnitPlayerServices>(&lists);
    CUnit* unit = Standing();
    unit->Motion().routeSteps = uint64_t(1) | uint64_t(1) << RouteSteps::CountShift; // next: east
    unit->SetFlagBits(UnitFlag::StepCommitted | UnitFlag::Moving);
    unit->SetTileLayer(TileMark::Entering, 6, 5, 0, 1);
    unit->OnStage(0);
    EXPECT_EQ(Mark(5, 5), TileMark::Free);
    EXPECT_EQ(Mark(6, 5), TileMark::Free);
    EXPECT_EQ(unit->GetFlags() & (UnitFlag::StepCommitted | UnitFlag::Moving | UnitFlag::InUnitList), 0u);
    EXPECT_EQ(lists.events, (std::vector<int>{1, -1}));
    ProgramContext().Bind<CUnitPlayerServices>(nullptr);
}

} // namespace
