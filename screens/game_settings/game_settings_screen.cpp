/*
 * Runs the dialog in which a player sets up a game, and turns the choices into the slot table that
 * the game starts from. The init message has Build fill the lists and then selects the first
 * level; later messages update row kinds, script options and race boxes. Start makes
 * ApplyGameSettings fill m_slots before the dialog ends, and the ended message leads to OnEnded,
 * which passes the table and the game type's script instance to the start service and frees the
 * rest. The state lives in one static screen object, so each opening has to reset what the last
 * one left.
 */
#include "screens/game_settings/game_settings_screen.h"

#include "core/text/format.h"
#include "core/text/resource_path.h"
#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "interface/front_end/front_end.h"
#include "interface/interface_state.h"
#include "platform/cpu/clock.h"
#include "players/profiles/profiles.h"
#include "players/race_table.h"
#include "script/modules/script_module.h"
#include "script/script_instance.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "world/game/game_record.h"
#include "world/missions/missions.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kMessageCommand = 0;
constexpr uint32_t kMessageInit = 1;
constexpr uint32_t kMessageEnded = 2;
constexpr uint32_t kStringAIPlayers = 6150;  // "AIPlayers\*.qso" in "Scripts"
constexpr uint32_t kStringGameTypes = 6148;  // "GameTypes\Single\%s.qso" in "Scripts"
constexpr uint32_t kStringGameTypeIds = 5126; // "gamescripts.txt" in "Parameters"
constexpr int64_t kGameTypeHeaderValue = 16;
// Sent once to each new game-type instance, before its option rows are read. Option choices use
// the row number itself as the command.
constexpr int32_t kSetUpCommand = 2;
// Asked with the state of the random-positions box. An answer of 0 means that the level's own slot
// races apply and the race boxes are locked.
constexpr int32_t kRaceEvent = 9;
// Asked with the answer of event 9; it decides whether SetScript gets 0 or 15 as its third
// argument.
constexpr int32_t kResourceEvent = 8;
constexpr int32_t kLevelCacheBuckets = 113;
constexpr int kCampaignSlots = 16;
// Game-setup kinds of the slot table.
constexpr int kSlotEmpty = 17;
// These slot kinds are not the row kinds of the screen: a row kind is an index into the
// player-type combo, and ApplyGameSettings translates one into the other.
constexpr int kSlotComputer = 16;
constexpr int kSlotHuman = 0;

// The cast gives null when the item is another type of control, so callers test the result before
// they use it.
CComboBox* Combo(CDialog* d, int32_t id) { return dynamic_cast<CComboBox*>(d->GetItem(id)); }
CControl* Control(CDialog* d, int32_t id) { return dynamic_cast<CControl*>(d->GetItem(id)); }

void Show(CDialog* d, int32_t id, bool show)
{
    if (CControl* c = Control(d, id))
        c->ShowControl(show ? 1 : 0);
}

// Gives -1 when there is no combo or list. PickRace accepts that value and falls back to the first
// playable race.
int32_t ComboSelection(CDialog* d, int32_t id)
{
    CComboBox* combo = Combo(d, id);
    return combo != nullptr && combo->GetList() != nullptr ? combo->GetList()->GetCurSel() : -1;
}

void Fill(CComboBox* combo, const std::vector<CRefWString>& texts)
{
    if (combo == nullptr || combo->GetList() == nullptr)
        return;
    // Texts are appended in order to an emptied list, so a combo index equals the index in the
    // source vector. Race choices, row kinds, game types and option values all depend on this.
    combo->GetList()->ResetContent();
    for (const CRefWString& text : texts)
        combo->GetList()->InsertString(combo->GetList()->GetCount(), text);
}

int32_t SlotRace(const CLevelInfo& info, int slot)
{
    return int32_t((info.slots[slot].slotFlags & CLevelInfo::kRaceMask) >> CLevelInfo::kRaceShift);
}

bool SlotUsed(const CLevelInfo& info, int slot) { return (info.slots[slot].slotFlags & CLevelInfo::kSlotUsed) != 0; }

// OnEnded starts the game through the slot below; this default object passes the table on to
// StartSetupGame.
IGameSettingsStart g_plainStart;
const TServiceSlot<IGameSettingsStart> g_startSlot{"IGameSettingsStart", &g_plainStart,
                                                   TServiceSlot<IGameSettingsStart>::Default::IsTheService};

} // namespace

int IGameSettingsStart::StartGame(const CMissionSlots& setup) { return StartSetupGame(setup); }

CGameSettingsScreen::CGameSettingsScreen()
{
    // In m_rowKinds -1 marks a row without a start in the level; in m_pairRows it marks a pair
    // without an option row.
    m_rowKinds.fill(-1);
    m_pairRows.fill(-1);
}

