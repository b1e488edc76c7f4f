#include "players/campaign/campaign_front_builtins.h"

#include <optional>
#include <string>

#include "core/containers/string_array.h"
#include "core/io/files/file_system.h"
#include "core/text/resource_path.h"
#include "core/text/translate_callback.h"
#include "objects/parameters/parameter_files.h"
#include "players/campaign/campaign_front.h"
#include "players/player.h"
#include "players/profiles/profiles.h"
#include "players/race_table.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "world/game/game_record.h"
#include "world/game/game_state.h"
#include "world/game/world_slots.h"
#include "world/missions/loading_progress.h"
#include "world/missions/mission_manager.h"
#include "world/tiles/tile_planes.h"
#include "world/world_list.h"

namespace {

ICampaignViews g_noViews;
ICampaignScreens g_noScreens;
ICampaignSounds g_noSounds;
const TServiceSlot<ICampaignViews> g_viewsSlot{"ICampaignViews", &g_noViews};
const TServiceSlot<ICampaignScreens> g_screensSlot{"ICampaignScreens", &g_noScreens};
const TServiceSlot<ICampaignSounds> g_soundsSlot{"ICampaignSounds", &g_noSounds};

constexpr uint32_t kGameTimeShift = 6;
constexpr uint32_t kCameraScrollOff = 1u << 23;
constexpr uint32_t kInterfaceOption24 = 1u << 24;
// The interface flag that makes the program end when the front end comes back.
constexpr uint32_t kQuitOnFrontEnd = 1u << 21;
constexpr int kCreatablePlayers = 15; // CreatePlayer makes players 0..14
constexpr int kSideColours = 16;
constexpr int kSoundClasses = 10;
constexpr uint32_t kVideoName = 5889; // "%s.twv" in the folder "Video"

// A text argument, or nothing for a null or unreadable address.
std::optional<std::string> Text(const SBuiltinCall& call, size_t word)
{
    std::string text;
    if (call.memory == nullptr || !call.memory->ReadText(call.Word(word), text))
        return std::nullopt;
    return text;
}

bool InGame() { return GameRecord().state < eGameFrontEnd; }

// Angles from scripts are in 1/256 of a turn.
float Radians(int32_t angle) { return float(angle) * 3.1415925f * 0.0078125f; }

// --- game time and players -----------------------------------------------------------------------

uint32_t GetGameTicks(SBuiltinCall&) { return GameRecord().tickCount; }

uint32_t GetGameTime(SBuiltinCall&) { return (GameRecord().tickCount >> kGameTimeShift) & 0xFF; }

// Only a time of day 0..255 is taken: larger values would carry the counter whole days ahead.
uint32_t SetGameTime(SBuiltinCall& call)
{
    SetDayTime(call.Int(0));
    return 0;
}

// (number, race, computer, name): the name is not used; the player is marked as the campaign's.
uint32_t CreatePlayer(SBuiltinCall& call)
{
    const int32_t number = call.Int(0), race = call.Int(1);
    if (number < 0 || number >= kCreatablePlayers || race < 0 || race >= RaceTable().GetCount() ||
        RaceTable().GetRecord(race) == nullptr)
        return 0;
    const bool computer = call.Word(2) != 0;
    CreatePlayerObject(number, number, race, computer ? 16 : 0, computer ? 0 : 1, 1, nullptr);
    return 0;
}

uint32_t GetPlayerSideColor(SBuiltinCall& call)
{
    const CPlayer* player = GetPlayerSlot(call.Int(0));
    return player != nullptr ? uint32_t(player->GetSideColor()) : 0;
}

uint32_t SetPlayerSideColor(SBuiltinCall& call)
{
    CPlayer* player = GetPlayerSlot(call.Int(0));
    const int32_t colour = call.Int(1);
    if (player != nullptr && colour >= 0 && colour < kSideColours)
        player->SetSideColor(colour);
    return 0;
}

int HighestPlayerNumber()
{
    int highest = -1;
    for (int i = 0; i < kPlayerSlots; ++i)
        if (GetPlayerSlot(i) != nullptr)
            highest = i;
    return highest;
}

// (number, slot): the local interface for the player in that world slot; a number or slot that
// does not name a player in a loaded world falls back to player `number` (or player 0) in world
// slot 0. The one interface controller is reused, never duplicated.
uint32_t SetLocalPlayer(SBuiltinCall& call)
{
    const int32_t number = call.Int(0), slot = call.Int(1);
    if (slot >= 0 && slot < kWorldSlots && GetWorldSlot(slot) != nullptr && number < HighestPlayerNumber() + 1) {
        if (CPlayer* player = GetPlayerSlot(number)) {
            AttachLocalInterface(player, slot);
            return 0;
        }
    }
    CPlayer* player = GetPlayerSlot(number);
    if (player == nullptr)
        player = GetPlayerSlot(0);
    if (player != nullptr)
        AttachLocalInterface(player, 0);
    return 0;
}

// --- views and cameras -----------------------------------------------------------------------

// Steps 1-3 of setting or moving a camera: the world slot holds a world, the view exists and
// shows it; the current view's camera mode follows the lock argument.
bool PrepareCamera(int32_t slot, int32_t view, int32_t lock)
{
    ICampaignViews& views = CampaignFront::Views();
    if (slot < 0 || slot >= kWorldSlots || GetWorldSlot(slot) == nullptr || view < -1 || view > 2 ||
        !views.ViewExists(view))
        return false;
    if (!views.ShowWorldInView(slot, view))
        return false;
    if (views.CurrentView() >= 0)
        views.SetCurrentViewCameraMode(lock != 0);
    return true;
}

// (x, y, distance, alpha, view angle, lock, slot[, view])
template <bool WithView>
uint32_t SetCamera(SBuiltinCall& call)
{
    CampaignFront::SetCamera(call.Int(0), call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6),
                             WithView ? call.Int(7) : -1);
    return 0;
}

