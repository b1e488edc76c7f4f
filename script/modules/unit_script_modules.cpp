/*
 * Forwards the object model's requests to the module loader and to each module's option rows. The
 * two adapters hold no state of their own, and null modules are answered here without being
 * dereferenced. A module from LoadModuleByKey carries a reference that the caller gives back
 * through ReleaseModule.
 */
#include "script/modules/unit_script_modules.h"

#include <cstring>

#include "script/modules/script_module.h"

CScriptModule* CScriptUnitModules::LoadModuleByKey(const SKey16& key)
{
    FileKey fileKey;
    // The copy length comes from fileKey, so key.bytes must hold at least that many bytes.
    std::memcpy(fileKey.data(), key.bytes, fileKey.size());
    return LoadScriptModuleByKey(fileKey);
}

void CScriptUnitModules::ReleaseModule(CScriptModule* module)
{
    if (module != nullptr)
        module->Release();
}

bool CScriptUnitModules::IsModuleFile(const char* name) { return name != nullptr && ScriptModuleExists(name) != 0; }

CScriptUnitModules& ScriptUnitModules()
{
    static CScriptUnitModules modules;
    return modules;
}

bool CScriptModuleOptionRows::GetOptionItemText(CScriptModule* module, int row, int item, CRefWString* out)
{
    // Same answer as a module gives for a row that does not exist: empty text and true.
    if (module == nullptr) {
        out->Empty();
        return true;
    }
    return module->GetOptionValueText(row, item, out);
}

bool CScriptModuleOptionRows::GetOptionItemHint(CScriptModule* module, int row, int item, CRefWString* out)
{
    if (module == nullptr) {
        out->Empty();
        return true;
    }
    return module->GetOptionHintAt(row, item, out);
}

int32_t CScriptModuleOptionRows::GetOptionItemData(CScriptModule* module, int row, int item)
{
    return module != nullptr ? module->GetOptionDataAt(row, item) : -1;
}

bool CScriptModuleOptionRows::IsOptionMarked(CScriptModule* module, int row)
{
    // A flag word of 6 gives 6 & 4 = 4, marked; 3 gives 0, not marked.
    return module != nullptr && module->GetOptionFlag4(row) != 0;
}

uint32_t CScriptModuleOptionRows::GetOptionFlags(CScriptModule* module, int row)
{
    return module != nullptr ? module->GetOptionDisplayWord(row) : 0;
}

CScriptModuleOptionRows& ScriptModuleOptionRows()
{
    static CScriptModuleOptionRows rows;
    return rows;
}
