// The command panel entries of a commandable object: its script describes, for every command
// number it offers, an option row with the texts, hints and pictures of the command's values.
// The row of command 9 (move to another world) becomes one fly-to button for every other world
// the player may move units to.
#include "units/commandable/commandable.h"

#include "core/text/translate_callback.h"
#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "objects/commands/command_list.h"
#include "players/player.h"
#include "players/world/computer_players.h"
#include "players/world/world_player.h"
#include "script/script_instance.h"
#include "script/modules/script_module.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

constexpr int kFirstCommand = 5;
constexpr int kLastCommand = 134;
constexpr int kMoveToWorld = 9;
// World kinds of a world player.
constexpr uint8_t kMissionWorld = 0;
constexpr uint8_t kMainBase = 2;

bool IsScriptCommand(int command) { return command >= kFirstCommand && command <= kLastCommand; }

// The entry of a script row whose current value text is `caption` (not empty).
CCommandListEntry RowEntry(const CScriptModule& module, const CScriptInstance& script, int row,
                           const CRefWString& caption)
{
    CCommandListEntry entry;
    const uint32_t flags = module.GetOptionFlagWord(row);
    CRefWString second;
    entry.command = row;
    entry.hasValueList = module.GetOptionValueText(row, 1, &second) && second.GetLength() != 0 ? 1 : 0;
    entry.contributor = 0;
    entry.optionBit2 = int32_t(flags & 4);
    entry.textsDiffer = 0;
    entry.stateA = int32_t(flags & 2);
    entry.stateB = int32_t(flags & 1);
    entry.caption = caption;
    entry.value = 0;
    module.GetOptionCaption(row, &entry.optionCaption);
    entry.optionFlags = int32_t(module.GetOptionDisplayWord(row));
    module.GetOptionValueHint(row, script, &entry.valueHint);
    module.GetOptionTitleHint(row, &entry.titleHint);
    entry.valueData = module.GetOptionValueData(row, script);
    entry.titleData = module.GetOptionTitleData(row);
    return entry;
}

// The shown name of a world: the translation of its level's name.
const char16_t* WorldName(const CWorld* world)
{
    if (world == nullptr || world->levelInfo.name.empty())
        return u"";
    return Translate(world->levelInfo.name.c_str());
}

// The fly-to entries made from the entry of the row of command 9: every other world slot in
// which the player has a world player, that the mission makes available and to which units may
// be moved from here; captioned by that world's kind, described with its name.
void AddFlyToEntries(CCommandable& unit, CCommandList& list, const CCommandListEntry& rowEntry)
{
    CWorldPlayer* worldPlayer = unit.GetOwner();
    CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    if (player == nullptr)
        return;
    const int ownWorld = worldPlayer->GetWorldIndex();
    for (int world = 0; world < kWorldSlots; ++world) {
        const CWorldPlayer* there = player->GetWorldPlayer(world);
        if (there == nullptr || world == ownWorld || HasWorldPlayerWithTech(*player, world) == 0 ||
            player->IsAllowedTransportFromWorldToWorld(ownWorld, world) == 0)
            continue;
        CCommandListEntry entry = rowEntry;
        entry.value = world;
        const char* caption = there->worldRole == kMissionWorld ? "translateCommandFlyToMission"
                              : there->worldRole == kMainBase   ? "translateCommandFlyToMainBase"
                                                                : "translateCommandFlyToBase";
        TranslateKey(entry.caption, caption);
        TranslateWithText(entry.valueHint, "translateCommandFlyToWorldDescription_s", WorldName(there->GetWorld()));
        list.Update(entry);
    }
}

} // namespace

void CCommandable::BuildCommandList(CCommandList& list)
{
    if (m_script == nullptr || m_script->GetModule() == nullptr)
        return;
    const CScriptModule& module = *m_script->GetModule();
    for (int row = kFirstCommand; row <= kLastCommand; ++row) {
        CRefWString caption;
        module.GetOptionValueText2(row, *m_script, &caption);
        if (caption.GetLength() == 0)
            continue;
        if (row == kMoveToWorld)
            AddFlyToEntries(*this, list, RowEntry(module, *m_script, row, caption));
        else if (IsCommandEnabled(row))
            list.Update(RowEntry(module, *m_script, row, caption));
    }
}

int CCommandable::IsCommandAvailable(int command)
{
    if (!IsScriptCommand(command) || m_script == nullptr || m_script->GetModule() == nullptr)
        return 0;
    CRefWString caption;
    m_script->GetModule()->GetOptionValueText2(command, *m_script, &caption);
    return caption.GetLength() != 0 && IsCommandEnabled(command) ? 1 : 0;
}

int CCommandable::GetCommandTexts(int command, CRefWString* caption, CRefWString* hint, int32_t* picture)
{
    if (m_script == nullptr || m_script->GetModule() == nullptr)
        return 0;
    const CScriptModule& module = *m_script->GetModule();
    CRefWString text;
    module.GetOptionValueText2(command, *m_script, &text);
    if (text.GetLength() == 0)
        return 0;
    *caption = text;
    module.GetOptionValueHint(command, *m_script, hint);
    *picture = module.GetOptionValueData(command, *m_script);
    return 1;
}
