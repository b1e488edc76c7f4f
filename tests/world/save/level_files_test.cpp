// Level files: the level-info record, land and mission files written and read back, their
// identification, and the checks and options of the readers.
#include "tests/world/terrain_files.h"
#include "tests/world/world_fixture.h"

#include "core/io/streams/file_stream.h"
#include "core/io/saved/guid_text.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "players/player_services.h"
#include "support/fuzz.h"
#include "world/save/level_files.h"
#include "world/missions/missions.h"
#include "world/game/world_slots.h"

#include <cstdlib>
#include <random>

namespace {

using worldtest::CTerrainFiles;
using worldtest::WorldTest;

// Bytes written to memory by f, and a reading stream over them.
class CBytes {
public:
    template <class F>
    explicit CBytes(F&& f)
    {
        // The stream works through the addresses of both members, so whatever f writes ends up in
        // this object. It is gone when the constructor returns, and readers are opened over the
        // finished block afterwards.
        CMemoryStream out(&m_block, &m_length, kStreamWrite);
        f(static_cast<CStream&>(out));
    }
    // The block comes from the C heap, hence free and not delete.
    ~CBytes() { std::free(m_block); }
    // A copy would hold the same block and free it a second time.
    CBytes(const CBytes&) = delete;
    CBytes& operator=(const CBytes&) = delete;
    // Each call returns a new stream that starts at the first byte, so one body can be checked and
    // then loaded. The reader points into this object, which must outlive it.
    std::unique_ptr<CMemoryStream> Reader()
    {
        return std::make_unique<CMemoryStream>(&m_block, &m_length, kStreamRead);
    }
    int Length() const { return m_length; }
    const uint8_t* Data() const { return static_cast<const uint8_t*>(m_block); }

private:
    void* m_block = nullptr;
    int m_length = 0;
};

// Fixture with a written and loaded terrain set. The map planes are global arrays shared by all
// worlds, so the tests place lands by absolute tile position and address tiles through TileIndex.
class LevelFilesTest : public WorldTest {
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
        // Worlds given to AddWorld and the player of the race test live in global slots. They are
        // removed here, before the services are reset and the base fixture is taken down.
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        BindPlayerServices(false);
        ResetGameServices();
        WorldTest::TearDown();
    }

    // A land of width x height at (left, top) filled with random planes.
    CWorld* MakeWorld(int width, int height, int left, int top, uint32_t seed)
    {
        // The tests hand the returned world to AddWorld and do not delete it themselves.
        auto* world = new CWorld();
        EXPECT_EQ(world->NewLand(width, height, left, top), 1);
        // A fixed seed makes mt19937 produce the same land on every run, so a failure can be
        // repeated.
        std::mt19937 random(seed);
        SWorldPlanes& p = Planes();
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                const int i = TileIndex(x, y);
                p.groundHeight[i] = static_cast<uint16_t>(1000 + random() % 3000);
                // About half the tiles get the value 64 and the rest a value from 0 to 63, so both
                // kinds pass through the files.
                p.tunnelCode[i] = static_cast<uint8_t>(random() % 2 ? 64 : random() % 64);
                p.terrainKind[i] = static_cast<uint8_t>(random() % 6);
                p.resources[i] = static_cast<uint8_t>(random());
                p.waterHeight[i] = static_cast<uint16_t>(random());
            }
        }
        world->waterLevel = 1900;
        world->margin = 4;
        world->levelInfo.name = "Sample";
        // The start position is stored relative to the land, unlike the markers below, which take
        // absolute tiles. After a move from x 64 to x 0 the start still reads 10, while the marker
        // goes from 69 to 5.
        world->levelInfo.SetPlayerStart(3, 10, 12);
        world->SetMarker(7, left + 5, top + 6, 1, 99);
        world->SetMarker(40, left + 1, top + 2, 0, 3);
        return world;
    }

    // Flattens the planes of a rectangle to seven bytes a tile, row by row from its own corner.
    // Two lands of the same size with the same contents give equal vectors wherever they lie on
    // the map.
    static std::vector<uint8_t> RelativePlanes(const STileRect& r)
    {
        const SWorldPlanes& p = Planes();
        std::vector<uint8_t> out;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const int i = TileIndex(x, y);
                for (const uint16_t v : {p.groundHeight[i], p.waterHeight[i]}) {
                    out.push_back(static_cast<uint8_t>(v));
                    out.push_back(static_cast<uint8_t>(v >> 8));
                }
                out.push_back(p.tunnelCode[i]);
                // Just the low three bits of the terrain kind are compared; MakeWorld's kinds, 0
                // to 5, fit in them.
                out.push_back(p.terrainKind[i] & 7);
                out.push_back(p.resources[i]);
            }
        }
        return out;
    }

    // Looks up the key under which the file system registered a file. It returns void because
    // ASSERT_NE needs that, and a failed assertion leaves only this function: the caller goes on
    // with its key unfilled.
    static void Key(const char* name, uint8_t key[16])
    {
        SFileInfo info;
        ASSERT_NE(FileSystem().FindFile(name, &info), nullptr) << name;
        std::memcpy(key, info.key.bytes, 16);
    }

    CTerrainFiles files;
};