// (x, y, distance, alpha, view angle, lock, slot, steps, turn[, view])
template <bool WithView>
uint32_t MoveCamera(SBuiltinCall& call)
{
    CampaignFront::MoveCamera(call.Int(0), call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6),
                              call.Int(7), call.Int(8), WithView ? call.Int(9) : -1);
    return 0;
}

bool IsViewArgument(int32_t view) { return view >= -1 && view <= 2; }

template <bool Save>
uint32_t StoreCamera(int32_t view)
{
    if (!IsViewArgument(view))
        return 0;
    if (Save)
        CampaignFront::Views().SaveCamera(view);
    else
        CampaignFront::Views().RestoreCamera(view);
    return 0;
}

uint32_t SaveCamera(SBuiltinCall&) { return StoreCamera<true>(-1); }
uint32_t RestoreCamera(SBuiltinCall&) { return StoreCamera<false>(-1); }
uint32_t SaveCameraOfView(SBuiltinCall& call) { return StoreCamera<true>(call.Int(0)); }
uint32_t RestoreCameraOfView(SBuiltinCall& call) { return StoreCamera<false>(call.Int(0)); }

// (on): the flag bit is set while the option is off.
template <uint32_t Bit>
uint32_t EnableInterfaceOption(SBuiltinCall& call)
{
    CampaignFront::Views().SetInterfaceFlags(Bit, call.Word(0) == 0);
    return 0;
}

// (mask, on): the part mask is kept with the campaign state, which saves it.
uint32_t ShowInterfaceParts(SBuiltinCall& call)
{
    const uint32_t mask = call.Word(0) & kInterfacePartMask;
    uint32_t& parts = MissionManager().State().interfaceFlags;
    parts = call.Word(1) != 0 ? parts | mask : parts & ~mask;
    if (mask != 0)
        CampaignFront::Views().LayoutInterface();
    return 0;
}

uint32_t SelectInterfaceTab(SBuiltinCall& call)
{
    if (GameRecord().interface != nullptr)
        CampaignFront::Screens().SelectTab(call.Int(0));
    return 0;
}

// --- media, messages and the front end -------------------------------------------------------

uint32_t StartMusic(SBuiltinCall& call)
{
    if (const auto file = Text(call, 0))
        CampaignFront::Sounds().PlayMusic(file->c_str());
    return 0;
}

uint32_t PlaySoundSample(SBuiltinCall& call)
{
    if (const auto name = Text(call, 0))
        CampaignFront::Sounds().PlaySample(name->c_str(), -1);
    return 0;
}

uint32_t PlaySoundClass(SBuiltinCall& call)
{
    const int32_t soundClass = call.Int(1);
    const auto name = Text(call, 0);
    if (name && soundClass >= 0 && soundClass < kSoundClasses)
        CampaignFront::Sounds().PlaySample(name->c_str(), soundClass);
    return 0;
}

