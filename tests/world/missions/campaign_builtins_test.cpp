// The campaign's mission list and mission starts as the campaign script's built-ins change them:
// SetMission in its five forms, states and flags, the flag built-ins over groups of missions,
// StartMission and StartMission2, the campaign timers, value, button, level and world mask, and
// SendScriptEvent to the running missions. Numbers outside the accepted ranges change nothing.
#include <gtest/gtest.h>

#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "script/builtins/native_table.h"
#include "support/fuzz.h"
#include "tests/script/script_test_fakes.h"
#include "world/missions/campaign_builtins.h"
#include "world/missions/mission_manager.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <string>
#include <vector>

namespace {

// Calls built-ins by number with raw 32-bit words, as a script would, then reads the outcome
// through another built-in or straight from the mission state. The fixture packs index, words and
// fake script memory into one call; the state it inspects belongs to the session's
// MissionManager(), so the row counts rely on an empty list at the start of a test. Script events
// are followed on into mission objects in world slots and into a manager subclass that logs its
// calls. The last test loads altered saves into a fresh manager per input. kNone is -1 as an
// unsigned word.
constexpr uint32_t kNone = 0xFFFFFFFFu;

class CampaignBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override { BindCampaignBuiltins(true); }
    void TearDown() override { BindCampaignBuiltins(false); }

    // A script passes a text as one word, so the string goes into the fake memory first and the
    // word returned by StoreText takes its place in the call.
    uint32_t Text(const std::string& text) { return memory.StoreText(text); }
    uint32_t Call(int index, std::vector<uint32_t> words)
    {
        SBuiltinCall call;
        call.index = index;
        call.words = words;
        call.memory = &memory;
        return CallBuiltin(call);
    }
    // SetMission with `links` link words (0 to 4): the form that takes that many.
    void SetMission(int32_t mission, uint32_t mask, int links, const char* script = "Script")
    {
        // The order of the words is the built-in's parameter order: mission, level, script, title,
        // group mask, then five numbers. The numbers differ from each other so that a swapped pair
        // shows up in the record.
        std::vector<uint32_t> words{uint32_t(mission), Text("Level"), Text(script), Text("translateTitle"), mask,
                                    5, 6, 8, 9, 10};
        for (int i = 0; i < links; ++i)
            words.push_back(uint32_t(100 + i));
        // The five forms have consecutive numbers, so the link count picks the form: 0 links calls
        // 2245 with ten words, 2 links calls 2247 with twelve, 4 links calls 2249 with fourteen. A
        // count above 4 would call a different built-in.
        Call(2245 + links, words);
    }
    SMissionState& State() { return MissionManager().State(); }

    CFakeGuestMemory memory;
};

