#include "players/mission/mission_builtins.h"

#include "platform/x86/guest_handles.h"
#include "players/mission/mission_flow_builtins.h"
#include "players/mission/mission_map_builtins.h"
#include "players/mission/mission_script.h"
#include "players/texts/text_builtins.h"
#include "script/builtins/native_table.h"
#include "script/script_error.h"
#include "world/missions/mission_manager.h"

namespace {

constexpr int kEndMission = 2207;
constexpr int kSetTimer = 2208;
constexpr int kRaiseCampaignEvent = 2209;

CMissionScript* Receiver(const SBuiltinCall& call)
{
    CGuestHandles* handles = MissionManagerHandles();
    if (handles == nullptr || call.Word(0) == 0)
        return nullptr;
    return dynamic_cast<CMissionScript*>(static_cast<CRefPersistent*>(handles->ObjectOf(call.Word(0))));
}

const char* Name(const SBuiltinCall& call) { return GetBuiltinDescriptor(call.index).name; }

// (timer, period): a period of 0 switches the timer off; a timer outside 0-7 or a negative
// period changes nothing and is reported.
uint32_t SetTimer(SBuiltinCall& call)
{
    CMissionScript* mission = Receiver(call);
    const int32_t timer = call.Int(1), period = call.Int(2);
    if (mission == nullptr || timer < 0 || timer >= CMissionScript::kTimers || period < 0) {
        FormatScriptErrorInt2(Name(call), call.Word(0), timer, period);
        return 0;
    }
    mission->SetTimerPeriod(timer, static_cast<uint32_t>(period));
    return 0;
}

// (value): keeps the end value and asks the campaign flow to end the mission of world slot 0 on
// its next step.
uint32_t EndMission(SBuiltinCall& call)
{
    CMissionScript* mission = Receiver(call);
    if (mission == nullptr) {
        FormatScriptErrorInt(Name(call), call.Word(0), call.Int(1));
        return 0;
    }
    mission->SetEndValue(call.Int(1));
    MissionManager().RequestMissionEnd();
    return 0;
}

// (a, b), no receiver: event 3 of the campaign script with the current mission, a and b.
uint32_t RaiseCampaignEvent(SBuiltinCall& call)
{
    MissionManager().NotifyCampaignScript(call.Word(0), call.Word(1));
    return 0;
}

} // namespace

void BindMissionBuiltins(bool bind)
{
    const struct {
        int index;
        BuiltinHandler handler;
    } builtins[] = {{kEndMission, &EndMission}, {kSetTimer, &SetTimer}, {kRaiseCampaignEvent, &RaiseCampaignEvent}};
    for (const auto& builtin : builtins) {
        if (bind)
            BindBuiltin(builtin.index, builtin.handler);
        else
            UnbindBuiltin(builtin.index);
    }
    BindMissionFlowBuiltins(bind);
    BindMissionMapBuiltins(bind);
    BindMissionTextBuiltins(bind);
}
