/*
 * Brings the program from one game to the next and fills the world slots with levels. The game
 * starters run CommonStart first, then open the parameter files, get a world or a campaign script
 * going, and enter the new game state last. LoadMission is the shared path for mission files: it
 * checks the mission and its land, finds a free place in the planes, loads the land, puts the
 * world in its slot and then reads the mission body. Failures before the place is found just
 * return 0, while later ones take the program back to the front end. The rest saves levels and
 * lists campaigns for the menus.
 */
#include "world/missions/missions.h"
#include "script/modules/script_module.h"

#include "core/app/game_session_parts.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/io/saved/guid_text.h"
#include "core/io/streams/stream_values.h"
#include "core/containers/string_array.h"
#include "core/text/name_hash.h"
#include "core/text/translation.h"
#include "objects/parameters/parameter_files.h"
#include "objects/system/random_streams.h"
#include "script/modules/script_module.h"
#include "world/game/game_record.h"
#include "world/game/game_state.h"
#include "world/save/level_files.h"
#include "world/missions/loading_progress.h"
#include "world/missions/mission_manager.h"
#include "world/missions/results_data.h"
#include "world/terrain/terrain_set.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/game/world_slots.h"

#include <algorithm>
#include <cstring>

namespace {

// PlaceWorld refuses an extra world of any other size, because the stacking in steps of 80 rows
// and the 64 columns kept beside the main world rely on it.
constexpr int kExtraWorldWidth = 64;
constexpr int kExtraWorldHeight = 80;
constexpr int kEditorMapSize = 96;
constexpr uint32_t kCampaignKindA = 14;
constexpr uint32_t kCampaignKindB = 18;
constexpr int kRestartPointRate = 20;

// The game's tuning values (saved with the game): of the game session.
struct SGameTuning {
    // CommonStart puts these defaults back when it leaves a game; the editor's start passes false
    // and so keeps the values as they are.
    int32_t values[5] = {8, 250, 4, 1, 1};
};

// What every start does first.
void CommonStart(bool leaveGame, bool setup)
{
    SLoadingState& loading = LoadingState();
    // One load is expected. LoadMission counts this down and closes the loading dialog when the
    // last one is done.
    loading.loadingCount = 1;
    loading.weightsComputed = 0;
    loading.resultsPending = 0;
    loading.shown = 0;
    loading.pictureName.clear();
    SGameRecord& record = GameRecord();
    // The editor start skips this block, which is why StartEditor resets the editor state itself.
    if (leaveGame) {
        record.fileValue = 0;
        if (record.state != eGameFrontEnd)
            EnterGameState(eGameFrontEnd);
        TearDownGame();
        if (setup)
            CloseResultsIfPending(1);
        GameServices().flow->ResetHiddenCommandState();
        WorldServices().editor->ResetEditorState();
        SessionPart<SGameTuning>() = SGameTuning{};
    }
    ClearResultsForNewGame();
    // This wipes the tag for any kind of start, so StartCampaign has to set its own after
    // CommonStart.
    record.campaignTag = -1;
}

// A file that is not found gives 0, the same as a header that holds 0.
uint32_t HeaderValueOf(const char* name)
{
    SFileInfo info;
    return FileSystem().FindFile(name, &info) != nullptr ? info.value : 0;
}

// The program back in the front end after a failed load.
void FailToFrontEnd()
{
    EnterGameState(eGameFrontEnd);
    CloseLoadingDialog();
}

// Whether the rectangle overlaps a world in play other than the one in slot `except`.
bool OverlapsWorlds(const STileRect& r, int except)
{
    // Edges are half open: a world ending at column 64 and one starting at column 64 touch without
    // overlapping. Empty slots and the excepted slot are passed over.
    for (int s = 0; s < kWorldSlots; ++s) {
        const CWorld* world = s != except ? GetWorldSlot(s) : nullptr;
        if (world != nullptr && r.left < world->rect.right && world->rect.left < r.right && r.top < world->rect.bottom &&
            world->rect.top < r.bottom)
            return true;
    }
    return false;
}

// The column (left edge) at which a world of width x height in row `top` overlaps none of the
// others (the world in slot `except` is being replaced): `*left` when it is free there, else the
// first free one beside another world, in slot order. False when none is free.
bool FindFreeColumn(int except, int width, int height, int top, int* left)
{
    // On entry `*left` must hold the wished column, which is tried first. There is room for it and
    // one right edge per slot, so the array cannot overflow.
    int candidates[1 + kWorldSlots] = {*left};
    int count = 1;
    for (int s = 0; s < kWorldSlots; ++s)
        if (const CWorld* world = s != except ? GetWorldSlot(s) : nullptr)
            candidates[count++] = world->rect.right;
    for (int i = 0; i < count; ++i) {
        const int x = candidates[i];
        // For example, an extra world wished at column 0, row 0 collides with a 96 x 96 main world
        // at the origin, so column 96 is tried next and taken if 96 + 64 stays within kPlaneSize.
        // `*left` is left alone when nothing fits.
        if (x >= 0 && x + width <= kPlaneSize && !OverlapsWorlds({x, top, x + width, top + height}, except)) {
            *left = x;
            return true;
        }
    }
    return false;
}

// Where a world of width x height goes in the shared planes for a slot; false when the slot
// cannot take it. Extra worlds stand one below the other in the first column, the main world
// beside them; where a world already in play holds that place (a main world opened first, at the
// origin), the new world goes to the first free column to the right of another world, so that
// no two worlds share a tile. A main world already in slot 0 is removed (the new one takes its
// place when it fits there).
bool PlaceWorld(int slot, int width, int height, int* left, int* top)
{
    if (slot < 0 || slot > 3)
        return false;
    if (slot > 0) {
        // An extra slot must be empty, since only the main world can be replaced by opening
        // another over it.
        if (width != kExtraWorldWidth || height != kExtraWorldHeight || GetWorldSlot(slot) != nullptr)
            return false;
        *left = 0;
        *top = kExtraWorldHeight * (slot - 1);
        // Slot 3 gets row 80 * 2 = 160, below a 96-row main world at the origin, so it stays in
        // column 0 where slots 1 and 2 would have to move right.
        return FindFreeColumn(slot, width, height, *top, left);
    }
    bool extras = false;
    for (int s = 1; s < kWorldSlots; ++s)
        extras = extras || GetWorldSlot(s) != nullptr;
    // With an extra world in play the first 64 columns count as taken, so a main world too wide to
    // stand beside them is refused before anything is removed.
    if (extras && width + kExtraWorldWidth > kPlaneSize)
        return false;
    // A new main world inherits the corner of the old one; without an old one it starts at column
    // 64 when there are extra worlds, else at 0.
    CWorld* main = GetWorldSlot(0);
    *left = main != nullptr ? main->rect.left : extras ? kExtraWorldWidth : 0;
    *top = main != nullptr ? main->rect.top : 0;
    // The search ignores slot 0, as that world is about to go. It is removed only once a place is
    // found, so a refusal leaves it in play.
    if (!FindFreeColumn(0, width, height, *top, left))
        return false;
    if (main != nullptr)
        RemoveWorld(main, 0);
    return true;
}

// Opens a level file by key and checks its identification: the version found, or 0.
uint32_t OpenLevelFile(CFileStream& stream, const uint8_t key[16], uint32_t headerValue, uint32_t bareValue)
{
    // Failing to open and failing the identification both give 0. On success the stream stays open
    // for the caller to read on.
    if (!stream.OpenByKey(key, kStreamReadCompressed))
        return 0;
    return IdentifyLevelFile(stream, ReportedFileValue(key), headerValue, bareValue);
}

// Loads the parameter files the setup lists, with a base file first.
void LoadSetupParameterFiles(const CMissionSlots& setup)
{
    if (setup.parameterFiles.empty()) {
        GameServices().objects->OpenParameterFile();
        return;
    }
    bool hasBase = false;
    CStringArray names;
    for (const auto& key : setup.parameterFiles) {
        SKey16 k;
        std::memcpy(k.bytes, key.data(), 16);
        CRefString path;
        CRefWString text;
        uint32_t word = 0;
        // A file without bit 0x10000 in its word counts as a base. After the first one is found
        // the rest are no longer described, but their names are still added in setup order.
        if (!hasBase && DescribeParameterFile(k, &path, &text, &word) && !(word & 0x10000))
            hasBase = true;
        CRefString name;
        FileSystem().GetNameByKey(&name, key.data());
        names.Add(name);
    }
    if (!hasBase) {
        const SKey16 base = GetDefaultParameterFileKey();
        CRefString name;
        FileSystem().GetNameByKey(&name, base.bytes);
        // Going in at index 0 keeps the listed files in their order behind the base.
        names.InsertAt(0, name);
    }
    LoadParameterFilesByName(names);
}

} // namespace