TEST_F(LevelFilesTest, LevelInfoRecordRoundTripsAndSlotsCount)
{
    CLevelInfo info;
    info.name = "Ridge";
    info.landKey[3] = 7;
    info.waterKind = 2;
    info.totalResources = 12345;
    info.width = 64;
    info.height = 80;
    info.infoFlags = 1;
    EXPECT_EQ(info.SetPlayerStart(2, 5, 6), 2);
    info.SetPlayerStart(9, 1, 1);
    info.SetPlayerStart(9, -1, 4); // clears the slot again
    info.slots[2].slotFlags |= 3 << CLevelInfo::kRaceShift;
    // Slot 9 was set and then cleared by the negative coordinate, which leaves slot 2 as the one
    // in use.
    EXPECT_EQ(info.CountUsedSlots(), 1);
    CBytes bytes([&info](CStream& s) { EXPECT_EQ(info.Save(s), 1); });
    // 134 bytes in all: the name as a four-byte length and five letters, the 16-byte land key, 13
    // bytes of single fields and 96 bytes of slots.
    EXPECT_EQ(bytes.Length(), 4 + 5 + 16 + 1 + 4 + 2 + 2 + 4 + 96);
    CLevelInfo back;
    ASSERT_EQ(back.Load(*bytes.Reader(), kMissionValue), 1);
    EXPECT_EQ(back.name, "Ridge");
    EXPECT_EQ(back.landKey[3], 7);
    EXPECT_EQ(back.waterKind, 2);
    EXPECT_EQ(back.totalResources, 12345);
    EXPECT_EQ(back.width, 64);
    EXPECT_EQ(back.height, 80);
    EXPECT_EQ(back.slots[2].startY, 6);
    // Bit 0 marks the slot as used and the race starts at bit 2, so race 3 gives 1 + 12 = 13.
    EXPECT_EQ(back.slots[2].slotFlags, 1u | 3u << 2);
    // Other versions read nothing.
    CLevelInfo untouched;
    // An unsupported version still returns 1 and leaves the record as constructed, so the return
    // value alone does not tell a caller that anything was read.
    EXPECT_EQ(untouched.Load(*bytes.Reader(), 0x0500444D), 1);
    EXPECT_EQ(untouched.name, "");
}

TEST_F(LevelFilesTest, IdentificationOfFilesWithAndWithoutHeader)
{
    // A nonzero reported value decides alone, and the first word is not consulted. With 0
    // reported, the first four bytes of the stream must hold the bare value. An unrecognised file
    // yields 0.
    struct Case {
        uint32_t reported;
        uint32_t firstWord;
        uint32_t expected;
    };
    const Case cases[] = {
        {kMissionValue, 0, kMissionValue},         // header value carries the version
        {0x0800444D, 0, 0},                        // a header with another version
        {0, kMissionBareValue, kMissionBareValue}, // bare "MD" 6 is read
        {0, kMissionValue, 0},                     // bare "MD" 7 is refused
    };
    for (const Case& c : cases) {
        CBytes bytes([&c](CStream& s) { WriteValue(s, c.firstWord); });
        EXPECT_EQ(IdentifyLevelFile(*bytes.Reader(), c.reported, kMissionValue, kMissionBareValue), c.expected)
            << std::hex << c.reported << " " << c.firstWord;
    }
}

