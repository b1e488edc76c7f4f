// The builder of the sample level at work in the game's own step: ordered through its script
// with the commands the interface gives, it lays a road, builds a wall and has a power plant
// raised, paying for each from its player's money.
#include "buildings/building.h"
#include "buildings/building_services.h"
#include "core/io/files/file_system.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/parameters/parameter_files.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "objects_passive/passive.h"
#include "objects_special/object_class_services.h"
#include "players/world/world_player.h"
#include "scene/mesh/mesh_cache.h"
#include "script/modules/file_system_module_files.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "script/script_instance.h"
#include "script/script_runtime.h"
#include "support/temp_dir.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/builder/builder_unit.h"
#include "units/builder/line_planning.h"
#include "units/unit_services.h"
#include "world/game/game_services.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/services/object_model_services.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sample_builder_test {

class SampleBuilderTest : public sampletest::SampleGameTest {
protected:
    void MountMore() override { FileSystem().SetOutputPath(output.Path().string().c_str()); }
    void TearDown() override
    {
        if (builder != nullptr)
            builder->Release();
        sampletest::SampleGameTest::TearDown();
    }

    // Starts the sample level and finds the first player's builder; gives its player money.
    void StartWithBuilder()
    {
        ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
        world = GetWorldSlot(0);
        ASSERT_NE(world, nullptr);
        ForEachLiveInRect(world->rect, [this](CGameObject& object) {
            if (builder == nullptr && object.GetClassId() == ClassId::BuilderUnit) {
                builder = static_cast<CBuilderUnit*>(&object);
                builder->AddRef();
            }
        });
        ASSERT_NE(builder, nullptr) << "the sample level places a builder";
        ActiveServices::Get().AddMoney(builder->GetOwner(), 20000);
    }
    // The player's money less all it has earned so far (statistics word 0: its extractor pays it
    // while the builder works): what the builder's work costs shows as a drop of this.
    int32_t MoneyLessIncome()
    {
        CWorldPlayer* owner = builder->GetOwner();
        return ActiveServices::Get().GetMoney(owner) - owner->statistics.words[0];
    }
    // Hands the builder a command as its owner's order would.
    void Order(uint16_t number, std::vector<uint8_t> bytes, int32_t templateRef = -1)
    {
        auto* command = new CCommand(number);
        for (size_t i = 0; i < bytes.size(); ++i)
            command->m_bytes[i] = bytes[i];
        command->m_parameter = templateRef;
        builder->ReceiveCommand(command);
        command->Release();
    }
    // Game steps until `done` holds (at most `limit`); whether it held.
    template <class F>
    bool StepUntil(F done, int limit)
    {
        for (int tick = 0; tick < limit; ++tick) {
            if (done())
                return true;
            GameStep(0);
        }
        return done();
    }
    // The placed objects of a class standing on the tile.
    std::vector<CGameObject*> On(int x, int y, CTypeMask classId)
    {
        std::vector<CGameObject*> found;
        ForEachLiveInRect(STileRect{x, y, x + 1, y + 1}, [&](CGameObject& object) {
            if (IsKind(object.GetClassId(), classId) && object.HasFlags(ObjectFlag::Placed) && object.GetTileX() == x &&
                object.GetTileY() == y)
                found.push_back(&object);
        });
        return found;
    }
    // A row of three tiles, at least `from` rows below the builder, that a job of the kind can
    // use and whose neighbouring rows are free to stand on; false when none lies near.
    bool FindRow(int kind, int from, int* outX, int* outY)
    {
        const int bx = builder->GetTileX(), by = builder->GetTileY();
        auto usable = [&](int x, int y) { return builder->IsJobTileUsable(kind, x, y, 0, 0, 0) != 0; };
        for (int y = by + from; y < by + from + 12; ++y)
            for (int x = bx - 8; x <= bx + 8; ++x) {
                bool fits = true;
                for (int dx = -1; dx <= 3 && fits; ++dx)
                    for (int dy = -1; dy <= 1 && fits; ++dy)
                        fits = usable(x + dx, y + dy);
                if (fits) {
                    *outX = x;
                    *outY = y;
                    return true;
                }
            }
        return false;
    }
    static uint32_t TileClass(int x, int y) { return Planes().tileWord[TileIndex(x, y)] & TileWord::kClassMask; }

