// Player built-ins over the player's technology: research and building switches, disabled
// commands, unit designs and count limits named by text, and the research variants that prepare a
// computer player's research.
#include "players/builtins/player_builtins.h"
#include "players/builtins/player_builtins_local.h"

#include "objects/designs/unit_design.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/tech/design_chooser.h"
#include "players/tech/script_design.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_rows.h"
#include "script/script_error.h"

#include <string>

using namespace playerbuiltins;

namespace {

// The text arguments of one call, kept while the call lasts; null for a null address.
class CTextArgs {
public:
    // Words first .. first + count - 1; the word `intWord` (an int among the texts) is not read.
    CTextArgs(const SBuiltinCall& call, size_t first, size_t count, size_t intWord = 0)
    {
        // The kMax bound keeps a larger count inside the arrays. The skip test compares word
        // numbers, not slots: with first 1 and intWord 3, slot 2 stays unread and gives null. The
        // default intWord 0 skips nothing for the callers here, since they start at word 1 or 2
        // and word 0 is the receiver.
        for (size_t i = 0; i < count && i < kMax; ++i)
            if (first + i != intWord)
                m_present[i] = TextAt(call, first + i, m_texts[i]);
    }
    // The pointer belongs to m_texts, so it must not be used after this object is gone. An index
    // past the end gives null like a missing text.
    const char* operator[](size_t i) const { return i < kMax && m_present[i] ? m_texts[i].c_str() : nullptr; }

private:
    // Twelve fits the longest form: name, script, the place of the count, chassis and four pairs,
    // 4 + 8 = 12. A longer form needs a larger value, or its last texts read as null.
    static constexpr size_t kMax = 12;
    std::string m_texts[kMax];
    // Kept apart from the strings so that a text read as empty still gives a pointer, while one
    // that could not be read gives null.
    bool m_present[kMax] = {};
};

bool IsComputerPlayer(const CPlayer& player) { return player.playerType == CPlayer::kComputerPlayerType; }

// Call this after the player's research has changed. It does nothing for other player types or for
// a computer player that has no design chooser.
void RepickForComputer(CPlayer& player)
{
    if (IsComputerPlayer(player) && player.GetDesignChooser() != nullptr)
        player.GetDesignChooser()->RepickAll();
}

// --- research and commands -------------------------------------------------------------------------

uint32_t EnableResearch(SBuiltinCall& call)
{
    std::string name;
    // The name is read before the receiver is checked so that the error report can include it.
    const bool hasName = TextAt(call, 1, name);
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorTextInt("EnableResearch", 0, hasName ? name.c_str() : nullptr, call.Int(2));
        return 0;
    }
    // A null or unreadable name with a valid receiver is ignored without a report.
    if (hasName)
        receiver->EnableResearch(name.c_str(), call.Int(2));
    return 0;
}

uint32_t EnableBuilding(SBuiltinCall& call)
{
    std::string name;
    const bool hasName = TextAt(call, 1, name);
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorTextInt("EnableBuilding", 0, hasName ? name.c_str() : nullptr, call.Int(2));
        return 0;
    }
    if (hasName)
        receiver->EnableBuilding(name.c_str(), call.Int(2));
    return 0;
}

// Works on the owner, not on the world player, so a receiver that exists but has no owner also
// ends in the report.
uint32_t AddResearch(SBuiltinCall& call)
{
    std::string name;
    const bool hasName = TextAt(call, 1, name);
    CPlayer* owner = OwnerOf(call);
    if (owner == nullptr) {
        FormatScriptErrorText("AddResearch", 0, hasName ? name.c_str() : nullptr);
        return 0;
    }
    // The value -1 covers both a name that could not be read and one the lookup does not know;
    // either way the call ends without a report.
    const int32_t research = hasName ? ObjectServices::FindDataByName(name.c_str()) : -1;
    if (research == -1)
        return 0;
    owner->GrantResearch(research);
    // Must follow the grant, so that the designs are picked again with the new research in place.
    RepickForComputer(*owner);
    return 0;
}

