/*
 * Writes the running game to a numbered save file, reads it back, and handles the automatic,
 * quick, end-of-mission and restart saves built on that. A save is a summary followed by a body:
 * the summary can be read alone to list or check a save, while the body restores the game record,
 * worlds, players and interface. The writers and readers work in pairs and must agree field for
 * field, because nothing in the stream marks where a field begins. LoadGame checks the summary
 * before it touches the running game; once the body is being read, a failure ends in the front
 * end. GameRecord().fileValue is set while a save is written or read and goes back to 0
 * afterwards.
 */
#include "world/save/saved_game.h"
#include "world/save/saved_tick_order.h"

#include "core/containers/string_array.h"
#include "core/io/files/file_operations.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/io/saved/guid_text.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "objects/parameters/parameter_files.h"
#include "world/game/game_record.h"
#include "world/game/game_state.h"
#include "world/missions/loading_progress.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"
#include "world/missions/results_data.h"
#include "world/terrain/terrain_set.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/game/world_slots.h"
#include "world/services/player_objects.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kSaveBodyLevel = 1; // the deflate level of a saved game's body (see SaveGame)
// Compared with the low 16 bits of a parameter file's word only, so 0x00010300 passes as well as
// 0x0300.
constexpr uint32_t kParameterFileVersion = 0x0300;
// A bit of the stored word above the version: when set, ReadSaveHeader uses the key in the save as
// it stands and does not look the file up by name.
constexpr uint32_t kTrustStoredKey = 0x10000;
constexpr int kTicksPerSecond = 20;
const char kSaveExtension[] = ".sav";

void WriteU32(CStream& s, uint32_t v) { WriteValue(s, v); }
uint32_t ReadU32(CStream& s)
{
    uint32_t v = 0;
    ReadValue(s, v);
    return v;
}

// The summary versions a save may carry.
bool IsSaveVersion(uint32_t version) { return ((version >> 16) & 0xFF) == 20 && version < 0x02000000; }

// A null text is written as an empty string, so the field is present in the stream either way.
void WriteWide(CStream& s, const char16_t* text) { WriteWString(s, CRefWString(text != nullptr ? text : u"")); }

// The file name without folder and extension.
std::string StemOf(const char* path)
{
    std::string name = path != nullptr ? path : "";
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    return name;
}

std::string NameOfKey(const uint8_t key[16])
{
    CRefString name;
    FileSystem().GetNameByKey(&name, key);
    return name.GetText();
}

bool FileExists(const char* name)
{
    SFileInfo info;
    return FileSystem().FindFile(name, &info) != nullptr;
}

std::string SaveName(int number)
{
    CRefString name;
    MakeSaveFileName(&name, number);
    return name.GetText();
}

CRefWString Decimal(int32_t value)
{
    CRefWString text;
    text.Format(u"%d", value);
    return text;
}

int CountOccupiedPlayers()
{
    int count = 0;
    for (CPlayer* player : GameRecord().players)
        count += player != nullptr ? 1 : 0;
    return count;
}

// Fields 12 and 13.
void WriteTerrainAndTuning(CStream& s)
{
    // The terrain is stored by the bare name of its file, not by key, because LoadTerrainSetNamed
    // finds it by that name on loading.
    WriteString(s, CRefString(StemOf(NameOfKey(Planes().terrainKey).c_str()).c_str()));
    const int32_t* tuning = GameTuningValues();
    s.Write(tuning, 5 * sizeof(int32_t));
}

// Loads the terrain set as soon as its name is read, then takes the five tuning values through a
// local copy, so a short read leaves the live values as they were.
int ReadTerrainAndTuning(CStream& s)
{
    CRefString terrain;
    ReadString(s, terrain);
    if (!s.IsGood() || !LoadTerrainSetNamed(terrain.GetText()))
        return 0;
    int32_t tuning[5] = {};
    s.Read(tuning, sizeof tuning);
    if (!s.IsGood())
        return 0;
    // Element 2 may be negative but not zero, whereas elements 3 and 4 must be at least 1: a
    // stored {7, 7, 0, -2, 0} becomes {7, 7, 1, 1, 1}.
    if (tuning[2] == 0)
        tuning[2] = 1;
    for (int divisor : {3, 4})
        if (tuning[divisor] < 1)
            tuning[divisor] = 1;
    std::memcpy(GameTuningValues(), tuning, sizeof tuning);
    return 1;
}

