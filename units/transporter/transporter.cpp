/*
 * Runs a flying transporter through its visit to a base: it flies in, turns to the dock, opens its
 * hatch, moves units by lift, closes up, turns to the exit and leaves. Tick picks one step per
 * call from state, and while docked subState counts through the lift work. The cargo list holds
 * the units, load is the sum of their sizes, and the carry slots hold only the unit hanging on the
 * lift. A command arriving while the lift works is kept as pendingCommand and started once the
 * lift is up. The base is reached through a link object, which also records which transporter
 * stands there.
 */
#include "units/transporter/transporter.h"

#include <algorithm>
#include <cmath>

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/translate_callback.h"
#include "core/text/translate_format.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/commands/command_info.h"
#include "objects/system/class_registry.h"
#include "players/player.h"
#include "players/production/production_values.h"
#include "players/world/computer_players.h"
#include "players/world/world_player.h"
#include "units/transporter/transporter_base_link.h"
#include "units/transporter/transporter_local.h"
#include "world/world.h"
#include "world/world_list.h"

using transporter_local::Drop;


namespace {

// The hatch is the model's third animation (counter byte 1), the lift its fourth (counter byte 2).
constexpr int kHatchAnimation = 2;
constexpr int kHatchCounter = 1;
constexpr int kLiftAnimation = 3;
constexpr int kLiftCounter = 2;
// The mesh slot whose turn byte gives the heading a unit is set down with.
constexpr int kUnloadHeadingSlot = 48;
// A unit whose record has this movement kind hangs in the second carry slot.
constexpr int32_t kSecondSlotCarryKind = 2;
// The owner hears this event when the transporter has set down.
constexpr int kNoticeLanded = 6;
constexpr int kDestroyingHit = 32767;
constexpr int kUnloadPicture = 183;
constexpr int kWorldPicture = 134;
// TickWaiting tests the counter before lowering it, so 40 gives 40 idle ticks and the move to the
// next state comes on the 41st.
constexpr int kWaitDelivery = 40;
constexpr int kWaitOther = 100;
// Each pair picks two neighbouring template values, the first and last lift frame: pair 2 reads
// LiftFrames + 4 and LiftFrames + 5.
constexpr int kLiftPairLoadLower = 0;
constexpr int kLiftPairLoadRaise = 1;
constexpr int kLiftPairUnloadLower = 2;
constexpr int kLiftPairUnloadRaise = 3;

bool IsAlive(const CGameObject* object)
{
    return object != nullptr && object->HasFlags(ObjectFlag::Initialised | ObjectFlag::Alive);
}

// The cast is unchecked, so callers must pass only what really is a map object.
CMapObject* AsMapObject(CGameObject* object) { return static_cast<CMapObject*>(object); }

// The unit's weight leaves its owner's limit group and type count.
void ReleaseUnitCounts(CGameObject* unit)
{
    // A unit that is not active or has no owner is skipped, and the type count is touched only
    // when the owner also has a player.
    if (auto* active = dynamic_cast<CActive*>(unit))
        if (CWorldPlayer* owner = active->GetOwner()) {
            owner->ReleaseUnitLimitCount(unit);
            if (owner->GetOwner() != nullptr)
                owner->GetOwner()->DecrementTypeCount(unit);
        }
}

} // namespace

CTransporter::CTransporter() { SetFlagBits(ObjectFlag::ReEquipped); }

// Inside a destructor the call binds to this class's own version, which then passes on to
// CAircraft.
CTransporter::~CTransporter() { DropObjectLinks(); }

void CTransporter::DropObjectLinks()
{
    ClearCarrySlots();
    Drop(pendingCommand);
    Drop(reserved);
    Drop(base);
    cargo.RemoveAll();
    CAircraft::DropObjectLinks();
}

// The heading has 256 steps, so one step turns by 2 pi / 256. A path of length speed flown per
// step is a chord of the circle, and chord = 2 r sin(pi / 256). Speed 10 gives 10 / 0.02454 =
// 407.4, cut to 407.
int CTransporter::TurnRadiusFor(int32_t speed)
{
    return int(double(speed) / (2.0 * std::sin(3.141592653589793 / 256.0)));
}

int CTransporter::InitFromTemplate(int32_t templateRef)
{
    // The base class goes first, since the speed is read from the template it sets up. The radius
    // is saved with the object, so Load reads it back and does not derive it again.
    const int result = CAircraft::InitFromTemplate(templateRef);
    if (result != 0)
        turnRadius = TurnRadiusFor(GetTemplateValue(TransporterValue::Speed));
    return result;
}

// --- saved form -----------------------------------------------------------------------------------

