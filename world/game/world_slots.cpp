/*
 * Changes which worlds and players are in play and passes each change on to the other services.
 * The world slots and the game record are the shared state: an object enters its slot before it is
 * announced, and the other holders are told to let go of it before it is deleted. A world that
 * enters gets a world player for each player already present; one that leaves takes the players
 * not marked to stay with it. The common bounds are recomputed whenever the set of worlds changes.
 */
#include "world/game/world_slots.h"

#include "world/game/game_record.h"
#include "world/game/game_state.h"
#include "world/missions/results_data.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/services/player_objects.h"

#include <algorithm>

namespace {

int SlotOf(const CWorld* world)
{
    // The null test is needed because a null world would otherwise match the first empty slot.
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (world != nullptr && GetWorldSlot(slot) == world)
            return slot;
    return -1;
}

void UpdateWorldBounds()
{
    bool any = false;
    STileRect bounds;
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        const CWorld* w = GetWorldSlot(slot);
        if (w == nullptr)
            continue;
        // The first world found seeds the union, so the default rectangle has no part in it unless
        // all slots are empty. Worlds over columns 0 to 64 and 64 to 128 give 0 to 128.
        if (!any) {
            bounds = w->rect;
            any = true;
            continue;
        }
        bounds.left = std::min(bounds.left, w->rect.left);
        bounds.top = std::min(bounds.top, w->rect.top);
        bounds.right = std::max(bounds.right, w->rect.right);
        bounds.bottom = std::max(bounds.bottom, w->rect.bottom);
    }
    GameRecord().worldBounds = bounds;
}

void RemovePlayerInSlot(int index)
{
    CPlayer*& slot = GameRecord().players[index];
    // Copied because slot is a reference into the record and is emptied before the delete; code
    // run by the destructor then no longer finds the player there.
    CPlayer* player = slot;
    IWorldMapServices& map = *WorldServices().worldMap;
    if (map.MapPlayer() == player)
        map.ClearMapPlayer();
    for (int w = 0; w < kWorldSlots; ++w)
        if (CWorld* world = GetWorldSlot(w))
            world->RemovePlayer(player);
    GameServices().scene->RemovePlayerFromFrameView(player);
    slot = nullptr;
    delete PlayerObjects::Get().AsPersistent(player);
}

} // namespace

int AddWorld(CWorld* world, int slot, int keep)
{
    SGameRecord& record = GameRecord();
    // These two steps come before the checks, so a refused world also causes them.
    record.fullRefresh = 1;
    ClearResultsForNewGame();
    // On a refusal the world stays with the caller, which must delete it, as CreateEditorWorld
    // does.
    if (world == nullptr || slot < 0 || slot >= kWorldSlots || GetWorldSlot(slot) != nullptr || SlotOf(world) >= 0 ||
        !IsValidWorldRect(world->rect))
        return 0;
    SetWorldSlot(slot, world);
    UpdateWorldBounds();
    SetCurrentWorld(world);
    // The last argument is true only outside slot 0 and with keep at 0 or more: slot 2 with keep 0
    // gives true, slot 0 or keep -1 gives false.
    for (CPlayer* player : record.players)
        if (player != nullptr)
            PlayerObjects::Get().CreateWorldPlayer(player, world, slot != 0 && keep >= 0);
    if (record.interface)
        record.interface->OnWorldActivated(world);
    GameServices().interface->OnWorldAdded(world);
    IWorldMapServices& map = *WorldServices().worldMap;
    // A world already on the map stays there; a later one does not displace it.
    if (map.ShownWorld() == nullptr)
        map.ShowWorld(world);
    // Comes last, when the world is in its slot and the players have their world players in it.
    world->SyncFlagsAndPlayers();
    return 1;
}

