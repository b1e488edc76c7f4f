// The computer player's own script: loaded by name from "Scripts\AIPlayers\", stepped once when
// loaded, at the first tick and then once per main tick, and replaced (the old instance
// destroyed) when another one is loaded or attached.

#include "ai/script/ai_script.h"

#include "ai/ai_player.h"
#include "platform/x86/guest_handles.h"
#include "script/modules/script_module.h"
#include "script/script_instance.h"
#include "units/unit_services.h"

#include <cstring>

bool IsValidAIScriptName(const char* name)
{
    if (name == nullptr)
        return false;
    const size_t length = std::strlen(name);
    if (length == 0 || length > kMaxAIScriptName)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':')
            return false;
    }
    return std::strstr(name, "..") == nullptr;
}

std::string AIScriptFileName(const char* name)
{
    if (!IsValidAIScriptName(name))
        return {};
    return std::string("Scripts\\AIPlayers\\") + name + ".qso";
}

int CAIPlayer::LoadAIScript(const char* name)
{
    const std::string file = AIScriptFileName(name);
    if (file.empty())
        return 0;
    CScriptModule* module = LoadScriptModule(file.c_str());
    if (module == nullptr)
        return 0;
    CScriptInstance* instance = CreateScriptInstance(module, worldPlayer);
    module->Release(); // the instance holds its own reference
    if (instance == nullptr)
        return 0;
    AttachScriptInstance(instance);
    StepScript();
    return 1;
}

void CAIPlayer::AttachScriptInstance(CScriptInstance* instance)
{
    CScriptInstance* old = scriptInstance;
    scriptInstance = instance;
    if (instance != nullptr) {
        instance->SetOwner(worldPlayer);
        CGuestHandles* handles = UnitScriptHandles();
        instance->SetOwnerHandle(handles != nullptr && worldPlayer != nullptr ? handles->HandleOf(worldPlayer) : 0);
    }
    if (old == nullptr || old == instance)
        return;
    // The old script may be the one running now (it loaded its successor): it is destroyed once
    // its step has returned.
    if (IsBeingStepped(old))
        m_retiredScripts.push_back(old);
    else
        DestroyScriptInstance(old);
}

bool CAIPlayer::IsBeingStepped(const CScriptInstance* instance) const
{
    for (const CScriptInstance* stepping : m_steppingScripts)
        if (stepping == instance)
            return true;
    return false;
}

void CAIPlayer::StepScript()
{
    // A script that steps itself again (through a nested load) is not entered twice.
    if (scriptInstance == nullptr || IsBeingStepped(scriptInstance))
        return;
    m_steppingScripts.push_back(scriptInstance);
    StepScriptInstance(scriptInstance);
    m_steppingScripts.pop_back();
    if (m_steppingScripts.empty())
        while (!m_retiredScripts.empty()) {
            CScriptInstance* retired = m_retiredScripts.back();
            m_retiredScripts.pop_back();
            DestroyScriptInstance(retired);
        }
}

void CAIPlayer::AttachScriptModule(CScriptModule* module)
{
    AttachScriptInstance(module != nullptr ? CreateScriptInstance(module, worldPlayer) : nullptr);
}
