// The player built-ins over the units of the sample level, called as scripts call them: units
// counted by kind and movement class, saved into buffers, counted there, combined and made again
// around a point, and handed to the other player.
#include "app/torvane/program_active_world.h"
#include "core/text/screen_print.h"
#include "objects/designs/unit_design.h"
#include "objects/system/object_services.h"
#include "players/builtins/saved_units.h"
#include "players/player.h"
#include "players/race_table.h"
#include "players/world/world_player.h"
#include "script/builtins/native_table.h"
#include "script/script_test_fakes.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/unit.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_record.h"
#include "world/game/game_step.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
constexpr int RestoreUnitsAtByKind = 1231;
constexpr int CountSavedByKind = 1233;
constexpr int ResetSavedUnits = 1230;
constexpr int AppendSavedUnitsBuffer = 1229;
constexpr int CreateUnitNearest = 1133;
constexpr int CreateUnitExact = 1134;
constexpr int CreateUnitTransported = 1130;
} // namespace Index

// The sample scout without its mount: a chassis that scripts can name without parts. It is served
// beside the sample records under a record number of the scout's table that the table leaves free.
class CBareRover : public CTemplateRecord {
public:
    const CTemplateRecord* scout = nullptr;
    const char* GetName() const override { return "BareRover"; }
    int GetValueCount() const override { return scout->GetValueCount(); }
    int32_t GetValue(int index) const override
    {
        return index >= CUnitDesign::kPermissionValue && index < CUnitDesign::kPermissionValue + 4 ? 0
                                                                                                    : scout->GetValue(index);
    }
    const char* GetText(int index) const override { return scout->GetText(index); }
};

class CWithBareRover : public CTemplateSource {
public:
    CTemplateSource* sample = nullptr;
    CBareRover record;
    int32_t ref = -1;
    const CTemplateRecord* GetRecord(int32_t templateRef) const override
    {
        return templateRef == ref ? &record : sample->GetRecord(templateRef);
    }
    int32_t FindRecordByName(const char* name) const override
    {
        return std::string(name) == "BareRover" ? ref : sample->FindRecordByName(name);
    }
    int32_t FindDataByName(const char* name) const override { return sample->FindDataByName(name); }
    const char* GetResearchName(int32_t index) const override { return sample->GetResearchName(index); }
    bool GetTableOf(int32_t templateRef, int32_t* category, int32_t* race) const override
    {
        return sample->GetTableOf(templateRef == ref ? scoutRef : templateRef, category, race);
    }
    int32_t GetTableRecordCount(int32_t templateRef) const override { return sample->GetTableRecordCount(templateRef); }
    int32_t scoutRef = -1;
};

// The kind groups of movement and role (the first two); the third, the chassis's data flags, is
// empty on the sample chassis.
constexpr uint32_t kMovementAndRole = 0xFF;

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
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
        ProgramContext().Bind<CGuestHandles>(&scripts.Handles());
        previousPrinter = ProgramContext().Bind<IScreenTextPrinter>(&printed);
    }
    void SetUp() override
    {
        SampleGameTest::SetUp();
        ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
        // The level's objects join their players' lists in the first game steps.
        for (int tick = 0; tick < 5; ++tick)
            GameStep(0);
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
    // Serves the bare rover beside the sample records until the test ends.
    void AddBareRover()
    {
        bare.sample = ObjectServices::TemplateSource();
        bare.scoutRef = bare.sample->FindRecordByName("ScoutRover");
        ASSERT_GE(bare.scoutRef, 0);
        bare.record.scout = bare.sample->GetRecord(bare.scoutRef);
        bare.ref = (bare.scoutRef & ~0xFFFF) | 0x7FFF;
        ProgramContext().Bind<CTemplateSource>(&bare);
    }
    void TearDown() override
    {
        if (bare.sample != nullptr)
            ProgramContext().Bind<CTemplateSource>(bare.sample);
        SampleGameTest::TearDown();
        ProgramContext().Bind<IScreenTextPrinter>(previousPrinter);
        ProgramContext().Bind<CGuestHandles>(nullptr);
    }
    CWithBareRover bare;
    CUnit* UnitNamed(CWorldPlayer* owner, const char* name)
    {
        CObjectRefArray** list = owner->GetUnitList();
        for (int32_t i = -1; NextLiveObject(list, &i);)
            if (std::string((**list)[i]->GetTemplateRecord()->GetName()) == name)
                return dynamic_cast<CUnit*>((**list)[i]);
        return nullptr;
    }

    CProgramActiveWorld activeWorld;
    CFakeGuestMemory memory;
    CPrinted printed;
    IScreenTextPrinter* previousPrinter = nullptr;
    CWorldPlayer* me = nullptr;
    CWorldPlayer* other = nullptr;
};

