/*
 * Lets mission scripts create and remove map objects through native handlers.
 * BindMissionArtefactBuiltins installs or removes the handlers by index; a called handler finds
 * its mission, reads its arguments by position and works on that mission's world. The artefact
 * handlers each serve two forms of a call and tell them apart by the call's index. The creating
 * handlers make the mission's world current first and return a script handle, or 0 on failure.
 */
#include "objects_special/map_object_script_builtins.h"

#include <string>

#include "objects/map_object.h"
#include "objects/system/object_services.h"
#include "objects/system/type_mask.h"
#include "objects_special/artefact.h"
#include "platform/x86/guest_handles.h"
#include "players/mission/mission_builtin_frame.h"
#include "players/mission/mission_script.h"
#include "script/builtins/builtin_rows.h"
#include "script/script_error.h"
#include "world/missions/mission_manager.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

constexpr int kCreateArtefact2 = BuiltinIndex(EScriptType::Mission, "CreateArtefact2");
constexpr int kRemoveArtefactNamed = BuiltinIndex(EScriptType::Mission, "RemoveArtefact");

uint32_t HandleOf(CGameObject* object)
{
    // A missing handle table or a null object gives 0, the same value scripts get for a failed
    // creation.
    CGuestHandles* handles = MissionManagerHandles();
    return handles != nullptr && object != nullptr ? handles->HandleOf(static_cast<CRefPersistent*>(object)) : 0;
}

// (template, x, y, layer, number[, player]): an artefact of the template on the tile; the form
// without a player leaves it without an owner.
uint32_t CreateArtefact(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    std::string name;
    const bool named = ReadTextArgument(call, 1, &name);
    const int32_t x = call.Int(2), y = call.Int(3), layer = call.Int(4), number = call.Int(5);
    // Argument 6 is read only for the form that has it; the other form shows player 0 in the error
    // text but creates with kNoOwner.
    const bool withPlayer = call.index == kCreateArtefact2;
    const int32_t player = withPlayer ? call.Int(6) : 0;
    if (mission == nullptr || (layer != 0 && layer != 1)) {
        FormatScriptErrorTextInt5(BuiltinName(call), call.Word(0), name.c_str(), x, y, layer, number, player);
        return 0;
    }
    if (!named || mission->GetWorld() == nullptr)
        return 0;
    CCurrentWorldScope scope(mission->GetWorld());
    CArtefact* artefact =
        CreateArtefactByName(name.c_str(), x, y, layer, number, withPlayer ? player : CArtefact::kNoOwner);
    return HandleOf(artefact);
}

// (x, y, layer[, template]): takes the first artefact lying on the tile (of the template, when
// one is named and known) off the map.
uint32_t RemoveArtefact(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    if (mission == nullptr) {
        FormatScriptErrorNoArgs(BuiltinName(call), call.Word(0));
        return 0;
    }
    const int32_t x = call.Int(1), y = call.Int(2), layer = call.Int(3);
    int32_t templateRef = -1;
    std::string name;
    if (call.index == kRemoveArtefactNamed && ReadTextArgument(call, 4, &name)) {
        templateRef = ObjectServices::FindRecordByName(name.c_str());
        // An unknown name leaves the reference at -1, so the search goes on without a template
        // filter.
        if (templateRef == -1)
            FormatScriptErrorText("RemoveArtefact - bad artefact name ", call.Word(0), name.c_str());
    }
    const CWorld* world = mission->GetWorld();
    CGameObject* found = nullptr;
    if (world != nullptr && world->rect.Contains(x, y)) {
        // A cell spans 4 by 4 tiles: x 13 falls in cell column 3 together with 12 to 15, hence the
        // exact tile comparison inside.
        ForEachLiveInCell(x >> 2, y >> 2, [&](CGameObject& object) {
            const SMapPosition& at = object.GetPosition();
            if (found == nullptr && IsKind(object.GetClassId(), ClassId::Artefact) && at.TileX() == x &&
                at.TileY() == y && at.Layer() == layer && (templateRef == -1 || object.GetTemplateRef() == templateRef))
                found = &object;
        });
    }
    if (found == nullptr) {
        FormatScriptErrorInt3("RemoveArtefact - no artefact in point ", call.Word(0), x, y, layer);
        return 0;
    }
    // Removal waits until the cell walk is over, so the list does not change during it. The result
    // is 0 here too, so a script cannot tell success by it.
    found->OnStage(0);
    return 0;
}

// (x, y, layer, direction, template): a passive map object of the template on the tile, turned
// to one of four directions.
uint32_t CreatePassive(SBuiltinCall& call)
{
    CMissionScript* mission = MissionReceiver(call);
    std::string name;
    const bool named = ReadTextArgument(call, 5, &name);
    if (mission == nullptr || !named) {
        FormatScriptErrorText(BuiltinName(call), call.Word(0), name.c_str());
        return 0;
    }
    CWorld* world = mission->GetWorld();
    const int32_t x = call.Int(1), y = call.Int(2), layer = call.Int(3);
    const int32_t templateRef = ObjectServices::FindRecordByName(name.c_str());
    const CTemplateRecord* record = templateRef != -1 ? ObjectServices::GetRecord(templateRef) : nullptr;
    // The template's class is checked before creation, so a template of another kind leaves no
    // object to undo.
    if (world == nullptr || record == nullptr ||
        !IsKind(CTypeMask(record->GetValue(TemplateValue::ClassId)), ClassId::Passive))
        return 0;
    if (!world->rect.Contains(x, y) || (layer != 0 && layer != 1))
        return 0;
    CCurrentWorldScope scope(world);
    CGameObject* object = ObjectServices::World().CreateObjectFromTemplate(templateRef, nullptr, 1);
    if (object == nullptr)
        return 0;
    // The mask keeps the top two bits of a byte angle, giving 0, 64, 128 or 192; for example, 100
    // becomes 64.
    object->SetCellPosition(x, y, layer, call.Int(4) & 0xC0, 1);
    // The Placed flag decides success; an object that was not placed is given up by releasing the
    // creation reference.
    if (!object->HasFlags(ObjectFlag::Placed)) {
        object->Release();
        return 0;
    }
    // The handle is taken while the creation reference is still held.
    const uint32_t handle = HandleOf(object);
    object->Release(); // the world holds it
    return handle;
}

} // namespace

void BindMissionArtefactBuiltins(bool bind)
{
    // One table serves both directions, so unbinding covers the same indices as binding. An index
    // must belong to a form whose argument positions its handler reads.
    const struct {
        int index;
        BuiltinHandler handler;
    } bindings[] = {{2169, &CreateArtefact},
                    {2168, &CreateArtefact},
                    {2167, &RemoveArtefact},
                    {2166, &RemoveArtefact},
                    {2165, &CreatePassive}};
    for (const auto& b : bindings) {
        if (bind)
            BindBuiltin(b.index, b.handler);
        else
            UnbindBuiltin(b.index);
    }
}
