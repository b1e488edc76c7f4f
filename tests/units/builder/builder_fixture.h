#pragma once
// What the builder's tests share: the effects' 64 x 64 world with real cells, a builder record
// with every build value set, wall pieces with and without a construction site, and builders
// made and placed on it, let go of at the end.

#include <vector>

#include "objects_passive/construction_site.h"
#include "objects_passive/passive.h"
#include "tests/objects_special/effect_fixture.h"
#include "units/builder/builder_unit.h"

namespace buildertest {

constexpr int32_t kBuilder = 0x10000;
constexpr int32_t kBareBuilder = 0x10001; // no build values at all
constexpr int32_t kWall = 0x20000;        // records 0..5 the six variants of a wall piece
constexpr int32_t kSitedWall = 0x30000;   // the same with a construction site
constexpr int32_t kPieceSite = 0x40000;
constexpr int32_t kEffect = 0x50000;

// Build values of the builder record.
constexpr int kRoadTicks = 30;
constexpr int kTrenchTicks = 40;
constexpr int kLevellingRate = 64;

class BuilderTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        objtest::FakeRecord& b = UnitRecord(kBuilder, "Builder");
        b.numbers[BuilderValue::WallPiece] = kWall;
        b.numbers[BuilderValue::BridgePiece] = -1;
        b.numbers[BuilderValue::RoadTicks] = kRoadTicks;
        b.numbers[BuilderValue::LevellingRate] = kLevellingRate;
        b.numbers[BuilderValue::TrenchTicks] = kTrenchTicks;
        // Frame pairs: begin 0..2, work 2..4, end 4..0 for every family.
        for (int family = 0; family < 3; ++family) {
            const int base = BuilderValue::FramePairs + 6 * family;
            const int frames[6] = {0, 2, 2, 4, 4, 0};
            for (int i = 0; i < 6; ++i)
                b.numbers[base + i] = frames[i];
        }
        b.numbers[BuilderValue::WorkEffect] = -1;
        objtest::FakeRecord& bare = UnitRecord(kBareBuilder, "Bare");
        bare.numbers[BuilderValue::WallPiece] = -1;
        bare.numbers[BuilderValue::BridgePiece] = -1;
        for (int variant = 0; variant < 6; ++variant) {
            WallRecord(kWall + variant, -1);
            WallRecord(kSitedWall + variant, kPieceSite);
        }
        Record(kPieceSite, "Site", CConstructionSite::kClassId).numbers[PassiveValue::Flags] = 0;
        Blob().frames = 8;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                Planes().groundHeight[TileIndex(x, y)] = kFlatGround;
    }
    void TearDown() override
    {
        for (CBuilderUnit* builder : m_made)
            builder->AddRef();
        for (CBuilderUnit* builder : m_made)
            builder->DropObjectLinks();
        for (CBuilderUnit* builder : m_made)
            builder->Release();
        for (CBuilderUnit* builder : m_made)
            builder->Release();
        m_made.clear();
        EffectTest::TearDown();
    }

    objtest::FakeRecord& UnitRecord(int32_t ref, const char* name)
    {
        objtest::FakeRecord& r = Record(ref, name, ClassId::BuilderUnit);
        r.numbers[ActiveValue::VoiceSet] = -1;
        r.numbers[ActiveValue::ShieldType] = -1;
        for (int c = 0; c < 6; ++c)
            r.numbers[UnitValue::Passability0 + c] = 10;
        r.numbers[UnitValue::Movement] = 0x01;
        for (int value : {UnitValue::MotionEffect, UnitValue::ShallowEffect, UnitValue::WaterEffect,
                          UnitValue::WaterRestEffect, UnitValue::DeployedPart, UnitValue::TrackMarks})
            r.numbers[value] = -1;
        return r;
    }
    void WallRecord(int32_t ref, int32_t site)
    {
        objtest::FakeRecord& r = Record(ref, "Wall", ClassId::Passive);
        r.numbers[PassiveValue::Flags] = int32_t(PassiveFlag::Joinable);
        r.numbers[PieceValue::Cost] = 100;
        r.numbers[SiteValue::BuildTime] = 60;
        r.numbers[PieceValue::SiteTemplate] = site;
    }

    // A builder of the template standing on the tile (the fixture keeps one reference).
    CBuilderUnit* Make(int tileX, int tileY, int32_t ref = kBuilder)
    {
        auto* builder = new CBuilderUnit;
        EXPECT_EQ(builder->InitFromTemplate(ref), 1);
        m_made.push_back(builder);
        EXPECT_EQ(builder->SetCellPosition(tileX, tileY, 0, 0, 1), 1);
        return builder;
    }
    // Runs the builder's state handler until it is idle again (at most `limit` ticks); the ticks
    // it took.
    static int RunUntilIdle(CBuilderUnit* builder, int limit = 2000)
    {
        for (int tick = 1; tick <= limit; ++tick) {
            builder->UpdateState();
            if (builder->GetState() == CommandableState::Idle)
                return tick;
        }
        return -1;
    }
    static uint16_t& Ground(int x, int y) { return Planes().groundHeight[TileIndex(x, y)]; }
    static uint32_t& TileWordAt(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }

private:
    std::vector<CBuilderUnit*> m_made;
};

} // namespace buildertest