// IsResearchEnabled (1179) and IsResearchInvented (1178).
uint32_t ResearchQuery(SBuiltinCall& call)
{
    std::string name;
    const bool hasName = TextAt(call, 1, name);
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        // One handler serves two built-ins, so the reported name comes from the descriptor of the
        // called index.
        FormatScriptErrorText(NameOf(call), 0, hasName ? name.c_str() : nullptr);
        return 0;
    }
    // The script gets the same 0 for an unreadable name as for a query that answers no.
    if (!hasName)
        return 0;
    // Only index 1179 is tested, so an index newly bound to this handler would be answered as
    // IsResearchInvented.
    return uint32_t(call.index == 1179 ? receiver->IsResearchEnabled(name.c_str())
                                       : receiver->IsResearchInvented(name.c_str()));
}

uint32_t CopyResearchFrom(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOf(call);
    CWorldPlayer* other = WorldPlayerAt(call, 1);
    // Both sides need an owner, because the technology is copied between the CPlayer objects. A
    // missing one ends the call without a report.
    if (owner == nullptr || other == nullptr || other->GetOwner() == nullptr)
        return 0;
    owner->CopyTechnologyFrom(other->GetOwner());
    RepickForComputer(*owner);
    return 0;
}

uint32_t EnableCommand(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorInt2("EnableCommand", 0, call.Int(1), call.Int(2));
        return 0;
    }
    // The world player takes the command switch itself, so unlike AddResearch this needs no owner.
    receiver->EnableCommand(call.Int(1), call.Int(2));
    return 0;
}

// IsCommandEnabled (1176) and IsCommandDisabled (1175).
uint32_t CommandQuery(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorInt(NameOf(call), 0, call.Int(1));
        return 0;
    }
    // Any index other than 1176 asks the disabled question. The two queries go to separate
    // methods; neither result is derived here by negating the other.
    return uint32_t(call.index == 1176 ? receiver->IsCommandEnabled(call.Int(1))
                                       : receiver->IsCommandDisabled(call.Int(1)));
}

// --- unit designs and count limits ---------------------------------------------------------------

// The names of a design form: `first` is the word of its first text (name, or script for the
// forms without a name), then count and chassis; `fourSlots` reads four (part, second) pairs,
// otherwise two pairs into slots 0 and 2.
SScriptDesignNames DesignNames(const CTextArgs& texts, const SBuiltinCall& call, bool withName, bool fourSlots)
{
    // texts holds: [name], script, (count is an int), chassis, pairs.
    SScriptDesignNames names;
    // Slot t always matches word first + t, so the walk must step in exactly the order of the
    // argument words.
    size_t t = 0;
    if (withName)
        names.name = texts[t++];
    names.script = texts[t++];
    // The count is the third word after the receiver with a name and the second without one. The
    // callers pass the same word, 3 or 2, as intWord, so that the integer is not read as a text
    // address.
    names.count = call.Int(withName ? 3 : 2);
    ++t; // the count word
    names.chassis = texts[t++];
    // With a name the pairs begin at word 5: words 5 and 6 fill parts[0], and words 11 and 12 fill
    // parts[3]. Without a name each pair sits one word earlier.
    if (fourSlots) {
        for (int k = 0; k < 4; ++k) {
            names.parts[k][0] = texts[t++];
            names.parts[k][1] = texts[t++];
        }
    } else {
        // Words 5 and 6 of a named form go to parts[0], words 7 and 8 to parts[2]. Slots 1 and 3
        // keep what SScriptDesignNames starts with.
        for (int k : {0, 2}) {
            names.parts[k][0] = texts[t++];
            names.parts[k][1] = texts[t++];
        }
    }
    return names;
}

// AddObjectTemplate_1 (1115, 1114 with a number) and AddObjectTemplate_2 (1113, 1112).
uint32_t AddObjectTemplate(SBuiltinCall& call)
{
    const bool fourSlots = call.index == 1113 || call.index == 1112;
    const bool withNumber = call.index == 1114 || call.index == 1112;
    CPlayer* owner = OwnerOf(call);
    if (owner == nullptr) {
        FormatScriptErrorNoArgs(NameOf(call), 0);
        // Failure is -1 here, which the script receives as 0xFFFFFFFF; the removal built-ins
        // return 0 instead.
        return uint32_t(-1);
    }
    // Counts the slots from word 1 on, with the integer's place included: name, script, count and
    // chassis are 4, plus 8 for four pairs or 4 for two.
    const size_t texts = fourSlots ? 12 : 8;
    // A named local, because the design names hold pointers into its strings until the parse is
    // done.
    const CTextArgs args(call, 1, texts, 3);
    CUnitDesign design;
    if (!ParseScriptDesign(design, DesignNames(args, call, true, fourSlots), owner->playerType == 1)) {
        FormatScriptErrorNoArgs("AddObjectTemplate - Bad template", call.Word(0));
        return uint32_t(-1);
    }
    // The number follows the last text, at word 1 + 12 = 13 with four pairs or 1 + 8 = 9 with two.
    // It is set after the parse, so the parse cannot overwrite it.
    design.designNumber = withNumber ? call.Int(1 + texts) : -1;
    return uint32_t(owner->AddDesignFromScript(design));
}