// Fields 11 to 25 and the tick order: everything after the summary.
void WriteGameBody(CObjectStream& s)
{
    SGameRecord& record = GameRecord();
    WriteU32(s, static_cast<uint32_t>(record.state));
    WriteTerrainAndTuning(s);
    if (!SaveResultsData(s))
        s.SetError(kStreamRefused);
    WriteValue(s, record.campaignTag);
    MissionManager().Save(s);
    // Empty slots are written as null references, so the reader can match references to slots by
    // position without a count.
    for (int slot = 0; slot < kWorldSlots; ++slot)
        s.WriteReference(GetWorldSlot(slot));
    s.WriteReference(CurrentWorld());
    for (CPlayer* player : record.players)
        s.WriteReference(PlayerObjects::Get().AsPersistent(player));
    WriteU32(s, record.tickCount);
    // Invalid bounds refuse the save only when a world sits in slot 0; without one the bounds are
    // written as they are.
    if (!IsValidWorldRect(record.worldBounds) && GetWorldSlot(0) != nullptr)
        s.SetError(kStreamRefused);
    for (int32_t v :
         {record.worldBounds.left, record.worldBounds.top, record.worldBounds.right, record.worldBounds.bottom})
        WriteValue(s, v);
    WriteValue(s, record.fullRefresh);
    // The interface controller, when the running one is a saved object.
    s.WriteReference(dynamic_cast<CRefPersistent*>(record.interface));
    WorldServices().worldMap->SaveState(s);
    GameServices().interface->SaveInterfaceData(s);
    WriteTickOrder(s);
}

// Takes a world or player out of the stream; an object that already sits in another slot (a
// damaged save naming one object twice) is refused.
template <class T>
T* ReadSlotObject(CObjectStream& s, T* const* slots, int count)
{
    T* object = ReadHeldObject<T>(&s);
    if (object == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        if (slots[i] == object) {
            object->Release();
            s.SetError(kStreamRefused);
            return nullptr;
        }
    }
    return object;
}

// The same for a player, which the stream holds as a saved object of the player subsystem.
CPlayer* ReadSlotPlayer(CObjectStream& s, CPlayer* const* slots, int count)
{
    CRefPersistent* object = ReadHeldObject<CRefPersistent>(&s);
    if (object == nullptr)
        return nullptr;
    CPlayer* player = PlayerObjects::Get().AsPlayer(object);
    for (int i = 0; i < count && player != nullptr; ++i)
        if (slots[i] == player)
            player = nullptr;
    if (player == nullptr) {
        object->Release();
        s.SetError(kStreamRefused);
    }
    return player;
}

// The program after a load that failed once the running game was torn down.
int FailLoad(CObjectStream& objects)
{
    objects.EndLoad();
    TearDownGame();
    EnterGameState(eGameFrontEnd);
    CloseLoadingDialog();
    GameRecord().fileValue = 0;
    return 0;
}

// The running game torn down as entering the front end does, without a new layout.
void LeaveRunningGame()
{
    SGameServices& services = GameServices();
    SGameRecord& record = GameRecord();
    // Put back after the teardown, so the value LoadGame took from the file's info is in the
    // record while the body is read.
    const uint32_t fileValue = record.fileValue;
    TearDownGame();
    record.fileValue = fileValue;
    services.scene->ReleaseCachedDrawingData();
    record.tickCount = 0;
    services.interface->SetInterfaceMode(eGameFrontEnd, 0);
    services.scene->SetCameraMode(eGameFrontEnd);
    services.pacing->SetGameThreadRunning(false);
    services.pacing->SetGraphRates(services.pacing->GraphRate(), 5);
    record.state = eGameFrontEnd;
}

