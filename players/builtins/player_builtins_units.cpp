// Player built-ins that make units: from a chassis and parts named by text, placed at once on a
// tile or the nearest free one, or delivered by the player's transport; and the saved-unit
// buffers of the player, from which units are made again.
#include "players/builtins/player_builtins.h"
#include "players/builtins/player_builtins_local.h"
#include "players/builtins/nearest_place.h"
#include "players/world/computer_players.h"
#include "players/builtins/saved_units.h"

#include "objects/designs/unit_design.h"
#include "objects/game_object.h"
#include "objects/system/object_creation.h"
#include "objects/system/type_mask.h"
#include "players/player.h"
#include "players/tech/script_design.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_rows.h"
#include "script/script_error.h"

#include <string>

using namespace playerbuiltins;

namespace {

// Overloads of one name are told apart by the last argument of BuiltinIndex; the four CreateUnit
// forms run from 3 for index 1134 down to 0 for index 1131.
constexpr int kCreateUnitExact = BuiltinIndex(EScriptType::Player, "CreateUnit", 3);
constexpr int kCreateUnitNearest = BuiltinIndex(EScriptType::Player, "CreateUnit");
// Flag bit that CreateUnitTransported accepts in place of Placed, so that a unit not yet on the
// map still counts as made.
constexpr uint32_t kAboardCarrier = 0x4000000;

// The layout of one unit form: words after the receiver are x, y, layer, script, chassis, then
// `slots` parts, `slots` seconds, then the count (when `count`) and the mode (when `mode`).
struct SUnitForm {
    int slots;
    bool count;
    bool mode;
};

// Maps a built-in index to its word layout. Indices not listed, among them 1134, 1133 and 1130,
// get two slots and no count, so a new longer form must be added here or its extra words are
// ignored.
SUnitForm FormOf(int index)
{
    switch (index) {
    case 1131:
    case 1128:
        return {4, true, false};
    case 1127:
        return {4, true, true};
    case 1132:
    case 1129:
        return {2, true, false};
    default:
        return {2, false, false};
    }
}

// Parses the design of a unit form; 0 on failure.
int ParseUnitDesign(const SBuiltinCall& call, const CWorldPlayer& receiver, CUnitDesign& design)
{
    const SUnitForm form = FormOf(call.index);
    std::string texts[2 + 8];
    bool present[2 + 8] = {};
    // Script and chassis plus a part and a second for each slot: 2 + 2 * 4 = 10 texts for four
    // slots, 6 for two. The arrays above hold the larger number.
    const size_t textCount = 2 + 2 * size_t(form.slots);
    for (size_t i = 0; i < textCount; ++i)
        present[i] = TextAt(call, 4 + i, texts[i]);
    // Gives null for a text that could not be read. The pointers reach into `texts`, so they hold
    // only until this function returns.
    auto text = [&](size_t i) { return present[i] ? texts[i].c_str() : nullptr; };
    SScriptDesignNames names;
    names.script = text(0);
    names.chassis = text(1);
    for (int k = 0; k < form.slots; ++k) {
        names.parts[k][0] = text(2 + size_t(k));
        // All parts come before all seconds. With four slots, parts are words 6 to 9 and seconds
        // words 10 to 13, so slot 0 pairs word 6 with word 10.
        names.parts[k][1] = text(2 + size_t(form.slots + k));
    }
    // The count follows the last text, at word 4 + 10 = 14 with four slots or 4 + 6 = 10 with two.
    // Forms without a count pass -1.
    names.count = form.count ? call.Int(4 + textCount) : -1;
    const CPlayer* owner = receiver.GetOwner();
    // A receiver without an owner is allowed here and parses as a player whose type is not 1.
    return ParseScriptDesign(design, names, owner != nullptr && owner->playerType == 1);
}

// CreateUnit: 1134 on exactly the tile, 1133 to 1131 on the nearest free tile.
uint32_t CreateUnit(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr || receiver->GetWorld() == nullptr)
        return 0;
    CUnitDesign design;
    if (!ParseUnitDesign(call, *receiver, design)) {
        FormatScriptErrorNoArgs("CreateUnit - Bad template", call.Word(0));
        return 0;
    }
    // Opened before the unit is created and kept to the end of the function, so creation and
    // placement both run within the receiver's world scope.
    CCurrentWorldScope scope(receiver->GetWorld());
    // Adopt takes over the reference that creation hands out, so each early return below releases
    // the unit.
    TRefPtr<CGameObject> unit = TRefPtr<CGameObject>::Adopt(CreateObjectFromDesign(design, receiver));
    if (!unit)
        return 0;
    const int x = call.Int(1), y = call.Int(2), layer = call.Int(3);
    bool placed;
    if (call.index == kCreateUnitExact) {
        unit->SetCellPosition(x, y, layer, 0, 1);
        // The outcome is read from the unit's flags after the move; the exact form does not try
        // another tile.
        placed = unit->HasFlags(ObjectFlag::Placed);
    } else {
        // The form with four part slots and a count asks the receiver's computer player, whose
        // search tries the tiles breadth-first from the wished one.
        IComputerPlayerEvents* computer = call.index == kCreateUnitNearest ? ComputerPlayerEventsOf(*receiver) : nullptr;
        int px = 0, py = 0;
        // A negative result, also used when there is no computer player, means that the search
        // below must run. Result 1 means placed; 0 or another positive value is a final failure,
        // with no second search.
        const int found = computer != nullptr ? computer->FindPlaceNear(unit.Get(), layer, x, y, &px, &py) : -1;
        if (found >= 0) {
            placed = found == 1;
        } else {
            int tried = 0;
            placed = PlaceOnNearestTile(*unit, *receiver->GetWorld(), x, y, layer, &tried);
            // Adds the number of tiles tried to the call's work, so a long search counts for more
            // than a short one. The computer player's search adds nothing here.
            call.work += uint64_t(tried);
        }
    }
    if (!placed) {
        // Only the exact form reports a bad position; a nearest-tile search that finds nothing
        // just returns 0.
        if (call.index == kCreateUnitExact)
            FormatScriptErrorNoArgs("CreateUnit - Bad position", call.Word(0));
        return 0; // the last reference goes with `unit`
    }
    // The handle is taken while `unit` still holds its reference.
    return HandleOf(unit.Get());
}

