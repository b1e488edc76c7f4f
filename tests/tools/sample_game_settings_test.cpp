// The game settings screen over the sample data, driven through its procedure as the front end
// hands it the player's choices: what it lists (levels with more than one start, the computer
// players, the game types), the level facts it shows, the rules of the player-type combos, option
// pairs that keep the rows of a game type whose rows are spread, and a game of computer players
// alone started from the screen, twice with one seed, which gives the same commands twice.
#include "ai/ai_command_log.h"
#include "ai/ai_services.h"
#include "app/torvane/program_active_world.h"
#include "core/io/files/file_system.h"
#include "core/text/translate_callback.h"
#include "core/text/translation.h"
#include "players/mission/world_mission.h"
#include "players/player.h"
#include "players/profiles/profiles.h"
#include "screens/game_settings/game_settings_screen.h"
#include "script/script_instance.h"
#include "tests/interface/interface_fakes.h"
#include "tests/interface/layout/layout_fixture.h"
#include "tests/tools/sample_game_fixture.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_record.h"
#include "world/game/game_session.h"
#include "world/game/game_state.h"
#include "world/game/game_step.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sample_game_settings_test {
namespace {

constexpr uint32_t kCommand = 0;

class SampleGameSettingsTest : public sampletest::SampleGameTest {
protected:
    void MountMore() override
    {
        // The game type with spread option rows, where the screen looks for game types.
        FileSystem().RegisterPath((std::string(TORVANE_BUILD_DIR) + "/tests/gametypes").c_str(),
                                  "Scripts\\GameTypes\\Single\\SpreadOptions.qso");
    }
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
    }
    void BindMore() override
    {
        SampleGameTest::BindMore();
        BindMissionScripts(true);
        BindComputerPlayers(true);
        ProgramContext().Bind<CGuestHandles>(&scripts.Handles());
        for (const int32_t record : {0, 2, 3, kCheckBoxSkin})
            layouttest::AddSkin(ui.toolkit, record, 0, 0, 0, 1, 1);
        // The texts as the player reads them.
        previousTranslate = ProgramContext().Bind<ITranslator>(nullptr);
        ASSERT_EQ(LoadLanguageFiles(), 1);
        ui.state.mode = kInterfaceModeFrontEnd;
        ui.state.screenWidth = 640;
        ui.state.screenHeight = 480;
        CurrentProfile().name = CRefWString(u"Mara");
    }
    void TearDown() override
    {
        CloseScreen();
        SetAICommandLog(nullptr);
        CurrentProfile().name = CRefWString();
        ProgramContext().Bind<ITranslator>(previousTranslate);
        Translations().Clear();
        SampleGameTest::TearDown();
        ProgramContext().Bind<CGuestHandles>(nullptr);
        BindComputerPlayers(false);
        BindMissionScripts(false);
    }

    // The screen as the front end opens it (its init builds it and selects the first level).
    CDialog* OpenScreen()
    {
        screen = TRefPtr<CDialog>::Adopt(new CDialog);
        if (screen->CreateFromResource("Dialog0003", nullptr) == 0 || screen->Open(GameSettingsScreenProc, 0, 1, 0) != 1)
            return nullptr;
        return screen.Get();
    }
    void CloseScreen()
    {
        if (screen && screen->IsAlive())
            screen->EndDialog(1);
        screen = TRefPtr<CDialog>();
    }

    CComboBox* Combo(int32_t id) { return dynamic_cast<CComboBox*>(screen->GetItem(id)); }
    int32_t Selection(int32_t id)
    {
        CComboBox* combo = Combo(id);
        return combo != nullptr && combo->GetList() != nullptr ? combo->GetList()->GetCurSel() : -1;
    }
    // The player picks an entry of a combo box.
    void Choose(int32_t id, int32_t entry)
    {
        ASSERT_NE(Combo(id), nullptr) << id;
        Combo(id)->SetCurSel(entry);
        GameSettingsScreenProc(screen.Get(), kMessageComboChange, id, 0);
    }
    void ChooseLevel(const char16_t* name)
    {
        const auto& levels = GameSettingsScreen().Levels();
        int32_t index = -1;
        for (size_t i = 0; i < levels.size(); ++i)
            if (std::u16string(levels[i].name.View()) == name)
                index = int32_t(i);
        ASSERT_GE(index, 0) << "the level is listed";
        auto* list = dynamic_cast<CListBox*>(screen->GetItem(GameSettingsItem::Levels));
        ASSERT_NE(list, nullptr);
        list->SetCurSel(index);
        GameSettingsScreenProc(screen.Get(), kMessageListSelection, GameSettingsItem::Levels, 0);
    }
    std::u16string Text(int32_t id)
    {
        CRefWString text;
        screen->GetItemText(id, &text);
        return std::u16string(text.View());
    }
    bool Shown(int32_t id)
    {
        auto* control = dynamic_cast<CControl*>(screen->GetItem(id));
        return control != nullptr && (control->GetStateBits() & kControlHidden) == 0;
    }
    // A combo box that the player can open (its list is enabled).
    bool Enabled(int32_t id)
    {
        CComboBox* combo = Combo(id);
        return combo != nullptr && combo->GetList() != nullptr && (combo->GetList()->GetStateBits() & kControlDisabled) == 0;
    }