// A zeroed flag word would read as an occupied slot of kind 0, so all 16 need the empty mark from
// the start.
CMissionSlots::CMissionSlots() { std::fill(slotFlags, slotFlags + 16, kEmptySlot); }

void CMissionSlots::SetEntry(int slot, int kind, int byte, bool local, const char* name, CScriptModule* script)
{
    if (slot < 0 || slot >= 16)
        return;
    // Kind 16 with byte 1 on the local slot packs to 0x100 | 0x20 | 0x10 = 0x130. Larger values
    // are cut to 8 bits for the byte and 5 for the kind, so they cannot spill into the other
    // fields.
    slotFlags[slot] =
        static_cast<uint32_t>(byte & 0xFF) << 8 | (local ? kLocal : 0) | (static_cast<uint32_t>(kind) & kKindMask);
    slotNames[slot] = name ? name : "";
    // A bare pointer with no reference taken: the caller has to keep the script alive until the
    // setup has been used.
    slotScripts[slot] = script;
}

void CMissionSlots::SetScript(const uint8_t key[16], CScriptModule* script, int mode, bool bit30, bool network,
                              bool randomStarts)
{
    std::memcpy(levelKey, key, sizeof levelKey);
    gameTypeScript = script;
    // The whole word is replaced, so flags from an earlier call do not survive. Mode 2 on a
    // network game gives 0x80000002.
    gameFlags = (static_cast<uint32_t>(mode) & 0xF) | (bit30 ? kModeBit : 0) | (network ? kNetwork : 0) |
                (randomStarts ? kRandomStarts : 0);
}

