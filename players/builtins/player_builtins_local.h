#pragma once
// Shared steps of the player built-in files: the receiver and object arguments by guest handle,
// text arguments, and a table of (index, handler) rows to bind.

#include <cstdint>
#include <span>
#include <string>

#include "script/builtins/native_table.h"

class CGameObject;
class CPlayer;
class CRefPersistent;
class CWorldPlayer;

namespace playerbuiltins {

struct SBinding {
    int index;
    BuiltinHandler handler;
};
void Bind(std::span<const SBinding> rows, bool bind);

// The object of an argument word (null for 0 and unknown handles).
CRefPersistent* ObjectAt(const SBuiltinCall& call, size_t i);
CWorldPlayer* WorldPlayerAt(const SBuiltinCall& call, size_t i);
CGameObject* GameObjectAt(const SBuiltinCall& call, size_t i);
inline CWorldPlayer* Receiver(const SBuiltinCall& call) { return WorldPlayerAt(call, 0); }
// The receiver's owner, or null.
CPlayer* OwnerOf(const SBuiltinCall& call);
// The guest handle of an object (0 for null or without a handle table).
uint32_t HandleOf(CRefPersistent* object);
uint32_t HandleOf(CGameObject* object);
// Reads the text argument; false for a null or unreadable address (text is then empty).
bool TextAt(const SBuiltinCall& call, size_t i, std::string& text);
// The name the built-in's reports use.
const char* NameOf(const SBuiltinCall& call);

} // namespace playerbuiltins

// The groups of player_builtins.h, one per file.
void BindPlayerListBuiltins(bool bind);
void BindPlayerTechBuiltins(bool bind);
void BindPlayerGameEndBuiltins(bool bind);
void BindPlayerWorldBuiltins(bool bind);
void BindPlayerUnitBuiltins(bool bind);