TEST_F(CampaignBuiltinsTest, SetMissionGrowsTheListAndFillsTheRecordInEachForm)
{
    // Setting mission 5 in an empty list creates rows 0 to 5, hence a count of 6. Rows 0 to 4
    // exist only to fill the gap and must look unset.
    SetMission(5, 0x3, 0);
    ASSERT_EQ(State().missions.GetCount(), 6);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const SMissionEntry& row = State().missions[i];
        EXPECT_TRUE(row.scriptName.IsEmpty());
        EXPECT_TRUE(row.levelName.IsEmpty());
        EXPECT_EQ(row.flags, 0u);
        // Built-in 2232 takes a mission and a link number from 0 to 3. In a filler row each link
        // must read as -1, because 0 would be a valid mission number.
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ(Call(2232, {uint32_t(i), uint32_t(l)}), kNone);
    }
    const SMissionEntry& row = State().missions[5];
    EXPECT_STREQ(row.levelName.GetText(), "Level") << "the level comes before the script";
    EXPECT_STREQ(row.scriptName.GetText(), "Script");
    EXPECT_EQ(row.title, CRefWString(u"translateTitle")) << "a key without translation stands for itself";
    EXPECT_EQ(row.groupMask, 0x3u);
    EXPECT_EQ(row.values[0], 5u);
    EXPECT_EQ(row.values[1], 6u);
    // The last five numbers do not fill consecutive words: 5 and 6 go to words 0 and 1, then word
    // 2 is skipped, so 8 lands in word 3 and 10 in word 5.
    EXPECT_EQ(row.values[3], 8u);
    EXPECT_EQ(row.values[5], 10u);

    // Each longer form sets one more link word; the rest stay -1. Word 7 keeps its value.
    for (int links = 0; links <= 4; ++links) {
        SCOPED_TRACE(links);
        // The marker 77 shows that SetMission leaves word 2 alone, while the full flags word 0x3F
        // shows that it clears the state and both flags of a row it sets again.
        State().missions[5].values[2] = 77;
        State().missions[5].flags = 0x3F;
        SetMission(5, 0x3, links);
        EXPECT_EQ(State().missions[5].values[2], 77u);
        EXPECT_EQ(State().missions[5].flags, 0u);
        // With links = 2 the first two links read 100 and 101 and the others -1. The loop goes on
        // with the same row, so each pass also replaces what the pass before it wrote.
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ(Call(2232, {5, uint32_t(l)}), l < links ? uint32_t(100 + l) : kNone) << l;
    }
    EXPECT_EQ(State().missions.GetCount(), 6);
    // All four links of mission 5 are set by now, so -1 for link 4 or link -1 comes from the range
    // and not from an unset word. Mission 6 is one past the last row.
    for (std::vector<uint32_t> words : {std::vector<uint32_t>{5, 4}, {5, kNone}, {6, 0}, {kNone, 0}})
        EXPECT_EQ(Call(2232, words), kNone) << words[0] << " " << words[1];
}

TEST_F(CampaignBuiltinsTest, MissionNumbersOutsideTheListChangeNothing)
{
    // Each of these numbers must be refused before the list grows, which is why the count is still
    // 0 afterwards.
    for (int32_t mission : {-1, -100, kMaxMissions, kMaxMissions + 5})
        SetMission(mission, 1, 4);
    EXPECT_EQ(State().missions.GetCount(), 0);
    SetMission(kMaxMissions - 1, 1, 0);
    EXPECT_EQ(State().missions.GetCount(), kMaxMissions) << "the bound is the list's last row";

    // Texts the script could not pass count as empty.
    std::vector<uint32_t> words{2, 0, 0x12345, 0, 1, 0, 0, 0, 0, 0};
    // Row 2 already exists as a filler row here. Level and title are passed as word 0 and the
    // script as 0x12345; the call must still go through and leave the three texts empty.
    Call(2245, words);
    EXPECT_TRUE(State().missions[2].levelName.IsEmpty());
    EXPECT_TRUE(State().missions[2].scriptName.IsEmpty());
    EXPECT_TRUE(State().missions[2].title.IsEmpty());

    // Questions and setters for missions outside the list.
    for (uint32_t mission : {uint32_t(kMaxMissions), kNone, 0x80000000u}) {
        // The list is at its full size now, so kMaxMissions is exactly one past its end, and
        // 0x80000000 is the lowest signed number. The three setters run first, so the zeros read
        // below also show that they left nothing behind for these numbers.
        Call(2218, {mission, 3});
        Call(2243, {mission, 1});
        Call(2244, {mission, 1});
        EXPECT_EQ(Call(2217, {mission}), 0u);
        EXPECT_EQ(Call(2237, {mission}), 0u);
        EXPECT_EQ(Call(2238, {mission}), 0u);
    }
}