// The pointer leads into the session's own storage, so a write through it changes the live value.
// Valid indices are 0 to 4.
int32_t* GameTuningValues() { return SessionPart<SGameTuning>().values; }

void DrawStartPositions(const CMissionSlots& setup, int positions[16])
{
    // Start from slot j at position j; without random starts this is the answer and the random
    // stream is not touched.
    for (int j = 0; j < 16; ++j)
        positions[j] = j;
    if (!(setup.gameFlags & CMissionSlots::kRandomStarts))
        return;
    int occupied = 0;
    for (int j = 0; j < 16; ++j) {
        if ((setup.slotFlags[j] & CMissionSlots::kKindMask) == CMissionSlots::kEmptySlot)
            continue;
        // Each occupied slot throws away some numbers before the draw, so the setup itself shifts
        // the result: slot 5 with byte 1 skips 5 / 2 + 1 = 3. Changing the count or order of these
        // calls changes the draw.
        const int skips = j / 2 + static_cast<int>(setup.slotFlags[j] >> 8 & 0xFF);
        for (int i = 0; i < skips; ++i)
            NextRandom();
        ++occupied;
    }
    // Holds the positions not yet given out, starting as 0 to n - 1.
    std::vector<int> left(static_cast<size_t>(occupied));
    for (int i = 0; i < occupied; ++i)
        left[i] = i;
    for (int j = 0; j < 16; ++j) {
        if ((setup.slotFlags[j] & CMissionSlots::kKindMask) == CMissionSlots::kEmptySlot)
            continue;
        // With {0, 1, 2} left, index 1 gives position 1 and leaves {0, 2}, so no position comes up
        // twice. The list cannot be empty here because this loop visits the same occupied slots
        // that were counted above.
        const int index = NextRandom() % static_cast<int>(left.size());
        positions[j] = left[index];
        left.erase(left.begin() + index);
    }
}

