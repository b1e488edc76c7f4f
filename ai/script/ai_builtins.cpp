// The player-type built-ins that tune the computer player of the receiver world player: switching
// it on and off, its feature words, its enemy, team limits, scales, periods, its script, and the
// points, objects, values and chassis classes a script hands it.

#include "ai/script/ai_builtins.h"

#include "ai/ai_player.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "platform/x86/guest_handles.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "script/script_error.h"
#include "units/unit_services.h"
#include "world/game/game_record.h"

#include <string>

namespace {

// Turns a handle word from a script call into an object pointer. It gives null for word 0 or while
// there is no handle table, so callers test the result instead of the word.
CRefPersistent* ObjectOfWord(uint32_t word)
{
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr && word != 0 ? static_cast<CRefPersistent*>(handles->ObjectOf(word)) : nullptr;
}

// The way back from ObjectOfWord: a null object or a missing handle table becomes word 0, which a
// script reads as "no object".
uint32_t WordOf(CRefPersistent* object)
{
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr && object != nullptr ? handles->HandleOf(object) : 0;
}

// Word 0 of a call is the receiver's handle. The dynamic_cast yields null when the handle names
// something other than a world player, so a script that passes the wrong kind of object ends in a
// handler's null test, not in a bad cast.
CWorldPlayer* ReceiverOf(const SBuiltinCall& call) { return dynamic_cast<CWorldPlayer*>(ObjectOfWord(call.Word(0))); }
CAIPlayer* ComputerOf(const SBuiltinCall& call) { return AIPlayerOf(ReceiverOf(call)); }
const char* Name(const SBuiltinCall& call) { return GetBuiltinDescriptor(call.index).name; }

// False for a zero text word, a call without memory or a failed read. Callers act on the text only
// after a true result.
bool ReadText(const SBuiltinCall& call, size_t i, std::string& text)
{
    return call.Word(i) != 0 && call.memory != nullptr && call.memory->ReadText(call.Word(i), text);
}

// Switches the MainTick bit alone and leaves the rest of the feature word as it was; any non-zero
// argument counts as on. Without a computer player the call writes the error line and changes
// nothing.
uint32_t AIEnable(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    if (ai == nullptr) {
        FormatScriptErrorInt(Name(call), call.Word(0), call.Int(1));
        return 0;
    }
    if (call.Int(1) != 0)
        ai->features |= AIFeature::MainTick;
    else
        ai->features &= ~AIFeature::MainTick;
    return 0;
}

uint32_t AIEnableFeatures(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    if (ai == nullptr) {
        FormatScriptErrorInt(Name(call), call.Word(0), call.Int(1));
        return 0;
    }
    // ScriptMask limits both directions: bits outside it can be neither set nor cleared from a
    // script, whatever mask it passes.
    const uint32_t mask = call.Word(1) & AIFeature::ScriptMask;
    if (call.Int(2) != 0)
        ai->features |= mask;
    else
        ai->features &= ~mask;
    return 0;
}

uint32_t AIEnableFeatures2(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    if (ai == nullptr) {
        FormatScriptErrorInt(Name(call), call.Word(0), call.Int(1));
        return 0;
    }
    // The two masks differ in bit 31. Bit 0 is out of reach both ways, while bit 31 can be cleared
    // but not set: 0x80000003 with on sets just bit 1, and the same word with off clears bits 31
    // and 1.
    if (call.Int(2) != 0)
        ai->features2 |= call.Word(1) & 0x7FFFFFFEu;
    else
        ai->features2 &= ~(call.Word(1) & 0xFFFFFFFEu);
    return 0;
}

// Answers with the masked InGame bit itself, so a script should test for non-zero and not for a
// particular number. AnnounceElimination clears that bit, after which the answer is 0.
uint32_t IsInGame(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    return ai != nullptr ? ai->features & AIFeature::InGame : 0;
}

uint32_t ChooseEnemy(SBuiltinCall& call)
{
    CWorldPlayer* receiver = ReceiverOf(call);
    auto* other = dynamic_cast<CWorldPlayer*>(ObjectOfWord(call.Word(1)));
    // A missing receiver, a second argument that is no world player, or a player named as its own
    // enemy is reported as a script error. The checks further down refuse silently.
    if (receiver == nullptr || other == nullptr || other == receiver) {
        FormatScriptErrorObject(Name(call), call.Word(0), call.Word(1));
        return 0;
    }
    const int32_t n = other->playerIndex;
    CAIPlayer* ai = AIPlayerOf(receiver);
    // The enemy is stored as a slot number, so it must lie in 0 to 15 and name an occupied slot.
    // Otherwise the enemy chosen earlier stays.
    if (ai == nullptr || n < 0 || n >= 16 || GetPlayerSlot(n) == nullptr)
        return 0;
    ai->enemyPlayer = n;
    return 0;
}

// Goes through GetEnemyWorldPlayer to get from the stored enemy to an object and hands back its
// handle, or 0 when there is no computer player or no such enemy.
uint32_t GetChosenEnemy(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    return ai != nullptr ? WordOf(ai->GetEnemyWorldPlayer()) : 0;
}

// One handler body for the four limits, with the entry of maxTeams fixed at compile time. Values 0
// to 31 are stored; 32 or -1 leaves the old limit in place without an error line.
template <int Entry>
uint32_t SetTeamLimit(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    if (ai != nullptr && call.Int(1) >= 0 && call.Int(1) < 32)
        ai->maxTeams[Entry] = call.Int(1);
    return 0;
}

// Sets both scales in one call and stores the numbers as given, without a range check.
uint32_t SetAIPair(SBuiltinCall& call)
{
    if (CAIPlayer* ai = ComputerOf(call)) {
        ai->attackScale = call.Int(1);
        ai->teamScale = call.Int(2);
    }
    return 0;
}

// An unreadable text leaves the current script running, and so does a name that LoadAIScript
// refuses, because it attaches the new instance only after the module and instance exist. On
// success the new script takes its first step inside this call. The script gets 0 either way and
// cannot tell from it whether the load worked.
uint32_t SetAIScript(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    std::string name;
    if (ai != nullptr && ReadText(call, 1, name)) {
        // The script being stepped may be the one replaced: the computer player stays whole.
        ai->AddRef();
        ai->LoadAIScript(name.c_str());
        ai->Release();
    }
    return 0;
}

uint32_t AddAIUnit(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    auto* object = dynamic_cast<CGameObject*>(ObjectOfWord(call.Word(1)));
    if (ai == nullptr || object == nullptr)
        return 0;
    // The limit is tested before the reference is taken, so a refused object's count stays as it
    // was. The 4096th entry still fits and the next one is refused. Duplicates are not looked for:
    // the same object added twice fills two entries.
    if (ai->scriptObjects.Count() >= kMaxAIScriptListEntries) {
        FormatScriptErrorObject(Name(call), call.Word(0), call.Word(1));
        return 0;
    }
    // The entry is built from a bare pointer, so the reference is taken before the object goes
    // into the list.
    object->AddRef();
    ai->scriptObjects.Append(SAIObjectEntry{object});
    return 0;
}

uint32_t ClearAIUnitList(SBuiltinCall& call)
{
    if (CAIPlayer* ai = ComputerOf(call))
        ai->scriptObjects.SetSize(0, -1, 1);
    return 0;
}

// A full list is reported with the error line, but a receiver without a computer player is passed
// over silently, as in AddAIUnit.
uint32_t AddAIValue(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    if (ai == nullptr)
        return 0;
    if (ai->scriptValues.Count() >= kMaxAIScriptListEntries) {
        FormatScriptErrorInt(Name(call), call.Word(0), call.Int(1));
        return 0;
    }
    ai->scriptValues.Append(SAIIntEntry{call.Int(1)});
    return 0;
}

uint32_t ClearAIValueList(SBuiltinCall& call)
{
    if (CAIPlayer* ai = ComputerOf(call))
        ai->scriptValues.SetSize(0, -1, 1);
    return 0;
}

// The new period must be above 200: 201 is stored, while 200 or less leaves the old period in
// force with no error line.
uint32_t SetAIInterval(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    if (ai != nullptr && call.Int(1) > 200)
        ai->tacticsPeriod = call.Int(1);
    return 0;
}

// Reads back the period SetAIInterval writes. A 0 means the receiver has no computer player.
uint32_t GetAIInterval(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    return ai != nullptr ? uint32_t(ai->tacticsPeriod) : 0;
}

// The periods are divisors of the tick count: values below 1 are ignored.
uint32_t SetAIParam1(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    if (ai != nullptr && IsValidPeriod(call.Int(1)))
        ai->chooserPeriod = call.Int(1);
    return 0;
}

// Follows the same rule as SetAIParam1 for the production period: an argument of 0 is dropped, so
// it never becomes a divisor.
uint32_t SetAIParam2(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    if (ai != nullptr && IsValidPeriod(call.Int(1)))
        ai->productionPeriod = call.Int(1);
    return 0;
}

// Looks the unit type up by name and records the value through AddTemplateValue, the same route
// SetUnitTypeClass takes for callers outside the scripts.
uint32_t AddAITemplateValue(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    std::string name;
    if (ai == nullptr || !ReadText(call, 1, name))
        return 0;
    ai->AddTemplateValue(ObjectServices::FindRecordByName(name.c_str()), call.Int(2));
    return 0;
}

// The member pointer picks the list at compile time, so the four point built-ins share one body
// and its index check.
template <CAIPointList CAIPlayer::*List>
uint32_t SetPoint(SBuiltinCall& call)
{
    CAIPlayer* ai = ComputerOf(call);
    const int32_t index = call.Int(1);
    if (ai == nullptr || index < 0 || index >= kMaxAIPoints) {
        FormatScriptErrorNoArgs(Name(call), call.Word(0));
        return 0;
    }
    CAIPointList& points = ai->*List;
    // The list grows only as far as the index needs and never shrinks here: index 5 on an empty
    // list makes six entries, and a later index 2 overwrites in place.
    if (points.Count() < index + 1)
        points.SetSize(index + 1, -1, 1);
    // Each coordinate keeps its low 16 bits, so 40 stays 40 but 70000 would be stored as 4464.
    points[index] = SAIPoint{int16_t(call.Word(2)), int16_t(call.Word(3)), int16_t(call.Word(4))};
    return 0;
}

struct SAIBuiltin {
    int index;
    BuiltinHandler handler;
};

// Being constexpr, the table has its names turned into indices at compile time. The SetAISetting
// numbers count from 1 and the template entries from 0, so SetAISetting4 writes maxTeams[3]. A
// handler missing from this table is neither bound nor listed by ComputerPlayerBuiltinIndices.
constexpr SAIBuiltin kBuiltins[] = {
    {BuiltinIndex(EScriptType::Player, "SetAIParam2"), &SetAIParam2},
    {BuiltinIndex(EScriptType::Player, "SetAIParam1"), &SetAIParam1},
    {BuiltinIndex(EScriptType::Player, "AddAITemplateValue"), &AddAITemplateValue},
    {BuiltinIndex(EScriptType::Player, "GetChosenEnemy"), &GetChosenEnemy},
    {BuiltinIndex(EScriptType::Player, "IsInGame"), &IsInGame},
    {BuiltinIndex(EScriptType::Player, "GetAIInterval"), &GetAIInterval},
    {BuiltinIndex(EScriptType::Player, "SetAIInterval"), &SetAIInterval},
    {BuiltinIndex(EScriptType::Player, "ClearAIValueList"), &ClearAIValueList},
    {BuiltinIndex(EScriptType::Player, "AddAIValue"), &AddAIValue},
    {BuiltinIndex(EScriptType::Player, "ClearAIUnitList"), &ClearAIUnitList},
    {BuiltinIndex(EScriptType::Player, "AddAIUnit"), &AddAIUnit},
    {BuiltinIndex(EScriptType::Player, "SetAIScript"), &SetAIScript},
    {BuiltinIndex(EScriptType::Player, "SetAIPair"), &SetAIPair},
    {BuiltinIndex(EScriptType::Player, "SetAISetting4"), &SetTeamLimit<3>},
    {BuiltinIndex(EScriptType::Player, "SetAISetting3"), &SetTeamLimit<2>},
    {BuiltinIndex(EScriptType::Player, "SetAISetting2"), &SetTeamLimit<1>},
    {BuiltinIndex(EScriptType::Player, "SetAISetting1"), &SetTeamLimit<0>},
    {BuiltinIndex(EScriptType::Player, "ChooseEnemy"), &ChooseEnemy},
    {BuiltinIndex(EScriptType::Player, "SetPointToQuarter"), &SetPoint<&CAIPlayer::quarterPoints>},
    {BuiltinIndex(EScriptType::Player, "SetPointToAvoid"), &SetPoint<&CAIPlayer::avoidPoints>},
    {BuiltinIndex(EScriptType::Player, "SetPointToGuard"), &SetPoint<&CAIPlayer::guardPoints>},
    {BuiltinIndex(EScriptType::Player, "SetPointToAssemble"), &SetPoint<&CAIPlayer::assemblePoints>},
    {BuiltinIndex(EScriptType::Player, "AIEnableFeatures2"), &AIEnableFeatures2},
    {BuiltinIndex(EScriptType::Player, "AIEnableFeatures"), &AIEnableFeatures},
    {BuiltinIndex(EScriptType::Player, "AIEnable"), &AIEnable},
};

} // namespace

// Binding and unbinding walk the same table, so unbinding covers exactly the indices that binding
// filled.
void BindComputerPlayerBuiltins(bool bind)
{
    for (const SAIBuiltin& builtin : kBuiltins) {
        if (bind)
            BindBuiltin(builtin.index, builtin.handler);
        else
            UnbindBuiltin(builtin.index);
    }
}

std::vector<int> ComputerPlayerBuiltinIndices()
{
    std::vector<int> indices;
    for (const SAIBuiltin& builtin : kBuiltins)
        indices.push_back(builtin.index);
    return indices;
}