// Fields 13 to 25 after the game state; 0 on any failure.
int ReadGameBody(CObjectStream& s)
{
    SGameRecord& record = GameRecord();
    if (!ReadTerrainAndTuning(s))
        return 0;
    ProgressStep(1);
    // The refusal is not acted on here; the stream check after the mission manager's load turns it
    // into a failure.
    if (!LoadResultsData(s))
        s.SetError(kStreamRefused);
    ReadValue(s, record.campaignTag);
    if (!MissionManager().Load(s) || !s.IsGood())
        return 0;

    CWorld* worlds[kWorldSlots] = {};
    for (int slot = 0; slot < kWorldSlots && s.IsGood(); ++slot) {
        // Passing slot as the count limits the search for duplicates to the worlds already read.
        worlds[slot] = ReadSlotObject(s, worlds, slot);
        SetWorldSlot(slot, worlds[slot]);
    }
    // A plain link without a reference of its own. It is checked against the slots further down,
    // before it becomes the current world.
    CWorld* current = ReadLinkedObject<CWorld>(&s);
    IPlayerObjects& players = PlayerObjects::Get();
    for (int i = 0; i < kPlayerSlots && s.IsGood(); ++i) {
        // The player slots double as the list to search: with i as the count, only the entries
        // this loop has already set are compared.
        CPlayer* player = ReadSlotPlayer(s, record.players, i);
        // A player belongs in the slot of its own index.
        if (player != nullptr && players.GetFacts(player).index != i) {
            // The reference from ReadSlotPlayer has not reached the record yet, so it has to be
            // given back here.
            players.AsPersistent(player)->Release();
            s.SetError(kStreamRefused);
            player = nullptr;
        }
        record.players[i] = player;
        // The talk packs are not saved with their race's tables; they are bound again.
        if (player != nullptr)
            players.RebindTalkPacks(player);
    }
    record.tickCount = ReadU32(s);
    STileRect bounds;
    for (int32_t* v : {&bounds.left, &bounds.top, &bounds.right, &bounds.bottom})
        ReadValue(s, *v);
    record.worldBounds = bounds;
    ReadValue(s, record.fullRefresh);
    CRefPersistent* interface = nullptr;
    s.ReadReference(&interface);
    if (interface != nullptr) {
        // The record owns the controller with the reference the read gave.
        if (auto* controller = dynamic_cast<IGameInterface*>(interface);
            controller != nullptr && record.interface == nullptr) {
            record.interface = controller;
        } else {
            // Reached when the object is not an interface controller or the record already holds
            // one; the reference from the read has no owner then and is dropped.
            interface->Release();
            s.SetError(kStreamRefused);
        }
    }
    WorldServices().worldMap->LoadState(s);
    if (!s.IsGood())
        return 0;
    // No current world at all is accepted; otherwise it must be one of the worlds just placed in
    // the slots, or the load fails.
    bool currentIsInPlay = current == nullptr;
    for (CWorld* world : worlds)
        currentIsInPlay = currentIsInPlay || world == current;
    if (!currentIsInPlay)
        return 0;
    SetCurrentWorld(current);
    return 1;
}

// Each world is made current while it rebuilds itself, and the current world from the save is
// restored at the end. The first occupied slot is shown on the map if the map shows no world yet.
void AnnounceLoadedWorlds()
{
    CWorld* loadedCurrent = CurrentWorld();
    IWorldMapServices& map = *WorldServices().worldMap;
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        CWorld* world = GetWorldSlot(slot);
        if (world == nullptr)
            continue;
        GameServices().interface->OnWorldAdded(world);
        if (map.ShownWorld() == nullptr)
            map.ShowWorld(world);
        SetCurrentWorld(world);
        world->RebuildAfterLoad();
    }
    SetCurrentWorld(loadedCurrent);
}

} // namespace

// Pads the number to six digits, so folder "Saves" and number 42 give "Saves\000042.sav". The
// separator is added only when the folder does not already end in one.
void MakeSaveFileName(CRefString* out, int number)
{
    CRefString folder;
    GameServices().players->GetModeSavesFolder(&folder);
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '\\')
        folder += "\\";
    out->Format("%s%06d%s", folder.GetText(), number, kSaveExtension);
}

// Takes the leading digits of the file name: "Saves\000042.sav" gives 42 and "12abc.sav" gives 12,
// while a null path or a name that does not start with a digit gives -1. Base 10 is explicit, so
// the leading zeros do not turn the number into octal.
int ParseSaveNumber(const char* path)
{
    if (path == nullptr)
        return -1;
    std::string part = path;
    const size_t slash = part.find_last_of('\\');
    if (slash != std::string::npos)
        part = part.substr(slash + 1);
    const size_t dot = part.find_last_of('.');
    if (dot != std::string::npos)
        part = part.substr(0, dot);
    if (part.empty() || !std::isdigit(static_cast<unsigned char>(part[0])))
        return -1;
    return static_cast<int>(std::strtol(part.c_str(), nullptr, 10));
}