CGameSettingsScreen::~CGameSettingsScreen() { ReleaseGameType(); }

CGameSettingsScreen& GameSettingsScreen()
{
    // Created at the first call and kept until the program ends, so the object outlives each
    // dialog that uses it.
    static CGameSettingsScreen screen;
    return screen;
}

void CGameSettingsScreen::ReleaseGameType()
{
    // The instance goes before the module it was created from. Both members become null, so
    // another call does not release the same module twice; the destructor, LoadGameType, OnEnded
    // and the procedure all come through here.
    DestroyScriptInstance(m_instance);
    m_instance = nullptr;
    if (m_module != nullptr)
        m_module->Release();
    m_module = nullptr;
}

// --- building -------------------------------------------------------------------------------

bool CGameSettingsScreen::Build(CDialog* dialog)
{
    m_updating = true;
    m_slots = CMissionSlots();
    m_slotsFilled = false;
    // 1. Player types: none, the computer players' scripts, the profile's player.
    CRefString pattern;
    FormatResourcePath(&pattern, kStringAIPlayers, "");
    m_computerTypes = ListScriptChoices(pattern.GetText(), -1);
    m_playerTypeNames.clear();
    // The order of these names defines the row kinds. With two computer scripts, 0 is none, 1 and
    // 2 are the scripts and 3 is the profile's player; a script's index in m_computerTypes is
    // therefore its kind minus 1.
    m_playerTypeNames.emplace_back(Translate("translateInterfacePlayerNone"));
    for (const SScriptChoice& type : m_computerTypes)
        m_playerTypeNames.push_back(type.name);
    m_playerTypeNames.push_back(CurrentProfile().name);
    // 2. Game types.
    m_officialTypes = LoadGameTypeGuids(kStringGameTypeIds);
    FormatResourcePath(&pattern, kStringGameTypes, "", "*");
    m_gameTypes = ListScriptChoices(pattern.GetText(), kGameTypeHeaderValue);
    m_gameTypeTexts.clear();
    for (const SScriptChoice& type : m_gameTypes) {
        const bool official = std::any_of(m_officialTypes.begin(), m_officialTypes.end(), [&](const SKey16& key) {
            return std::memcmp(key.bytes, type.key.bytes, 16) == 0;
        });
        // A game type whose 16-byte key is not in the official list is shown through the user
        // format. Every type adds exactly one text, so a combo index still finds its entry in
        // m_gameTypes.
        CRefWString text = type.name;
        if (!official)
            TranslateWithText(text, "translateUserGameTypeFormat", type.name.GetText());
        m_gameTypeTexts.push_back(text);
    }
    // 3. Races: Random with two or more playable races, every playable race, and with three or
    // more one any-race-but entry per race.
    m_playableRaces.clear();
    for (int32_t race = 0; race < RaceTable().GetCount(); ++race)
        if ((GetRaceMenuFlags(race) & RaceMenuFlag::Playable) != 0)
            m_playableRaces.push_back(race);
    // m_raceChoices and raceTexts grow in step, so a combo selection is an index into
    // m_raceChoices. One playable race gives 1 entry, two give 3 (Random and both races), and
    // three give 7 (Random, three races, three exclusions).
    m_raceChoices.clear();
    std::vector<CRefWString> raceTexts;
    const size_t p = m_playableRaces.size();
    if (p > 1) {
        m_raceChoices.push_back({SRaceChoice::eRandom, -1});
        raceTexts.emplace_back(Translate("translateChooseRaceRandom"));
    }
    for (int32_t race : m_playableRaces) {
        CRefWString name;
        m_raceChoices.push_back({SRaceChoice::eRace, race});
        raceTexts.push_back(GetRaceName(name, race));
    }
    // With only two races, excluding one would leave just the other, which already has its own
    // entry.
    if (p > 2)
        for (int32_t race : m_playableRaces) {
            CRefWString text(Translate("translateChooseRaceNo"));
            const char* key = RaceTable().GetKey(race);
            text += ToWideString(key != nullptr ? key : "");
            m_raceChoices.push_back({SRaceChoice::eAnyBut, race});
            raceTexts.push_back(text);
        }
    for (int32_t row = 0; row < kSettingsRows; ++row) {
        Fill(Combo(dialog, GameSettingsItem::FirstRace + row), raceTexts);
        Fill(Combo(dialog, GameSettingsItem::FirstPlayer + row), m_playerTypeNames);
    }
    // 4. The first game type's script and its option rows.
    if (CComboBox* types = Combo(dialog, GameSettingsItem::GameType)) {
        Fill(types, m_gameTypeTexts);
        if (!m_gameTypes.empty())
            types->SetCurSel(0);
    }
    for (int pair = 0; pair < kOptionPairs; ++pair) {
        Show(dialog, GameSettingsItem::FirstOptionCaption + pair, false);
        Show(dialog, GameSettingsItem::FirstOption + pair, false);
        m_pairRows[size_t(pair)] = -1;
    }
    // Index 0 matches the combo selection made above. With no game types the call only releases
    // the old script, and no option rows are shown.
    LoadGameType(0);
    ShowOptionRows(dialog);
    // 5. Levels.
    m_rowKinds.fill(-1);
    // The cache is emptied before the level listing uses it; LevelInfo later looks up the listed
    // keys in the same cache.
    m_cache.Reset(kLevelCacheBuckets);
    m_levels = ListSkirmishLevels(m_cache);
    if (auto* list = dynamic_cast<CListBox*>(dialog->GetItem(GameSettingsItem::Levels))) {
        list->ResetContent();
        for (const SLevelListEntry& level : m_levels)
            list->InsertString(list->GetCount(), level.name);
    }
    m_updating = false;
    // No computer player, no game type or no level: the screen cannot be played.
    return !m_computerTypes.empty() && !m_gameTypes.empty() && !m_levels.empty();
}

