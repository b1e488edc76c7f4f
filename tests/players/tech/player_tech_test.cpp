/*
 * Checks which types and researches a player's technology offers, and how that changes through
 * research, disabling, worlds, copying and saving. BuildAvailableTypes fills the lists for a race
 * from the parameter database, and CompleteResearch then opens further researches and adds types
 * or replaces their versions. Each open world slot holds its own building list, which follows the
 * player's list except for buildings disabled in that slot. Later tests reach the same lists
 * through players and world objects, then send them through the saved form, where entries travel
 * by name and can therefore miss their record when loaded against another database.
 */
#include "tests/players/tech/tech_fixture.h"

#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"

#include <cstdlib>
#include <string>

namespace techtest {
namespace {

// A plain vector compares and prints well in an expectation; the list's own order is kept, so
// positions are tested along with contents.
std::vector<int32_t> Keys(const CSortedIntList& list) { return {list.begin(), list.end()}; }

// Everything research and worlds change, for comparing two states.
std::vector<std::vector<int32_t>> State(const CPlayerTech& t)
{
    // The lists are pushed in a fixed order, so two states can be compared position by position.
    // Designs are not part of it and need checks of their own.
    std::vector<std::vector<int32_t>> s;
    for (const CSortedIntList* list :
         {&t.completedResearch, &t.availableResearch, &t.suppressedResearch, &t.disabledResearch, &t.buildingTypes,
          &t.chassisTypes, &t.weaponTypes, &t.equipmentTypes, &t.ammunitionTypes, &t.shieldTypes})
        s.push_back(Keys(*list));
    // Each of the three members is an array with one list per slot, so it turns into a pointer and
    // lists[slot] picks the list of that slot.
    for (int slot = 0; slot < CPlayerTech::kWorldSlots; ++slot)
        for (const CSortedIntList* lists : {t.worldBuildings, t.worldSuppressedBuildings, t.worldDisabledBuildings})
            s.push_back(Keys(lists[slot]));
    return s;
}

using Keys_ = std::vector<int32_t>;

TEST_F(TechTest, AGameStartsWithTheRaceTypesThatNeedNoResearch)
{
    EXPECT_EQ(Keys(tech.availableResearch), (Keys_{Optics, Engines})) << "race 1 and race 0, no prerequisites";
    EXPECT_EQ(Keys(tech.chassisTypes), (Keys_{K(Rover, 0)})) << "no race-0 or other-race chassis";
    EXPECT_EQ(Keys(tech.weaponTypes), (Keys_{K(Gun, 0)}));
    EXPECT_EQ(Keys(tech.equipmentTypes), (Keys_{K(Radar, 0)}));
    EXPECT_EQ(Keys(tech.ammunitionTypes), (Keys_{K(Shell, 0)})) << "race-0 ammunition is everyone's";
    EXPECT_EQ(Keys(tech.shieldTypes), (Keys_{K(Shields, 0)}));
    EXPECT_EQ(Keys(tech.buildingTypes), (Keys_{K(Depot, 0)}));

    // A disabled research stays disabled across a new game and starts out suppressed, once;
    // designs go.
    tech.EnableResearch("optics", 0);
    // An empty design put straight into the list, so that the count of 0 below proves that a new
    // game clears it.
    tech.designs.Append(CUnitDesign());
    tech.BuildAvailableTypes(nullptr, 1);
    EXPECT_EQ(Keys(tech.availableResearch), (Keys_{Engines}));
    EXPECT_EQ(Keys(tech.suppressedResearch), (Keys_{Optics}));
    EXPECT_EQ(tech.designs.GetCount(), 0);

    // Another race sees only its own research and the shared types.
    tech.BuildAvailableTypes(nullptr, 2);
    EXPECT_EQ(Keys(tech.availableResearch), (Keys_{Engines, Alien}));
    EXPECT_EQ(Keys(tech.chassisTypes), (Keys_{K(Walker, 0)}));
    EXPECT_EQ(Keys(tech.shieldTypes), (Keys_{K(Shields, 0)}));
}

TEST_F(TechTest, ResearchOpensResearchesAndReplacesVersionsInPlace)
{
    // Slot 2 is opened before the research and slot 1 never is, which shows that only open worlds
    // receive the new buildings.
    tech.OpenWorld(2);
    tech.CompleteResearch(Optics);
    EXPECT_EQ(Keys(tech.completedResearch), (Keys_{Optics}));
    // Optics leaves the available list itself, and the two researches it opens join Engines there.
    EXPECT_EQ(Keys(tech.availableResearch), (Keys_{Engines, Armour, Hidden}));
    EXPECT_EQ(Keys(tech.weaponTypes), (Keys_{K(Gun, 1)}));
    EXPECT_EQ(Keys(tech.ammunitionTypes), (Keys_{K(Shell, 1)}));
    // The Depot already had version 0, so version 1 takes its place; the Lab is new and is added
    // beside it.
    EXPECT_EQ(Keys(tech.buildingTypes), (Keys_{K(Depot, 1), K(Lab, 0)}));
    EXPECT_EQ(Keys(tech.worldBuildings[2]), (Keys_{K(Depot, 1), K(Lab, 0)})) << "open worlds follow";
    EXPECT_EQ(tech.worldBuildings[1].GetCount(), 0);

    const auto before = State(tech);
    tech.CompleteResearch(Optics);
    EXPECT_EQ(State(tech), before) << "a second completion changes nothing";

    // Plating needs Armour and Engines.
    tech.CompleteResearch(Armour);
    EXPECT_EQ(Keys(tech.chassisTypes), (Keys_{K(Rover, 1)}));
    EXPECT_EQ(Keys(tech.shieldTypes), (Keys_{K(Shields, 1)}));
    EXPECT_EQ(tech.ArePrerequisitesMet(Plating), 0);
    EXPECT_FALSE(tech.availableResearch.Contains(Plating));
    tech.CompleteResearch(Engines);
    EXPECT_EQ(tech.ArePrerequisitesMet(Plating), 1);
    // Engines was the last missing prerequisite, so completing it both removes it from the list
    // and opens Plating.
    EXPECT_EQ(Keys(tech.availableResearch), (Keys_{Plating, Hidden}));
    EXPECT_EQ(Keys(tech.chassisTypes), (Keys_{K(Rover, 1), K(Hover, 0)}));
}

TEST_F(TechTest, ALaterVersionNeedsItsPredecessor)
{
    // Plating granted without Armour: version 2 of the chassis and the shield finds no version 1.
    tech.CompleteResearch(Plating);
    EXPECT_EQ(Keys(tech.chassisTypes), (Keys_{K(Rover, 0)}));
    EXPECT_EQ(Keys(tech.shieldTypes), (Keys_{K(Shields, 0)}));
    EXPECT_TRUE(tech.completedResearch.Contains(Plating));
}

TEST_F(TechTest, DisabledResearchIsSuppressedUntilEnabled)
{
    tech.EnableResearch("Armour", 0);
    // A name that matches no research adds nothing, as the disabled list shows below.
    tech.EnableResearch("NoSuchResearch", 0);
    // Optics would open Armour now. Because it is disabled, it goes to the suppressed list, which
    // holds researches that are otherwise due, while the disabled list records the ban itself.
    tech.CompleteResearch(Optics);
    EXPECT_EQ(Keys(tech.availableResearch), (Keys_{Engines, Hidden}));
    EXPECT_EQ(Keys(tech.suppressedResearch), (Keys_{Armour}));
    EXPECT_EQ(Keys(tech.disabledResearch), (Keys_{Armour}));

    // Enabling lifts the ban and moves the waiting research to the available list at once, without
    // another completion to trigger it.
    tech.EnableResearch("Armour", 1);
    EXPECT_EQ(Keys(tech.availableResearch), (Keys_{Engines, Armour, Hidden}));
    EXPECT_EQ(tech.suppressedResearch.GetCount() + tech.disabledResearch.GetCount(), 0);

    // Disabling an available research moves it; disabling twice keeps one entry.
    tech.EnableResearch("Hidden", 0);
    tech.EnableResearch("Hidden", 0);
    EXPECT_EQ(Keys(tech.suppressedResearch), (Keys_{Hidden}));
    EXPECT_EQ(Keys(tech.disabledResearch), (Keys_{Hidden}));
    // Completing a suppressed research takes it out of the suppressed list.
    tech.CompleteResearch(Hidden);
    EXPECT_EQ(tech.suppressedResearch.GetCount(), 0);
    EXPECT_EQ(Keys(tech.weaponTypes), (Keys_{K(Gun, 1), K(Laser, 0)}));
}

TEST_F(TechTest, EachWorldKeepsItsOwnBuildingList)
{
    tech.OpenWorld(0);
    tech.OpenWorld(1);
    tech.EnableBuilding(1, "Depot", 0);
    // Neither an unknown name nor slot 7, which was not opened, changes the lists of slots 0 and
    // 1.
    tech.EnableBuilding(1, "Unknown", 0);
    tech.EnableBuilding(7, "Depot", 0);
    EXPECT_EQ(Keys(tech.worldBuildings[0]), (Keys_{K(Depot, 0)}));
    EXPECT_EQ(tech.worldBuildings[1].GetCount(), 0);
    EXPECT_EQ(Keys(tech.worldSuppressedBuildings[1]), (Keys_{K(Depot, 0)}));

    // A research brings the Lab to both worlds, and to slot 1 even while its Depot is disabled.
    tech.CompleteResearch(Optics);
    EXPECT_EQ(Keys(tech.worldBuildings[0]), (Keys_{K(Depot, 1), K(Lab, 0)}));
    // The Depot reached version 1 elsewhere, but in this slot the ban covers the type, so the new
    // version stays out as well.
    EXPECT_EQ(Keys(tech.worldBuildings[1]), (Keys_{K(Lab, 0)}));
    // Disabling and enabling the Lab brings back only the Lab; the Depot's ban in the same slot is
    // untouched.
    tech.EnableBuilding(1, "Lab", 0);
    tech.EnableBuilding(1, "Lab", 1);
    EXPECT_EQ(Keys(tech.worldBuildings[1]), (Keys_{K(Lab, 0)}));
    EXPECT_EQ(Keys(tech.worldDisabledBuildings[1]), (Keys_{K(Depot, 0)}));
    EXPECT_EQ(Keys(tech.worldSuppressedBuildings[1]), (Keys_{K(Depot, 0)}));

    // Re-opening forgets what was disabled there; closing all empties every slot.
    tech.OpenWorld(1);
    EXPECT_EQ(Keys(tech.worldBuildings[1]), Keys(tech.buildingTypes));
    EXPECT_EQ(tech.worldDisabledBuildings[1].GetCount(), 0);
    // A slot of -1 stands for every world.
    tech.CloseWorld(-1);
    for (int slot = 0; slot < CPlayerTech::kWorldSlots; ++slot) {
        EXPECT_EQ(tech.worldActive[slot], 0);
        EXPECT_EQ(tech.worldBuildings[slot].GetCount(), 0);
    }
}

TEST_F(TechTest, TheOfKindSearchesFindTheAvailableVersionOfAType)
{
    tech.CompleteResearch(Optics);
    // The version in the question is ignored: asking for Rover version 2 returns version 0, the
    // one the player has.
    EXPECT_EQ(tech.FindEquipmentTypeOfKind(K(Rover, 2)), K(Rover, 0));
    // Whatever its name says, this search answers for a weapon here and for equipment below.
    EXPECT_EQ(tech.FindBuildingTypeOfKind(K(Gun, 0)), K(Gun, 1));
    EXPECT_EQ(tech.FindBuildingTypeOfKind(K(Radar, 0)), K(Radar, 0)) << "equipment when no weapon";
    EXPECT_EQ(tech.FindTypeOfKind(K(Shell, 0)), K(Shell, 1));
    EXPECT_EQ(tech.FindUnitTypeOfKind(K(Shields, 2)), K(Shields, 0));
    // The Hover comes with Engines, which is not completed yet, so nothing is found.
    EXPECT_EQ(tech.FindEquipmentTypeOfKind(K(Hover, 0)), -1);
    EXPECT_EQ(tech.FindTypeOfKind(-1), -1);
    // The result is a position and not a key: the list holds the Depot at 0 and the Lab at 1, and
    // the version 3 asked for plays no part.
    EXPECT_EQ(CPlayerTech::FindTypeIndex(tech.buildingTypes, K(Lab, 3)), 1);
    // Types from 0x8000 up have negative keys; they still match only their own type.
    CSortedIntList low;
    low.Insert(K(5, 1));
    EXPECT_EQ(CPlayerTech::FindTypeIndex(low, int32_t(0x80010000u)), -1);
    low.Insert(int32_t(0x80010002u));
    // A negative key sorts before K(5, 1), so the match is at position 0 although it was inserted
    // last.
    EXPECT_EQ(CPlayerTech::FindTypeIndex(low, int32_t(0x80010000u)), 0);
    EXPECT_EQ(tech.FindAvailableVersion(K(Lab, 0)), K(Lab, 0));

    EXPECT_EQ(tech.GetShieldLevel(K(Rover, 0)), 0);
    // The order matters: Plating's version of the shield is only taken up once Armour's version is
    // in the list.
    tech.CompleteResearch(Armour);
    tech.CompleteResearch(Engines);
    tech.CompleteResearch(Plating);
    EXPECT_EQ(tech.GetShieldLevel(K(Rover, 2)), 1) << "capped at the chassis' highest level";
    EXPECT_EQ(tech.GetShieldLevel(K(Gun, 0)), -1) << "a template without a shield generator";

    std::vector<int32_t> fits;
    // The same vector is passed twice without being emptied, so the call must replace its
    // contents; the second result holds the Radar alone.
    tech.ListEquipmentForMount(0x3, &fits);
    EXPECT_EQ(fits, (Keys_{K(Gun, 1)}));
    tech.ListEquipmentForMount(0x5, &fits);
    EXPECT_EQ(fits, (Keys_{K(Radar, 0)}));

    struct Case {
        int32_t a, b, fits;
    };
    // The rows fit one rule: bit 0 must be equal in both values, and they must share at least one
    // higher bit. So 0x6 and 0x2 fit through bit 1, 0x1 and 0x1 share only bit 0, and 0x6 and 0x5
    // differ in bit 0.
    for (const Case& c : {Case{0x3, 0x3, 1}, Case{0x3, 0x2, 0}, Case{0x1, 0x1, 0}, Case{0x6, 0x2, 1}, Case{0x6, 0x5, 0},
                          Case{0x4, 0x8, 0}})
        EXPECT_EQ(SameTypeFamily(c.a, c.b), c.fits) << c.a << " " << c.b;
}

TEST_F(TechTest, APlayerHasBuildingListsInEveryWorldItTakesPartIn)
{
    // Worlds already in play when the player is set up get their lists as well as later ones.
    EnterWorld(0, 0, 0, 64, 64);
    CPlayer* player = CreatePlayerObject(3, 0, 1, 2, 0, 1, nullptr); // kept when a world leaves
    ASSERT_NE(player, nullptr);
    const CPlayerTech& t = *player->tech;
    EXPECT_EQ(t.owner, player);
    EXPECT_EQ(t.worldActive[0], 1);
    EXPECT_EQ(Keys(t.worldBuildings[0]), (Keys_{K(Depot, 0)}));

    CWorld* second = EnterWorld(1, 64, 0, 64, 64);
    EXPECT_EQ(t.worldActive[1], 1);
    EXPECT_EQ(Keys(t.worldBuildings[1]), (Keys_{K(Depot, 0)}));
    RemoveWorld(second, 0);
    // A leaving world closes its own slot and empties the list there; slot 0 stays open.
    EXPECT_EQ(t.worldActive[1], 0);
    EXPECT_EQ(t.worldBuildings[1].GetCount(), 0);
    EXPECT_EQ(t.worldActive[0], 1);
}

TEST_F(TechTest, ThePlayersObjectsAskItsTechnologyForBetterTypes)
{
    EnterWorld(0, 0, 0, 64, 64);
    CPlayer* player = CreatePlayerObject(1, 0, 1, 2, 0, 0, nullptr);
    ASSERT_NE(player, nullptr);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    CActiveWorld& objects = PlayerActiveWorld();
    EXPECT_EQ(owner->HasShieldTypes(), 1);
    // The active world holds no types of its own to answer with: it takes the asking world player
    // and looks in the technology of that player's owner, so the same question gives a newer
    // version after research.
    EXPECT_EQ(objects.FindTypeOfKind(owner, K(Shields, 0)), K(Shields, 0));
    player->tech->CompleteResearch(Optics);
    player->tech->CompleteResearch(Armour);
    EXPECT_EQ(objects.FindTypeOfKind(owner, K(Shields, 0)), K(Shields, 1));
    EXPECT_EQ(objects.FindEquipmentTypeOfKind(owner, K(Gun, 0)), K(Gun, 1));
    EXPECT_EQ(objects.FindEquipmentTypeOfKind(owner, K(Rover, 0)), K(Rover, 1));
    EXPECT_EQ(objects.FindEquipmentTypeOfKind(owner, K(Hover, 0)), -1);
    // Without a world player there is no technology to ask, and the answer is -1.
    EXPECT_EQ(objects.FindTypeOfKind(nullptr, K(Gun, 0)), -1);
    EXPECT_TRUE(objects.SameTypeFamily(0x6, 0x2));

    // Emptying the list directly shows that the answer follows its present contents.
    player->tech->shieldTypes.Clear();
    EXPECT_EQ(owner->HasShieldTypes(), 0);
}

TEST_F(TechTest, CopyingTakesTheListsOfAPlayerOfTheSameRace)
{
    CPlayer other;
    other.race = 1;
    other.tech->BuildAvailableTypes(&other, 1);
    other.tech->CompleteResearch(Optics);
    // Gives the source a design, so that the empty list after copying means that designs were left
    // out and not that there were none.
    other.tech->RegisterDesign(CUnitDesign());
    tech.OpenWorld(3);
    // Disabled before the copy, to show that copying rebuilds the slot and drops its bans.
    tech.EnableBuilding(3, "Depot", 0);

    CPlayer alien;
    alien.race = 2;
    alien.tech->BuildAvailableTypes(&alien, 2);
    // A source of another race and a null source are both ignored, leaving the lists as they were.
    tech.CopyFrom(&alien);
    tech.CopyFrom(nullptr);
    EXPECT_EQ(Keys(tech.chassisTypes), (Keys_{K(Rover, 0)}));

    tech.CopyFrom(&other);
    EXPECT_EQ(Keys(tech.completedResearch), (Keys_{Optics}));
    EXPECT_EQ(Keys(tech.weaponTypes), (Keys_{K(Gun, 1)}));
    // Slot 3 was open, so it is filled again from the copied building types, the Depot included.
    EXPECT_EQ(Keys(tech.worldBuildings[3]), Keys(other.tech->buildingTypes));
    EXPECT_EQ(tech.worldDisabledBuildings[3].GetCount(), 0);
    EXPECT_EQ(tech.designs.GetCount(), 0) << "designs are not copied";
    EXPECT_EQ(tech.nextDesignId, 0);
}

// --- the saved form ----------------------------------------------------------------------------------

std::vector<uint8_t> SavePlayer(CPlayer* player)
{
    // The stream hands over its buffer through these two variables. They are read only after
    // Detach has ended the writing, and the buffer must be given back with free once its bytes are
    // copied.
    void* data = nullptr;
    int length = 0;
    CObjectStream writer(std::make_unique<CMemoryStream>(&data, &length, kStreamWrite));
    writer.WriteReference(player);
    EXPECT_EQ(writer.Detach(), 1);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    std::free(data);
    return bytes;
}

// Takes the bytes by value because the stream wants a pointer it could write through, and this way
// the caller's copy cannot change. The caller must release the player it gets; null means that the
// load was refused.
CPlayer* LoadPlayer(std::vector<uint8_t> bytes)
{
    CRefPersistent* loaded = nullptr;
    void* data = bytes.data();
    int length = static_cast<int>(bytes.size());
    CObjectStream reader(std::make_unique<CMemoryStream>(&data, &length, kStreamRead));
    reader.ReadReference(&loaded);
    // A failed load may still have created an object, so it is released here and not handed out
    // half filled.
    if (reader.EndLoad() != 1 && loaded != nullptr) {
        loaded->Release();
        loaded = nullptr;
    }
    return dynamic_cast<CPlayer*>(loaded);
}

TEST_F(TechTest, TheTechnologyTravelsWithThePlayerByNames)
{
    CPlayer player;
    player.Setup(1 << 2, 1, 1, 1, 0, "Tess");
    CPlayerTech& t = *player.tech;
    t.OpenWorld(1);
    // Both bans come before Optics, so the saved lists include a suppressed research and a Depot
    // held back at its old version.
    t.EnableResearch("Hidden", 0);
    t.EnableBuilding(1, "Depot", 0);
    t.CompleteResearch(Optics);
    CUnitDesign design;
    design.templateRef = K(Rover, 0);
    design.parts[0][0] = K(Gun, 1);
    design.name = u"Scout";
    t.RegisterDesign(design);
    // The same design on a chassis the player lacks becomes pending, so the saved form has to
    // carry both kinds.
    design.templateRef = K(Hover, 0);
    int32_t pending = -1;
    t.AddDesign(design, &pending);
    const auto bytes = SavePlayer(&player);

    CPlayer* loaded = LoadPlayer(bytes);
    ASSERT_NE(loaded, nullptr);
    // The owner must be the new player, not the one that was saved.
    EXPECT_EQ(loaded->tech->owner, loaded);
    EXPECT_EQ(State(*loaded->tech), State(t));
    EXPECT_EQ(loaded->tech->nextDesignId, 2);
    ASSERT_EQ(loaded->tech->designs.GetCount(), 1);
    EXPECT_TRUE(loaded->tech->designs[0].Equals(t.designs[0]));
    EXPECT_EQ(loaded->tech->designs[0].name.View(), std::u16string_view(u"Scout"));
    ASSERT_NE(loaded->tech->FindPendingDesign(pending), nullptr);
    // Saving the loaded player has to give the same bytes, which also covers saved values that no
    // check above looks at.
    EXPECT_EQ(SavePlayer(loaded), bytes);
    loaded->Release();

    // Against a database that lost the second gun and the lab, those entries load as -1, keep
    // their places, and are saved back as none.
    SParameterFile smaller = TechFile();
    // The saved form names the second gun, so renaming its record makes the lookup fail even
    // though the record is still at its place.
    smaller.tables[Gun].records[1].name = "Renamed";
    smaller.tables[Lab].records[0].name = std::nullopt;
    LoadProgramDatabase(smaller);
    loaded = LoadPlayer(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Keys(loaded->tech->weaponTypes), (Keys_{-1}));
    // Sorting would put -1 first; it stands where the Lab was, so positions in a loaded list still
    // match the saved one.
    EXPECT_EQ(Keys(loaded->tech->buildingTypes), (Keys_{K(Depot, 1), -1}));
    EXPECT_EQ(loaded->tech->designs[0].parts[0][0], -1);
    // An entry of -1 matches no type, so the lost gun is not found by its kind.
    EXPECT_EQ(loaded->tech->FindBuildingTypeOfKind(K(Gun, 0)), -1);
    // A second trip shows that a lost entry survives saving as none and comes back as -1.
    CPlayer* again = LoadPlayer(SavePlayer(loaded));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Keys(again->tech->weaponTypes), (Keys_{-1}));
    again->Release();
    loaded->Release();
}

TEST_F(TechTest, ADamagedTechnologyIsRefused)
{
    CPlayer player;
    player.Setup(1, 0, 1, 1, 0, "Ray");
    player.tech->RegisterDesign(CUnitDesign());
    const auto bytes = SavePlayer(&player);
    // Every cut of the saved form is refused, never read past its end.
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
        EXPECT_EQ(LoadPlayer(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)), nullptr) << cut;
    // A huge count anywhere is refused or read as far as the stream goes, without a crash.
    for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
        auto damaged = bytes;
        // Low byte first, these four bytes read as 0x7FFFFFFF, the largest signed 32-bit number.
        // Every offset is tried, so each count in the saved form is hit at some point.
        damaged[at] = 0xFF;
        damaged[at + 1] = 0xFF;
        damaged[at + 2] = 0xFF;
        damaged[at + 3] = 0x7F;
        // Either outcome is accepted, since the damage may fall on a value that any number fits; a
        // player that does load must still be released.
        if (CPlayer* loaded = LoadPlayer(damaged))
            loaded->Release();
    }
}