// The title comes from the first occupied slot only, and stays empty if that world has no name.
// The ticks are set only when that slot is slot 0; otherwise they stay -1, which callers read as
// no play time.
void GetGameTitle(CRefWString* title, int32_t* ticks)
{
    title->Empty();
    *ticks = -1;
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        CWorld* world = GetWorldSlot(slot);
        if (world == nullptr)
            continue;
        if (!world->levelInfo.name.empty())
            *title = Translate(world->levelInfo.name.c_str());
        if (slot == 0)
            *ticks = world->tickCount;
        return;
    }
}

// What text held before is lost, because GetGameTitle empties it and puts the title there; the
// time is then added after a space. Callers therefore pass an empty string and join the result to
// their own prefix.
void AppendPlayTime(CRefWString* text)
{
    int32_t ticks = -1;
    GetGameTitle(text, &ticks);
    if (ticks == -1)
        return;
    // At 20 ticks a second, 75000 ticks are 3750 seconds: 3750 % 60 gives 30 seconds, 62 % 60
    // gives 2 minutes and 75000 / 72000 gives 1 hour. Below 72000 ticks the hours are left out.
    const uint32_t t = static_cast<uint32_t>(ticks);
    const CRefWString seconds = Decimal(static_cast<int32_t>(t / kTicksPerSecond % 60));
    const CRefWString minutes = Decimal(static_cast<int32_t>(t / (60 * kTicksPerSecond) % 60));
    CRefWString time;
    if (t < 3600u * kTicksPerSecond) {
        TranslateFormat(time, "translateSaveLoadMinSecFormat", {minutes.GetText(), seconds.GetText()});
    } else {
        const CRefWString hours = Decimal(static_cast<int32_t>(t / (3600u * kTicksPerSecond)));
        TranslateFormat(time, "translateSaveLoadHourMinSecFormat",
                        {hours.GetText(), minutes.GetText(), seconds.GetText()});
    }
    *text += u" ";
    *text += time;
}

// ReadSaveHeader must follow this order exactly, and ReadSaveSummary relies on the version,
// description and time coming first.
void WriteSaveSummary(CStream& s, const char16_t* description)
{
    WriteU32(s, kSaveValue);
    WriteWide(s, description);
    const SSystemTime now = CurrentLocalTime();
    for (uint16_t v : {now.year, now.month, now.dayOfWeek, now.day, now.hour, now.minute, now.second, now.milliseconds})
        WriteValue(s, v);
    CRefWString title;
    int32_t ticks = -1;
    GetGameTitle(&title, &ticks);
    WriteWString(s, title);
    WriteValue(s, ticks);

    const std::vector<SKey16>& keys = ParameterDatabase().GetLoadedKeys();
    WriteU32(s, static_cast<uint32_t>(keys.size()));
    for (const SKey16& key : keys) {
        CRefString path;
        CRefWString display;
        uint32_t word = 0;
        DescribeParameterFile(key, &path, &display, &word);
        s.Write(key.bytes, 16);
        WriteString(s, path);
        // The reader steps over the display name without using it, but the field must stay for the
        // ones after it to line up.
        WriteWString(s, display);
        WriteU32(s, word);
    }
    s.Write(Planes().terrainKey, 16);
    WriteU32(s, static_cast<uint32_t>(CountOccupiedPlayers()));
    // Counted beforehand because the entries below skip empty slots and the reader needs to know
    // how many follow.
    uint32_t worlds = 0;
    for (int slot = 0; slot < kWorldSlots; ++slot)
        worlds += GetWorldSlot(slot) != nullptr ? 1 : 0;
    WriteU32(s, worlds);
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        const CWorld* world = GetWorldSlot(slot);
        if (world == nullptr)
            continue;
        WriteString(s, CRefString(StemOf(NameOfKey(world->levelInfo.landKey).c_str()).c_str()));
        s.Write(world->levelInfo.landKey, 16);
        for (int32_t v : {world->rect.left, world->rect.top, world->rect.right, world->rect.bottom})
            WriteValue(s, v);
    }
}

