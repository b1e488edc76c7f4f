#pragma once
// The scripts a design may be given: the design data lists, for the class kinds of a chassis
// (its class id, whether it is armed, whether it flies), the unit scripts that fit, the chassis'
// default script first (the all-zero key), with their names. The designer's script box offers
// them. Until the scripts' catalogue is read, the default lists the default script alone, so the
// box stays hidden and every design keeps the chassis' script.

#include "core/text/ref_string.h"

#include <cstdint>
#include <vector>

struct SDesignerScriptChoice;

class IDesignScripts {
public:
    virtual ~IDesignScripts() = default;
    virtual void ListDesignScripts(int32_t classId, int32_t armed, int32_t flying,
                                   std::vector<SDesignerScriptChoice>* choices, std::vector<CRefWString>* names);
};

// The list in use; null restores the default.
IDesignScripts& DesignScripts();
void SetDesignScripts(IDesignScripts* scripts);