int LoadMission(const uint8_t levelKey[16], CScriptModule* script, uint32_t mode, int slot, int keep)
{
    CLevelInfo info;
    // A caller that has already opened the dialog keeps it.
    if (!LoadingState().dialog)
        OpenLoadingDialog("", 0, 0);

    CFileStream mission;
    const uint32_t version = OpenLevelFile(mission, levelKey, kMissionValue, kMissionBareValue);
    if (version == 0)
        return 0;
    // A mode of 0x00130002 is accepted only for a file whose version has 0x0013 in its high word,
    // and goes on as plain mode 2.
    if (mode > 0xFFFF) {
        if ((mode >> 16) != (version >> 16))
            return 0;
        mode &= 0xFFFF;
    }
    // From here on the file's version travels in the high word and the mode in the low word of one
    // value.
    if (!info.Load(mission, (version & 0xFFFF0000u) | mode))
        return 0;

    SGameRecord& record = GameRecord();
    // A set-up game has created its players before this call. In a campaign they come from the
    // mission file instead, and players that already exist are kept, so they carry over to further
    // missions.
    if (record.state == eGameCampaign || IsCampaignTag14() || IsCampaignTag18()) {
        for (int j = 0; j < kPlayerSlots; ++j) {
            const uint32_t flags = info.slots[j].slotFlags;
            if (!(flags & CLevelInfo::kSlotUsed) || GetPlayerSlot(j) != nullptr)
                continue;
            if (!CreatePlayerObject(j, j, static_cast<int>(flags >> 2 & 0xF), CMissionSlots::kKindSecond, 0, 0,
                                    nullptr))
                return 0;
        }
    }

    CFileStream land;
    const uint32_t landVersion = OpenLevelFile(land, info.landKey, kLandValue, kLandBareValue);
    int32_t width = 0, height = 0;
    ReadValue(land, width);
    ReadValue(land, height);
    // The land file must have exactly the size the mission states; a failed open or a short read
    // is caught by the same test.
    if (landVersion == 0 || !land.IsGood() || width != info.width || height != info.height)
        return 0;

    int left = 0, top = 0;
    // This can remove the old main world, so it waits until both files have passed their checks. A
    // bad file therefore leaves the running game's world alone.
    if (!PlaceWorld(slot, width, height, &left, &top))
        return 0;
    auto* world = new CWorld(&info, script);
    // Until AddWorld succeeds the world belongs to this function, so both failures below delete it
    // here.
    if (!LoadWorld(*world, land, info.landKey, width, height, mode | (landVersion & 0xFFFF0000u), left, top, slot)) {
        delete world;
        FailToFrontEnd();
        return 0;
    }
    if (!AddWorld(world, slot, keep)) {
        delete world;
        FailToFrontEnd();
        return 0;
    }
    // The mission stream has stayed open since its info part was read, and the body continues from
    // there now that the world has its slot.
    const int result = world->LoadMissionBody(mission, static_cast<int>(mode | (version & 0xFFFF0000u)));
    // No delete here, unlike above, because the slot holds the world now.
    if (result == 0) {
        // The world is in its slot already: the way back takes every world down.
        FailToFrontEnd();
        return 0;
    }

    SLoadingState& loading = LoadingState();
    // The comparison sees the count before it is lowered: 1 closes the dialog, while 2 leaves it
    // open for the next load.
    if (loading.loadingCount-- <= 1) {
        CloseLoadingDialog();
        GameServices().scene->ReleaseCachedDrawingData();
    }
    return result;
}

