// Mission loads into world slots, start positions, and the campaign screen's list.
#include "tests/world/terrain_files.h"
#include "tests/world/world_fixture.h"

#include "core/io/streams/file_stream.h"
#include "core/io/streams/stream_values.h"
#include "core/containers/tables.h"
#include "world/game/game_record.h"
#include "world/game/game_state.h"
#include "world/missions/missions.h"
#include "world/game/world_slots.h"
#include "world/save/level_files.h"
#include "world/save/level_info.h"

#include <algorithm>
#include <set>

namespace {

using worldtest::CTerrainFiles;
using worldtest::WorldTest;

class MissionsTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ClearTerrainKey();
        files.WriteSet("Teren1");
        ASSERT_EQ(LoadTerrainSetNamed("Teren1"), 1);
    }
    void TearDown() override
    {
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        WorldTest::TearDown();
    }

    // Writes a level of an empty land of width x height; returns its mission key.
    std::array<uint8_t, 16> WriteLevel(const char* name, int width, int height)
    {
        auto* world = new CWorld();
        EXPECT_EQ(world->NewLand(width, height, 0, 0), 1);
        EXPECT_EQ(AddWorld(world, 0, -1), 1);
        const uint8_t zero[16] = {};
        EXPECT_EQ(SaveLevel(name, zero, 0), 1);
        RemoveWorld(world, 1);
        CRefString file;
        file.Format("Levels\\%s.mis", name);
        SFileInfo info;
        EXPECT_NE(FileSystem().FindFile(file.GetText(), &info), nullptr);
        std::array<uint8_t, 16> key{};
        std::memcpy(key.data(), info.key.bytes, 16);
        return key;
    }

    CTerrainFiles files;
};

TEST_F(MissionsTest, WorldSlotRules)
{
    const auto side = WriteLevel("Side", 64, 80);
    const auto main = WriteLevel("Main", 96, 96);
    const auto wide = WriteLevel("Wide", 208, 96);

    // Extra worlds stack at (0, 80 (s - 1)); only 64 x 80 lands into empty slots.
    ASSERT_EQ(LoadMission(side.data(), nullptr, 15, 2, -1), 1);
    EXPECT_EQ(GetWorldSlot(2)->rect, (STileRect{0, 80, 64, 160}));
    EXPECT_EQ(LoadMission(side.data(), nullptr, 15, 2, -1), 0);
    EXPECT_EQ(LoadMission(main.data(), nullptr, 15, 1, -1), 0);
    EXPECT_EQ(GetWorldSlot(1), nullptr);

    // With extra worlds the main world stands beside them at (64, 0), unless it is too wide.
    EXPECT_EQ(LoadMission(wide.data(), nullptr, 15, 0, -1), 0);
    ASSERT_EQ(LoadMission(main.data(), nullptr, 15, 0, -1), 1);
    CWorld* first = GetWorldSlot(0);
    EXPECT_EQ(first->rect, (STileRect{64, 0, 160, 96}));

    // A second main world replaces the first and keeps its place.
    ASSERT_EQ(LoadMission(main.data(), nullptr, 15, 0, -1), 1);
    EXPECT_NE(GetWorldSlot(0), nullptr);
    EXPECT_EQ(GetWorldSlot(0)->rect, (STileRect{64, 0, 160, 96}));
    EXPECT_NE(GetWorldSlot(2), nullptr);

    // Without any world the main world starts at the origin; a mode with another version in
    // its high word is refused.
    RemoveWorld(nullptr, 1);
    EXPECT_EQ(LoadMission(main.data(), nullptr, 0x0600000F, 0, -1), 0);
    ASSERT_EQ(LoadMission(main.data(), nullptr, 0x0700000F, 0, -1), 1);
    EXPECT_EQ(GetWorldSlot(0)->rect, (STileRect{0, 0, 96, 96}));
}