void CGameSettingsScreen::LoadGameType(int32_t index)
{
    // Releasing first means that a bad index or a failed load leaves module and instance null, not
    // the previous game type's. The other methods test for null.
    ReleaseGameType();
    if (index < 0 || size_t(index) >= m_gameTypes.size())
        return;
    FileKey key;
    std::memcpy(key.data(), m_gameTypes[size_t(index)].key.bytes, 16);
    m_module = LoadScriptModuleByKey(key);
    if (m_module == nullptr)
        return;
    m_instance = CreateScriptInstance(m_module, nullptr);
    if (m_instance != nullptr)
        CallScriptCommand(m_instance, kSetUpCommand);
}

void CGameSettingsScreen::ShowOptionRows(CDialog* dialog)
{
    // Option rows are packed into the pairs without gaps. If only the first and third rows have a
    // value, they take pairs 0 and 1, and m_pairRows records the first row and the first row plus
    // 2.
    m_pairRows.fill(-1);
    int pair = 0;
    for (int32_t row = kFirstOptionRow; row < kFirstOptionRow + kOptionPairs && m_module != nullptr && m_instance != nullptr;
         ++row) {
        if (!m_module->HasOptionRow(row))
            continue;
        const int32_t value = m_module->GetOptionValue(row, *m_instance);
        // A value of -1 means the row has nothing to show; it is skipped without using up a pair.
        if (value == -1)
            continue;
        // The pair remembers its row: a choice in it goes to this row.
        m_pairRows[size_t(pair)] = row;
        CRefWString caption;
        m_module->GetOptionCaption(row, &caption);
        dialog->SetItemTextString(GameSettingsItem::FirstOptionCaption + pair, caption);
        std::vector<CRefWString> texts;
        CRefWString text;
        // Values are numbered from 0, and the first one without a text ends the list. The combo
        // index is thus the option value, which SetCurSel below and OnGameOptionSelected depend
        // on.
        for (int32_t v = 0; m_module->GetOptionValueText(row, v, &text); ++v)
            texts.push_back(text);
        CComboBox* combo = Combo(dialog, GameSettingsItem::FirstOption + pair);
        Fill(combo, texts);
        if (combo != nullptr)
            combo->SetCurSel(value);
        // Sends the current value to the script with the same command as a choice by the player,
        // so the script acts on its initial options too.
        CallScriptCommand1(m_instance, row, uint32_t(value));
        Show(dialog, GameSettingsItem::FirstOptionCaption + pair, true);
        Show(dialog, GameSettingsItem::FirstOption + pair, true);
        ++pair;
    }
    for (; pair < kOptionPairs; ++pair) {
        Show(dialog, GameSettingsItem::FirstOptionCaption + pair, false);
        Show(dialog, GameSettingsItem::FirstOption + pair, false);
    }
}

void CGameSettingsScreen::ReselectOptions(CDialog* dialog)
{
    for (int pair = 0; pair < kOptionPairs; ++pair) {
        const int32_t row = m_pairRows[size_t(pair)];
        if (row < 0 || m_module == nullptr || m_instance == nullptr)
            continue;
        // The value is read back from the instance, not from the last choice, so a script that
        // changed or refused a value while handling a command shows its real state.
        if (CComboBox* combo = Combo(dialog, GameSettingsItem::FirstOption + pair))
            combo->SetCurSel(m_module->GetOptionValue(row, *m_instance));
    }
}

