/*
 * Gives the player built-ins their common steps: turning guest handles into objects and back,
 * reading text arguments, and binding handler tables. An argument word passes through ObjectAt and
 * the mission manager's handle table, then a dynamic_cast, so a handle to an object of another
 * class reads as null. No handle table yields null objects and handle 0.
 */
#include "players/builtins/player_builtins_local.h"

#include "objects/game_object.h"
#include "platform/x86/guest_handles.h"
#include "players/world/world_player.h"
#include "world/missions/mission_manager.h"

namespace playerbuiltins {

void Bind(std::span<const SBinding> rows, bool bind)
{
    for (const SBinding& row : rows) {
        if (bind)
            BindBuiltin(row.index, row.handler);
        else
            UnbindBuiltin(row.index);
    }
}

CRefPersistent* ObjectAt(const SBuiltinCall& call, size_t i)
{
    CGuestHandles* handles = MissionManagerHandles();
    if (handles == nullptr || call.Word(i) == 0)
        return nullptr;
    return static_cast<CRefPersistent*>(handles->ObjectOf(call.Word(i)));
}

CWorldPlayer* WorldPlayerAt(const SBuiltinCall& call, size_t i) { return dynamic_cast<CWorldPlayer*>(ObjectAt(call, i)); }

CGameObject* GameObjectAt(const SBuiltinCall& call, size_t i) { return dynamic_cast<CGameObject*>(ObjectAt(call, i)); }

CPlayer* OwnerOf(const SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    return receiver != nullptr ? receiver->GetOwner() : nullptr;
}

uint32_t HandleOf(CRefPersistent* object)
{
    CGuestHandles* handles = MissionManagerHandles();
    return handles != nullptr && object != nullptr ? handles->HandleOf(object) : 0;
}

// The cast selects the CRefPersistent overload; a plain HandleOf(object) would choose this
// overload again and recurse without end.
uint32_t HandleOf(CGameObject* object) { return HandleOf(static_cast<CRefPersistent*>(object)); }

bool TextAt(const SBuiltinCall& call, size_t i, std::string& text)
{
    text.clear();
    return call.memory != nullptr && call.Word(i) != 0 && call.memory->ReadText(call.Word(i), text);
}

const char* NameOf(const SBuiltinCall& call) { return GetBuiltinDescriptor(call.index).name; }

} // namespace playerbuiltins
