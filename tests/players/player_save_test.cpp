// A player's saved form: every item in its place (a checked-in saved player, byte for byte, and
// the order of the items), the round trip of every list, each player's share of the exploration
// grid, and damaged saves that load whole or are refused.

#include "tests/players/players_fixture.h"
#include "tests/objects/object_round_trip.h"

#include "players/production/building_order.h"
#include "players/saved_unit_buffer.h"
#include "players/profiles/profiles.h"
#include "players/type_count_limit.h"

#include "core/containers/array_stream.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "support/fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace playertest {
namespace {

// One record in each of the player's lists, as a game in progress has them.
void FillEveryList(CPlayer& player)
{
    player.allianceOfferQueue.Add(3);
    player.incomeInstalments.Add(SIncomeInstalment{900, 100, 40, 12});
    player.buildingsFactoryMax.Add(2);
    player.buildingsFactoryBusy.Add(1);
    SBuildingOrder building;
    building.slotsNeeded = 2;
    building.price = 1500;
    building.statSlot = 4;
    building.direction = 3;
    building.footprint[11] = 77;
    player.buildingOrders.push_back(building);
    building.placementTries = 2;
    player.buildingPlacements.push_back(building);
    player.buildingTransportersBusy = 1;
    player.researchQueue.push_back(SResearchEntry{1, SResearchEntry::kResearching, 60, 400, 300, 400, 1});
    player.currentResearch = 0;
    player.researchInstalment = 30;
    player.researchPayCountdown = 7;
    player.scriptData.Add(11);
    player.scriptData.Add(-5);
    player.scriptUnitKeep.Add(1);
    for (CDynArray<int32_t>* table :
         {&player.unitsFactoryMax, &player.unitsReadyMax, &player.unitsFactoryBusy, &player.unitsReadyCount})
        for (int32_t value : {1, 2, 1})
            table->Add(value);
    player.queueSerial = 9;
    player.productionQueues.push_back(SWorldProductionQueue{0, {{4, 7, 0, 1, 0}, {5, 8, 1, 0, 0}}});
    SProductionOrder order;
    order.designId = 4;
    order.serial = 7;
    order.limitKind = SProductionOrder::kMilitaryLimit;
    order.price = 1000;
    order.paid = 201;
    order.factoryIndices = {0, 2};
    player.productionOrders.push_back(order);
    SReadyUnit ready;
    ready.design.price = 450;
    ready.mode = SReadyUnit::kGroupTransporter;
    ready.size = 4;
    ready.factoryIndex = 2;
    player.readyUnits.push_back(ready);
    SDelayedPlayerAction action;
    action.countdown = 80;
    action.amount = 1;
    player.delayedActions.push_back(action);
    SSavedUnitBuffer buffer;
    buffer.key = 41;
    buffer.units.emplace_back();
    buffer.units[0].design.price = 320;
    buffer.units[0].state[13] = 99;
    player.savedUnits.push_back(buffer);
    CUnitDesign pattern;
    pattern.name = u"Raider";
    pattern.extraPairs.Add({0x7070707, 8});
    player.SetTypeCountLimit(pattern, 3);
}

// The player's bit set in every cell n of the exploration grid where n % period == phase.
void ShroudEvery(uint16_t bit, int period, int phase)
{
    for (int layer = 0; layer < 2; ++layer)
        for (int cell = 0; cell < kFogCellCount; ++cell)
            if ((layer * kFogCellCount + cell) % period == phase)
                FogPlane(layer)[cell] |= bit;
}

void ClearFog()
{
    for (int layer = 0; layer < 2; ++layer)
        std::fill_n(FogPlane(layer), kFogCellCount, uint16_t(0));
}

// The object stream's bytes of one player, and the player read back from them (null when the
// stream refused them).
std::vector<uint8_t> SavePlayer(CPlayer* player) { return objecttest::SaveObject(player); }

CPlayer* LoadPlayer(std::vector<uint8_t> bytes)
{
    CRefPersistent* loaded = nullptr;
    void* data = bytes.data();
    int length = static_cast<int>(bytes.size());
    CObjectStream reader(std::make_unique<CMemoryStream>(&data, &length, kStreamRead));
    reader.ReadReference(&loaded);
    const bool good = reader.EndLoad() == 1;
    if (!good && loaded != nullptr) {
        loaded->Release();
        loaded = nullptr;
    }
    return dynamic_cast<CPlayer*>(loaded);
}

// The small saved player checked in beside this test.
const char* const kGoldenPath = TORVANE_SOURCE_DIR "/tests/players/data/saved_player.bin";

// Its player: one record in every list, a name, a banner key and a few explored cells.
void MakeGoldenPlayer(CPlayer& player)
{
    player.Setup(1 << 2, 5, 1, 1, 1, "Ann");
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    player.SetStatBannerKey(key);
    player.money = 2500;
    player.AddMapMark({9, 8, 1});
    player.spyTicks[3] = 40;
    player.transportAllowed[6] = 0;
    FillEveryList(player);
    ClearFog();
    ShroudEvery(player.playerBit, 97, 5);
}

// The saved player of a previous build loads and saves to the same bytes. To write the file
// again after a deliberate change of the saved form, run this test with TORVANE_WRITE_GOLDEN=1
// and check the new file in.
TEST_F(PlayersTest, TheCheckedInSavedPlayerLoadsAndSavesToTheSameBytes)
{
    CPlayer player;
    MakeGoldenPlayer(player);
    const std::vector<uint8_t> bytes = SavePlayer(&player);
    if (std::getenv("TORVANE_WRITE_GOLDEN") != nullptr) {
        std::ofstream out(kGoldenPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.good()) << kGoldenPath;
    }
    std::ifstream in(kGoldenPath, std::ios::binary);
    ASSERT_TRUE(in.good()) << kGoldenPath;
    const std::vector<uint8_t> golden{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, golden);

    ClearFog();
    CPlayer* loaded = LoadPlayer(golden);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::u16string(loaded->GetName()), u"Ann");
    EXPECT_EQ(loaded->playerIndex, 2);
    EXPECT_EQ(loaded->money, 2500);
    EXPECT_EQ(loaded->statBannerKey[15], 16);
    EXPECT_EQ(loaded->buildingOrders.at(0).footprint[11], 77);
    EXPECT_EQ(loaded->savedUnits.at(0).units.at(0).state[13], 99);
    EXPECT_EQ(FogPlane(1)[(97 * 50 + 5) - kFogCellCount], loaded->playerBit);
    EXPECT_EQ(FogPlane(0)[6], 0);
    EXPECT_EQ(SavePlayer(loaded), golden);
    loaded->Release();
}