// --- events of the game type -----------------------------------------------------------------

int32_t CGameSettingsScreen::Event9(bool randomChecked) const
{
    // Without an instance the answer is 0, so the races count as fixed by the level.
    return m_instance != nullptr ? int32_t(CallScriptEvent2(m_instance, kRaceEvent, 0, randomChecked ? 1 : 0)) : 0;
}

bool CGameSettingsScreen::RandomChecked(CDialog* dialog) const
{
    auto* box = dynamic_cast<CButton*>(dialog->GetItem(GameSettingsItem::RandomPositions));
    return box != nullptr && box->IsChecked() != 0;
}

void CGameSettingsScreen::ApplyRaceRule(CDialog* dialog)
{
    const int32_t level = SelectedLevel(dialog);
    const CLevelInfo* info = level >= 0 ? LevelInfo(level) : nullptr;
    const bool fixed = Event9(RandomChecked(dialog)) == 0;
    // k counts rows while slot counts the level's slots, and unused slots take no row. A level
    // that uses slots 0, 2 and 5 fills rows 0, 1 and 2.
    int k = 0;
    for (int slot = 0; slot < kCampaignSlots && k < kSettingsRows; ++slot) {
        if (info != nullptr && !SlotUsed(*info, slot))
            continue;
        if (info == nullptr)
            break;
        CComboBox* race = Combo(dialog, GameSettingsItem::FirstRace + k);
        if (race != nullptr) {
            if (fixed) {
                // Only plain race entries are compared, since an exclusion entry carries the same
                // race number. If the level's race is not playable, nothing matches and the box
                // keeps its selection.
                const int32_t levelRace = SlotRace(*info, slot);
                for (size_t c = 0; c < m_raceChoices.size(); ++c)
                    if (m_raceChoices[c].kind == SRaceChoice::eRace && m_raceChoices[c].race == levelRace)
                        race->SetCurSel(int32_t(c));
            }
            race->Enable(fixed ? 0 : 1);
        }
        ++k;
    }
    // Rows beyond the level's starts, or all rows when no level is known, get the same lock so
    // that no box keeps an outdated state.
    for (; k < kSettingsRows; ++k)
        if (CComboBox* race = Combo(dialog, GameSettingsItem::FirstRace + k))
            race->Enable(fixed ? 0 : 1);
}

// --- levels --------------------------------------------------------------------------------

int32_t CGameSettingsScreen::SelectedLevel(CDialog* dialog) const
{
    auto* list = dynamic_cast<CListBox*>(dialog->GetItem(GameSettingsItem::Levels));
    const int32_t level = list != nullptr ? list->GetCurSel() : -1;
    // An index outside m_levels becomes -1, so callers need to test only for a negative value.
    return level >= 0 && size_t(level) < m_levels.size() ? level : -1;
}

const CLevelInfo* CGameSettingsScreen::LevelInfo(int32_t level)
{
    return level >= 0 && size_t(level) < m_levels.size() ? m_cache.Get(m_levels[size_t(level)].key) : nullptr;
}

void CGameSettingsScreen::ShowRaceCombo(CDialog* dialog, int32_t row, bool show)
{
    Show(dialog, GameSettingsItem::FirstRace + row, show);
}

void CGameSettingsScreen::SetRowKind(CDialog* dialog, int32_t row, int32_t kind)
{
    // The stored kind and the combo have to change together: later choices and the final slot
    // table are worked out from m_rowKinds, not from the combo.
    m_rowKinds[size_t(row)] = kind;
    if (CComboBox* combo = Combo(dialog, GameSettingsItem::FirstPlayer + row))
        combo->SetCurSel(kind);
}

