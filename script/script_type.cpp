/*
 * Builds the registry of script types from the descriptor tables and hands out pointers into it.
 * RegisterScriptTypes creates the type objects first, then fills their built-in and prototype
 * lists, and links the base types last; FreeScriptTypes undoes this. Both work on two file-level
 * vectors, one that owns the types and one that lists some of them in a fixed order.
 */
#include "script/script_type.h"

#include <array>
#include <cassert>

namespace {

// Every type in creation order; the registry owns them.
std::vector<std::unique_ptr<CScriptType>> g_types;
// Borrowed pointers into g_types, valid only as long as the owners there live.
std::vector<CScriptType*> g_typeList;

// Order of the global type list.
constexpr EScriptType kTypeListOrder[] = {
    EScriptType::Cmd,    EScriptType::Unit,    EScriptType::Platoon,   EScriptType::Global,      EScriptType::Mission,
    EScriptType::Player, EScriptType::Type3,   EScriptType::Type5,     EScriptType::Unarmed,     EScriptType::Armed,
    EScriptType::Type4,  EScriptType::Builder, EScriptType::FastArmed, EScriptType::FastUnarmed, EScriptType::UnitCmds,
    EScriptType::Type10, EScriptType::Linked,  EScriptType::Type12,    EScriptType::Type18,
};
static_assert(std::size(kTypeListOrder) == 19);

CScriptType* TypeOf(EScriptType t)
{
    // None has no stored entry, so enum value 1 sits at g_types[0]. The lookup relies on
    // ScriptTypeInfos being in enum order.
    if (t == EScriptType::None || g_types.empty())
        return nullptr;
    return g_types[static_cast<size_t>(t) - 1].get();
}

template <size_t N>
std::vector<CScriptType*> TypesOf(const std::array<EScriptType, N>& params)
{
    std::vector<CScriptType*> out;
    // The first None ends the list: {Int, None, Int} yields one parameter.
    for (EScriptType p : params) {
        if (p == EScriptType::None)
            break;
        out.push_back(TypeOf(p));
    }
    return out;
}

} // namespace

CScriptFunction::CScriptFunction(CScriptType* resultType, std::vector<CScriptType*> paramTypes, int index,
                                 int noReceiver)
    : resultType(resultType), paramTypes(std::move(paramTypes)), index(index), noReceiver(noReceiver)
{
}

CScriptType& CScriptType::Add(EList list, std::unique_ptr<CScriptFunction> f)
{
    lists[list].push_back(std::move(f));
    return *this;
}

void CScriptType::Clear()
{
    for (CScriptFunctionList& list : lists)
        list.clear();
    // Recurses up the base chain. A base shared by several types is reached again, but then its
    // lists are empty and its link is null.
    if (base) {
        base->Clear();
        base = nullptr;
    }
}

void RegisterScriptTypes()
{
    if (!g_types.empty())
        return;

    // All types must exist before any list is filled, because the descriptors point to them.
    for (const SScriptTypeInfo& info : ScriptTypeInfos())
        g_types.push_back(std::make_unique<CScriptType>(info.kind));
    TypeOf(EScriptType::Wrap)->element = TypeOf(EScriptType::Int);

    // Built-ins: each type's list 1 holds its built-ins last index first.
    for (const SBuiltinDescriptor& d : BuiltinDescriptors()) {
        auto f =
            std::make_unique<CScriptFunction>(TypeOf(d.result), TypesOf(d.params), d.index, d.HasReceiver() ? 0 : 1);
        if (d.flags & Marked)
            f->Mark();
        CScriptFunctionList& list = TypeOf(d.receiver)->lists[CScriptType::eMethods];
        // Inserting at the front reverses the table order: indexes read as 0, 1, 2 end up as 2, 1,
        // 0.
        list.insert(list.begin(), std::move(f));
    }

    // Prototypes: list position is the entry number less the numbers the base types take.
    int runCount = 0;
    const SEntryPrototypeRun* runs = EntryPrototypeRuns(&runCount);
    for (int r = 0; r < runCount; ++r) {
        const SEntryPrototypeRun& run = runs[r];
        CScriptType* owner = TypeOf(run.owner);
        // The range includes both ends, so a run 3..5 appends three prototypes. The number itself
        // is not stored; only the order of the runs sets the position.
        for (int n = run.first; n <= run.last; ++n) {
            if (run.isEvent)
                owner->AddList2(std::make_unique<CScriptPrototype2>(TypeOf(run.result), TypesOf(run.params)));
            else
                owner->AddList3(std::make_unique<CScriptPrototype>(TypeOf(run.result), TypesOf(run.params)));
        }
    }

    for (const SScriptTypeInfo& info : ScriptTypeInfos()) {
        CScriptType* type = TypeOf(info.type);
        type->SetBase(TypeOf(info.base));
        // A negative id in the table leaves the type's default of -1.
        if (info.id >= 0)
            type->SetId(info.id);
    }

    for (EScriptType t : kTypeListOrder)
        g_typeList.push_back(TypeOf(t));
}

void FreeScriptTypes()
{
    // Clear follows base pointers, so it must run while g_types still owns the types.
    for (CScriptType* type : g_typeList)
        type->Clear();
    g_typeList.clear();
    g_types.clear();
}

const std::vector<CScriptType*>& ScriptTypeList() { return g_typeList; }

CScriptType* GetScriptType(EScriptType type) { return TypeOf(type); }
