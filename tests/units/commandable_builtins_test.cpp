// The commandable built-ins: the distance estimates, the location, distance and map-bound
// queries, sides, resources and fog, orders, names and the object-kind tests.

#include "tests/units/repairer/repairer_fixture.h"

#include <string>
#include <vector>

#include "objects/sight/fog_planes.h"
#include "platform/x86/guest_handles.h"
#include "script/builtins/native_table.h"
#include "units/commandable_builtins.h"
#include "units/lifter/lifter_unit.h"
#include "units/unit_services.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

namespace commandable_builtins_test {
namespace {

using namespace repairertest;

// Calls script built-ins by their table index and checks the words they answer. The fixture
// registers three unit records and binds a handle table as the unit services; a test then places
// units, turns them into handles with H and passes those as argument words through Call to
// CallBuiltin. Texts travel by address through a small in-memory store. Handle 0 stands for no
// object: the queries tried with it answer 0, except 161, which answers -1.
constexpr int32_t kTankRef = 0x90000;
constexpr int32_t kPlaneRef = 0x90001;
constexpr int32_t kLifterRef = 0x90002;

// Guest memory that hands out texts by address.
class TextMemory : public IScriptGuestMemory {
public:
    bool ReadWord(uint32_t, uint32_t&) override { return false; }
    bool WriteWord(uint32_t, uint32_t) override { return false; }
    bool ReadText(uint32_t address, std::string& text) override
    {
        // An address is the text's index plus one, so 0 can never name a text. With two texts
        // stored, 1 and 2 can be read and 3 fails.
        if (address == 0 || address > texts.size())
            return false;
        text = texts[address - 1];
        return true;
    }
    uint32_t StoreText(std::string_view text) override
    {
        // Each store appends, so equal texts get separate addresses and addresses handed out
        // earlier keep their meaning.
        texts.emplace_back(text);
        return uint32_t(texts.size());
    }
    std::vector<std::string> texts;
};

class CommandableBuiltinTest : public SidesTest {
protected:
    void SetUp() override
    {
        SidesTest::SetUp();
        UnitRecord(kTankRef, "Tank", ClassId::Unit, 0);
        // Besides ref and name, this record differs from Tank just in the last argument; that
        // difference is what built-ins 157 to 159 answer by.
        UnitRecord(kPlaneRef, "Plane", ClassId::Unit, 4 << 3);
        UnitRecord(kLifterRef, "Lifter", CLifterUnit::kClassId, 0);
        BindUnitServices(&handles);
        world->margin = 2;
    }
    void TearDown() override
    {
        // Unbind while the handle table still exists, so the services are not left pointing at a
        // destroyed member, and before the base fixture takes down its own state.
        BindUnitServices(nullptr);
        SidesTest::TearDown();
    }
    uint32_t Call(int index, std::initializer_list<uint32_t> words)
    {
        std::vector<uint32_t> w(words);
        SBuiltinCall call;
        call.index = index;
        call.words = w;
        call.memory = &memory;
        return CallBuiltin(call);
    }
    // Answers come back as unsigned words; the cast lets a test compare with -1, which arrives as
    // 0xFFFFFFFF.
    int32_t CallInt(int index, std::initializer_list<uint32_t> words) { return int32_t(Call(index, words)); }
    uint32_t H(CRefPersistent* object) { return handles.HandleOf(object); }
    CGuestHandles handles;
    TextMemory memory;
};

// The largest absolute difference counts whole, the next by half and the smallest by a quarter,
// each share rounded down: 8, 4, 2 gives 8 + 2 + 0 = 10, and 3, 4 gives 4 + 1 = 5.
TEST_F(CommandableBuiltinTest, EstimatesAddHalvesAndQuartersOfTheSmallerDifferences)
{
    struct Case {
        int a, b, c, plane, space;
    };
    const Case cases[] = {
        {3, 4, 0, 5, 5}, {4, 4, 0, 6, 6}, {-7, 0, 0, 7, 7}, {8, 4, 2, 10, 10}, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaneEstimate(c.a, c.b), c.plane) << c.a << "," << c.b;
        EXPECT_EQ(SpaceEstimate(c.a, c.b, c.c), c.space) << c.a << "," << c.b << "," << c.c;
        EXPECT_EQ(SpaceEstimate(c.c, c.a, c.b), c.space) << "the order does not matter";
    }
    EXPECT_EQ(Call(0, {0, 0, 3, 4}), 5u);
    EXPECT_EQ(Call(0, {0, 0, 4, 4}), 6u);
    // Differences of -4 and -3 also give 4 + 1 = 5, so the sign drops out through the built-in
    // too.
    EXPECT_EQ(Call(0, {10, 10, 6, 7}), 5u);
}

TEST_F(CommandableBuiltinTest, PlayersAreFoundBySlot)
{
    EXPECT_EQ(CallInt(1, {}), 1);
    CPlayer* second = GameRecord().players[1];
    GameRecord().players[1] = nullptr;
    GameRecord().players[2] = second;
    // Two players in slots 0 and 2 answer 2, so the result is the highest filled slot and not the
    // player count less one, which would be 1.
    EXPECT_EQ(CallInt(1, {}), 2) << "slots 0 and 2";
    EXPECT_EQ(Call(113, {2}), 1u);
    EXPECT_EQ(Call(113, {1}), 0u);
    EXPECT_EQ(Call(113, {16}), 0u);
    EXPECT_EQ(Call(113, {uint32_t(-1)}), 0u);
    GameRecord().players[2] = nullptr;
    GameRecord().players[1] = second;
    GameRecord().players[0] = nullptr;
    GameRecord().players[1] = nullptr;
    EXPECT_EQ(CallInt(1, {}), -1) << "no player at all";
    // Both slots were emptied above, so they are filled again before the fixture is torn down.
    GameRecord().players[0] = players[0];
    GameRecord().players[1] = second;
}

TEST_F(CommandableBuiltinTest, LocationsAndDistancesOfObjects)
{
    // The tiles lie 3 and 4 apart, which the tile queries estimate as 4 + 3 / 2 = 5. A tile spans
    // 256 position units, so the fine queries work on 768 and 1024 instead.
    CUnit* u = Place<CUnit>(kTankRef, own, 10, 10);
    CUnit* o = Place<CUnit>(kTankRef, foe, 13, 14);
    EXPECT_EQ(Call(4, {H(o)}), 13u);
    EXPECT_EQ(Call(3, {H(o)}), 14u);
    EXPECT_EQ(Call(2, {H(o)}), 0u);
    EXPECT_EQ(Call(4, {0}), 0u) << "no object";
    EXPECT_EQ(Call(121, {H(u), H(o)}), 5u);
    EXPECT_EQ(Call(118, {H(u), H(o)}), 5u) << "a single-tile object's footprint is its tile";
    EXPECT_EQ(Call(120, {H(u), H(o)}), 1408u) << "1024 + 768 / 2: finer than the tile estimate";
    EXPECT_EQ(Call(119, {H(u), H(o)}), uint32_t(SpaceEstimate(3 * 256, 4 * 256, u->GetPosition().z - o->GetPosition().z)));
    EXPECT_EQ(Call(124, {H(u), 13, 14}), 5u);
    EXPECT_EQ(Call(123, {H(u), 13, 14}), 1408u);
    // On another layer the space distance is the plane distance.
    SMapPosition up = o->GetPosition();
    // The layer sits in z from bit 13 up, so this value moves the object to layer 1 while x and y,
    // and with them the plane distance, stay as they were.
    up.z = uint16_t(1 << 13);
    o->SetPosition(up, o->GetDirection(), 0);
    EXPECT_EQ(Call(116, {H(u), H(o)}), Call(117, {H(u), H(o)}));
    EXPECT_EQ(Call(119, {H(u), H(o)}), 1408u);
    EXPECT_EQ(Call(121, {0, H(o)}), 0u);
    EXPECT_EQ(Call(115, {H(o)}), uint32_t(o->GetHeading()));
}

TEST_F(CommandableBuiltinTest, SidesResourcesAndFog)
{
    CUnit* u = Place<CUnit>(kTankRef, own, 10, 10);
    CUnit* enemy = Place<CUnit>(kTankRef, foe, 12, 10);
    EXPECT_EQ(Call(162, {H(enemy)}), 0x2u);
    EXPECT_EQ(CallInt(161, {0}), -1);
    Planes().resources[TileIndex(20, 20)] = 7;
    // Every cell starts unexplored; the player's number comes from the services.
    EXPECT_EQ(Call(139, {H(u), 20, 20, 0}), 1u);
    EXPECT_EQ(Call(137, {H(u), 20, 20, 0}), 0u) << "hidden resources are not told";
    // The player's number picks the fog bit, so it is set to 0 here to match bit 0 cleared in the
    // next step.
    sides.numbers[own] = 0;
    // One fog cell covers 4 by 4 tiles, so tile 20 falls in cell 20 >> 2 = 5 on both axes. A set
    // bit means unexplored for that player number; the other players' bits keep their values.
    FogPlane(0)[(20 >> 2) * kFogGridSize + (20 >> 2)] &= uint16_t(~1u);
    EXPECT_EQ(Call(139, {H(u), 20, 20, 0}), 0u);
    EXPECT_EQ(Call(137, {H(u), 20, 20, 0}), 7u);
    EXPECT_EQ(Call(138, {H(u), 20, 20, 0}), 1u);
    EXPECT_EQ(Call(137, {H(u), 20, 20, 1}), 0u) << "resources lie on layer 0 only";
    EXPECT_EQ(Call(137, {H(u), 200, 20, 0}), 0u) << "outside the world";
    EXPECT_EQ(Call(140, {H(u)}), 0u);
    EXPECT_EQ(Call(141, {H(u)}), 0u) << "255 takes the player's number";
}

TEST_F(CommandableBuiltinTest, OrdersNamesAndMarks)
{
    CUnit* u = Place<CUnit>(kTankRef, own, 10, 10);
    EXPECT_EQ(Call(142, {H(u)}), 1u);
    Call(145, {H(u), 30});
    EXPECT_EQ(u->GetState(), CommandableState::Waiting);
    EXPECT_EQ(Call(144, {H(u)}), 1u);
    // Replacing the whole list gives this text address 1, the word passed to the naming call.
    memory.texts = {"Bertha"};
    Call(110, {H(u), 1});
    const uint32_t name = Call(109, {H(u)});
    // The name comes back as a newly stored text's address. The test must stop on 0, because name
    // - 1 would then wrap and index far outside the list.
    ASSERT_NE(name, 0u);
    EXPECT_EQ(memory.texts[name - 1], "Bertha");
    Call(14, {H(u)});
    EXPECT_TRUE(u->HasFlags(0x100));
    EXPECT_EQ(Call(114, {H(u)}), 0u);
    u->SetFlagBits(0x4000000);
    EXPECT_NE(Call(114, {H(u)}), 0u);
}

TEST_F(CommandableBuiltinTest, KindTestsAnswerByClassAndMovement)
{
    CUnit* tank = Place<CUnit>(kTankRef, own, 10, 10);
    CUnit* plane = Place<CUnit>(kPlaneRef, own, 12, 10);
    CUnit* lifter = Place<CLifterUnit>(kLifterRef, own, 14, 10);
    struct Case {
        int index;
        uint32_t tank, plane, lifter;
    };
    // Lifter and tank share the same movement value, so 152 separates them by class, while 157 to
    // 159 group them together against the plane. The rows of zeros check that other kind tests do
    // not claim any of the three.
    const Case cases[] = {
        {152, 0, 0, 1}, {151, 0, 0, 0}, {150, 0, 0, 0}, {157, 0, 1, 0}, {158, 1, 0, 1},
        {159, 1, 0, 1}, {160, 0, 0, 0}, {148, 0, 0, 0}, {146, 0, 0, 0}, {33, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.index, {H(tank)}), c.tank) << c.index;
        EXPECT_EQ(Call(c.index, {H(plane)}), c.plane) << c.index;
        EXPECT_EQ(Call(c.index, {H(lifter)}), c.lifter) << c.index;
        EXPECT_EQ(Call(c.index, {0}), 0u) << c.index << " of nothing";
    }
}

} // namespace
} // namespace commandable_builtins_test
