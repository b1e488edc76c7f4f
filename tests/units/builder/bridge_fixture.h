#pragma once
// The bridge tests' ground: the builder fixture's world with narrow bridge pieces of their own
// table (records 0-6, no cost, no site), and a lake to bridge: land of class 0 at height 2048
// around a strip of shallow water (class 8) over x = 24..29 whose bed corners (x = 24..30) lie
// at 1800 under water at 2000.

#include "tests/units/builder/builder_fixture.h"
#include "units/builder/line_planning.h"
#include "world/terrain/terrain_thresholds.h"

namespace bridgetest {

using namespace buildertest;

constexpr int32_t kBridge = 0x60000;
constexpr int32_t kFloating = 0x70000;
constexpr int kDescentLimit = 512;
constexpr int kLand = 2048;
constexpr int kBed = 1800;
constexpr int kWaterLevel = 2000;
constexpr int kLakeLeft = 24;
constexpr int kLakeRight = 30; // first land column after the lake

class BridgeTest : public BuilderTest {
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        for (int v = 0; v < 7; ++v) {
            objtest::FakeRecord& r = Record(kBridge + v, "Bridge", ClassId::Passive);
            r.numbers[PassiveValue::Flags] = int32_t(PassiveFlag::BridgePiece);
            r.numbers[PieceValue::Cost] = 0;
            r.numbers[PieceValue::SiteTemplate] = -1;
            r.numbers[PieceValue::DescentLimit] = kDescentLimit;
            objtest::FakeRecord& f = Record(kFloating + v, "Raft", ClassId::Passive);
            f.numbers[PassiveValue::Flags] = int32_t(PassiveFlag::BridgePiece | PassiveFlag::DeckOnTop);
            f.numbers[PieceValue::SiteTemplate] = -1;
        }
        m_joinDiff = TerrainThresholds().joinDiff;
        TerrainThresholds().joinDiff = 160;
        Lake();
    }
    void TearDown() override
    {
        TerrainThresholds().joinDiff = m_joinDiff;
        BuilderTest::TearDown();
    }
    // Land everywhere inside 4..59, the lake strip in columns 24..29.
    static void Lake()
    {
        for (int y = 4; y < 60; ++y)
            for (int x = 4; x < 60; ++x) {
                const bool wet = x >= kLakeLeft && x < kLakeRight;
                TileWordAt(x, y) = wet ? TileWord::kClassShallow : TileWord::kClassFree;
                const bool bed = x >= kLakeLeft && x <= kLakeRight;
                Ground(x, y) = uint16_t(bed ? kBed : kLand);
                Planes().waterHeight[TileIndex(x, y)] = uint16_t(bed ? kWaterLevel : 0);
                Planes().topHeight[0][TileIndex(x, y)] = Ground(x, y);
            }
    }
    // A builder whose template lays the bridge pieces.
    CBuilderUnit* BridgeBuilder(int x, int y)
    {
        services.records[kBuilder].numbers[BuilderValue::BridgePiece] = kBridge;
        return Make(x, y);
    }
    static std::vector<int> Flags(const CBuildPointArray& points)
    {
        std::vector<int> flags;
        for (const SBuildPoint& p : points)
            flags.push_back(p.flag);
        return flags;
    }
    static bool IsBridgeTile(int x, int y) { return (TileWordAt(x, y) & TileWord::kClassMask) == 5; }

private:
    int m_joinDiff = 160;
};

} // namespace bridgetest
