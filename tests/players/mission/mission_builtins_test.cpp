// The mission built-ins called as a script calls them, on worlds whose mission objects run the
// test mission script: where the mission runs, goals, buttons and talk switches, economy values,
// console displays and toolbar texts, the statistics table, weather forwarding, the area
// actions with their argument checks, bounds and the playable rectangle, markers, objects on
// tiles, the selection and the world map's signs.
#include "tests/players/mission/mission_fixture.h"

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/players/mission/mission_text_fake.h"
#include "script/builtins/native_table.h"
#include "tests/script/script_test_fakes.h"
#include "world/missions/missions.h"
#include "world/missions/results_data.h"
#include "world/tiles/tile_planes.h"
#include "world/world_list.h"

namespace mission_builtins_test {
namespace {

using namespace missiontest;

// An object that records the hits and stage changes it gets instead of acting on them.
class HitRecorder : public playertest::RecordingActive {
public:
    // Takes no hit points off, so one object can receive several full-strength hits in a test and
    // list them all in order.
    int HitNoSource(const SMapPosition&, int, int damage, int, uint32_t) override
    {
        hits.push_back(damage);
        return 0;
    }
    std::vector<int> hits;
};

// The weather calls a world makes, one line each.
class CRecordingWeather : public IWorldWeather {
public:
    // The log belongs to the factory, so it must outlive the weather object. It also lets a test
    // read the calls after they were made without reaching into the world.
    explicit CRecordingWeather(std::vector<std::string>& log) : m_log(log) {}
    void AddRain(int x, int y, int r, int a, int b, int c, int s, int id) override
    {
        Note("rain", {x, y, r, a, b, c, s, id});
    }
    void AddSnow(int x, int y, int r, int a, int b, int c, int s) override { Note("snow", {x, y, r, a, b, c, s}); }
    // The world player passed at the end is not written to the line, so the log cannot show on
    // whose behalf a storm was made. The same holds for AddMeteorRain.
    void AddStorm(int x, int y, int r, int a, int b, int c, int s, int f, int p, CWorldPlayer*) override
    {
        Note("storm", {x, y, r, a, b, c, s, f, p});
    }
    void AddMeteorRain(int x, int y, int r, int a, int b, int c, int f, int p, int d, int e, CWorldPlayer*) override
    {
        Note("meteors", {x, y, r, a, b, c, f, p, d, e});
    }
    int AddWind(int a, int b, int c, int s, int d) override
    {
        Note("wind", {a, b, c, s, d});
        return 1;
    }
    int RemoveCloud(int x, int y) override
    {
        Note("remove", {x, y});
        return 1;
    }
    void StrikeLightning(int x, int y, int p) override { Note("lightning", {x, y, p}); }
    void DropMeteor(int x, int y, int p) override { Note("meteor", {x, y, p}); }

private:
    // Joins the name and the values with single spaces, so a wind call gives "wind 1 2 3 4 300".
    // Tests compare these lines exactly, which makes both the order and the number of values
    // count.
    void Note(const char* what, std::vector<int> values)
    {
        std::string line = what;
        for (int v : values)
            line += " " + std::to_string(v);
        m_log.push_back(line);
    }
    std::vector<std::string>& m_log;
};

class CRecordingWeatherFactory : public IWeatherFactory {
public:
    // Ignores the world: the weather of every world writes to the same log, in call order.
    std::unique_ptr<IWorldWeather> Create(CWorld&) override { return std::make_unique<CRecordingWeather>(log); }
    std::vector<std::string> log;
};

// The statistics table calls, one line each; tab and column indices count up.
class CRecordingTable : public IStatisticsTable {
public:
    // Only logs. The tab counter runs on, so tabs added after a reset do not start at 0 again.
    void Reset() override { log.push_back("reset"); }
    int32_t AddTab(const CRefWString& title, int32_t a, int32_t b) override
    {
        log.push_back("tab " + Narrow(title) + " " + std::to_string(a) + " " + std::to_string(b));
        return tabs++;
    }
    int32_t AddColumnText(int32_t tab, const CRefWString& title, int32_t a) override
    {
        log.push_back("text " + std::to_string(tab) + " " + Narrow(title) + " " + std::to_string(a));
        // The column calls answer with fixed numbers, 0 for text, 1 for a value and 2 for the
        // longer text form, so a test can tell which of them a built-in reached. A tab index equal
        // to the number of tabs gives -1.
        return tab < tabs ? 0 : -1;
    }
    int32_t AddColumnValue(int32_t tab, int32_t value, int32_t a, int32_t b, int32_t c) override
    {
        log.push_back("value " + std::to_string(tab) + " " + std::to_string(value) + " " + std::to_string(a) + " " +
                      std::to_string(b) + " " + std::to_string(c));
        return tab < tabs ? 1 : -1;
    }
    int32_t AddColumnTextMore(int32_t tab, const CRefWString& title, int32_t a, int32_t b, int32_t c) override
    {
        log.push_back("more " + std::to_string(tab) + " " + Narrow(title) + " " + std::to_string(a) + " " +
                      std::to_string(b) + " " + std::to_string(c));
        return tab < tabs ? 2 : -1;
    }
    void SetUserData(int32_t tab, int32_t column, int32_t player, int32_t value) override
    {
        log.push_back("data " + std::to_string(tab) + " " + std::to_string(column) + " " + std::to_string(player) +
                      " " + std::to_string(value));
    }
    void SetSortOrder(int32_t tab, int32_t column, int32_t order) override
    {
        log.push_back("sort " + std::to_string(tab) + " " + std::to_string(column) + " " + std::to_string(order));
    }
    // The text is copied into a std::string before the local CRefString is destroyed.
    static std::string Narrow(const CRefWString& text)
    {
        CRefString out;
        text.ToNarrow(out);
        return out.GetText();
    }
    std::vector<std::string> log;
    int32_t tabs = 0;
};

// The local interface's selection calls.
class CSelectionInterface : public IGameInterface {
public:
    // Null objects are logged as well, since selecting nothing is a call a test wants to see. The
    // pointers are kept for comparison only and are not owned.
    void SelectObject(CGameObject* object) override { log.push_back({"select", object}); }
    void AddObjectToSelection(CGameObject* object) override { log.push_back({"add", object}); }
    std::vector<std::pair<std::string, CGameObject*>> log;
};

// Runs built-ins by number against recording services. SetUp installs the recorders after the base
// set-up, Call builds the argument words and clears the old reports, and Reported or AnyReport
// then judge the texts that this one call left on the screen. TearDown takes back what the tests
// changed outside the fixture: the tuning values, the interface and the cell lists.
class MissionBuiltinsTest : public MissionTest {
protected:
    void SetUp() override
    {
        MissionTest::SetUp();
        WorldServices().weather = &weather;
        GameServices().statisticsTable = &table;
        GameRecord().interface = &board;
        // The tuning values outlive a single test, and tests write to them, so the first five are
        // saved here and copied back in TearDown.
        std::copy(GameTuningValues(), GameTuningValues() + 5, m_tuning.begin());
    }
    void TearDown() override
    {
        std::copy(m_tuning.begin(), m_tuning.end(), GameTuningValues());
        // Also covers the tests that set another interface or none; they need not put the board
        // back themselves.
        GameRecord().interface = nullptr;
        // The objects placed by At leave their cell lists before the base tear-down runs.
        for (HitRecorder* object : m_placed)
            CWorld::RemoveFromCell(object, -1, -1);
        MissionTest::TearDown();
    }

