// The unit type's built-ins that act on an object directly: figures and refills, damage,
// destruction and removal, owner and paint colour, recycle percent, level, unit script, and the
// train built-ins with their reports.
#include "tests/units/unit_fixture.h"

#include <climits>
#include <cstdio>

#include "objects/active/active.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_table.h"
#include "script/builtins/native_table.h"
#include "script/script_test_fakes.h"

namespace unit_object_builtins_test {
namespace {

using namespace unittest;

namespace Index {
// These numbers index the built-in table. Call uses one number both to look up the descriptor's
// word count and to choose the built-in, so a wrong value would run another function with another
// argument count.
constexpr int IsTrainGone = 2364;
constexpr int IsTrainMoving = 2365;
constexpr int StopMoving = 2366;
constexpr int StartTrain = 2367;
constexpr int SetUnitLevel = 2368;
constexpr int GetUnitLevel = 2369;
constexpr int SetUnitScript = 2370;
constexpr int GetRecyclePercent = 2371;
constexpr int SetRecyclePercent = 2372;
constexpr int Repaint = 2379;
constexpr int ChangePlayer = 2380;
constexpr int IsInWorld = 2381;
constexpr int DamageUnit = 2382;
constexpr int RemoveUnit = 2383;
constexpr int KillUnit = 2384;
constexpr int RegenerateElectronics = 2385;
constexpr int GetElectronics = 2387;
constexpr int GetShield = 2390;
constexpr int GetAmmo = 2393;
constexpr int RegenerateHP = 2394;
constexpr int GetMaxHP = 2395;
constexpr int GetHP = 2396;
} // namespace Index

// A map object that is not active.
class Plain : public CMapObject {};

// An aircraft that is not a unit (the transporters' family): it keeps its owner.
class Aircraft : public CActive {
public:
    uint32_t GetClassId() const override { return ClassId::Aircraft; }
};

// An engine or car whose run state the train answers give.
class TrainCar : public CGameObject {
public:
    // The train built-ins answer only for a live receiver, so a car starts alive. The test of the
    // dead receiver clears the flag again.
    TrainCar() { SetFlagBits(ObjectFlag::Alive); }
    uint32_t GetClassId() const override { return ClassId::Train; }
    // The run state as the built-ins see it: a start needs 0 and leaves 2, a stop needs 2 and
    // leaves 3. The test also sets 0 to 5 directly.
    int state = 0;
};

// Takes the place of the bound script world, so that the train built-ins reach these answers
// through the program context. The casts are unchecked and hold only for a TrainCar; the built-ins
// must turn other receivers away before calling in here.
class Trains : public CUnitScriptWorld {
public:
    int StartTrain(CGameObject* train, int x, int y, int mode, int wait) override
    {
        // Recorded before the state is checked, so a refused start overwrites the list as well.
        // The test therefore reads it before its second start.
        started = {x, y, mode, wait};
        auto* car = static_cast<TrainCar*>(train);
        if (car->state != 0)
            return 0;
        car->state = 2;
        return 1;
    }
    int StopTrain(CGameObject* train) override
    {
        auto* car = static_cast<TrainCar*>(train);
        if (car->state != 2)
            return 0;
        car->state = 3;
        return 1;
    }
    int GetTrainRunState(CGameObject* train) override { return static_cast<TrainCar*>(train)->state; }
    std::vector<int> started;
};

class UnitObjectBuiltinsTest : public UnitTest {
protected:
    // A null object becomes word 0. The void pointer loses the object's type, so callers cast to
    // CRefPersistent first to hand over the address of that base.
    uint32_t Word(void* object) { return object != nullptr ? handles.HandleOf(object) : 0; }
    uint32_t Call(int index, uint32_t receiver, std::vector<uint32_t> args = {}, IScriptGuestMemory* memory = nullptr)
    {
        std::vector<uint32_t> words{receiver};
        words.insert(words.end(), args.begin(), args.end());
        // The word count includes the receiver, which is already the first word. Arguments a test
        // leaves out become 0, and surplus ones are cut off.
        words.resize(size_t(GetBuiltinDescriptor(index).WordCount()), 0);
        SBuiltinCall call{index, words};
        call.memory = memory;
        const uint32_t result = CallBuiltin(call);
        // An error in these built-ins is only printed: the script goes on, even after a null
        // receiver or a refused argument.
        EXPECT_FALSE(call.endScriptCall) << index;
        return result;
    }
    // A literal nullptr picks this overload, as it does not convert to a word; a raw handle such
    // as 0xBEEFu picks the other. No guest memory is passed here, so a built-in that reads a text
    // needs the first overload.
    uint32_t Call(int index, CGameObject* receiver, std::vector<uint32_t> args = {})
    {
        return Call(index, Word(static_cast<CRefPersistent*>(receiver)), std::move(args));
    }
    // The tile must be free, as the placement is expected to answer 1; tests that place several
    // units give each its own. The maximum is set before the hit points, so that values up to 400
    // fit under it.
    CUnit* PlacedUnit(int x, int y, int hitPoints)
    {
        CUnit* unit = MakeUnit();
        EXPECT_EQ(unit->PlaceOnTile(x, y, 0, 0, 1, 0), 1);
        unit->SetMaxHitPoints(400);
        unit->SetHitPoints(hitPoints);
        return unit;
    }
    // Eight upper-case digits with leading zeros, the way the reports print a handle: 0xBEEF gives
    // 0000BEEF.
    static std::string Hex(uint32_t word)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", word);
        return text;
    }
};

// The percent applies to the current hit points, is held to 0-100 and taken in 64 bits; the
// armour never reduces it. KillUnit destroys whatever the armour; on a dead object it reports.
TEST_F(UnitObjectBuiltinsTest, DamageIsAPercentOfTheCurrentHitPointsAndPassesTheArmour)
{
    // With armour at 50, any reduction by it would change the figures expected below.
    m_services.records[kRover].numbers[TemplateValue::ArmourPercent] = 50;
    // The damage is rounded down: 50 percent of 301 is 150.5, so 150 is taken and 151 remain; 33
    // percent is 99.33, so 99 is taken and 202 remain. Negative percents count as 0 and those
    // above 100 as 100.
    struct SCase {
        int percent;
        int hitPointsAfter;
    } cases[] = {
        {50, 151}, {0, 301}, {-50, 301}, {INT_MIN, 301}, {33, 202}, {100, 0}, {101, 0}, {INT_MAX, 0},
    };
    int n = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.percent);
        CUnit* unit = PlacedUnit(1 + n++, 2, 301);
        Call(Index::DamageUnit, unit, {uint32_t(c.percent)});
        EXPECT_EQ(unit->GetHitPoints(), c.hitPointsAfter);
        EXPECT_EQ(unit->HasFlags(ObjectFlag::Alive), c.hitPointsAfter > 0);
    }

    CUnit* armoured = PlacedUnit(1, 5, 300);
    Call(Index::KillUnit, armoured);
    EXPECT_FALSE(armoured->HasFlags(ObjectFlag::Alive));
    // The printer is made after the first KillUnit, so it holds only the reports of the two calls
    // on the dead unit. Neither report shows an argument, although DamageUnit was given 50.
    CRecordingPrinter printed;
    Call(Index::KillUnit, armoured);
    Call(Index::DamageUnit, armoured, {50});
    const std::string head = "\nError in script -> (" + Hex(Word(static_cast<CRefPersistent*>(armoured)));
    EXPECT_EQ(printed.m_text, head + ")->KillUnit()" + head + ")->DamageUnit()");
}