    testsupport::TempDir output;
    CWorld* world = nullptr;
    CBuilderUnit* builder = nullptr;
};

TEST_F(SampleBuilderTest, TheBuilderLaysARoadBuildsAWallAndRaisesABuilding)
{
    ASSERT_NO_FATAL_FAILURE(StartWithBuilder());
    const int32_t money = MoneyLessIncome();

    // A road of three tiles.
    int rx = 0, ry = 0;
    ASSERT_TRUE(FindRow(BuildJob::Road, 2, &rx, &ry));
    Order(32, {uint8_t(rx), uint8_t(ry), 0, uint8_t(rx + 2), uint8_t(ry), 0});
    EXPECT_EQ(builder->GetJobKind(), BuildJob::Road);
    EXPECT_TRUE(StepUntil(
        [&] {
            return TileClass(rx, ry) == 4 && TileClass(rx + 1, ry) == 4 && TileClass(rx + 2, ry) == 4 &&
                   builder->GetState() == CommandableState::Idle;
        },
        3000))
        << "road tiles at " << rx << "," << ry << ": " << TileClass(rx, ry) << TileClass(rx + 1, ry)
        << TileClass(rx + 2, ry);

    // A wall of three pieces further on.
    int wx = 0, wy = 0;
    ASSERT_TRUE(FindRow(BuildJob::Wall, ry - builder->GetTileY() + 3, &wx, &wy));
    Order(31, {uint8_t(wx), uint8_t(wy), 0, uint8_t(wx + 2), uint8_t(wy), 0});
    EXPECT_EQ(builder->GetJobKind(), BuildJob::Wall);
    EXPECT_TRUE(StepUntil(
        [&] {
            for (int x = wx; x <= wx + 2; ++x)
                if (On(x, wy, ClassId::Passive).empty())
                    return false;
            return builder->GetState() == CommandableState::Idle;
        },
        4000))
        << "wall pieces at " << wx << "," << wy;
    // Three pieces paid (wherever the wall's variants lie, they cost the same).
    const int32_t wall = builder->GetTemplateValue(BuilderValue::WallPiece);
    ASSERT_NE(ObjectServices::GetRecord(wall), nullptr);
    EXPECT_EQ(money - MoneyLessIncome(), 3 * ObjectServices::GetRecord(wall)->GetValue(PieceValue::Cost));
    const int bx = builder->GetTileX(), by = builder->GetTileY();

    // A power plant raised by its copula two tiles north of the builder.
    const int32_t plant = ObjectServices::FindRecordByName("PowerPlant");
    ASSERT_GE(plant, 0);
    int px = -1, py = -1;
    CGameObject* probe = CreateObjectFromTemplate(plant, builder->GetOwner(), 1);
    ASSERT_NE(probe, nullptr);
    for (int d = 3; d < 10 && px < 0; ++d)
        for (int y = by - d; y <= by + d && px < 0; ++y)
            for (int x = bx - d; x <= bx + d && px < 0; ++x)
                if (static_cast<CBuilding*>(probe)->CanPlaceAt(SMapPosition{uint16_t(x), uint16_t(y), 0}, 0, 0)) {
                    px = x;
                    py = y;
                }
    probe->Release();
    ASSERT_GE(px, 0) << "no place for a power plant near the builder";
    Order(28, {uint8_t(px), uint8_t(py), 0, 0}, plant);
    EXPECT_EQ(builder->GetJobKind(), BuildJob::Building);
    EXPECT_TRUE(StepUntil(
        [&] {
            for (CGameObject* object : On(px, py, ClassId::Building))
                if (object->GetTemplateRef() == plant)
                    return true;
            return false;
        },
        6000))
        << "the power plant stands";
}

