// Damaged saved mission objects: a mission written by its own Save (goals, briefings, timers,
// rectangle and its script instance with the module) is mutated and read back. Each load ends
// good or is refused; nothing crashes, reads out of bounds or leaks (the sanitizers), and a good
// load gives a mission object whose lists can be walked.
#include "tests/players/mission/mission_fixture.h"

#include "support/fuzz.h"

namespace {

using namespace missiontest;

TEST_F(MissionTest, DamagedSavedMissionsLoadOrAreRefused)
{
    std::vector<testsupport::Bytes> seeds;
    for (int goals : {0, 4}) {
        auto* mission = new CMissionScript(nullptr, goals ? CreateScriptInstance(Module(), nullptr) : nullptr);
        for (int i = 0; i < goals; ++i) {
            mission->Goals().Add(SMissionGoal{CRefWString(u"goal"), i % 3, i & 1});
            mission->Briefings().Add(CRefWString(u"brief"));
        }
        mission->SetGameRect(1, 2, 30, 40);
        mission->SetTimerPeriod(7, 5);
        seeds.push_back(WriteObject(mission));
        mission->Release();
    }

    int good = 0;
    testsupport::FuzzReader(seeds, 1500, [&](const uint8_t* data, size_t size) {
        bool loadedWhole = false;
        CRefPersistent* object = ReadObject(data, size, &loadedWhole);
        if (auto* mission = dynamic_cast<CMissionScript*>(object); mission != nullptr && loadedWhole) {
            ++good;
            size_t characters = 0;
            for (const SMissionGoal& goal : mission->Goals())
                characters += size_t(goal.text.GetLength());
            for (const CRefWString& text : mission->Briefings())
                characters += size_t(text.GetLength());
            EXPECT_LE(characters, size);
        }
        if (object != nullptr)
            object->Release();
    });
    EXPECT_GT(good, 0);
}

} // namespace