namespace {

// Coordinates go out as signed 16-bit words and ReadPoint casts them back to unsigned, so large
// values survive: 40000 is written as -25536 and read as 40000.
void WritePoint(CStream* stream, const SMapPosition& p)
{
    const int16_t words[3] = {int16_t(p.x), int16_t(p.y), int16_t(p.z)};
    for (int16_t w : words)
        WriteValue(*stream, w);
}

void ReadPoint(CStream* stream, SMapPosition* p)
{
    int16_t words[3] = {};
    for (int16_t& w : words)
        ReadValue(*stream, w);
    // The point is assigned even after a failed read, so the caller has to test the stream before
    // using it, as Load does after its last value.
    if (!stream->IsGood())
        stream->SetError(kStreamRefused);
    *p = SMapPosition{uint16_t(words[0]), uint16_t(words[1]), uint16_t(words[2])};
}

} // namespace

// The order of these writes is the saved format, and Load must read the same values in the same
// order. The carry slots are not written, and Load starts with them empty.
int CTransporter::Save(CStream* stream)
{
    if (!CAircraft::Save(stream))
        return 0;
    WriteValue(*stream, role);
    WriteValue(*stream, state);
    WriteValue(*stream, waitTicks);
    WriteValue(*stream, liftCounter);
    WriteValue(*stream, liftStep);
    WriteValue(*stream, subState);
    WriteObjectReference(stream, pendingCommand);
    SaveObjectList(*stream, cargo);
    WriteValue(*stream, load);
    WriteObjectReference(stream, reserved);
    WriteObjectReference(stream, base);
    WriteValue(*stream, dockReserved);
    WritePoint(stream, dockPoint);
    WritePoint(stream, exitPoint);
    WriteValue(*stream, dockHeading);
    WriteValue(*stream, exitHeading);
    WritePoint(stream, edgePoint);
    WriteValue(*stream, targetWorld);
    WriteValue(*stream, routePhase);
    WriteValue(*stream, worldHeading);
    WriteValue(*stream, turnRadius);
    WritePoint(stream, tangentPoint);
    WriteValue(*stream, turnSide);
    return stream->IsGood() ? 1 : 0;
}

int CTransporter::Load(CStream* stream)
{
    if (!CAircraft::Load(stream))
        return 0;
    // Links held from before are dropped first, so loading into an object already in use leaves no
    // old reference behind.
    ClearCarrySlots();
    Drop(pendingCommand);
    Drop(reserved);
    Drop(base);
    ReadValue(*stream, role);
    ReadValue(*stream, state);
    ReadValue(*stream, waitTicks);
    ReadValue(*stream, liftCounter);
    ReadValue(*stream, liftStep);
    ReadValue(*stream, subState);
    pendingCommand = ReadHeldObject<CCommand>(stream, this);
    // A bad cargo list ends the load at once, because the values after it could no longer be read
    // from the right place.
    if (!LoadObjectList(*stream, cargo)) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    ReadValue(*stream, load);
    reserved = ReadHeldObject<CGameObject>(stream, this);
    base = ReadHeldObject<CGameObject>(stream, this);
    ReadValue(*stream, dockReserved);
    ReadPoint(stream, &dockPoint);
    ReadPoint(stream, &exitPoint);
    ReadValue(*stream, dockHeading);
    ReadValue(*stream, exitHeading);
    ReadPoint(stream, &edgePoint);
    ReadValue(*stream, targetWorld);
    ReadValue(*stream, routePhase);
    ReadValue(*stream, worldHeading);
    ReadValue(*stream, turnRadius);
    ReadPoint(stream, &tangentPoint);
    ReadValue(*stream, turnSide);
    if (!stream->IsGood())
        return 0;
    // Values that pick the tick's branch or index the worlds must be in their ranges; a cargo
    // entry must be a game object the transporter can carry (not itself).
    bool cargoGood = true;
    // The cast also rejects objects of other classes, and one bad entry is enough to refuse the
    // whole transporter.
    for (int32_t i = 0; i < cargo.GetCount(); ++i)
        cargoGood = cargoGood && cargo[i] != nullptr && cargo[i] != this && dynamic_cast<CActive*>(cargo[i]) != nullptr;
    // For targetWorld, -1 is accepted besides the four world indices 0 to 3.
    if (state < kOffMap || state > kWaiting || subState < 0 || subState > 8 || role < kRoleOther ||
        role > kRoleAirport || targetWorld < -1 || targetWorld > 3 || turnRadius < 0 || !cargoGood) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    return 1;
}

// --- links and stages -----------------------------------------------------------------------------

void CTransporter::SetBase(CGameObject* building) { transporter_local::Hold(base, building); }

// The new command gains its reference before the old one loses its own, so setting the same
// command again cannot destroy it. Null just empties the slot.
void CTransporter::SetPendingCommand(CCommand* command)
{
    if (command != nullptr)
        command->AddRef();
    if (pendingCommand != nullptr)
        pendingCommand->Release();
    pendingCommand = command;
}

