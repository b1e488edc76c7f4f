#pragma once
// The object model's access to unit script modules (objects/designs/unit_script_source.h) served by the
// module cache: modules by key with one reference for the caller, released by Release, and the
// module test of a file by name. The program installs it with UnitScriptSource::Set once the
// script machine exists.

#include "objects/designs/unit_script_source.h"

class CScriptUnitModules final : public CUnitScriptSource {
public:
    CScriptModule* LoadModuleByKey(const SKey16& key) override;
    void ReleaseModule(CScriptModule* module) override;
    bool IsModuleFile(const char* name) override;
};

// The program's instance.
CScriptUnitModules& ScriptUnitModules();
