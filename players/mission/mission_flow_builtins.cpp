// The mission built-ins that tell a script where it runs (world slot, players, time), keep the
// goal list, switch the interface buttons and talk the mission controls, read the world's
// resources and terrain type and set the resource divisor; and the ones through which a script
// talks to the player: console text displays, toolbar texts and tooltips, and the statistics
// table of the results screen.
#include "players/mission/mission_flow_builtins.h"

#include <string>

#include "core/text/ref_string.h"
#include "core/text/translation.h"
#include "platform/x86/guest_handles.h"
#include "players/mission/mission_builtin_frame.h"
#include "players/mission/mission_script.h"
#include "players/texts/text_targets.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_rows.h"
#include "script/script_error.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"
#include "world/missions/results_data.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

namespace {

// --- where the mission runs ----------------------------------------------------------------------

uint32_t GetWorldNum(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    if (mission == nullptr) {
        FormatScriptErrorNoArgs(BuiltinName(call), call.Word(0));
        return 0;
    }
    // A mission without a world answers 0, the same number as slot 0, and writes no report. A
    // world that sits in no slot gives -1 instead, which reaches the script as a word with all
    // bits set.
    if (mission->GetWorld() == nullptr)
        return 0;
    return uint32_t(SlotOfWorld(mission->GetWorld()));
}

// (number): the world player of that player number in this world, or null. A number outside 0
// to 15 names no entry of the table: null, with the report.
uint32_t GetPlayer(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    const int32_t number = call.Int(1);
    if (mission == nullptr || number < 0 || number >= CMissionScript::kPlayers) {
        FormatScriptErrorInt(BuiltinName(call), call.Word(0), number);
        return 0;
    }
    // A number in range with no world player behind it is a normal answer, so it gives 0 without
    // the report that a bad number gets.
    CWorldPlayer* worldPlayer = mission->GetWorldPlayer(number);
    CGuestHandles* handles = MissionManagerHandles();
    if (worldPlayer == nullptr || handles == nullptr)
        return 0;
    // The handle is made from the CRefPersistent pointer, the same base type MissionReceiver casts
    // the table's answer to, so both directions agree on the address of the object.
    return handles->HandleOf(static_cast<CRefPersistent*>(worldPlayer));
}

// The answer is the tick count of the mission's own world, in ticks and cut to 32 bits. Nothing is
// subtracted for the moment the mission began. Without a world the answer is 0, which a script
// can't tell from a world at its first tick.
uint32_t GetMissionTime(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    if (mission == nullptr) {
        FormatScriptErrorNoArgs(BuiltinName(call), call.Word(0));
        return 0;
    }
    return mission->GetWorld() != nullptr ? uint32_t(mission->GetWorld()->tickCount) : 0;
}

// --- goals ---------------------------------------------------------------------------------------

// (goal, key): the goal's text becomes the translated key; state and enabled stay.
uint32_t RegisterGoal(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    const int32_t goal = call.Int(1);
    std::string key;
    // The key is read before the goal is checked so that the report below can print it. The result
    // of the read is not needed: a key that can't be read is left as an empty text.
    ReadTextArgument(call, 2, &key);
    SMissionGoal* entry = mission != nullptr ? mission->GoalAt(goal) : nullptr;
    if (entry == nullptr) {
        FormatScriptErrorKeyNum(BuiltinName(call), call.Word(0), goal, key.c_str());
        return 0;
    }
    // The translation happens once, at this call, and the goal keeps the translated text, not the
    // key.
    entry->text = Translate(key.c_str());
    return 0;
}

// (goal, enabled): the second argument is stored as given, without the range check SetGoalState
// makes. A missing receiver and a goal that GoalAt doesn't know both end as a null entry, so one
// report covers both.
uint32_t EnableGoal(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    SMissionGoal* entry = mission != nullptr ? mission->GoalAt(call.Int(1)) : nullptr;
    if (entry == nullptr) {
        FormatScriptErrorInt2(BuiltinName(call), call.Word(0), call.Int(1), call.Int(2));
        return 0;
    }
    entry->enabled = call.Int(2);
    return 0;
}

// (goal, state): states 0, 1 and 2 only.
uint32_t SetGoalState(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    const int32_t state = call.Int(2);
    // A state outside 0 to 2 is turned into a null entry, so it shares the report with a missing
    // receiver or goal. For example, (1, 3) never looks goal 1 up, reports 1 and 3, and leaves the
    // goal's state as it was.
    SMissionGoal* entry = mission != nullptr && state >= 0 && state <= 2 ? mission->GoalAt(call.Int(1)) : nullptr;
    if (entry == nullptr) {
        FormatScriptErrorInt2(BuiltinName(call), call.Word(0), call.Int(1), state);
        return 0;
    }
    entry->state = state;
    return 0;
}

// The failure answer 0 is also a valid state, so only the report tells a bad goal from a goal in
// state 0.
uint32_t GetGoalState(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    SMissionGoal* entry = mission != nullptr ? mission->GoalAt(call.Int(1)) : nullptr;
    if (entry == nullptr) {
        FormatScriptErrorInt(BuiltinName(call), call.Word(0), call.Int(1));
        return 0;
    }
    return uint32_t(entry->state);
}

// Answers the value EnableGoal stored. A bad goal answers 0 as well, after the report, and so
// reads as not enabled.
uint32_t IsGoalEnabled(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    SMissionGoal* entry = mission != nullptr ? mission->GoalAt(call.Int(1)) : nullptr;
    if (entry == nullptr) {
        FormatScriptErrorInt(BuiltinName(call), call.Word(0), call.Int(1));
        return 0;
    }
    return uint32_t(entry->enabled);
}

// --- buttons and talk ----------------------------------------------------------------------------

// The flag a one-int built-in switches, and whether a non-zero argument sets it (the buttons) or
// clears it (the talk switches, whose bits mean "off").
struct SFlagSwitch {
    // Compared with the index of the running call to find the row.
    int index;
    uint32_t flag;
    // True: a non-zero argument sets the flag. False: a non-zero argument clears it and 0 sets it.
    bool setWhenOn;
};

// A built-in bound to SwitchFlag in kBindings needs a row here as well; without one its calls
// would change no flag.
constexpr SFlagSwitch kFlagSwitches[] = {
    {BuiltinIndex(EScriptType::Mission, "EnableEndMissionButton", 1), MissionFlag::kEndMissionButton, true},
    {BuiltinIndex(EScriptType::Mission, "EnableMissionGoalsButton"), MissionFlag::kGoalsButton, true},
    {BuiltinIndex(EScriptType::Mission, "EnableUnitSounds"), MissionFlag::kUnitTalkOff, false},
    {BuiltinIndex(EScriptType::Mission, "EnableBuildingSounds"), MissionFlag::kBuildingTalkOff, false},
};

uint32_t SwitchFlag(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    if (mission == nullptr) {
        FormatScriptErrorInt(BuiltinName(call), call.Word(0), call.Int(1));
        return 0;
    }
    // One handler serves several built-ins, so the call's index picks the flag. The comparison
    // flips the argument for the "off" bits: EnableUnitSounds(0) gives false == false, which is
    // true and sets kUnitTalkOff, while EnableUnitSounds(5) gives true == false, which clears it.
    // For the buttons, any non-zero argument sets the flag.
    for (const SFlagSwitch& s : kFlagSwitches)
        if (s.index == call.index)
            mission->SetMissionFlag(s.flag, (call.Int(1) != 0) == s.setWhenOn);
    return 0;
}

// (on, value): the end value first, then the end-mission button.
uint32_t EnableEndMissionButtonWithValue(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    if (mission == nullptr) {
        FormatScriptErrorInt(BuiltinName(call), call.Word(0), call.Int(1));
        return 0;
    }
    // The end value is stored even when the call switches the button off. Storing it first means
    // the button is not switched on while an older end value still stands.
    mission->SetEndValue(call.Int(2));
    mission->SetMissionFlag(MissionFlag::kEndMissionButton, call.Int(1) != 0);
    return 0;
}

// --- economy and terrain -------------------------------------------------------------------------

uint32_t ResourcesLeftInMoney(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    if (mission == nullptr) {
        FormatScriptErrorNoArgs(BuiltinName(call), call.Word(0));
        return 0;
    }
    if (mission->GetWorld() == nullptr)
        return 0;
    const int32_t* tuning = GameTuningValues();
    // Held in 64 bits so that the product below is computed in 64 bits: 3000000 units at 1000
    // money per step make 3000000000, which is already too large for a signed 32-bit number.
    const int64_t units = mission->GetWorld()->levelInfo.totalResources;
    const int64_t divisor = tuning[TuningValue::ResourceUnitsPerStep];
    // Keeps the division below from dividing by zero; a negative divisor also answers 0.
    if (divisor <= 0)
        return 0;
    // Multiplying before dividing keeps the part of a step that is left over. With 30 units, 20
    // units per step and 50 money per step this gives 1500 / 20 = 75; dividing first would count
    // one whole step and give 50. What remains after the division is dropped, and the result is
    // cut to 32 bits.
    return uint32_t(int32_t(units * tuning[TuningValue::MoneyPerStep] / divisor));
}

// The receiver is only checked, not used: the terrain type comes from the global tile planes, not
// from the mission's own world.
uint32_t GetTerrainType(SBuiltinCall& call)
{
    if (MissionReceiver(call) == nullptr) {
        FormatScriptErrorNoArgs(BuiltinName(call), call.Word(0));
        return 0;
    }
    return Planes().terrainType;
}

// (n), no receiver: resource units per money step; 0 or below is ignored.
uint32_t SetResourceMoneyDivisor(SBuiltinCall& call)
{
    // With no receiver the first argument is word 0, not word 1 as in the handlers above. The
    // value goes into the tuning entry that ResourcesLeftInMoney divides by, so it changes that
    // answer for every mission that asks afterwards.
    if (call.Int(0) > 0)
        GameTuningValues()[TuningValue::ResourceUnitsPerStep] = call.Int(0);
    return 0;
}

// --- console displays and toolbar texts ----------------------------------------------------------

// The world slot whose texts the mission writes, or -1 (no receiver: reported).
int TextWorldSlot(const SBuiltinCall& call, CMissionScript** mission)
{
    *mission = MissionReceiver(call);
    if (*mission == nullptr) {
        FormatScriptErrorNoArgs(BuiltinName(call), call.Word(0));
        return -1;
    }
    // This can be -1 too, when the mission has no world or its world is in no slot, and then
    // nothing is reported. Callers that test only the slot therefore cover the missing receiver as
    // well.
    return SlotOfWorld((*mission)->GetWorld());
}

// Gives the interface a finished text, so it never sees the script's key. A key that can't be read
// is passed to Translate as an empty text.
CRefWString TranslatedArgument(const SBuiltinCall& call, size_t i)
{
    std::string key;
    ReadTextArgument(call, i, &key);
    return CRefWString(Translate(key.c_str()));
}

// A side colour index, or -1 (plain text) for one outside 0 to 15.
int32_t SideColourIndex(int32_t colour) { return colour >= 0 && colour < kSideColourCount ? colour : -1; }

// The interface of the game, which keeps and shows the mission's texts; null without one.
IGameInterface* TextInterface() { return GameRecord().interface; }

// Passes the four numbers on unchecked and hands the interface's answer back to the script. -1
// means that no display was added; only a missing receiver is also reported.
uint32_t AddConsoleTextDisplay(SBuiltinCall& call)
{
    CMissionScript* mission = nullptr;
    const int slot = TextWorldSlot(call, &mission);
    IGameInterface* interface = TextInterface();
    if (mission == nullptr || slot < 0 || interface == nullptr)
        return uint32_t(-1);
    return uint32_t(interface->AddConsoleTextDisplay(slot, call.Int(1), call.Int(2), call.Int(3), call.Int(4)));
}

uint32_t RemoveConsoleTextDisplay(SBuiltinCall& call)
{
    CMissionScript* mission = nullptr;
    const int slot = TextWorldSlot(call, &mission);
    // The slot test is enough here, because TextWorldSlot has already reported a missing receiver
    // and answered -1 for it.
    if (IGameInterface* interface = TextInterface(); slot >= 0 && interface != nullptr)
        interface->RemoveConsoleTextDisplay(slot, call.Int(1));
    return 0;
}

uint32_t SetConsoleText(SBuiltinCall& call)
{
    CMissionScript* mission = nullptr;
    const int slot = TextWorldSlot(call, &mission);
    // The last argument is the colour index; -1 asks for plain text.
    if (IGameInterface* interface = TextInterface(); slot >= 0 && interface != nullptr)
        interface->SetMissionConsoleText(slot, call.Int(1), TranslatedArgument(call, 2), -1);
    return 0;
}

// (display, player, key): the side colour of that player when it exists, else the number itself
// as the colour index.
uint32_t SetConsoleTextCol(SBuiltinCall& call)
{
    CMissionScript* mission = nullptr;
    const int slot = TextWorldSlot(call, &mission);
    IGameInterface* interface = TextInterface();
    if (slot < 0 || interface == nullptr)
        return 0;
    const int32_t number = call.Int(2);
    // The range is checked before the slot is read, so a number that names no player slot skips
    // the lookup and is tried as a colour.
    const CPlayer* player = number >= 0 && number < CMissionScript::kPlayers ? GetPlayerSlot(number) : nullptr;
    // If player 3 exists and has side colour 7, the text gets colour 7; if there is no player 3,
    // it gets colour 3. The number 40 names neither a player nor a colour and ends as -1, plain
    // text.
    const int32_t colour = SideColourIndex(player != nullptr ? player->GetSideColor() : number);
    interface->SetMissionConsoleText(slot, call.Int(1), TranslatedArgument(call, 3), colour);
    return 0;
}

uint32_t SetToolbarText(SBuiltinCall& call)
{
    CMissionScript* mission = nullptr;
    const int slot = TextWorldSlot(call, &mission);
    // Toolbar texts follow the same path as console texts: world slot, then the script's own slot
    // number, then the translated text, here with -1 for plain.
    if (IGameInterface* interface = TextInterface(); slot >= 0 && interface != nullptr)
        interface->SetMissionToolbarText(slot, call.Int(1), TranslatedArgument(call, 2), -1);
    return 0;
}

// (colour, toolbar slot, key): the colour comes first.
uint32_t SetToolbarTextCol(SBuiltinCall& call)
{
    CMissionScript* mission = nullptr;
    const int slot = TextWorldSlot(call, &mission);
    // Unlike SetConsoleTextCol, this takes the number directly as a colour index and looks up no
    // player, so 3 means colour 3 even when player 3 has another side colour.
    if (IGameInterface* interface = TextInterface(); slot >= 0 && interface != nullptr)
        interface->SetMissionToolbarText(slot, call.Int(2), TranslatedArgument(call, 3), SideColourIndex(call.Int(1)));
    return 0;
}

uint32_t SetToolbarTooltip(SBuiltinCall& call)
{
    CMissionScript* mission = nullptr;
    const int slot = TextWorldSlot(call, &mission);
    if (IGameInterface* interface = TextInterface(); slot >= 0 && interface != nullptr)
        interface->SetMissionToolbarTooltip(slot, call.Int(1), TranslatedArgument(call, 2));
    return 0;
}

// --- the statistics table ------------------------------------------------------------------------

// Every statistics built-in checks only its receiver; the table checks the indices.
bool StatisticsReceiver(const SBuiltinCall& call)
{
    // The mission object is not used any further: the statistics belong to the game as a whole, so
    // the receiver only proves that a mission script is calling.
    if (MissionReceiver(call) != nullptr)
        return true;
    FormatScriptErrorNoArgs(BuiltinName(call), call.Word(0));
    return false;
}

// The pointer is followed without a test, so the game services must hold a statistics table before
// a script calls a built-in that uses it.
IStatisticsTable& Table() { return *GameServices().statisticsTable; }

// The delay is kept in the results data, not in the statistics table, and is stored as given.
uint32_t SetStatisticShowDelay(SBuiltinCall& call)
{
    if (StatisticsReceiver(call))
        ResultsData().showDelay = call.Int(1);
    return 0;
}

uint32_t SetStatisticBitmap(SBuiltinCall& call)
{
    if (!StatisticsReceiver(call))
        return 0;
    std::string name;
    // The name is used as it stands, without translation. If it can't be read, the empty text
    // replaces the earlier bitmap name.
    ReadTextArgument(call, 1, &name);
    ResultsData().bitmapName = name.c_str();
    return 0;
}

// Resets the table only; the delay and the bitmap name are kept in the results data, which this
// handler doesn't touch.
uint32_t StatisticReset(SBuiltinCall& call)
{
    if (StatisticsReceiver(call))
        Table().Reset();
    return 0;
}

// The translation key of a text argument; null when the script gave none.
const char* KeyArgument(const SBuiltinCall& call, size_t i, std::string* key)
{
    // The pointer leads into the caller's string, so that string must live until the table call is
    // done and must not be changed before then. Null lets the table tell a missing key from one
    // that is present but empty.
    return ReadTextArgument(call, i, key) ? key->c_str() : nullptr;
}

// The table gets the key itself, not a translated text as the console and toolbar calls do. A
// missing receiver answers -1; otherwise the script gets the table's own answer.
uint32_t StatisticAddTab(SBuiltinCall& call)
{
    if (!StatisticsReceiver(call))
        return uint32_t(-1);
    std::string key;
    return uint32_t(Table().AddTab(KeyArgument(call, 1, &key), call.Int(2), call.Int(3)));
}

uint32_t StatisticAddColumn1(SBuiltinCall& call)
{
    if (!StatisticsReceiver(call))
        return uint32_t(-1);
    std::string key;
    return uint32_t(Table().AddGroupColumn(call.Int(1), KeyArgument(call, 2, &key), call.Int(3)));
}

// The same table call as StatisticAddColumn3, with -1 standing in for the last argument, which
// this form of the built-in doesn't take.
uint32_t StatisticAddColumn2(SBuiltinCall& call)
{
    if (!StatisticsReceiver(call))
        return uint32_t(-1);
    return uint32_t(Table().AddPlayerColumn(call.Int(1), call.Int(2), call.Int(3), call.Int(4), -1));
}

uint32_t StatisticAddColumn3(SBuiltinCall& call)
{
    if (!StatisticsReceiver(call))
        return uint32_t(-1);
    return uint32_t(Table().AddPlayerColumn(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5)));
}