// Each item of the saved form after the one before it: a distinct number in one field of every
// item is found once in the saved bytes, in item order; the exploration bitmap is the 1024 bytes
// between the alliance offer queue and the income instalments; the name is a count of UTF-16
// units followed by the banner key.
TEST_F(PlayersTest, TheSavedItemsFollowInTheirOrder)
{
    CPlayer player;
    player.Setup(1 << 1, 0, 1, 1, 1, "Bo");
    FillEveryList(player);
    const auto mark = [](int item, int n = 0) { return int32_t(0x5E5E0000 + item * 16 + n); };
    const uint8_t key[16] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7,
                             0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF};
    player.SetStatBannerKey(key);
    struct Field {
        int32_t* field;
        int32_t value;
    };
    const Field fields[] = {
        {&player.sideColour, mark(5)},
        {&player.keepOnWorldRemoval, mark(7)},
        {&player.money, mark(11)},
        {&player.civilBuildingsLimit.count, mark(11, 1)},
        {&player.allianceOfferQueue[0], mark(13)},
        {&player.incomeInstalments[0].remaining, mark(15)},
        {&player.maxBuildingTransporters, mark(16)},
        {&player.buildingsFactoryMax[0], mark(17)},
        {&player.buildingsFactoryBusy[0], mark(17, 1)},
        {&player.buildingOrders[0].price, mark(17, 2)},
        {&player.buildingPlacements[0].price, mark(17, 3)},
        {&player.buildingTransportersBusy, mark(18)},
        {&player.researchQueue[0].paid, mark(19)},
        {&player.researchPayCountdown, mark(22)},
        {&player.alertTicks[0], mark(24)},
        {&player.scriptData[0], mark(25)},
        {&player.scriptUnitKeep[0], mark(25, 1)},
        {&player.canGiveUnits, mark(26)},
        {&player.spyTicks[0], mark(27)},
        {&player.maxUnitTransporters, mark(28)},
        {&player.unitsFactoryMax[0], mark(29)},
        {&player.unitsReadyCount[0], mark(29, 1)},
        {&player.queueSerial, mark(30)},
        {&player.productionQueues[0].entries[0].serial, mark(31)},
        {&player.productionOrders[0].price, mark(31, 1)},
        {&player.readyUnits[0].kindFlags, mark(31, 2)},
        {&player.unitTransportersBusy, mark(32)},
        {&player.delayedActions[0].amount, mark(34)},
        {&player.transportAllowed[15], mark(35)},
        {&player.savedUnits[0].key, mark(36)},
        {&player.typeCountLimits[0].limit, mark(36, 1)},
        {&player.placementRetryDelay, mark(37)},
    };
    for (const Field& f : fields)
        *f.field = f.value;
    const std::vector<uint8_t> bytes = SavePlayer(&player);

    const auto find = [&](const uint8_t* what, size_t size) {
        const auto at = std::search(bytes.begin(), bytes.end(), what, what + size);
        EXPECT_NE(at, bytes.end());
        EXPECT_EQ(std::search(at + 1, bytes.end(), what, what + size), bytes.end()) << "found twice";
        return at - bytes.begin();
    };
    std::vector<ptrdiff_t> offsets;
    for (const Field& f : fields) {
        uint8_t le[4];
        std::memcpy(le, &f.value, 4);
        offsets.push_back(find(le, 4));
        if (offsets.size() > 1) {
            EXPECT_GT(offsets.back(), offsets[offsets.size() - 2]) << std::hex << f.value;
        }
    }
    // The alliance offer queue's only element, the bitmap, the instalments' count and grow step,
    // then the first instalment.
    EXPECT_EQ(offsets[5] - offsets[4], 4 + 1024 + 8);
    const uint8_t name[] = {2, 0, 0, 0, 'B', 0, 'o', 0, 0xB0, 0xB1};
    EXPECT_LT(find(name, sizeof name), offsets[0]);

    CPlayer* loaded = LoadPlayer(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->placementRetryDelay, mark(37));
    EXPECT_EQ(loaded->buildingTransportersBusy, mark(18));
    EXPECT_EQ(SavePlayer(loaded), bytes);
    loaded->Release();
}

