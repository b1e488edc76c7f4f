// The player built-in CreateMine (index 1123): a mine of a named type for the receiving world
// player on a tile, made at once.
#include "units/builtins/unit_builtins.h"

#include <string>

#include "objects/active/active_services.h"
#include "platform/x86/guest_handles.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "script/script_error.h"
#include "units/unit_services.h"
#include "weapons/mine.h"

namespace {

constexpr int kCreateMine = BuiltinIndex(EScriptType::Player, "CreateMine");

CWorldPlayer* ReceivingPlayer(const SBuiltinCall& call)
{
    CGuestHandles* handles = UnitScriptHandles();
    if (handles == nullptr)
        return nullptr;
    auto* object = static_cast<CRefPersistent*>(handles->ObjectOf(call.Word(0)));
    return object != nullptr ? ActiveServices::Get().AsWorldPlayer(object) : nullptr;
}

// Receiver, tile x, tile y, layer, type name. 1 when the mine was made or the tile already held
// one on the layer; 0 when no mine could be placed there, without a receiver or a name, and for
// a name that is no mine type (with its report).
uint32_t CreateMineBuiltin(SBuiltinCall& call)
{
    CWorldPlayer* owner = ReceivingPlayer(call);
    std::string name;
    if (owner == nullptr || call.memory == nullptr || !call.memory->ReadText(call.Word(4), name))
        return 0;
    const int32_t type = ObjectServices::FindRecordByName(name.c_str());
    const CTemplateRecord* record = type >= 0 ? ObjectServices::GetRecord(type) : nullptr;
    if (record == nullptr || !IsKind(uint32_t(record->GetValue(TemplateValue::ClassId)), ClassId::Mine)) {
        FormatScriptErrorText("CreateMine - bad mine ID", call.Word(0), name.c_str());
        return 0;
    }
    return CreateMine(type, owner, call.Int(1), call.Int(2), call.Int(3)) >= 0 ? 1 : 0;
}

} // namespace

void BindMineBuiltin(bool bind)
{
    if (bind)
        BindBuiltin(kCreateMine, &CreateMineBuiltin);
    else
        UnbindBuiltin(kCreateMine);
}