int StartSetupGame(const CMissionSlots& setup)
{
    const bool network = (setup.gameFlags & CMissionSlots::kNetwork) != 0;
    CommonStart(true, true);
    if (network)
        ClearTerrainKey();
    LoadSetupParameterFiles(setup);

    int positions[16];
    // Positions are drawn for all slots up front, because a slot's draw depends on which other
    // slots are occupied.
    DrawStartPositions(setup, positions);
    for (int j = 0; j < 16; ++j) {
        const uint32_t flags = setup.slotFlags[j];
        if ((flags & CMissionSlots::kKindMask) == CMissionSlots::kEmptySlot)
            continue;
        // Kinds other than kKindSecond and the empty mark are all passed on as 1.
        const int kind =
            (flags & CMissionSlots::kKindMask) == CMissionSlots::kKindSecond ? CMissionSlots::kKindSecond : 1;
        CreatePlayerObject(j, positions[j], static_cast<int>(flags >> 8 & 0xFF), kind,
                           static_cast<int>(flags & CMissionSlots::kLocal), 0, setup.slotNames[j].GetText());
    }
    // Shifting by 26 moves bit 30 of the game flags to bit 4 of the load mode, so 0x40000002
    // becomes 0x12.
    const uint32_t mode = (setup.gameFlags & 0xF) | ((setup.gameFlags >> 26) & 0x10);
    IMissionScriptFactory& scripts = *WorldServices().missionScripts;
    // The instance must be handed over before the load, which is when the world takes it up.
    if (setup.gameTypeInstance != nullptr)
        scripts.HandOverInstance(setup.gameTypeScript, setup.gameTypeInstance);
    const int loaded = LoadMission(setup.levelKey, setup.gameTypeScript, mode, 0, -1);
    // An instance the world did not take goes.
    scripts.HandOverInstance(nullptr, nullptr);
    // Checked only after the handover is cleared, so a failed load does not leave an instance
    // waiting for the next game.
    if (!loaded)
        return 0;
    for (int j = 0; j < kPlayerSlots; ++j)
        if (CPlayer* player = GetPlayerSlot(j))
            GameServices().players->SetComputerPlayerScript(player, setup.slotScripts[j]);
    // Occupied local slots get an interface, and only now that the mission is loaded.
    for (int j = 0; j < kPlayerSlots; ++j) {
        const uint32_t flags = setup.slotFlags[j];
        if ((flags & CMissionSlots::kKindMask) != CMissionSlots::kEmptySlot && (flags & CMissionSlots::kLocal))
            CreatePlayerInterface(GetPlayerSlot(j), 0);
    }
    GameServices().pacing->SetGameRate(kRestartPointRate);
    EnterGameState(network ? eGameNetwork : eGameSingle);
    // The restart point is saved last, with world, players, interfaces and game state in place.
    // Network games have none.
    if (!network)
        GameServices().flow->SaveRestartPoint();
    return 1;
}

void QueueMissionWorld(const char* level)
{
    constexpr int kMissionWorldSlot = 1;
    CMissionManager& manager = MissionManager();
    // The new row goes at the end, so its index is the old count: with two missions listed it is
    // 2. When the list cannot grow, nothing is queued.
    const int index = manager.State().missions.GetCount();
    if (!manager.ResizeMissionList(index))
        return;
    SMissionEntry& row = manager.State().missions[index];
    row.levelName = level;
    row.scriptName.Format("%sMission", level);
    // Queued only after the row has its level and script names, since the request refers to it by
    // index alone.
    manager.QueueMissionStart(kMissionWorldSlot, index, -1);
}