void CGameSettingsScreen::ShowLevelInfo(CDialog* dialog, int32_t level)
{
    const CLevelInfo* info = LevelInfo(level);
    if (info == nullptr)
        return;
    m_updating = true;
    dialog->SetItemTextString(GameSettingsItem::Surface, CRefWString(Translate(info->terrainName.c_str())));
    // Each bound is the first width of the next size: 96 is small, 97 medium, 161 large and 193
    // extra large.
    const char* size = info->width < 97    ? "translateEditorNewSmall"
                       : info->width < 161 ? "translateEditorNewMedium"
                       : info->width < 193 ? "translateEditorNewLarge"
                                           : "translateEditorNewExtraLarge";
    dialog->SetItemText(GameSettingsItem::Size, Translate(size));
    const int32_t* tuning = GameTuningValues();
    // A tuning value of zero or less is replaced, which also keeps the division below from
    // dividing by zero.
    const int32_t unit = tuning[TuningValue::ResourceUnitsPerStep] > 0 ? tuning[TuningValue::ResourceUnitsPerStep] : 8;
    const int32_t money = tuning[TuningValue::MoneyPerStep] > 0 ? tuning[TuningValue::MoneyPerStep] : 250;
    // Rounds up to whole steps: with 100 resources, unit 8 and money 250, (100 + 7) / 8 gives 13
    // steps and the text 3250. A negative total counts as 0; the 64-bit product is capped before
    // it is narrowed.
    const int64_t steps = (int64_t(std::max(info->totalResources, 0)) + unit - 1) / unit;
    CRefWString resources;
    resources.Format(u"%i", int32_t(std::min<int64_t>(steps * money, INT32_MAX)));
    dialog->SetItemTextString(GameSettingsItem::Resources, resources);
    const int used = info->CountUsedSlots();
    for (int32_t row = 0; row < kSettingsRows; ++row) {
        // Rows with a start begin as none (0) and the others become -1. The -1 rows are all at the
        // end, and the random-position code takes the first one as the end of the list. Race boxes
        // stay hidden until a row gets a player.
        const bool shown = row < used;
        if (CComboBox* race = Combo(dialog, GameSettingsItem::FirstRace + row))
            race->SetCurSel(0);
        Show(dialog, GameSettingsItem::FirstPlayer + row, shown);
        ShowRaceCombo(dialog, row, false);
        SetRowKind(dialog, row, shown ? 0 : -1);
    }
    m_updating = false;
    // Comes after the loop, which sets every race box to its first entry; run earlier, the level's
    // fixed races would be overwritten.
    ApplyRaceRule(dialog);
}

void CGameSettingsScreen::OnLevelSelected(CDialog* dialog, int32_t level)
{
    // Resets every row, so the default players have to be set after it.
    ShowLevelInfo(dialog, level);
    const CLevelInfo* info = LevelInfo(level);
    if (info == nullptr)
        return;
    // When positions are random and races belong to the level, a row's race depends on the start
    // it draws, so there is nothing to show before the game starts.
    const bool hideRaces = RandomChecked(dialog) && Event9(true) == 0;
    m_updating = true;
    SetRowKind(dialog, 0, HumanKind());
    ShowRaceCombo(dialog, 0, !hideRaces);
    // The second row gets the first computer type as a default opponent, if the level has a second
    // start and there is a script for it.
    if (info->CountUsedSlots() > 1 && ComputerTypeCount() > 0) {
        SetRowKind(dialog, 1, 1);
        ShowRaceCombo(dialog, 1, !hideRaces);
    }
    m_updating = false;
}

// --- choices -------------------------------------------------------------------------------

void CGameSettingsScreen::OnGameTypeSelected(CDialog* dialog, int32_t index)
{
    LoadGameType(index);
    // The option values reach the new script before ApplyRaceRule asks for event 9, so the answer
    // can take them into account.
    ShowOptionRows(dialog);
    if (SelectedLevel(dialog) >= 0)
        ApplyRaceRule(dialog);
}

void CGameSettingsScreen::OnGameOptionSelected(CDialog* dialog, int32_t pair, int32_t value)
{
    // The pair number on screen is not the script's row number; m_pairRows translates it, and -1
    // marks a pair not in use.
    const int32_t row = PairRow(pair);
    if (row < 0 || m_instance == nullptr || value < 0)
        return;
    CallScriptCommand1(m_instance, row, uint32_t(value));
    const int32_t level = SelectedLevel(dialog);
    if (level >= 0) {
        // The option just set may change the script's answer to event 9, so the race boxes are
        // checked again.
        ApplyRaceRule(dialog);
        // The resources text follows a game type that changed the conversion values.
        const CLevelInfo* info = LevelInfo(level);
        if (info != nullptr) {
            const int32_t* tuning = GameTuningValues();
            const int32_t unit =
                tuning[TuningValue::ResourceUnitsPerStep] > 0 ? tuning[TuningValue::ResourceUnitsPerStep] : 8;
            const int32_t money = tuning[TuningValue::MoneyPerStep] > 0 ? tuning[TuningValue::MoneyPerStep] : 250;
            CRefWString resources;
            // The same rounding and cap as in ShowLevelInfo; the two have to agree, or the text
            // would change with an option that left the conversion values alone.
            const int64_t steps = (int64_t(std::max(info->totalResources, 0)) + unit - 1) / unit;
            resources.Format(u"%i", int32_t(std::min<int64_t>(steps * money, INT32_MAX)));
            dialog->SetItemTextString(GameSettingsItem::Resources, resources);
        }
    }
    m_updating = true;
    ReselectOptions(dialog);
    m_updating = false;
}

