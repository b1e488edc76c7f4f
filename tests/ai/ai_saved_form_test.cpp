// The computer player's saved form: written and read back whole (save, load, save again gives the
// same bytes), and damaged forms that load good or are refused without crashing, reading out of
// bounds or leaking (the sanitizers). The script name check takes any bytes.
#include "tests/ai/ai_fixture.h"

#include "ai/script/ai_script.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>
#include <memory>
#include <string>

namespace {

using namespace aitest;

testsupport::Bytes WriteObject(CRefPersistent* object)
{
    void* block = nullptr;
    int length = 0;
    {
        CObjectStream out(std::make_unique<CMemoryStream>(&block, &length, kStreamWrite));
        out.WriteReference(object);
        EXPECT_EQ(out.Detach(), 1);
    }
    testsupport::Bytes bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::free(block);
    return bytes;
}

CRefPersistent* ReadObject(const uint8_t* data, size_t size, bool* good)
{
    void* block = const_cast<uint8_t*>(data);
    int length = int(size);
    CRefPersistent* object = nullptr;
    CObjectStream in(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
    in.ReadReference(&object);
    *good = in.EndLoad() == 1;
    return object;
}

// A computer player outside any world with something in every list that holds no object.
CAIPlayer* FilledComputerPlayer(int variant)
{
    auto* ai = new CAIPlayer;
    ai->chooserPeriod = 7 + variant;
    ai->productionPeriod = 40;
    ai->tacticsPeriod = 333;
    ai->features = 0x00100001u;
    ai->features2 = 0x80000400u;
    ai->enemyPlayer = 3;
    ai->basePoint = SAIPoint{10, 20, 0};
    SetTileBit(ai->buildingMap.data(), 5, 6);
    SetTileBit(ai->reservedTiles.data(), 255, 255);
    for (int i = 0; i < 3 + variant; ++i) {
        ai->resourceTiles.Append(SAIIntEntry{i * 257});
        ai->scriptValues.Append(SAIIntEntry{-i});
        ai->productionRequests.Append(SAIRequest{-1, i % 22});
        ai->guardPoints.Append(SAIPoint{int16_t(i), int16_t(-i), 0});
        ai->rebuildList.Append(SAIRebuild{i, 30 + i, 40 + i, i % 4});
    }
    ai->plannedBuildings.Append(SAISite{nullptr, SAIPoint{3, 4, 0}, 1, 0x80000, K(RadarA, 0)});
    ai->unitTypeClasses.Append(SAITypeClass{K(choosertest::Tank, 0), 2});
    ai->buildingSlotTypes[0] = K(HqTable, 0);
    ai->reservedWords[21] = 0xDEADBEEFu;
    // The deeper parts of the record: a present (empty or filled) list of grab targets, teams,
    // the team limits, the step flags and the tuning values after the tile maps.
    if (variant != 0) {
        ai->grabTargets = new CAIObjectList;
        auto* team = new CAITeam;
        team->taskKind = 2;
        team->mode = 1;
        team->owner = ai;
        team->targetX = 70 + variant;
        team->targetY = 80;
        team->targetZ = 1;
        team->reserved[6] = 0x1234;
        team->tickCounter = 9;
        team->stateFlags = 0x22;
        team->waitCounter = 3;
        team->stuckCounter = 4;
        ai->teamLists[variant % 6].Append(SAITeamEntry{team});
        // A second, empty team in the last list: the lists past the ticked six are kept too.
        auto* idle = new CAITeam;
        idle->owner = ai;
        ai->teamLists[CAIPlayer::kTeamLists - 1].Append(SAITeamEntry{idle});
    }
    ai->maxTeams[0] = 11;
    ai->maxTeams[1] = 22;
    ai->maxTeams[2] = 33;
    ai->maxTeams[3] = 44;
    ai->stepFlags = 0x10;
    ai->attackScale = 40;
    ai->defenceRotation = 2;
    ai->assemblePoints.Append(SAIPoint{1, 2, 3});
    return ai;
}

// Where a run of 32-bit words stands in the bytes, or npos.
size_t FindWords(const testsupport::Bytes& bytes, std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> pattern;
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i)
            pattern.push_back(uint8_t(uint32_t(w) >> (8 * i)));
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    return at == bytes.end() ? std::string::npos : size_t(at - bytes.begin());
}

TEST_F(AITest, ASavedComputerPlayerReadsBackWhole)
{
    CAIPlayer* ai = FilledComputerPlayer(1);
    const testsupport::Bytes first = WriteObject(ai);
    ai->Release();

    bool good = false;
    CRefPersistent* object = ReadObject(first.data(), first.size(), &good);
    ASSERT_TRUE(good);
    auto* loaded = dynamic_cast<CAIPlayer*>(object);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->chooserPeriod, 8);
    EXPECT_EQ(loaded->tacticsPeriod, 333);
    EXPECT_EQ(loaded->features2, 0x80000400u);
    EXPECT_EQ(loaded->enemyPlayer, 3);
    EXPECT_EQ(loaded->productionRequests.Count(), 4);
    EXPECT_NE(TestTileBit(loaded->reservedTiles.data(), 255, 255), 0);
    EXPECT_EQ(loaded->plannedBuildings[0].type, K(RadarA, 0));
    EXPECT_EQ(loaded->unitTypeClasses[0].type, K(choosertest::Tank, 0));
    EXPECT_EQ(loaded->GetBuildingSlotType(0), K(HqTable, 0));
    EXPECT_EQ(loaded->reservedWords[21], 0xDEADBEEFu);
    // The teams come back through their own saved form, linked to the player that lists them.
    ASSERT_EQ(loaded->teamLists[1].Count(), 1);
    const CAITeam* team = loaded->teamLists[1][0].team;
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->owner, loaded);
    EXPECT_EQ(team->taskKind, 2);
    EXPECT_EQ(team->mode, 1);
    EXPECT_EQ(team->targetX, 71);
    EXPECT_EQ(team->targetY, 80);
    EXPECT_EQ(team->targetZ, 1);
    EXPECT_EQ(team->reserved[6], 0x1234);
    EXPECT_EQ(team->tickCounter, 9u);
    EXPECT_EQ(team->stateFlags, 0x22u);
    EXPECT_EQ(team->waitCounter, 3u);
    EXPECT_EQ(team->stuckCounter, 4u);
    ASSERT_EQ(loaded->teamLists[CAIPlayer::kTeamLists - 1].Count(), 1);
    EXPECT_EQ(loaded->teamLists[CAIPlayer::kTeamLists - 1][0].team->owner, loaded);
    EXPECT_EQ(WriteObject(loaded), first);
    object->Release();
}

