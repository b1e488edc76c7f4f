// Objects of a type made for a world player: the template's default equipment, the owner's
// default unit script and the best shield level its technology offers.

#include "tests/players/tech/tech_fixture.h"

#include "objects/designs/unit_design.h"
#include "objects/designs/unit_script_source.h"
#include "objects/designs/unit_scripts.h"
#include "objects/system/class_registry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace techtest;

// What creation did to the last object made.
struct SMade {
    // The -1 and null defaults lie outside what a successful creation records, so a field that
    // still holds its default shows that the matching call did not come.
    int32_t templateRef = -1;
    CWorldPlayer* owner = nullptr;
    int shield = -1;
    int32_t mountedPart = -1;
    int mountedSlot = -1;
    SKey16 script{};
    int live = 0;
};
// One shared record outlives the objects, so a test can still read it after Make has released what
// it made.
SMade& Made()
{
    static SMade made;
    return made;
}

class CFakeMade : public CGameObject {
public:
    // Mounted equipment counts here too. Assigning a fresh SMade while an object is alive would
    // send the count below zero when that object dies.
    CFakeMade() { ++Made().live; }
    ~CFakeMade() override { --Made().live; }
    int InitFromTemplate(int32_t ref) override
    {
        m_ref = ref;
        return 1;
    }
    int SetOwner(CWorldPlayer* owner) override
    {
        Made().owner = owner;
        return 1;
    }
    void SetShield(int level) override { Made().shield = level; }
    int MountObject(CGameObject* object, int slot, int) override
    {
        // The downcast holds only because each class registered below derives from CFakeMade. No
        // reference to the part is taken here.
        Made().mountedPart = static_cast<CFakeMade*>(object)->m_ref;
        Made().mountedSlot = slot;
        return 1;
    }
    // Reports the reference stored by InitFromTemplate, so creation has to initialise the object
    // before it applies the design; otherwise -1 is recorded.
    const CUnitDesign* ApplyDesign(const CUnitDesign* design) override
    {
        Made().templateRef = m_ref;
        std::memcpy(Made().script.bytes, design->identifier, sizeof Made().script.bytes);
        return design;
    }

private:
    int32_t m_ref = -1;
};
template <uint32_t Id>
struct TFakeMade : CFakeMade {
    static constexpr uint32_t kClassId = Id;
    uint32_t GetClassId() const override { return Id; }
};
constexpr uint32_t kLifterClass = 0x24300101;
constexpr uint32_t kHolderClass = 0x402;
TClassRegistration<TFakeMade<kLifterClass>> s_lifter;
TClassRegistration<TFakeMade<kChassisClass>> s_chassis;
TClassRegistration<TFakeMade<kHolderClass>> s_holder;

// Every unit script loads (the created object only needs one to exist).
class AnyScripts : public CUnitScriptSource {
public:
    AnyScripts() { ProgramContext().Bind<CUnitScriptSource>(this); }
    ~AnyScripts() override { ProgramContext().Bind<CUnitScriptSource>(nullptr); }
    // The pointer is just a non-null token for "loaded". It does not point to a real module, so
    // nothing may dereference it.
    CScriptModule* LoadModuleByKey(const SKey16&) override { return reinterpret_cast<CScriptModule*>(this); }
    void ReleaseModule(CScriptModule*) override {}
    bool IsModuleFile(const char*) override { return true; }
};

// Tables after the technology tree's: lifters of race 9 (shield type, highest level, holding
// equipment in value 57) and their holding equipment.
enum : int32_t { Lifters = Laser + 1, Holders };
// These are record indices: their order must match the order of the records in the first table
// pushed by TypedObjectFile.
enum : int32_t { ShieldedLifter, LowLifter, UnlimitedLifter, BareLifter, AlienShieldLifter, PlainChassis };

SParameterFile TypedObjectFile()
{
    SParameterFile f = TechFile();
    const int32_t holder = K(Holders, 0);
    auto lifter = [&](const char* name, int32_t shieldType, int32_t highest, uint32_t classId = kLifterClass) {
        return Rec(name, classId, {{27, shieldType}, {28, highest}, {57, holder}});
    };
    // The push order gives the tables their numbers: this one must land on Lifters and the next on
    // Holders, or the K() references point to the wrong records.
    f.tables.push_back(
        partest::Table(9, 1,
                       {lifter("Lifter", K(Shields, 0), 2), lifter("LowLifter", K(Shields, 0), 1),
                        lifter("UnlimitedLifter", K(Shields, 0), -1), lifter("BareLifter", -1, 2),
                        lifter("AlienLifter", K(Walker, 0), 2), lifter("Plain", K(Shields, 0), 2, kChassisClass)}));
    f.tables.push_back(partest::Table(9, 6, {Rec("Holder", kHolderClass, {})}));
    return f;
}

