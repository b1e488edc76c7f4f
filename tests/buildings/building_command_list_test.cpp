// The command panel's entries of buildings: which rows each kind, state and owner gives, in
// which order and with which flags; the buildings that offer nothing; the fire mode behind the
// fire-mode button; the rows that depend on the other players (transport offer, gifts, spying)
// and the strike rows of a bombing control.
#include "tests/buildings/building_fixture.h"

#include "core/text/ref_string.h"
#include "core/text/translate_callback.h"
#include "objects/commands/command.h"
#include "objects/commands/command_info.h"
#include "objects/commands/command_list.h"
#include "players/player.h"
#include "players/world/computer_players.h"
#include "weapons/projectiles/projectile.h"
#include "weapons/weapon.h"
#include "weapons/weapon_services.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/missions/mission_manager.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace building_command_list_test {
namespace {

using namespace buildingtest;

constexpr int32_t kBuilding = 0xD0000;
// Weapon records start here and are spaced by WeaponRecord() as kind * 2 + resupplied. Kinds 1 to
// 7 take 0xE0002 to 0xE000F, which stays below kMissile at 0xE1000, so no two records share a
// reference.
constexpr int32_t kWeapon = 0xE0000;
constexpr int32_t kMissile = 0xE1000;

// Lets the tests compare captions with plain literals. The text is copied into the returned
// string, so it outlives the local CRefString.
std::string Narrow(const CRefWString& text)
{
    CRefString narrow;
    text.ToNarrow(narrow);
    return narrow.GetText();
}

// The command numbers of a list, in order, with "h" after a hidden entry.
std::string Commands(const CCommandList& list)
{
    // Entries are separated by single spaces with none at the end, so an empty list gives "" and a
    // landing zone gives "301 298 154h 306". The tests compare this whole string, which checks
    // number, order and hidden state at once.
    std::string out;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        out += (out.empty() ? "" : " ") + std::to_string(list[i].command);
        if (list[i].stateA != 0)
            out += "h";
    }
    return out;
}

// Translations that put their argument in, in both styles the program accepts.
int TestTranslations(CRefWString& out, const char* key)
{
    // Only keys whose text takes an argument, or must refuse one, are listed. Any other key falls
    // through to TranslateKeyAsText, which is why the tests expect most captions to equal their
    // key.
    static const std::map<std::string, const char16_t*> texts = {
        {"translateBuildingAutodestructionProgress", u"Destruct in <%0> s"},
        {"translateCommandAutodestructionCancelDescription", u"Cancel (%s s left)"},
        {"translateCommandSoldBuildingProgress", u"Sold in <%0>"},
        {"translateCommandSpyPlayer_s", u"Spy on %s"},
        {"translateCommandSpyPlayer_sDescription", u"%s%s %d"}, // not one text conversion
    };
    const auto found = texts.find(key);
    if (found == texts.end())
        return TranslateKeyAsText(out, key);
    out = found->second;
    return 1;
}

// A computer player whose option word the reader below gives.
class FakeAI : public CRefPersistent {
public:
    // The word is public and not const because the gift test changes it between two builds of the
    // same list.
    explicit FakeAI(uint32_t word) : options(word) {}
    uint32_t options;
};
// The cast holds only because each aiPlayer set in these tests is a FakeAI. A test that installs
// another kind of computer player must bind its own reader.
struct SFakeOptionReader final : IAIOptionReader {
    uint32_t OptionWord(CRefPersistent& ai) override { return static_cast<FakeAI&>(ai).options; }
} g_fakeOptions;

// The owner's technology: the payload type of a kind, or none.
class Technology : public effecttest::CFakePlayers {
public:
    // Both arguments are ignored: whatever player or kind is asked for, the answer is the one
    // payload the test has set. The initial -1 stands for an owner without such a type.
    int32_t FindTypeOfKind(CWorldPlayer*, int32_t) override { return payload; }
    int32_t payload = -1;
};