// Checks a save against the files now present without changing the game. Damage returns at once
// and leaves out untouched; the other results fill it, with missingName naming the file concerned.
// Only a result of ready, level changed or level missing means the stream was read to the end of
// the summary.
int ReadSaveHeader(CStream& s, SSaveSummary* out)
{
    SSaveSummary summary;
    const uint32_t version = ReadU32(s);
    if (!s.IsGood() || !IsSaveVersion(version))
        return eSaveDamaged;
    ReadWString(s, summary.description);
    uint16_t time[8] = {};
    s.Read(time, sizeof time);
    summary.time = {time[0], time[1], time[2], time[3], time[4], time[5], time[6], time[7]};
    ReadWString(s, summary.title);
    ReadValue(s, summary.ticks);
    const uint32_t files = ReadU32(s);
    int result = eSaveReady;
    for (uint32_t i = 0; i < files && s.IsGood(); ++i) {
        SKey16 key;
        CRefString name;
        CRefWString display;
        s.Read(key.bytes, 16);
        ReadString(s, name);
        ReadWString(s, display);
        uint32_t word = ReadU32(s);
        if (!s.IsGood())
            break;
        // Without the bit, the file now found under the stored name supplies the version word and,
        // if it has one, the key. A parameter file whose key has changed since the save is thus
        // still found.
        if (!(word & kTrustStoredKey)) {
            SFileInfo info;
            if (FileSystem().FindFile(name.GetText(), &info) != nullptr) {
                word = info.value;
                if (info.hasKey)
                    key = info.key;
            }
        }
        if ((word & 0xFFFF) != kParameterFileVersion)
            return eSaveDamaged;
        CRefString found;
        FileSystem().GetNameByKey(&found, key.bytes);
        // Only the first missing file is named; the loop goes on so that the remaining entries are
        // read and checked for their version.
        if (found.IsEmpty() && result == eSaveReady) {
            result = eSaveParameterMissing;
            summary.missingName = name;
        }
        summary.parameterKeys.push_back(key);
    }
    s.Read(summary.terrainKey, 16);
    summary.playerCount = static_cast<int32_t>(ReadU32(s));
    const uint32_t worlds = ReadU32(s);
    // The player count was cast to a signed value, so a stored 0xFFFFFFFF arrives as -1 and is
    // refused by the lower limit.
    if (!s.IsGood() || worlds > kWorldSlots || summary.playerCount < 0 || summary.playerCount > kPlayerSlots)
        return eSaveDamaged;
    // With a parameter file missing, the world entries stay unread and worldRects stays empty.
    if (result != eSaveReady) {
        *out = std::move(summary);
        return result;
    }
    for (uint32_t i = 0; i < worlds; ++i) {
        CRefString level;
        uint8_t key[16] = {};
        STileRect rect;
        ReadString(s, level);
        s.Read(key, 16);
        for (int32_t* v : {&rect.left, &rect.top, &rect.right, &rect.bottom})
            ReadValue(s, *v);
        if (!s.IsGood())
            return eSaveDamaged;
        summary.worldRects.push_back(rect);
        CRefString file;
        file.Format("Levels\\%s.lnd", level.GetText());
        SFileInfo info;
        // Tested after the entry has been read, so the stream position and worldRects stay
        // complete even when no further level is looked up.
        if (result > eSaveLevelChanged)
            continue;
        // A missing level may replace an earlier level changed result, but a changed level is
        // recorded only while the result is still ready.
        if (level.IsEmpty() || FileSystem().FindFile(file.GetText(), &info) == nullptr) {
            result = eSaveLevelMissing;
            summary.missingName = level;
        } else if (result == eSaveReady && (!info.hasKey || std::memcmp(info.key.bytes, key, 16) != 0)) {
            result = eSaveLevelChanged;
            summary.missingName = level;
        }
    }
    *out = std::move(summary);
    return result;
}