TEST_F(LevelFilesTest, LevelSavedAwayFromTheOriginLoadsIntoAnExtraSlot)
{
    // A 64 x 80 world at (64, 80) is written; loaded into slot 2 it lands at (0, 80) with every
    // plane, marker and slot as it was, relative to its corner.
    CWorld* world = MakeWorld(64, 80, 64, 80, 5);
    ASSERT_EQ(AddWorld(world, 1, -1), 1);
    // Taken while the world still exists, because the planes are shared and are overwritten
    // further down.
    const std::vector<uint8_t> before = RelativePlanes(world->rect);
    const uint8_t zero[16] = {};
    ASSERT_EQ(SaveLevel("Away", zero, 0), 1);
    uint8_t missionKey[16];
    Key("Levels\\Away.mis", missionKey);
    // Saving the level wrote the land to its own file, so no land changes are pending any more.
    EXPECT_EQ(world->landModified, 0);
    RemoveWorld(nullptr, 1);
    // Wipes the heights so that the comparison after loading cannot succeed on leftovers. The land
    // also comes back in columns 0 to 63, while the saved one stood in 64 to 127.
    std::memset(static_cast<void*>(Planes().groundHeight), 0, sizeof Planes().groundHeight);

    // Resource level 15 keeps the saved amounts; a lower level would scale them and the plane
    // comparison would fail. The 2 is the slot that is read back next.
    ASSERT_EQ(LoadMission(missionKey, nullptr, 15, 2, -1), 1);
    CWorld* loaded = GetWorldSlot(2);
    ASSERT_NE(loaded, nullptr);
    // Right and bottom are exclusive: 0 + 64 = 64 and 80 + 80 = 160.
    EXPECT_EQ(loaded->rect, (STileRect{0, 80, 64, 160}));
    EXPECT_EQ(RelativePlanes(loaded->rect), before);
    EXPECT_EQ(loaded->margin, 4);
    EXPECT_EQ(loaded->waterLevel, 1900);
    EXPECT_EQ(loaded->levelInfo.name, "Sample");
    EXPECT_EQ(loaded->levelInfo.slots[3].startX, 10);
    int x = 0, y = 0, layer = 0, value = 0;
    ASSERT_EQ(loaded->FindMarker(7, &x, &y, &layer, &value), 1);
    // The marker was set at x 64 + 5 = 69 and moved 64 tiles left with its land. Its y stays 80 +
    // 6 = 86, since the top edge is 80 in both places.
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 86);
    EXPECT_EQ(layer, 1);
    EXPECT_EQ(value, 99);
}

TEST_F(LevelFilesTest, LevelHeaderReadsMissionLandAndTerrainSet)
{
    CWorld* world = MakeWorld(32, 48, 0, 0, 3);
    world->terrainName = "Dunes";
    ASSERT_EQ(AddWorld(world, 0, -1), 1);
    const uint8_t zero[16] = {};
    ASSERT_EQ(SaveLevel("Header", zero, 0), 1);
    uint8_t missionKey[16];
    Key("Levels\\Header.mis", missionKey);
    CLevelInfo info;
    // One call follows a chain of keys: the mission record names its land, and the land names its
    // terrain set. A version of 0 accepts the file whatever its version is.
    ASSERT_EQ(ReadLevelHeader(missionKey, &info, 0), 1);
    EXPECT_EQ(info.name, "Sample");
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 48);
    // Two different names: this one is the world's own terrain name, while the next is the name of
    // the loaded terrain file.
    EXPECT_EQ(info.terrainName, "Dunes");
    EXPECT_EQ(info.terrainFileName, "Teren1");
    EXPECT_EQ(info.terrainType, 3);
    EXPECT_EQ(std::memcmp(info.terrainKey, files.Key("Teren1"), 16), 0);
    // A requested version must match the file's.
    CLevelInfo other;
    // The requested version sits in the top byte, so 6 is refused and 7 matches the written file.
    EXPECT_EQ(ReadLevelHeader(missionKey, &other, 0x06000000), 0);
    EXPECT_EQ(ReadLevelHeader(missionKey, &other, 0x07000000), 1);
    const uint8_t unknown[16] = {0x77};
    EXPECT_EQ(ReadLevelHeader(unknown, &other, 0), 0);
}

