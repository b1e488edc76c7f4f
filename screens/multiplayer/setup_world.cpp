/*
 * Connects the multiplayer setup to the game's files, scripts and start. The scans list files,
 * check their headers and hand out keys, by which the other methods find a map or script again.
 * Questions to a game type run on a short-lived CGameTypeInstance that cleans up after itself.
 * StartGame makes one more such instance, gives it the chosen options and passes it on to the new
 * game.
 */
#include "screens/multiplayer/setup_world.h"

#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/io/saved/guid_text.h"
#include "core/text/translation.h"
#include "interface/controller/game_interface.h"
#include "players/race_table.h"
#include "world/game/game_record.h"
#include "script/modules/script_module.h"
#include "script/script_instance.h"
#include "world/missions/missions.h"
#include "world/services/object_id_registry.h"
#include "world/save/level_files.h"

#include <algorithm>

namespace {

// Option rows are numbered from here, so with kSetupOptions = 6 they are rows 4 to 9.
constexpr int32_t kFirstOptionRow = 4;

// The game type's script with an instance made as the setup makes it (command 2 after
// creation); both go when it ends.
class CGameTypeInstance {
public:
    // Either step can fail and leave its pointer null, so users test Instance() first. A non-null
    // instance implies a non-null module.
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
        // The instance goes before the module it was made from is released.
        DestroyScriptInstance(m_instance);
        if (m_module != nullptr)
            m_module->Release();
    }
    // Borrowed pointer: it must not be used after this object ends unless the user takes a
    // reference of its own.
    CScriptModule* Module() const { return m_module; }
    CScriptInstance* Instance() const { return m_instance; }
    // Without an instance the answer is false, so a game type whose script cannot be loaded says
    // no to each question.
    bool Event(int number) const { return m_instance != nullptr && CallScriptEvent(m_instance, number) != 0; }
    // The instance goes to the caller, who destroys it (or hands it on).
    CScriptInstance* TakeInstance()
    {
        CScriptInstance* instance = m_instance;
        m_instance = nullptr;
        return instance;
    }

private:
    CScriptModule* m_module = nullptr;
    CScriptInstance* m_instance = nullptr;
};