// A file that cannot be opened is reported as a missing level, with the file's own name in
// missingName.
int ReadSaveInfo(const char* name, SSaveSummary* out)
{
    CFileStream file;
    if (name == nullptr || !file.Open(name, kStreamReadCompressed)) {
        out->missingName = name != nullptr ? name : "";
        return eSaveLevelMissing;
    }
    return ReadSaveHeader(file, out);
}

// Reads just the first three fields, so a list of saves can be shown without looking up parameter
// files or levels. If the file does not open, the caller's values are left alone.
int ReadSaveSummary(const char* name, CRefWString* description, SSystemTime* time)
{
    CFileStream file;
    if (name == nullptr || !file.Open(name, kStreamReadCompressed))
        return 0;
    // A summary that cannot be read gives no description of its own (never the one the caller
    // held from another file).
    *description = CRefWString();
    *time = {};
    const uint32_t version = ReadU32(file);
    if (!file.IsGood() || !IsSaveVersion(version))
        return 0;
    CRefWString text;
    ReadWString(file, text);
    uint16_t t[8] = {};
    file.Read(t, sizeof t);
    if (!file.IsGood())
        return 0;
    *description = text;
    *time = {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]};
    return 1;
}

// Returns 1 only when the whole file was written. The restart point is then copied beside the save
// as its companion, so that loading this save later can bring the matching restart point back.
int SaveGame(const char* name, const char16_t* description, int keepRestart)
{
    if (name == nullptr || name[0] == 0 || description == nullptr)
        return 0;
    auto file = std::make_unique<CFileStream>();
    if (!file->Open(name, kStreamWriteCompressed))
        return 0;
    // The game goes on while the file reaches the disk; the earlier save of the name stays whole
    // until then (see CFileStream::SetCommitInBackground).
    file->SetCommitInBackground(true);
    CObjectStream objects(std::move(file));
    if (!objects.IsGood())
        return 0;
    SGameRecord& record = GameRecord();
    record.fileValue = kSaveValue;
    uint8_t key[16];
    // Without a key there is no header, but the error set here lets the writing run through to
    // Detach, which reports the failure in one place.
    if (!CreateGuid(key))
        objects.SetError(kStreamFailed);
    else
        objects.WriteHeader(key, nullptr, kSaveValue, 1);
    // The body deflates at the fastest level: a save runs inside a game tick, and the level costs
    // several times the time for a file a few per cent smaller. Readers inflate any level; the
    // header keeps the level its data offset is measured with.
    objects.SetCompressionLevel(kSaveBodyLevel);
    WriteSaveSummary(objects, description);
    WriteGameBody(objects);
    // A failed part fails the file: the earlier save of that name stays as it was.
    const int written = objects.Detach();
    record.fileValue = 0;
    if (!written)
        return 0;
    const int number = ParseSaveNumber(name);
    const std::string restart = SaveName(kRestartPointNumber);
    // CopyRegisteredFile takes the target first. Numbers from kCompanionOffset up belong to
    // companions, which get no companion of their own.
    if (keepRestart && number != -1 && number < kCompanionOffset && FileExists(restart.c_str()))
        CopyRegisteredFile(SaveName(number + kCompanionOffset).c_str(), restart.c_str());
    return 1;
}