// RemoveObjectTemplate_2 (1110) and RemoveObjectTemplate_3 (1109).
uint32_t RemoveObjectTemplate(SBuiltinCall& call)
{
    const bool fourSlots = call.index == 1109;
    CPlayer* owner = OwnerOf(call);
    if (owner == nullptr) {
        FormatScriptErrorNoArgs(NameOf(call), 0);
        return 0;
    }
    // One slot fewer than in AddObjectTemplate, as there is no name: script, count and chassis are
    // 3, plus 8 or 4 for the pairs. The count is therefore word 2.
    const CTextArgs args(call, 1, fourSlots ? 11 : 7, 2);
    CUnitDesign design;
    // A design that does not parse removes nothing and, unlike in AddObjectTemplate, is not
    // reported.
    if (ParseScriptDesign(design, DesignNames(args, call, false, fourSlots), owner->playerType == 1))
        owner->RemoveDesignLike(design);
    return 0;
}

uint32_t RemoveObjectTemplateById(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOf(call);
    if (owner == nullptr) {
        FormatScriptErrorNoArgs("QS_RemoveObjectTemplate_1", 0);
        return 0;
    }
    owner->DeleteDesign(call.Int(1));
    return 0;
}

uint32_t SetCommandStateForObjectTemplate(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOf(call);
    if (owner == nullptr) {
        FormatScriptErrorNoArgs("SetCommandStateForObjectTemplate", 0);
        return 0;
    }
    owner->SetDesignPresetCommand(call.Int(1), call.Int(2), call.Int(3));
    return 0;
}

// (limit, chassis, part) at 1107; (limit, chassis, A..H) at 1106: slots {A, E} .. {D, H}.
uint32_t SetObjectTemplateCountLimit(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOf(call);
    if (owner == nullptr) {
        FormatScriptErrorNoArgs("SetObjectTemplateCountLimit", 0);
        return 0;
    }
    const bool full = call.index == 1106;
    // Word 1 is the limit, so the texts start at word 2 with the chassis in args[0]. The full form
    // has 1 + 8 = 9 texts, the short one 1 + 1 = 2, and there is no integer among them to skip.
    const CTextArgs args(call, 2, full ? 9 : 2);
    // Starts as all null, so the short form leaves every entry but parts[0][0] null.
    const char* parts[4][2] = {};
    if (full) {
        for (int k = 0; k < 4; ++k) {
            // The eight part texts come as two runs of four, not as neighbouring pairs as in
            // DesignNames. For k = 3 the pair is args[4] and args[8], which are words 6 and 10.
            parts[k][0] = args[1 + size_t(k)];
            parts[k][1] = args[5 + size_t(k)];
        }
    } else {
        parts[0][0] = args[1];
    }
    CUnitDesign pattern;
    if (!ParseDesignPattern(pattern, args[0], parts)) {
        FormatScriptErrorNoArgs("SetObjectTemplateCountLimit - bad template", call.Word(0));
        return 0;
    }
    owner->SetTypeCountLimit(pattern, call.Int(1));
    return 0;
}

// --- research variants ---------------------------------------------------------------------------

CDesignChooser* ChooserOf(const SBuiltinCall& call)
{
    // Null for a missing receiver, a missing owner or an owner without a chooser; the callers
    // treat the three alike and skip the change silently.
    CPlayer* owner = OwnerOf(call);
    return owner != nullptr ? owner->GetDesignChooser() : nullptr;
}

uint32_t SetResearchVariantsCount(SBuiltinCall& call)
{
    if (CDesignChooser* chooser = ChooserOf(call))
        chooser->SetVariantCount(call.Int(1));
    return 0;
}