void AnnounceWorldRemoval(CWorld* world, int flag)
{
    // The leaving world is still in its slot and intact during all of these calls, so the
    // listeners can still look at it.
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        CWorld* other = GetWorldSlot(slot);
        if (other != nullptr && other != world)
            other->NotifyWorldRemoved(world);
    }
    IWorldMapServices& map = *WorldServices().worldMap;
    if (map.ShownWorld() == world)
        map.HideWorld(world);
    GameServices().interface->ForgetWorld(world);
    GameServices().scene->CameraForgetWorld(world);
    SGameRecord& record = GameRecord();
    if (record.interface)
        record.interface->OnWorldChanged(world, flag);
    IPlayerObjects& players = PlayerObjects::Get();
    for (CPlayer* player : record.players)
        if (player != nullptr)
            players.OnWorldRemoved(player, world, flag);
    // A separate pass, so that all players hear of the removal before the first is deleted.
    // RemovePlayer only empties the array entry, which leaves the loop valid. One leaving world is
    // enough to remove these players, even while other worlds remain.
    for (CPlayer* player : record.players)
        if (player != nullptr && players.GetFacts(player).keepOnWorldRemoval == 0)
            RemovePlayer(player);
}

int RemoveWorld(CWorld* world, int flag)
{
    CWorld* const previous = CurrentWorld();
    int removed = 0;
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        CWorld* w = GetWorldSlot(slot);
        if (w == nullptr || (world != nullptr && w != world))
            continue;
        // Each leaving world is made the current one first, so its mission event and the
        // announcement run with it as the current world.
        SetCurrentWorld(w);
        w->ForwardMissionEvent(flag);
        AnnounceWorldRemoval(w, flag);
        w->Uninitialise();
        delete w; // clears its slot
        SetWorldSlot(slot, nullptr);
        removed = 1;
    }
    // When the current world itself was removed, the occupied slot with the highest number takes
    // over: with slots 0, 2 and 3 filled, removing the world in 3 makes the one in 2 current.
    // Removing another world restores the previous one, which is still alive.
    if (world == nullptr) {
        SetCurrentWorld(nullptr);
    } else if (world == previous) {
        CWorld* last = nullptr;
        for (int slot = 0; slot < kWorldSlots; ++slot)
            if (GetWorldSlot(slot) != nullptr)
                last = GetWorldSlot(slot);
        SetCurrentWorld(last);
    } else {
        SetCurrentWorld(previous);
    }
    if (removed)
        UpdateWorldBounds();
    return removed;
}

int RefreshWorlds(CWorld* world, uint32_t flags)
{
    int refreshed = 0;
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        CWorld* w = GetWorldSlot(slot);
        // No early exit: each matching world is rebuilt, whatever the result of those before it.
        if (w != nullptr && (world == nullptr || w == world) && w->RebuildGrids(flags, 0))
            refreshed = 1;
    }
    return refreshed;
}

CWorld* WorldAtTile(int x, int y)
{
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        CWorld* w = GetWorldSlot(slot);
        if (w != nullptr && w->rect.Contains(x, y))
            return w;
    }
    return nullptr;
}

CWorld* GetViewWorld(int view)
{
    IInterfaceServices& ui = *GameServices().interface;
    // Replaced before the range check, so an unusable current view also gives null.
    if (view == -1)
        view = ui.CurrentViewIndex();
    if (view < 0 || view > 2)
        return nullptr;
    return GetWorldSlot(ui.ViewWorldSlot(view));
}