TEST_F(SamplePlayerUnitsTest, UnitsAreCountedByKindAndMovementClass)
{
    // The first player's scout (unarmed, class 0), gun tank (armed, class 1), gunship (class 3),
    // builder, repairer, minelayer and lifter.
    ASSERT_EQ(Call(Index::GetNumberOfUnits, me, {}), 7u);
    struct SCase {
        uint32_t mask;
        uint32_t count;
    } cases[] = {
        {0x1000 | 1, 1},          // the unarmed ground scout
        {0x2000 | 2, 1},          // the armed tank
        {0x2000 | 1, 0},          // no armed unit of class 0
        {0x200 | 0xF, 1},         // the builder
        {0x1000 | 0x2000 | 0x200 | 0x8000 | 0x4000 | 0x10000 | 0xF, 4}, // these kinds, every class
        {0x1000 | 0x2000, 0},     // kinds without a class
        {0xF, 0},                 // classes without a kind
        {0, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Call(Index::GetNumberOfUnitsByKind, me, {c.mask}), c.count) << std::hex << c.mask;
}

TEST_F(SamplePlayerUnitsTest, SavedUnitsAreCountedCombinedAndMadeAgain)
{
    EXPECT_EQ(Call(Index::SaveUnits, me, {7}), 6u) << "the index of the last of seven records";
    EXPECT_EQ(Call(Index::CountSavedByKind, me, {7, kMovementAndRole}), 7u);
    EXPECT_EQ(Call(Index::SaveUnits, me, {7}), 6u);
    EXPECT_EQ(Call(Index::CountSavedByKind, me, {7, kMovementAndRole}), 7u) << "saving again replaces the buffer";
    // Of the sample chassis only the gun tank has a data flag (bit 0: delivered at a landing zone),
    // so its record alone passes a mask with bits in that group.
    EXPECT_EQ(Call(Index::CountSaved, me, {7}), 1u);
    // Around the scout's tile: range 0 takes the scout only; range 1 adds the tank one tile
    // away diagonally, while the gunship (1 and 2 tiles away: distance 2) stays out.
    CUnit* scout = UnitNamed(me, "ScoutRover");
    ASSERT_NE(scout, nullptr);
    const int x = scout->GetTileX(), y = scout->GetTileY();
    EXPECT_EQ(Call(Index::SaveUnitsFromArea, me, {8, uint32_t(x), uint32_t(y), 0, 0}), 0u);
    EXPECT_EQ(Call(Index::CountSavedByKind, me, {8, kMovementAndRole}), 1u);
    EXPECT_EQ(Call(Index::SaveUnitsFromArea, me, {8, uint32_t(x), uint32_t(y), 1, 5}), 0u) << "another layer";
    EXPECT_EQ(Call(Index::CountSavedByKind, me, {8, kMovementAndRole}), 0u) << "nothing saved leaves no buffer";

    EXPECT_EQ(Call(Index::AppendSavedUnitsBuffer, me, {9, 7}), 7u);
    EXPECT_EQ(Call(Index::AppendSavedUnitsBuffer, me, {9, 9}), 14u);
    EXPECT_EQ(Call(Index::AppendSavedUnitsBuffer, me, {9, 99}), 14u) << "no source: nothing changes";
    Call(Index::ResetSavedUnits, me, {9});
    EXPECT_EQ(Call(Index::AppendSavedUnitsBuffer, me, {9, 99}), 0u) << "the buffer is gone";

    EXPECT_EQ(Call(Index::SaveUnit, me, {4, Handle(static_cast<CRefPersistent*>(scout))}), 0u);
    EXPECT_EQ(Call(Index::CountSavedByKind, me, {4, kMovementAndRole}), 1u);

    // Restoring twice makes the units twice; the buffer stays.
    const int centreX = x + 12, centreY = y + 12;
    EXPECT_EQ(Call(Index::RestoreUnitsAtByKind, me, {7, kMovementAndRole, uint32_t(centreX), uint32_t(centreY), 0}),
              7u);
    EXPECT_EQ(Call(Index::RestoreUnitsAtByKind, me, {7, kMovementAndRole, uint32_t(centreX), uint32_t(centreY), 0}),
              7u);
    EXPECT_EQ(Call(Index::GetNumberOfUnits, me, {}), 21u);
    EXPECT_EQ(Call(Index::CountSavedByKind, me, {7, kMovementAndRole}), 7u);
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
    EXPECT_EQ(Call(Index::GetNumberOfUnits, other, {}), before + 7);

    printed.lines.clear();
    const uint32_t chassis = memory.StoreText("NoSuchChassis");
    EXPECT_EQ(Call(Index::CreateUnitNearest, me, {40, 40, 0, 0, chassis, 0, 0, 0, 0}), 0u);
    ASSERT_FALSE(printed.lines.empty());
    EXPECT_NE(printed.lines.back().find("->CreateUnit - Bad template()"), std::string::npos) << printed.lines.back();
}

// The local player plays the sample race, and a script makes a gun tank with its cannon on the
// sample data: the chassis' mount takes the race's weapon.
TEST_F(SamplePlayerUnitsTest, AScriptMakesAUnitWithItsPartsOfTheSampleRace)
{
    EXPECT_NE(RaceTable().GetRecord(me->GetOwner()->race), nullptr) << "the local player's race has its record";
    const uint32_t chassis = memory.StoreText("GunTank");
    const uint32_t cannon = memory.StoreText("LightCannon");
    const uint32_t before = Call(Index::GetNumberOfUnits, me, {});
    const uint32_t made = Call(Index::CreateUnitNearest, me, {40, 40, 0, 0, chassis, cannon, 0, 0, 0});
    ASSERT_NE(made, 0u) << (printed.lines.empty() ? std::string() : printed.lines.back());
    auto* tank = dynamic_cast<CUnit*>(static_cast<CRefPersistent*>(scripts.Handles().ObjectOf(made)));
    ASSERT_NE(tank, nullptr);
    CGameObject* mounted = tank->GetMountedObject(0, 0);
    ASSERT_NE(mounted, nullptr) << "the cannon sits on the chassis' mount";
    EXPECT_STREQ(mounted->GetTemplateRecord()->GetName(), "LightCannon");
    EXPECT_EQ(Call(Index::GetNumberOfUnits, me, {}), before + 1);
}

TEST_F(SamplePlayerUnitsTest, UnitsAreMadeOnATileOrTheNearestFreeOne)
{
    AddBareRover();
    const uint32_t chassis = memory.StoreText("BareRover");
    CUnit* scout = UnitNamed(me, "ScoutRover");
    ASSERT_NE(scout, nullptr);
    const uint32_t x = uint32_t(scout->GetTileX()), y = uint32_t(scout->GetTileY());
    // The scout's own tile is taken: the exact form refuses it, the others find the next tile.
    printed.lines.clear();
    EXPECT_EQ(Call(Index::CreateUnitExact, me, {x, y, 0, 0, chassis, 0, 0, 0, 0}), 0u);
    ASSERT_FALSE(printed.lines.empty());
    EXPECT_NE(printed.lines.back().find("->CreateUnit - Bad position()"), std::string::npos) << printed.lines.back();
    EXPECT_EQ(Call(Index::GetNumberOfUnits, me, {}), 7u) << "the unit that found no place is gone";

    const uint32_t made = Call(Index::CreateUnitNearest, me, {x, y, 0, 0, chassis, 0, 0, 0, 0});
    ASSERT_NE(made, 0u);
    auto* unit = dynamic_cast<CUnit*>(static_cast<CRefPersistent*>(scripts.Handles().ObjectOf(made)));
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(unit->GetOwner(), me);
    EXPECT_LE(std::max(std::abs(unit->GetTileX() - int(x)), std::abs(unit->GetTileY() - int(y))), 1)
        << "the nearest free tile is next to the scout";
    EXPECT_EQ(Call(Index::GetNumberOfUnits, me, {}), 8u);

    // A free tile takes the unit exactly.
    const uint32_t exact = Call(Index::CreateUnitExact, me, {x + 6, y + 6, 0, 0, chassis, 0, 0, 0, 0});
    ASSERT_NE(exact, 0u);
    auto* placed = dynamic_cast<CUnit*>(static_cast<CRefPersistent*>(scripts.Handles().ObjectOf(exact)));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetTileX(), int(x) + 6);
    EXPECT_EQ(placed->GetTileY(), int(y) + 6);
    // A part for a mount the chassis does not have fails the design.
    EXPECT_EQ(Call(Index::CreateUnitNearest, me, {x, y, 0, 0, chassis, memory.StoreText("LightCannon"), 0, 0, 0}), 0u);
    EXPECT_NE(printed.lines.back().find("->CreateUnit - Bad template()"), std::string::npos);
    // Deliveries never go to the tunnel layer.
    EXPECT_EQ(Call(Index::CreateUnitTransported, me, {x, y, 1, 0, chassis, 0, 0, 0, 0}), 0u);
}

} // namespace
} // namespace sample_player_units_test
