// Player built-ins of a player's place in its world and of the game end: start points, hidden map
// cells, the start area, the camera of this machine's view, the end-of-game statistics switches,
// Victory and Defeat.
#include "players/builtins/player_builtins.h"
#include "players/builtins/player_builtins_local.h"
#include "players/builtins/player_game_end.h"
#include "players/builtins/player_script_host.h"

#include "objects/sight/fog_planes.h"
#include "players/mission/mission_script.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_rows.h"
#include "script/script_error.h"
#include "world/game/game_services.h"
#include "world/missions/results_data.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <string>

using namespace playerbuiltins;

namespace {

// GetStartingPointX (1213) and GetStartingPointY (1212).
uint32_t GetStartingPoint(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorNoArgs(NameOf(call), call.Word(0));
        return 0;
    }
    const CWorld* world = receiver->GetWorld();
    if (world == nullptr)
        return 0;
    // The mask keeps the index within 0 to 15, so a player index of 17 would read slot 1.
    const SLevelPlayerSlot& slot = world->levelInfo.slots[receiver->playerIndex & 15];
    // An unused slot has no start point and answers -1, while a missing receiver or world answers
    // 0.
    if ((slot.slotFlags & CLevelInfo::kSlotUsed) == 0)
        return uint32_t(-1);
    // Slot positions count from the world's corner: with rect.left at 256 and startX at 40, index
    // 1213 returns 296. The other index bound to this function takes the vertical pair.
    return uint32_t(call.index == 1213 ? world->rect.left + slot.startX : world->rect.top + slot.startY);
}

// (x, y) at 1210 on layer 0; (x, y, layer) at 1211.
uint32_t IsPointLocated(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    const int x = call.Int(1), y = call.Int(2);
    // Only index 1211 carries a layer argument; the shorter form must not read word 3 and uses
    // layer 0.
    const int layer = call.index == 1211 ? call.Int(3) : 0;
    const CWorld* world = receiver != nullptr ? receiver->GetWorld() : nullptr;
    const CPlayer* owner = receiver != nullptr ? receiver->GetOwner() : nullptr;
    // The null test on the world comes first because the bounds read its rectangle. Right and
    // bottom lie outside: in a world from 0 to 128, x = 127 passes and x = 128 is reported.
    if (world == nullptr || owner == nullptr || (layer != 0 && layer != 1) || x < world->rect.left ||
        x >= world->rect.right || y < world->rect.top || y >= world->rect.bottom) {
        FormatScriptErrorInt3("IsPointLocated", call.Word(0), x, y, layer);
        return 0;
    }
    const uint16_t* grid = FogPlane(layer);
    // Without a fog plane for the layer nothing marks a cell as hidden, so the point answers 1.
    if (grid == nullptr)
        return 1;
    // A cell covers 4 by 4 tiles, so tile (13, 6) reads cell (3, 1). The answer is 1 when the
    // owner's bit is clear there and 0 when it is set; other players' bits do not matter.
    return (grid[CellIndex(x >> 2, y >> 2)] & owner->playerBit) == 0 ? 1 : 0;
}

uint32_t SetStartAreaRadius(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    // A negative radius leaves the old value standing, and neither it nor a missing receiver is
    // reported.
    if (receiver != nullptr && call.Int(1) >= 0)
        receiver->startAreaRadius = call.Int(1);
    return 0;
}

uint32_t GetStartAreaRadius(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    return receiver != nullptr ? uint32_t(receiver->startAreaRadius) : 0;
}

// The world slot (0-3) of the world player's world, or -1.
int WorldSlotOf(const CWorldPlayer& worldPlayer)
{
    // Worlds are compared by address. The null test keeps a player without a world from matching a
    // slot whose entry is null.
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (worldPlayer.GetWorld() != nullptr && GetWorldSlot(slot) == worldPlayer.GetWorld())
            return slot;
    return -1;
}