TEST_F(LevelFilesTest, MissionKeepsTheLandChangesAsWrappingDifferences)
{
    CWorld* world = MakeWorld(32, 32, 0, 0, 9);
    ASSERT_EQ(AddWorld(world, 0, -1), 1);
    const int i = TileIndex(20, 20);
    Planes().groundHeight[i] = 4000;
    const uint8_t zero[16] = {};
    // Makes 4000 the stored base height, against which the mission's differences are computed.
    ASSERT_EQ(world->SaveLand("Diff", zero, 0), 1);
    // The mission changes the land: its body stores 2048 - 4000 as 63584.
    Planes().groundHeight[i] = 2048;
    Planes().resources[i] = static_cast<uint8_t>(Planes().resources[i] + 3);
    const uint8_t resources = Planes().resources[i];
    // Set by hand because the lines above write straight into the planes, and without the flag the
    // mission would carry no difference planes.
    world->landModified = 1;
    CBytes mission([world](CStream& s) { EXPECT_EQ(world->SaveMission(s), 1); });
    auto in = mission.Reader();
    CLevelInfo info;
    // The body follows the level record in the same stream, so the record has to be read first to
    // reach it.
    ASSERT_EQ(info.Load(*in, kMissionValue), 1);
    uint16_t flag = 0;
    ReadValue(*in, flag);
    EXPECT_EQ(flag, 1);
    std::vector<uint16_t> ground(32 * 32);
    in->Read(ground.data(), 32 * 32 * 2);
    // Differences are stored row by row, so tile (20, 20) is entry 20 * 32 + 20 = 660. An
    // untouched tile, such as entry 0, stores 0.
    EXPECT_EQ(ground[20 * 32 + 20], 63584);
    EXPECT_EQ(ground[0], 0);

    // Read over the land's own values the body gives the changed land back.
    Planes().groundHeight[i] = 4000;
    Planes().resources[i] = static_cast<uint8_t>(resources - 3);
    auto again = mission.Reader();
    ASSERT_EQ(info.Load(*again, kMissionValue), 1);
    // The differences are added in 16 bits: 4000 + 63584 = 67584, which wraps at 65536 to 2048.
    // Resources wrap the same way at 256, so the planes must hold the land's own values
    // beforehand.
    ASSERT_EQ(world->LoadMissionBody(*again, 15), 1);
    EXPECT_EQ(Planes().groundHeight[i], 2048);
    // The test never sets the top height here; loading the body has to bring it into line with the
    // new ground.
    EXPECT_EQ(Planes().topHeight[0][i], 2048);
    EXPECT_EQ(Planes().resources[i], resources);
}

TEST_F(LevelFilesTest, SavedSlotsTakeTheRacesOfThePlayers)
{
    auto* world = new CWorld();
    ASSERT_EQ(world->NewLand(16, 16, 0, 0), 1);
    // With no land changes pending the body holds flag 0 and no planes.
    world->landModified = 0;
    // Starts with both flag bits and race 15 set, 63 in all, so the save must replace the race and
    // not merely add bits to it. The expected result is 1 + 5 * 4 = 21.
    world->levelInfo.slots[2].slotFlags = CLevelInfo::kSlotUsed | CLevelInfo::kSlotHasActives | 0xF << 2;
    world->levelInfo.slots[4].slotFlags = 7 << 2;
    ASSERT_EQ(AddWorld(world, 0, -1), 1);
    BindPlayerServices(true);
    ASSERT_NE(CreatePlayerObject(2, 2, 5, 1, 0, 0, "Side"), nullptr);
    CBytes bytes([world](CStream& s) { EXPECT_EQ(world->SaveMission(s), 1); });
    CLevelInfo back;
    ASSERT_EQ(back.Load(*bytes.Reader(), kMissionValue), 1);
    // No active objects on the map: bit 1 is cleared; the race is the player's, 0 without one.
    EXPECT_EQ(back.slots[2].slotFlags, CLevelInfo::kSlotUsed | 5u << 2);
    EXPECT_EQ(back.slots[4].slotFlags, 0u);
}