// Until the summary and state word have passed, a failure returns with the running game still in
// place. After LeaveRunningGame there is nothing to go back to, so later failures go through
// FailLoad.
int LoadGame(const char* name, int keepRestart)
{
    SGameRecord& record = GameRecord();
    SFileInfo info;
    const bool found = name != nullptr && FileSystem().FindFile(name, &info) != nullptr;
    record.fileValue = found ? info.value : 0;
    auto file = std::make_unique<CFileStream>();
    const bool opened = found && file->Open(name, kStreamReadCompressed);
    OpenLoadingDialog("", 0, 0);
    if (!opened) {
        CloseLoadingDialog();
        record.fileValue = 0;
        return 0;
    }
    CObjectStream objects(std::move(file));
    SSaveSummary summary;
    const int check = objects.IsGood() ? ReadSaveHeader(objects, &summary) : eSaveDamaged;
    // This is the state word only if the header was read to its end; the check below rejects the
    // results for which it was not.
    const uint32_t state = ReadU32(objects);
    // A changed level does not stop the load, but a missing level or parameter file does. The
    // state is limited here because it is cast to EGameState later.
    if ((check != eSaveReady && check != eSaveLevelChanged) || !objects.IsGood() || state > eGameEditor) {
        objects.EndLoad();
        CloseLoadingDialog();
        record.fileValue = 0;
        return 0;
    }
    SetLoadingText(ToNarrowString(summary.description.GetText()).GetText());
    ComputeSaveLoadWeights(summary.terrainKey, static_cast<int>(summary.worldRects.size()), summary.worldRects.data(),
                           summary.playerCount);
    if (record.state != eGameFrontEnd)
        LeaveRunningGame();
    ProgressStep(0);

    CStringArray parameterNames;
    // The summary's keys may already have been replaced by those of the present files, so the
    // names are looked up from them and not taken from the save.
    for (const SKey16& key : summary.parameterKeys)
        parameterNames.Add(CRefString(NameOfKey(key.bytes).c_str()));
    LoadParameterFilesByName(parameterNames);

    if (!ReadGameBody(objects))
        return FailLoad(objects);
    AnnounceLoadedWorlds();

    SGameServices& services = GameServices();
    IPlayerObjects& players = PlayerObjects::Get();
    for (CPlayer* player : record.players)
        if (player != nullptr)
            services.scene->AddPlayerToFrameView(player);
    // A controller read with the game resumes; its world player comes back with it once world
    // players are objects of the stream, until then it is the local player's again. A save
    // without a controller gets a new one for the local player.
    if (record.interface != nullptr) {
        record.interface->AfterLoad();
        if (record.interface->ControlledWorldPlayer() == nullptr)
            for (CPlayer* player : record.players)
                if (player != nullptr && players.GetFacts(player).local)
                    for (int slot = 0; slot < kWorldSlots && record.interface->ControlledWorldPlayer() == nullptr;
                         ++slot)
                        record.interface->SetWorldPlayer(players.GetWorldPlayer(player, slot));
    } else {
        for (CPlayer* player : record.players) {
            if (player != nullptr && players.GetFacts(player).local) {
                for (int slot = 0; slot < kWorldSlots; ++slot) {
                    if (players.GetWorldPlayer(player, slot) != nullptr) {
                        CreatePlayerInterface(player, slot);
                        break;
                    }
                }
                // Only the first local player gets an interface, for the first slot in which it
                // has a world player.
                break;
            }
        }
    }

    CloseLoadingDialog();
    const auto loadedState = static_cast<EGameState>(state);
    services.interface->SetInterfaceMode(loadedState, 1);
    services.scene->SetCameraMode(loadedState);
    services.pacing->SetRunEvent(true);
    services.pacing->SetGraphRates(services.pacing->GraphRate(), loadedState == eGameNetwork ? 1 : 5);
    services.pacing->SetGameThreadRunning(true);
    record.state = loadedState;

    // The interface data and the tick order are the last two parts of the body, so they must be
    // read in this order before EndLoad.
    services.interface->LoadInterfaceData(objects);
    if (!ReadTickOrder(objects) || !objects.EndLoad())
        return FailLoad(objects);
    objects.Detach();
    record.fileValue = 0;
    WorldServices().worldMap->RedrawAll();
    services.interface->RefreshAfterLoad();
    if (record.interface != nullptr)
        record.interface->LoadPlayerBanners();
    services.pacing->SetGameRate(services.pacing->GameRate());

    const int number = ParseSaveNumber(name);
    const std::string companion = number != -1 ? SaveName(number + kCompanionOffset) : std::string();
    // The reverse of the copy in SaveGame: the companion becomes the current restart point, so
    // RestartMission goes back to the start that belongs to the loaded game.
    if (keepRestart && number != -1 && number < kCompanionOffset && FileExists(companion.c_str()))
        CopyRegisteredFile(SaveName(kRestartPointNumber).c_str(), companion.c_str());

    const int view = services.interface->CurrentViewIndex();
    if (view >= 0 && view <= 2)
        services.interface->ShowWorldInView(view, CurrentWorld());
    return 1;
}