    SInterfaceScope ui;
    ITranslator* previousTranslate = nullptr;
    CProgramActiveWorld activeWorld;
    TRefPtr<CDialog> screen;
};

TEST_F(SampleGameSettingsTest, TheScreenListsWhatCanBePlayedAndShowsTheLevel)
{
    ASSERT_NE(OpenScreen(), nullptr);
    CGameSettingsScreen& s = GameSettingsScreen();
    std::vector<std::u16string> levels;
    for (const SLevelListEntry& level : s.Levels())
        levels.emplace_back(level.name.View());
    // Sorted by name; the mission world of one start is not a skirmish level.
    EXPECT_EQ(levels, (std::vector<std::u16string>{u"First", u"Ridge"}));
    // None first, the computer players, the profile's player last.
    ASSERT_GE(s.PlayerTypeNames().size(), 3u);
    EXPECT_EQ(std::u16string(s.PlayerTypeNames().back().View()), u"Mara");
    EXPECT_EQ(s.HumanKind(), int32_t(s.PlayerTypeNames().size()) - 1);
    // The official sample game type by its title, the test's own marked as the player's own.
    std::vector<std::u16string> types;
    for (const CRefWString& text : s.GameTypeTexts())
        types.emplace_back(text.View());
    EXPECT_EQ(types, (std::vector<std::u16string>{u"Skirmish", u"Game type (own)"}));

    // The first level is selected: the human in row 0, the first computer player in row 1.
    EXPECT_EQ(s.RowKinds()[0], s.HumanKind());
    EXPECT_EQ(s.RowKinds()[1], 1);
    EXPECT_EQ(s.RowKinds()[2], -1) << "beyond the level's starts";
    EXPECT_FALSE(Shown(GameSettingsItem::FirstPlayer + 2));

    ChooseLevel(u"Ridge");
    EXPECT_EQ(Text(GameSettingsItem::Size), u"Small") << "96 tiles wide";
    // Its fields' resources at 8 units a step and 250 money a step.
    EXPECT_EQ(Text(GameSettingsItem::Resources), u"737500");
}

TEST_F(SampleGameSettingsTest, ThePlayerTypesFollowTheirRules)
{
    ASSERT_NE(OpenScreen(), nullptr);
    CGameSettingsScreen& s = GameSettingsScreen();
    const int32_t human = s.HumanKind();
    const int32_t player0 = GameSettingsItem::FirstPlayer, player1 = GameSettingsItem::FirstPlayer + 1;
    struct SStep {
        const char* what;
        int32_t combo, entry;
        int32_t row0, row1;
    } steps[] = {
        {"None for the only computer player is refused", player1, 0, human, 1},
        {"the human moves to row 1; row 0 takes row 1's computer player", player1, human, 1, human},
        {"the human's row may be a computer player too", player1, 1, 1, 1},
        {"with two computer players one may be None", player0, 0, 0, 1},
        {"the last computer player stays", player1, 0, 0, 1},
        {"the human comes back; the row it leaves keeps nothing", player0, human, human, 1},
    };
    for (const SStep& step : steps) {
        Choose(step.combo, step.entry);
        EXPECT_EQ(s.RowKinds()[0], step.row0) << step.what;
        EXPECT_EQ(s.RowKinds()[1], step.row1) << step.what;
        EXPECT_EQ(Selection(player0), step.row0) << step.what << ": the combo shows the kind";
        EXPECT_EQ(Selection(player1), step.row1) << step.what;
    }
}

