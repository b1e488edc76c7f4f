#pragma once
// The game settings screen of the front end (screen code 3, resource "DIALOG0003"): the player
// sets up a skirmish against computer players. A game type (a compiled game-type script with up
// to six option rows), a level, the player type and race of every used start of the level, and
// random start positions. Start fills the game-setup slot table and, when the screen has ended,
// the game starts with it.
//
// Player kinds are positions in the player-type list: 0 none, 1..n a computer-player script,
// n + 1 the human player (the profile's name). Every used start may be a computer player, the
// human's row too: a game of computer players alone starts from the screen, its first used
// start then being the local player's (whose view the interface shows).
//
// Each shown option pair (caption and combo box) keeps the option row it shows: a change in a
// pair goes to that row of the game-type script, however the script's rows are spread.
//
// Start's random choices (swapped start positions, random races) come from a generator of the
// screen seeded from the clock when no seed was given.

#include "core/app/program_context.h"
#include "core/text/ref_string.h"
#include "screens/game_settings/skirmish_lists.h"
#include "ui/dialog.h"
#include "world/missions/missions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class CComboBox;
class CScriptInstance;
class CScriptModule;

namespace GameSettingsItem {
constexpr int32_t GameType = 1316;
constexpr int32_t Levels = 1297;
constexpr int32_t Surface = 1157;
constexpr int32_t Size = 1341;
constexpr int32_t Resources = 1158;
constexpr int32_t FirstOptionCaption = 1357;
constexpr int32_t FirstOption = 1118;
constexpr int32_t FirstPlayer = 1325;
constexpr int32_t FirstRace = 1342;
constexpr int32_t RandomPositions = 1363;
constexpr int32_t Start = 26;
} // namespace GameSettingsItem

constexpr int kOptionPairs = 6;
constexpr int kFirstOptionRow = 4;
constexpr int kSettingsRows = 15;

// One entry of the race combo boxes.
struct SRaceChoice {
    enum EKind { eRandom, eRace, eAnyBut } kind = eRace;
    int32_t race = 0;
};

// What starts the game the screen set up, bound in the program's context. Unbound, the game flow's
// StartSetupGame starts it; the program binds its own, which also places the camera, and a test
// may bind one that records the table.
class IGameSettingsStart {
public:
    virtual ~IGameSettingsStart() = default;
    // Starts the game of the filled slot table: 1 when it started (StartSetupGame's result).
    virtual int StartGame(const CMissionSlots& setup);
};

class CGameSettingsScreen {
public:
    CGameSettingsScreen();
    ~CGameSettingsScreen();
    CGameSettingsScreen(const CGameSettingsScreen&) = delete;
    CGameSettingsScreen& operator=(const CGameSettingsScreen&) = delete;

    // The steps of the screen's procedure on its dialog.
    bool Build(CDialog* dialog);
    void ShowLevelInfo(CDialog* dialog, int32_t level);
    void OnLevelSelected(CDialog* dialog, int32_t level);
    void OnGameTypeSelected(CDialog* dialog, int32_t index);
    void OnGameOptionSelected(CDialog* dialog, int32_t pair, int32_t value);
    void OnPlayerTypeSelected(CDialog* dialog, int32_t row, int32_t selection);
    void OnRandomPositionsChanged(CDialog* dialog);
    // Fills the slot table for the selected level; false when no valid level is selected (no
    // script is set then, and no game starts).
    bool ApplyGameSettings(CDialog* dialog, const CRefWString& playerName);
    // The screen ended with a result: the game starts with the slot table when Start filled it;
    // after Start without a game (no valid level, or the level did not load) the main menu comes
    // back. 1 when a game started.
    int OnEnded(int32_t result);
    // Back to the main menu: the game type goes.
    void ReleaseGameType();

    // Seeds Start's generator (clock milliseconds otherwise).
    void SetStartSeed(uint32_t seed) { m_seed = seed; }

    // What the screen holds.
    const std::vector<SLevelListEntry>& Levels() const { return m_levels; }
    const std::vector<CRefWString>& PlayerTypeNames() const { return m_playerTypeNames; }
    int32_t ComputerTypeCount() const { return int32_t(m_computerTypes.size()); }
    int32_t HumanKind() const { return ComputerTypeCount() + 1; }
    const std::array<int32_t, kSettingsRows>& RowKinds() const { return m_rowKinds; }
    const std::vector<SRaceChoice>& RaceChoices() const { return m_raceChoices; }
    const std::vector<SScriptChoice>& GameTypes() const { return m_gameTypes; }
    const std::vector<CRefWString>& GameTypeTexts() const { return m_gameTypeTexts; }
    // The option row a shown pair stands for, -1 for a hidden pair.
    int32_t PairRow(int32_t pair) const { return pair >= 0 && pair < kOptionPairs ? m_pairRows[size_t(pair)] : -1; }
    CScriptInstance* GameTypeInstance() const { return m_instance; }
    const CMissionSlots& Slots() const { return m_slots; }
    bool HasSlotScript() const { return m_slotsFilled; }
    CLevelInfoCache& LevelCache() { return m_cache; }

private:
    int32_t SelectedLevel(CDialog* dialog) const;
    const CLevelInfo* LevelInfo(int32_t level);
    void LoadGameType(int32_t index);
    void ShowOptionRows(CDialog* dialog);
    void ReselectOptions(CDialog* dialog);
    void ApplyRaceRule(CDialog* dialog);
    int32_t Event9(bool randomChecked) const;
    bool RandomChecked(CDialog* dialog) const;
    void SetRowKind(CDialog* dialog, int32_t row, int32_t kind);
    void ShowRaceCombo(CDialog* dialog, int32_t row, bool show);
    uint32_t NextRandom();
    int32_t PickRace(int32_t choice);

    CLevelInfoCache m_cache;
    std::vector<SLevelListEntry> m_levels;
    std::vector<SKey16> m_officialTypes;
    std::vector<SScriptChoice> m_gameTypes;
    std::vector<CRefWString> m_gameTypeTexts;
    std::vector<SScriptChoice> m_computerTypes;
    std::vector<CRefWString> m_playerTypeNames;
    std::vector<SRaceChoice> m_raceChoices;
    std::vector<int32_t> m_playableRaces;
    std::array<int32_t, kSettingsRows> m_rowKinds{};
    std::array<int32_t, kOptionPairs> m_pairRows{};
    CScriptModule* m_module = nullptr;     // counted
    CScriptInstance* m_instance = nullptr; // owned until handed to the slot table
    std::vector<CScriptModule*> m_slotModules; // counted: the computer players' scripts of Start
    CMissionSlots m_slots;
    bool m_slotsFilled = false;
    bool m_updating = false;
    std::optional<uint32_t> m_seed;
    uint32_t m_random = 0;
};

// The program's screen (its state lives as long as the program).
CGameSettingsScreen& GameSettingsScreen();

int32_t GameSettingsScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
