#include "script/builtins/native_table.h"

#include <array>
#include <cassert>

#include "script/builtins/root_builtins.h"

namespace {

std::array<BuiltinHandler, kBuiltinCount>& Table()
{
    static std::array<BuiltinHandler, kBuiltinCount> table = [] {
        std::array<BuiltinHandler, kBuiltinCount> t{};
        for (int i = 0; i < kBuiltinCount; ++i)
            t[i] = DefaultBuiltinHandler(i);
        return t;
    }();
    return table;
}

void SetGroup(int index, BuiltinHandler handler)
{
    assert(index >= 0 && index < kBuiltinCount && handler);
    int group = GetBuiltinDescriptor(index).sharedHandler;
    if (group < 0) {
        Table()[index] = handler;
        return;
    }
    for (const SBuiltinDescriptor& d : BuiltinDescriptors()) {
        if (d.sharedHandler == group)
            Table()[d.index] = handler;
    }
}

} // namespace

BuiltinHandler NativeTableEntry(int index)
{
    assert(index >= 0 && index < kBuiltinCount);
    return Table()[index];
}

void BindBuiltin(int index, BuiltinHandler handler) { SetGroup(index, handler); }

void UnbindBuiltin(int index) { SetGroup(index, DefaultBuiltinHandler(index)); }

bool IsBuiltinBound(int index) { return NativeTableEntry(index) != HandleUnavailableBuiltin; }

uint32_t CallBuiltin(SBuiltinCall& call)
{
    assert(static_cast<int>(call.words.size()) == GetBuiltinDescriptor(call.index).WordCount());
    return NativeTableEntry(call.index)(call);
}
