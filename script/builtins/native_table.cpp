/*
 * Keeps one handler per built-in index in a single process-wide table, which starts with the
 * default handlers. Binding and unbinding rewrite the slot of an index and then those of its
 * group, comparing handler pointers to decide which siblings follow. Nothing here locks the table.
 */
#include "script/builtins/native_table.h"

#include <array>
#include <cassert>

#include "script/builtins/root_builtins.h"

namespace {

std::array<BuiltinHandler, kBuiltinCount>& Table()
{
    // Filled on first use, so whichever function is called first finds every slot set.
    static std::array<BuiltinHandler, kBuiltinCount> table = [] {
        std::array<BuiltinHandler, kBuiltinCount> t{};
        for (int i = 0; i < kBuiltinCount; ++i)
            t[i] = DefaultBuiltinHandler(i);
        return t;
    }();
    return table;
}

// The other indices of the index's handler group (the table's sharedHandler column).
template <class F>
void ForEachSibling(int index, F f)
{
    assert(index >= 0 && index < kBuiltinCount);
    const int group = GetBuiltinDescriptor(index).sharedHandler;
    if (group < 0)
        return;
    for (const SBuiltinDescriptor& d : BuiltinDescriptors())
        if (d.sharedHandler == group && d.index != index)
            f(d.index);
}

} // namespace

BuiltinHandler NativeTableEntry(int index)
{
    assert(index >= 0 && index < kBuiltinCount);
    return Table()[index];
}

void BindBuiltin(int index, BuiltinHandler handler)
{
    assert(index >= 0 && index < kBuiltinCount && handler != nullptr);
    Table()[index] = handler;
    // A sibling that some receiver type bound already keeps its own handler.
    ForEachSibling(index, [&](int sibling) {
        if (Table()[sibling] == DefaultBuiltinHandler(sibling))
            Table()[sibling] = handler;
    });
}

void UnbindBuiltin(int index)
{
    assert(index >= 0 && index < kBuiltinCount);
    // Read before the slot is reset, since the siblings are recognised by this pointer.
    const BuiltinHandler bound = Table()[index];
    Table()[index] = DefaultBuiltinHandler(index);
    ForEachSibling(index, [&](int sibling) {
        if (Table()[sibling] == bound)
            Table()[sibling] = DefaultBuiltinHandler(sibling);
    });
}

// Also true for defaults that do real work or nothing, such as index 6, so it does not prove that
// BindBuiltin was called.
bool IsBuiltinBound(int index) { return NativeTableEntry(index) != HandleUnavailableBuiltin; }

uint32_t CallBuiltin(SBuiltinCall& call)
{
    assert(static_cast<int>(call.words.size()) == GetBuiltinDescriptor(call.index).WordCount());
    return NativeTableEntry(call.index)(call);
}