// (name): a video file that exists is recorded in the profile as seen, then played.
uint32_t PlayVideo(SBuiltinCall& call)
{
    const auto name = Text(call, 0);
    if (!name || GameRecord().interface == nullptr || !ResourceFileExists(kVideoName, "", name->c_str()))
        return 0;
    Profiles().AddSeenVideo(name->c_str());
    CampaignFront::Screens().ShowVideo(name->c_str(), "", 0);
    return 0;
}

// (video, text, value): in a game at once; in the front end it is the next video the front end
// plays.
uint32_t PlayCampaignVideo(SBuiltinCall& call)
{
    const std::string video = Text(call, 0).value_or(""), text = Text(call, 1).value_or("");
    if (InGame())
        CampaignFront::Screens().ShowVideo(video.c_str(), text.c_str(), call.Int(2));
    else
        SetPendingVideo(video.c_str(), text.c_str(), call.Int(2));
    return 0;
}

uint32_t ShowMessage(SBuiltinCall& call)
{
    CRefWString text;
    TranslateKey(text, Text(call, 0).value_or("").c_str());
    CampaignFront::Screens().ShowMessage(text);
    return 0;
}

uint32_t SetEndPicture(SBuiltinCall& call)
{
    const auto name = Text(call, 0);
    SetLoadingPicture(name ? name->c_str() : nullptr);
    return 0;
}

// (name): in every case the interface answers yes to leaving the game; when the name is a loose
// file of the file system (a mission run from its own file, not from an archive), the program then
// ends as soon as the front end comes back instead of showing the menus.
uint32_t LeaveGame(SBuiltinCall& call)
{
    if (const auto name = Text(call, 0)) {
        CRefString path;
        FileSystem().GetLooseFilePath(&path, name->c_str());
        if (!path.IsEmpty())
            CampaignFront::Views().SetInterfaceFlags(kQuitOnFrontEnd, true);
    }
    CampaignFront::Screens().RequestLeaveGame();
    return 0;
}

// (1 to 5 names): only in the front end; null names are skipped.
uint32_t SetParameterFiles(SBuiltinCall& call)
{
    if (GameRecord().state != eGameFrontEnd)
        return 0;
    CStringArray names;
    for (size_t i = 0; i < call.words.size(); ++i)
        if (const auto name = Text(call, i))
            names.Add(CRefString(name->c_str()));
    LoadParameterFilesByName(names);
    BuildRaceTable();
    return 0;
}

template <bool Campaign>
uint32_t AddNameToProfile(SBuiltinCall& call)
{
    const auto name = Text(call, 0);
    if (name && InGame())
        Profiles().EnableCampaign(name->c_str(), Campaign);
    return 0;
}

uint32_t SetLoadingSteps(SBuiltinCall& call)
{
    const int32_t steps = call.Int(0);
    SetLoadingCount(steps < 1 ? 1 : steps);
    return 0;
}

uint32_t CloseScreensAfterLoading(SBuiltinCall&)
{
    SetResultsPending();
    return 0;
}

uint32_t GetMissionSetMask(SBuiltinCall&) { return MissionManager().GetAvailableWorlds(); }

struct SFrontBuiltin {
    int index;
    BuiltinHandler handler;
};