namespace {

int StartLevelWithSlots(const char* name, bool firstIsComputer, int computers, const char* gameType,
                        const char* missionWorld)
{
    // The race of every player: the sample data's race, whose chassis and weapons the computer
    // players' design choosers put together and whose group transporter delivers the units any
    // player orders.
    constexpr int kSampleRace = 1;
    CRefString file;
    file.Format("Levels\\%s.mis", name ? name : "");
    SFileInfo info;
    // The key is needed because LoadMission opens files by key. Returning here, before
    // StartSetupGame, leaves the current game untouched.
    if (FileSystem().FindFile(file.GetText(), &info) == nullptr || !info.hasKey)
        return 0;
    // The other starts get computer players (player type 2), which run the sample computer-player
    // script when the data has it.
    CScriptModule* computerScript = LoadScriptModule("Scripts\\AIPlayers\\Standard.qso");
    CMissionSlots setup;
    if (firstIsComputer)
        setup.SetEntry(0, CMissionSlots::kKindSecond, kSampleRace, true, "Computer", computerScript);
    else
        setup.SetEntry(0, 1, kSampleRace, true, "Player", nullptr);
    // The limit of 15 keeps j within the 16 slots; 3 computers fill slots 1 to 3, and zero or
    // fewer add none.
    for (int j = 1; j <= std::min(computers, 15); ++j)
        setup.SetEntry(j, CMissionSlots::kKindSecond, kSampleRace, false, "Computer", computerScript);
    // The game type's script becomes the world's mission script; the world takes its own
    // reference, so this one goes when the game has started (or failed to).
    CScriptModule* script = nullptr;
    if (gameType != nullptr) {
        CRefString scriptFile;
        scriptFile.Format("Scripts\\GameTypes\\%s.qso", gameType);
        script = LoadScriptModule(scriptFile.GetText());
    }
    // Random starts are off, so each player begins at the position with its slot's number.
    setup.SetScript(info.key.bytes, script, kResourcesAsStored, false, false, false);
    const int started = StartSetupGame(setup);
    if (started != 0 && missionWorld != nullptr)
        QueueMissionWorld(missionWorld);
    // The setup holds bare pointers to both scripts, so they may be released only after
    // StartSetupGame has returned.
    if (script != nullptr)
        script->Release();
    if (computerScript != nullptr)
        computerScript->Release(); // each computer player's instance holds its own reference
    return started;
}

} // namespace

int StartLevelWithLocalPlayer(const char* name, int computers, const char* gameType, const char* missionWorld)
{
    return StartLevelWithSlots(name, false, computers, gameType, missionWorld);
}

int StartLevelOfComputers(const char* name, int computers, const char* gameType, const char* missionWorld)
{
    return StartLevelWithSlots(name, true, computers, gameType, missionWorld);
}

int StartCampaign(const char* name, int level)
{
    CommonStart(true, false);
    GameServices().objects->OpenParameterFile();
    CRefString file;
    file.Format("Scripts\\Campaigns\\%s.qso", name ? name : "");
    SGameRecord& record = GameRecord();
    // Set before the script starts, as LoadMission consults the campaign tag when deciding whether
    // to create players.
    record.campaignTag = static_cast<int32_t>(HeaderValueOf(file.GetText()));
    if (!GameServices().flow->StartCampaignScript(name, level)) {
        // The result is 1 here too, so a caller can tell this case only by the tag.
        record.campaignTag = -1;
        return 1;
    }
    GameServices().pacing->SetGameRate(kRestartPointRate);
    if (record.state != eGameCampaign)
        EnterGameState(eGameCampaign);
    SLoadingState& loading = LoadingState();
    if (loading.videoPending) {
        // Cleared before the call so that the same video is not shown again.
        loading.videoPending = 0;
        GameServices().flow->ShowPendingVideo(loading.videoName.c_str(), loading.videoText.c_str(), loading.videoValue);
    }
    GameServices().flow->SaveRestartPoint();
    return 1;
}

int StartEditor()
{
    CommonStart(false, false);
    WorldServices().editor->ResetEditorState();
    GameServices().objects->OpenParameterFile();
    IEditorServices& editor = *WorldServices().editor;
    IGameInterface* controller = editor.CreateLevelEditor();
    RemoveWorld(nullptr, 1);
    auto* world = new CWorld();
    // AddWorld runs only if the land was made. In both failures world and controller still belong
    // to this function.
    if (!world->NewLand(kEditorMapSize, kEditorMapSize, 0, 0) || !AddWorld(world, 0, -1)) {
        delete world;
        delete controller;
        EnterGameState(eGameFrontEnd);
        return 0;
    }
    RefreshWorlds(world, 0);
    SGameRecord& record = GameRecord();
    // An interface already in the record stays in use and the new controller is dropped;
    // SetupNewMap then works on whichever one is there.
    if (record.interface == nullptr)
        record.interface = controller;
    else
        delete controller;
    editor.SetupNewMap(record.interface, kEditorMapSize, kEditorMapSize);
    EnterGameState(eGameEditor);
    return 1;
}

