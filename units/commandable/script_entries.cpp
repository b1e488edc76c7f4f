/*
 * Passes native commands on to script code: the command's number finds a descriptor, whose
 * argument shape decides how many words go to the script, and the script's answer is returned to
 * the caller. A target object travels as its guest handle, since the script receives 32-bit words.
 */
#include "units/commandable/script_entries.h"

#include "objects/commands/command.h"
#include "objects/commands/command_info.h"
#include "platform/x86/guest_handles.h"
#include "script/script_instance.h"
#include "units/commandable/commandable.h"
#include "units/unit_services.h"

namespace {
// Keeps the bit pattern, so a negative argument survives the trip: -1 goes out as 0xFFFFFFFF.
uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
} // namespace

uint32_t ScriptHandleOf(CRefPersistent* object)
{
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr && object != nullptr ? handles->HandleOf(object) : 0;
}

uint32_t CallScriptCommandEntry(CScriptInstance* script, CGameObject& object, const CCommand& command,
                                const SCommandArguments& arguments)
{
    const uint16_t number = command.GetNumber();
    const SCommandInfo* info = FindCommandInfo(number);
    const int32_t* v = arguments.values;
    switch (info != nullptr ? info->argumentShape : 0) {
    case 0:
        return IfScript(script, CallScriptCommand, number);
    case 1:
    case 2: {
        // The answer is stored because the flag is set after the call, whatever the script
        // answered and even when there is no script.
        const uint32_t handled = IfScript(script, CallScriptCommand1, number, Word(v[0]));
        object.SetFlagBits(CommandableFlag::ByteCommand);
        return handled;
    }
    case 3:
        return IfScript(script, CallScriptCommand1, number, ScriptHandleOf(arguments.target));
    case 4:
        return IfScript(script, CallScriptCommand3, number, Word(v[0]), Word(v[1]), Word(v[2]));
    case 5:
        return IfScript(script, CallScriptCommand5, number, Word(v[0]), Word(v[1]), Word(v[2]), Word(v[3]),
                        Word(command.m_parameter));
    default:
        return IfScript(script, CallScriptCommand6, number, Word(v[0]), Word(v[1]), Word(v[2]), Word(v[3]), Word(v[4]),
                        Word(v[5]));
    }
}