    // Calls the built-in with the mission of `world` as the receiver (when it has one).
    SHostCall Call(int index, CWorld* world, std::vector<uint32_t> args)
    {
        std::vector<uint32_t> words;
        // The receiver goes in front as one extra word, and only for built-ins whose descriptor
        // has one. A null world then gives handle 0, the null receiver; for the others the world
        // argument has no effect.
        if (GetBuiltinDescriptor(index).HasReceiver())
            words.push_back(world != nullptr ? MissionOf(world).Handle() : 0);
        words.insert(words.end(), args.begin(), args.end());
        // Without this a report of an earlier call would still be found. It also means that an
        // AnyReport check at the end of a test speaks for the last call alone.
        screen.texts.clear();
        return CallFromHost(index, words, &memory);
    }
    int32_t Result(int index, CWorld* world, std::vector<uint32_t> args)
    {
        // Reads the result word as signed, so 0xFFFFFFFF comes back as -1.
        return int32_t(Call(index, world, std::move(args)).result);
    }
    // The address of a text argument.
    uint32_t Text(const std::string& text) { return memory.StoreText(text); }
    // Whether the last call wrote a report naming `name` (with the receiver `receiver`).
    bool Reported(const std::string& name) const
    {
        // Both parts must stand in the same text. The name is searched with the receiver's closing
        // bracket before it and its own opening bracket after it, so GetUnit does not match a
        // longer name that merely begins or ends with it.
        for (const std::string& t : screen.texts)
            if (t.find("Error in script") != std::string::npos && t.find(")->" + name + "(") != std::string::npos)
                return true;
        return false;
    }
    bool AnyReport() const
    {
        for (const std::string& t : screen.texts)
            if (t.find("Error in script") != std::string::npos)
                return true;
        return false;
    }
    // An object of the world player on a tile and layer, listed in its cell.
    HitRecorder* At(CWorldPlayer* owner, int x, int y, int layer = 0)
    {
        HitRecorder* object = MakeObject<HitRecorder>(owner);
        // A tile is 256 position units wide and 0x80 is its middle: tile 5 becomes 0x580, or 1408.
        object->SetPosition(
            SMapPosition{uint16_t(x << 8 | 0x80), uint16_t(y << 8 | 0x80), uint16_t(layer << kLayerShift)},
            SDirection{}, 0);
        // A cell covers 4 x 4 tiles, so tile (5, 5) is listed in cell (1, 1).
        CWorld::AddToCell(object, x >> 2, y >> 2);
        // The owner's bit is added with OR, so the bits of other players in the same cell stay.
        Planes().playerMask[CellIndex(x >> 2, y >> 2)] |= owner->GetOwner()->playerBit;
        m_placed.push_back(object);
        return object;
    }

