#pragma once
// The built-in table as data: one row per built-in function in table order, the 26 script
// types, and the prototypes of the entries (events and commands) a module of each type may have.
//
// A compiled module names a built-in only by its index in this table, so the order of the rows
// is the binary interface with every module ever compiled. The rows are checked at compile time
// (index == position, 2515 rows); the registry (script_type.h) and the handler table
// (native_table.h) are built from them.

#include <array>
#include <cstdint>

// The script types in the order in which the registry creates them. None ends a parameter list.
enum class EScriptType : uint8_t {
    None,
    Int,
    Str,
    Void,
    Wrap, // int wrapper, element type int
    Root, // general built-ins without receiver
    Cmd,  // commandable: a unit with a script of its own
    Platoon,
    Global, // campaign script modules
    Mission,
    Player, // the player in one world
    Campaign,
    Object, // any game object held by a script
    Type18,
    Unit,
    UnitCmds, // units receiving orders
    Type3,
    Type5,
    Unarmed,
    Armed,
    Type4,
    Builder,
    FastArmed,
    FastUnarmed,
    Type10,
    Linked,
    Type12,
};

inline constexpr int kScriptTypeCount = 26;
inline constexpr int kBuiltinCount = 2515;
inline constexpr int kMaxBuiltinParams = 15;

// Built-in row flags.
inline constexpr uint8_t NoReceiver = 1; // no receiver word is pushed
inline constexpr uint8_t OneWord = 2;    // housekeeping built-in: its handler takes exactly one word
inline constexpr uint8_t Marked = 4;     // marked by the registration; nothing reads it

struct SBuiltinDescriptor {
    int16_t index;
    const char* name;     // label, and the name unbound handlers report
    EScriptType receiver; // the type whose built-in list holds it
    EScriptType result;
    uint8_t flags;
    int16_t sharedHandler;                             // lowest index registered with the same handler, or -1
    std::array<EScriptType, kMaxBuiltinParams> params; // ends at the first None

    constexpr int ParamCount() const
    {
        int n = 0;
        while (n < kMaxBuiltinParams && params[n] != EScriptType::None)
            ++n;
        return n;
    }
    constexpr bool HasReceiver() const { return (flags & NoReceiver) == 0; }
    // Argument words the handler removes from the guest stack, receiver included.
    constexpr int WordCount() const
    {
        if (flags & OneWord)
            return 1;
        return ParamCount() + (HasReceiver() ? 1 : 0);
    }
};

// A run of entry prototypes with one signature: entries first..last of a type's event or
// command list, numbered as the game calls them (commands continue the numbering of the base).
struct SEntryPrototypeRun {
    EScriptType owner;
    bool isEvent; // event list, else command list
    int16_t first;
    int16_t last;
    EScriptType result;
    std::array<EScriptType, 6> params;
};

// Kind, id and base of one script type (kind: 0 object, 1 int, 2 string, 3 void, 5 wrapper).
struct SScriptTypeInfo {
    EScriptType type;
    int8_t kind;
    int8_t id;        // -1: no id
    EScriptType base; // None: no base
};

const std::array<SBuiltinDescriptor, kBuiltinCount>& BuiltinDescriptors();
const SBuiltinDescriptor& GetBuiltinDescriptor(int index);
const std::array<SScriptTypeInfo, kScriptTypeCount>& ScriptTypeInfos();
// All prototype runs, in owner-type then entry-number order.
const SEntryPrototypeRun* EntryPrototypeRuns(int* count);