void CGameSettingsScreen::OnPlayerTypeSelected(CDialog* dialog, int32_t row, int32_t selection)
{
    // Ignores rows without a start, an empty selection and values past the human's kind, so the
    // array accesses below stay in range.
    if (row < 0 || row >= kSettingsRows || m_rowKinds[size_t(row)] < 0 || selection < 0 ||
        selection > HumanKind())
        return;
    // Read before any row changes, because the swap needs it. With human kind 3, row 0 holding 3
    // and row 1 holding 1, choosing 3 in row 1 gives row 0 kind 1 and row 1 kind 3.
    const int32_t previous = m_rowKinds[size_t(row)];
    const int32_t human = HumanKind();
    const bool hideRaces = RandomChecked(dialog) && Event9(true) == 0;
    m_updating = true;
    if (selection == human) {
        // The human moves here: the row that held it takes this row's previous kind.
        for (int32_t other = 0; other < kSettingsRows; ++other)
            if (other != row && m_rowKinds[size_t(other)] == human) {
                SetRowKind(dialog, other, previous);
                ShowRaceCombo(dialog, other, previous != 0 && !hideRaces);
            }
    } else if (selection == 0 && previous >= 1 && previous < human) {
        // Setting a computer row to none is allowed only while another row holds a computer
        // player. Otherwise the old kind is written back, because the combo already shows the new
        // selection.
        bool another = false;
        for (int32_t other = 0; other < kSettingsRows; ++other)
            another = another || (other != row && m_rowKinds[size_t(other)] >= 1 && m_rowKinds[size_t(other)] < human);
        if (!another) {
            // The only computer player stays.
            SetRowKind(dialog, row, previous);
            m_updating = false;
            return;
        }
    }
    // Every start may be a computer player, the human's too: a game of computer players alone.
    SetRowKind(dialog, row, selection);
    ShowRaceCombo(dialog, row, selection != 0 && !hideRaces);
    m_updating = false;
}

void CGameSettingsScreen::OnRandomPositionsChanged(CDialog* dialog)
{
    const bool hide = RandomChecked(dialog) && Event9(true) == 0;
    // Stops at the first row without a start. Rows set to none are passed over, since their race
    // boxes are hidden whatever the setting.
    for (int32_t row = 0; row < kSettingsRows && m_rowKinds[size_t(row)] != -1; ++row)
        if (m_rowKinds[size_t(row)] != 0)
            ShowRaceCombo(dialog, row, !hide);
    ApplyRaceRule(dialog);
}

// --- start ---------------------------------------------------------------------------------

uint32_t CGameSettingsScreen::NextRandom()
{
    // A linear congruential step in unsigned 32-bit arithmetic, where overflow wraps by
    // definition. The result is taken from the upper bits and lies between 0 and 32767; the same
    // seed repeats the same sequence.
    m_random = m_random * 214013u + 2531011u;
    return (m_random >> 16) & 0x7FFF;
}

int32_t CGameSettingsScreen::PickRace(int32_t choice)
{
    // A missing or invalid selection gives the first playable race, or 0 if there is none.
    if (choice < 0 || size_t(choice) >= m_raceChoices.size())
        return m_playableRaces.empty() ? 0 : m_playableRaces.front();
    const SRaceChoice& c = m_raceChoices[size_t(choice)];
    if (c.kind == SRaceChoice::eRace)
        return c.race;
    // Random takes every playable race into the pool, an exclusion all but its own: with races 0,
    // 1 and 2 and 1 excluded, the draw is between 0 and 2.
    std::vector<int32_t> pool;
    for (int32_t race : m_playableRaces)
        if (c.kind == SRaceChoice::eRandom || race != c.race)
            pool.push_back(race);
    if (pool.empty())
        return m_playableRaces.empty() ? 0 : m_playableRaces.front();
    return pool[NextRandom() % pool.size()];
}

