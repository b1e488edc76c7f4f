// The command panel entries of a commandable object: its script describes, for every command
// number it offers, an option row with the texts, hints and pictures of the command's values.
#include "units/commandable.h"

#include "objects/commands/command_list.h"
#include "script/script_instance.h"
#include "script/modules/script_module.h"

namespace {

constexpr int kFirstCommand = 5;
constexpr int kLastCommand = 134;

bool IsScriptCommand(int command) { return command >= kFirstCommand && command <= kLastCommand; }

} // namespace

// Without a script or its module the list stays as it was; otherwise each row with a current value
// text adds one entry.
void CCommandable::BuildCommandList(CCommandList& list)
{
    if (m_script == nullptr || m_script->GetModule() == nullptr)
        return;
    const CScriptModule& module = *m_script->GetModule();
    for (int row = kFirstCommand; row <= kLastCommand; ++row) {
        CCommandListEntry entry;
        // The text goes straight into the entry, so a row that offers nothing is dropped before
        // its flags, hints and pictures are looked up.
        module.GetOptionValueText2(row, *m_script, &entry.caption);
        if (entry.caption.GetLength() == 0 || !IsCommandAvailable(row))
            continue;
        const uint32_t flags = module.GetOptionFlagWord(row);
        CRefWString second;
        entry.command = row;
        // This needs both a value at index 1 and a non-empty text for it; a found but empty text
        // counts as no list.
        entry.hasValueList = module.GetOptionValueText(row, 1, &second) && second.GetLength() != 0 ? 1 : 0;
        entry.contributor = 0;
        // The bits stay at their places, so these fields are zero or non-zero, not 0 or 1: a flag
        // word of 6 gives optionBit2 4, stateA 2 and stateB 0.
        entry.optionBit2 = int32_t(flags & 4);
        entry.textsDiffer = 0;
        entry.stateA = int32_t(flags & 2);
        entry.stateB = int32_t(flags & 1);
        entry.value = 0;
        module.GetOptionCaption(row, &entry.optionCaption);
        entry.optionFlags = int32_t(module.GetOptionDisplayWord(row));
        module.GetOptionValueHint(row, *m_script, &entry.valueHint);
        module.GetOptionTitleHint(row, &entry.titleHint);
        entry.valueData = module.GetOptionValueData(row, *m_script);
        entry.titleData = module.GetOptionTitleData(row);
        list.Update(entry);
    }
}

int CCommandable::IsCommandAvailable(int command)
{
    // Numbers outside the range are refused before the script is asked: 4 and 135 answer 0.
    if (!IsScriptCommand(command) || m_script == nullptr || m_script->GetModule() == nullptr)
        return 0;
    CRefWString caption;
    m_script->GetModule()->GetOptionValueText2(command, *m_script, &caption);
    return caption.GetLength() != 0 ? 1 : 0;
}

int CCommandable::GetCommandTexts(int command, CRefWString* caption, CRefWString* hint, int32_t* picture)
{
    if (m_script == nullptr || m_script->GetModule() == nullptr)
        return 0;
    const CScriptModule& module = *m_script->GetModule();
    CRefWString text;
    module.GetOptionValueText2(command, *m_script, &text);
    // On a 0 answer none of the three outputs has been written, so the caller's earlier values
    // remain.
    if (text.GetLength() == 0)
        return 0;
    *caption = text;
    module.GetOptionValueHint(command, *m_script, hint);
    *picture = module.GetOptionValueData(command, *m_script);
    return 1;
}
