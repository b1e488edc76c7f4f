/*
 * Turns the raw words of a built-in call into what the handlers work with: a mission object, a
 * text, a world slot. A lookup that fails gives null, false or -1 and writes no report, so the
 * caller tests the result and decides what to report.
 */
#include "players/mission/mission_builtin_frame.h"

#include "platform/x86/guest_handles.h"
#include "players/mission/mission_script.h"
#include "world/missions/mission_manager.h"
#include "world/world_list.h"

CMissionScript* MissionReceiver(const SBuiltinCall& call)
{
    CGuestHandles* handles = MissionManagerHandles();
    if (handles == nullptr || call.Word(0) == 0)
        return nullptr;
    return dynamic_cast<CMissionScript*>(static_cast<CRefPersistent*>(handles->ObjectOf(call.Word(0))));
}

const char* BuiltinName(const SBuiltinCall& call) { return GetBuiltinDescriptor(call.index).name; }

bool ReadTextArgument(const SBuiltinCall& call, size_t i, std::string* text)
{
    text->clear();
    if (call.memory == nullptr || call.Word(i) == 0)
        return false;
    if (!call.memory->ReadText(call.Word(i), *text)) {
        // Clearing again drops whatever a failed read left in the text.
        text->clear();
        return false;
    }
    return true;
}

int SlotOfWorld(const CWorld* world)
{
    if (world == nullptr)
        return -1;
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (GetWorldSlot(slot) == world)
            return slot;
    return -1;
}
