// The mission type's seven text families and AddBriefing with the key only.
#include "players/texts/text_builtins.h"

#include <string>

#include "core/text/translation.h"
#include "players/mission/mission_builtin_frame.h"
#include "players/mission/mission_script.h"
#include "players/texts/text_builtin_frame.h"
#include "players/texts/text_targets.h"
#include "script/script_error.h"

namespace {

using namespace textbuiltins;

enum class EMissionTarget : uint8_t { Interface, Briefing, Goal };

// One row per run of kFamilySize consecutive indices. `interfaceTarget` is read only for the
// Interface kind; the briefing and goal rows carry a value there just to fill the field.
struct SMissionFamily {
    int first;
    const char* errorName;
    int leading; // int words between the receiver and the key
    EMissionTarget kind;
    ETextTarget interfaceTarget;
};

// In table order; each family takes the 126 indices from its first.
constexpr SMissionFamily kFamilies[] = {
    {TextFamily::kMissionToolbarTooltip, "SetToolbarTooltip2", 1, EMissionTarget::Interface,
     ETextTarget::ToolbarTooltip},
    {TextFamily::kMissionToolbarTextCol, "SetToolbarText2", 2, EMissionTarget::Interface, ETextTarget::ToolbarTextCol},
    {TextFamily::kMissionToolbarText, "SetToolbarText2", 1, EMissionTarget::Interface, ETextTarget::ToolbarText},
    {TextFamily::kMissionConsoleTextCol, "SetConsoleTextCol2", 2, EMissionTarget::Interface,
     ETextTarget::ConsoleTextCol},
    {TextFamily::kMissionConsoleText, "SetConsoleText2", 1, EMissionTarget::Interface, ETextTarget::ConsoleText},
    {TextFamily::kMissionBriefing, "AddBriefing", 0, EMissionTarget::Briefing, ETextTarget::ConsoleText},
    {TextFamily::kMissionGoal, "RegisterGoal", 1, EMissionTarget::Goal, ETextTarget::ConsoleText},
};
// With 126 indices to a family, the last one must start at 2010. MissionFamilyCall finds the row
// by division, so the rows must also follow each other without gaps and in index order.
static_assert(kFamilies[6].first + kFamilySize == 2136, "the families end before the other mission built-ins");

// Shared handler for the whole table: the index gives the family and the variant within it. The
// text is built before the receiver is checked, because the briefing and goal errors quote it.
uint32_t MissionFamilyCall(SBuiltinCall& call)
{
    // An index 130 past the first family's start gives row 1 (130 / 126), and subtracting that
    // row's `first` leaves variant 4.
    const int familyIndex = (call.index - TextFamily::kMissionToolbarTooltip) / kFamilySize;
    if (familyIndex < 0 || familyIndex >= int(std::size(kFamilies)))
        return 0;
    const SMissionFamily& family = kFamilies[familyIndex];
    CRefWString text;
    // Word 0 is the receiver, so the key stands at 1 + leading: word 1 for a briefing, 2 for a
    // goal, 3 for the coloured families.
    if (!BuildFamilyText(call, call.index - family.first, size_t(1 + family.leading), text))
        return 0;
    CMissionScript* mission = MissionReceiver(call);
    switch (family.kind) {
    case EMissionTarget::Interface:
        if (mission == nullptr) {
            FormatScriptErrorNoArgs(family.errorName, 0);
            return 0;
        }
        // Only families with two leading words have a word 2 to read before the key; the others
        // pass -1.
        ShowTextInInterface(family.interfaceTarget, SlotOfWorld(mission->GetWorld()), call.Int(1),
                            family.leading > 1 ? call.Int(2) : -1, text);
        return 0;
    case EMissionTarget::Briefing:
        if (mission == nullptr) {
            FormatScriptErrorText(family.errorName, call.Word(0), NarrowText(text).GetText());
            return 0;
        }
        AddBriefingPage(*mission, text);
        return 0;
    case EMissionTarget::Goal: {
        // Goal numbers past the list's cap are refused like negative ones.
        SMissionGoal* goal = mission != nullptr ? mission->GoalAt(call.Int(1)) : nullptr;
        // A missing mission and a refused goal number share this path, and the error carries both
        // the receiver word and the number.
        if (goal == nullptr) {
            FormatScriptErrorKeyNum(family.errorName, call.Word(0), call.Int(1), NarrowText(text).GetText());
            return 0;
        }
        goal->text = text;
        return 0;
    }
    }
    return 0;
}

// (key): the translation as it stands, placeholders and all.
uint32_t AddBriefingKeyOnly(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    std::string key;
    // Read before the mission is tested, so that the error can name the key even when the receiver
    // is missing.
    const bool hasKey = ReadTextArgument(call, 1, &key);
    if (mission == nullptr || !hasKey) {
        FormatScriptErrorText("AddBriefing", call.Word(0), hasKey ? key.c_str() : nullptr);
        return 0;
    }
    AddBriefingPage(*mission, CRefWString(Translate(key.c_str())));
    return 0;
}

} // namespace

// Binding and unbinding walk the same table, so both cover the same 7 * 126 = 882 family indices,
// plus the key-only built-in, which has no row.
void BindMissionTextBuiltins(bool bind)
{
    for (const SMissionFamily& family : kFamilies)
        for (int i = 0; i < kFamilySize; ++i) {
            if (bind)
                BindBuiltin(family.first + i, &MissionFamilyCall);
            else
                UnbindBuiltin(family.first + i);
        }
    if (bind)
        BindBuiltin(TextFamily::kMissionBriefingKeyOnly, &AddBriefingKeyOnly);
    else
        UnbindBuiltin(TextFamily::kMissionBriefingKeyOnly);
}