TEST_F(SampleBuilderTest, TheBuilderBridgesTheLake)
{
    ASSERT_NO_FATAL_FAILURE(StartWithBuilder());
    const int32_t bridge = builder->GetTemplateValue(BuilderValue::BridgePiece);
    ASSERT_NE(bridge, -1) << "the sample builder lays bridge pieces";
    // The first column east of the builder where a narrow bridge can cross the lake southwards
    // and land on its far shore.
    int bx = -1, by = -1;
    CBuildPointArray plan;
    for (int x = builder->GetTileX() + 4; x < builder->GetTileX() + 20 && bx < 0; ++x)
        for (int y = builder->GetTileY() + 2; y < builder->GetTileY() + 30 && bx < 0; ++y) {
            int level = 0, deck = 0;
            if (!CanBridgeEndAt(x, y, 0, bridge, 0) ||
                !PlanNarrowBridge(x, y, 0, x, y + 30, 0, bridge, plan, &level, &deck))
                continue;
            for (int32_t i = 1; i < plan.GetCount(); ++i)
                if (plan[i].flag == 2 && i > 3) {
                    bx = x;
                    by = y;
                }
        }
    ASSERT_GE(bx, 0) << "no crossing of the lake near the builder";
    int32_t pieces = 0;
    while (pieces < plan.GetCount() && plan[pieces].flag != 0)
        ++pieces;
    const int32_t money = MoneyLessIncome();

    Order(34, {uint8_t(bx), uint8_t(by), 0, uint8_t(bx), uint8_t(by + 30), 0});
    EXPECT_EQ(builder->GetJobKind(), BuildJob::NarrowBridge);
    // The start bank is shaped to the deck and the first piece laid from it, paid.
    const int32_t deck = builder->GetBridgeWork().deckHeight;
    EXPECT_EQ(builder->GetBridgeWork().bankWorks, 1);
    // The builder has a mesh of its own: while it shapes the bank, dust rises at both ends of its
    // blade (its mesh points 36 and 37).
    ASSERT_NE(builder->GetMesh(), nullptr);
    SMapOffset blade;
    EXPECT_TRUE(builder->GetMesh()->GetSlotPositionAt(36, 0, &blade));
    EXPECT_TRUE(builder->GetMesh()->GetSlotPositionAt(37, 0, &blade));
    EXPECT_TRUE(StepUntil([&] { return builder->GetWorkEffect(0) != nullptr && builder->GetWorkEffect(1) != nullptr; },
                          3000))
        << "work effects while digging";
    EXPECT_TRUE(StepUntil([&] { return TileClass(bx, by) == 5; }, 3000)) << "the first piece at " << bx << "," << by;
    EXPECT_EQ(int(Planes().groundHeight[TileIndex(bx, by)]), deck) << "the bank's land-side corner";
    EXPECT_EQ(money - MoneyLessIncome(), ObjectServices::GetRecord(bridge)->GetValue(PieceValue::Cost));
    EXPECT_GT(pieces, 3);

    // The ramp opens onto the shaped bank, so the builder walks onto the deck and lays each
    // further piece from the one behind it, across the lake to the far shore; then it shapes the
    // far bank and has nothing left to do.
    auto laid = [&] {
        int32_t count = 0;
        for (int32_t i = 0; i < pieces; ++i)
            count += TileClass(plan[i].x, plan[i].y) == 5 ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(StepUntil(
        [&] {
            return laid() == pieces && builder->HasBuildPoints() == 0 && builder->GetBridgeWork().endWorks == 0 &&
                   builder->GetState() == CommandableState::Idle;
        },
        30000))
        << laid() << " of " << pieces << " pieces; the builder at " << builder->GetTileX() << ","
        << builder->GetTileY() << " in state " << builder->GetState();
    EXPECT_EQ(money - MoneyLessIncome(), pieces * ObjectServices::GetRecord(bridge)->GetValue(PieceValue::Cost));
    // The far end's ramp opens onto its bank as well: the last piece joins the shore.
    const SBuildPoint& last = plan[pieces - 1];
    CPassive* end = nullptr;
    ForEachLiveInRect(STileRect{last.x, last.y, last.x + 1, last.y + 1}, [&](CGameObject& object) {
        if (IsKind(object.GetClassId(), ClassId::Passive) && object.GetTileX() == last.x &&
            object.GetTileY() == last.y)
            end = static_cast<CPassive*>(&object);
    });
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(int(Planes().groundHeight[TileIndex(last.x, last.y + 1)]), deck) << "the far bank's land-side corner";
    EXPECT_TRUE(Planes().tileWord[TileIndex(last.x, last.y + 1)] & TileWord::kJoinUp)
        << "the deck's south end is open toward the far shore";
}

} // namespace sample_builder_test