constexpr SFrontBuiltin kFrontBuiltins[] = {
    {BuiltinIndex(EScriptType::Campaign, "PlayCampaignVideo"), &PlayCampaignVideo},
    {BuiltinIndex(EScriptType::Campaign, "SelectInterfaceTab"), &SelectInterfaceTab},
    {BuiltinIndex(EScriptType::Campaign, "AddMissionNameToProfile"), &AddNameToProfile<false>},
    {BuiltinIndex(EScriptType::Campaign, "AddCampaignNameToProfile"), &AddNameToProfile<true>},
    {BuiltinIndex(EScriptType::Campaign, "SetEndPicture"), &SetEndPicture},
    {BuiltinIndex(EScriptType::Campaign, "ShowInterfaceParts"), &ShowInterfaceParts},
    {BuiltinIndex(EScriptType::Campaign, "PlaySoundClass"), &PlaySoundClass},
    {BuiltinIndex(EScriptType::Campaign, "PlaySoundSample"), &PlaySoundSample},
    {BuiltinIndex(EScriptType::Campaign, "StartMusic"), &StartMusic},
    {BuiltinIndex(EScriptType::Campaign, "GetGameTime"), &GetGameTime},
    {BuiltinIndex(EScriptType::Campaign, "SetGameTime"), &SetGameTime},
    {BuiltinIndex(EScriptType::Campaign, "LeaveGame"), &LeaveGame},
    {BuiltinIndex(EScriptType::Campaign, "GetMissionSetMask"), &GetMissionSetMask},
    {BuiltinIndex(EScriptType::Campaign, "ShowMessage"), &ShowMessage},
    {BuiltinIndex(EScriptType::Campaign, "PlayVideo"), &PlayVideo},
    {BuiltinIndex(EScriptType::Campaign, "EnableCameraScroll"), &EnableInterfaceOption<kCameraScrollOff>},
    {BuiltinIndex(EScriptType::Campaign, "EnableInterfaceOption24"), &EnableInterfaceOption<kInterfaceOption24>},
    {BuiltinIndex(EScriptType::Campaign, "MoveCameraInView"), &MoveCamera<true>},
    {BuiltinIndex(EScriptType::Campaign, "MoveCamera"), &MoveCamera<false>},
    {BuiltinIndex(EScriptType::Campaign, "SetCameraInView"), &SetCamera<true>},
    {BuiltinIndex(EScriptType::Campaign, "SetCamera"), &SetCamera<false>},
    {BuiltinIndex(EScriptType::Campaign, "RestoreCameraOfView"), &RestoreCameraOfView},
    {BuiltinIndex(EScriptType::Campaign, "SaveCameraOfView"), &SaveCameraOfView},
    {BuiltinIndex(EScriptType::Campaign, "RestoreCamera"), &RestoreCamera},
    {BuiltinIndex(EScriptType::Campaign, "SaveCamera"), &SaveCamera},
    {BuiltinIndex(EScriptType::Global, "SetParameterFiles"), &SetParameterFiles},
    {BuiltinIndex(EScriptType::Global, "SetParameterFiles", 1), &SetParameterFiles},
    {BuiltinIndex(EScriptType::Global, "SetParameterFiles", 2), &SetParameterFiles},
    {BuiltinIndex(EScriptType::Global, "SetParameterFiles", 3), &SetParameterFiles},
    {BuiltinIndex(EScriptType::Global, "SetParameterFiles", 4), &SetParameterFiles},
    {BuiltinIndex(EScriptType::Global, "SetPlayerSideColor"), &SetPlayerSideColor},
    {BuiltinIndex(EScriptType::Global, "GetPlayerSideColor"), &GetPlayerSideColor},
    {BuiltinIndex(EScriptType::Global, "CreatePlayer"), &CreatePlayer},
    {BuiltinIndex(EScriptType::Global, "SetLocalPlayer"), &SetLocalPlayer},
    {BuiltinIndex(EScriptType::Global, "CloseScreensAfterLoading"), &CloseScreensAfterLoading},
    {BuiltinIndex(EScriptType::Global, "SetLoadingSteps"), &SetLoadingSteps},
    {BuiltinIndex(EScriptType::Global, "GetGameTicks"), &GetGameTicks},
};

} // namespace

namespace CampaignFront {
void SetCamera(int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle, int32_t lock, int32_t slot,
               int32_t view)
{
    if (!PrepareCamera(slot, view, lock))
        return;
    CampaignFront::Views().SnapCamera(view);
    CampaignFront::Views().SetCamera(view, float(x), float(y), float(distance), Radians(alpha), Radians(viewAngle));
}

void MoveCamera(int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle, int32_t lock, int32_t slot,
                int32_t steps, int32_t turn, int32_t view)
{
    if (!PrepareCamera(slot, view, lock))
        return;
    CampaignFront::Views().MoveCamera(view, steps, float(x), float(y), float(distance), Radians(alpha),
                                      Radians(viewAngle), turn != 0);
}

ICampaignViews& Views() { return g_viewsSlot.Get(); }
ICampaignScreens& Screens() { return g_screensSlot.Get(); }
ICampaignSounds& Sounds() { return g_soundsSlot.Get(); }
} // namespace CampaignFront

void BindCampaignFrontBuiltins(bool bind)
{
    for (const SFrontBuiltin& builtin : kFrontBuiltins) {
        if (bind)
            BindBuiltin(builtin.index, builtin.handler);
        else
            UnbindBuiltin(builtin.index);
    }
}