// Gives each test one building record, kBuilding, which it reshapes through its numbers, plus
// weapon and missile records and replaced translator, option reader and technology. Rows() turns a
// building's panel into a string, and Player() and EnterWorld() add the surroundings that some
// rows depend on. What these two create is taken down in TearDown, while owners set on buildings
// must be cleared by the test itself.
class BuildingCommandListTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        ProgramContext().Bind<CActiveWorld>(&technology);
        BuildCommandInfoTable();
        // Bind hands back the translator that was in place. It is kept so that TearDown can
        // restore it; otherwise the program context would go on pointing at a member of a finished
        // test.
        previousTranslate = ProgramContext().Bind<ITranslator>(&translator);
        ProgramContext().Bind<IAIOptionReader>(&g_fakeOptions);
        // Starts from an empty table, so the rows that look at other players see only those made
        // with Player(), and TearDown releases only those.
        for (CPlayer*& slot : GameRecord().players)
            slot = nullptr;
        // One weapon record per kind and ammunition flag (a weapon reads its kind from its record).
        for (int kind = 1; kind <= 7; ++kind)
            for (int resupplied = 0; resupplied < 2; ++resupplied) {
                objtest::FakeRecord& weapon = Record(WeaponRecord(kind, resupplied), "Weapon", ClassId::Weapon);
                weapon.numbers[WeaponValue::DefaultAmmo] = -1;
                weapon.numbers[WeaponValue::Kind] = kind;
                weapon.numbers[WeaponValue::Resupplied] = resupplied;
            }
        Record(kMissile, "Missile", ClassId::Projectile).numbers[ProjectileValue::Type] = 8;
        objtest::FakeRecord& b = BuildingRecord(kBuilding, "Building", eBuildingAccumulator);
        // Without a mobile form the row 305 stays away. Tests that want it set a template here and
        // must set -1 again before they check other kinds.
        b.numbers[BuildingValue::MobileTemplate] = -1;
        b.numbers[BuildingValue::MissileTemplate] = kMissile;
    }
    void TearDown() override
    {
        for (int i = 0; i < kPlayerSlots; ++i)
            if (CPlayer* player = GameRecord().players[i]) {
                // The slot is emptied before the release, so the game record never points at a
                // player that may already be gone.
                GameRecord().players[i] = nullptr;
                player->Release();
            }
        for (CWorld*& extra : extraWorlds)
            if (extra != nullptr) {
                // The loop runs over references, so the distance from the array's start is the
                // world slot: the third element gives 2. The slot is cleared before the world is
                // deleted, so it never holds a dead pointer.
                SetWorldSlot(int(&extra - extraWorlds), nullptr);
                delete extra;
            }
        // The mission manager outlives the test. The flags are cleared here too, so a test that
        // ends early cannot hide rows from the next one.
        MissionManager().State().interfaceFlags = 0;
        ProgramContext().Bind<IAIOptionReader>(nullptr);
        ProgramContext().Bind<ITranslator>(previousTranslate);
        BuildingTest::TearDown();
    }

    // A building of the kind (template kind and kind), switched on and working.
    CBuilding* Building(int32_t kind)
    {
        // All buildings of these tests share this one record, so each call also changes the
        // template kind seen by buildings made earlier. Their own Data().kind stays as it was.
        // Other numbers set on the record likewise apply to older and newer buildings alike.
        services.records[kBuilding].numbers[BuildingValue::Kind] = kind;
        CBuilding* b = Make(kBuilding);
        b->Data().kind = kind;
        b->Data().working = 1;
        return b;
    }
    std::string Rows(CBuilding* b)
    {
        CCommandList list;
        b->BuildCommandList(list);
        return Commands(list);
    }
    static int32_t WeaponRecord(int kind, int resupplied) { return kWeapon + kind * 2 + resupplied; }
    // The local reference is released once the building has mounted the weapon, so the returned
    // pointer is only borrowed: use it no longer than the building keeps the weapon. With onMount
    // the weapon goes in through MountSubObject, otherwise straight into the slot.
    CWeapon* Arm(CBuilding* b, int slot, int kind, bool onMount = false, int resupplied = 0)
    {
        auto* weapon = new CWeapon;
        EXPECT_EQ(weapon->InitFromTemplate(WeaponRecord(kind, resupplied)), 1);
        if (onMount)
            EXPECT_EQ(b->MountSubObject(weapon, slot), 1);
        else
            EXPECT_EQ(b->MountObject(weapon, slot, 0), 1);
        weapon->Release();
        return weapon;
    }
    // Player i in the game's slot, with a world player in world slot 0 (and in `worlds`).
    CPlayer* Player(int index, std::initializer_list<int> worlds = {0})
    {
        auto* player = new CPlayer;
        player->playerIndex = index;
        // One bit per player: index 3 gives 8. The ally, sight and spy masks in the tests are put
        // together from these bits.
        player->playerBit = uint16_t(1u << index);
        for (int world : worlds) {
            auto* worldPlayer = new CWorldPlayer;
            worldPlayer->owner = player;
            worldPlayer->worldIndex = world;
            worldPlayer->playerIndex = index;
            worldPlayer->playerBit = player->playerBit;
            player->worldPlayers[world] = worldPlayer;
        }
        GameRecord().players[index] = player;
        return player;
    }
    // Player(index) must have run before, with world 0 among its worlds, since the slot is read
    // without a check.
    CWorldPlayer* Owner(int index = 0) { return GameRecord().players[index]->GetWorldPlayer(0); }
    void EnterWorld(int slot)
    {
        // Kept in extraWorlds as well as in the world slot, because TearDown finds there what it
        // has to unset and delete. The array has four places, so slot must be 0 to 3.
        extraWorlds[slot] = new CWorld();
        SetWorldSlot(slot, extraWorlds[slot]);
    }

    Technology technology;
    CTranslateFunction translator{&TestTranslations};
    ITranslator* previousTranslate = nullptr;
    CWorld* extraWorlds[4] = {};
};

