#include "script/modules/unit_script_modules.h"

#include <cstring>

#include "script/modules/script_module.h"

CScriptModule* CScriptUnitModules::LoadModuleByKey(const SKey16& key)
{
    FileKey fileKey;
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
