#pragma once
// The script type registry: for every kind of value a compiled script handles, the built-ins
// that take it as receiver, the event and command entries a module of that type may provide,
// and its base type. Built once by RegisterScriptTypes before any module is loaded and freed by
// FreeScriptTypes at shutdown. Nothing in the game looks types up; the registry is the
// published interface of the script types. The data comes from builtin_table.h.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/builtins/builtin_table.h"

class CScriptType;

// A built-in descriptor, or (index -1, no handler) the prototype of a module entry.
class CScriptFunction {
public:
    CScriptFunction(CScriptType* resultType, std::vector<CScriptType*> paramTypes, int index, int noReceiver);
    virtual ~CScriptFunction() = default;

    void Mark() { marked = 1; }

    std::string name; // empty in every descriptor
    CScriptType* resultType;
    std::vector<CScriptType*> paramTypes;
    int32_t index; // position in NativeTable, -1 for prototypes
    int32_t noReceiver;
    int32_t marked = 0;
};

// Prototype of a command entry.
class CScriptPrototype : public CScriptFunction {
public:
    CScriptPrototype(CScriptType* resultType, std::vector<CScriptType*> paramTypes)
        : CScriptFunction(resultType, std::move(paramTypes), -1, 0)
    {
    }
};

// Prototype of an event entry.
class CScriptPrototype2 : public CScriptFunction {
public:
    CScriptPrototype2(CScriptType* resultType, std::vector<CScriptType*> paramTypes)
        : CScriptFunction(resultType, std::move(paramTypes), -1, 0)
    {
    }
};

using CScriptFunctionList = std::vector<std::unique_ptr<CScriptFunction>>;

class CScriptType {
public:
    enum EKind : int32_t { eObject = 0, eInt = 1, eString = 2, eVoid = 3, eWrapper = 5 };
    enum EList { eUnused = 0, eMethods = 1, eEvents = 2, eCommands = 3 };

    explicit CScriptType(int32_t kind) : kind(kind) {}

    CScriptType& SetBase(CScriptType* newBase)
    {
        base = newBase;
        return *this;
    }
    void SetId(int32_t newId) { id = newId; }
    // Appends to list 1 (built-ins), 2 (events) or 3 (commands); the list owns the descriptor.
    CScriptType& AddMethod(std::unique_ptr<CScriptFunction> f) { return Add(eMethods, std::move(f)); }
    CScriptType& AddList2(std::unique_ptr<CScriptFunction> f) { return Add(eEvents, std::move(f)); }
    CScriptType& AddList3(std::unique_ptr<CScriptFunction> f) { return Add(eCommands, std::move(f)); }
    // Releases the lists, then the base chain's lists, and drops the base links.
    void Clear();

    int32_t kind;
    int32_t size = 4; // every script value is one 32-bit word
    std::string name; // empty for every type
    CScriptFunctionList lists[4];
    CScriptType* base = nullptr;
    CScriptType* element = nullptr; // wrapper types only
    int32_t id = -1;

private:
    CScriptType& Add(EList list, std::unique_ptr<CScriptFunction> f);
};

// Builds the 26 types, their descriptor lists and prototype lists. Does nothing when built.
void RegisterScriptTypes();
// Frees the registry; RegisterScriptTypes may build it again afterwards.
void FreeScriptTypes();

// The 19 types of the global type list, in their fixed order; empty while not registered.
const std::vector<CScriptType*>& ScriptTypeList();
// The registered type object of a type (null while not registered), for tests and tools.
CScriptType* GetScriptType(EScriptType type);
