#pragma once
// What object creation and the designer lists need of the script runtime, which is built after
// the object model: compiled unit script modules loaded by key (CUnitScriptSource), and the
// option rows of a module, one per script command number, from which the designer screens offer
// a unit's settings (CScriptOptionRows). The script runtime installs its implementations at
// start-up; without them no module loads and no module has option rows.

#include "core/app/program_context.h"

#include <cstdint>

#include "core/containers/hash_map.h"
#include "core/text/ref_string.h"

class CScriptModule;

class CUnitScriptSource {
public:
    virtual ~CUnitScriptSource() = default;
    // The module of the file with that key, with one reference for the caller; null when no
    // compiled module can be read for the key.
    virtual CScriptModule* LoadModuleByKey(const SKey16& key) = 0;
    // Drops one reference of a module.
    virtual void ReleaseModule(CScriptModule* module) = 0;
    // Whether the named file reads as a compiled script module.
    virtual bool IsModuleFile(const char* name) = 0;
};

namespace UnitScriptSource {
// Bound in the program's context (ProgramContext().Bind<CUnitScriptSource>); null when none is.
CUnitScriptSource* Get();
} // namespace UnitScriptSource

class CScriptOptionRows {
public:
    virtual ~CScriptOptionRows() = default;
    // Option row `row` (a command number) of a module. The text and hint of item `item`: false
    // when the item lies beyond the row's values; an empty text when the row has no descriptor.
    virtual bool GetOptionItemText(CScriptModule* module, int row, int item, CRefWString* out) = 0;
    virtual bool GetOptionItemHint(CScriptModule* module, int row, int item, CRefWString* out) = 0;
    // The data word of an item; -1 without descriptor or beyond the row's values.
    virtual int32_t GetOptionItemData(CScriptModule* module, int row, int item) = 0;
    // The row's mark bit, and its flags word (the order of the designer's list); 0 without descriptor.
    virtual bool IsOptionMarked(CScriptModule* module, int row) = 0;
    virtual uint32_t GetOptionFlags(CScriptModule* module, int row) = 0;
};

namespace ScriptOptionRows {
// Bound in the program's context (ProgramContext().Bind<CScriptOptionRows>); null when none is.
CScriptOptionRows* Get();
} // namespace ScriptOptionRows