    CRecordingWeatherFactory weather;
    CRecordingTable table;
    CTextInterface board;
    CFakeGuestMemory memory;

private:
    std::array<int32_t, 5> m_tuning{};
    std::vector<HitRecorder*> m_placed;
};

// --- receivers -----------------------------------------------------------------------------------

// Every built-in with a receiver refuses a null one with its report, changes nothing and gives
// 0 (or -1 where a slot or index is the answer).
TEST_F(MissionBuiltinsTest, NullReceiverIsReportedByEveryMissionBuiltin)
{
    // 2154 answers with a display index and 2141 to 2146 with tab or column indices, so -1 is
    // their failure value; 0 would be a valid index there.
    const struct {
        int index;
        int32_t result;
    } cases[] = {
        {2210, 0},  {2205, 0},  {2206, 0},  {2161, 0},  {2204, 0}, {2203, 0}, {2202, 0},  {2177, 0},  {2180, 0},
        {2179, 0},  {2178, 0},  {2152, 0},  {2151, 0},  {2170, 0}, {2150, 0}, {2154, -1}, {2153, 0},  {2159, 0},
        {2158, 0},  {2157, 0},  {2156, 0},  {2155, 0},  {2149, 0}, {2148, 0}, {2147, 0},  {2146, -1}, {2145, -1},
        {2144, -1}, {2143, -1}, {2142, -1}, {2141, -1}, {2140, 0}, {2139, 0}, {2201, 0},  {2200, 0},  {2199, 0},
        {2198, 0},  {2197, 0},  {2196, 0},  {2195, 0},  {2194, 0}, {2193, 0}, {2192, 0},  {2191, 0},  {2190, 0},
        {2189, 0},  {2188, 0},  {2185, 0},  {2184, 0},  {2183, 0}, {2182, 0}, {2181, 0},  {2136, 0},  {2176, 0},
        {2174, 0},  {2173, 0},  {2172, 0},  {2171, 0},  {2187, 0}, {2186, 0}, {2138, 0},  {2137, 0},
    };
    // A world is entered although no call names it, so that its weather and table are there to
    // show an unwanted effect.
    EnterMissionWorld(0);
    table.log.clear(); // a new world empties the table
    for (const auto& c : cases) {
        const SBuiltinDescriptor& d = GetBuiltinDescriptor(c.index);
        ASSERT_TRUE(IsBuiltinBound(c.index)) << c.index;
        // One zero word for each parameter; Call puts the null receiver in front of them.
        std::vector<uint32_t> args(size_t(d.ParamCount()), 0);
        const SHostCall call = Call(c.index, nullptr, args);
        EXPECT_EQ(int32_t(call.result), c.result) << c.index;
        // A report must not end the calling script: it gets the failure value and goes on.
        EXPECT_FALSE(call.ended) << c.index;
        EXPECT_TRUE(Reported(d.name)) << c.index << " " << d.name;
        ASSERT_FALSE(screen.texts.empty());
        // Shows that the receiver word itself is printed, as eight hex digits, and not left out
        // when it is null.
        EXPECT_NE(screen.texts.front().find("(00000000)->"), std::string::npos) << screen.texts.front();
    }
    EXPECT_TRUE(weather.log.empty());
    EXPECT_TRUE(table.log.empty());
}

// --- where the mission runs ----------------------------------------------------------------------

TEST_F(MissionBuiltinsTest, WorldSlotPlayersAndTime)
{
    EnterMissionWorld(0);
    CWorld* second = EnterMissionWorld(1, true, 0, 64);
    EXPECT_EQ(Result(2210, second, {}), 1);
    CPlayer* player = EnterPlayer(3);
    CWorld* first = GetWorldSlot(0);
    EXPECT_EQ(Call(2205, first, {3}).result, handles.HandleOf(static_cast<CRefPersistent*>(player->GetWorldPlayer(0))));
    EXPECT_FALSE(AnyReport());
    // Number 4 is inside the table but its slot is empty, which is an ordinary answer of 0 without
    // a report. Only a number outside 0 to 15 is an error, as the loop below checks.
    EXPECT_EQ(Result(2205, first, {4}), 0) << "no player 4";
    EXPECT_FALSE(AnyReport());
    // Numbers outside the table are refused with the report instead of reading past it.
    for (int32_t number : {16, -1, 1000}) {
        EXPECT_EQ(Result(2205, first, {uint32_t(number)}), 0) << number;
        EXPECT_TRUE(Reported("GetPlayer")) << number;
    }
    // Two ticks on a new world must read back as 2, so the time counts from 0 in single ticks.
    first->Tick(0);
    first->Tick(0);
    EXPECT_EQ(Result(2206, first, {}), 2);
}

// --- goals ---------------------------------------------------------------------------------------

TEST_F(MissionBuiltinsTest, GoalsGrowOnUseUpToTheirBound)
{
    CWorld* world = EnterMissionWorld(0);
    CMissionScript& mission = MissionOf(world);
    EXPECT_EQ(Result(2202, world, {4}), 0);
    EXPECT_EQ(mission.Goals().GetCount(), 5) << "reading goal 4 makes five hidden goals";
    for (const SMissionGoal& g : mission.Goals())
        EXPECT_EQ(g.enabled, 0);

    Call(2161, world, {1, Text("translateGoalUntranslated")});
    EXPECT_EQ(std::u16string(mission.Goals()[1].text.View()), u"translateGoalUntranslated");
    // State 2 is the highest one accepted; 3 is among the refusals below. The enabled value 7
    // comes back unchanged, so it is stored as given and not reduced to 1.
    Call(2203, world, {1, 2});
    Call(2204, world, {1, 7});
    EXPECT_EQ(Result(2202, world, {1}), 2);
    EXPECT_EQ(Result(2177, world, {1}), 7);
    Call(2161, world, {1, Text("translateOther")});
    EXPECT_EQ(Result(2202, world, {1}), 2) << "a new text keeps state and enabled";

    // Refusals: each reported, nothing changed.
    const struct {
        // The cases go past each limit: states below 0 and above 2, goal numbers below 0, the
        // first number past the bound, and 0x7FFFFFFF. The last one matters because the list needs
        // number + 1 entries, a sum that would overflow, so the number has to be compared with the
        // bound before any size is worked out from it.
        int index;
        std::vector<uint32_t> args;
        const char* name;
    } refused[] = {
        {2203, {0, 3}, "SetGoalState"},
        {2203, {0, uint32_t(-1)}, "SetGoalState"},
        {2203, {uint32_t(-1), 1}, "SetGoalState"},
        {2204, {uint32_t(-2), 1}, "EnableGoal"},
        {2202, {uint32_t(-1)}, "GetGoalState"},
        {2177, {uint32_t(-1)}, "IsGoalEnabled"},
        {2161, {uint32_t(-1), 0}, "RegisterGoal"},
        {2203, {uint32_t(CMissionScript::kMaxGoals), 1}, "SetGoalState"},
        {2202, {0x7FFFFFFF}, "GetGoalState"},
        {2161, {uint32_t(CMissionScript::kMaxGoals), 0}, "RegisterGoal"},
    };
    char receiver[16];
    // Twelve characters and the closing zero, 13 in all, fit the buffer of 16.
    std::snprintf(receiver, sizeof receiver, "(%08X)->", mission.Handle());
    for (const auto& r : refused) {
        EXPECT_EQ(Result(r.index, world, r.args), 0) << r.name;
        EXPECT_TRUE(Reported(r.name)) << r.name << " " << r.args[0];
        ASSERT_FALSE(screen.texts.empty());
        EXPECT_NE(screen.texts.front().find(receiver), std::string::npos) << "the real receiver is printed";
    }
    // Goal 4 was the highest number used successfully, so the count must still be 4 + 1. A refusal
    // that came after the growing would show here.
    EXPECT_EQ(mission.Goals().GetCount(), 5) << "no refused call grows the list";
    EXPECT_EQ(mission.Goals()[0].state, 0);
    // The last goal number below the bound is still a goal.
    Call(2204, world, {uint32_t(CMissionScript::kMaxGoals - 1), 1});
    EXPECT_EQ(mission.Goals().GetCount(), CMissionScript::kMaxGoals);
}

// A saved goal list longer than the bound is refused on loading; one at the bound loads.
TEST_F(MissionBuiltinsTest, SavedGoalListsAreHeldToTheBound)
{
    for (const int32_t count : {CMissionScript::kMaxGoals, CMissionScript::kMaxGoals + 1}) {
        auto* alone = new CMissionScript(nullptr, nullptr);
        // Sets the size on the list directly, which passes by the check in the built-ins; that is
        // the only way here to get a list of kMaxGoals + 1 entries into a save.
        alone->Goals().SetSize(count);
        const testsupport::Bytes saved = WriteObject(alone);
        alone->Release();
        bool good = false;
        CRefPersistent* object = ReadObject(saved.data(), saved.size(), &good);
        // The cast gives null both for a null object and for an object of another type, so the
        // checks below cover the two alike.
        auto* loaded = dynamic_cast<CMissionScript*>(object);
        if (count <= CMissionScript::kMaxGoals) {
            EXPECT_TRUE(good);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->Goals().GetCount(), count);
        } else {
            EXPECT_FALSE(good) << "the load is refused";
            // A refused load may give no object at all, or one whose goal list stayed empty; both
            // are accepted.
            EXPECT_TRUE(loaded == nullptr || loaded->Goals().GetCount() == 0);
        }
        // Released through object and not through loaded, so that an object is also freed when the
        // cast failed.
        if (object != nullptr)
            object->Release();
    }
}

// --- buttons, talk, economy ----------------------------------------------------------------------

TEST_F(MissionBuiltinsTest, ButtonsAndTalkSwitchTheirFlags)
{
    CWorld* world = EnterMissionWorld(0);
    CMissionScript& mission = MissionOf(world);
    const struct {
        // The steps build on each other: every expected value includes what earlier steps left, so
        // they cannot be reordered. Any argument other than 0 counts as on, as 5 and 9 show. The
        // two talk switches work the other way round from the buttons, because their flags mean
        // off: argument 0 sets the flag and 1 clears it. After the fourth step all four flags are
        // set, which is 0xF.
        int index;
        std::vector<uint32_t> args;
        uint32_t flags; // afterwards
    } steps[] = {
        {2180, {1}, MissionFlag::kEndMissionButton},
        {2178, {5}, MissionFlag::kEndMissionButton | MissionFlag::kGoalsButton},
        {2152, {0}, MissionFlag::kEndMissionButton | MissionFlag::kGoalsButton | MissionFlag::kUnitTalkOff},
        {2151, {0}, 0xFu},
        {2152, {1}, 0xFu & ~MissionFlag::kUnitTalkOff},
        {2180, {0}, MissionFlag::kGoalsButton | MissionFlag::kBuildingTalkOff},
        {2178, {0}, MissionFlag::kBuildingTalkOff},
        {2151, {9}, 0},
        {2179, {1, 2}, MissionFlag::kEndMissionButton},
    };
    for (const auto& s : steps) {
        Call(s.index, world, s.args);
        EXPECT_EQ(mission.GetMissionFlags(), s.flags) << s.index << " " << s.args[0];
    }
    // Only the last step passes an end value, and it must not disturb the flag it sets in the same
    // call.
    EXPECT_EQ(mission.GetEndValue(), 2) << "the two-argument form sets the end value";
    EXPECT_FALSE(AnyReport());
}

TEST_F(MissionBuiltinsTest, ResourcesInMoneyFollowTheDivisorAndTerrainTypeIsTheLoadedSets)
{
    CWorld* world = EnterMissionWorld(0);
    world->levelInfo.totalResources = 10000;
    GameTuningValues()[0] = 8;
    GameTuningValues()[1] = 250;
    // Resources times the second tuning value, divided by the first: 10000 * 250 / 8 = 312500.
    EXPECT_EQ(Result(2170, world, {}), 312500);
    Call(2175, nullptr, {4});
    // With divisor 4 the same sum gives 10000 * 250 / 4 = 625000. Built-in 2175 changes the
    // divisor without naming a mission.
    EXPECT_EQ(Result(2170, world, {}), 625000);
    for (int32_t ignored : {0, -3}) {
        // A divisor of 0 would make the money sum divide by zero, and a negative one would turn
        // its sign, so neither is stored and the 4 set before stays.
        Call(2175, nullptr, {uint32_t(ignored)});
        EXPECT_EQ(GameTuningValues()[0], 4) << ignored;
    }
    world->levelInfo.totalResources = -9; // truncates toward zero
    // -9 * 250 = -2250, and -2250 / 4 = -562.5; rounding down would give -563 instead.
    EXPECT_EQ(Result(2170, world, {}), -562);
    Planes().terrainType = 201;
    EXPECT_EQ(Result(2150, world, {}), 201);
    EXPECT_FALSE(AnyReport());
}

// --- console displays and toolbar texts ----------------------------------------------------------

// The display built-ins hand the mission's world slot and their arguments to the interface,
// which gives the indices; a mission without a world opens nothing.
TEST_F(MissionBuiltinsTest, ConsoleDisplaysGoToTheInterfaceOfTheMissionsWorld)
{
    CWorld* world = EnterMissionWorld(0);
    EXPECT_EQ(Result(2154, world, {1, 2, 3, 4}), 0);
    EXPECT_EQ(Result(2154, world, {5, 6, 7, 8}), 1);
    ASSERT_EQ(board.Displays(0).size(), 2u);
    // The four numbers arrive in the order they were passed, so the first, third and fourth of 5,
    // 6, 7, 8 are found at 0, 2 and 3.
    EXPECT_EQ(board.Displays(0)[1].area[0], 5);
    EXPECT_EQ(board.Displays(0)[1].area[2], 7);
    EXPECT_EQ(board.Displays(0)[1].area[3], 8);

    Call(2159, world, {1, Text("translateHello")});
    Call(2159, world, {1, Text("translateHello")});
    // Redraws are counted per display index. The first call draws, and the second finds the same
    // text and leaves the count at 1.
    EXPECT_EQ(board.redraws[1], 1) << "the same text again is not drawn again";
    EXPECT_EQ(std::u16string(board.Displays(0)[1].text.View()), u"translateHello");

    Call(2153, world, {0});
    // Closing marks the entry unused but keeps it in the list, so the index of display 1 is still
    // good afterwards.
    EXPECT_FALSE(board.Displays(0)[0].used);
    Call(2159, world, {0, Text("translateClosed")});
    EXPECT_EQ(board.redraws.count(0), 0u) << "a closed display takes no text";

    // A mission of another world slot has its own list.
    CWorld* second = EnterMissionWorld(2, true, 0, 64);
    // Indices start at 0 again for slot 2, although slot 0 has already given out 0 and 1.
    EXPECT_EQ(Result(2154, second, {0, 0, 0, 0}), 0);
    EXPECT_EQ(board.Displays(2).size(), 1u);
    // Without an interface nothing opens.
    GameRecord().interface = nullptr;
    // Index 0 would look like an opened display, so a missing interface answers -1. Setting a text
    // is then passed over without a report.
    EXPECT_EQ(Result(2154, second, {0, 0, 0, 0}), -1);
    Call(2159, second, {0, Text("translateNobody")});
    EXPECT_FALSE(AnyReport());
}

TEST_F(MissionBuiltinsTest, ColouredTextsTakeSideColoursAndIgnoreBadIndices)
{
    CWorld* world = EnterMissionWorld(0);
    CPlayer* player = EnterPlayer(3);
    player->SetSideColor(9);
    // Opens displays 0 and 1, which the coloured texts below need, since a text for an unopened
    // display goes nowhere.
    Call(2154, world, {0, 0, 0, 0});
    Call(2154, world, {0, 0, 0, 0});

    // The console form takes a player number: its side colour, or the number as a colour.
    Call(2158, world, {1, 3, Text("translateA")});
    EXPECT_EQ(board.Displays(0)[1].colour, 9);
    // There is no player 5, so the number itself is taken as the colour.
    Call(2158, world, {1, 5, Text("translateA")});
    EXPECT_EQ(board.Displays(0)[1].colour, 5);
    Call(2158, world, {0, 40, Text("translateB")});
    EXPECT_EQ(board.Displays(0)[0].colour, -1) << "no colour 40: plain text";
    EXPECT_EQ(std::u16string(board.Displays(0)[0].text.View()), u"translateB");

    // The toolbar form takes the colour first, then the slot.
    Call(2156, world, {3, 1, Text("translateTool")});
    ASSERT_NE(board.Toolbar(0, 1), nullptr);
    EXPECT_EQ(board.Toolbar(0, 1)->colour, 3);
    EXPECT_EQ(std::u16string(board.Toolbar(0, 1)->text.View()), u"translateTool");
    Call(2156, world, {uint32_t(-1), 2, Text("translateTool")});
    EXPECT_EQ(board.Toolbar(0, 2)->colour, -1);
    // The form without a colour stores -1, the same value as an explicit -1 in the coloured form.
    Call(2157, world, {0, Text("translatePlain")});
    EXPECT_EQ(board.Toolbar(0, 0)->colour, -1);
    Call(2155, world, {0, Text("translateTip")});
    EXPECT_EQ(std::u16string(board.Toolbar(0, 0)->tooltip.View()), u"translateTip");
    // Slot 3 is not a toolbar slot; the call is dropped silently and leaves no entry behind.
    Call(2157, world, {3, Text("translateNoSlot")});
    EXPECT_EQ(board.Toolbar(0, 3), nullptr);
    EXPECT_FALSE(AnyReport());
}

// --- statistics ----------------------------------------------------------------------------------

TEST_F(MissionBuiltinsTest, StatisticsBuiltinsPassTheirValuesToTheTable)
{
    CWorld* world = EnterMissionWorld(0);
    table.log.clear(); // a new world empties the table
    Call(2147, world, {});
    EXPECT_EQ(Result(2146, world, {Text("translateTab"), 1, 2}), 0);
    EXPECT_EQ(Result(2145, world, {0, Text("translateCol"), 3}), 0);
    // The built-in does not check the index itself. The call still reaches the table, as its line
    // in the log below shows, and the -1 comes from there.
    EXPECT_EQ(Result(2145, world, {1, Text("translateCol"), 3}), -1) << "tab index = number of tabs";
    // The short form has no last value, so the table receives -1 in that place; the next call
    // passes 13 there. The two text forms, 2142 and 2141, differ in the same way.
    EXPECT_EQ(Result(2144, world, {0, 10, 11, 12}), 1);
    EXPECT_EQ(Result(2143, world, {0, 10, 11, 12, 13}), 1);
    EXPECT_EQ(Result(2142, world, {0, Text("translateMore"), 4, 5}), 2);
    EXPECT_EQ(Result(2141, world, {0, Text("translateMore"), 4, 5, 6}), 2);
    Call(2140, world, {0, 1, 15, 99});
    Call(2139, world, {0, 7, 2});
    EXPECT_EQ(table.log, (std::vector<std::string>{
                             "reset",
                             "tab translateTab 1 2",
                             "text 0 translateCol 3",
                             "text 1 translateCol 3",
                             "value 0 10 11 12 -1",
                             "value 0 10 11 12 13",
                             "more 0 translateMore 4 5 -1",
                             "more 0 translateMore 4 5 6",
                             "data 0 1 15 99",
                             "sort 0 7 2",
                         }));
    // The delay and the picture name do not go to the table but into the program's results data,
    // so they are read back there and leave no line in the log.
    Call(2149, world, {250});
    EXPECT_EQ(ResultsData().showDelay, 250);
    Call(2148, world, {Text("Interface\\Results.tex")});
    EXPECT_STREQ(ResultsData().bitmapName.GetText(), "Interface\\Results.tex");
    // Address 0 is a null text argument. It has to replace the earlier name and not leave it
    // standing.
    Call(2148, world, {0});
    EXPECT_STREQ(ResultsData().bitmapName.GetText(), "") << "no name stores an empty one";
    EXPECT_FALSE(AnyReport());
}

// --- weather -------------------------------------------------------------------------------------

TEST_F(MissionBuiltinsTest, WeatherBuiltinsForwardTheirArgumentsInOrder)
{
    CWorld* world = EnterMissionWorld(0);
    // Rain has one parameter more than the script passes, and the built-in fills it with -1.
    // Meteor rain below gets two such values at its end.
    Call(2201, world, {10, 11, 2, 0, 5, 6, 0});
    // The arguments are all different, so two values swapped on the way would change the log line.
    Call(2200, world, {1, 2, 3, 4, 5, 6, 7});
    Call(2199, world, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Call(2198, world, {1, 2, 3, 4, 5, 6, 7, 8});
    // The 300 must arrive as it is; the built-in does not limit it.
    Call(2197, world, {1, 2, 3, 4, 300});
    Call(2196, world, {8, 9});
    Call(2195, world, {3, 4, 20});
    Call(2194, world, {5, 6, 1});
    EXPECT_EQ(weather.log, (std::vector<std::string>{
                               "rain 10 11 2 0 5 6 0 -1",
                               "snow 1 2 3 4 5 6 7",
                               "storm 1 2 3 4 5 6 7 8 9",
                               "meteors 1 2 3 4 5 6 7 8 -1 -1",
                               "wind 1 2 3 4 300",
                               "remove 8 9",
                               "lightning 3 4 20",
                               "meteor 5 6 1",
                           }));
    EXPECT_FALSE(AnyReport());
}

// --- areas ---------------------------------------------------------------------------------------

TEST_F(MissionBuiltinsTest, AreaActionsCheckTheirArgumentsInOrder)
{
    CWorld* world = EnterMissionWorld(0); // 16 x 16 tiles at (0, 0)
    CWorldPlayer* mine = EnterPlayer(0)->GetWorldPlayer(0);
    // On layer 0 and owned by player 0, whose mask bit is 1; the cases below reach it or miss it
    // by mask, layer and place.
    HitRecorder* unit = At(mine, 5, 5);
    const struct {
        // The mask has one bit for each of 16 players, so 0x10000 is the first value too large,
        // and 0x18000 fails although its lower bit is a valid player. The world's tiles run from 0
        // to 15, the layers are 0 and 1, and a percentage must lie in 0 to 100. Accepted rows on
        // layer 1 or with mask 2 are valid calls that simply find nothing.
        int index;
        std::vector<uint32_t> args;
        bool refused;
    } cases[] = {
        {2193, {0x10000, 5, 5, 0, 2}, true}, // mask beyond 16 bits
        {2193, {1, 16, 5, 0, 2}, true},      // x = right
        {2193, {1, 5, 16, 0, 2}, true},      // y = bottom
        {2193, {1, uint32_t(-1), 5, 0, 2}, true},
        {2193, {1, 5, 5, 2, 2}, true}, // layer 2
        {2192, {1, 5, 5, uint32_t(-1), 2}, true},
        {2191, {1, 5, 5, 0, 2, 101}, true},
        {2191, {1, 5, 5, 0, 2, uint32_t(-1)}, true},
        {2190, {0x18000, 5, 5, 0, 2}, true},
        {2189, {1, 5, 5, 1, 2, 0}, false},
        {2188, {1, 15, 15, 1, 2}, false},
        {2193, {2, 5, 5, 0, 2}, false}, // another player's objects only
        {2191, {1, 5, 5, 0, 2, 0}, false},
    };
    for (const auto& c : cases) {
        Call(c.index, world, c.args);
        EXPECT_EQ(AnyReport(), c.refused) << c.index << " " << c.args[0] << " " << c.args[1];
        if (c.refused) {
            EXPECT_TRUE(Reported(GetBuiltinDescriptor(c.index).name));
        }
    }
    // Several accepted calls came before the last one, but each looked on another layer or for
    // another player. A single entry therefore also proves that no refused call did any harm
    // before its report.
    EXPECT_EQ(unit->hits, std::vector<int>{0}) << "only the accepted damage of 0 percent reached it";

    Call(2191, world, {1, 5, 5, 0, 2, 100});
    EXPECT_EQ(unit->hits.back(), 100) << "percent 100 is the full hit points";
    // The unit is one tile off in both directions and still counts as inside a radius of 1. Half
    // of its 100 hit points gives 50.
    Call(2191, world, {1, 6, 6, 0, 1, 50});
    EXPECT_EQ(unit->hits.back(), 50);
    // Exactly two tiles away with radius 2: the edge of the disc belongs to it.
    Call(2193, world, {1, 7, 5, 0, 2});
    EXPECT_EQ(unit->hits.back(), 100) << "a kill is a hit with the full hit points";
    const size_t hits = unit->hits.size();
    Call(2193, world, {1, 9, 5, 0, 2});
    EXPECT_EQ(unit->hits.size(), hits) << "four tiles away is outside a radius of 2";
    EXPECT_FALSE(AnyReport());
}

TEST_F(MissionBuiltinsTest, IsUnitNearPointAnswersForTheMaskedPlayersOnly)
{
    CWorld* world = EnterMissionWorld(0);
    CWorldPlayer* mine = EnterPlayer(0)->GetWorldPlayer(0);
    EnterPlayer(1);
    // (x, y, layer, radius, mask): the mask comes last.
    EXPECT_EQ(Result(2185, world, {5, 5, 0, 3, 0xFFFF}), 0) << "an empty disc";
    At(mine, 7, 6);
    // The object is 2 tiles off in x and 1 in y. The larger offset plus half the smaller one, in
    // whole numbers, is 2 + 1/2 = 2, which is within 3.
    EXPECT_EQ(Result(2185, world, {5, 5, 0, 3, 1}), 1);
    EXPECT_EQ(Result(2185, world, {5, 5, 0, 1, 1}), 0) << "distance 2 + 1/2 = 2 is beyond radius 1";
    EXPECT_EQ(Result(2185, world, {5, 5, 0, 3, 2}), 0) << "player 1 has nothing there";
    EXPECT_EQ(Result(2185, world, {5, 5, 1, 3, 1}), 0) << "another layer";
    // A negative radius finds nothing and is not reported, unlike the arguments of the area
    // actions.
    EXPECT_EQ(Result(2185, world, {5, 5, 0, uint32_t(-1), 1}), 0);
    EXPECT_FALSE(AnyReport()) << "only the receiver is checked";
}

// --- bounds, rectangle, markers, tiles -----------------------------------------------------------

TEST_F(MissionBuiltinsTest, BoundsRectangleAndMarkers)
{
    CWorld* world = EnterMissionWorld(1, true, 0, 16); // tiles (0, 16) - (16, 32)
    CMissionScript& mission = MissionOf(world);
    // The bounds are map coordinates and not counted from the world's own corner: this world
    // starts at y 16. The end values are one past the last tile, so 32 means that row 31 is the
    // last.
    EXPECT_EQ(Result(2184, world, {}), 0);
    EXPECT_EQ(Result(2183, world, {}), 16);
    EXPECT_EQ(Result(2182, world, {}), 16);
    EXPECT_EQ(Result(2181, world, {}), 32);

    Call(2136, world, {10, 10, 0, 50});
    EXPECT_FALSE(AnyReport()) << "a left above the right is kept";
    // The order is left, top, right, bottom. Left 10 and right 0 are stored as given, neither
    // swapped nor refused.
    EXPECT_EQ(std::vector<int32_t>(mission.GetGameRect(), mission.GetGameRect() + 4),
              (std::vector<int32_t>{10, 10, 0, 50}));
    Call(2136, world, {1, 2, 3, uint32_t(-4)});
    EXPECT_TRUE(Reported("SetGameRect"));
    // One negative number refuses the whole call, so the bottom of 50 from the call before is
    // still there.
    EXPECT_EQ(mission.GetGameRect()[3], 50);

    // Marker 7 at x 3, y 20 on layer 1, the values the three getters below must give back.
    world->SetMarker(7, 3, 20, 1, 5);
    EXPECT_EQ(Result(2174, world, {7}), 1);
    EXPECT_EQ(Result(2173, world, {7}), 3);
    EXPECT_EQ(Result(2172, world, {7}), 20);
    EXPECT_EQ(Result(2171, world, {7}), 1);
    EXPECT_FALSE(AnyReport());
    EXPECT_EQ(Result(2174, world, {8}), 0);
    EXPECT_FALSE(AnyReport()) << "PointExist answers quietly";
    // A missing marker is reported, but the script still gets a place inside the world, its
    // middle: x = (0 + 16) / 2 = 8 and y = (16 + 32) / 2 = 24, on layer 0.
    const struct {
        int index;
        int32_t result;
    } missing[] = {{2173, 8}, {2172, 24}, {2171, 0}};
    for (const auto& m : missing) {
        EXPECT_EQ(Result(m.index, world, {8}), m.result) << m.index;
        EXPECT_TRUE(Reported(GetBuiltinDescriptor(m.index).name)) << m.index;
    }
}

TEST_F(MissionBuiltinsTest, GetUnitFindsTheTileObjectInsideTheWorldOnly)
{
    CWorld* world = EnterMissionWorld(0);
    EXPECT_EQ(Result(2187, world, {3, 3}), 0);
    EXPECT_FALSE(AnyReport()) << "an empty tile";
    // The world is 16 tiles wide, so x 16 is the first tile outside it. This is reported, while
    // the empty tile above was not, although both answer 0.
    EXPECT_EQ(Result(2187, world, {16, 3}), 0);
    EXPECT_TRUE(Reported("GetUnit"));
    // The form with a layer reports under the same name as the form without one. Layer 2 does not
    // exist; layer 1 below is valid and just empty.
    EXPECT_EQ(Result(2186, world, {3, 3, 2}), 0);
    EXPECT_TRUE(Reported("GetUnit"));
    EXPECT_EQ(Result(2186, world, {3, 3, 1}), 0);
    EXPECT_FALSE(AnyReport());
}

TEST_F(MissionBuiltinsTest, SelectUnitAddsOrReplacesForCommandableObjectsOnly)
{
    CWorld* world = EnterMissionWorld(0);
    (void)world;
    CWorldPlayer* mine = EnterPlayer(0)->GetWorldPlayer(0);
    CActive* unit = MakeObject(mine);
    const uint32_t unitHandle = handles.HandleOf(static_cast<CRefPersistent*>(unit));
    GameRecord().interface = nullptr;
    // The unit is passed as an ordinary first argument, since this built-in has no receiver for
    // Call to add. The second argument chooses between adding and replacing.
    Call(2164, nullptr, {unitHandle, 0});
    EXPECT_TRUE(Reported("SelectUnit")) << "no interface";

    CSelectionInterface selection;
    GameRecord().interface = &selection;
    Call(2164, nullptr, {unitHandle, 1});
    Call(2164, nullptr, {unitHandle, 0});
    // A null unit selects nothing even with the add argument set: the log shows "select" with null
    // and not "add".
    Call(2164, nullptr, {0, 1});
    EXPECT_FALSE(AnyReport());
    ASSERT_EQ(selection.log.size(), 3u);
    EXPECT_EQ(selection.log[0], std::make_pair(std::string("add"), static_cast<CGameObject*>(unit)));
    EXPECT_EQ(selection.log[1], std::make_pair(std::string("select"), static_cast<CGameObject*>(unit)));
    EXPECT_EQ(selection.log[2], std::make_pair(std::string("select"), static_cast<CGameObject*>(nullptr)));

    // A plain CGameObject is not a CActive and cannot be commanded, so it is reported and the
    // selection log stays at three entries.
    auto* passive = new CGameObject;
    const uint32_t passiveHandle = handles.HandleOf(static_cast<CRefPersistent*>(passive));
    Call(2164, nullptr, {passiveHandle, 1});
    EXPECT_TRUE(Reported("SelectUnit"));
    char report[40];
    std::snprintf(report, sizeof report, "(%08X)->SelectUnit(1)", passiveHandle);
    EXPECT_NE(screen.texts.front().find(report), std::string::npos) << "the unit as the receiver word, then add";
    EXPECT_EQ(selection.log.size(), 3u);
    // The handle goes first; after the release it would stand for a freed object.
    handles.Forget(static_cast<CRefPersistent*>(passive));
    passive->Release();
}

TEST_F(MissionBuiltinsTest, WorldMapSignsLastUntilRemoved)
{
    CWorld* world = EnterMissionWorld(0);
    // The arguments are x, y, layer, kind and time. Kind 99 is unknown and the time of -5 is
    // stored as -1, so each negative time ends up as the same value.
    Call(2138, world, {4, 5, 1, 99, uint32_t(-5)});
    ASSERT_EQ(world->signs.GetCount(), 1);
    EXPECT_EQ(world->signs[0].remaining, -1) << "a negative time lasts until removed";
    EXPECT_EQ(world->signs[0].image, 0) << "an unknown kind becomes kind 0";
    EXPECT_EQ(world->signs[0].layer, 1);
    // A sign is removed only when the layer matches as well as the tile.
    Call(2137, world, {4, 5, 0});
    EXPECT_EQ(world->signs.GetCount(), 1) << "another layer";
    Call(2137, world, {4, 5, 1});
    EXPECT_EQ(world->signs.GetCount(), 0);
    EXPECT_FALSE(AnyReport());
}

} // namespace
} // namespace mission_builtins_test