CPlayer* CreatePlayerObject(int index, int sideColour, int race, int kind, int localFlag, int keep, const char* name)
{
    if (index < 0 || index >= kPlayerSlots || GameRecord().players[index] != nullptr)
        return nullptr;
    CPlayer* player = GameServices().players->CreatePlayer();
    if (player == nullptr)
        return nullptr;
    IPlayerObjects& players = PlayerObjects::Get();
    // Set-up takes the player number as a single bit, 8 for index 3, and the player must then
    // report index 3 again. RemovePlayer finds the slot through that reported index, so a mismatch
    // is refused here.
    if (!players.Setup(player, 1u << index, sideColour, race, kind == 16 ? 2 : 1, localFlag, name) ||
        players.GetFacts(player).index != index) {
        delete players.AsPersistent(player);
        return nullptr;
    }
    // The slot is filled before the announcement, so listeners that look in the game record find
    // the player.
    GameRecord().players[index] = player;
    // The mission objects list a player the campaign keeps in every world, so the mark comes
    // before the announcement.
    players.SetKeepOnWorldRemoval(player, keep);
    AnnouncePlayer(player);
    return player;
}

void AnnouncePlayer(CPlayer* player)
{
    if (player == nullptr)
        return;
    GameServices().scene->AddPlayerToFrameView(player);
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (CWorld* world = GetWorldSlot(slot))
            world->AddPlayer(player);
    IWorldMapServices& map = *WorldServices().worldMap;
    if (map.MapPlayer() == nullptr)
        map.SetMapPlayer(player);
}

int RemovePlayer(CPlayer* player)
{
    if (player != nullptr) {
        const int index = PlayerObjects::Get().GetFacts(player).index;
        // A player that was never entered, or whose slot holds another one, is left untouched and
        // not deleted.
        if (GetPlayerSlot(index) != player)
            return 0;
        RemovePlayerInSlot(index);
        return 1;
    }
    for (int index = 0; index < kPlayerSlots; ++index)
        if (GameRecord().players[index] != nullptr)
            RemovePlayerInSlot(index);
    return 1;
}

IGameInterface* CreatePlayerInterface(CPlayer* player, int worldSlot)
{
    if (player == nullptr)
        return nullptr;
    IGameInterface* created = GameServices().interface->CreateInterface();
    if (created == nullptr)
        return nullptr;
    SGameRecord& record = GameRecord();
    // An interface already in the record stays there; the new one is then handed over only through
    // the return value.
    if (record.interface == nullptr)
        record.interface = created;
    // The world player is set before activation, so the controller starts with its player in
    // place.
    created->SetWorldPlayer(PlayerObjects::Get().GetWorldPlayer(player, worldSlot));
    created->Activate();
    GameServices().interface->LayOutInterface();
    WorldServices().worldMap->SetMapPlayer(player);
    return created;
}

IGameInterface* AttachLocalInterface(CPlayer* player, int worldSlot)
{
    IGameInterface* current = GameRecord().interface;
    if (player == nullptr || current == nullptr)
        return CreatePlayerInterface(player, worldSlot);
    current->SetWorldPlayer(PlayerObjects::Get().GetWorldPlayer(player, worldSlot));
    current->Activate();
    GameServices().interface->LayOutInterface();
    WorldServices().worldMap->SetMapPlayer(player);
    return current;
}

int DeleteGameInterface()
{
    SGameRecord& record = GameRecord();
    if (record.interface == nullptr)
        return 0;
    delete record.interface;
    // Must become null, since AddWorld and AnnounceWorldRemoval test this pointer before they call
    // through it.
    record.interface = nullptr;
    return 1;
}

CWorld* CreateEditorWorld(int width, int height)
{
    // Noted before the old worlds go, because the steps below may change the state; the editor
    // state is entered again only if it was left on the way.
    const EGameState entered = GameRecord().state;
    RemoveWorld(nullptr, 1);
    CWorld* world = new CWorld();
    // If either call fails the world is in no slot, so deleting it below cannot leave a slot
    // pointing at it.
    if (world->NewLand(width, height, 0, 0) && AddWorld(world, 0, -1)) {
        RefreshWorlds(world, 1);
        if (entered == eGameEditor && GameRecord().state != eGameEditor)
            EnterGameState(eGameEditor);
        return world;
    }
    delete world;
    if (GameRecord().state != eGameFrontEnd)
        EnterGameState(eGameFrontEnd);
    return nullptr;
}