class TypedObjectTest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        LoadProgramDatabase(TypedObjectFile());
        Made() = SMade{};
        EnterWorld(0, 0, 0, 64, 64);
        player = EnterPlayer(1);
        // Fills the player's offer from the technology tree; the expected shield levels depend on
        // it.
        player->tech->BuildAvailableTypes(player, 1);
    }
    void TearDown() override
    {
        StopParameterDatabase();
        PlayersTest::TearDown();
    }
    // Makes the object, checks it came back alone and drops it.
    void Make(int32_t typeId)
    {
        // A failed ASSERT leaves only Make, not the test that called it.
        CGameObject* object = player->CreateTypedObject(typeId, player->GetWorldPlayer(0));
        ASSERT_NE(object, nullptr) << std::hex << typeId;
        // The default equipment is a CFakeMade as well, so a count of 1 means the creator has
        // already let go of the mounted part.
        EXPECT_EQ(Made().live, 1);
        object->Release();
        EXPECT_EQ(Made().live, 0);
    }

    AnyScripts scripts;
    CPlayer* player = nullptr;
};

TEST_F(TypedObjectTest, TheShieldLevelIsTheOfferedVersionUpToTheTemplatesHighest)
{
    struct Case {
        int32_t lifter;
        int research; // completed before (-1 none)
        int shield;
    };
    // Without research version 0 is offered, after Armour 1 and after Plating 2. LowLifter's
    // highest level is 1, so min(2, 1) gives 1; BareLifter names no shield type and keeps -1.
    const Case cases[] = {
        {ShieldedLifter, -1, 0},      {ShieldedLifter, Armour, 1},   {LowLifter, Plating, 1},
        {ShieldedLifter, Plating, 2}, {UnlimitedLifter, Plating, 2}, // a negative highest level is no limit
        {BareLifter, Plating, -1},    {AlienShieldLifter, -1, -1},   // a type the player is not offered
    };
    for (const Case& c : cases) {
        // All cases share one player, so the offer is rebuilt before each one.
        player->tech->BuildAvailableTypes(player, 1);
        if (c.research == Plating) {
            // Plating is completed last, after the three researches before it; the other branch
            // needs only Optics first.
            for (int r : {Optics, Armour, Engines, Plating})
                player->tech->CompleteResearch(r);
        } else if (c.research != -1) {
            player->tech->CompleteResearch(Optics);
            player->tech->CompleteResearch(c.research);
        }
        // Puts shield back to -1, so a level from the previous case cannot pass for this one's.
        Made() = SMade{};
        Make(K(Lifters, c.lifter));
        EXPECT_EQ(Made().templateRef, K(Lifters, c.lifter));
        EXPECT_EQ(Made().owner, player->GetWorldPlayer(0));
        EXPECT_EQ(Made().shield, c.shield) << c.lifter << " after " << c.research;
    }
}

TEST_F(TypedObjectTest, TheObjectCarriesItsDefaultEquipmentAndTheOwnersUnitScript)
{
    Make(K(Lifters, ShieldedLifter));
    EXPECT_EQ(Made().mountedPart, K(Holders, 0));
    EXPECT_EQ(Made().mountedSlot, 0);
    SKey16 lifterKey{};
    GetDefaultUnitScriptKey(kLifterClass, false, false, &lifterKey, 0);
    EXPECT_EQ(Made().script, lifterKey);

    // Other classes have no default equipment; their script comes from the owner's key set.
    for (int32_t type : {1, 2}) {
        // Type 1 expects the key made with 0 and type 2 the key made with 1, so both key sets are
        // covered.
        player->playerType = type;
        Made() = SMade{};
        Make(K(Lifters, PlainChassis));
        EXPECT_EQ(Made().mountedPart, -1);
        EXPECT_EQ(Made().script, MakeUnitScriptKey(1, type == 1 ? 0 : 1)) << type;
    }
}

TEST_F(TypedObjectTest, UnknownTypesMakeNothing)
{
    // The three ways to miss: no reference at all, a table past the last one, and a record past
    // the six lifters. The live count then shows that no half-made object is left.
    for (int32_t type : {-1, K(Holders + 5, 0), K(Lifters, 99)})
        EXPECT_EQ(player->CreateTypedObject(type, player->GetWorldPlayer(0)), nullptr) << type;
    EXPECT_EQ(Made().live, 0);
}

} // namespace