// A world player asks whether a building table of its owner's race has its first record flagged
// (bit 0 of the template flags, value 21): records after the first, other races and other table
// kinds do not count.
TEST_F(TechTest, OnlyAFlaggedFirstBuildingRecordOfTheOwnersRaceCounts)
{
    EnterWorld(0, 0, 0, 64, 64);
    CPlayer* player = EnterPlayer(1);
    CWorldPlayer* worldPlayer = player->GetWorldPlayer(0);
    ASSERT_NE(worldPlayer, nullptr);
    // Changes the loaded database itself, in every table that has a record of this name. The names
    // are compared as strings, so the text counts and not the pointer.
    const auto flag = [](const char* record, int32_t flags) {
        for (SParameterTable& table : ParameterDatabase().GetTables())
            for (SParameterRecord& r : table.records)
                if (std::string(r.GetName()) == record)
                    r.SetNumber(21, flags);
    };
    const struct {
        const char* record;
        int32_t flags;
        int32_t race;
        int expected;
    } cases[] = {
        {"Depot", 0x100, 1, 0}, // bit 0 clear
        {"DepotMk2", 1, 1, 0},  // not the first record of its table
        {"Gun", 1, 1, 0},       // a weapon table
        {"Lab", 1, 2, 0},       // another race's player
        {"Lab", 1, 1, 1},       {"Depot", 0x101, 1, 1},
    };
    for (const auto& c : cases) {
        flag(c.record, c.flags);
        // Set directly on the player, so the answer has to come from the owner's race at the time
        // of the call.
        player->race = c.race;
        EXPECT_EQ(worldPlayer->HasFlaggedBuildingType(), c.expected) << c.record << " race " << c.race;
        // Cleared after each row, or a record flagged here would still count in the rows that
        // follow.
        flag(c.record, 0);
    }
}

} // namespace
} // namespace techtest
