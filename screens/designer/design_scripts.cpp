#include "screens/designer/design_scripts.h"

#include "core/app/service_seam.h"
#include "core/text/translate_callback.h"
#include "objects/designs/unit_scripts.h"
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

void CUnitScriptCatalogue::ListDesignScripts(int32_t classId, int32_t armed, int32_t flying,
                                             std::vector<SDesignerScriptChoice>* choices,
                                             std::vector<CRefWString>* names)
{
    std::vector<SKey16> keys;
    CWStringArray found;
    // The designer's scripts are a human player's: the default script of that variant comes first.
    ListScriptsForUnit(static_cast<uint32_t>(classId), armed != 0, flying != 0, 1, &keys, &found);
    choices->clear();
    names->clear();
    for (size_t i = 0; i < keys.size(); ++i) {
        SDesignerScriptChoice choice;
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 4; ++b)
                choice.words[w] |= static_cast<uint32_t>(keys[i].bytes[w * 4 + b]) << (8 * b);
        choices->push_back(choice);
        names->push_back(found[static_cast<int32_t>(i)]);
    }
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