// Unlike DropObjectLinks, this leaves the cargo list as it is.
void CTransporter::ReleaseLinks(int stage)
{
    ClearCarrySlots();
    Drop(pendingCommand);
    Drop(reserved);
    Drop(base);
    CAircraft::ReleaseLinks(stage);
}

// The flag guards the whole method, so calling it repeatedly, or without a reservation, does
// nothing. It is cleared before the link is called, so a call coming back here returns at once.
void CTransporter::GiveUpLanding()
{
    if (dockReserved == 0)
        return;
    dockReserved = 0;
    CTransporterBaseLink& link = TransporterBaseLink::Get();
    if (base != nullptr) {
        // The base's entry is emptied only if it names this transporter; another one standing
        // there keeps its place.
        if (link.GetTransporter(base) == this)
            link.SetTransporter(base, nullptr);
        link.ClearLandingReservation(base);
    }
}

void CTransporter::OnStage(int stage)
{
    // The extra reference keeps the object in being until the base class is done, even if the
    // stage change drops the last other holder.
    AddRef();
    GiveUpLanding();
    CAircraft::OnStage(stage);
    Release();
}

// Lets go of everything whose owner belongs to the removed world: the reserved object, a pending
// command aimed there, the base and the carried units.
void CTransporter::OnWorldRemoved(CWorld* world)
{
    CAircraft::OnWorldRemoved(world);
    // Membership goes by the owner's world, so an object without an owner, or one that is not
    // active, never counts as being in it.
    auto inWorld = [world](CGameObject* object) {
        auto* active = dynamic_cast<CActive*>(object);
        CWorldPlayer* owner = active != nullptr ? active->GetOwner() : nullptr;
        return owner != nullptr && owner->GetWorld() == world;
    };
    if (reserved != nullptr && inWorld(reserved))
        Drop(reserved);
    if (pendingCommand != nullptr && pendingCommand->GetTarget() != nullptr && inWorld(pendingCommand->GetTarget()))
        Drop(pendingCommand);
    if (base != nullptr && inWorld(base)) {
        // This must come before the drop, since giving up the landing needs base to tell it that
        // the dock is free.
        GiveUpLanding();
        Drop(base);
    }
    // All carried units hear of the removal first, including those that stay aboard; the second
    // loop then takes out the ones that belonged to the world.
    for (int32_t i = 0; i < cargo.GetCount(); ++i)
        if (cargo[i] != nullptr)
            cargo[i]->OnWorldRemoved(world);
    // The index moves on only past a unit that stays. After RemoveAt the same index holds a unit
    // not yet looked at.
    for (int32_t i = 0; i < cargo.GetCount();) {
        CGameObject* unit = cargo[i];
        if (unit == nullptr || !inWorld(unit)) {
            ++i;
            continue;
        }
        // The unit pointer is borrowed from the list, so counts, size, flag and carry slots are
        // all dealt with before RemoveAt, which may give up its last reference.
        ReleaseUnitCounts(unit);
        load -= SizeOf(unit);
        unit->ClearFlagBits(ObjectFlag::Alive);
        for (CGameObject*& slot : carrySlots)
            if (slot == unit)
                Drop(slot);
        cargo.RemoveAt(i);
    }
}

void CTransporter::PickVariant()
{
    CAircraft::PickVariant();
    for (int32_t i = 0; i < cargo.GetCount(); ++i)
        if (cargo[i] != nullptr)
            cargo[i]->PickVariant();
}

// When killed is set, the units aboard are lost too and the dock is given back. Otherwise this
// method leaves cargo, load and reservation alone, so the transporter can be taken off the map
// with its units aboard.
void CTransporter::OnRemoved(int killed)
{
    AddRef();
    if (killed != 0) {
        if (CPlayer* player = OwningPlayer())
            player->OnTransporterLost(this, role);
        // This has to run while the list is still filled, because it walks the cargo to lower the
        // owner's counts.
        ReleaseCargoCounts();
        ClearCarrySlots();
        cargo.RemoveAll();
        load = 0;
        GiveUpLanding();
    }
    CAircraft::OnRemoved(killed);
    Release();
}

void CTransporter::GetEntryPoint(SMapPosition* out, int* heading)
{
    // The cast gives null for a missing base too, and then the transporter's own position and
    // heading are used.
    if (auto* building = dynamic_cast<CActive*>(base)) {
        building->GetEntryPoint(out, heading);
        return;
    }
    *out = GetPosition();
    *heading = GetHeading();
}

CPlayer* CTransporter::OwningPlayer()
{
    CWorldPlayer* owner = GetOwner();
    return owner != nullptr ? owner->GetOwner() : nullptr;
}

