// The level lines of pieces read by the real placements: bridge, corner and edge, and track
// lines place their pieces and write the same lines back, in a world away from the origin; damaged
// lines are refused or read without harm.
#include <algorithm>

#include "objects/lines/object_lines.h"
#include "objects/lines/object_line_services.h"
#include "objects_passive/passive.h"
#include "world/services/object_line_world_service.h"
#include "world/tiles/tile_queries.h"

#include "support/fuzz.h"
#include "tests/objects_special/effect_fixture.h"

namespace piece_lines_test {

constexpr int32_t kSpan = 0x10000;
constexpr int32_t kPost = 0x20000;
constexpr int32_t kRail = 0x30000;

class PieceLinesTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        // A second world right of the first: its origin is (64, 0).
        SetWorldSlot(0, nullptr);
        SetCurrentWorld(nullptr);
        delete world;
        world = new CWorld();
        ASSERT_EQ(world->NewLand(64, 64, 64, 0), 1);
        SetWorldSlot(0, world);
        SetCurrentWorld(world);
        ProgramContext().Bind<CObjectLineServices>(&lines);
        for (int v = 0; v < 7; ++v)
            Record(kSpan | v, ("span" + std::to_string(v)).c_str(), ClassId::Passive).numbers[PassiveValue::Flags] =
                int32_t(PassiveFlag::BridgePiece);
        Record(kPost, "post", ClassId::Passive).numbers[PassiveValue::Flags] =
            int32_t(PassiveFlag::CornerPiece | PassiveFlag::Unstamped);
        Record(kRail, "rail", ClassId::Passive).numbers[PassiveValue::Flags] = int32_t(PassiveFlag::TrackPiece);
        objtest::FakeMesh& wide = services.AddMesh("wide");
        for (uint32_t& word : wide.footprints)
            word = 0xCC00; // 2 x 2, anchor on its top left
        services.records[kRail].texts[1] = "wide";
    }
    void TearDown() override
    {
        for (CGameObject* object : Listed(ClassId::Passive))
            object->OnStage(0);
        ProgramContext().Bind<CObjectLineServices>(nullptr);
        EffectTest::TearDown();
    }
    // The pieces standing in the world, as level lines relative to its origin.
    std::vector<std::string> Written()
    {
        std::vector<std::string> written;
        for (CGameObject* object : Listed(ClassId::Passive)) {
            std::string text;
            if (WriteMissionObjectLine(object, 64, 0, &text))
                written.push_back(text);
        }
        std::sort(written.begin(), written.end());
        return written;
    }

    CWorldObjectLineService lines;
};

TEST_F(PieceLinesTest, PieceLinesPlaceTheirPiecesAndReadBackEqual)
{
    std::vector<std::string> level = {
        "CornerOrEdge post 3, 4, 0, 200, 3",
        "bridge span0 5, 6, 128, 2100, 1",
        "bridge span1 5, 7, 0, 2100, -1",
        "railroad rail 10, 12, 0, 64, 2200, 10, 250",
    };
    std::sort(level.begin(), level.end());
    for (const std::string& line : level)
        ASSERT_NE(ReadMissionObjectLine(line.c_str(), 0, nullptr, nullptr, nullptr), nullptr) << line;
    EXPECT_EQ(Written(), level);
    // The lines are read relative to the world's origin.
    CMapObject* bridge = nullptr;
    ASSERT_EQ(GetBridgeOnTile(69, 6, 0, &bridge), 1);
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->GetPosition().z, 2100);
    bridge->Release();
    EXPECT_EQ(TileWord::Occupant(Planes().tileWord[TileIndex(75, 13)], 0), 4u) << "the track's stamp";

    // Read again from what was written: the same pieces at the same places.
    const std::vector<std::string> first = Written();
    for (CGameObject* object : Listed(ClassId::Passive))
        object->OnStage(0);
    ASSERT_TRUE(Written().empty());
    for (const std::string& line : first)
        ASSERT_NE(ReadMissionObjectLine(line.c_str(), 0, nullptr, nullptr, nullptr), nullptr) << line;
    EXPECT_EQ(Written(), first);

    // A track piece of the 2 x 2 type on the world's last column would reach out of it.
    EXPECT_EQ(ReadMissionObjectLine("railroad rail 63, 12, 0, 64, 2200, 10, 250", 0, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(ReadMissionObjectLine("railroad rail 62, 12, 0, 64, 2200, 10, 250", 0, nullptr, nullptr, nullptr) !=
                  nullptr,
              true);
}

TEST_F(PieceLinesTest, DamagedPieceLinesAreRefusedOrReadSafely)
{
    const std::vector<std::string> seeds = {
        "bridge span0 5, 6, 128, 2100, 1",   "bridge span1 5, 7, 0, 2100, -1",
        "CornerOrEdge post 3, 4, 0, 200, 3", "railroad rail 10, 12, 0, 64, 2200, 10, 250",
        "bridge span4 0, 0, 255, 16383, 3",  "railroad rail 62, 62, 1, 255, 16383, 255, 0",
    };
    std::vector<testsupport::Bytes> inputs;
    for (const std::string& seed : seeds)
        inputs.emplace_back(seed.begin(), seed.end());
    testsupport::FuzzReader(inputs, 3000, [&](const uint8_t* data, size_t size) {
        const std::string line(reinterpret_cast<const char*>(data), size);
        CGameObject* object = ReadMissionObjectLine(line.c_str(), 0, nullptr, nullptr, nullptr);
        const bool pieceLine =
            line.rfind("bridge ", 0) == 0 || line.rfind("CornerOrEdge ", 0) == 0 || line.rfind("railroad ", 0) == 0;
        if (object != nullptr && !pieceLine) {
            object->OnStage(0);
        } else if (object != nullptr) {
            // Whatever was placed stands inside the world and writes a line that reads back.
            ASSERT_TRUE(world->rect.Contains(object->GetPosition().TileX(), object->GetPosition().TileY())) << line;
            std::string text;
            if (WriteMissionObjectLine(object, 64, 0, &text)) {
                object->OnStage(0);
                CGameObject* again = ReadMissionObjectLine(text.c_str(), 0, nullptr, nullptr, nullptr);
                ASSERT_NE(again, nullptr) << line << " -> " << text;
                std::string second;
                EXPECT_EQ(WriteMissionObjectLine(again, 64, 0, &second), 1);
                EXPECT_EQ(second, text);
                again->OnStage(0);
            } else {
                object->OnStage(0);
            }
        }
    });
}

} // namespace piece_lines_test
