#pragma once
// The object model's access to unit script modules (objects/designs/unit_script_source.h) served by the
// module cache: modules by key with one reference for the caller, released by Release, and the
// module test of a file by name; and the option rows of their commands, read from each module's
// data block. The script runtime installs both (in the program's context)
// once the script machine exists.

#include "objects/designs/unit_script_source.h"

class CScriptUnitModules final : public CUnitScriptSource {
public:
    CScriptModule* LoadModuleByKey(const SKey16& key) override;
    void ReleaseModule(CScriptModule* module) override;
    bool IsModuleFile(const char* name) override;
};

// The program's instance.
CScriptUnitModules& ScriptUnitModules();

class CScriptModuleOptionRows final : public CScriptOptionRows {
public:
    bool GetOptionItemText(CScriptModule* module, int row, int item, CRefWString* out) override;
    bool GetOptionItemHint(CScriptModule* module, int row, int item, CRefWString* out) override;
    int32_t GetOptionItemData(CScriptModule* module, int row, int item) override;
    // The flag word's bit value 4.
    bool IsOptionMarked(CScriptModule* module, int row) override;
    // The row's display word.
    uint32_t GetOptionFlags(CScriptModule* module, int row) override;
};

// The program's instance.
CScriptModuleOptionRows& ScriptModuleOptionRows();