CTransporter* CTransporter::OtherTransporter()
{
    // A delivery transporter looks up the player's worldTransporter and one of any other role the
    // unitTransporter. The result is null without a player or when that slot is empty.
    CPlayer* player = OwningPlayer();
    if (player == nullptr)
        return nullptr;
    return dynamic_cast<CTransporter*>(role == kRoleDelivery ? player->worldTransporter : player->unitTransporter);
}

// --- cargo ----------------------------------------------------------------------------------------

int32_t CTransporter::SizeOf(CGameObject* unit)
{
    return unit != nullptr ? TransportSizeOf(unit->GetTemplateRef()) : 0;
}

int32_t CTransporter::GetCapacity() const { return GetTemplateValue(TransporterValue::Capacity); }

// Aboard now means there is room and the lift is not in use: subStates 2 to 4 of loading are
// refused. With capacity 10 and load 8, a unit of size 2 passes and one of size 3 (11 > 10) does
// not.
int CTransporter::CanTakeAboardNow(CGameObject* unit)
{
    if (unit == nullptr || load + SizeOf(unit) > GetCapacity())
        return 0;
    return (state == kLoading && (subState <= 1 || subState > 4)) || state == kWaiting ? 1 : 0;
}

// Tests the room only; unlike CanTakeAboardNow it ignores what the transporter is doing.
int CTransporter::CanCarry(CGameObject* unit) const
{
    return unit != nullptr && load + SizeOf(unit) <= GetCapacity() ? 1 : 0;
}

// Room is not tested here, that is the part of CanCarry. The transporter itself is refused, so its
// list never holds a reference to its owner through this method.
void CTransporter::AddCargo(CGameObject* unit)
{
    if (unit == nullptr || unit == this)
        return;
    cargo.Add(unit);
    load += SizeOf(unit);
}

// The owner's unit counts stay untouched, which suits units that live on elsewhere. For units that
// are lost, ReleaseCargoCounts must run first.
void CTransporter::ClearCargo()
{
    ClearCarrySlots();
    cargo.SetSize(0, -1, 1);
    load = 0;
}

// Changes neither the list nor load, so the caller has to empty both afterwards; a second run over
// the same list would lower the counts twice.
void CTransporter::ReleaseCargoCounts()
{
    for (int32_t i = 0; i < cargo.GetCount(); ++i) {
        CGameObject* unit = cargo[i];
        if (unit == nullptr)
            continue;
        ReleaseUnitCounts(unit);
        unit->ClearFlagBits(ObjectFlag::Alive);
    }
}

// The carry slots are emptied and hatch and lift set back to frame 0 before the owner changes; the
// cargo then follows to the same owner.
void CTransporter::SetOwnerWithCargo(CWorldPlayer* owner)
{
    ClearCarrySlots();
    SetCounterByte(kHatchCounter, 0);
    SetCounterByte(kLiftCounter, 0);
    SetOwner(owner);
    for (int32_t i = 0; i < cargo.GetCount(); ++i)
        if (cargo[i] != nullptr)
            cargo[i]->SetOwner(owner);
}

void CTransporter::UnloadUnit(CGameObject* unit)
{
    // Only units set down by the delivery transporter are passed on with the report flag set.
    const int report = role == kRoleDelivery ? 1 : 0;
    CTransporterBaseLink& link = TransporterBaseLink::Get();
    if (base != nullptr && link.IsLiveBase(base)) {
        link.ReceiveUnit(base, unit, report);
        return;
    }
    // The base was lost while unloading: the unit is set down here and does not survive it.
    AsMapObject(unit)->PutOnMap(GetPosition(), SDirection{uint8_t(GetHeading()), 0, 0}, report, 1);
    AsMapObject(unit)->HitNoSource(unit->GetPosition(), 0, kDestroyingHit, 0, 0);
}

// The role changes only once the building proves to be a live base, so a refusal (0) leaves the
// transporter as it was.
int CTransporter::AssignToBase(CGameObject* building, int dockAtOnce, int32_t newRole)
{
    if (!TransporterBaseLink::Get().IsLiveBase(building))
        return 0;
    role = newRole;
    return ArriveAtBase(building, dockAtOnce);
}

// --- carry slots and the lift ---------------------------------------------------------------------

void CTransporter::ClearCarrySlots()
{
    for (CGameObject*& slot : carrySlots)
        Drop(slot);
}

// The slot holds its own reference besides the cargo list's, so it must be cleared before the unit
// can really be let go.
void CTransporter::HangInCarrySlot(CGameObject* unit)
{
    const int slot = unit->GetTemplateValue(TemplateValue::MovementKind) == kSecondSlotCarryKind ? 1 : 0;
    transporter_local::Hold(carrySlots[slot], unit);
}

