/*
 * Tells the unit designer which scripts a design can take and which commands, with their options,
 * the chosen script offers. IDesignScripts answers by itself with one default script and no
 * commands; CUnitScriptCatalogue answers from the unit scripts. A script's 16-byte key travels
 * inside a choice as four 32-bit words, packed by ListDesignScripts and unpacked by
 * ListDesignCommands, so both must keep the same byte order. DropUnservedCommands is a separate
 * step that removes from a command list what the design's chassis or tool cannot serve.
 */
#include "screens/designer/design_scripts.h"

#include "core/text/translate_callback.h"
#include "objects/designs/unit_design.h"
#include "objects/designs/unit_scripts.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "objects/system/type_mask.h"
#include "screens/designer/unit_designer_dialog.h"

#include <algorithm>
#include <cstring>

namespace {

// The base class is used as an object here, so its methods need bodies and cannot become pure
// virtual.
IDesignScripts g_noScripts;
const TServiceSlot<IDesignScripts> g_scriptsSlot{"IDesignScripts", &g_noScripts};

constexpr int32_t kSiegeCommand = 27;
// A unit chassis serves the siege command only with this bit of its flags word.
constexpr int32_t kSiegeChassisFlag = 0x10;
// The tools of class 0x202 (a repairer's arm) and the byte of their record that holds what they
// can do (the low byte of the ability word).
constexpr CTypeMask kToolClass = 0x202;
constexpr int kToolAbilitiesValue = 22;

// A negative reference or a missing record reads as 0, the same as a stored 0. Callers that must
// tell these apart look the record up themselves.
int32_t RecordValue(int32_t ref, int index)
{
    const CTemplateRecord* record = ref < 0 ? nullptr : ObjectServices::GetRecord(ref);
    return record != nullptr ? record->GetValue(index) : 0;
}

bool IsToolRef(int32_t ref)
{
    return ref >= 0 && ObjectServices::GetRecord(ref) != nullptr &&
           IsKind(CTypeMask(RecordValue(ref, TemplateValue::ClassId)), kToolClass);
}

// The ability bits a tool command needs (0 for other commands).
int32_t ToolCommandMask(int32_t command)
{
    // Where a mask has several bits, any one of them is enough: abilities of 0x04 serve command 22
    // but not 21.
    switch (command) {
    case 21:
        return 0x03;
    case 22:
        return 0x6C;
    case 18:
    case 19:
    case 20:
    case 23:
        return 0x10;
    default:
        return 0;
    }
}

} // namespace

void IDesignScripts::ListDesignScripts(int32_t /*classId*/, int32_t /*armed*/, int32_t /*flying*/,
                                       std::vector<SDesignerScriptChoice>* choices, std::vector<CRefWString>* names)
{
    // Both lists are replaced, not extended, and stay equally long, as a name belongs to the
    // choice of the same index.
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
        // The lowest byte comes first: bytes 11 22 33 44 (hex) become the word 0x44332211. The
        // bits are merged with OR, so each key needs a fresh choice.
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 4; ++b)
                choice.words[w] |= static_cast<uint32_t>(keys[i].bytes[w * 4 + b]) << (8 * b);
        choices->push_back(choice);
        names->push_back(found[static_cast<int32_t>(i)]);
    }
}

void IDesignScripts::ListDesignCommands(const SDesignerScriptChoice& /*choice*/, const CUnitDesignEntry& /*entry*/,
                                        uint8_t key[16], std::vector<SDesignerCommand>* commands)
{
    // Both outputs are reset, so nothing of an earlier script stays with the caller.
    std::memset(key, 0, 16);
    commands->clear();
}

void CUnitScriptCatalogue::ListDesignCommands(const SDesignerScriptChoice& choice, const CUnitDesignEntry& entry,
                                              uint8_t key[16], std::vector<SDesignerCommand>* commands)
{
    SKey16 scriptKey{};
    // Exact reverse of the packing in ListDesignScripts; the cast drops the bits above the wanted
    // byte.
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            scriptKey.bytes[w * 4 + b] = static_cast<uint8_t>(choice.words[w] >> (8 * b));
    // A key equal to a value-initialised one names no particular script, so the design's default
    // script is looked up instead.
    if (scriptKey == SKey16{})
        GetDefaultScriptKeyForDesign(CUnitDesign(entry), &scriptKey, 1);
    SScriptOptionList list;
    BuildScriptOptionList(scriptKey, &list, false, false);
    // The caller gets the key that the option list carries, not the one it asked with.
    std::memcpy(key, list.key.bytes, 16);
    commands->clear();
    for (const SScriptOptionRow& row : list.rows) {
        SDesignerCommand command;
        command.number = row.command;
        for (const SScriptOptionItem& item : row.items) {
            SDesignerCommandOption option;
            option.text = item.text;
            option.icon = item.data;
            command.options.push_back(option);
        }
        commands->push_back(std::move(command));
    }
}

void DropUnservedCommands(const CUnitDesignEntry& entry, std::vector<SDesignerCommand>* commands)
{
    // The record is checked as well as the class, because a missing record would read as class 0.
    const bool unitChassis = entry.templateRef >= 0 && ObjectServices::GetRecord(entry.templateRef) != nullptr &&
                             IsKind(CTypeMask(RecordValue(entry.templateRef, TemplateValue::ClassId)), ClassId::Unit);
    // Only a known unit chassis can lose the siege command; for anything else it is kept.
    const bool siege = !unitChassis || (RecordValue(entry.templateRef, TemplateValue::Flags) & kSiegeChassisFlag) != 0;
    int32_t tool = -1;
    for (const SDesignPlace& place : entry.places) {
        // The first tool found decides, going through the places in order and the part before the
        // second; later tools are not looked at.
        for (int32_t ref : {place.part, place.second})
            if (tool == -1 && IsToolRef(ref))
                tool = ref;
    }
    const int32_t abilities = tool != -1 ? RecordValue(tool, kToolAbilitiesValue) & 0xFF : 0;
    // Tool commands stay when the design has no tool. With a tool whose value is 0x110 the low
    // byte is 0x10, so 18, 19, 20 and 23 stay while 21 and 22 go. Commands with a mask of 0 are
    // not touched.
    std::erase_if(*commands, [&](const SDesignerCommand& command) {
        if (command.number == kSiegeCommand)
            return !siege;
        const int32_t mask = ToolCommandMask(command.number);
        return mask != 0 && tool != -1 && (abilities & mask) == 0;
    });
}

IDesignScripts& DesignScripts() { return g_scriptsSlot.Get(); }