bool CGameSettingsScreen::ApplyGameSettings(CDialog* dialog, const CRefWString& playerName)
{
    const int32_t level = SelectedLevel(dialog);
    // Without a level nothing is filled and m_slotsFilled is left alone, so OnEnded does not start
    // a game from a half-built table.
    const CLevelInfo* info = LevelInfo(level);
    if (info == nullptr)
        return false;
    // 2. The game type's answers.
    const bool randomChecked = RandomChecked(dialog);
    const int32_t r9 = Event9(randomChecked);
    const int32_t r8 = m_instance != nullptr ? int32_t(CallScriptEvent1(m_instance, kResourceEvent, uint32_t(r9))) : 0;
    m_slots = CMissionSlots();
    m_slots.SetScript(m_levels[size_t(level)].key.bytes, m_module, r8 != 0 ? 0 : 15, false, false, false);
    // 3. Random start positions: rows swapped before the slots are filled.
    m_random = m_seed.has_value() ? *m_seed : uint32_t(SystemClock().NowNs() / 1000000u);
    // The shuffle works on copies, so the rows on screen keep their kinds.
    std::array<int32_t, kSettingsRows> kinds = m_rowKinds;
    std::array<int32_t, kSettingsRows> races{};
    for (int32_t row = 0; row < kSettingsRows; ++row)
        races[size_t(row)] = ComboSelection(dialog, GameSettingsItem::FirstRace + row);
    if (randomChecked) {
        // m is the number of rows that have a start; five rows get two swaps, a single row none.
        // Rows set to none take part, so players can also land on starts that were left free.
        int32_t m = 0;
        while (m < kSettingsRows && kinds[size_t(m)] != -1)
            ++m;
        for (int32_t swap = 0; swap < m / 2; ++swap) {
            const int32_t a = int32_t(NextRandom() % uint32_t(m));
            int32_t b = a;
            while (m > 1 && b == a)
                b = int32_t(NextRandom() % uint32_t(m));
            // Kind and race selection move together, so each player keeps the race chosen for it
            // at its new start.
            std::swap(kinds[size_t(a)], kinds[size_t(b)]);
            std::swap(races[size_t(a)], races[size_t(b)]);
        }
    }
    // 4. The level's slots in order; each computer-player script is loaded once.
    std::vector<CScriptModule*> modules(m_computerTypes.size(), nullptr);
    const bool anyHuman = std::find(kinds.begin(), kinds.end(), HumanKind()) != kinds.end();
    bool localGiven = false;
    int k = 0;
    // Goes through slots 0 to 14 only; the last slot is written separately below.
    for (int slot = 0; slot < kCampaignSlots - 1; ++slot) {
        if (!SlotUsed(*info, slot) || k >= kSettingsRows) {
            m_slots.SetEntry(slot, kSlotEmpty, 0, false, nullptr, nullptr);
            continue;
        }
        const int32_t kind = kinds[size_t(k)];
        // If event 9 answered 0, the slot ends up with the level's race whether or not positions
        // are random. Otherwise the row's selection decides, and Random or an exclusion becomes
        // one definite race here.
        int32_t race = r9 == 0 && randomChecked ? SlotRace(*info, slot) : PickRace(races[size_t(k)]);
        if (r9 == 0 && !randomChecked)
            race = SlotRace(*info, slot);
        // Shows the settled race in the row's combo. The selections were copied into races
        // beforehand, so this cannot affect later rows.
        if (CComboBox* combo = Combo(dialog, GameSettingsItem::FirstRace + k))
            for (size_t c = 0; c < m_raceChoices.size(); ++c)
                if (m_raceChoices[c].kind == SRaceChoice::eRace && m_raceChoices[c].race == race)
                    combo->SetCurSel(int32_t(c));
        // A row set to none still uses up its slot, because k advances below; later rows therefore
        // keep their own starts.
        if (kind <= 0) {
            m_slots.SetEntry(slot, kSlotEmpty, 0, false, "", nullptr);
        } else if (kind == HumanKind()) {
            CRefString name;
            playerName.ToNarrow(name);
            m_slots.SetEntry(slot, kSlotHuman, race, true, name.GetText(), nullptr);
            localGiven = true;
        } else {
            // A reference into the vector, so the loaded module is remembered: a second row with
            // the same script finds it and does not load it again.
            CScriptModule*& module = modules[size_t(kind - 1)];
            if (module == nullptr) {
                FileKey key;
                std::memcpy(key.data(), m_computerTypes[size_t(kind - 1)].key.bytes, 16);
                module = LoadScriptModuleByKey(key);
            }
            // Without a human the first computer player is the local player's start.
            const bool local = !anyHuman && !localGiven;
            localGiven = localGiven || local;
            CRefString name;
            m_computerTypes[size_t(kind - 1)].name.ToNarrow(name);
            m_slots.SetEntry(slot, kSlotComputer, race, local, name.GetText(), module);
        }
        ++k;
    }
    // 5. The last slot stays empty.
    m_slots.SetEntry(kCampaignSlots - 1, kSlotEmpty, 0, false, nullptr, nullptr);
    // After the swap m_slotModules holds the new modules, which have to last until OnEnded has
    // started the game, and modules holds those of an earlier call, which are released here.
    m_slotModules.swap(modules);
    for (CScriptModule* module : modules)
        if (module != nullptr)
            module->Release();
    m_slotsFilled = true;
    return true;
}