// Does nothing in network games and in the editor. The two texts are static and so are translated
// once, on the first call.
int AutoSave()
{
    const EGameState state = GameRecord().state;
    if (state == eGameNetwork || state == eGameEditor)
        return 0;
    static const CRefWString name = Translate("translateAutosaveName");
    static const CRefWString message = Translate("translateAutosaveMessage");
    CRefWString time;
    AppendPlayTime(&time);
    CRefWString description = name;
    description += u": ";
    description += time;
    GameServices().interface->ShowConsoleMessage(message.GetText());
    return SaveGame(SaveName(kAutoSaveNumber).c_str(), description.GetText(), 1);
}

// Writes into the first free slot and deletes the save after it, which keeps one gap moving round
// the ring. With four slots and 0, 1 and 3 taken, slot 3 is deleted and slot 2 written; the next
// call deletes 0 and writes 3. If no slot is free, slot 0 is written over.
void QuickSave()
{
    bool exists[kQuickSaveCount];
    for (int i = 0; i < kQuickSaveCount; ++i)
        exists[i] = FileExists(SaveName(kQuickSaveFirst + i).c_str());
    int slot = 0;
    while (slot < kQuickSaveCount && exists[slot])
        ++slot;
    if (slot == kQuickSaveCount) {
        slot = 0;
    } else {
        // The ring keeps a gap before its oldest save.
        const int next = (slot + 1) % kQuickSaveCount;
        if (exists[next])
            DeleteSave(SaveName(kQuickSaveFirst + next).c_str());
    }
    CRefWString description = Translate("translateQuickSaveNamePrefix");
    CRefWString time;
    AppendPlayTime(&time);
    description += time;
    SaveGame(SaveName(kQuickSaveFirst + slot).c_str(), description.GetText(), 1);
}

// Each mission index has its own save number, so finishing the same mission again replaces its
// earlier save.
void SaveEndMission(int missionIndex)
{
    CRefWString description = Translate("translateEndMissionNamePrefix");
    CRefWString title;
    int32_t ticks = -1;
    GetGameTitle(&title, &ticks);
    description += title;
    SaveGame(SaveName(kEndMissionSaveBase + missionIndex).c_str(), description.GetText(), 1);
}

void SaveRestartPoint()
{
    CRefWString title;
    int32_t ticks = -1;
    GetGameTitle(&title, &ticks);
    // keepRestart is 0 because this save is the restart point itself and needs no copy of it.
    SaveGame(SaveName(kRestartPointNumber).c_str(), title.GetText(), 0);
}

void RestartMission()
{
    // keepRestart is 0 here too: the restart point is the file being loaded, so no companion may
    // be copied over it.
    LoadGame(SaveName(kRestartPointNumber).c_str(), 0);
    IInterfaceServices& ui = *GameServices().interface;
    if (ui.IsGamePaused())
        ui.PauseGame(false);
}

// The companion is deleted only after the save itself was, so a failed deletion leaves the pair
// together. The result speaks for the save alone.
int DeleteSave(const char* name)
{
    const int deleted = DeleteRegisteredFile(name);
    const int number = ParseSaveNumber(name);
    if (deleted && number != -1 && number < kCompanionOffset) {
        // The companion lies beside the save, whatever the current game mode's folder is.
        std::string companion = name;
        const size_t slash = companion.find_last_of('\\');
        // Keeps the folder with its backslash, or nothing when the name has no folder, so the
        // companion's file name can be added directly.
        companion.resize(slash == std::string::npos ? 0 : slash + 1);
        char file[32];
        std::snprintf(file, sizeof file, "%06d%s", number + kCompanionOffset, kSaveExtension);
        DeleteRegisteredFile((companion + file).c_str());
    }
    return deleted;
}

// Hashes the body alone, without header or summary, so the time of saving and the description have
// no effect on the result.
uint64_t GameStateHash()
{
    void* block = nullptr;
    int length = 0;
    {
        // The inner scope ends the object stream before block and length are used. The block is
        // then this function's to free.
        CObjectStream objects(std::make_unique<CMemoryStream>(&block, &length, kStreamWrite));
        WriteGameBody(objects);
        objects.Detach();
    }
    uint64_t hash = 1469598103934665603ull;
    const auto* bytes = static_cast<const uint8_t*>(block);
    // Each byte is mixed in before the multiplication, so the result depends on the order of the
    // bytes as well as their values. An empty block gives the starting value.
    for (int i = 0; i < length; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    std::free(block);
    return hash;
}