TEST_F(CampaignBuiltinsTest, StateAndFlagsShareTheFlagsWord)
{
    SetMission(2, 1, 0);
    // Built-in 2243 sets flag A (0x10) and 2244 flag B (0x20). The second argument counts only as
    // zero or non-zero: 7 sets the one bit 0x20 and is not stored itself.
    Call(2243, {2, 1});
    Call(2244, {2, 7});
    // The questions answer with the flag's bit in place, 0x10 or 0x20, and not with 1, so callers
    // should test for non-zero.
    EXPECT_EQ(Call(2237, {2}), 0x10u);
    EXPECT_EQ(Call(2238, {2}), 0x20u);
    // The state has the low four bits of the word. A state of 16 written unchecked would run into
    // flag A's bit 0x10.
    Call(2218, {2, 16});
    Call(2218, {2, kNone});
    EXPECT_EQ(Call(2217, {2}), 0u) << "states above 15 and below 0 are ignored";
    Call(2218, {2, 15});
    EXPECT_EQ(Call(2217, {2}), 15u);
    // State 15 is 0x0F; with 0x10 and 0x20 still set the word is 0x3F.
    EXPECT_EQ(State().missions[2].flags, 0x3Fu) << "flags A and B stay";
    Call(2243, {2, 0});
    EXPECT_EQ(Call(2237, {2}), 0u);
    EXPECT_EQ(Call(2217, {2}), 15u);
}

TEST_F(CampaignBuiltinsTest, GroupFlagsSelectByAnyBitOrByEqualBits)
{
    // The masks are chosen so that the two ways of selecting differ. Under 0x0F they give 3, 3, 7,
    // 0 and 0, so equality with 0x03 takes missions 0 and 1 but not mission 2, although its mask
    // 0x07 shares bits with 0x03.
    const uint32_t masks[] = {0x03, 0x13, 0x07, 0x30, 0x00};
    for (int i = 0; i < 5; ++i)
        SetMission(i, masks[i], 0);
    const auto flagsB = [&] {
        std::vector<bool> set;
        for (int i = 0; i < 5; ++i)
            set.push_back(Call(2238, {uint32_t(i)}) != 0);
        return set;
    };
    EXPECT_EQ(Call(2234, {0x0F, 0x03}), 0u);
    // The two-mask forms take the bits to look at, the value those bits must equal and, for a
    // setter, the new flag.
    Call(2242, {0x0F, 0x03, 1});
    EXPECT_EQ(flagsB(), (std::vector<bool>{true, true, false, false, false})) << "low bits 0011 exactly";
    EXPECT_EQ(Call(2234, {0x0F, 0x03}), 1u);
    EXPECT_EQ(Call(2236, {0x04}), 0u);
    EXPECT_EQ(Call(2235, {0xFF}), 0u) << "no flag A anywhere";

    // The one-mask form selects by any shared bit: 0x10 is in 0x13 and 0x30, so missions 1 and 3
    // get flag A.
    Call(2239, {0x10, 1});
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Call(2237, {uint32_t(i)}) != 0, (masks[i] & 0x10) != 0) << i;
    EXPECT_EQ(Call(2235, {0x20}), 1u) << "mission 3 shares bit 0x10 with nothing but has 0x20";
    // Equality under 0x30 takes mission 3 alone, since mission 1 gives 0x13 & 0x30 = 0x10.
    Call(2240, {0x30, 0x30, 1});
    EXPECT_EQ(Call(2233, {0x30, 0x30}), 1u);
    Call(2241, {0xFF, 0});
    EXPECT_EQ(flagsB(), (std::vector<bool>(5, false))) << "mission 4 (mask 0) is never selected";
    EXPECT_EQ(Call(2236, {0xFF}), 0u);
}

