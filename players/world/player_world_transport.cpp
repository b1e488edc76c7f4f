// Transport between the worlds a player holds: the table of allowed directions, flying units that
// leave one map and arrive in another world after the travel time, and the world transporter that
// shuttles between the transport airports of the worlds.

#include "players/player.h"

#include "objects/system/object_creation.h"
#include "players/player_object_services.h"
#include "players/production/delayed_action.h"
#include "players/race_table.h"
#include "players/world/computer_players.h"
#include "players/world/world_player.h"
#include "world/missions/mission_manager.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// Units arriving in another world start this far (1/256 tile) out from the arrival point.
constexpr int kArrivalDistance = 4608;
// Passed as the last argument of each TransporterAssign call here, so a new, a stuck and a
// travelling transporter all get the same role.
constexpr int kWorldTransporterRole = 2;

// Guards both the transportAllowed table and missionPerWorld; -1, the index of a world player in
// no world slot, fails it.
bool IsWorldNumber(int world) { return world >= 0 && world < kWorldSlots; }

// Word `word` (0..14) of the record of the mission running in the world: words 5-14 are the
// record's values; the earlier words are its texts and flags, which hold no times.
int32_t MissionRecordWord(int world, int word)
{
    // Words 5 to 14 map to values[0] to values[9]. A word outside that range reads as 0 instead of
    // indexing past the record.
    if (!IsWorldNumber(world) || word < 5 || word > 14)
        return 0;
    const SMissionState& state = MissionManager().State();
    // A world may have no mission, or an index beyond the mission list; both give 0, which
    // GetWorldTravelTime passes on as no travel time.
    const int32_t mission = state.missionPerWorld[world];
    if (mission < 0 || mission >= state.missions.GetCount())
        return 0;
    return int32_t(state.missions[mission].values[word - 5]);
}

// The player's world player there, when the world is available and it has a transport airport.
CWorldPlayer* TransportTarget(const CPlayer& player, int world)
{
    CWorldPlayer* there = player.GetWorldPlayer(world);
    if (there == nullptr || HasWorldPlayerWithTech(player, world) == 0)
        return nullptr;
    return there->GetTransportSlot() != nullptr ? there : nullptr;
}

} // namespace

// The table is directional: from 0 to 1 and from 1 to 0 are separate entries. Both slots must hold
// a world at the time of the call, so a stored permission has no effect while either world is
// absent.
int CPlayer::IsTransportAllowed(int from, int to) const
{
    if (!IsWorldNumber(from) || !IsWorldNumber(to) || GetWorldSlot(from) == nullptr || GetWorldSlot(to) == nullptr)
        return 0;
    return transportAllowed[from * kWorldSlots + to];
}

// Unlike IsTransportAllowed, this needs no world in the slots, so a direction can be set before
// its worlds exist. Numbers out of range are ignored.
void CPlayer::SetTransportAllowed(int from, int to, int32_t value)
{
    if (IsWorldNumber(from) && IsWorldNumber(to))
        transportAllowed[from * kWorldSlots + to] = value;
}

// Returns the first world player whose worldRole is 0, or null when the player has none.
CWorldPlayer* CPlayer::FindMissionWorldPlayer() const
{
    for (CWorldPlayer* worldPlayer : worldPlayers)
        if (worldPlayer != nullptr && worldPlayer->worldRole == 0)
            return worldPlayer;
    return nullptr;
}

// Trips that touch world 0 read world 0's mission record by the number of the other world, so both
// directions take the same time: 0 to 2 and 2 to 0 both read word 10, which is values[5]. Between
// two other worlds the record of the departure world counts: 1 to 2 reads word 9 of world 1. The
// same world or an invalid index gives 0.
int32_t CPlayer::GetWorldTravelTime(int from, int to)
{
    if (from == to || !IsWorldNumber(from) || !IsWorldNumber(to))
        return 0;
    if (from == 0)
        return MissionRecordWord(0, 8 + to);
    if (to == 0)
        return MissionRecordWord(0, 8 + from);
    return MissionRecordWord(from, 7 + to);
}

// Starts the journey that BringUnitIntoWorld ends. The unit waits in delayedActions, held by a
// counted pointer, until the countdown has run. A unit without an owner has the departure world
// -1, which makes the travel time 0.
void CPlayer::TransportUnitToWorld(CGameObject* unit, int world)
{
    CWorldPlayer* there = GetWorldPlayer(world);
    if (unit == nullptr || there == nullptr)
        return;
    CWorldPlayer* here = unit->GetOwner();
    SDelayedPlayerAction action;
    action.kind = SDelayedPlayerAction::kUnitArrives;
    action.flag = 0;
    action.worldIndex = world;
    action.object = TRefPtr<CGameObject>(unit);
    action.countdown = GetWorldTravelTime(here != nullptr ? here->GetWorldIndex() : -1, there->GetWorldIndex());
    delayedActions.push_back(std::move(action));
    unit->OnStage(2);
}

