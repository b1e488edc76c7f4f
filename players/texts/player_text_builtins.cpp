// The player type's five text families and its five plain text built-ins. Only a call whose
// receiver belongs to the player at this machine shows anything.
#include "players/texts/text_builtins.h"

#include <string>

#include "core/text/translation.h"
#include "players/builtins/player_builtins_local.h"
#include "players/mission/mission_builtin_frame.h"
#include "players/player.h"
#include "players/texts/text_builtin_frame.h"
#include "players/texts/text_targets.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_rows.h"
#include "script/script_error.h"

namespace {

using namespace textbuiltins;

// `coloured` settles two things in PlayerFamilyCall: which word holds the key, and whether word 2
// is passed on as a colour.
struct SPlayerFamily {
    int first;
    const char* errorName;
    ETextTarget target;
    bool coloured; // a colour word follows the place word
};

constexpr SPlayerFamily kFamilies[] = {
    {TextFamily::kPlayerToolbarTooltip, "SetToolbarTooltip2", ETextTarget::ToolbarTooltip, false},
    {TextFamily::kPlayerToolbarTextCol, "SetToolbarText2", ETextTarget::ToolbarTextCol, true},
    {TextFamily::kPlayerToolbarText, "SetToolbarText2", ETextTarget::ToolbarText, false},
    {TextFamily::kPlayerConsoleTextCol, "SetConsoleTextCol2", ETextTarget::ConsoleTextCol, true},
    {TextFamily::kPlayerConsoleText, "SetConsoleText2", ETextTarget::ConsoleText, false},
};
// Puts the last family's start at 942. The handler divides by kFamilySize to find a row, so
// reordering rows or leaving a gap between them would pick the wrong target.
static_assert(kFamilies[4].first + kFamilySize == 1068, "the families end before the computer player's built-ins");

// The world slot of the receiver when it is the local player's, -1 otherwise.
int LocalWorldSlot(const CWorldPlayer& receiver)
{
    // A receiver without an owner is treated like one owned by a player elsewhere.
    const CPlayer* owner = receiver.GetOwner();
    if (owner == nullptr || owner->isLocal == 0)
        return -1;
    return SlotOfWorld(receiver.GetWorld());
}

// The text comes first, then the receiver, then the local test. A missing receiver is therefore
// reported whichever player was meant, while a receiver that isn't local ends the call silently.
uint32_t PlayerFamilyCall(SBuiltinCall& call)
{
    // An index 300 past the first family's start gives row 2 (300 / 126), the uncoloured toolbar
    // text, with variant 48.
    const int familyIndex = (call.index - TextFamily::kPlayerToolbarTooltip) / kFamilySize;
    if (familyIndex < 0 || familyIndex >= int(std::size(kFamilies)))
        return 0;
    const SPlayerFamily& family = kFamilies[familyIndex];
    CRefWString text;
    // Words run receiver 0, place 1, then the key at 2, or colour 2 and the key at 3.
    if (!BuildFamilyText(call, call.index - family.first, family.coloured ? 3 : 2, text))
        return 0;
    CWorldPlayer* receiver = playerbuiltins::Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorNoArgs(family.errorName, 0);
        return 0;
    }
    const int worldSlot = LocalWorldSlot(*receiver);
    if (worldSlot < 0)
        return 0;
    ShowTextInInterface(family.target, worldSlot, call.Int(1), family.coloured ? call.Int(2) : -1, text);
    return 0;
}

// The plain built-ins: where the place, colour and key words stand.
struct SPlainText {
    // Word positions are kept per row because the built-ins don't agree on their order. 0 can mean
    // no colour since word 0 is the receiver.
    int index;
    ETextTarget target;
    int placeWord;
    int colourWord; // 0: none
    int keyWord;
};

// SetToolbarTextCol is the odd row: its colour comes before the slot, where SetConsoleTextCol has
// the place first.
constexpr SPlainText kPlain[] = {
    {BuiltinIndex(EScriptType::Player, "SetConsoleTextCol"), ETextTarget::ConsoleTextCol, 1, 2,
     3},                                                                                      // display, colour, key
    {BuiltinIndex(EScriptType::Player, "SetConsoleText"), ETextTarget::ConsoleText, 1, 0, 2}, // display, key
    {BuiltinIndex(EScriptType::Player, "SetToolbarTooltip"), ETextTarget::ToolbarTooltip, 1, 0, 2}, // slot, key
    {BuiltinIndex(EScriptType::Player, "SetToolbarTextCol"), ETextTarget::ToolbarTextCol, 2, 1, 3}, // colour, slot, key
    {BuiltinIndex(EScriptType::Player, "SetToolbarText"), ETextTarget::ToolbarText, 1, 0, 2},       // slot, key
};

// Shared handler for the kPlain rows. Unlike the families, it checks the receiver and the local
// player before reading the key, so a call for another player ends without a lookup or
// translation.
uint32_t PlainTextCall(SBuiltinCall& call)
{
    // Found by search, not by division as for the families: each row stands for a single index
    // taken from its built-in's name.
    const SPlainText* row = nullptr;
    for (const SPlainText& r : kPlain)
        if (r.index == call.index)
            row = &r;
    if (row == nullptr)
        return 0;
    CWorldPlayer* receiver = playerbuiltins::Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorNoArgs(playerbuiltins::NameOf(call), 0);
        return 0;
    }
    const int worldSlot = LocalWorldSlot(*receiver);
    if (worldSlot < 0)
        return 0;
    std::string key;
    if (!playerbuiltins::TextAt(call, size_t(row->keyWord), key))
        return 0;
    // The translation as it stands: placeholders are not filled.
    const CRefWString text(Translate(key.c_str()));
    // For SetToolbarTextCol this passes word 2 as the place and word 1 as the colour; for
    // SetToolbarText, word 1 and -1.
    ShowTextInInterface(row->target, worldSlot, call.Int(size_t(row->placeWord)),
                        row->colourWord != 0 ? call.Int(size_t(row->colourWord)) : -1, text);
    return 0;
}

} // namespace

// Covers 5 * 126 = 630 family indices and the five plain ones. Both directions loop over the same
// tables, so a row added there is bound and unbound without changes here.
void BindPlayerTextBuiltins(bool bind)
{
    for (const SPlayerFamily& family : kFamilies)
        for (int i = 0; i < kFamilySize; ++i) {
            if (bind)
                BindBuiltin(family.first + i, &PlayerFamilyCall);
            else
                UnbindBuiltin(family.first + i);
        }
    for (const SPlainText& row : kPlain) {
        if (bind)
            BindBuiltin(row.index, &PlainTextCall);
        else
            UnbindBuiltin(row.index);
    }
}