TEST_F(CampaignBuiltinsTest, StartsQueueExistingMissionsForTheirSlots)
{
    for (int i = 0; i < 5; ++i)
        SetMission(i, 1, 0);
    const struct {
        int index;
        uint32_t slot, mission;
        int32_t current; // currentMission afterwards
        bool queued;
        // The keep value is compared only for rows that are queued; in the other rows the 0 is a
        // filler.
        int32_t keep;
    } starts[] = {
        {2230, 0, 7, 7, false, 0}, {2230, 4, 1, 7, false, 0},     {2230, kNone, 1, 7, false, 0},
        {2230, 1, 2, 7, true, -1}, {2229, 0, 3, 3, true, 0},      {2230, 0, kNone, -1, false, 0},
        {2229, 3, 4, -1, true, 0}, {2229, 2, 5, -1, false, 0},
    };
    // Nothing runs the queue in this test, so it only grows, and the newest start is found at the
    // count of those before it.
    int queued = 0;
    for (const auto& s : starts) {
        SCOPED_TRACE(testing::Message() << s.index << " " << s.slot << " " << s.mission);
        Call(s.index, {s.slot, s.mission});
        EXPECT_EQ(int32_t(Call(2231, {})), s.current);
        ASSERT_EQ(State().startQueue.GetCount(), queued + (s.queued ? 1 : 0));
        if (s.queued) {
            const SMissionStart& start = State().startQueue[queued++];
            EXPECT_EQ(uint32_t(start.worldSlot), s.slot);
            EXPECT_EQ(uint32_t(start.missionIndex), s.mission);
            EXPECT_EQ(start.keep, s.keep);
        }
    }
}

TEST_F(CampaignBuiltinsTest, TimersValueButtonLevelAndWorldMask)
{
    Call(2225, {3, 40});
    Call(2225, {4, 0});
    Call(2225, {5, kNone});
    // Timers are numbered 0 to 7; 8 and -1 must not write beside the array, which the loop over
    // the untouched timers also checks.
    for (uint32_t timer : {8u, kNone})
        Call(2225, {timer, 9});
    EXPECT_EQ(State().timerPeriods[3], 40u);
    EXPECT_EQ(State().timerPeriods[4], kTimerOff) << "0 switches it off";
    EXPECT_EQ(State().timerPeriods[5], kNone) << "a negative period is a very long one";
    for (int t : {0, 1, 2, 6, 7})
        EXPECT_EQ(State().timerPeriods[t], kTimerOff) << t;

    // 200 is stored, and 256 and -1 after it are ignored rather than cut down to a byte, so the
    // value read back is still 200.
    for (uint32_t value : {200u, 256u, kNone})
        Call(2219, {value});
    EXPECT_EQ(Call(2220, {}), 200u);
    Call(2219, {0});
    EXPECT_EQ(Call(2220, {}), 0u);
    // The campaign button has its own word: the interface's part mask (with its money-gift bit)
    // stays as it was.
    State().interfaceFlags = 0x10;
    Call(2224, {9});
    EXPECT_EQ(State().missionChoiceOffer, 9);
    EXPECT_EQ(State().interfaceFlags, 0x10u);
    Call(2224, {0});
    EXPECT_EQ(State().missionChoiceOffer, 0);
    Call(425, {0x5});
    EXPECT_EQ(MissionManager().GetAvailableWorlds(), 0x5u);
    State().level = 2;
    EXPECT_EQ(Call(420, {}), 2u);
}

// A mission object that notes the campaign events it gets.
class CNotedMission : public IMissionScript {
public:
    // The log is held by reference, so it must outlive the mission object.
    CNotedMission(std::vector<std::string>& log, bool script) : m_log(log), m_script(script) {}
    bool HasScript() override { return m_script; }
    void OnCampaignEvent(int n, uint32_t a, uint32_t b, uint32_t c, uint32_t d) override
    {
        // The sum shows with one number that all four arguments arrived: 1, 2, 3 and 4 are logged
        // as 10. It does not show their order.
        m_log.push_back(std::to_string(n) + ":" + std::to_string(a + b + c + d));
    }

private:
    std::vector<std::string>& m_log;
    bool m_script;
};

