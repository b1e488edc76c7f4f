// The built-in table, the script types and the entry prototypes as data. See builtin_table.h;
// the rows themselves are in builtin_rows.h.

#include "script/builtins/builtin_table.h"

#include <cassert>

#include "script/builtins/builtin_rows.h"

namespace {

using enum EScriptType;
using builtin_rows::kBuiltins;

// Kind, id and base of the 26 types, in creation order.
constexpr std::array<SScriptTypeInfo, kScriptTypeCount> kTypes = {{
    {Int, 1, -1, None},         {Str, 2, -1, None},       {Void, 3, -1, None},          {Wrap, 5, -1, Root},
    {Root, 0, -1, None},        {Cmd, 0, 1, Object},      {Platoon, 0, 13, Object},     {Global, 0, 14, Campaign},
    {Mission, 0, 16, Campaign}, {Player, 0, 15, Root},    {Campaign, 0, -1, Root},      {Object, 0, -1, Root},
    {Type18, 0, 18, Global},    {Unit, 0, 0, Cmd},        {UnitCmds, 0, 17, Cmd},       {Type3, 0, 3, Armed},
    {Type5, 0, 5, Armed},       {Unarmed, 0, 9, Cmd},     {Armed, 0, 2, Cmd},           {Type4, 0, 4, Armed},
    {Builder, 0, 6, Armed},     {FastArmed, 0, 7, Armed}, {FastUnarmed, 0, 8, Unarmed}, {Type10, 0, 10, Armed},
    {Linked, 0, 11, Armed},     {Type12, 0, 12, Armed},
}};

// Entry prototypes. Commands 0 and 1 (clean-up, save/load) belong to root; the commands of the
// types below root are numbered after them. Events are numbered from 0 in each type.
constexpr SEntryPrototypeRun kPrototypes[] = {
    // owner   event  first last result  parameters
    {Root, false, 0, 1, Int, {}},

    // object: the orders of units and platoons
    {Object, false, 2, 6, Int, {}},
    {Object, false, 7, 8, Int, {Int, Int, Int}},
    {Object, false, 9, 9, Int, {Int}},
    {Object, false, 10, 10, Int, {Cmd}},
    {Object, false, 11, 11, Int, {Int, Int, Int}},
    {Object, false, 12, 12, Int, {Cmd}},
    {Object, false, 13, 13, Int, {}},
    {Object, false, 14, 14, Int, {Int, Int, Int}},
    {Object, false, 15, 17, Int, {Cmd}},
    {Object, false, 18, 23, Int, {Int}},
    {Object, false, 24, 24, Int, {Cmd}},
    {Object, false, 25, 26, Int, {}},
    {Object, false, 27, 27, Int, {Int}},
    {Object, false, 28, 28, Int, {Int, Int, Int, Int, Int}},
    {Object, false, 29, 38, Int, {Int, Int, Int, Int, Int, Int}},
    {Object, false, 39, 40, Int, {Cmd}},
    {Object, false, 41, 41, Int, {}},
    {Object, false, 42, 42, Int, {Int, Int, Int}},
    {Object, false, 43, 43, Int, {}},
    {Object, false, 44, 44, Int, {Int, Int, Int}},
    {Object, false, 45, 45, Int, {Int}},
    {Object, false, 46, 47, Int, {Int, Int, Int}},
    {Object, false, 48, 48, Int, {Int, Int, Int, Int, Int, Int}},
    {Object, false, 49, 50, Int, {}},
    {Object, false, 51, 53, Int, {Int}},
    {Object, false, 54, 54, Int, {}},
    {Object, false, 55, 56, Int, {Cmd}},
    {Object, false, 57, 68, Int, {}},
    {Object, false, 69, 78, Int, {Int}},
    {Object, false, 79, 88, Int, {Cmd}},
    {Object, false, 89, 98, Int, {Int, Int, Int}},
    {Object, false, 99, 128, Int, {Int, Int, Int, Int, Int, Int}},
    {Object, false, 129, 133, Int, {}},
    {Object, false, 134, 134, Int, {Int}},

    // commandable: events raised by the unit's own operations
    {Cmd, true, 0, 0, Int, {}},
    {Cmd, true, 1, 2, Int, {Int}},
    {Cmd, true, 3, 3, Int, {Int, Cmd}},
    {Cmd, true, 4, 4, Int, {Int, Int}},
    {Cmd, true, 5, 6, Int, {Int}},
    {Cmd, true, 7, 8, Int, {}},
    {Cmd, true, 9, 9, Int, {Cmd}},

    {Player, false, 2, 2, Int, {}},

    // mission: commands 4-9 are the option rows of game-type scripts
    {Mission, false, 2, 3, Int, {}},
    {Mission, false, 4, 9, Int, {Int}},
    {Mission, true, 0, 7, Void, {}},
    {Mission, true, 8, 9, Int, {}},
    {Mission, true, 10, 10, Int, {Int, Player}},
    {Mission, true, 11, 14, Int, {Cmd}},
    {Mission, true, 15, 16, Int, {}},
    {Mission, true, 17, 24, Int, {Int, Int, Int, Int}},

    // global: the type of campaign script modules
    {Global, false, 2, 3, Int, {}},
    {Global, false, 4, 4, Int, {Int}},
    {Global, true, 0, 0, Void, {Int}},
    {Global, true, 1, 2, Void, {Int, Int}},
    {Global, true, 3, 3, Void, {Int, Int, Int}},
    {Global, true, 4, 11, Void, {}},
    {Global, true, 12, 19, Int, {Int, Int, Int, Int}},
};

// Compares each row's own index with its position. A row inserted or dropped in the middle shifts
// all rows after it, so the first shifted one already fails the build.
constexpr bool RowsAreInIndexOrder()
{
    for (int i = 0; i < kBuiltinCount; ++i) {
        if (kBuiltins[i].index != i)
            return false;
    }
    return true;
}

// Slot i must hold the type with enum value i + 1, because None takes value 0 and has no row. Int
// (1) is in slot 0, Cmd (6) in slot 5 and Type12 (26) in slot 25, so a lookup by type has to
// subtract one.
constexpr bool TypesAreInCreationOrder()
{
    for (int i = 0; i < kScriptTypeCount; ++i) {
        if (static_cast<int>(kTypes[i].type) != i + 1)
            return false;
    }
    return true;
}

// Counts single entries, not runs. Both ends of a run belong to it, hence the + 1: the object
// commands 29 to 38 are 10 entries, and a run with first equal to last is one.
constexpr int CountPrototypes()
{
    int n = 0;
    for (const SEntryPrototypeRun& run : kPrototypes)
        n += run.last - run.first + 1;
    return n;
}

// Tests one bit, so a row counts once whatever other flags it carries; a mask of several bits
// would count the rows that have at least one of them.
constexpr int CountFlag(uint8_t flag)
{
    int n = 0;
    for (const SBuiltinDescriptor& d : kBuiltins)
        n += (d.flags & flag) ? 1 : 0;
    return n;
}

static_assert(RowsAreInIndexOrder(), "built-in rows must stay in table order");
static_assert(TypesAreInCreationOrder());
// Commands and events together: root 2, object 133, commandable 10, player 1, mission 33, global
// 23. After a deliberate change to the runs this total has to change too. It is only a sum, so it
// does not notice an entry moved from one run to its neighbour.
static_assert(CountPrototypes() == 202);
static_assert(CountFlag(Marked) == 1127);
// OneWord overrides the parameter list in WordCount: a row with a receiver and one parameter takes
// 2 words without the flag and 1 with it. A flag lost or added by mistake would therefore change
// how many words leave the guest stack.
static_assert(CountFlag(OneWord) == 52);

} // namespace

// The rows are constant data built at compile time, so they can be read even while other files'
// static objects are being initialised.
const std::array<SBuiltinDescriptor, kBuiltinCount>& BuiltinDescriptors() { return kBuiltins; }

const SBuiltinDescriptor& GetBuiltinDescriptor(int index)
{
    // There is no fallback row: the caller must pass 0 to 2514, and a build with NDEBUG drops this
    // check.
    assert(index >= 0 && index < kBuiltinCount);
    return kBuiltins[index];
}

// A base can stand after the type that names it: Wrap in slot 3 names Root in slot 4. Code that
// links types to their bases in one pass over the table must allow for that.
const std::array<SScriptTypeInfo, kScriptTypeCount>& ScriptTypeInfos() { return kTypes; }

// The count is that of the runs, so a reader still has to expand first to last in each of them. It
// is written without a check, so the pointer must not be null.
const SEntryPrototypeRun* EntryPrototypeRuns(int* count)
{
    *count = static_cast<int>(std::size(kPrototypes));
    return kPrototypes;
}