// Worlds never share a tile: an extra world opened after a main world at the origin goes to the
// first free column beside another world, and a main world that would cover an extra world
// moves beside it too or is refused.
TEST_F(MissionsTest, WorldsOpenedInAnyOrderDoNotOverlap)
{
    const auto side = WriteLevel("Side", 64, 80);
    const auto main = WriteLevel("Main", 96, 96);
    const auto wide = WriteLevel("Wide", 160, 96);
    const auto overlaps = [](const STileRect& a, const STileRect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    const auto expectApart = [&] {
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                if (GetWorldSlot(a) != nullptr && GetWorldSlot(b) != nullptr) {
                    EXPECT_FALSE(overlaps(GetWorldSlot(a)->rect, GetWorldSlot(b)->rect)) << a << " " << b;
                }
    };

    // The main world first, at the origin; the extra worlds keep their rows and take the first
    // free column.
    ASSERT_EQ(LoadMission(main.data(), nullptr, 15, 0, -1), 1);
    EXPECT_EQ(GetWorldSlot(0)->rect, (STileRect{0, 0, 96, 96}));
    const struct {
        int slot;
        STileRect rect;
    } extras[] = {
        {1, {96, 0, 160, 80}},   // beside the main world
        {2, {96, 80, 160, 160}}, // its own place reaches into the main world's rows
        {3, {0, 160, 64, 240}},  // its own place is free
    };
    for (const auto& e : extras) {
        SCOPED_TRACE(e.slot);
        ASSERT_EQ(LoadMission(side.data(), nullptr, 15, e.slot, -1), 1);
        EXPECT_EQ(GetWorldSlot(e.slot)->rect, e.rect);
    }
    expectApart();

    // A main world that fits nowhere beside them is refused, and the one in play stays; one that
    // fits replaces it in its place.
    CWorld* before = GetWorldSlot(0);
    EXPECT_EQ(LoadMission(wide.data(), nullptr, 15, 0, -1), 0);
    EXPECT_EQ(GetWorldSlot(0), before);
    ASSERT_EQ(LoadMission(main.data(), nullptr, 15, 0, -1), 1);
    EXPECT_EQ(GetWorldSlot(0)->rect, (STileRect{0, 0, 96, 96}));
    expectApart();
}

// A mission whose body cannot be read after its world was made takes the program back to the
// front end with every world gone, not a half-loaded world in slot 0.
TEST_F(MissionsTest, AMissionWhoseBodyFailsReturnsToTheFrontEnd)
{
    const auto key = WriteLevel("Broken", 96, 96);
    // The same header, level information and land, then a body that announces land differences
    // and ends.
    CLevelInfo info;
    {
        CFileStream in;
        ASSERT_TRUE(in.OpenByKey(key.data(), kStreamReadCompressed));
        ASSERT_NE(IdentifyLevelFile(in, ReportedFileValue(key.data()), kMissionValue, kMissionBareValue), 0u);
        ASSERT_TRUE(info.Load(in, kMissionValue));
    }
    {
        CFileStream out;
        ASSERT_TRUE(out.Open("Levels\\Broken.mis", kStreamWriteCompressed));
        out.WriteHeader(key.data(), "Broken", kMissionValue, 1);
        ASSERT_TRUE(info.Save(out));
        WriteValue(out, uint16_t{1});
        ASSERT_EQ(out.Close(), 1);
    }
    EnterGameState(eGameSingle);
    EXPECT_EQ(LoadMission(key.data(), nullptr, 15, 0, -1), 0);
    EXPECT_EQ(GetWorldSlot(0), nullptr);
    EXPECT_EQ(GameRecord().state, eGameFrontEnd);
}

TEST_F(MissionsTest, RandomStartPositionsArePermutationsOfTheOccupiedSlots)
{
    for (uint32_t seed : {1u, 2u, 77u, 12345u}) {
        RandomStates().state[0] = seed;
        CMissionSlots setup;
        setup.SetEntry(0, 1, 0, true, "a", nullptr);
        setup.SetEntry(3, 1, 2, false, "b", nullptr);
        setup.SetEntry(5, 16, 1, false, "c", nullptr);
        const uint8_t key[16] = {};
        setup.SetScript(key, nullptr, 0, false, false, true);
        int positions[16];
        DrawStartPositions(setup, positions);
        std::set<int> drawn = {positions[0], positions[3], positions[5]};
        EXPECT_EQ(drawn, (std::set<int>{0, 1, 2})) << seed;
        for (const int j : {1, 2, 4, 6, 15})
            EXPECT_EQ(positions[j], j);
    }
    // Without the random bit every slot keeps its own index.
    CMissionSlots plain;
    plain.SetEntry(4, 1, 0, false, "d", nullptr);
    int positions[16];
    DrawStartPositions(plain, positions);
    EXPECT_EQ(positions[4], 4);
}

// The editor's controller and its set-up, recorded.
class CFakeEditor : public IEditorServices {
public:
    IGameInterface* CreateLevelEditor() override { return new IGameInterface(); }
    void SetupNewMap(IGameInterface* editor, int width, int height) override
    {
        setUp = editor;
        size = width * 1000 + height;
    }
    IGameInterface* setUp = nullptr;
    int size = 0;
};

TEST_F(MissionsTest, EditorStartsOnAnEmpty96By96Map)
{
    CFakeEditor editor;
    WorldServices().editor = &editor;
    ASSERT_EQ(StartEditor(), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->rect, (STileRect{0, 0, 96, 96}));
    EXPECT_EQ(GameRecord().state, eGameEditor);
    EXPECT_EQ(GameRecord().tickCount, 8192u);
    ASSERT_NE(GameRecord().interface, nullptr);
    EXPECT_EQ(editor.setUp, GameRecord().interface);
    EXPECT_EQ(editor.size, 96096);
    EXPECT_EQ(GameRecord().campaignTag, -1);
    DeleteGameInterface();
}

// Campaign modules are recognised by the test's own rule.
class CCampaignFiles : public ICampaignScripts {
public:
    bool IsScriptModule(const char* name) override { return std::string(name).find("NotModule") == std::string::npos; }
};

TEST_F(MissionsTest, CampaignListTakesModulesOfKinds14And18Sorted)
{
    CCampaignFiles campaigns;
    GameServices().campaigns = &campaigns;
    const struct {
        const char* name;
        const char* title;
        uint32_t value;
    } written[] = {
        {"Zeta", nullptr, 14},          {"alpha", "translateAlpha", 18}, {"Beta", nullptr, 12},
        {"GammaDisabled", nullptr, 18}, {"NotModule", nullptr, 14},
    };
    for (const auto& w : written) {
        CRefString file;
        file.Format("Scripts\\Campaigns\\%s.qso", w.name);
        CFileStream out;
        ASSERT_EQ(out.Open(file.GetText(), kStreamWrite), 1);
        const uint8_t key[16] = {static_cast<uint8_t>(w.value), static_cast<uint8_t>(w.name[0])};
        out.WriteHeader(key, w.title, w.value, 0);
        out.Write("body", 4);
        ASSERT_EQ(out.Close(), 1);
    }
    std::vector<SCampaignEntry> list;
    ListCampaigns("", &list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "alpha");
    EXPECT_EQ(list[0].title, "translateAlpha"); // a key without translation shows as itself
    EXPECT_EQ(list[1].name, "GammaDisabled");
    EXPECT_TRUE(list[1].disabled);
    EXPECT_EQ(list[1].title, "GammaDisabled");
    EXPECT_EQ(list[2].name, "Zeta");
    EXPECT_FALSE(list[2].disabled);

    // The player profile's campaign lists have the last word: a campaign it switched on is open
    // whatever its name says, one it switched off is locked.
    class CProfile : public ICampaignProfile {
    public:
        bool ListsCampaign(int list, const char* name) override
        {
            return std::string(name) == (list == 0 ? "GammaDisabled" : "Zeta");
        }
    } profile;
    ProgramContext().Bind<ICampaignProfile>(&profile);
    ListCampaigns("", &list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list[0].disabled) << "listed in neither: as its name says";
    EXPECT_FALSE(list[1].disabled);
    EXPECT_TRUE(list[2].disabled);
    ProgramContext().Bind<ICampaignProfile>(nullptr);
    ResetGameServices();
}

// The profile's campaign lists mark the campaign screen's entries: switched on 0, off 1; a name
// in both lists counts as switched on, a name in neither keeps its state.
TEST(CampaignStates, TheProfileListsMarkTheCampaigns)
{
    class CProfile : public ICampaignProfile {
    public:
        bool ListsCampaign(int list, const char* name) override
        {
            const std::set<std::string>& names = list == 0 ? on : off;
            return names.count(name) != 0;
        }
        std::set<std::string> on{"alpha"}, off{"alpha", "Zeta"};
    } profile;
    const std::vector<std::string> names = {"alpha", "GammaDisabled", "Zeta"};

    std::vector<int> states = {5};
    MarkCampaignStates(names, &states);
    EXPECT_EQ(states, (std::vector<int>{5, -1, -1})) << "no profile lists anything";

    ProgramContext().Bind<ICampaignProfile>(&profile);
    states = {5, 5, 5};
    MarkCampaignStates(names, &states);
    EXPECT_EQ(states, (std::vector<int>{0, 5, 1}));
    ProgramContext().Bind<ICampaignProfile>(nullptr);
}

} // namespace