TEST_F(CampaignBuiltinsTest, SendScriptEventReachesEveryRunningMission)
{
    std::vector<std::string> log;
    CWorld* worlds[3] = {new CWorld(), new CWorld(), new CWorld()};
    worlds[0]->missionScript = std::make_unique<CNotedMission>(log, true);
    worlds[1]->missionScript = std::make_unique<CNotedMission>(log, false);
    worlds[2]->missionScript = std::make_unique<CNotedMission>(log, true);
    // Slot 2 stays empty and the mission in slot 1 reports no script. An event must pass over both
    // and still reach slot 3.
    SetWorldSlot(0, worlds[0]);
    SetWorldSlot(1, worlds[1]);
    SetWorldSlot(3, worlds[2]);

    // The first word is the event number and the other four are its arguments. Numbers 0 and 8 are
    // delivered; 9 and -1 are dropped.
    Call(419, {0, 1, 2, 3, 4});
    Call(419, {8, 1, 1, 1, 1});
    Call(419, {9, 1, 2, 3, 4});
    Call(419, {kNone, 1, 2, 3, 4});
    EXPECT_EQ(log, (std::vector<std::string>{"0:10", "0:10", "8:4", "8:4"}));
    // The missions go with their worlds here, while the log they refer to is still in scope.
    for (CWorld* world : worlds)
        delete world;
}

// The campaign's own event comes before the missions' (no processor: the manager's call is
// watched).
class CWatchedCampaign : public CMissionManager {
protected:
    bool HasCampaignScript() const override { return true; }
    uint32_t CallCampaignEvent4(int number, uint32_t a, uint32_t, uint32_t, uint32_t d) override
    {
        // Event number and arguments share one integer: event 12 with a = 1 and d = 4 gives 12005.
        // The arguments must stay small, or they would run into the number.
        events.push_back(number * 1000 + int(a + d));
        return 0;
    }
    void DestroyCampaignScript() override {}

public:
    std::vector<int> events;
};

TEST(CampaignScriptEvents, SendScriptEventRaisesTwelvePlusN)
{
    CWatchedCampaign campaign;
    // Event n of the script becomes campaign event 12 + n, so the accepted 0 and 8 arrive as 12
    // and 20.
    campaign.SendScriptEvent(0, 1, 2, 3, 4);
    campaign.SendScriptEvent(8, 1, 0, 0, 1);
    campaign.SendScriptEvent(9, 1, 0, 0, 1);
    campaign.SendScriptEvent(-1, 1, 0, 0, 1);
    EXPECT_EQ(campaign.events, (std::vector<int>{12005, 20002}));
}

// Damaged saved campaign states: the mission list (with its names, titles and link words), the
// timers and the queued starts are mutated and read back; a load is good or refused, and a good
// one never holds more rows than the list's bound.
TEST_F(CampaignBuiltinsTest, DamagedSavedMissionListsLoadOrAreRefused)
{
    std::vector<testsupport::Bytes> seeds;
    // The two seeds are a list of one row and a list of six, each with a name, a title and a
    // queued start, so that changes can hit each of these parts.
    for (int rows : {1, 6}) {
        CMissionManager manager;
        for (int i = 0; i < rows; ++i)
            manager.ResizeMissionList(i);
        manager.State().missions[0].scriptName = "Script";
        manager.State().missions[0].title = u"Title";
        manager.QueueMissionStart(1, rows - 1, 0);
        void* block = nullptr;
        int length = 0;
        {
            // The stream reports its buffer through block and length. The inner scope ends the
            // stream before they are read, and the bytes are copied into the seed before the
            // buffer is freed.
            CObjectStream out(std::make_unique<CMemoryStream>(&block, &length, kStreamWrite));
            EXPECT_EQ(manager.Save(out), 1);
            EXPECT_EQ(out.Detach(), 1);
        }
        seeds.emplace_back(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
        std::free(block);
    }
    int good = 0;
    testsupport::FuzzReader(seeds, 2000, [&](const uint8_t* data, size_t size) {
        CMissionManager loaded;
        void* block = const_cast<uint8_t*>(data);
        int length = int(size);
        CObjectStream in(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
        const int result = loaded.Load(in);
        // EndLoad stands first in the condition so that it runs for every input, also when Load
        // has already failed.
        if (in.EndLoad() == 1 && result == 1) {
            ++good;
            EXPECT_LE(loaded.State().missions.GetCount(), kMaxMissions);
        }
    });
    // Without this the test would pass even if every input were refused, since the bound is
    // checked only after a good load.
    EXPECT_GT(good, 0);
}

} // namespace