int SaveLevel(const char* name, const uint8_t key[16], uint32_t mode)
{
    CWorld* world = CurrentWorld();
    if (world == nullptr)
        return 0;
    uint32_t version = kMissionValue;
    // A high word in the mode replaces that of the version written to the header, while the low
    // word stays that of kMissionValue.
    if (mode > 0xFFFF) {
        version = (mode & 0xFFFF0000u) | (kMissionValue & 0xFFFF);
        mode &= 0xFFFF;
    }
    CRefString fileName;
    fileName.Format("Levels\\%s.mis", name);
    CFileStream out;
    if (!out.Open(fileName.GetText(), kStreamWriteCompressed))
        return 0;
    uint8_t useKey[16];
    std::memcpy(useKey, key, sizeof useKey);
    // A null key asks for a fresh one. If none can be made, the stream is marked failed and the
    // IsGood test further down turns that into a result of 0.
    if (IsNullGuid(useKey) && !CreateGuid(useKey))
        out.SetError(kStreamFailed);
    out.WriteHeader(useKey, name, version, 1);

    // A level whose land has a file keeps writing to that file's name.
    CRefString landName(name);
    CRefString registered;
    FileSystem().GetNameByKey(&registered, world->levelInfo.landKey);
    if (!IsNullGuid(world->levelInfo.landKey) && !registered.IsEmpty()) {
        // Folder and extension are cut off: "Levels\Old.ext" becomes "Old". Without a dot the
        // whole stem is kept.
        std::string stem = registered.GetText();
        stem = stem.substr(stem.find_last_of("\\/") == std::string::npos ? 0 : stem.find_last_of("\\/") + 1);
        stem = stem.substr(0, stem.find_last_of('.'));
        landName = stem.c_str();
    }
    // The land goes first; if it fails, the mission body is not written.
    if (!world->SaveLand(landName.GetText(), world->levelInfo.landKey, 0) || !out.IsGood())
        return 0;
    (void)mode;
    if (!world->SaveMission(out))
        return 0;
    return out.Close();
}

int LoadLandscape(const uint8_t landKey[16], uint32_t mode)
{
    CFileStream land;
    const uint32_t version = OpenLevelFile(land, landKey, kLandValue, kLandBareValue);
    if (version == 0 || (mode > 0xFFFF && (mode >> 16) != (version >> 16)))
        return 0;
    int32_t width = 0, height = 0;
    ReadValue(land, width);
    ReadValue(land, height);
    if (!land.IsGood())
        return 0;
    // The old main world goes only after the land's header has been read. From here on a failure
    // can no longer return to it and ends in the front end.
    RemoveWorld(nullptr, 0);
    auto* world = new CWorld();
    if (!LoadWorld(*world, land, landKey, width, height, (mode & 0xFFFF) | (version & 0xFFFF0000u), 0, 0, 0) ||
        !AddWorld(world, 0, -1)) {
        delete world;
        FailToFrontEnd();
        return 0;
    }
    RefreshWorlds(world, 0);
    return 1;
}

