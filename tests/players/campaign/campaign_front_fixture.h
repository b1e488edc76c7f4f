#pragma once
// A game with worlds, players and two races for the campaign and global built-ins, with recording
// views, screens and sounds and an interface service that counts the controllers it made.
#include "tests/players/players_fixture.h"

#include <string>
#include <vector>

#include "objects/parameters/parameter_database.h"
#include "objects/parameters/parameter_files.h"
#include "players/profiles/profiles.h"
#include "players/campaign/campaign_front.h"
#include "players/race_table.h"
#include "script/builtins/native_table.h"
#include "tests/script/script_test_fakes.h"

namespace campaign_front_test {

using namespace playertest;

using Log = std::vector<std::string>;

class CRecordingViews : public ICampaignViews {
public:
    int CurrentView() override { return current; }
    // View -1 stands for the current view, which exists while current is 0 or more. Other numbers
    // must lie in 0 to views - 1, so with three views 2 exists and 3 does not.
    bool ViewExists(int view) override { return view == -1 ? current >= 0 : view >= 0 && view < views; }
    bool ShowWorldInView(int slot, int view) override
    {
        log.push_back("show " + std::to_string(slot) + " in " + std::to_string(view));
        // The call is logged even when showAllowed makes it answer false, so a test can see a
        // refused attempt.
        return showAllowed;
    }
    void SetCurrentViewCameraMode(bool free) override { log.push_back(free ? "mode free" : "mode locked"); }
    void SnapCamera(int view) override { log.push_back("snap " + std::to_string(view)); }
    void SetCamera(int view, float x, float y, float distance, float alpha, float viewAngle) override
    {
        log.push_back("set " + std::to_string(view));
        // Holds only the latest camera, in the order x, y, distance, alpha, viewAngle. SetCamera
        // and MoveCamera both overwrite it, and the log line carries just the view and the steps.
        last = {x, y, distance, alpha, viewAngle};
    }
    void MoveCamera(int view, int steps, float x, float y, float distance, float alpha, float viewAngle,
                    bool turnPositive) override
    {
        log.push_back("move " + std::to_string(view) + " over " + std::to_string(steps) +
                      (turnPositive ? " turning up" : " turning down"));
        last = {x, y, distance, alpha, viewAngle};
    }
    void SaveCamera(int view) override { log.push_back("save " + std::to_string(view)); }
    void RestoreCamera(int view) override { log.push_back("restore " + std::to_string(view)); }
    // Changes only the given bits and writes no log line: flags 6 with bits 2 switched off leaves
    // 4.
    void SetInterfaceFlags(uint32_t bits, bool on) override { flags = on ? flags | bits : flags & ~bits; }
    void LayoutInterface() override { log.push_back("layout"); }

    int current = 0;
    int views = 3;
    bool showAllowed = true;
    uint32_t flags = 0;
    std::vector<float> last;
    Log log;
};

class CRecordingScreens : public ICampaignScreens {
public:
    void ShowMessage(const CRefWString& text) override
    {
        // Each wide character is cut to one char, so only plain ASCII texts can be compared
        // reliably.
        log.push_back("message " + std::string(text.View().begin(), text.View().end()));
    }
    void SelectTab(int index) override { log.push_back("tab " + std::to_string(index)); }
    void ShowVideo(const char* name, const char* text, int value) override
    {
        log.push_back(std::string("video ") + name + "/" + text + "/" + std::to_string(value));
    }
    void RequestLeaveGame() override { log.push_back("leave"); }
    Log log;
};

class CRecordingSounds : public ICampaignSounds {
public:
    void PlayMusic(const char* file) override { log.push_back(std::string("music ") + file); }
    void PlaySample(const char* name, int soundClass) override
    {
        log.push_back(std::string("sample ") + name + " " + std::to_string(soundClass));
    }
    Log log;
};

// The controllers the interface service makes, counted while they live.
class CCountedInterface : public IGameInterface {
public:
    // The counter is held by reference and written again in the destructor, so it must outlive the
    // controller.
    explicit CCountedInterface(int& alive) : m_alive(alive) { ++m_alive; }
    ~CCountedInterface() override { --m_alive; }
    CWorldPlayer* ControlledWorldPlayer() override { return controlled; }
    void SetWorldPlayer(CWorldPlayer* worldPlayer) override { controlled = worldPlayer; }
    CWorldPlayer* controlled = nullptr;

private:
    int& m_alive;
};

class CCountingInterfaceServices : public IInterfaceServices {
public:
    // The caller receives an owning raw pointer; alive falls again only when that controller is
    // deleted.
    IGameInterface* CreateInterface() override { return new CCountedInterface(alive); }
    int alive = 0;
};

inline SParameterRecord RaceRecord(const char* key)
{
    SParameterRecord record;
    record.name = std::string("Race") + key;
    record.values.resize(45);
    record.values[0].kind = 1;
    record.values[0].text = key;
    // Fills fourteen pairs of values: link 0 uses slots 12 and 13, link 13 uses 38 and 39, which
    // stays inside the 45 slots made above.
    for (int link = 0; link < 14; ++link)
        record.values[size_t(12 + 2 * link)].kind = 1, record.values[size_t(13 + 2 * link)].number = -1;
    return record;
}

class CampaignFrontTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        ProgramContext().Bind<ICampaignViews>(&views);
        ProgramContext().Bind<ICampaignScreens>(&screens);
        ProgramContext().Bind<ICampaignSounds>(&sounds);
        GameServices().interface = &interfaces;
        GameRecord().state = eGameCampaign;
        // Races 0 and 2; race 1 is a gap in the table.
        for (int race : {0, 2}) {
            SParameterTable table;
            table.race = race;
            table.category = 10;
            table.records.push_back(RaceRecord(race == 0 ? "Kor" : "Vel"));
            database.GetTables().push_back(table);
        }
        // Built once, after both tables are in the database, because the race table is filled from
        // what the database holds at this moment.
        RaceTable().Build(database);
    }
    void TearDown() override
    {
        // Deletes the controller while its counter in interfaces still exists.
        DeleteGameInterface();
        RaceTable().Clear();
        // SetParameterFiles in the front end loads into the program's database, and the profile
        // built-ins change the current profile.
        ParameterDatabase().Clear();
        CurrentProfile() = SPlayerProfile();
        ProgramContext().Bind<ICampaignViews>(nullptr);
        ProgramContext().Bind<ICampaignScreens>(nullptr);
        ProgramContext().Bind<ICampaignSounds>(nullptr);
        PlayersTest::TearDown();
    }

    // Returns just the result word; whether the call ended the script is dropped here.
    uint32_t Call(int index, std::vector<uint32_t> words) { return CallFromHost(index, std::move(words), &memory).result; }
    uint32_t Str(const char* text) { return memory.StoreText(text); }

    CRecordingViews views;
    CRecordingScreens screens;
    CRecordingSounds sounds;
    CCountingInterfaceServices interfaces;
    CFakeGuestMemory memory;
    // Separate from the program's ParameterDatabase(), which TearDown clears; this one goes away
    // with the fixture.
    CParameterDatabase database;
};

} // namespace campaign_front_test