// Only the script of the world player that this machine's interface controls moves this
// machine's camera.
bool IsLocallyControlled(CWorldPlayer* receiver)
{
    // Having an interface is not enough: it must control this same world player. A null receiver
    // gives false, so callers may dereference the receiver after a true answer.
    return receiver != nullptr && receiver->GetInterface() != nullptr &&
           receiver->GetInterface()->ControlledWorldPlayer() == receiver;
}

uint32_t SetCamera(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    // For other players the call is dropped without an error.
    if (IsLocallyControlled(receiver))
        PlayerScriptHost().SetCamera(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6),
                                     WorldSlotOf(*receiver));
    return 0;
}

uint32_t MoveCamera(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (IsLocallyControlled(receiver))
        PlayerScriptHost().MoveCamera(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5), call.Int(6),
                                      WorldSlotOf(*receiver), call.Int(7), call.Int(8));
    return 0;
}

uint32_t EnableStatistics(SBuiltinCall& call)
{
    if (CWorldPlayer* receiver = Receiver(call))
        receiver->inResults = call.Int(1);
    return 0;
}

uint32_t IsEnabledStatistics(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr) {
        FormatScriptErrorNoArgs("IsEnabledStatistics", call.Word(0));
        return 0;
    }
    return uint32_t(receiver->inResults);
}

uint32_t SetStatisticBitmap(SBuiltinCall& call)
{
    CPlayer* owner = OwnerOf(call);
    if (owner == nullptr) {
        FormatScriptErrorNoArgs("SetStatisticBitmap", call.Word(0));
        return 0;
    }
    // The bitmap name goes into this machine's results data, so only a local owner sets it; for
    // others the call ends quietly before the text is read.
    if (owner->isLocal == 0)
        return 0;
    std::string name;
    TextAt(call, 1, name);
    ResultsData().bitmapName = name.c_str();
    return 0;
}

uint32_t VictoryBuiltin(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    // IsInGame takes a reference, so the null test must stand first. A player that is not in the
    // game is reported the same way as a missing one.
    if (receiver == nullptr || !IsInGame(*receiver)) {
        FormatScriptErrorNoArgs("Victory", call.Word(0));
        return 0;
    }
    Victory(*receiver);
    return 0;
}

uint32_t DefeatBuiltin(SBuiltinCall& call)
{
    CWorldPlayer* receiver = Receiver(call);
    if (receiver == nullptr || !IsInGame(*receiver)) {
        FormatScriptErrorNoArgs("Defeat", call.Word(0));
        return 0;
    }
    Defeat(*receiver);
    return 0;
}

// Rows that share a handler are told apart there by call.index. The number after a name picks
// among rows of the same name.
constexpr SBinding kBindings[] = {
    {BuiltinIndex(EScriptType::Player, "GetStartingPointX"), &GetStartingPoint},
    {BuiltinIndex(EScriptType::Player, "GetStartingPointY"), &GetStartingPoint},
    {BuiltinIndex(EScriptType::Player, "IsPointLocated", 1), &IsPointLocated},
    {BuiltinIndex(EScriptType::Player, "IsPointLocated"), &IsPointLocated},
    {BuiltinIndex(EScriptType::Player, "Defeat"), &DefeatBuiltin},
    {BuiltinIndex(EScriptType::Player, "Victory"), &VictoryBuiltin},
    {BuiltinIndex(EScriptType::Player, "SetCamera"), &SetCamera},
    {BuiltinIndex(EScriptType::Player, "MoveCamera"), &MoveCamera},
    {BuiltinIndex(EScriptType::Player, "EnableStatistics"), &EnableStatistics},
    {BuiltinIndex(EScriptType::Player, "IsEnabledStatistics"), &IsEnabledStatistics},
    {BuiltinIndex(EScriptType::Player, "SetStatisticBitmap"), &SetStatisticBitmap},
    {BuiltinIndex(EScriptType::Player, "SetStartAreaRadius"), &SetStartAreaRadius},
    {BuiltinIndex(EScriptType::Player, "GetStartAreaRadius"), &GetStartAreaRadius},
};

} // namespace

void BindPlayerGameEndBuiltins(bool bind) { Bind(kBindings, bind); }