void ListCampaigns(const char* subfolder, std::vector<SCampaignEntry>* out)
{
    out->clear();
    const std::string prefix = "Scripts\\Campaigns\\";
    // The subfolder is joined as it is: "Desert\" lists that folder, while "Desert" without the
    // backslash matches files whose names begin so.
    const std::string pattern = prefix + (subfolder ? subfolder : "") + "*.qso";
    CFileSystem& files = FileSystem();
    CRefString found;
    const int handle = files.FindFirst(pattern.c_str(), &found);
    // The first result serves both as the search handle and as the first loop value; a negative
    // one ends the loop.
    for (int more = handle; more >= 0; more = files.FindNext(handle, &found)) {
        SFileInfo info;
        if (files.FindFile(found.GetText(), &info) == nullptr ||
            (info.value != kCampaignKindA && info.value != kCampaignKindB) ||
            !GameServices().campaigns->IsScriptModule(found.GetText()))
            continue;
        SCampaignEntry entry;
        std::string path = found.GetText();
        // "Scripts\Campaigns\Desert\First.qso" becomes "Desert\First", the form StartCampaign and
        // ListCampaignLevels put back into a path.
        entry.name = path.substr(std::min(prefix.size(), path.size()));
        entry.name = entry.name.substr(0, entry.name.find_last_of('.'));
        if (!info.name.IsEmpty()) {
            entry.title = ToNarrowString(Translate(info.name.GetText())).GetText();
            const std::string enabledKey = std::string(info.name.GetText()) + "EnabledDescription";
            const std::string disabledKey = std::string(info.name.GetText()) + "DisabledDescription";
            if (HasTranslation(enabledKey.c_str()))
                entry.enabledDescription = ToNarrowString(Translate(enabledKey.c_str())).GetText();
            if (HasTranslation(disabledKey.c_str()))
                entry.disabledDescription = ToNarrowString(Translate(disabledKey.c_str())).GetText();
        } else {
            // Without a name in the header the title is the part before the first backslash,
            // "Desert" for "Desert\First", or the whole name if there is none.
            entry.title = entry.name.substr(0, entry.name.find('\\'));
        }
        const char* suffix = "Disabled";
        // The length test keeps the pointer from starting before the text, as the suffix has 8
        // letters.
        entry.disabled =
            entry.name.size() >= 8 && CompareNoCase(entry.name.c_str() + entry.name.size() - 8, suffix) == 0;
        // The list stays sorted after each insert; names equal but for case keep the order in
        // which they were found.
        auto at =
            std::upper_bound(out->begin(), out->end(), entry, [](const SCampaignEntry& a, const SCampaignEntry& b) {
                return CompareNoCase(a.name.c_str(), b.name.c_str()) < 0;
            });
        out->insert(at, entry);
    }
    if (handle >= 0)
        files.FindClose(handle);
    // The current player profile switches campaigns on and off over what their names say.
    std::vector<std::string> names;
    std::vector<int> states;
    // Names and states run parallel to the list, so nothing may be reordered until the states are
    // written back.
    for (const SCampaignEntry& entry : *out) {
        names.push_back(entry.name);
        states.push_back(entry.disabled ? 1 : 0);
    }
    MarkCampaignStates(names, &states);
    for (size_t i = 0; i < out->size(); ++i)
        (*out)[i].disabled = states[i] != 0;
}

namespace {

ICampaignProfile g_noProfile;
const TServiceSlot<ICampaignProfile> g_campaignProfileSlot{"ICampaignProfile", &g_noProfile};

} // namespace

ICampaignProfile& CampaignProfile() { return g_campaignProfileSlot.Get(); }

void MarkCampaignStates(const std::vector<std::string>& names, std::vector<int>* states)
{
    if (states->size() < names.size())
        states->resize(names.size(), -1);
    for (size_t i = 0; i < names.size(); ++i) {
        // List 0 is asked first, so a campaign found in both lists counts as switched on.
        if (CampaignProfile().ListsCampaign(0, names[i].c_str()))
            (*states)[i] = 0;
        else if (CampaignProfile().ListsCampaign(1, names[i].c_str()))
            (*states)[i] = 1;
    }
}

void ListCampaignLevels(const char* name, std::vector<std::string>* levels, int* current)
{
    // Cleared up front: with no name, or when reading fails, the caller gets an empty list and
    // level 0. The -1 comes through only when the read succeeds without setting a level.
    levels->clear();
    *current = 0;
    if (name == nullptr || name[0] == 0)
        return;
    CRefString file;
    file.Format("Scripts\\Campaigns\\%s.qso", name);
    std::vector<std::string> texts;
    int value = -1;
    if (!GameServices().campaigns->ReadLevelOptions(file.GetText(), &texts, &value))
        return;
    *levels = std::move(texts);
    *current = value;
}