uint32_t SetResearchVariantValue(SBuiltinCall& call)
{
    if (CDesignChooser* chooser = ChooserOf(call))
        chooser->SetVariantGroup(call.Int(1), call.Int(2));
    return 0;
}

uint32_t AddNewResearchToVariant(SBuiltinCall& call)
{
    std::string name;
    if (Receiver(call) == nullptr || !TextAt(call, 2, name))
        return 0;
    // The name is looked up before the chooser is fetched, so a bad research name is reported even
    // for a player that has no chooser.
    const int32_t research = ObjectServices::FindDataByName(name.c_str());
    if (research == -1) {
        FormatScriptErrorText("AddNewResearchToVariant - bad research name", call.Word(0), name.c_str());
        return 0;
    }
    if (CDesignChooser* chooser = ChooserOf(call))
        chooser->AddResearchToVariant(call.Int(1), research);
    return 0;
}

uint32_t AddVariantResearch(SBuiltinCall& call)
{
    std::string name;
    CDesignChooser* chooser = ChooserOf(call);
    if (chooser == nullptr || !TextAt(call, 1, name))
        return 0;
    // The name is handed on as text, without the lookup and bad-name report that
    // AddNewResearchToVariant has.
    chooser->SetResearchRole(name.c_str(), call.Int(2));
    return 0;
}

// Several rows share a handler that tells its forms apart by literal index, such as 1179 or 1113.
// If the indices of the native table move, these rows follow through BuiltinIndex but the literals
// in the handlers do not.
constexpr SBinding kBindings[] = {
    {BuiltinIndex(EScriptType::Player, "EnableResearch"), &EnableResearch},
    {BuiltinIndex(EScriptType::Player, "AddResearch"), &AddResearch},
    {BuiltinIndex(EScriptType::Player, "EnableBuilding"), &EnableBuilding},
    {BuiltinIndex(EScriptType::Player, "IsResearchEnabled"), &ResearchQuery},
    {BuiltinIndex(EScriptType::Player, "IsResearchInvented"), &ResearchQuery},
    {BuiltinIndex(EScriptType::Player, "EnableCommand"), &EnableCommand},
    {BuiltinIndex(EScriptType::Player, "IsCommandEnabled"), &CommandQuery},
    {BuiltinIndex(EScriptType::Player, "IsCommandDisabled"), &CommandQuery},
    {BuiltinIndex(EScriptType::Player, "CopyResearchFrom"), &CopyResearchFrom},
    {BuiltinIndex(EScriptType::Player, "AddObjectTemplate_1", 1), &AddObjectTemplate},
    {BuiltinIndex(EScriptType::Player, "AddObjectTemplate_1"), &AddObjectTemplate},
    {BuiltinIndex(EScriptType::Player, "AddObjectTemplate_2", 1), &AddObjectTemplate},
    {BuiltinIndex(EScriptType::Player, "AddObjectTemplate_2"), &AddObjectTemplate},
    {BuiltinIndex(EScriptType::Player, "QS_RemoveObjectTemplate_1"), &RemoveObjectTemplateById},
    {BuiltinIndex(EScriptType::Player, "RemoveObjectTemplate_2"), &RemoveObjectTemplate},
    {BuiltinIndex(EScriptType::Player, "RemoveObjectTemplate_3"), &RemoveObjectTemplate},
    {BuiltinIndex(EScriptType::Player, "SetCommandStateForObjectTemplate"), &SetCommandStateForObjectTemplate},
    {BuiltinIndex(EScriptType::Player, "SetObjectTemplateCountLimit", 1), &SetObjectTemplateCountLimit},
    {BuiltinIndex(EScriptType::Player, "SetObjectTemplateCountLimit"), &SetObjectTemplateCountLimit},
    {BuiltinIndex(EScriptType::Player, "SetResearchVariantsCount"), &SetResearchVariantsCount},
    {BuiltinIndex(EScriptType::Player, "AddNewResearchToVariant"), &AddNewResearchToVariant},
    {BuiltinIndex(EScriptType::Player, "SetResearchVariantValue"), &SetResearchVariantValue},
    {BuiltinIndex(EScriptType::Player, "AddVariantResearch"), &AddVariantResearch},
};

} // namespace

void BindPlayerTechBuiltins(bool bind) { Bind(kBindings, bind); }
