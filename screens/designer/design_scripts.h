#pragma once
// The scripts a design may be given: the design data lists, for the class kinds of a chassis
// (its class id, whether it is armed, whether it flies), the unit scripts that fit, the chassis'
// default script first, with their names. The designer's script box offers them. The base lists
// the default script alone (the all-zero key), so the box stays hidden and every design keeps the
// chassis' script; the catalogue lists the compiled unit scripts of the file system.

#include "core/app/program_context.h"
#include "core/text/ref_string.h"

#include <cstdint>
#include <vector>

class CUnitDesignEntry;
struct SDesignerCommand;
struct SDesignerScriptChoice;

class IDesignScripts {
public:
    virtual ~IDesignScripts() = default;
    virtual void ListDesignScripts(int32_t classId, int32_t armed, int32_t flying,
                                   std::vector<SDesignerScriptChoice>* choices, std::vector<CRefWString>* names);
    // The commands (5 to 134) the chosen script declares with their options, for the entry's
    // command grid, and the key of the script read (the chassis' default script for the all-zero
    // choice). The base lists none and clears the key.
    virtual void ListDesignCommands(const SDesignerScriptChoice& choice, const CUnitDesignEntry& entry,
                                    uint8_t key[16], std::vector<SDesignerCommand>* commands);
};

// The unit scripts ("Scripts\Units\*.qso") that suit the class, each choice the script's key as
// four little-endian words, named by the script's header.
class CUnitScriptCatalogue final : public IDesignScripts {
public:
    void ListDesignScripts(int32_t classId, int32_t armed, int32_t flying, std::vector<SDesignerScriptChoice>* choices,
                           std::vector<CRefWString>* names) override;
    void ListDesignCommands(const SDesignerScriptChoice& choice, const CUnitDesignEntry& entry, uint8_t key[16],
                            std::vector<SDesignerCommand>* commands) override;
};

// Drops, in list order, the commands the design cannot serve: the siege command (27) on a unit
// chassis without the siege flag, and the tool commands (18 to 23) when the design's first tool
// (weapon before item, slots in order) has none of the command's ability bits.
void DropUnservedCommands(const CUnitDesignEntry& entry, std::vector<SDesignerCommand>* commands);

// The list bound in the program's context, else the default (no scripts).
IDesignScripts& DesignScripts();
