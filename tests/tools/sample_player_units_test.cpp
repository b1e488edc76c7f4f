// The player built-ins over the units of the sample level, called as scripts call them: units
// counted by kind and movement class, saved into buffers, counted there, combined and made again
// around a point, and handed to the other player.
#include "app/torvane/program_active_world.h"
#include "core/text/screen_print.h"
#include "players/builtins/saved_units.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "script/builtins/native_table.h"
#include "script/script_test_fakes.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/unit.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_record.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace sample_player_units_test {
namespace {

namespace Index {
constexpr int GetNumberOfUnits = 1223;
constexpr int GetNumberOfUnitsByKind = 1222;
constexpr int GiveAllUnitsTo = 1228;
constexpr int SaveUnits = 1239;
constexpr int SaveUnitsFromArea = 1237;
constexpr int SaveUnit = 1235;
constexpr int CountSaved = 1234;
constexpr int RestoreUnitsAt = 1232;
constexpr int ResetSavedUnits = 1230;
constexpr int AppendSavedUnitsBuffer = 1229;
constexpr int CreateUnitNearest = 1133;
} // namespace Index

class CPrinted : public IScreenTextPrinter {
public:
    int Print(std::string_view text) override
    {
        lines.emplace_back(text);
        return 0;
    }
    std::vector<std::string> lines;
};

class SamplePlayerUnitsTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        ActiveServices::Set(&activeWorld);
        BindWeaponClassServices();
        SetMissionManagerHandles(&scripts.Handles());
        previousPrinter = SetScreenTextPrinter(&printed);
    }
    void TearDown() override
    {
        SampleGameTest::TearDown();
        SetScreenTextPrinter(previousPrinter);
        SetMissionManagerHandles(nullptr);
    }
    void SetUp() override
    {
        SampleGameTest::SetUp();
        ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
        me = GetPlayerSlot(0)->GetWorldPlayer(0);
        other = GetPlayerSlot(1)->GetWorldPlayer(0);
        ASSERT_NE(me, nullptr);
        ASSERT_NE(other, nullptr);
    }
    uint32_t Handle(void* object) { return scripts.Handles().HandleOf(object); }
    uint32_t Call(int index, CWorldPlayer* receiver, std::initializer_list<uint32_t> args)
    {
        std::vector<uint32_t> words{Handle(receiver)};
        words.insert(words.end(), args.begin(), args.end());
        words.resize(size_t(GetBuiltinDescriptor(index).WordCount()), 0);
        SBuiltinCall call;
        call.index = index;
        call.words = words;
        call.memory = &memory;
        return CallBuiltin(call);
    }
    CUnit* UnitNamed(CWorldPlayer* owner, const char* name)
    {
        CObjectRefArray** list = owner->GetUnitList();
        for (int32_t i = -1; NextLiveObject(list, &i);)
            if (std::string((**list)[i]->GetTemplateRecord()->GetName()) == name)
                return dynamic_cast<CUnit*>((**list)[i]);
        return nullptr;
    }

    CProgramActiveWorld activeWorld;
    scripttest::CFakeGuestMemory memory;
    CPrinted printed;
    IScreenTextPrinter* previousPrinter = nullptr;
    CWorldPlayer* me = nullptr;
    CWorldPlayer* other = nullptr;
};