// The figures answer any object (0 for what it lacks) and report only a null receiver; the
// refills want an active object.
TEST_F(UnitObjectBuiltinsTest, FiguresAnswerAnyObjectAndRefillsWantAnActiveOne)
{
    auto* plain = new Plain;
    // The maximum differs from the current value, so a refill that wrongly accepted this object
    // would show as 90 instead of 77.
    plain->SetMaxHitPoints(90);
    plain->SetHitPoints(77);
    {
        CRecordingPrinter printed;
        EXPECT_EQ(Call(Index::GetHP, plain), 77u);
        EXPECT_EQ(Call(Index::GetMaxHP, plain), 90u);
        for (int index : {Index::GetShield, Index::GetAmmo, Index::GetElectronics})
            EXPECT_EQ(Call(index, plain), 0u) << index;
        EXPECT_EQ(printed.m_text, "");
        EXPECT_EQ(Call(Index::GetHP, nullptr), 0u);
        // A handle that names no object is treated as a null receiver, so the report prints
        // 00000000 and not 0000BEEF.
        EXPECT_EQ(Call(Index::GetHP, 0xBEEFu), 0u) << "a handle of nothing";
        EXPECT_EQ(printed.m_text, "\nError in script -> (00000000)->GetHP()\nError in script -> (00000000)->GetHP()");
    }
    {
        CRecordingPrinter printed;
        Call(Index::RegenerateHP, plain);
        EXPECT_EQ(plain->GetHitPoints(), 77);
        EXPECT_EQ(printed.m_text,
                  "\nError in script -> (" + Hex(Word(static_cast<CRefPersistent*>(plain))) + ")->RegenerateHP()");
    }
    CUnit* unit = PlacedUnit(3, 3, 10);
    Call(Index::RegenerateHP, unit);
    EXPECT_EQ(unit->GetHitPoints(), unit->GetMaxHitPoints());
    Call(Index::RegenerateElectronics, unit);
    EXPECT_EQ(unit->GetDisableCounter(), 0);
    plain->Release();
}