int32_t CTransporter::LiftFrame(int index) const { return GetTemplateValue(TransporterValue::LiftFrames + index); }

void CTransporter::StartLift(int pair)
{
    const int32_t from = LiftFrame(2 * pair);
    const int32_t to = LiftFrame(2 * pair + 1);
    // From frame 10 to frame 4 this gives step -1 and 6 steps. Equal frames give a count of 0, so
    // the first StepLift reports the lift as done.
    liftStep = from < to ? 1 : -1;
    liftCounter = std::abs(to - from);
    const IObjectMesh* mesh = GetMesh();
    // At least one frame is assumed, so without a mesh or animation only frame 0 passes the range
    // test.
    const int frames = std::max(mesh != nullptr ? mesh->GetAnimationLength(kLiftAnimation) : 0, 1);
    if (from >= 0 && from < frames)
        SetCounterByte(kLiftCounter, uint8_t(from));
}

// Moves the lift one frame and returns true once it has arrived; with a count of 6 that is the
// sixth call. The count falls even when the frame lies outside the animation, so a model without a
// lift cannot stall loading or unloading.
bool CTransporter::StepLift()
{
    if (liftCounter > 0) {
        --liftCounter;
        const IObjectMesh* mesh = GetMesh();
        const int frames = std::max(mesh != nullptr ? mesh->GetAnimationLength(kLiftAnimation) : 0, 1);
        const int next = GetCounterByte(kLiftCounter) + liftStep;
        if (next >= 0 && next < frames)
            SetCounterByte(kLiftCounter, uint8_t(next));
    }
    return liftCounter <= 0;
}

void CTransporter::TakeOverPendingCommand()
{
    if (pendingCommand == nullptr)
        return;
    // The slot is emptied before the command starts, and its reference passes to the local
    // pointer, which releases it afterwards.
    CCommand* command = pendingCommand;
    pendingCommand = nullptr;
    StartCommand(command);
    command->Release();
}

// --- the tick -------------------------------------------------------------------------------------

int CTransporter::Tick(uint32_t tickFlags)
{
    if (CActive::Tick(tickFlags) == 0)
        return 0;
    // A step may take the transporter off the map and drop its last other reference, yet state and
    // flags are still read below.
    AddRef();
    switch (state) {
    case kApproach:
    case kLeaving:
    case kHolding:
        // FlyRoute and RunStraight return the state to go on with, while the Tick methods below
        // set it themselves.
        state = FlyRoute();
        break;
    case kRunIn:
    case kRunOut:
        state = RunStraight();
        break;
    case kTurnToDock:
        TickTurn(dockHeading, kSettling);
        break;
    case kSettling:
        TickSettling();
        break;
    case kClosingHatch:
        TickClosingHatch();
        break;
    case kTurnToExit:
        // Passing its own state as the next one tells TickTurn that this is the turn before
        // departure.
        TickTurn(exitHeading, kTurnToExit);
        break;
    case kLoading:
        TickLoading();
        break;
    case kUnloading:
        TickUnloading();
        break;
    case kWaiting:
        TickWaiting();
        break;
    default:
        break;
    }
    const int alive = state != kOffMap && HasFlags(ObjectFlag::Initialised) ? 1 : 0;
    Release();
    return alive;
}

// Turns by 2 heading steps per tick and snaps to the target when less than 3 remain. The signed
// byte difference picks the shorter way across 0: from 250 to 4 it is 10, so the heading runs 252,
// 254, 0, 2, 4.
void CTransporter::TickTurn(int target, int nextState)
{
    SpinRotor(1);
    SDirection direction = GetDirection();
    const int diff = int8_t(uint8_t(target - direction.heading));
    if (std::abs(diff) < 3)
        direction.heading = uint8_t(target);
    else
        direction.heading = uint8_t(direction.heading + (diff > 0 ? 2 : -2));
    SetPosition(GetPosition(), direction, 3);
    if (direction.heading != uint8_t(target))
        return;
    if (nextState != kTurnToExit) {
        state = nextState;
        return;
    }
    // Turned to the exit: the base is free of this transporter and the departure begins.
    CTransporterBaseLink& link = TransporterBaseLink::Get();
    if (base != nullptr && link.GetTransporter(base) == this)
        link.SetTransporter(base, nullptr);
    PrepareDeparture();
    state = kRunOut;
}

