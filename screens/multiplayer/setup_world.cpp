#include "screens/multiplayer/setup_world.h"

#include "core/io/file_system.h"
#include "players/race_table.h"
#include "script/modules/script_module.h"
#include "script/script_instance.h"
#include "world/missions/missions.h"
#include "world/save/level_files.h"

#include <algorithm>

namespace {

// The game type's script with an instance made as the setup makes it (command 2 after
// creation); both go when it ends.
class CGameTypeInstance {
public:
    explicit CGameTypeInstance(const FileKey& key)
    {
        m_module = LoadScriptModuleByKey(key);
        if (m_module == nullptr)
            return;
        m_instance = CreateScriptInstance(m_module, nullptr);
        if (m_instance != nullptr)
            CallScriptCommand(m_instance, 2);
    }
    ~CGameTypeInstance()
    {
        DestroyScriptInstance(m_instance);
        if (m_module != nullptr)
            m_module->Release();
    }
    CScriptModule* Module() const { return m_module; }
    bool Event(int number) const { return m_instance != nullptr && CallScriptEvent(m_instance, number) != 0; }

private:
    CScriptModule* m_module = nullptr;
    CScriptInstance* m_instance = nullptr;
};

} // namespace

bool CProgramSetupWorld::ReadMap(const FileKey& map, SSetupMap* out)
{
    CLevelInfo info;
    if (ReadLevelHeader(map.data(), &info, 0) == 0)
        return false;
    *out = SSetupMap{};
    for (int i = 0; i < kSetupSlots; ++i) {
        out->used[i] = (info.slots[i].slotFlags & CLevelInfo::kSlotUsed) != 0;
        out->race[i] = static_cast<int>((info.slots[i].slotFlags & CLevelInfo::kRaceMask) >> CLevelInfo::kRaceShift);
    }
    out->width = info.width;
    std::copy(std::begin(info.landKey), std::end(info.landKey), out->land.begin());
    const CRefWString name = ToWideString(info.name.c_str());
    out->name = name.GetText();
    return true;
}

std::string CProgramSetupWorld::FileOfKey(const FileKey& key)
{
    CRefString name;
    FileSystem().GetNameByKey(&name, key.data());
    return name.GetText();
}

bool CProgramSetupWorld::PlayersChooseRaces(const FileKey& gameType)
{
    return CGameTypeInstance(gameType).Event(9);
}

std::vector<int> CProgramSetupWorld::PlayableRaces()
{
    std::vector<int> races;
    for (int32_t race = 1; race < RaceTable().GetCount(); ++race)
        if (RaceTable().GetRecord(race) != nullptr)
            races.push_back(race);
    return races;
}

std::vector<FileKey> CProgramSetupWorld::ComputerPlayers()
{
    std::vector<std::string> names;
    CRefString name;
    CFileSystem& files = FileSystem();
    for (int handle = files.FindFirst("Scripts\\AIPlayers\\*.qso", &name); handle >= 0 && !name.IsEmpty();) {
        names.push_back(name.GetText());
        if (files.FindNext(handle, &name) != 0) {
            files.FindClose(handle);
            break;
        }
    }
    std::sort(names.begin(), names.end());
    std::vector<FileKey> keys;
    for (const std::string& file : names) {
        SFileInfo info;
        if (ScriptModuleExists(file.c_str()) != 0 && files.FindFile(file.c_str(), &info) != nullptr && info.hasKey) {
            FileKey key;
            std::copy(std::begin(info.key.bytes), std::end(info.key.bytes), key.begin());
            keys.push_back(key);
        }
    }
    return keys;
}

std::vector<FileKey> CProgramSetupWorld::SharedFiles() { return {}; }

bool CProgramSetupWorld::StartGame(const SSetupRows& rows)
{
    CGameTypeInstance gameType(rows.gameType);
    CMissionSlots setup;
    std::vector<CScriptModule*> computers;
    for (int row = 0; row < 16; ++row) {
        const SSetupRows::SRow& r = rows.rows[row];
        if (r.kind == SSetupRows::kEmpty) {
            setup.SetEntry(row, CMissionSlots::kEmptySlot, 0, false, "", nullptr);
            continue;
        }
        CScriptModule* script = nullptr;
        if (r.kind == SSetupRows::kComputer) {
            script = LoadScriptModuleByKey(r.computer);
            computers.push_back(script);
        }
        const CRefString name = ToNarrowString(r.name.c_str());
        setup.SetEntry(row, r.kind == SSetupRows::kComputer ? CMissionSlots::kKindSecond : r.kind, r.race, r.local,
                       name.GetText(), script);
    }
    setup.SetScript(rows.map.data(), gameType.Module(), gameType.Event(8) ? 0 : kResourcesAsStored, gameType.Event(9),
                    true, rows.randomPositions);
    const int started = StartSetupGame(setup);
    for (CScriptModule* script : computers)
        if (script != nullptr)
            script->Release(); // each computer player's instance holds its own reference
    return started != 0;
}
