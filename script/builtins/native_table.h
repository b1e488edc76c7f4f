#pragma once
// NativeTable: the handler of every built-in, in table order. A compiled module calls a built-in
// by its index; the processor layer reads the argument words from the guest stack (receiver
// first), calls the handler, puts its result in EAX and removes the words (callee cleans). The
// number of words comes from the descriptor (SBuiltinDescriptor::WordCount), never from the
// handler, so a handler cannot unbalance the guest stack.
//
// Every slot starts bound: the root, housekeeping and shared no-op handlers are this folder's;
// every other slot holds a handler that writes a script error report naming the built-in and
// ends the script call. Subsystems bind their handlers with BindBuiltin when they start.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "script/builtins/builtin_table.h"

// What a handler may ask of the guest: reads and writes of guest memory by 32-bit address.
class IScriptGuestMemory {
public:
    virtual ~IScriptGuestMemory() = default;
    // False when the word is not readable or writable guest memory.
    virtual bool ReadWord(uint32_t address, uint32_t& value) = 0;
    virtual bool WriteWord(uint32_t address, uint32_t value) = 0;
    // Reads the NUL-terminated 8-bit text at address; false for 0 or unreadable memory.
    virtual bool ReadText(uint32_t address, std::string& text) = 0;
    // Copies the NUL-terminated UTF-16 text at address into buffer (capacity units, terminator
    // included) and sets length. A text longer than capacity - 1 units is cut there, so a
    // script's text never makes the host read without bound. False for 0, unreadable memory or
    // a text that runs past the end of readable memory; memories without UTF-16 texts say false.
    virtual bool ReadWideText(uint32_t /*address*/, char16_t* /*buffer*/, size_t /*capacity*/, size_t& /*length*/)
    {
        return false;
    }
    // A guest address holding a copy of the text, for built-ins that return text; the game
    // keeps it. 0 when no room is left.
    virtual uint32_t StoreText(std::string_view text) = 0;
};

// One call of a built-in, as the processor hands it to the handler.
struct SBuiltinCall {
    int index = 0;                   // table index that was called
    std::span<const uint32_t> words; // argument words, receiver first when it has one
    IScriptGuestMemory* memory = nullptr;
    // Set by a handler that cannot run: the processor ends the current script call after the
    // handler returns (the report is already written), instead of resuming the module.
    bool endScriptCall = false;
    // Work the handler did beyond a call's fixed cost, in guest instructions (say, a count of
    // the objects it went through); charged to the running script call's budget. Set from
    // counts only, so every machine charges the same.
    uint64_t work = 0;

    uint32_t Word(size_t i) const { return i < words.size() ? words[i] : 0; }
    int32_t Int(size_t i) const { return static_cast<int32_t>(Word(i)); }
};

// Returns the word for EAX. Handlers of void built-ins return 0.
using BuiltinHandler = uint32_t (*)(SBuiltinCall& call);

// The handler of each index. Complete from program start; never null.
BuiltinHandler NativeTableEntry(int index);
// Binds a handler to an index, and to every index that shares a handler with it (the table's
// sharedHandler column) while that one still has the handler the table starts with. So where
// two receiver types share a group (the commandable's and the platoon's ability tests, say),
// each type that binds its own handler keeps it, whichever binds first. Called by subsystems at
// start-up, before any module runs.
void BindBuiltin(int index, BuiltinHandler handler);
// Puts back the handler the table starts with, at the index and at the indices of its group
// that got the same handler from it (for tests and shutdown).
void UnbindBuiltin(int index);
bool IsBuiltinBound(int index);

// Runs the built-in at index with the words given, as the processor does, checking that the
// number of words is the descriptor's. Used by the processor's thunks and by host-side tests.
uint32_t CallBuiltin(SBuiltinCall& call);