void CTransporter::TickSettling()
{
    if ((GetRotorFlags() & kHatchFlag) != 0) {
        const IObjectMesh* mesh = GetMesh();
        const int frames = mesh != nullptr ? mesh->GetAnimationLength(kHatchAnimation) : 0;
        // The hatch stops on its last frame: with 5 frames the counter climbs to 4, and the next
        // tick falls through to the landing. Without a mesh the length is 0 and the landing
        // follows at once.
        if (GetCounterByte(kHatchCounter) + 1 < frames) {
            SetCounterByte(kHatchCounter, uint8_t(GetCounterByte(kHatchCounter) + 1));
            return;
        }
    }
    CTransporterBaseLink& link = TransporterBaseLink::Get();
    // If the base was lost meanwhile, the transporter closes up and leaves without reporting a
    // landing.
    if (base == nullptr || !link.IsLiveBase(base)) {
        state = kClosingHatch;
        return;
    }
    link.SetTransporter(base, this);
    const SMapPosition at = GetPosition();
    NotifyOwner(kNoticeLanded, &at, 0);
    // A delivery transporter starts unloading by itself, or leaves again if empty. The other roles
    // begin with loading even when they bring units, and unload only on command.
    if (role == kRoleDelivery) {
        if (cargo.GetCount() > 0) {
            state = kUnloading;
            subState = 5;
        } else {
            state = kClosingHatch;
        }
        return;
    }
    subState = 1;
    state = kLoading;
    Offers();
}

// Runs the hatch backwards one frame per tick; the tick that finds it at 0 starts the turn to the
// exit.
void CTransporter::TickClosingHatch()
{
    if ((GetRotorFlags() & kHatchFlag) != 0 && GetCounterByte(kHatchCounter) > 0) {
        SetCounterByte(kHatchCounter, uint8_t(GetCounterByte(kHatchCounter) - 1));
        return;
    }
    state = kTurnToExit;
}

// Goes round by subState: 1 waits for a unit, 2 lowers the lift, 3 takes the unit, 4 raises it.
// SubState 0 has no case, so a full transporter rests there until a command moves it on.
void CTransporter::TickLoading()
{
    SpinRotor(0);
    CTransporterBaseLink& link = TransporterBaseLink::Get();
    switch (subState) {
    case 1:
        // The base must still name this transporter, so it never draws units waiting for another
        // one.
        if (base != nullptr && link.GetTransporter(base) == this && link.HasUnitForTransporter(base)) {
            StartLift(kLiftPairLoadLower);
            subState = 2;
        }
        break;
    case 2:
        if (StepLift())
            subState = 3;
        break;
    case 3: {
        // The base is asked again because the unit may have gone while the lift came down; the
        // lift then rises empty.
        CGameObject* unit = base != nullptr && link.HasUnitForTransporter(base) ? link.HandUnitToTransporter(base) : nullptr;
        if (unit != nullptr) {
            // A unit that is dead, not placed or the transporter itself is not taken, but the
            // reference handed over with it is still released below.
            if (IsAlive(unit) && unit->HasFlags(ObjectFlag::Placed) && unit != this) {
                cargo.Add(unit);
                load += SizeOf(unit);
                if (auto* active = dynamic_cast<CActive*>(unit); active != nullptr && active->GetPlatoon() != nullptr)
                    ActiveServices::Get().RemovePlatoonMember(active->GetPlatoon(), active, 1, 0, 0);
                unit->OnStage(2);
                ClearCarrySlots();
                SDirection direction = unit->GetDirection();
                // The heading becomes relative to the transporter carrying the unit: unit 70 and
                // transporter 200 give 126, and 126 + 200 wraps back to 70.
                direction.heading = uint8_t(direction.heading - GetHeading());
                unit->SetPosition(unit->GetPosition(), direction, 0);
                HangInCarrySlot(unit);
            }
            unit->Release();
        }
        StartLift(kLiftPairLoadRaise);
        subState = 4;
        break;
    }
    case 4:
        if (!StepLift())
            break;
        SetCounterByte(kLiftCounter, 0);
        // With the lift up the unit is no longer shown hanging; dropping the slot does not lose
        // it, since the cargo list still holds it.
        for (CGameObject*& slot : carrySlots)
            if (slot != nullptr) {
                AsMapObject(slot)->SetOverlayLevel(0);
                Drop(slot);
            }
        // The first unit aboard is what makes BuildCommandList add the unload commands, so the
        // offers are renewed at that point only.
        if (cargo.GetCount() == 1)
            Offers();
        subState = load < GetCapacity() ? 1 : 0;
        // This comes after subState is set, because the command may change state and subState
        // itself and must have the last word.
        TakeOverPendingCommand();
        break;
    default:
        break;
    }
}