// Pairs with StatisticAddColumn5 in the same way: this form passes -1 where the longer one passes
// the script's fifth argument.
uint32_t StatisticAddColumn4(SBuiltinCall& call)
{
    if (!StatisticsReceiver(call))
        return uint32_t(-1);
    std::string key;
    return uint32_t(Table().AddValueColumn(call.Int(1), KeyArgument(call, 2, &key), call.Int(3), call.Int(4), -1));
}

uint32_t StatisticAddColumn5(SBuiltinCall& call)
{
    if (!StatisticsReceiver(call))
        return uint32_t(-1);
    std::string key;
    return uint32_t(
        Table().AddValueColumn(call.Int(1), KeyArgument(call, 2, &key), call.Int(3), call.Int(4), call.Int(5)));
}

// All four numbers go through unchecked, since judging the indices is left to the table.
uint32_t StatisticSetUserData(SBuiltinCall& call)
{
    if (StatisticsReceiver(call))
        Table().SetUserValue(call.Int(1), call.Int(2), call.Int(3), call.Int(4));
    return 0;
}

uint32_t StatisticSetSortOrder(SBuiltinCall& call)
{
    if (StatisticsReceiver(call))
        Table().SetSortOrder(call.Int(1), call.Int(2), call.Int(3));
    return 0;
}