// The names the file system finds for a pattern, sorted in ascending byte order.
std::vector<std::string> FindFiles(const char* pattern)
{
    std::vector<std::string> names;
    CRefString name;
    CFileSystem& files = FileSystem();
    const int handle = files.FindFirst(pattern, &name);
    // A negative handle means that nothing matched; then there is no first name to take and no
    // search to close.
    if (handle >= 0) {
        do
            names.push_back(name.GetText());
        while (files.FindNext(handle, &name) == 0);
        files.FindClose(handle);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The file name without its folder and extension.
std::u16string BareName(const std::string& file)
{
    const size_t slash = file.find_last_of('\\');
    std::string bare = file.substr(slash == std::string::npos ? 0 : slash + 1);
    // The dot is searched after the folder is cut off, so a dot in a folder name does no harm.
    // "Levels\Big.one.mis" gives "Big.one".
    const size_t dot = bare.find_last_of('.');
    if (dot != std::string::npos)
        bare.resize(dot);
    return ToWideString(bare.c_str()).GetText();
}

// Returns false and leaves the key as it was when the file is not found or its header has no key.
// The info is for the caller, who may use its other fields.
bool KeyOf(const std::string& file, FileKey* key, SFileInfo* info)
{
    if (FileSystem().FindFile(file.c_str(), info) == nullptr || !info->hasKey)
        return false;
    std::copy(std::begin(info->key.bytes), std::end(info->key.bytes), key->begin());
    return true;
}

// Changes only the letters A to Z; other characters keep their code and are sorted by it.
std::u16string Lower(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

} // namespace

std::vector<FileKey> CProgramSetupWorld::BuiltInGameTypes()
{
    std::vector<FileKey> keys;
    CFileStream in("Parameters\\gamescripts.txt", kStreamRead | kStreamText);
    char line[261];
    while (in.IsGood()) {
        // Emptied before each read, so a read that delivers nothing counts as a blank line and not
        // as the previous line again.
        line[0] = 0;
        in.ReadLine(line, sizeof line, '\n');
        std::string text = line;
        const size_t first = text.find_first_not_of(" \t\r\n");
        const size_t last = text.find_last_not_of(" \t\r\n");
        // Tested before the trimming, since a blank line has no first or last character to cut at.
        // Lines that are not a GUID are dropped below in the same quiet way.
        if (first == std::string::npos)
            continue;
        text = text.substr(first, last - first + 1);
        FileKey key;
        if (TextToGuid(key.data(), text.c_str()))
            keys.push_back(key);
    }
    return keys;
}

std::vector<SSetupChoice> CProgramSetupWorld::ScanGameTypes()
{
    const std::vector<FileKey> builtIn = BuiltInGameTypes();
    std::vector<SSetupChoice> types;
    for (const std::string& file : FindFiles("Scripts\\GameTypes\\*.qso")) {
        SFileInfo info;
        SSetupChoice choice;
        if (ScriptModuleExists(file.c_str()) == 0 || FileSystem().FindFile(file.c_str(), &info) == nullptr ||
            info.value != 16)
            continue;
        KeyOf(file, &choice.key, &info);
        choice.file = file;
        // The header's name is a text to translate; a script without one is listed under its bare
        // file name.
        choice.name = info.name.IsEmpty() ? BareName(file) : std::u16string(Translate(info.name.GetText()));
        if (std::find(builtIn.begin(), builtIn.end(), choice.key) == builtIn.end()) {
            CRefWString named;
            named.Format(Translate("translateUserGameTypeFormat"), choice.name.c_str());
            choice.name = named.GetText();
        }
        types.push_back(std::move(choice));
    }
    return types;
}

std::vector<SSetupChoice> CProgramSetupWorld::ScanMaps()
{
    std::vector<SSetupChoice> maps;
    for (const std::string& file : FindFiles("Levels\\*.mis")) {
        SSetupChoice choice;
        SFileInfo info;
        SSetupMap map;
        // The order of the tests matters: KeyOf fills the key that ReadMap uses, and ReadMap fills
        // the map whose start positions are counted.
        if (file.find('!') != std::string::npos || !KeyOf(file, &choice.key, &info) || !ReadMap(choice.key, &map) ||
            map.UsedCount() < 2)
            continue;
        choice.file = file;
        choice.name = map.name.empty() ? BareName(file) : std::u16string(Translate(ToNarrowString(map.name.c_str()).GetText()));
        maps.push_back(std::move(choice));
    }
    // Stable, so maps with the same name keep the file name order that FindFiles gave them.
    std::stable_sort(maps.begin(), maps.end(),
                     [](const SSetupChoice& a, const SSetupChoice& b) { return Lower(a.name) < Lower(b.name); });
    return maps;
}

// The output is left alone when the header cannot be read; otherwise it is reset first, so nothing
// of an earlier map remains.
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
    // The temporary lives to the end of the statement, so the script is loaded, asked and released
    // within this line.
    return CGameTypeInstance(gameType).Event(9);
}

std::vector<int> CProgramSetupWorld::PlayableRaces()
{
    std::vector<int> races;
    // Race 0 is never offered, and numbers without a record are left out. The result can have
    // gaps, so use its values and not its positions as race numbers.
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
    // There is no step expression: FindNext in the body moves to the next name, and when there is
    // none the search is closed and the loop left.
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
        // A script without a key is passed over, because the result can name a computer player
        // only by its key.
        if (ScriptModuleExists(file.c_str()) != 0 && files.FindFile(file.c_str(), &info) != nullptr && info.hasKey) {
            FileKey key;
            std::copy(std::begin(info.key.bytes), std::end(info.key.bytes), key.begin());
            keys.push_back(key);
        }
    }
    return keys;
}