TEST_F(SampleGameSettingsTest, AnOptionPairSendsItsChoiceToTheRowItShows)
{
    ASSERT_NE(OpenScreen(), nullptr);
    CGameSettingsScreen& s = GameSettingsScreen();
    int32_t spread = -1;
    for (size_t i = 0; i < s.GameTypes().size(); ++i)
        if (std::string(s.GameTypes()[i].file.GetText()).find("SpreadOptions") != std::string::npos)
            spread = int32_t(i);
    ASSERT_GE(spread, 0);
    Choose(GameSettingsItem::GameType, spread);
    // Rows 4 and 6 in the first two pairs; the other pairs hidden.
    EXPECT_EQ(s.PairRow(0), 4);
    EXPECT_EQ(s.PairRow(1), 6);
    EXPECT_EQ(s.PairRow(2), -1);
    EXPECT_TRUE(Shown(GameSettingsItem::FirstOption + 1));
    EXPECT_FALSE(Shown(GameSettingsItem::FirstOption + 2));
    EXPECT_EQ(Selection(GameSettingsItem::FirstOption + 1), 1) << "row 6's value from the set-up";

    // The second pair's choice reaches row 6, not the missing row 5: the race rule follows it
    // (event 9 answers row 6's value; 0 fixes the races to the level's).
    Choose(GameSettingsItem::FirstOption + 1, 0);
    CScriptInstance& game = *s.GameTypeInstance();
    EXPECT_EQ(game.GetVariableWord(3), 0u) << "row 6's variable";
    EXPECT_EQ(game.GetVariableWord(5), 2u) << "row 6's command ran at set-up and for the choice";
    EXPECT_EQ(game.GetVariableWord(4), 1u) << "row 4's command ran at set-up only";
    EXPECT_FALSE(Enabled(GameSettingsItem::FirstRace));
    Choose(GameSettingsItem::FirstOption + 1, 2);
    EXPECT_EQ(game.GetVariableWord(3), 2u);
    EXPECT_TRUE(Enabled(GameSettingsItem::FirstRace));
    EXPECT_EQ(Selection(GameSettingsItem::FirstOption + 1), 2);
}

TEST_F(SampleGameSettingsTest, AGameOfComputerPlayersAloneStartsFromTheScreenAndRepeatsWithItsSeed)
{
    constexpr int kTicks = 3000;
    std::vector<SAICommandRecord> runs[2];
    for (std::vector<SAICommandRecord>& records : runs) {
        // Each game in a game session of its own, as a new game of the program has.
        CGameSession session;
        CGameSessionScope current(session);
        ShutdownWorld();
        InitWorld();
        EnterGameState(eGameFrontEnd);
        ASSERT_NE(OpenScreen(), nullptr);
        CGameSettingsScreen& s = GameSettingsScreen();
        ChooseLevel(u"Ridge");
        // Both starts computer players, races at random, start positions swapped at random.
        Choose(GameSettingsItem::FirstPlayer, 1);
        ASSERT_EQ(s.RowKinds()[0], 1);
        ASSERT_EQ(s.RowKinds()[1], 1);
        auto* random = dynamic_cast<CButton*>(screen->GetItem(GameSettingsItem::RandomPositions));
        ASSERT_NE(random, nullptr);
        random->SetChecked(1);
        GameSettingsScreenProc(screen.Get(), kCommand, GameSettingsItem::RandomPositions, 0);
        s.SetStartSeed(20261219);

        CAICommandLog log;
        SetAICommandLog(&log);
        GameSettingsScreenProc(screen.Get(), kCommand, GameSettingsItem::Start, 0);
        screen = TRefPtr<CDialog>();
        ASSERT_NE(GameRecord().state, eGameFrontEnd) << "the game started";
        for (int p = 0; p < 2; ++p) {
            ASSERT_NE(GetPlayerSlot(p), nullptr) << p;
            EXPECT_EQ(GetPlayerSlot(p)->playerType, CPlayer::kComputerPlayerType) << p;
        }
        for (int t = 0; t < kTicks; ++t)
            GameStep(0);
        SetAICommandLog(nullptr);
        records = log.Records();
        ShutdownWorld();
        ASSERT_FALSE(records.empty()) << "the computer players gave orders";
    }
    InitWorld();
    for (size_t i = 0; i < std::min(runs[0].size(), runs[1].size()); ++i)
        ASSERT_EQ(runs[0][i], runs[1][i]) << i << ": " << FormatAICommandRecord(runs[0][i]) << " / "
                                          << FormatAICommandRecord(runs[1][i]);
    EXPECT_EQ(runs[0].size(), runs[1].size());
}

} // namespace
} // namespace sample_game_settings_test