TEST_F(SamplePlayerUnitsTest, UnitsAreCountedByKindAndMovementClass)
{
    // The first player's scout (unarmed, class 0), gun tank (armed, class 1) and gunship (class 3).
    ASSERT_EQ(Call(Index::GetNumberOfUnits, me, {}), 3u);
    struct SCase {
        uint32_t mask;
        uint32_t count;
    } cases[] = {
        {0x1000 | 1, 1},          // the unarmed ground scout
        {0x2000 | 2, 1},          // the armed tank
        {0x2000 | 1, 0},          // no armed unit of class 0
        {0x1000 | 0x2000 | 0xF, 3}, // every kind and class
        {0x1000 | 0x2000, 0},     // kinds without a class
        {0xF, 0},                 // classes without a kind
        {0, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Call(Index::GetNumberOfUnitsByKind, me, {c.mask}), c.count) << std::hex << c.mask;
}

TEST_F(SamplePlayerUnitsTest, SavedUnitsAreCountedCombinedAndMadeAgain)
{
    EXPECT_EQ(Call(Index::SaveUnits, me, {7}), 2u) << "the index of the last of three records";
    EXPECT_EQ(Call(Index::CountSaved, me, {7}), 3u);
    EXPECT_EQ(Call(Index::SaveUnits, me, {7}), 2u);
    EXPECT_EQ(Call(Index::CountSaved, me, {7}), 3u) << "saving again replaces the buffer";
    // Around the scout's tile: range 0 takes the scout only; range 1 adds the tank one tile
    // away diagonally, while the gunship (1 and 2 tiles away: distance 2) stays out.
    CUnit* scout = UnitNamed(me, "ScoutRover");
    ASSERT_NE(scout, nullptr);
    const int x = scout->GetTileX(), y = scout->GetTileY();
    EXPECT_EQ(Call(Index::SaveUnitsFromArea, me, {8, uint32_t(x), uint32_t(y), 0, 0}), 0u);
    EXPECT_EQ(Call(Index::CountSaved, me, {8}), 1u);
    EXPECT_EQ(Call(Index::SaveUnitsFromArea, me, {8, uint32_t(x), uint32_t(y), 0, 1}), 1u);
    EXPECT_EQ(Call(Index::SaveUnitsFromArea, me, {8, uint32_t(x), uint32_t(y), 1, 5}), 0u) << "another layer";
    EXPECT_EQ(Call(Index::CountSaved, me, {8}), 0u) << "nothing saved leaves no buffer";

    EXPECT_EQ(Call(Index::AppendSavedUnitsBuffer, me, {9, 7}), 3u);
    EXPECT_EQ(Call(Index::AppendSavedUnitsBuffer, me, {9, 9}), 6u);
    EXPECT_EQ(Call(Index::AppendSavedUnitsBuffer, me, {9, 99}), 6u) << "no source: nothing changes";
    Call(Index::ResetSavedUnits, me, {9});
    EXPECT_EQ(Call(Index::CountSaved, me, {9}), 0u);

    EXPECT_EQ(Call(Index::SaveUnit, me, {4, Handle(static_cast<CRefPersistent*>(scout))}), 0u);
    EXPECT_EQ(Call(Index::CountSaved, me, {4}), 1u);

    // Restoring twice makes the units twice; the buffer stays.
    const int centreX = x + 12, centreY = y + 12;
    EXPECT_EQ(Call(Index::RestoreUnitsAt, me, {7, uint32_t(centreX), uint32_t(centreY), 0}), 3u);
    EXPECT_EQ(Call(Index::RestoreUnitsAt, me, {7, uint32_t(centreX), uint32_t(centreY), 0}), 3u);
    EXPECT_EQ(Call(Index::GetNumberOfUnits, me, {}), 9u);
    EXPECT_EQ(Call(Index::CountSaved, me, {7}), 3u);
}

TEST_F(SamplePlayerUnitsTest, ABufferAppendedToItselfStopsAtItsBound)
{
    Call(Index::SaveUnits, me, {1});
    uint32_t count = 0;
    for (int i = 0; i < 40; ++i)
        count = Call(Index::AppendSavedUnitsBuffer, me, {1, 1});
    EXPECT_EQ(count, uint32_t(kMaxSavedUnits));
}

TEST_F(SamplePlayerUnitsTest, UnitsAreHandedOverAndUnknownChassisAreReported)
{
    const uint32_t before = Call(Index::GetNumberOfUnits, other, {});
    Call(Index::GiveAllUnitsTo, me, {Handle(other)});
    EXPECT_EQ(Call(Index::GetNumberOfUnits, me, {}), 0u);
    EXPECT_EQ(Call(Index::GetNumberOfUnits, other, {}), before + 3);

    printed.lines.clear();
    const uint32_t chassis = memory.StoreText("NoSuchChassis");
    EXPECT_EQ(Call(Index::CreateUnitNearest, me, {40, 40, 0, 0, chassis, 0, 0, 0, 0}), 0u);
    ASSERT_FALSE(printed.lines.empty());
    EXPECT_NE(printed.lines.back().find("->CreateUnit - Bad template()"), std::string::npos) << printed.lines.back();
}

} // namespace
} // namespace sample_player_units_test