// Both ends may have changed during the journey, so a missing world player or a unit no longer
// alive ends the action without placing anything.
void CPlayer::BringUnitIntoWorld(SDelayedPlayerAction& action)
{
    CWorldPlayer* there = GetWorldPlayer(action.worldIndex);
    CGameObject* unit = action.object.Get();
    if (there == nullptr || unit == nullptr || !unit->HasFlags(ObjectFlag::Alive))
        return;
    // Placement and the move order below act on the current world, which must be the destination
    // while they run; the scope ends with the method.
    CCurrentWorldScope scope(there->GetWorld());
    SMarkPosition at;
    there->GetArrivalPoint(&at);
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    int px = 0, py = 0;
    // Tile coordinates are scaled by 256 for the offset and divided back for the placement. The
    // distance 4608 is 18 tiles, measured in the direction unitsTransportDir.
    objects.OffsetInsideMap(at.x * 256, at.y * 256, there->unitsTransportDir, kArrivalDistance, there->GetWorld(), &px,
                            &py);
    // The new owner is set before the unit goes on the map and stays set even if no place is
    // found; in that case no move order follows. Subtracting 128 in a circle of 256 steps turns
    // the unit half round to face the arrival point: direction 64 gives 192.
    unit->SetOwner(there);
    if (objects.PlaceUnitNear(unit, px / 256, py / 256, (there->unitsTransportDir - 128) & 0xFF, 0, 0, 5, nullptr) ==
        0)
        return;
    objects.SendUnitTo(unit, at.x, at.y, at.z);
}

// An airport asks for the transporter. World 0 and world players without a slot are turned away,
// and an airport other than the one already in the transport slot gets nothing.
void CPlayer::RequestWorldTransporter(CGameObject* airport)
{
    CWorldPlayer* there = airport != nullptr ? airport->GetOwner() : nullptr;
    if (worldTransporter != nullptr || there == nullptr || there->GetWorldIndex() <= 0)
        return;
    const int world = there->GetWorldIndex();
    if (GetWorldPlayer(world) != there || HasWorldPlayerWithTech(*this, world) == 0)
        return;
    if (there->GetTransportSlot() == nullptr || there->GetTransportSlot() == airport)
        SendWorldTransporter(airport, 1);
}

// Creates a transporter for the airport's world player and keeps it only if the assignment
// succeeds. A living transporter blocks a second one; one that is no longer alive is replaced.
int CPlayer::SendWorldTransporter(CGameObject* airport, int mode)
{
    if (airport == nullptr || (worldTransporter != nullptr && worldTransporter->HasFlags(ObjectFlag::Alive)))
        return 0;
    CWorldPlayer* there = airport->GetOwner();
    if (there == nullptr)
        return 0;
    CCurrentWorldScope scope(there->GetWorld());
    // Adopt takes over the reference that comes with the new object, so the object is let go at
    // the end of the method unless the code below adds a reference for the member.
    TRefPtr<CGameObject> transporter = TRefPtr<CGameObject>::Adopt(
        CreateObjectFromTemplate(RaceTable().GetLink(race, ERaceLink::GroupTransporter), there, 1));
    if (!transporter)
        return 0;
    if (PlayerObjectServices::Get().TransporterAssign(transporter.Get(), airport, mode, kWorldTransporterRole) != 0) {
        // worldTransporter is a plain pointer that owns one reference, so the new object gains one
        // before the old object's reference is given up.
        transporter->AddRef();
        if (worldTransporter != nullptr)
            worldTransporter->Release();
        worldTransporter = transporter.Get();
    }
    return 0;
}

void CPlayer::FindWorldTransporterTarget()
{
    if (worldTransporter != nullptr)
        return;
    // Worlds are tried in ascending order from 1, as world 0 is no target here. After a successful
    // assignment, SendWorldTransporter turns down the later worlds while that transporter is
    // alive.
    for (int world = 1; world < kWorldSlots; ++world)
        if (CWorldPlayer* there = TransportTarget(*this, world)) {
            CCurrentWorldScope scope(there->GetWorld());
            SendWorldTransporter(there->GetTransportSlot(), 0);
        }
}

// Brings back a transporter that has dropped out of its round. One on a map or waiting in
// delayedActions is left alone; any other is offered to the worlds from 1 upward until one accepts
// it.
void CPlayer::KeepWorldTransporter()
{
    if (worldTransporter == nullptr) {
        FindWorldTransporterTarget();
        return;
    }
    if (worldTransporter->HasFlags(ObjectFlag::Placed))
        return;
    for (const SDelayedPlayerAction& action : delayedActions)
        if (action.object.Get() == worldTransporter)
            return;
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    for (int world = 1; world < kWorldSlots; ++world) {
        CWorldPlayer* there = TransportTarget(*this, world);
        if (there == nullptr)
            continue;
        // The owner and the cargo change hands before the assignment, because the airport belongs
        // to that world player. If the assignment is refused, the next world takes it over in the
        // same way.
        objects.TransporterSetOwnerWithCargo(worldTransporter, there);
        CCurrentWorldScope scope(there->GetWorld());
        if (objects.TransporterAssign(worldTransporter, there->GetTransportSlot(), 0, kWorldTransporterRole) != 0)
            return;
    }
}

// A nonzero flag ends the transporter's service: the reference is released and the pointer
// cleared, so the next KeepWorldTransporter looks for a new target.
void CPlayer::SendWorldTransporterOn(SDelayedPlayerAction& action)
{
    if (action.flag != 0) {
        if (worldTransporter != nullptr) {
            worldTransporter->Release();
            worldTransporter = nullptr;
        }
        return;
    }
    CWorldPlayer* there = GetWorldPlayer(action.worldIndex);
    if (worldTransporter == nullptr || there == nullptr)
        return;
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    objects.TransporterSetOwnerWithCargo(worldTransporter, there);
    // Without a transport airport the transporter changes owner but gets no assignment;
    // KeepWorldTransporter can then offer it to another world.
    if (CGameObject* airport = there->GetTransportSlot()) {
        CCurrentWorldScope scope(there->GetWorld());
        objects.TransporterAssign(worldTransporter, airport, 0, kWorldTransporterRole);
    }
}
