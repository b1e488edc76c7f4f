#include "world/missions/campaign_builtins.h"

#include "core/text/translate_callback.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "world/missions/mission_manager.h"
#include "world/world_list.h"

#include <string>

namespace {

constexpr uint32_t kStateMask = 0x0F;
constexpr uint32_t kFlagA = 0x10;
constexpr uint32_t kFlagB = 0x20;
constexpr int kFirstLinkValue = 6; // values 6-9 of a row are its link words
constexpr int kLinkWords = 4;

SMissionState& State() { return MissionManager().State(); }

// The row of a mission number, or null for a number outside the list.
SMissionEntry* Row(int32_t mission)
{
    CMissionList& missions = State().missions;
    return mission >= 0 && mission < missions.GetCount() ? &missions[mission] : nullptr;
}

std::string Text(const SBuiltinCall& call, size_t word)
{
    std::string text;
    if (call.memory == nullptr || !call.memory->ReadText(call.Word(word), text))
        text.clear();
    return text;
}

// SetMission in all five forms: (mission, level, script, text, mask, a5, a6, a8, a9, a10) and
// up to four link words after them; the missing ones are -1.
uint32_t SetMission(SBuiltinCall& call)
{
    const int32_t mission = call.Int(0);
    if (!MissionManager().ResizeMissionList(mission))
        return 0;
    SMissionEntry& row = State().missions[mission];
    row.flags = 0;
    // The level comes before the script among the arguments.
    row.levelName = Text(call, 1).c_str();
    row.scriptName = Text(call, 2).c_str();
    TranslateKey(row.title, Text(call, 3).c_str());
    row.groupMask = call.Word(4);
    row.values[0] = call.Word(5);
    row.values[1] = call.Word(6);
    // values[2] (word 7 of the record) keeps what it held.
    row.values[3] = call.Word(7);
    row.values[4] = call.Word(8);
    row.values[5] = call.Word(9);
    for (int i = 0; i < kLinkWords; ++i)
        row.values[kFirstLinkValue + i] = 10 + size_t(i) < call.words.size() ? call.Word(10 + i) : 0xFFFFFFFFu;
    return 0;
}

uint32_t SetMissionState(SBuiltinCall& call)
{
    SMissionEntry* row = Row(call.Int(0));
    const int32_t state = call.Int(1);
    if (row != nullptr && state >= 0 && state <= 15)
        row->flags = (row->flags & ~kStateMask) | uint32_t(state);
    return 0;
}

uint32_t GetMissionState(SBuiltinCall& call)
{
    const SMissionEntry* row = Row(call.Int(0));
    return row != nullptr ? row->flags & kStateMask : 0;
}

void SetFlag(SMissionEntry& row, uint32_t flag, bool on)
{
    if (on)
        row.flags |= flag;
    else
        row.flags &= ~flag;
}

template <uint32_t Flag>
uint32_t SetMissionFlag(SBuiltinCall& call)
{
    if (SMissionEntry* row = Row(call.Int(0)))
        SetFlag(*row, Flag, call.Word(1) != 0);
    return 0;
}

template <uint32_t Flag>
uint32_t IsMissionFlag(SBuiltinCall& call)
{
    const SMissionEntry* row = Row(call.Int(0));
    return row != nullptr ? row->flags & Flag : 0;
}

// The "any" forms select a row whose mask shares a bit with the mask; the "equal" forms one whose
// masked bits equal the value.
bool Selected(const SMissionEntry& row, uint32_t mask, const uint32_t* value)
{
    return value != nullptr ? (row.groupMask & mask) == *value : (row.groupMask & mask) != 0;
}

template <uint32_t Flag>
uint32_t SetMissionsFlag(SBuiltinCall& call)
{
    const uint32_t mask = call.Word(0);
    for (SMissionEntry& row : State().missions)
        if (Selected(row, mask, nullptr))
            SetFlag(row, Flag, call.Word(1) != 0);
    return 0;
}

template <uint32_t Flag>
uint32_t SetMissionsFlagEqual(SBuiltinCall& call)
{
    const uint32_t mask = call.Word(0), value = call.Word(1);
    for (SMissionEntry& row : State().missions)
        if (Selected(row, mask, &value))
            SetFlag(row, Flag, call.Word(2) != 0);
    return 0;
}

template <uint32_t Flag>
uint32_t IsAnyMissionFlag(SBuiltinCall& call)
{
    const uint32_t mask = call.Word(0);
    for (const SMissionEntry& row : State().missions)
        if (Selected(row, mask, nullptr) && (row.flags & Flag) != 0)
            return 1;
    return 0;
}

template <uint32_t Flag>
uint32_t IsAnyMissionFlagEqual(SBuiltinCall& call)
{
    const uint32_t mask = call.Word(0), value = call.Word(1);
    for (const SMissionEntry& row : State().missions)
        if (Selected(row, mask, &value) && (row.flags & Flag) != 0)
            return 1;
    return 0;
}

uint32_t GetMissionWord(SBuiltinCall& call)
{
    const SMissionEntry* row = Row(call.Int(0));
    const int32_t i = call.Int(1);
    return row != nullptr && i >= 0 && i < kLinkWords ? row->values[kFirstLinkValue + i] : 0xFFFFFFFFu;
}

// (slot, mission): a mission asked for world slot 0 becomes the current one even when it does not
// exist; an existing one is queued for the next frame with the start value.
template <int32_t StartValue>
uint32_t StartMission(SBuiltinCall& call)
{
    const int32_t slot = call.Int(0), mission = call.Int(1);
    if (slot < 0 || slot >= kWorldSlots)
        return 0;
    if (slot == 0)
        State().currentMission = mission;
    if (Row(mission) != nullptr)
        MissionManager().QueueMissionStart(slot, mission, StartValue);
    return 0;
}

uint32_t GetCurrentMission(SBuiltinCall&) { return uint32_t(State().currentMission); }

// (timer, period): a period of 0 switches the timer off.
uint32_t SetCampaignTimer(SBuiltinCall& call)
{
    const int32_t timer = call.Int(0);
    if (timer >= 0 && timer < kCampaignTimers)
        State().timerPeriods[timer] = call.Word(1) == 0 ? kTimerOff : call.Word(1);
    return 0;
}

uint32_t SetCampaignValue(SBuiltinCall& call)
{
    const int32_t n = call.Int(0);
    if (n >= 0 && n < 256)
        State().campaignByte = n;
    return 0;
}

uint32_t GetCampaignValue(SBuiltinCall&) { return uint32_t(State().campaignByte); }

// The word the mission button bar tests (non-zero: it offers the campaign button), saved with
// the campaign state; the interface's part mask and its money-gift bit are a word apart.
uint32_t SetCampaignButton(SBuiltinCall& call)
{
    State().missionChoiceOffer = call.Int(0);
    return 0;
}

uint32_t SetMissionSetMask(SBuiltinCall& call)
{
    State().availableWorlds = call.Word(0);
    return 0;
}

uint32_t GetCampaignLevel(SBuiltinCall&) { return uint32_t(State().level); }

uint32_t SendScriptEvent(SBuiltinCall& call)
{
    MissionManager().SendScriptEvent(call.Int(0), call.Word(1), call.Word(2), call.Word(3), call.Word(4));
    return 0;
}

struct SCampaignBuiltin {
    int index;
    BuiltinHandler handler;
};

// SetMission's five forms share nothing in the table, so each index is bound on its own.
constexpr SCampaignBuiltin kCampaignBuiltins[] = {
    {BuiltinIndex(EScriptType::Global, "SetMission", 4), &SetMission},
    {BuiltinIndex(EScriptType::Global, "SetMission", 3), &SetMission},
    {BuiltinIndex(EScriptType::Global, "SetMission", 2), &SetMission},
    {BuiltinIndex(EScriptType::Global, "SetMission", 1), &SetMission},
    {BuiltinIndex(EScriptType::Global, "SetMission"), &SetMission},
    {BuiltinIndex(EScriptType::Global, "SetMissionState"), &SetMissionState},
    {BuiltinIndex(EScriptType::Global, "GetMissionState"), &GetMissionState},
    {BuiltinIndex(EScriptType::Global, "SetMissionFlagA"), &SetMissionFlag<kFlagA>},
    {BuiltinIndex(EScriptType::Global, "SetMissionFlagB"), &SetMissionFlag<kFlagB>},
    {BuiltinIndex(EScriptType::Global, "IsMissionFlagA"), &IsMissionFlag<kFlagA>},
    {BuiltinIndex(EScriptType::Global, "IsMissionFlagB"), &IsMissionFlag<kFlagB>},
    {BuiltinIndex(EScriptType::Global, "SetMissionsFlagA"), &SetMissionsFlag<kFlagA>},
    {BuiltinIndex(EScriptType::Global, "SetMissionsFlagAEqual"), &SetMissionsFlagEqual<kFlagA>},
    {BuiltinIndex(EScriptType::Global, "SetMissionsFlagB"), &SetMissionsFlag<kFlagB>},
    {BuiltinIndex(EScriptType::Global, "SetMissionsFlagBEqual"), &SetMissionsFlagEqual<kFlagB>},
    {BuiltinIndex(EScriptType::Global, "IsAnyMissionFlagA"), &IsAnyMissionFlag<kFlagA>},
    {BuiltinIndex(EScriptType::Global, "IsAnyMissionFlagB"), &IsAnyMissionFlag<kFlagB>},
    {BuiltinIndex(EScriptType::Global, "IsAnyMissionFlagAEqual"), &IsAnyMissionFlagEqual<kFlagA>},
    {BuiltinIndex(EScriptType::Global, "IsAnyMissionFlagBEqual"), &IsAnyMissionFlagEqual<kFlagB>},
    {BuiltinIndex(EScriptType::Global, "GetMissionWord"), &GetMissionWord},
    {BuiltinIndex(EScriptType::Global, "StartMission"), &StartMission<-1>},
    {BuiltinIndex(EScriptType::Global, "StartMission2"), &StartMission<0>},
    {BuiltinIndex(EScriptType::Global, "GetCurrentMission"), &GetCurrentMission},
    {BuiltinIndex(EScriptType::Global, "SetCampaignTimer"), &SetCampaignTimer},
    {BuiltinIndex(EScriptType::Global, "SetCampaignValue"), &SetCampaignValue},
    {BuiltinIndex(EScriptType::Global, "GetCampaignValue"), &GetCampaignValue},
    {BuiltinIndex(EScriptType::Global, "SetCampaignButton"), &SetCampaignButton},
    {BuiltinIndex(EScriptType::Campaign, "SetMissionSetMask"), &SetMissionSetMask},
    {BuiltinIndex(EScriptType::Campaign, "GetCampaignLevel"), &GetCampaignLevel},
    {BuiltinIndex(EScriptType::Campaign, "SendScriptEvent"), &SendScriptEvent},
};

} // namespace

void BindCampaignBuiltins(bool bind)
{
    for (const SCampaignBuiltin& builtin : kCampaignBuiltins) {
        if (bind)
            BindBuiltin(builtin.index, builtin.handler);
        else
            UnbindBuiltin(builtin.index);
    }
}
