#pragma once
// How commandables and platoons call their scripts' entries: the object's guest handle, an
// entry call that a missing script answers with 0, and the call of a command's script entry with
// its arguments in the shape the command's descriptor gives. Both kinds of object run commands
// 5 to 134 through their scripts this way.

#include <cstdint>

class CCommand;
class CGameObject;
class CRefPersistent;
class CScriptInstance;
struct SCommandArguments;

// The object's guest handle; 0 without a handle table or without an object.
uint32_t ScriptHandleOf(CRefPersistent* object);

// An entry call of a script that may be missing: an object without a script answers 0.
template <class Call, class... Words>
uint32_t IfScript(CScriptInstance* script, Call call, int n, Words... words)
{
    return script != nullptr ? call(script, n, words...) : 0;
}

// Calls the script's entry of the command with the command's arguments: none (shape 0, also for
// a command without a descriptor), a byte (shapes 1 and 2; `object` is then marked with the
// byte-command flag), the target's handle (3), a point (4), a point and a heading with the
// command's own 32-bit parameter (5), or six words (any other). The script's answer: 0 when it
// did not take the command (or there is no script).
uint32_t CallScriptCommandEntry(CScriptInstance* script, CGameObject& object, const CCommand& command,
                                const SCommandArguments& arguments);