TEST_F(BuildingCommandListTest, BuildingsThatOfferNothing)
{
    struct SCase {
        const char* name;
        int32_t kind;
        int32_t buildTime;
        uint8_t endFlags;
        const char* rows;
    };
    // For a copula the sign of buildTime decides: 40 is erecting and keeps 301, while -1 and 0
    // offer nothing. The inert and carried cases use 40 too, so their empty lists come from the
    // kind and not from the build time.
    const SCase cases[] = {
        {"an erecting copula offers autodestruction only", eBuildingCopula, 40, 0, "301"},
        {"a dismantling copula", eBuildingCopula, -1, 0, ""},
        {"a deploying copula", eBuildingCopula, 0, 0, ""},
        {"an inert building", eBuildingInert, 40, 0, ""},
        {"a carried building", eBuildingCarried, 40, 0, ""},
        {"a building being replaced", eBuildingAccumulator, 0, EndFlag::Replaced, ""},
        {"a building being converted", eBuildingAccumulator, 0, EndFlag::Converted, ""},
        {"a plain building", eBuildingAccumulator, 0, 0, "301"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBuilding* b = Building(c.kind);
        b->Data().buildTime = c.buildTime;
        b->Data().endFlags = c.endFlags;
        EXPECT_EQ(Rows(b), c.rows);
        // The three queries must agree: a building with an empty list says it has no commands and
        // refuses 301, and one with rows does the opposite.
        EXPECT_EQ(b->HasNoCommands(), std::string(c.rows).empty());
        EXPECT_EQ(b->IsCommandAvailable(301), std::string(c.rows).empty() ? 0 : 1);
    }
}

TEST_F(BuildingCommandListTest, EveryEntryIsAvailableWithItsPanelPositionAndPicture)
{
    CBuilding* b = Building(eBuildingAccumulator);
    // Any row 300 here comes from this power need. With the number left alone, the same kind gives
    // just "301", as the plain building above shows.
    services.records[kBuilding].numbers[BuildingValue::PowerNeed] = 3;
    CCommandList list;
    b->BuildCommandList(list);
    ASSERT_EQ(Commands(list), "301 300");
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const CCommandListEntry& e = list[i];
        EXPECT_EQ(e.stateB, 1);
        EXPECT_EQ(e.value, 0);
        EXPECT_EQ(e.titleData, -1);
        EXPECT_TRUE(e.optionCaption.IsEmpty());
        EXPECT_TRUE(e.titleHint.IsEmpty());
        EXPECT_EQ(e.optionFlags, GetBuildingCommandPosition(uint32_t(e.command)));
    }
    EXPECT_EQ(Narrow(list[0].caption), "translateCommandAutodestruction");
    EXPECT_EQ(Narrow(list[0].valueHint), "translateCommandAutodestructionDescription");
    EXPECT_EQ(list[0].valueData, 144);
    EXPECT_EQ(list[0].contributor, 1) << "the countdown entry";
    EXPECT_EQ(Narrow(list[1].caption), "translateCommandPowerOn");
    EXPECT_EQ(list[1].valueData, 138);
    EXPECT_EQ(list[1].hasValueList, 1) << "shows the state";

    // The power row names the present state, not what a click would do: switched off, the caption
    // changes to PowerOff and the picture from 138 to 139.
    b->Data().switchedOn = 0;
    list.Clear();
    b->BuildCommandList(list);
    EXPECT_EQ(Narrow(list[1].caption), "translateCommandPowerOff");
    EXPECT_EQ(list[1].valueData, 139);

    // A power plant never gets the power entry, whatever its template asks.
    services.records[kBuilding].numbers[BuildingValue::PowerNeed] = 3;
    EXPECT_EQ(Rows(Building(eBuildingPowerPlant)), "301");
    // By now the shared record says power plant, yet the first building still offers 300, so the
    // answer follows the building's own kind.
    EXPECT_EQ(b->IsCommandAvailable(300), 1);
    EXPECT_EQ(Building(eBuildingPowerPlant)->IsCommandAvailable(300), 0);
}

