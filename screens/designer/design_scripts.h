#pragma once
// The scripts a design may be given: the design data lists, for the class kinds of a chassis
// (its class id, whether it is armed, whether it flies), the unit scripts that fit, the chassis'
// default script first, with their names. The designer's script box offers them. The base lists
// the default script alone (the all-zero key), so the box stays hidden and every design keeps the
// chassis' script; the catalogue lists the compiled unit scripts of the file system.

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

// The unit scripts ("Scripts\Units\*.qso") that suit the class, each choice the script's key as
// four little-endian words, named by the script's header.
class CUnitScriptCatalogue final : public IDesignScripts {
public:
    void ListDesignScripts(int32_t classId, int32_t armed, int32_t flying, std::vector<SDesignerScriptChoice>* choices,
                           std::vector<CRefWString>* names) override;
};

// The list in use; null restores the default.
IDesignScripts& DesignScripts();
void SetDesignScripts(IDesignScripts* scripts);