struct SBinding {
    int index;
    BuiltinHandler handler;
};

// The single list of what this family binds. Where a name stands in two rows, as
// EnableEndMissionButton does, the extra number selects a different built-in of that name, so it
// must match the row in kFlagSwitches or SwitchFlag won't find its flag.
constexpr SBinding kBindings[] = {
    {BuiltinIndex(EScriptType::Mission, "GetWorldNum"), &GetWorldNum},
    {BuiltinIndex(EScriptType::Mission, "GetPlayer"), &GetPlayer},
    {BuiltinIndex(EScriptType::Mission, "GetMissionTime"), &GetMissionTime},
    {BuiltinIndex(EScriptType::Mission, "RegisterGoal", 126), &RegisterGoal},
    {BuiltinIndex(EScriptType::Mission, "EnableGoal"), &EnableGoal},
    {BuiltinIndex(EScriptType::Mission, "SetGoalState"), &SetGoalState},
    {BuiltinIndex(EScriptType::Mission, "GetGoalState"), &GetGoalState},
    {BuiltinIndex(EScriptType::Mission, "IsGoalEnabled"), &IsGoalEnabled},
    {BuiltinIndex(EScriptType::Mission, "EnableEndMissionButton", 1), &SwitchFlag},
    {BuiltinIndex(EScriptType::Mission, "EnableEndMissionButton"), &EnableEndMissionButtonWithValue},
    {BuiltinIndex(EScriptType::Mission, "EnableMissionGoalsButton"), &SwitchFlag},
    {BuiltinIndex(EScriptType::Mission, "EnableUnitSounds"), &SwitchFlag},
    {BuiltinIndex(EScriptType::Mission, "EnableBuildingSounds"), &SwitchFlag},
    {BuiltinIndex(EScriptType::Mission, "ResourcesLeftInMoney"), &ResourcesLeftInMoney},
    {BuiltinIndex(EScriptType::Mission, "GetTerrainType"), &GetTerrainType},
    {BuiltinIndex(EScriptType::Mission, "SetResourceMoneyDivisor"), &SetResourceMoneyDivisor},
    {BuiltinIndex(EScriptType::Mission, "AddConsoleTextDisplay", 1), &AddConsoleTextDisplay},
    {BuiltinIndex(EScriptType::Mission, "AddConsoleTextDisplay"), &RemoveConsoleTextDisplay},
    {BuiltinIndex(EScriptType::Mission, "SetConsoleText"), &SetConsoleText},
    {BuiltinIndex(EScriptType::Mission, "SetConsoleTextCol"), &SetConsoleTextCol},
    {BuiltinIndex(EScriptType::Mission, "SetToolbarText"), &SetToolbarText},
    {BuiltinIndex(EScriptType::Mission, "SetToolbarTextCol"), &SetToolbarTextCol},
    {BuiltinIndex(EScriptType::Mission, "SetToolbarTooltip"), &SetToolbarTooltip},
    {BuiltinIndex(EScriptType::Mission, "SetStatisticShowDelay"), &SetStatisticShowDelay},
    {BuiltinIndex(EScriptType::Mission, "SetStatisticBitmap"), &SetStatisticBitmap},
    {BuiltinIndex(EScriptType::Mission, "StatisticReset"), &StatisticReset},
    {BuiltinIndex(EScriptType::Mission, "StatisticAddTab"), &StatisticAddTab},
    {BuiltinIndex(EScriptType::Mission, "StatisticAddColumn_1"), &StatisticAddColumn1},
    {BuiltinIndex(EScriptType::Mission, "StatisticAddColumn_2"), &StatisticAddColumn2},
    {BuiltinIndex(EScriptType::Mission, "StatisticAddColumn_3"), &StatisticAddColumn3},
    {BuiltinIndex(EScriptType::Mission, "StatisticAddColumn_4"), &StatisticAddColumn4},
    {BuiltinIndex(EScriptType::Mission, "StatisticAddColumn_5"), &StatisticAddColumn5},
    {BuiltinIndex(EScriptType::Mission, "StatisticSetUserData"), &StatisticSetUserData},
    {BuiltinIndex(EScriptType::Mission, "StatisticSetSortOrder"), &StatisticSetSortOrder},
};

} // namespace

void BindMissionFlowBuiltins(bool bind)
{
    // Binding and unbinding walk the same list, so a row added to it is also released again.
    for (const SBinding& b : kBindings) {
        if (bind)
            BindBuiltin(b.index, b.handler);
        else
            UnbindBuiltin(b.index);
    }
}