TEST_F(BuildingCommandListTest, CountdownsShowTheirSecondsThroughThePlaceholders)
{
    const uint32_t rate = GameServices().pacing->GameRate();
    CBuilding* b = Building(eBuildingAccumulator);
    b->Data().endFlags = EndFlag::Autodestruction;
    // The quarter second on top shows that the seconds are cut down. At a rate of 20, for example,
    // this is 125 ticks, or 6.25 seconds, and the panel says 6.
    b->Data().endCountdown = uint16_t(rate * 6 + rate / 4); // 6.25 s: whole seconds shown
    CCommandList list;
    b->BuildCommandList(list);
    ASSERT_EQ(list[0].command, 301);
    EXPECT_EQ(Narrow(list[0].caption), "Destruct in 6 s");
    EXPECT_EQ(Narrow(list[0].valueHint), "Cancel (6 s left)") << "a lone %s takes the text too";
    EXPECT_EQ(list[0].valueData, 123);

    // A building that can be sold (its copula returns it) shows the sale row, running or not.
    objtest::FakeRecord& r = services.records[kBuilding];
    // The record serves as its own copula, since the sale only needs a template to be named here.
    // The status byte set below is the percentage the sale returns, and 0 would take the row away.
    r.numbers[BuildingValue::CopulaTemplate] = kBuilding;
    CBuilding* sold = Building(eBuildingAccumulator);
    sold->SetStatusByte(50);
    EXPECT_EQ(Rows(sold), "301 302");
    sold->Data().endFlags = EndFlag::Selling;
    sold->Data().endCountdown = uint16_t(rate * 3);
    list.Clear();
    sold->BuildCommandList(list);
    ASSERT_EQ(Commands(list), "301 302");
    EXPECT_EQ(Narrow(list[1].caption), "Sold in 3");
    EXPECT_EQ(list[1].valueData, 123);
    EXPECT_EQ(list[1].contributor, 1);

    struct SCase {
        const char* name;
        int32_t copula;
        int32_t flags;
        uint8_t percent;
        bool offered;
    };
    // The cases pin down the rule: a building can be sold when it is storable, or when it has a
    // copula and a percentage other than 0. NotForSale overrules this even with a copula present.
    const SCase cases[] = {
        {"storable, without copula", -1, BuildingFlag::Storable, 255, true},
        {"neither copula nor storable", -1, 0, 255, false},
        {"not for sale", kBuilding, BuildingFlag::NotForSale, 255, false},
        {"returns nothing", kBuilding, 0, 0, false},
        {"its own percent", kBuilding, 0, 10, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        r.numbers[BuildingValue::CopulaTemplate] = c.copula;
        r.numbers[BuildingValue::BuildingFlags] = c.flags;
        CBuilding* other = Building(eBuildingAccumulator);
        other->SetStatusByte(c.percent);
        CWorldPlayer owner;
        other->SetOwner(&owner);
        EXPECT_EQ(other->IsCommandAvailable(302), c.offered ? 1 : 0);
        // The owner lives on the stack of this pass while the building lives on, so the link must
        // be cut before the pass ends. The same holds for the other SetOwner(nullptr) calls that
        // follow a local owner.
        other->SetOwner(nullptr);
    }
}

TEST_F(BuildingCommandListTest, RowsOfTheKinds)
{
    struct SCase {
        const char* name;
        int32_t kind;
        const char* rows;
    };
    // Building() leaves each one working and without an owner. That is enough for the landing
    // zone's 306, while the rows that need silos, a control, allies, other players or other worlds
    // stay out.
    const SCase cases[] = {
        {"supply center: suppliers' landing zone, shown only by key", eBuildingSupplyCenter, "301 298 154h"},
        {"landing zone, working and not the active one", eBuildingLandingZone, "301 298 154h 306"},
        {"airport without other worlds", eBuildingAirport, "301 298 154h 307"},
        {"ballistic control without silos", eBuildingBallisticControl, "301"},
        {"silo without its control", eBuildingSilo, "301"},
        {"mine without allies", eBuildingMine, "301"},
        {"spy center without players", eBuildingSpyCenter, "301"},
        {"bombing control that is not ready", eBuildingBombingControl, "301"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rows(Building(c.kind)), c.rows);
    }

    // Mobile form, gate modes, silos of a control.
    services.records[kBuilding].numbers[BuildingValue::MobileTemplate] = kTank;
    EXPECT_EQ(Rows(Building(eBuildingAccumulator)), "301 305");
    // Put back before the gates are built, because they share the record and would otherwise show
    // 305 as well.
    services.records[kBuilding].numbers[BuildingValue::MobileTemplate] = -1;
    // The caption and picture follow the mode now set. A value outside 0 to 2, here 7, is shown as
    // automatic.
    const struct {
        uint8_t mode;
        const char* caption;
        int32_t picture;
    } gates[] = {{0, "translateCommandBuildingGateModeAuto", 192},
                 {1, "translateCommandBuildingGateModeOpen", 190},
                 {2, "translateCommandBuildingGateModeClosed", 191},
                 {7, "translateCommandBuildingGateModeAuto", 192}};
    for (const auto& g : gates) {
        CBuilding* gate = Building(eBuildingGate);
        gate->Data().gateMode = g.mode;
        CCommandList list;
        gate->BuildCommandList(list);
        ASSERT_EQ(Commands(list), "301 309") << int(g.mode);
        EXPECT_EQ(Narrow(list[1].caption), g.caption);
        EXPECT_EQ(list[1].valueData, g.picture);
        EXPECT_EQ(list[1].hasValueList, 1);
    }
    CBuilding* control = Building(eBuildingBallisticControl);
    CBuilding* silo = Building(eBuildingSilo);
    // The link is made by hand in both directions, as the control lists its silos and a silo names
    // its parent. Each of the two then offers 295. Both ends are undone afterwards so that neither
    // keeps a pointer to the other.
    control->Extensions().Add(silo);
    silo->SetParent(control);
    EXPECT_EQ(Rows(control), "301 295");
    EXPECT_EQ(Rows(silo), "301 295");
    control->Extensions().RemoveAll();
    silo->SetParent(nullptr);

    // The active landing zone and a landing zone that does not work offer no activation.
    CWorldPlayer owner;
    CBuilding* zone = Building(eBuildingLandingZone);
    zone->SetOwner(&owner);
    // activeGate is written directly, so the test itself takes the reference that goes with the
    // slot and gives it back after clearing it.
    zone->AddRef();
    owner.activeGate = zone;
    EXPECT_EQ(Rows(zone), "301 298 154h");
    // The gate is cleared together with this, so in the second check only the missing work can
    // keep 306 away.
    zone->Data().working = 0;
    owner.activeGate = nullptr;
    zone->Release();
    EXPECT_EQ(Rows(zone), "301 298 154h");
    zone->SetOwner(nullptr);
}

TEST_F(BuildingCommandListTest, ExtensionRowsWhileTheBuildingCanTakeAnother)
{
    objtest::FakeRecord& r = services.records[kBuilding];
    r.numbers[BuildingValue::ExtensionTemplate] = kPlant;
    // Row 297 is there while extensions present plus those on order stay below this limit. With 1,
    // a single generator fills it (1 + 0), and so does a single order (0 + 1).
    r.numbers[BuildingValue::MaxExtensions] = 1;
    CBuilding* plant = Building(eBuildingPowerPlant);
    CCommandList list;
    plant->BuildCommandList(list);
    ASSERT_EQ(Commands(list), "301 297");
    EXPECT_EQ(Narrow(list[1].caption), "translateCommandAddGenerator");
    CBuilding* control = Building(eBuildingBallisticControl);
    list.Clear();
    control->BuildCommandList(list);
    ASSERT_EQ(Commands(list), "301 297");
    EXPECT_EQ(Narrow(list[1].caption), "translateCommandAddSilos");

    plant->Extensions().Add(Building(eBuildingGenerator));
    EXPECT_EQ(Rows(plant), "301") << "full";
    plant->Extensions().RemoveAll();
    plant->Data().extensionsOnOrder = 1;
    EXPECT_EQ(Rows(plant), "301") << "the last one is on its way";
}

TEST_F(BuildingCommandListTest, WeaponRowsAndTheFireMode)
{
    CBuilding* b = Building(eBuildingAccumulator);
    EXPECT_EQ(b->GetFireMode(), 0);
    Arm(b, 1, 5);
    EXPECT_EQ(Rows(b), "301") << "a passive weapon gives no attack";
    Arm(b, 2, 1, false, 1);
    EXPECT_EQ(Rows(b), "301 10 25");
    // Slot 2 is armed before slot 0 on purpose: if the building read the weapon added first
    // instead of the first in mount order, the checks of GetFireMode below would fail.
    CWeapon* held = Arm(b, 2, 7, true);
    CWeapon* first = Arm(b, 0, 7, true);
    CCommandList list;
    b->BuildCommandList(list);
    // The kind 7 weapons bring the fire-mode row 52, a single one for both of them, and it stands
    // between the attack rows 10 and 25.
    ASSERT_EQ(Commands(list), "301 10 52 25");
    EXPECT_EQ(Narrow(list[2].caption), "translateCommandBuildingStateHoldFire");
    EXPECT_EQ(list[2].valueData, 106);
    EXPECT_EQ(list[2].hasValueList, 1);
    EXPECT_EQ(list[2].optionBit2, 1) << "advanced";

    // 255 toggles every fire-at-will weapon; the mode read is the first one's in mount order.
    b->SetFireMode(255);
    EXPECT_EQ(first->GetFireMode(), 1);
    EXPECT_EQ(held->GetFireMode(), 1);
    EXPECT_EQ(b->GetFireMode(), 1);
    list.Clear();
    b->BuildCommandList(list);
    EXPECT_EQ(Narrow(list[2].caption), "translateCommandBuildingStateFireAtWill");
    EXPECT_EQ(list[2].valueData, 104);
    b->SetFireMode(255);
    EXPECT_EQ(first->GetFireMode(), 0);
    EXPECT_EQ(held->GetFireMode(), 0);
    // Sets the two weapons apart: slot 0 is at 0 and slot 2 at 1, so the building's answer tells
    // which one it reads.
    held->SetFireMode(1);
    EXPECT_EQ(b->GetFireMode(), 0) << "the weapon on slot 0's mount comes first";
    b->SetFireMode(1);
    EXPECT_EQ(first->GetFireMode(), 1);
    b->SetFireMode(7);
    EXPECT_EQ(first->GetFireMode(), 1) << "a mode the weapons do not know is ignored";
    b->SetFireMode(0);
    EXPECT_EQ(b->GetFireMode(), 0);
    EXPECT_EQ(held->GetFireMode(), 0);
}

// Commands 10, 11 and 299 go to every weapon the building holds, mounted or on a mount; the
// autodestruction resets them; the pointer offers an attack once a weapon can attack.
TEST_F(BuildingCommandListTest, WeaponCommandsReachEveryWeaponAndArmedBuildingsOfferTheAttackPointer)
{
    BindWeaponServices(true);
    for (int resupplied = 0; resupplied < 2; ++resupplied)
        services.records[WeaponRecord(1, resupplied)].numbers[WeaponValue::TargetClasses] = 1; // ground
    CBuilding* b = Building(eBuildingAccumulator);
    // ExecuteCommand turns down a building that is not both alive and placed, so without these
    // bits none of the orders below would reach the weapons.
    b->SetFlagBits(ObjectFlag::Alive | ObjectFlag::Placed);
    int32_t table[CBuilding::kClickOrderEntries];
    // Lists the indexes of the entries that hold the attack pointer, each followed by a space,
    // hence the space at the end of the expected text.
    auto attackEntries = [&] {
        std::string entries;
        for (int i = 0; i < CBuilding::kClickOrderEntries; ++i)
            if (table[i] == CBuilding::kAttackPointer)
                entries += std::to_string(i) + " ";
        return entries;
    };
    // Even when the building cannot attack and the result is 0, the table is filled with its
    // defaults, which the next three checks sample.
    EXPECT_EQ(b->GetClickOrders(table), 0);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[30], 2);
    EXPECT_EQ(table[54], 1);
    Arm(b, 1, 5);
    EXPECT_EQ(b->GetClickOrders(table), 0) << "a passive weapon cannot attack";
    CWeapon* mounted = Arm(b, 0, 1);
    CWeapon* held = Arm(b, 2, 1, true);
    EXPECT_EQ(b->GetClickOrders(table), CBuilding::kAttackPointer);
    EXPECT_EQ(attackEntries(), "24 25 26 27 28 29 36 37 51 ");
    EXPECT_EQ(table[30], 2) << "the other entries keep their defaults";

    CBuilding* target = Building(eBuildingAccumulator);
    CCommand attack(10);
    attack.SetTarget(target);
    EXPECT_EQ(b->ExecuteCommand(&attack), 1);
    EXPECT_EQ(mounted->GetTarget(), target);
    EXPECT_EQ(held->GetTarget(), target);
    CCommand stop(299);
    EXPECT_EQ(b->ExecuteCommand(&stop), 1);
    EXPECT_EQ(mounted->GetTarget(), nullptr) << "299 drops the ordered targets";
    EXPECT_EQ(held->GetTarget(), nullptr);
    CCommand point(11);
    // The first three bytes carry the point as x, y and z, here tile 30, 31 on level 0.
    point.m_bytes[0] = 30;
    point.m_bytes[1] = 31;
    point.m_bytes[2] = 0;
    EXPECT_EQ(b->ExecuteCommand(&point), 1);
    for (CWeapon* weapon : {mounted, held}) {
        EXPECT_TRUE(weapon->HasPointTarget());
        EXPECT_EQ(weapon->GetSalvoCount(), 1) << "one salvo on a point";
    }
    // Orders the target anew, since 299 has dropped it. Without this the weapons would have no
    // target before 301, and the checks after it would prove nothing.
    EXPECT_EQ(b->ExecuteCommand(&attack), 1);
    CCommand destruct(301);
    EXPECT_EQ(b->ExecuteCommand(&destruct), 1);
    EXPECT_EQ(mounted->GetTarget(), nullptr) << "the autodestruction resets the weapons";
    EXPECT_EQ(held->GetTarget(), nullptr);
    ProgramContext().Bind<CActiveWorld>(&technology);
}

