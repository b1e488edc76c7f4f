// The computer player's saved form: written and read back whole (save, load, save again gives the
// same bytes), and damaged forms that load good or are refused without crashing, reading out of
// bounds or leaking (the sanitizers). The script name check takes any bytes.
#include "tests/ai/ai_fixture.h"

#include "ai/ai_script.h"
#include "core/io/memory_stream.h"
#include "core/io/object_stream.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    return ai;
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
    EXPECT_EQ(WriteObject(loaded), first);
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

TEST_F(AITest, DamagedSavedComputerPlayersLoadOrAreRefused)
{
    std::vector<testsupport::Bytes> seeds;
    for (int variant : {0, 2}) {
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