// RemoveUnit takes a live object off the map without destroying it.
TEST_F(UnitObjectBuiltinsTest, RemoveUnitTakesTheObjectOffTheMapAlive)
{
    CUnit* unit = PlacedUnit(6, 6, 100);
    // Without this check the expectations after the removal would also hold for a unit that was
    // never on the map.
    ASSERT_TRUE(unit->HasFlags(ObjectFlag::Placed));
    Call(Index::RemoveUnit, unit);
    EXPECT_FALSE(unit->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(unit->GetHitPoints(), 100);
    EXPECT_EQ(Mark(6, 6), 0) << "its tile is free";
}

// The recycle percent comes from the owner until the unit is given its own, and reads 255 while
// there is neither. The own value is kept in one byte: 300 is 256 + 44, so 44 comes back.
TEST_F(UnitObjectBuiltinsTest, RecyclePercentAndLevel)
{
    auto* owner = new CWorldPlayer;
    owner->SetDefaultUnitsRecyclePercent(37);
    CUnit* unit = PlacedUnit(2, 2, 100);
    EXPECT_EQ(Call(Index::GetRecyclePercent, unit), 255u) << "no owner to ask";
    unit->SetOwner(owner);
    EXPECT_EQ(Call(Index::GetRecyclePercent, unit), 37u) << "the owner's default";
    Call(Index::SetRecyclePercent, unit, {300});
    EXPECT_EQ(Call(Index::GetRecyclePercent, unit), 44u) << "the low 8 bits of 300";

    // Levels out of range are dropped, not held to the nearest valid one: after 9 and after -1 the
    // level is still 0.
    for (uint32_t ignored : {9u, uint32_t(-1)}) {
        Call(Index::SetUnitLevel, unit, {ignored});
        EXPECT_EQ(Call(Index::GetUnitLevel, unit), 0u) << int(ignored);
    }
    Call(Index::SetUnitLevel, unit, {5});
    EXPECT_EQ(Call(Index::GetUnitLevel, unit), 5u);
    // Setting a level also moves the experience points to the value belonging to that level, so
    // the two stay in step.
    EXPECT_EQ(unit->GetExperiencePoints(), CActive::GetExperienceValue(5, 0));

    CRecordingPrinter printed;
    EXPECT_EQ(Call(Index::GetUnitLevel, nullptr), 0u);
    Call(Index::SetRecyclePercent, nullptr, {7});
    // Only the setter reports the null receiver, and under a name that differs from its index
    // constant. GetUnitLevel returns 0 without a word.
    EXPECT_EQ(printed.m_text, "\nError in script -> (00000000)->SetObjectRecyclePercent(7)");
    // The unit outlives this test body, so it must let go of the owner before the test drops its
    // own reference.
    unit->SetOwner(nullptr);
    owner->Release();
}

// ChangePlayer and Repaint take a player object; the aircraft family keeps its owner; the paint
// colour is the player's number.
TEST_F(UnitObjectBuiltinsTest, ChangePlayerAndRepaint)
{
    auto* first = new CWorldPlayer;
    auto* second = new CWorldPlayer;
    // An index other than 0 makes the colour written by Repaint distinguishable from a default.
    second->playerIndex = 6;
    const uint32_t secondWord = Word(static_cast<CRefPersistent*>(second));
    CUnit* unit = PlacedUnit(4, 8, 100);
    unit->SetOwner(first);
    auto* aircraft = new Aircraft;
    aircraft->SetOwner(first);

    Call(Index::Repaint, unit, {secondWord});
    EXPECT_EQ(unit->GetColour(), 6);
    Call(Index::ChangePlayer, aircraft, {secondWord});
    EXPECT_EQ(aircraft->GetOwner(), first);
    // The change of owner also undoes the paint: the colour goes from 6 to 255, which stands for
    // the owner's own.
    Call(Index::ChangePlayer, unit, {secondWord});
    EXPECT_EQ(unit->GetOwner(), second);
    EXPECT_EQ(unit->GetColour(), 255) << "the new owner's own colour";

    CRecordingPrinter printed;
    const std::string unitWord = Hex(Word(static_cast<CRefPersistent*>(unit)));
    // A player word of 0 names no player object. The call is reported with the argument in hex and
    // changes nothing, as the owner check below confirms.
    Call(Index::ChangePlayer, unit, {0});
    Call(Index::Repaint, unit, {0});
    Call(Index::ChangePlayer, nullptr, {secondWord});
    EXPECT_EQ(printed.m_text, "\nError in script -> (" + unitWord + ")->ChangePlayer(00000000)" +
                                  "\nError in script -> (" + unitWord + ")->Repaint(00000000)" +
                                  "\nError in script -> (00000000)->ChangePlayer(" + Hex(secondWord) + ")");
    EXPECT_EQ(unit->GetOwner(), second);

    // IsInWorld: an owner whose world is in no slot is in world -1; without an owner, nowhere.
    EXPECT_EQ(Call(Index::IsInWorld, unit, {uint32_t(-1)}), 1u);
    EXPECT_EQ(Call(Index::IsInWorld, unit, {0}), 0u);
    unit->SetOwner(nullptr);
    EXPECT_EQ(Call(Index::IsInWorld, unit, {uint32_t(-1)}), 0u);

    aircraft->SetOwner(nullptr);
    aircraft->Release();
    first->Release();
    second->Release();
}

// A name without a script file changes nothing and writes nothing.
TEST_F(UnitObjectBuiltinsTest, SetUnitScriptWithoutAFileChangesNothing)
{
    CUnit* unit = PlacedUnit(9, 9, 100);
    CScriptInstance* script = unit->GetScript();
    CFakeGuestMemory memory;
    const uint32_t name = memory.StoreText("NoSuchScript");
    CRecordingPrinter printed;
    // The name travels as an address in guest memory, so the call needs the memory object too.
    // Neither the missing file nor the null receiver in the next call prints anything.
    Call(Index::SetUnitScript, Word(static_cast<CRefPersistent*>(unit)), {name}, &memory);
    Call(Index::SetUnitScript, 0, {name}, &memory);
    EXPECT_EQ(unit->GetScript(), script);
    EXPECT_EQ(printed.m_text, "");
}

// The train built-ins pass the train's answers on; IsTrainMoving is 1 for states 1, 2, 3 and 5,
// IsTrainGone for 4; a receiver that is no live train reports (IsTrainGone under the name
// IsTrainMoving) and gets 0.
TEST_F(UnitObjectBuiltinsTest, TrainsAnswerTheirRunState)
{
    Trains trains;
    // The trains object is local to the test, so the earlier binding is kept and put back at the
    // end; otherwise the context would go on pointing at a destroyed object.
    CUnitScriptWorld* previous = &UnitScriptWorld::Get();
    ProgramContext().Bind<CUnitScriptWorld>(&trains);
    auto* engine = new TrainCar;
    for (int state = 0; state <= 5; ++state) {
        engine->state = state;
        EXPECT_EQ(Call(Index::IsTrainMoving, engine), state == 1 || state == 2 || state == 3 || state == 5 ? 1u : 0u)
            << state;
        EXPECT_EQ(Call(Index::IsTrainGone, engine), state == 4 ? 1u : 0u) << state;
    }
    engine->state = 0;
    // The words reach the train as signed values in the order x, y, mode, wait: 0xFFFFFFFF arrives
    // as -1. The start leaves state 2, which is why the next one is refused.
    EXPECT_EQ(Call(Index::StartTrain, engine, {uint32_t(-1), 7, 3, 20}), 1u);
    EXPECT_EQ(trains.started, (std::vector<int>{-1, 7, 3, 20}));
    EXPECT_EQ(Call(Index::StartTrain, engine, {1, 2, 0, 0}), 0u) << "already running";
    // Stopping moves state 2 to 3. That still counts as moving, but a second stop needs state 2
    // and so gets 0.
    EXPECT_EQ(Call(Index::StopMoving, engine), 1u);
    EXPECT_EQ(Call(Index::IsTrainMoving, engine), 1u) << "braking";
    EXPECT_EQ(Call(Index::StopMoving, engine), 0u);

    CUnit* unit = PlacedUnit(5, 5, 100);
    auto* dead = new TrainCar;
    dead->ClearFlagBits(ObjectFlag::Alive);
    CRecordingPrinter printed;
    const std::string unitHead = "\nError in script -> (" + Hex(Word(static_cast<CRefPersistent*>(unit)));
    // The unit is alive but no train, so it has to be refused by its class before the unchecked
    // cast in Trains; the dead car below has the right class and fails on the flag alone.
    EXPECT_EQ(Call(Index::IsTrainGone, unit), 0u);
    EXPECT_EQ(Call(Index::IsTrainMoving, unit), 0u);
    EXPECT_EQ(Call(Index::StartTrain, unit, {1, 2, 3, 4}), 0u);
    EXPECT_EQ(Call(Index::StopMoving, dead), 0u);
    EXPECT_EQ(printed.m_text, unitHead + ")->IsTrainMoving()" + unitHead + ")->IsTrainMoving()" + unitHead +
                                  ")->StartTrain()" + "\nError in script -> (" +
                                  Hex(Word(static_cast<CRefPersistent*>(dead))) + ")->StopMoving()");
    dead->Release();
    engine->Release();
    ProgramContext().Bind<CUnitScriptWorld>(previous);
}

} // namespace
} // namespace unit_object_builtins_test