// Commands 310 to 325 buy the owner the sight of a player, at a spy center only.
TEST_F(BuildingCommandListTest, ASpyCenterBuysTheSightOfAPlayer)
{
    CPlayer* me = Player(3);
    CPlayer* rival = Player(1);
    // The owner shares sight with player 0: bits 8 and 1 give a mask of 9. A purchase must
    // therefore mark the rival as spied on by both, and leave 0xFFF6 in notSpiedByMask.
    me->sightShareMask = uint16_t(me->playerBit | 0x1);
    struct SCase {
        const char* what;
        int32_t kind;
        int32_t money;
        uint16_t command;
        int32_t moneyAfter;
        uint16_t spiedBy;
    };
    // The player is the command minus 310, so 311 means player 1 and 312 the empty slot 2. The
    // price is 5000, which 4999 just misses. The bought case must stay last, because the checks
    // after the loop read the ticks and statistics it leaves behind.
    const SCase cases[] = {
        {"another kind does nothing", eBuildingAccumulator, 9000, 311, 9000, 0},
        {"too little money", eBuildingSpyCenter, 4999, 311, 4999, 0},
        {"a slot without a player", eBuildingSpyCenter, 9000, 312, 9000, 0},
        {"bought", eBuildingSpyCenter, 5000, 311, 0, uint16_t(me->playerBit | 0x1)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        rival->spiedByMask = 0;
        me->money = c.money;
        CBuilding* b = Building(c.kind);
        b->SetFlagBits(ObjectFlag::Alive | ObjectFlag::Placed);
        b->SetOwner(Owner(3));
        CCommand spy(c.command);
        // The result is 1 even when nothing is bought, so only the money and the masks tell
        // whether the purchase went through.
        EXPECT_EQ(b->ExecuteCommand(&spy), 1);
        EXPECT_EQ(me->money, c.moneyAfter);
        EXPECT_EQ(rival->spiedByMask, c.spiedBy);
        EXPECT_EQ(rival->notSpiedByMask, uint16_t(~c.spiedBy));
        b->SetOwner(nullptr);
    }
    EXPECT_EQ(rival->spyTicks[3], 400);
    EXPECT_EQ(rival->spyTicks[0], 400);
    EXPECT_EQ(rival->GetWorldPlayer(0)->spiedByMask, rival->spiedByMask);
    EXPECT_EQ(Owner(3)->statistics.words[12], 5000);
    EXPECT_EQ(Owner(3)->statistics.words[3], 5000);
    me->money = 9000;
    CBuilding* again = Building(eBuildingSpyCenter);
    again->SetFlagBits(ObjectFlag::Alive | ObjectFlag::Placed);
    again->SetOwner(Owner(3));
    CCommand spy(311);
    // The rival's mask still holds the last purchase, so this order finds the sight already
    // bought.
    again->ExecuteCommand(&spy);
    EXPECT_EQ(me->money, 9000) << "nothing is paid while the player is spied on already";
    again->SetOwner(nullptr);
}

TEST_F(BuildingCommandListTest, AnAirportOffersTheTransportOnceForTheOtherWorlds)
{
    EnterWorld(1);
    EnterWorld(2);
    // The owner needs a world player in the other worlds as well as the worlds themselves. Row 308
    // appears once, although two of them qualify.
    Player(0, {0, 1, 2});
    CBuilding* airport = Building(eBuildingAirport);
    airport->SetOwner(Owner());
    EXPECT_EQ(Rows(airport), "301 298 154h 307 308");

    // The first world that qualifies decides: an airport that is the active one gets none.
    airport->AddRef();
    Owner()->activeTransportAirport = airport;
    EXPECT_EQ(Rows(airport), "301 298 154h 307");
    Owner()->activeTransportAirport = nullptr;
    airport->Release();
    // Worlds the mission makes unavailable do not count.
    MissionManager().State().availableWorlds = 1;
    EXPECT_EQ(Rows(airport), "301 298 154h 307");
    // One bit per world: 1 left only world 0, and 15 allows slots 0 to 3 again. TearDown does not
    // reset this word, so the test has to.
    MissionManager().State().availableWorlds = 15;
    airport->SetOwner(nullptr);
}

TEST_F(BuildingCommandListTest, GiftsGoToAlliedComputerPlayersThatTakeThem)
{
    CPlayer* me = Player(0);
    CPlayer* ally = Player(1);
    me->allyMask = ally->playerBit;
    ally->GetWorldPlayer(0)->aiPlayer = new FakeAI(1);
    CBuilding* mine = Building(eBuildingMine);
    mine->SetOwner(Owner());
    // All conditions hold here. Each one is then broken alone and restored before the next, so
    // every missing 153 has a single cause: the right to give, interface flag 0x10, the option bit
    // or the alliance.
    EXPECT_EQ(Rows(mine), "301 153");
    me->canGiveMoney = 0;
    EXPECT_EQ(Rows(mine), "301");
    me->canGiveMoney = 1;
    MissionManager().State().interfaceFlags = 0x10;
    EXPECT_EQ(Rows(mine), "301");
    MissionManager().State().interfaceFlags = 0;
    // Binary 10: a word that is not zero but has its lowest bit clear, which shows that the bit is
    // tested and not the whole word.
    static_cast<FakeAI*>(ally->GetWorldPlayer(0)->aiPlayer)->options = 2;
    EXPECT_EQ(Rows(mine), "301") << "its first option bit is clear";
    static_cast<FakeAI*>(ally->GetWorldPlayer(0)->aiPlayer)->options = 1;
    me->allyMask = 0;
    EXPECT_EQ(Rows(mine), "301") << "not an ally";
    mine->SetOwner(nullptr);
}

TEST_F(BuildingCommandListTest, SpyRowsForComputerPlayersOutsideTheAlliance)
{
    CPlayer* me = Player(3);
    for (int i : {0, 1, 2, 5}) {
        CPlayer* other = Player(i);
        other->GetWorldPlayer(0)->aiPlayer = new FakeAI(i == 2 ? 0 : 1);
    }
    // The owner gets a willing computer player too, so 313 is missing because the number is its
    // own and not for want of one.
    me->GetWorldPlayer(0)->aiPlayer = new FakeAI(1);
    GameRecord().players[1]->SetName(u"Rival");
    // Player 0 is allied with the owner, player 2 takes no part, player 5 holds the owner as ally.
    me->allyMask = GameRecord().players[0]->playerBit;
    // The alliance counts from either side: the owner's mask does not name player 5, but this one
    // names the owner, and that alone keeps 315 out.
    GameRecord().players[5]->allyMask = me->playerBit;
    CBuilding* spy = Building(eBuildingSpyCenter);
    spy->SetOwner(Owner(3));
    CCommandList list;
    spy->BuildCommandList(list);
    ASSERT_EQ(Commands(list), "301 311");
    EXPECT_EQ(Narrow(list[1].caption), "Spy on Rival");
    EXPECT_EQ(Narrow(list[1].valueHint), "%s%s %d") << "a text of another shape is never a format";
    EXPECT_EQ(list[1].valueData, 181);
    EXPECT_EQ(spy->IsCommandAvailable(313), 0) << "never the owner's own number";

    me->allyMask = 0;
    // Only player 0 comes back. Player 2 still has an option word of 0, and player 5 still holds
    // the owner as ally.
    EXPECT_EQ(Rows(spy), "301 310 311");
    spy->SetOwner(nullptr);
}

TEST_F(BuildingCommandListTest, AReadyBombingControlOffersItsStrike)
{
    Player(0);
    objtest::FakeRecord& r = services.records[kBuilding];
    r.numbers[BuildingValue::StrikeCount] = 3;
    CBuilding* control = Building(eBuildingBombingControl);
    control->SetOwner(Owner());
    // The strike is offered in state 26. The last check sets 25 with everything else unchanged,
    // and the row is gone.
    control->Data().state = 26;
    EXPECT_EQ(Rows(control), "301") << "the owner has no payload of the kind";
    technology.payload = kMissile;
    CCommandList list;
    control->BuildCommandList(list);
    ASSERT_EQ(Commands(list), "301 295");
    EXPECT_EQ(Narrow(list[1].caption), "translateCommandBombingAttack");
    EXPECT_EQ(list[1].valueData, 147);
    // The payload's type picks the wording: 8, as set up, gives the bombing caption with picture
    // 147, and 10 the rocket caption with 148. The command stays 295.
    services.records[kMissile].numbers[ProjectileValue::Type] = 10;
    list.Clear();
    control->BuildCommandList(list);
    EXPECT_EQ(Narrow(list[1].caption), "translateCommandRocketAttack");
    EXPECT_EQ(list[1].valueData, 148);
    // With no strikes left, 296 takes the place of 295, although the owner still has the payload.
    r.numbers[BuildingValue::StrikeCount] = 0;
    EXPECT_EQ(Rows(control), "301 296");
    control->Data().state = 25;
    EXPECT_EQ(Rows(control), "301");
    control->SetOwner(nullptr);
}

} // namespace
} // namespace building_command_list_test