// CreateUnitTransported: 1130 to 1128 in the units' transport direction, 1127 in the given one.
uint32_t CreateUnitTransported(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr || receiver->GetOwner() == nullptr)
        return 0;
    CUnitDesign design;
    if (!ParseUnitDesign(call, *receiver, design)) {
        FormatScriptErrorNoArgs("CreateUnitTransported - Bad template", call.Word(0));
        return 0;
    }
    // Word 15 comes right after the count at word 14 in the four-slot layout. The other forms pass
    // -1 for no given direction.
    const int direction = call.index == 1127 ? call.Int(15) : -1;
    CGameObject* unit = receiver->CreateUnitTransported(design, call.Int(1), call.Int(2), call.Int(3), direction);
    // A unit counts as delivered when it is on the map or has the carrier flag. With neither, the
    // script gets 0 even though an object came back.
    if (unit == nullptr || (!unit->HasFlags(ObjectFlag::Placed) && (unit->GetFlags() & kAboardCarrier) == 0))
        return 0;
    return HandleOf(unit);
}

// --- saved units ---------------------------------------------------------------------------------

// Runs f on the receiver, or writes the report under `name` and returns 0.
template <class F>
uint32_t OnSaver(SBuiltinCall& call, const char* name, F f)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr || receiver->GetOwner() == nullptr) {
        FormatScriptErrorNoArgs(name, 0);
        return 0;
    }
    // The callback receives the world player and its owner, both non-null. Its result is cast to
    // unsigned, so a callback result of -1 would reach the script as 0xFFFFFFFF.
    return uint32_t(f(*receiver, *receiver->GetOwner()));
}

uint32_t SaveUnitsBuiltin(SBuiltinCall& call)
{
    return OnSaver(call, "SaveUnits", [&](CWorldPlayer& w, CPlayer&) {
        // Word 2 is a kind mask only at index 1238; the other form takes all kinds. The last four
        // arguments stand where SaveUnitsFromArea passes x, y, layer and range.
        return SaveUnits(w, call.Int(1), call.index == 1238 ? call.Int(2) : kAllUnitKinds, -1, 0, 0, 0);
    });
}

uint32_t SaveUnitsFromArea(SBuiltinCall& call)
{
    return OnSaver(call, "SaveUnitsFromArea", [&](CWorldPlayer& w, CPlayer&) {
        // With a mask, x to range are words 3 to 6; without one they move up to words 2 to 5.
        const size_t at = call.index == 1236 ? 3 : 2; // x, y, layer and range follow the mask
        return SaveUnits(w, call.Int(1), call.index == 1236 ? call.Int(2) : kAllUnitKinds, call.Int(at),
                         call.Int(at + 1), call.Int(at + 2), call.Int(at + 3));
    });
}