TEST_F(PlayersTest, APlayerComesBackFromItsSavedFormAndADamagedOneIsRefused)
{
    CPlayer player;
    player.Setup(1 << 4, 3, 1, 1, 1, "Ann");
    player.money = 1234;
    player.militaryUnitsLimit = {0, 77, 5};
    player.researchTimeFactor = 0.5f;
    player.AddMapMark({9, 8, 1});
    player.canGiveMoney = 0;
    player.spyTicks[3] = 40;
    player.transportAllowed[6] = 0;
    FillEveryList(player);
    player.typeCountLimits[0].count = 2;
    player.scriptData.SetSize(2, 7, 0);
    player.researchCentres = new CObjectRefArray();
    const std::vector<uint8_t> bytes = SavePlayer(&player);

    CPlayer* loaded = LoadPlayer(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::u16string(loaded->GetName()), u"Ann");
    EXPECT_EQ(loaded->playerIndex, 4);
    EXPECT_EQ(loaded->money, 1234);
    EXPECT_EQ(loaded->militaryUnitsLimit.limit, 77);
    EXPECT_EQ(loaded->researchTimeFactor, 0.5f);
    EXPECT_EQ(loaded->alertMarks[0], (SMarkPosition{9, 8, 1}));
    EXPECT_EQ(loaded->IsAllowedTransportFromWorldToWorld(1, 2), 0);
    ASSERT_EQ(loaded->typeCountLimits.size(), 1u);
    EXPECT_EQ(loaded->typeCountLimits[0].limit, 3);
    EXPECT_EQ(loaded->typeCountLimits[0].count, 2);
    ASSERT_EQ(loaded->researchQueue.size(), 1u);
    EXPECT_EQ(loaded->researchQueue[0].research, 1);
    EXPECT_EQ(loaded->researchQueue[0].paid, 60);
    EXPECT_EQ(loaded->researchInstalment, 30);
    EXPECT_NE(loaded->researchCentres, nullptr);
    ASSERT_EQ(loaded->productionQueues.size(), 1u);
    EXPECT_EQ(loaded->productionQueues[0].entries.size(), 2u);
    ASSERT_EQ(loaded->productionOrders.size(), 1u);
    EXPECT_EQ(loaded->productionOrders[0].factoryIndices, (std::vector<int32_t>{0, 2}));
    ASSERT_EQ(loaded->readyUnits.size(), 1u);
    EXPECT_EQ(loaded->readyUnits[0].mode, SReadyUnit::kGroupTransporter);
    EXPECT_EQ(loaded->readyUnits[0].design.price, 450u);
    ASSERT_EQ(loaded->delayedActions.size(), 1u);
    EXPECT_EQ(loaded->delayedActions[0].countdown, 80);
    EXPECT_EQ(loaded->unitsReadyCount.GetCount(), 3);
    EXPECT_EQ(loaded->queueSerial, 9);
    ASSERT_EQ(loaded->incomeInstalments.GetCount(), 1);
    EXPECT_EQ(loaded->incomeInstalments[0].countdown, 12);
    ASSERT_EQ(loaded->buildingPlacements.size(), 1u);
    EXPECT_EQ(loaded->buildingPlacements[0].placementTries, 2);
    EXPECT_EQ(loaded->buildingPlacements[0].direction, 3);
    EXPECT_EQ(loaded->scriptData.GetCount(), 2);
    EXPECT_EQ(loaded->scriptData.GetGrowStep(), 7); // the saved grow step comes back
    ASSERT_EQ(loaded->savedUnits.size(), 1u);
    EXPECT_EQ(loaded->savedUnits[0].key, 41);
    EXPECT_EQ(loaded->savedUnits[0].units.at(0).design.price, 320u);
    EXPECT_EQ(SavePlayer(loaded), bytes);
    loaded->Release();

    // A player without a name or research buildings.
    player.SetName(nullptr);
    delete player.researchCentres;
    player.researchCentres = nullptr;
    loaded = LoadPlayer(SavePlayer(&player));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::u16string(loaded->GetName()), u"");
    EXPECT_EQ(loaded->researchCentres, nullptr);
    loaded->Release();

    // A ready unit whose production index is below -1 (none): it would index the ready counts.
    player.readyUnits[0].factoryIndex = -5;
    EXPECT_EQ(LoadPlayer(SavePlayer(&player)), nullptr);
    player.readyUnits[0].factoryIndex = 2;

    // A player whose bit does not name its index.
    player.playerBit = 1 << 5;
    EXPECT_EQ(LoadPlayer(SavePlayer(&player)), nullptr);
}