TEST_F(LevelFilesTest, EmptyMissionEndsWithNoMarkersAndOneEmptyLine)
{
    auto* world = new CWorld();
    ASSERT_EQ(world->NewLand(16, 16, 0, 0), 1);
    world->landModified = 0;
    ASSERT_EQ(AddWorld(world, 0, -1), 1);
    CBytes bytes([world](CStream& s) { EXPECT_EQ(world->SaveMission(s), 1); });
    const uint8_t* end = bytes.Data() + bytes.Length();
    // ... flag 0 (2 bytes), marker count 0 (2 bytes), empty string (4 bytes).
    const uint8_t tail[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // Keeps end - 8 inside the block for the comparison below.
    ASSERT_GE(bytes.Length(), 8);
    EXPECT_EQ(std::memcmp(end - 8, tail, 8), 0);
}

// A land body after width and height: margin, terrain name, terrain key, planes, water.
void WriteLandBody(CStream& s, int width, int height, int margin, const uint8_t terrainKey[16])
{
    WriteValue(s, int32_t{margin});
    WriteString(s, CRefString("Hills"));
    s.Write(terrainKey, 16);
    // Sized for a plane of 16-bit values; the three byte planes write the first half of the same
    // buffer.
    std::vector<uint8_t> zeros(static_cast<size_t>(width * height * 2));
    s.Write(zeros.data(), width * height * 2);
    for (int plane = 0; plane < 3; ++plane)
        s.Write(zeros.data(), width * height);
    WriteValue(s, int32_t{2048});
    s.Write(zeros.data(), width * height * 2);
}

TEST_F(LevelFilesTest, MarginMustStayBelowHalfTheSides)
{
    uint8_t key[16];
    std::memcpy(key, files.Key("Teren1"), 16);
    struct Case {
        // Half the shorter side of a 64 x 80 land is 32, so 32 is refused and 31 is the largest
        // margin accepted. A negative margin is refused as well.
        int margin;
        int accepted;
    } cases[] = {{32, 0}, {31, 1}, {-1, 0}};
    for (const Case& c : cases) {
        // Capturing by reference is fine because CBytes runs the function inside its constructor.
        CBytes bytes([&](CStream& s) { WriteLandBody(s, 64, 80, c.margin, key); });
        CWorld world;
        const uint8_t landKey[16] = {};
        EXPECT_EQ(LoadWorld(world, *bytes.Reader(), landKey, 64, 80, kLandValue, 0, 0, 0), c.accepted) << c.margin;
    }
}

TEST_F(LevelFilesTest, UnknownTerrainKeyFallsBackToTheDefaultSet)
{
    const uint8_t unknown[16] = {0xAB};
    CBytes bytes([&](CStream& s) { WriteLandBody(s, 16, 16, 2, unknown); });
    CWorld world;
    const uint8_t landKey[16] = {};
    // An unknown terrain key is no error: the load succeeds, the planes take the key of Teren1,
    // and the terrain name still comes from the body.
    ASSERT_EQ(LoadWorld(world, *bytes.Reader(), landKey, 16, 16, kLandValue, 32, 48, 0), 1);
    EXPECT_EQ(std::memcmp(Planes().terrainKey, files.Key("Teren1"), 16), 0);
    EXPECT_EQ(world.rect, (STileRect{32, 48, 48, 64}));
    EXPECT_EQ(world.terrainName, "Hills");
    EXPECT_EQ(world.landModified, 0);
    // A land that would leave the planes or the 16-tile grid is refused.
    CBytes again([&](CStream& s) { WriteLandBody(s, 16, 16, 2, unknown); });
    CWorld outside;
    // 248 is not a multiple of 16 (15 * 16 = 240), so this corner lies off the grid.
    EXPECT_EQ(LoadWorld(outside, *again.Reader(), landKey, 16, 16, kLandValue, 248, 0, 0), 0);
}

// The checks that the editor runs before it lets its level go pass only bodies that their
// loaders read whole, and pass the bodies the writers write: fuzzed bodies (uncompressed, so
// the mutations reach the planes, the markers and the lines) either fail the check or load.
TEST_F(LevelFilesTest, WholeFileChecksPassOnlyWhatTheLoadersRead)
{
    uint8_t key[16];
    std::memcpy(key, files.Key("Teren1"), 16);
    CBytes land([&](CStream& s) { WriteLandBody(s, 32, 32, 2, key); });
    // Counts the bodies that passed the check. Without it the test would also succeed if the check
    // refused everything and the loader never ran.
    int passed = 0;
    testsupport::FuzzReader({std::vector<uint8_t>(land.Data(), land.Data() + land.Length())}, 150,
                            [&](const uint8_t* data, size_t size) {
                                const std::vector<uint8_t> bytes(data, data + size);
                                CBytes body([&](CStream& s) { s.Write(bytes.data(), int(bytes.size())); });
                                // A refused body ends the round, as the test asks nothing of the
                                // loader then. An accepted one is loaded from a second reader,
                                // which starts again at the first byte.
                                if (CheckLandBody(*body.Reader(), kLandValue, 32, 32) == 0)
                                    return;
                                ++passed;
                                CWorld world;
                                const uint8_t landKey[16] = {};
                                EXPECT_EQ(LoadWorld(world, *body.Reader(), landKey, 32, 32, kLandValue, 0, 0, 0), 1);
                            });
    EXPECT_GE(passed, 1) << "the written land passes";

    CWorld* world = MakeWorld(32, 32, 0, 0, 11);
    ASSERT_EQ(AddWorld(world, 0, -1), 1);
    world->landModified = 1;
    const uint8_t zero[16] = {};
    ASSERT_EQ(world->SaveLand("Checked", zero, 0), 1);
    // SaveLand clears the flag, so it is set again to make the mission carry its difference planes
    // for the fuzzer to change.
    world->landModified = 1;
    CBytes mission([world](CStream& s) { EXPECT_EQ(world->SaveMission(s), 1); });
    passed = 0;
    testsupport::FuzzReader({std::vector<uint8_t>(mission.Data(), mission.Data() + mission.Length())}, 150,
                            [&](const uint8_t* data, size_t size) {
                                const std::vector<uint8_t> bytes(data, data + size);
                                CBytes body([&](CStream& s) { s.Write(bytes.data(), int(bytes.size())); });
                                auto check = body.Reader();
                                CLevelInfo info;
                                // The order matters: loading the record moves the stream to the
                                // body, which CheckMissionBody then reads from there.
                                if (info.Load(*check, kMissionValue) == 0 || CheckMissionBody(*check, 32, 32) == 0)
                                    return;
                                ++passed;
                                auto load = body.Reader();
                                ASSERT_EQ(info.Load(*load, kMissionValue), 1);
                                // All accepted bodies are applied to the same world, one on top of
                                // another, so the test looks at the return value and not at the
                                // resulting planes.
                                EXPECT_EQ(world->LoadMissionBody(*load, 15), 1);
                            });
    EXPECT_GE(passed, 1) << "the written mission passes";
    // Whole files: the level written by SaveLevel passes; a mission naming a missing land fails.
    ASSERT_EQ(SaveLevel("Checked", zero, 0), 1);
    uint8_t missionKey[16];
    Key("Levels\\Checked.mis", missionKey);
    EXPECT_EQ(CheckLevelFiles(missionKey), 1);
    EXPECT_EQ(CheckLandFile(world->levelInfo.landKey, 32, 32), 1);
    // The land is 32 x 32; a caller expecting 48 x 32 must be refused even though the file itself
    // is sound.
    EXPECT_EQ(CheckLandFile(world->levelInfo.landKey, 48, 32), 0) << "another size";
    const uint8_t unknown[16] = {0x77};
    EXPECT_EQ(CheckLevelFiles(unknown), 0);
    EXPECT_EQ(CheckLandFile(unknown, -1, -1), 0);
}

TEST_F(LevelFilesTest, ResourceLevelScalesTheResources)
{
    // The amount is scaled by level / 15 and truncated: 200 * 7 / 15 = 93.3 gives 93, level 0
    // gives 0, and 15 leaves 200.
    for (const auto& [level, expected] : {std::pair{15, 200}, std::pair{0, 0}, std::pair{7, 93}}) {
        auto world = std::make_unique<CWorld>();
        ASSERT_EQ(world->NewLand(16, 16, 0, 0), 1);
        // Set anew in each round, because the load of the previous round scaled the value in the
        // shared planes.
        Planes().resources[TileIndex(3, 3)] = 200;
        CBytes body([](CStream& s) {
            WriteValue(s, uint16_t{0}); // no land differences
            WriteValue(s, uint16_t{0}); // no markers
            WriteString(s, CRefString());
        });
        ASSERT_EQ(world->LoadMissionBody(*body.Reader(), level), 1) << level;
        EXPECT_EQ(Planes().resources[TileIndex(3, 3)], expected) << level;
        if (level != 15) {
            // Tile (3, 3) is the one tile given resources, so the land's total equals its scaled
            // amount.
            EXPECT_EQ(world->levelInfo.totalResources, expected);
        }
    }
}

TEST_F(LevelFilesTest, CutMissionBodyFails)
{
    auto world = std::make_unique<CWorld>();
    ASSERT_EQ(world->NewLand(16, 16, 0, 0), 1);
    CBytes body([](CStream& s) {
        // Flag 1 promises a ground plane of 16 * 16 * 2 = 512 bytes, but two bytes follow. The
        // loader must report the short read as 0.
        WriteValue(s, uint16_t{1}); // differences announced, then the file ends
        WriteValue(s, uint16_t{7});
    });
    EXPECT_EQ(world->LoadMissionBody(*body.Reader(), 15), 0);
}

} // namespace