TEST_F(AITest, TheSavedRecordKeepsItsOwnOrderOfFields)
{
    CAIPlayer* ai = FilledComputerPlayer(1);
    ai->mapPreparedThisTick = 0x5A5A5A01;
    ai->reservedTilesPreparedThisTick = 0x5A5A5A02;
    ai->productionRequests.Clear();
    ai->productionRequests.Append(SAIRequest{-1, 6});
    ai->queuedOrderCount = 0x777;
    ai->enemyPlayer = 3;
    const testsupport::Bytes bytes = WriteObject(ai);
    ai->Release();
    // The record opens with the two per-tick flags, right after the class id.
    const size_t flags = FindWords(bytes, {0x5A5A5A01, 0x5A5A5A02});
    ASSERT_NE(flags, std::string::npos);
    EXPECT_EQ(FindWords(bytes, {int32_t(CAIPlayer::kClassId)}), flags - 4);
    // Team limits 0, 2, 1, 3, then the queued order count and the enemy.
    EXPECT_NE(FindWords(bytes, {11, 33, 22, 44, 0x777, 3}), std::string::npos);
    // A request {value -1, slot 6}: the slot first (count 1 and the grow step before it).
    EXPECT_NE(FindWords(bytes, {1, 0, 6, -1}), std::string::npos);

    bool good = false;
    CRefPersistent* object = ReadObject(bytes.data(), bytes.size(), &good);
    ASSERT_TRUE(good);
    auto* loaded = dynamic_cast<CAIPlayer*>(object);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->maxTeams[1], 22);
    EXPECT_EQ(loaded->maxTeams[2], 33);
    EXPECT_EQ(loaded->productionRequests[0].slot, 6);
    EXPECT_EQ(loaded->productionRequests[0].value, -1);
    ASSERT_NE(loaded->grabTargets, nullptr) << "an empty list of grab targets is kept";
    EXPECT_EQ(loaded->grabTargets->Count(), 0);
    ASSERT_EQ(loaded->teamLists[1].Count(), 1);
    EXPECT_EQ(loaded->teamLists[1][0].team->taskKind, 2);
    EXPECT_EQ(loaded->stepFlags, 0x10u);
    EXPECT_EQ(loaded->attackScale, 40);
    EXPECT_EQ(loaded->GetScriptInstance(), nullptr);
    object->Release();
}