std::vector<SSetupOption> CProgramSetupWorld::OptionRows(const FileKey& gameType)
{
    std::vector<SSetupOption> rows;
    const CGameTypeInstance type(gameType);
    // The test for an instance also guards the module calls in the body, as no instance exists
    // without a module. For an unknown game type the list is empty.
    for (int32_t row = kFirstOptionRow; row < kFirstOptionRow + kSetupOptions && type.Instance() != nullptr; ++row) {
        if (!type.Module()->HasOptionRow(row))
            continue;
        SSetupOption option;
        option.row = row;
        option.value = type.Module()->GetOptionValue(row, *type.Instance());
        // A negative value leaves the row out, so a position in the result is not a row number:
        // with only rows 4 and 6 offered, position 1 is row 6. The number is kept in option.row
        // for that reason.
        if (option.value < 0)
            continue;
        CRefWString text;
        type.Module()->GetOptionCaption(row, &text);
        option.caption = text.GetText();
        // The number of values is not known beforehand; they are collected from 0 until the module
        // has no text for the next one.
        for (int32_t v = 0; type.Module()->GetOptionValueText(row, v, &text); ++v)
            option.values.emplace_back(text.GetText());
        rows.push_back(std::move(option));
    }
    return rows;
}

std::vector<FileKey> CProgramSetupWorld::SharedFiles() { return {}; }

// The order is fixed by ownership: fill the entries, ask the script its events, set its options,
// hand the instance over, start, and only then release the modules. Returns whether the game
// started.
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
            // Kept even when null, which the release loop at the end allows for. The reference
            // must last until the start is over, since the setup entry uses this pointer.
            computers.push_back(script);
        }
        const CRefString name = ToNarrowString(r.name.c_str());
        // Only the computer kind is translated to the setup's own constant; the other kinds are
        // passed on with the number they have.
        setup.SetEntry(row, r.kind == SSetupRows::kComputer ? CMissionSlots::kKindSecond : r.kind, r.race, r.local,
                       name.GetText(), script);
    }
    // Both events must be asked here, while gameType still has its instance. A nonzero answer to
    // event 8 passes 0 for the resources instead of kResourcesAsStored.
    setup.SetScript(rows.map.data(), gameType.Module(), gameType.Event(8) ? 0 : kResourcesAsStored, gameType.Event(9),
                    true, rows.randomPositions);
    // The chosen options go to the game type's instance, which becomes the game's.
    const std::vector<SSetupOption> options = OptionRows(rows.gameType);
    // OptionRows ran a second, separate instance to learn which rows exist. The chosen values are
    // matched by position: if rows 4 and 6 are offered, rows.options[1] goes to row 6. The choices
    // must therefore have been made on the same list.
    for (size_t k = 0; k < options.size() && gameType.Instance() != nullptr; ++k)
        CallScriptCommand1(gameType.Instance(), options[k].row, static_cast<uint32_t>(rows.options[k]));
    // From here gameType no longer destroys the instance, but it still releases the module when
    // the function ends.
    setup.gameTypeInstance = gameType.TakeInstance();
    // The game's objects are numbered for the session's orders from the start (hosting 4, joined 2).
    GameSessionFlags() = rows.host ? 4u : 2u;
    const int started = StartSetupGame(setup);
    setup.gameTypeInstance = nullptr; // the world took it or destroyed it
    // Every player announces itself at once: the host issues no turn before it has heard every
    // player, and the game steps no tick before the first turn.
    if (started != 0)
        if (auto* controller = dynamic_cast<CGameInterface*>(GameRecord().interface))
            controller->SendPlayerInformation();
    // Runs after a failed start too, so the references taken above are given back either way.
    for (CScriptModule* script : computers)
        if (script != nullptr)
            script->Release(); // each computer player's instance holds its own reference
    return started != 0;
}