// SaveUnit (key, unit) saves; (key) and (key, mask) count.
uint32_t SaveUnitBuiltin(SBuiltinCall& call)
{
    // Handled apart from the counting forms because word 2 is a unit handle here, not a mask.
    if (call.index == 1235) {
        CWorldPlayer* receiver = Receiver(call);
        CGameObject* unit = GameObjectAt(call, 2);
        // The class is checked as well, since GameObjectAt accepts any game object and only units
        // may be saved.
        if (receiver == nullptr || receiver->GetOwner() == nullptr || unit == nullptr ||
            !IsKind(unit->GetClassId(), ClassId::Unit)) {
            FormatScriptErrorNoArgs("SaveUnit", call.Word(0));
            return 0;
        }
        return uint32_t(SaveUnit(*receiver->GetOwner(), call.Int(1), unit));
    }
    return OnSaver(call, "SaveUnit", [&](CWorldPlayer&, CPlayer& p) {
        // Index 1233 reads a mask from word 2; the key-only form counts all kinds.
        return CountSavedUnits(p, call.Int(1), call.index == 1233 ? call.Int(2) : kAllUnitKinds);
    });
}

uint32_t RestoreUnitsAtBuiltin(SBuiltinCall& call)
{
    return OnSaver(call, "RestoreUnitsAt", [&](CWorldPlayer& w, CPlayer&) {
        const bool masked = call.index == 1231;
        // The mask at word 2 pushes x, y and layer from words 2 to 4 to words 3 to 5.
        const size_t at = masked ? 3 : 2;
        int32_t restored = RestoreUnitsAt(w, call.Int(1), masked ? call.Int(2) : kAllUnitKinds, call.Int(at),
                                          call.Int(at + 1), call.Int(at + 2));
        // The call's work grows by the number of units restored, which is also the script's
        // result.
        call.work += uint64_t(restored);
        return restored;
    });
}

uint32_t ResetSavedUnitsBuiltin(SBuiltinCall& call)
{
    return OnSaver(call, "ResetSavedUnits", [&](CWorldPlayer&, CPlayer& p) {
        // The reset gives the script no result of its own, so the callback returns a plain 0.
        ResetSavedUnits(p, call.Int(1));
        return 0;
    });
}

uint32_t AppendSavedUnitsBuffer(SBuiltinCall& call)
{
    return OnSaver(call, "AppendSavedUnitsBuffer",
                   [&](CWorldPlayer&, CPlayer& p) { return AppendSavedUnits(p, call.Int(1), call.Int(2)); });
}

// The optional last number picks one overload of a name and must agree with the literal indices
// tested in FormOf and the handlers. A row bound to the wrong overload would have its words read
// in another form's layout.
constexpr SBinding kBindings[] = {
    {BuiltinIndex(EScriptType::Player, "CreateUnit", 3), &CreateUnit},
    {BuiltinIndex(EScriptType::Player, "CreateUnit", 2), &CreateUnit},
    {BuiltinIndex(EScriptType::Player, "CreateUnit", 1), &CreateUnit},
    {BuiltinIndex(EScriptType::Player, "CreateUnit"), &CreateUnit},
    {BuiltinIndex(EScriptType::Player, "CreateUnitTransported", 3), &CreateUnitTransported},
    {BuiltinIndex(EScriptType::Player, "CreateUnitTransported", 2), &CreateUnitTransported},
    {BuiltinIndex(EScriptType::Player, "CreateUnitTransported", 1), &CreateUnitTransported},
    {BuiltinIndex(EScriptType::Player, "CreateUnitTransported"), &CreateUnitTransported},
    {BuiltinIndex(EScriptType::Player, "SaveUnits", 1), &SaveUnitsBuiltin},
    {BuiltinIndex(EScriptType::Player, "SaveUnits"), &SaveUnitsBuiltin},
    {BuiltinIndex(EScriptType::Player, "SaveUnitsFromArea", 1), &SaveUnitsFromArea},
    {BuiltinIndex(EScriptType::Player, "SaveUnitsFromArea"), &SaveUnitsFromArea},
    {BuiltinIndex(EScriptType::Player, "SaveUnit", 2), &SaveUnitBuiltin},
    {BuiltinIndex(EScriptType::Player, "SaveUnit", 1), &SaveUnitBuiltin},
    {BuiltinIndex(EScriptType::Player, "SaveUnit"), &SaveUnitBuiltin},
    {BuiltinIndex(EScriptType::Player, "RestoreUnitsAt", 1), &RestoreUnitsAtBuiltin},
    {BuiltinIndex(EScriptType::Player, "RestoreUnitsAt"), &RestoreUnitsAtBuiltin},
    {BuiltinIndex(EScriptType::Player, "ResetSavedUnits"), &ResetSavedUnitsBuiltin},
    {BuiltinIndex(EScriptType::Player, "AppendSavedUnitsBuffer"), &AppendSavedUnitsBuffer},
};

} // namespace

void BindPlayerUnitBuiltins(bool bind) { Bind(kBindings, bind); }
