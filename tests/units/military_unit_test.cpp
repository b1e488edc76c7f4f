// The military unit: the attack pointers it offers when not busy and the flying commands only
// for flying ones; otherwise a plain unit, saved as one.
#include "unit_fixture.h"

#include "objects/object_round_trip.h"
#include "units/military_unit.h"

namespace military_unit_test {
namespace {

using namespace unittest;

// Builds military units with a script module attached and compares them with plain units from
// MakeUnit. The tests ask which commands are available, fill command state tables and pass a unit
// through the saved form. Units made by Military stay in m_made until the fixture's destructor
// releases them, so a test must not release them itself.
class MilitaryUnitTest : public UnitTest {
protected:
    // T lets a test put in a subclass, such as one that is always busy, with the same setup. If
    // the module fails to load, the unit is returned without it, so a test that needs the script
    // checks GetScript first.
    template <class T = CMilitaryUnit>
    T* Military(int32_t templateRef)
    {
        auto* unit = new T;
        EXPECT_EQ(unit->InitFromTemplate(templateRef), 1);
        CScriptModule* module = ScriptUnitModules().LoadModuleByKey(MakeUnitScriptKey(1, 1));
        if (module != nullptr) {
            unit->SetScriptModule(module);
            // The unit has been given the module by now, so the reference from the load is dropped
            // here.
            module->Release();
        }
        m_made.push_back(unit);
        return unit;
    }
    ~MilitaryUnitTest() override
    {
        for (CUnit* unit : m_made)
            unit->Release();
    }
    std::vector<CUnit*> m_made;
};

// A unit of the class that is busy.
class BusyMilitaryUnit : public CMilitaryUnit {
public:
    int IsBusy() override { return 1; }
};

TEST_F(MilitaryUnitTest, FlyingCommandsOnlyForFlyingUnits)
{
    for (int32_t ref : {kRover, kFlyer}) {
        CMilitaryUnit* unit = Military(ref);
        ASSERT_NE(unit->GetScript(), nullptr);
        // At value 0 the row's text is empty, so without this a 0 for kRover could come from the
        // script and not from the unit being a ground one.
        unit->GetScript()->SetVariableWord(Var::FlyOption, 1); // the script's row 9 shows a text
        EXPECT_EQ(unit->IsCommandAvailable(9), ref == kFlyer ? 1 : 0);
        EXPECT_EQ(unit->IsCommandAvailable(7), 1) << "other commands as for units";
    }
}

TEST_F(MilitaryUnitTest, AttackPointersUnlessBusy)
{
    CMilitaryUnit* idle = Military(kRover);
    CMilitaryUnit* busy = Military<BusyMilitaryUnit>(kRover);
    CUnit* plain = MakeUnit(kRover);
    // All three tables start zeroed, so entries that a call leaves unwritten still compare equal
    // below.
    int32_t idleStates[CUnit::kCommandStates] = {};
    int32_t busyStates[CUnit::kCommandStates] = {};
    int32_t plainStates[CUnit::kCommandStates] = {};
    idle->AdjustCommandStates(idleStates);
    busy->AdjustCommandStates(busyStates);
    plain->AdjustCommandStates(plainStates);
    for (int entry : kAttackPointerEntries)
        EXPECT_EQ(idleStates[entry], kAttackPointerKind) << entry;
    EXPECT_TRUE(std::equal(std::begin(busyStates), std::end(busyStates), std::begin(plainStates)))
        << "a busy one fills the table as a plain unit";
}

TEST_F(MilitaryUnitTest, SavedAsAPlainUnit)
{
    CMilitaryUnit* unit = Military(kRover);
    CUnit* plain = MakeUnit(kRover);
    const std::vector<uint8_t> bytes = objecttest::SaveObject(unit);
    // Only the sizes are compared; the cast below checks that loading still yields the military
    // class.
    EXPECT_EQ(bytes.size(), objecttest::SaveObject(plain).size());
    CRefPersistent* loaded = objecttest::LoadObject(bytes);
    ASSERT_NE(dynamic_cast<CMilitaryUnit*>(loaded), nullptr);
    loaded->Release();
}

} // namespace
} // namespace military_unit_test