// A name keeps every UTF-16 unit: a human player's name taken from the profile and one a script
// gives come back unchanged from a saved game, also where no 8-bit code page has the characters.
TEST_F(PlayersTest, NamesKeepCharactersBeyondTheEightBitCodePage)
{
    const CRefWString profileName = CurrentProfile().name;
    CurrentProfile().name = u"\u0141ucja \u4e2d";
    CPlayer human;
    human.Setup(1 << 1, 2, 1, 1, 1, nullptr);
    CurrentProfile().name = profileName;
    EXPECT_EQ(std::u16string(human.GetName()), u"\u0141ucja \u4e2d");

    for (const char16_t* name : {u"\u0141ucja \u4e2d", u"\u03a9\u00e9", u""}) {
        human.SetName(name);
        CPlayer* loaded = LoadPlayer(SavePlayer(&human));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(std::u16string(loaded->GetName()), std::u16string(name));
        CRefWString shared;
        loaded->SetNameFrom(shared);
        EXPECT_EQ(std::u16string(shared.GetText()), std::u16string(name));
        loaded->Release();
    }
}

// Every loaded player sets and clears only its own bit of each cell, so the grid comes back
// whole whatever it held before and in whatever order the players load.
TEST_F(PlayersTest, EachLoadedPlayerRestoresItsOwnShareOfTheExplorationGrid)
{
    CPlayer first, second;
    first.Setup(1 << 1, 0, 1, 1, 1, "A");
    second.Setup(1 << 2, 1, 1, 2, 0, "B");
    ClearFog();
    ShroudEvery(first.playerBit, 3, 0);
    ShroudEvery(second.playerBit, 5, 1);
    const std::vector<uint8_t> savedFirst = SavePlayer(&first);
    const std::vector<uint8_t> savedSecond = SavePlayer(&second);

    // What the grid holds when the save is read: every bit set in odd cells, none in even ones.
    for (int layer = 0; layer < 2; ++layer)
        for (int cell = 0; cell < kFogCellCount; ++cell)
            FogPlane(layer)[cell] = cell % 2 != 0 ? 0xFFFF : 0;
    CPlayer* loadedSecond = LoadPlayer(savedSecond);
    CPlayer* loadedFirst = LoadPlayer(savedFirst);
    ASSERT_NE(loadedFirst, nullptr);
    ASSERT_NE(loadedSecond, nullptr);
    int wrong = 0;
    for (int layer = 0; layer < 2; ++layer) {
        for (int cell = 0; cell < kFogCellCount; ++cell) {
            const int n = layer * kFogCellCount + cell;
            const uint16_t others = cell % 2 != 0 ? uint16_t(0xFFFF & ~0b110) : 0;
            const uint16_t expected = others | (n % 3 == 0 ? 0b010 : 0) | (n % 5 == 1 ? 0b100 : 0);
            wrong += FogPlane(layer)[cell] != expected ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    loadedFirst->Release();
    loadedSecond->Release();
}

// A saved player's deep fields (its count limits with their design patterns, the pairs of those
// designs, its building orders with their references, its kept units, marks, lists and its
// share of the exploration grid) load whole or are refused; a pair array's grow step is capped as
// every saved array's is, so a few damaged bytes cannot ask for gigabytes.
TEST_F(PlayersTest, DamagedSavedPlayersLoadWholeOrAreRefused)
{
    CPlayer player;
    player.Setup(1 << 2, 3, 1, 1, 1, "Ann");
    player.AddMapMark({9, 8, 1});
    FillEveryList(player);
    player.typeCountLimits[0].pattern.extraPairs.Add({9, 10});
    player.buildingOrders[0].command = MakeCommand(12);
    player.researchCentres = new CObjectRefArray();
    ShroudEvery(player.playerBit, 7, 2);
    const std::vector<uint8_t> seed = SavePlayer(&player);

    // The pairs' grow step, just before the first pair.
    const uint8_t first[4] = {7, 7, 7, 7};
    const auto at = std::search(seed.begin(), seed.end(), first, first + 4);
    ASSERT_NE(at, seed.end());
    std::vector<uint8_t> huge = seed;
    const int32_t step = 0x40000000;
    std::memcpy(&huge[size_t(at - seed.begin()) - 4], &step, 4);
    EXPECT_EQ(LoadPlayer(huge), nullptr);

    int loaded = 0;
    testsupport::FuzzReader({seed}, 3000, [&](const uint8_t* data, size_t size) {
        // A damaged stream may load whole with its references turned into a cycle (a player
        // holding another that holds it): the recorded load breaks it as the world would.
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 1);
        CPlayer* back = load.good && load.read.size() == 1 ? dynamic_cast<CPlayer*>(load.read[0]) : nullptr;
        if (back) {
            ++loaded;
            for (const STypeCountLimit& limit : back->typeCountLimits)
                EXPECT_LE(limit.pattern.extraPairs.GetGrowStep(), kMaxStoredGrowStep);
            // What the tick indexes with loaded values stays inside its arrays.
            EXPECT_LT(back->currentResearch, int32_t(back->researchQueue.size()));
            for (const SProductionOrder& order : back->productionOrders)
                for (int32_t index : order.factoryIndices)
                    EXPECT_LT(index, back->unitsFactoryBusy.GetCount());
            for (const SBuildingOrder& order : back->buildingOrders)
                EXPECT_LT(order.statSlot, SPlayerStatistics::kWords);
            // Damaged orders are paid, delivered and dropped without harm. The objects the load made
            // are held meanwhile: an order that goes lets go of its building, which the recorded
            // load still lets go of itself afterwards.
            for (CRefPersistent* object : load.made)
                object->AddRef();
            for (int tick = 0; tick < 3; ++tick)
                back->ProcessBuildingOrders();
        }
        objecttest::ReleaseRecordedLoad(load);
        if (back)
            for (CRefPersistent* object : load.made)
                object->Release();
    });
    EXPECT_GT(loaded, 0);
}

} // namespace
} // namespace playertest