// Goes round by subState: 5 waits for a free dock, 6 lowers the lift, 7 hands the unit over, 8
// raises the lift. Units leave from the end of the list, so the last one loaded comes out first.
void CTransporter::TickUnloading()
{
    SpinRotor(0);
    CTransporterBaseLink& link = TransporterBaseLink::Get();
    switch (subState) {
    case 5:
        if (base != nullptr && link.IsLiveBase(base) && link.IsDockFree(base)) {
            StartLift(kLiftPairUnloadLower);
            subState = 6;
            ClearCarrySlots();
            if (cargo.GetCount() > 0) {
                // The unit stays in the list while it hangs here; subState 7 takes the same last
                // entry, so nothing may be added to the cargo in between.
                CGameObject* unit = cargo[cargo.GetCount() - 1];
                const IObjectMesh* mesh = GetMesh();
                SDirection direction = unit->GetDirection();
                direction.heading = uint8_t(mesh != nullptr ? mesh->GetSlotTurn(kUnloadHeadingSlot) : 0);
                unit->SetPosition(unit->GetPosition(), direction, 0);
                HangInCarrySlot(unit);
            }
        } else if (base == nullptr || !link.IsLiveBase(base)) {
            // Without a base the lift still sets the units down (and they do not survive it).
            StartLift(kLiftPairUnloadLower);
            subState = 6;
        }
        break;
    case 6:
        if (StepLift())
            subState = 7;
        break;
    case 7:
        if (cargo.GetCount() > 0) {
            // The local reference keeps the unit in being after the list and the carry slot let go
            // of it, until UnloadUnit is done.
            TRefPtr<CGameObject> unit(cargo[cargo.GetCount() - 1]);
            load -= SizeOf(unit.Get());
            cargo.RemoveAt(cargo.GetCount() - 1);
            ClearCarrySlots();
            UnloadUnit(unit.Get());
        }
        ClearCarrySlots();
        StartLift(kLiftPairUnloadRaise);
        subState = 8;
        break;
    case 8:
        if (!StepLift())
            break;
        SetCounterByte(kLiftCounter, 0);
        if (cargo.GetCount() == 0) {
            // subState stays at 8, which does no harm while waiting: ExecuteCommand and
            // CanTakeAboardNow both look at state first.
            state = kWaiting;
            waitTicks = role == kRoleDelivery ? kWaitDelivery : kWaitOther;
        } else {
            subState = 5;
        }
        TakeOverPendingCommand();
        break;
    default:
        break;
    }
}

// After the wait a delivery transporter leaves, while the other roles go back to loading and offer
// their commands anew.
void CTransporter::TickWaiting()
{
    SpinRotor(0);
    if (waitTicks-- > 0)
        return;
    if (role == kRoleDelivery) {
        state = kClosingHatch;
        return;
    }
    subState = 1;
    state = kLoading;
    Offers();
}

// --- commands -------------------------------------------------------------------------------------

int CTransporter::ExecuteCommand(CCommand* command)
{
    if (command == nullptr || command->GetNumber() < kUnload || command->GetNumber() > kMoveToBase2)
        return 0;
    // A command during a lift movement would leave a unit hanging halfway, so it is kept until the
    // lift is up. There is one slot, so a later command replaces an earlier one.
    const bool liftWorks = (state == kLoading && subState >= 2 && subState <= 4) ||
                           (state == kUnloading && subState >= 6 && subState <= 8);
    if (liftWorks)
        SetPendingCommand(command);
    else
        StartCommand(command);
    // The result says that the number belongs to the transporter, not that the command had an
    // effect; StartCommand may still ignore it.
    return 1;
}

// The index is range-checked before it is used to look up worlds. A target also needs the player
// to have an airport there, and the world the transporter is in is ruled out.
bool CTransporter::IsWorldTarget(int worldIndex)
{
    CPlayer* player = OwningPlayer();
    if (player == nullptr || worldIndex < 0 || worldIndex > 3 || GetWorldSlot(worldIndex) == nullptr)
        return false;
    CWorldPlayer* there = player->GetWorldPlayer(worldIndex);
    return there != nullptr && HasWorldPlayerWithTech(*player, worldIndex) != 0 &&
           there->activeTransportAirport != nullptr && there != GetOwner();
}

void CTransporter::StartCommand(CCommand* command)
{
    if (command == nullptr || role == kRoleDelivery)
        return;
    int number = command->GetNumber();
    if (number == kUnloadTargeted) {
        // The targeted form counts only when aimed at this transporter and is then treated as a
        // plain unload.
        if (command->GetTarget() != this)
            return;
        number = kUnload;
    }
    if (number == kUnload) {
        // Unloading starts only from the loading state and with units aboard; in other states the
        // command is dropped without effect.
        if (state == kLoading && cargo.GetCount() > 0) {
            state = kUnloading;
            subState = 5;
            Offers();
        }
        return;
    }
    const int worldIndex = command->m_bytes[0];
    // The target is tested again here, since the world may have stopped qualifying after the
    // command was offered. Closing the hatch then leads through the turn to the departure.
    if ((state == kLoading || state == kUnloading || state == kWaiting) && IsWorldTarget(worldIndex)) {
        targetWorld = worldIndex;
        state = kClosingHatch;
        Offers();
    }
}