TEST_F(AITest, WithoutGrabTargetsTheRecordHoldsOneZeroByteForThem)
{
    CAIPlayer* with = FilledComputerPlayer(2);
    CAIPlayer* without = FilledComputerPlayer(2);
    delete without->grabTargets;
    without->grabTargets = nullptr;
    // Both hold the presence byte; an empty list adds its count and grow step.
    EXPECT_EQ(WriteObject(with).size(), WriteObject(without).size() + 8);
    with->Release();
    bool good = false;
    const testsupport::Bytes bytes = WriteObject(without);
    without->Release();
    CRefPersistent* object = ReadObject(bytes.data(), bytes.size(), &good);
    ASSERT_TRUE(good);
    EXPECT_EQ(dynamic_cast<CAIPlayer*>(object)->grabTargets, nullptr);
    object->Release();
}

TEST_F(AITest, ASavedComputerPlayerWithABadPeriodIsRefused)
{
    CAIPlayer* ai = FilledComputerPlayer(0);
    ai->productionPeriod = 0;
    const testsupport::Bytes bytes = WriteObject(ai);
    ai->Release();
    bool good = true;
    CRefPersistent* object = ReadObject(bytes.data(), bytes.size(), &good);
    EXPECT_FALSE(good);
    if (object != nullptr)
        object->Release();
}

TEST_F(AITest, ASavedTeamOfAnotherOwnerIsRefused)
{
    CAIPlayer* ai = FilledComputerPlayer(1);
    ai->teamLists[1][0].team->owner = nullptr;
    const testsupport::Bytes bytes = WriteObject(ai);
    ai->Release();
    bool good = true;
    CRefPersistent* object = ReadObject(bytes.data(), bytes.size(), &good);
    EXPECT_FALSE(good);
    if (object != nullptr)
        object->Release();
}

TEST_F(AITest, DamagedSavedComputerPlayersLoadOrAreRefused)
{
    std::vector<testsupport::Bytes> seeds;
    for (int variant : {0, 1, 2}) {
        CAIPlayer* ai = FilledComputerPlayer(variant);
        seeds.push_back(WriteObject(ai));
        ai->Release();
    }
    int good = 0;
    testsupport::FuzzReader(seeds, 1500, [&](const uint8_t* data, size_t size) {
        bool whole = false;
        CRefPersistent* object = ReadObject(data, size, &whole);
        if (auto* ai = dynamic_cast<CAIPlayer*>(object); ai != nullptr && whole) {
            ++good;
            EXPECT_GE(ai->productionPeriod, 1);
            EXPECT_GE(ai->chooserPeriod, 1);
            EXPECT_GE(ai->tacticsPeriod, 1);
            // Every list can be walked and its counts fit in what was read.
            EXPECT_LE(size_t(ai->productionRequests.Count()) * 8, size);
            EXPECT_LE(size_t(ai->guardPoints.Count()) * 6, size);
        }
        if (object != nullptr)
            object->Release();
    });
    EXPECT_GT(good, 0);
}

TEST(AIScriptNameFuzz, AnyBytesGiveAPlainNameOrNone)
{
    std::vector<testsupport::Bytes> seeds;
    for (const char* name : {"Standard", "..\\Campaigns\\x", "A:B", "abc/def", "0123456789"})
        seeds.emplace_back(name, name + std::strlen(name));
    testsupport::FuzzReader(seeds, 4000, [](const uint8_t* data, size_t size) {
        const std::string name(reinterpret_cast<const char*>(data), size);
        const std::string file = AIScriptFileName(name.c_str());
        if (file.empty())
            return;
        const std::string inner = file.substr(18, file.size() - 18 - 4);
        EXPECT_EQ(file.rfind("Scripts\\AIPlayers\\", 0), 0u);
        EXPECT_EQ(inner.find_first_of("\\/:"), std::string::npos) << inner;
        EXPECT_EQ(inner.find(".."), std::string::npos) << inner;
        EXPECT_LE(inner.size(), kMaxAIScriptName);
        EXPECT_FALSE(inner.empty());
    });
}

} // namespace
