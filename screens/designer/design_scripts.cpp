#include "screens/designer/design_scripts.h"

#include "core/app/service_seam.h"
#include "core/text/translate_callback.h"
#include "screens/designer/unit_designer_dialog.h"

namespace {

IDesignScripts* g_scripts = nullptr;

} // namespace

void IDesignScripts::ListDesignScripts(int32_t /*classId*/, int32_t /*armed*/, int32_t /*flying*/,
                                       std::vector<SDesignerScriptChoice>* choices, std::vector<CRefWString>* names)
{
    choices->assign(1, SDesignerScriptChoice());
    CRefWString name;
    TranslateKey(name, "translateConstructorDefaultScript");
    names->assign(1, name);
}

IDesignScripts& DesignScripts()
{
    static IDesignScripts none;
    return g_scripts != nullptr ? *g_scripts : none;
}

void SetDesignScripts(IDesignScripts* scripts) { g_scripts = scripts; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_designScriptsSeam{"IDesignScripts", [] { return IsRealService(&DesignScripts()); }};
} // namespace