bool CTransporter::MakeWorldCommand(CCommandListEntry* out, int worldIndex)
{
    CPlayer* player = OwningPlayer();
    if (!IsWorldTarget(worldIndex) || player == nullptr)
        return false;
    CWorldPlayer* there = player->GetWorldPlayer(worldIndex);
    int command = kMoveToMission;
    const char* caption = "translateCommandMoveToMission";
    if (there->worldRole == 2) {
        command = kMoveToMainBase;
        caption = "translateCommandMoveToBase";
    } else if (there->worldRole == 1) {
        // Bases are numbered by the worlds of role 1 below this one. If worlds 0 and 2 have role
        // 1, world 0 counts none before it and gets kMoveToBase1, and world 2 counts one and gets
        // kMoveToBase2.
        int before = 0;
        for (int i = 0; i < worldIndex; ++i)
            if (CWorldPlayer* other = player->GetWorldPlayer(i); other != nullptr && other->worldRole == 1)
                ++before;
        command = before == 0 ? kMoveToBase1 : kMoveToBase2;
        caption = before == 0 ? "translateCommandMoveToBase1"
                  : before == 1 ? "translateCommandMoveToBase2"
                                : "translateCommandMoveToBase3";
    }
    CCommandListEntry entry;
    entry.command = command;
    entry.stateB = 1;
    entry.value = worldIndex;
    entry.optionFlags = GetBuildingCommandPosition(uint32_t(command));
    entry.valueData = kWorldPicture;
    entry.titleData = -1;
    TranslateKey(entry.caption, caption);
    // The world's name goes into the description through the program's own placeholders: a
    // translation never acts as a format of its own.
    const CWorld* world = GetWorldSlot(worldIndex);
    const std::u16string name = world != nullptr ? world->terrainNameWide : std::u16string();
    TranslateWithText(entry.valueHint, "translateCommandMoveToBase_sDescription", name.c_str());
    *out = entry;
    return true;
}

void CTransporter::FillPointerTable(int32_t table[kPointerEntries])
{
    constexpr int kOwnTransporterEntry = 47;
    constexpr int32_t kLoadPointer = 32;
    // The base class fills the whole table first, so the entry set after it is the one that stays.
    CAircraft::FillPointerTable(table);
    table[kOwnTransporterEntry] = kLoadPointer;
}

void CTransporter::BuildCommandList(CCommandList& list)
{
    // The range test relies on the order of the state values: commands are offered only from
    // kLoading up to kWaiting.
    if (role == kRoleDelivery || state < kLoading || state > kWaiting)
        return;
    if (cargo.GetCount() > 0)
        for (int command : {kUnload, kUnloadTargeted}) {
            // Both forms share texts and picture; only stateA tells the targeted one from the
            // plain one.
            CCommandListEntry entry;
            entry.command = command;
            entry.stateB = 1;
            entry.stateA = command == kUnloadTargeted ? 1 : 0;
            entry.value = 0;
            entry.optionFlags = GetBuildingCommandPosition(uint32_t(command));
            entry.valueData = kUnloadPicture;
            entry.titleData = -1;
            TranslateKey(entry.caption, "translateCommandUnloadTransporter");
            TranslateKey(entry.valueHint, "translateCommandUnloadTransporterDescription");
            list.Update(entry);
        }
    for (int worldIndex = 0; worldIndex < 4; ++worldIndex) {
        CCommandListEntry entry;
        // Worlds that are no valid target fill no entry and add nothing to the list.
        if (MakeWorldCommand(&entry, worldIndex))
            list.Update(entry);
    }
}

// Builds the list afresh, so a command is available under the same conditions that put it on
// offer.
int CTransporter::IsCommandAvailable(int command)
{
    CCommandList list;
    BuildCommandList(list);
    return list.Find(command) >= 0 ? 1 : 0;
}

void CTransporter::GetStatusText(CRefWString* status, CRefWString* counts)
{
    *status = CRefWString();
    *counts = CRefWString();
    // For a delivery transporter both texts stay empty, as they were cleared above.
    if (role == kRoleDelivery)
        return;
    if (state == kLoading || state == kWaiting)
        TranslateKey(*status, "translateTransporterWaiting");
    else if (state == kUnloading)
        TranslateKey(*status, "translateTransporterUnloading");
    // The three numbers are units, load and capacity, so three units of total size 5 in a
    // transporter of capacity 10 give 3, 5 and 10.
    FormatTranslatedText(*counts, "translateTransporterCountUnits",
                         {SFormatArg(int(cargo.GetCount())), SFormatArg(int(load)), SFormatArg(int(GetCapacity()))});
}

namespace {
// The object is built during static initialisation, so the class is registered without any call
// from elsewhere.
TClassRegistration<CTransporter> s_transporterRegistration;
} // namespace