int CGameSettingsScreen::OnEnded(int32_t result)
{
    int started = 0;
    const bool startPressed = result == GameSettingsItem::Start;
    if (m_slotsFilled) {
        // The game type's instance, with the options chosen here, becomes the game's.
        m_slots.gameTypeInstance = m_instance;
        // Cleared before the cleanup below, which would otherwise destroy the instance just handed
        // over with the table.
        m_instance = nullptr;
        started = g_startSlot.Get().StartGame(m_slots);
        m_slots.gameTypeInstance = nullptr;
    }
    DestroyScriptInstance(m_instance);
    m_instance = nullptr;
    ReleaseGameType();
    // Released only after StartGame has returned, because the slot table refers to these modules.
    for (CScriptModule*& module : m_slotModules)
        if (module != nullptr)
            module->Release();
    m_slotModules.clear();
    m_slotsFilled = false;
    m_cache.Reset(kLevelCacheBuckets);
    m_levels.clear();
    m_gameTypes.clear();
    m_officialTypes.clear();
    m_computerTypes.clear();
    // If Start was pressed but no game began and the front end is still active, the player is
    // taken to the main menu. Only the low 16 bits of the screen code are replaced.
    if (startPressed && started == 0 && GameRecord().state == eGameFrontEnd) {
        InterfaceState().screenCode = (InterfaceState().screenCode & 0xFFFF0000u) | ScreenKind::MainMenu;
        ShowFrontEndScreen(ScreenKind::MainMenu);
    }
    return started;
}

// --- the procedure ---------------------------------------------------------------------------

int32_t GameSettingsScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    CGameSettingsScreen& screen = GameSettingsScreen();
    switch (message) {
    case kMessageInit:
        if (!screen.Build(dialog)) {
            // Nothing to play: the front end goes back to the main menu, and the screen does not
            // open (its init fails).
            const int32_t index = ScreenCodeIndex(int32_t(InterfaceState().screenCode & 0xFFFF));
            dialog->SendMessage(kMessageCommand, MakeScreenCode(index, ScreenKind::MainMenu), 0);
            return 0;
        }
        if (auto* list = dynamic_cast<CListBox*>(dialog->GetItem(GameSettingsItem::Levels)))
            list->SetCurSel(0);
        screen.OnLevelSelected(dialog, 0);
        return 1;
    case kMessageListSelection:
        if (wparam == GameSettingsItem::Levels) {
            auto* list = dynamic_cast<CListBox*>(dialog->GetItem(GameSettingsItem::Levels));
            // With no selection the index is -1, for which OnLevelSelected changes nothing.
            screen.OnLevelSelected(dialog, list != nullptr ? list->GetCurSel() : -1);
            return 1;
        }
        return 1;
    case kMessageComboChange:
        // The distance from the first control's id is the row or pair number: FirstPlayer + 2 is
        // row 2.
        if (wparam >= GameSettingsItem::FirstPlayer && wparam < GameSettingsItem::FirstPlayer + kSettingsRows)
            screen.OnPlayerTypeSelected(dialog, wparam - GameSettingsItem::FirstPlayer,
                                        ComboSelection(dialog, wparam));
        else if (wparam >= GameSettingsItem::FirstOption && wparam < GameSettingsItem::FirstOption + kOptionPairs)
            screen.OnGameOptionSelected(dialog, wparam - GameSettingsItem::FirstOption, ComboSelection(dialog, wparam));
        else if (wparam == GameSettingsItem::GameType)
            screen.OnGameTypeSelected(dialog, ComboSelection(dialog, wparam));
        return 1;
    case kMessageCommand:
        if (wparam == GameSettingsItem::Start) {
            // Has to run before EndDialog, because it reads the controls and fills the table that
            // OnEnded uses. Its result is not needed here, since m_slotsFilled carries it.
            screen.ApplyGameSettings(dialog, CurrentProfile().name);
            dialog->EndDialog(wparam);
            return 0;
        }
        // Only the low byte is compared, so a screen code with an index in its higher bits matches
        // as well. The script is released as the player leaves for the main menu.
        if ((wparam & 0xFF) == ScreenKind::MainMenu)
            screen.ReleaseGameType();
        if (wparam == GameSettingsItem::RandomPositions) {
            screen.OnRandomPositionsChanged(dialog);
            return 1;
        }
        return 1;
    case kMessageEnded:
        screen.OnEnded(lparam);
        return 1;
    default:
        return 1;
    }
}
