/*
 * Sets up, saves, loads and takes down a building, an active object whose behaviour follows the
 * kind in its template. InitFromTemplate stores the kind in m_data, picks the tick handler for it
 * and sets the kind's starting values; AfterCreate then fills the mount slots. Save and Load walk
 * one field list, TransferFields, so both directions keep the same order, and loading picks the
 * handler anew because it is not part of the saved form. The objects a building points to are
 * counted references, which the destructor, DropObjectLinks and ReleaseLinks let go. Other methods
 * answer for slot points and heights and keep the sight masks of the slot effects in step with the
 * building's own.
 */
#include "buildings/building.h"

#include <algorithm>
#include <cstdlib>

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/active/active_services.h"
#include "objects/parameters/record_names.h"
#include "objects/sight/sight_local.h"
#include "objects/system/class_registry.h"
#include "players/player.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"

TORVANE_DEFINE_POOL(CBuilding, false)

namespace {

TClassRegistration<CBuilding> s_buildingRegistration;

// The saved form, one walk for both directions: values as they lie in memory (little-endian),
// object references through the object stream, containers in their own forms.
struct SFieldWriter {
    CStream* stream;

    template <class T>
    void Value(T& value)
    {
        WriteValue(*stream, value);
    }
    void Position(SMapPosition& p)
    {
        Value(p.x);
        Value(p.y);
        Value(p.z);
    }
    template <class T>
    void Reference(T*& object)
    {
        WriteObjectReference(stream, object);
    }
    void RecordRef(int32_t& ref) { WriteRecordRef(stream, ref); }
    void Positions(CPositionArray& array) { SavePositionArray(*stream, array); }
    void References(CObjectRefArray& array) { SaveRefArray(*stream, array); }
    void Optional(std::unique_ptr<CObjectRefArray>& slot) { SaveOptionalRefArray(*stream, slot); }
    template <class List>
    void Entries(List& list)
    {
        list.Save(*stream);
    }
};

// Has the same member names as SFieldWriter, which is what lets TransferFields compile for either;
// an operation added to one is needed in the other. The holder is the building being loaded and is
// passed on wherever object references are read.
struct SFieldReader {
    CStream* stream;
    const CRefPersistent* holder;

    template <class T>
    void Value(T& value)
    {
        ReadValue(*stream, value);
    }
    void Position(SMapPosition& p)
    {
        Value(p.x);
        Value(p.y);
        Value(p.z);
    }
    // The reference held so far goes first; an object of another class than the field holds
    // marks the stream damaged.
    template <class T>
    void Reference(T*& object)
    {
        T* old = object;
        object = nullptr;
        if (old != nullptr)
            old->Release();
        object = ReadHeldObject<T>(stream, holder);
    }
    void RecordRef(int32_t& ref) { ref = ReadRecordRef(stream); }
    // A container that fails to read itself leaves the stream refused; reading goes on (and
    // finds the stream no longer good).
    void Positions(CPositionArray& array) { Check(LoadPositionArray(*stream, array)); }
    void References(CObjectRefArray& array) { Check(LoadRefArray(*stream, array, holder)); }
    void Optional(std::unique_ptr<CObjectRefArray>& slot) { Check(LoadOptionalRefArray(*stream, slot, holder)); }
    template <class List>
    void Entries(List& list)
    {
        Check(list.Load(*stream, holder));
    }
    void Check(int result)
    {
        if (!result)
            stream->SetError(kStreamRefused);
    }
};

// The slot is emptied before the release, because the release may destroy the object and run code
// that comes back to this building, which then finds null and not a dying object. An empty slot is
// left alone, so dropping the same member twice does no harm.
template <class T>
void Drop(T*& slot)
{
    T* old = slot;
    slot = nullptr;
    if (old != nullptr)
        old->Release();
}

// Frame count of an animation of a mesh (A 1, B 2, C 3); a count of 0 counts as 1.
int AnimationFrames(const IObjectMesh* mesh, int animation)
{
    // A missing mesh counts as one frame too, so callers can do frame arithmetic without a case
    // for zero.
    const int frames = mesh != nullptr ? mesh->GetAnimationLength(animation) : 0;
    return frames > 0 ? frames : 1;
}

constexpr int kAnimationB = 2;
// The counter byte of animation B (the counters hold animations A, B and C).
constexpr int kAnimationBCounter = 1;
constexpr int32_t kComputerPlayer = 2;
constexpr int32_t kCarriedTargetCategory = 8;
constexpr int32_t kSupplyCenterTimer = 40;
constexpr uint32_t kStorageScale = 16384;
constexpr uint32_t kStartRate = 10;

// The longer side plus half the shorter, which needs no square root: (300, -400) gives 400 + 150 =
// 550 where the true distance is 500. The result is at most about 12 percent too long, good enough
// for comparing slot points.
int OctagonalDistance(int dx, int dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

} // namespace

CBuilding::CBuilding() = default;

// Out of line: the program reaches the class through the buildings' services, which call this, so
// the class and its registration are linked in with them.
CBuilding* CBuilding::From(CGameObject* object)
{
    return object != nullptr && IsKind(object->GetClassId(), kClassId) ? static_cast<CBuilding*>(object) : nullptr;
}

// Lets go of whatever is still held when the building dies; slots that ReleaseLinks or
// DropObjectLinks has already emptied are passed over. A new member that holds an object needs a
// line here and in both of those methods.
CBuilding::~CBuilding()
{
    Drop(m_partObject);
    Drop(m_carrierObject);
    m_servedPairs.RemoveAll();
    m_waitingRequests.RemoveAll();
    m_supplyRequests.RemoveAll();
    Drop(m_partner);
    Drop(m_linkedBuilding);
    Drop(m_missile);
    Drop(m_dockedUnit);
    m_networkProducers.reset();
    m_networkConsumers.reset();
    m_extensions.RemoveAll();
    Drop(m_parent);
    m_orderedExtensionTiles.RemoveAll();
    Drop(m_pendingExtension);
    Drop(m_slotEffects[1]);
    Drop(m_slotEffects[0]);
    Drop(m_supplier);
}

// Drops the building's own links first and the base class's last, the other way round from
// ReleaseLinks. It takes no reference on the building itself, so the caller must keep the building
// alive through the call.
void CBuilding::DropObjectLinks()
{
    Drop(m_supplier);
    Drop(m_parent);
    m_extensions.RemoveAll();
    m_networkProducers.reset();
    m_networkConsumers.reset();
    Drop(m_dockedUnit);
    Drop(m_linkedBuilding);
    Drop(m_slotEffects[0]);
    Drop(m_slotEffects[1]);
    Drop(m_pendingExtension);
    Drop(m_missile);
    Drop(m_partner);
    m_supplyRequests.RemoveAll();
    m_waitingRequests.RemoveAll();
    m_servedPairs.RemoveAll();
    Drop(m_carrierObject);
    Drop(m_partObject);
    CActive::DropObjectLinks();
}

void CBuilding::ReleaseLinks(int stage)
{
    CActive::ReleaseLinks(stage);
    // Whatever the stage, the building keeps no other object: dropping everything here breaks
    // the cycles between partners, parents and their extensions.
    AddRef();
    Drop(m_supplier);
    Drop(m_parent);
    m_extensions.RemoveAll();
    m_networkProducers.reset();
    m_networkConsumers.reset();
    Drop(m_dockedUnit);
    Drop(m_linkedBuilding);
    Drop(m_slotEffects[0]);
    Drop(m_slotEffects[1]);
    Drop(m_pendingExtension);
    Drop(m_missile);
    Drop(m_partner);
    m_supplyRequests.RemoveAll();
    m_waitingRequests.RemoveAll();
    m_servedPairs.RemoveAll();
    Drop(m_carrierObject);
    Drop(m_partObject);
    // Gives back the reference taken before the drops. One of the dropped objects may have held
    // the last other reference to this building, which could then have been destroyed halfway down
    // the list. No member may be touched after this call.
    Release();
}

// --- set-up ---------------------------------------------------------------------------------------

int CBuilding::InitFromTemplate(int32_t templateRef)
{
    if (!CActive::InitFromTemplate(templateRef))
        return 0;
    // The kind has to be stored before the two calls below, since both switch on it. Idle is set
    // before SetUpKind so that kinds with another starting state can replace it.
    m_data.kind = GetTemplateValue(BuildingValue::Kind);
    m_data.state = BuildingState::Idle;
    SelectTickHandler();
    SetUpKind();
    return 1;
}

// Silo, bombing control, gate and kind 8 replace the Idle state set by InitFromTemplate; the other
// kinds listed only set their own counters and amounts. A kind without a case keeps everything as
// it was.
void CBuilding::SetUpKind()
{
    SBuildingData& d = m_data;
    switch (d.kind) {
    case eBuildingPowerPlant:
    case eBuildingGenerator:
        d.output = GetTemplateValue(BuildingValue::PowerOutput);
        break;
    case eBuildingAccumulator: {
        // Size 3 gives a capacity of 3 * 16384 = 49152 and a starting charge of 3 * 4096 = 12288,
        // a quarter of it. The products are unsigned 32-bit values, so a size of 262144 would
        // already wrap the capacity to 0.
        const uint32_t size = uint32_t(GetTemplateValue(BuildingValue::StorageSize));
        d.storageCapacity = size * kStorageScale;
        d.storageRate = kStartRate;
        d.timer = 0;
        d.storageCharge = size * (kStorageScale / 4);
        // The charge shows as a quarter of the way through animation B.
        const int frames = AnimationFrames(GetMesh(), kAnimationB);
        // A quarter of the way to the last frame, rounded down: 41 frames give (1025 - 25) / 100 =
        // 10, and a single frame gives 0.
        const int frame = (frames * 25 - 25) / 100;
        if (frame < frames)
            SetCounterByte(kAnimationBCounter, uint8_t(frame));
        break;
    }
    case eBuildingSupplyCenter:
        d.timer = kSupplyCenterTimer;
        break;
    case eBuildingMine:
        d.delivering = 0;
        d.batchesPending = 0;
        d.batchCountdown = 0;
        break;
    case eBuildingKind8:
        d.state = BuildingState::Kind8Start;
        break;
    case eBuildingSilo:
        d.state = BuildingState::SiloEmpty;
        d.missileTemplate = GetTemplateValue(BuildingValue::MissileTemplate);
        break;
    case eBuildingBombingControl:
        d.timer = 0;
        d.state = BuildingState::BombingCharging;
        break;
    case eBuildingRecycler:
        d.timer = 0;
        break;
    case eBuildingAirport:
        d.carrierFlag = 0;
        d.dockJob = 0;
        break;
    case eBuildingGate:
        d.timer = 0;
        d.gateMode = 0;
        d.state = BuildingState::GateOpen;
        break;
    default:
        break;
    }
}

// Chooses the tick once from m_data.kind instead of on each tick, so a changed kind takes effect
// only when this is called again. Kinds without a tick of their own get null, which the code that
// runs the handler has to allow for.
void CBuilding::SelectTickHandler()
{
    switch (m_data.kind) {
    case eBuildingAccumulator:
        m_tickHandler = [](CBuilding& b) { b.AccumulatorTick(); };
        break;
    case eBuildingSupplyCenter:
        m_tickHandler = [](CBuilding& b) { b.SupplyCenterTick(); };
        break;
    case eBuildingMine:
        m_tickHandler = [](CBuilding& b) { b.MineTick(); };
        break;
    case eBuildingSilo:
        m_tickHandler = [](CBuilding& b) { b.SiloTick(); };
        break;
    case eBuildingBombingControl:
        m_tickHandler = [](CBuilding& b) { b.BombingControlTick(); };
        break;
    case eBuildingCopula:
        m_tickHandler = [](CBuilding& b) { b.CopulaTick(); };
        break;
    case eBuildingRecycler:
        m_tickHandler = [](CBuilding& b) { b.RecyclerTick(); };
        break;
    case eBuildingGate:
        m_tickHandler = [](CBuilding& b) { b.GateTick(); };
        break;
    case eBuildingCarried:
        m_tickHandler = [](CBuilding& b) { b.CarriedTick(); };
        break;
    default:
        m_tickHandler = nullptr;
        break;
    }
}

void CBuilding::AfterCreate(int32_t value)
{
    CActive::AfterCreate(value);
    // Equipment is mounted before the question about fire-at-will weapons, which would otherwise
    // be asked of empty mount slots. A computer player's building then starts in fire mode 1; that
    // of another player, or of nobody, starts in mode 0.
    MountEquipment();
    if (HasFireAtWillWeapon()) {
        CWorldPlayer* owner = GetOwner();
        const CPlayer* player = owner != nullptr ? owner->GetOwner() : nullptr;
        SetFireMode(player != nullptr && player->playerType == kComputerPlayer ? 1 : 0);
    }
}

void CBuilding::MountEquipment()
{
    CWorldPlayer* owner = GetOwner();
    const CPlayer* player = owner != nullptr ? owner->GetOwner() : nullptr;
    for (int i = 0; i < kMountSlots; ++i) {
        // The equipment values of neighbouring slots lie two apart: slot 0 reads Equipment0, slot
        // 1 reads Equipment0 + 2. A value of -1 leaves the slot empty.
        int32_t ref = GetTemplateValue(BuildingValue::Equipment0 + 2 * i);
        if (ref == -1)
            continue;
        if (player != nullptr && player->tech) {
            // The player's tech may name another template to mount in place of this one; -1 means
            // it has none, and the reference from the building's template stays. The same
            // reference is used when there is no owner or no tech.
            const int32_t best = player->tech->FindBuildingTypeOfKind(ref);
            if (best != -1)
                ref = best;
        }
        CGameObject* object = ObjectServices::World().CreateObjectFromTemplate(ref, nullptr, 0);
        if (object == nullptr)
            continue; // the other slots are still filled
        MountObject(object, i, 0);
        object->AfterCreate(-1);
        object->Release(); // the mount slot keeps its own reference
    }
}

// --- small operations -----------------------------------------------------------------------------

int32_t CBuilding::GetTargetCategory() const
{
    return IsInTransit() ? kCarriedTargetCategory : GetTemplateValue(BuildingValue::TargetCategory);
}

namespace {

// The position plus the offset of a mesh slot at the heading; the position alone without the slot.
SMapPosition SlotPoint(const CGameObject& object, int slot)
{
    SMapPosition p = object.GetPosition();
    SMapOffset offset;
    if (object.GetMesh() != nullptr &&
        object.GetMesh()->GetSlotPositionAt(slot, object.GetDirection().heading, &offset)) {
        // Coordinates have 16 bits, so the sum wraps: x 100 with an offset of -156 becomes 65480,
        // not -56.
        p.x = uint16_t(p.x + offset.x);
        p.y = uint16_t(p.y + offset.y);
        p.z = uint16_t(p.z + offset.z);
    }
    return p;
}

// Tries the four slots from firstSlot on and returns which was nearest as 0 to 3, counted from
// firstSlot. The first slot is taken without comparison, so out is filled in whatever the
// distances, and on a tie the lower slot wins. Without a mesh all four fall on the object's
// position and the answer is 0. The distance pointer may be null, out may not.
int NearestSlotPoint(const CGameObject& object, int firstSlot, const SMapPosition& point, SMapPosition* out,
                     int* distance)
{
    int best = 0;
    int bestDistance = 0;
    for (int i = 0; i < 4; ++i) {
        const SMapPosition p = SlotPoint(object, firstSlot + i);
        const int d = OctagonalDistance(int(p.x) - int(point.x), int(p.y) - int(point.y));
        if (i == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            *out = p;
        }
    }
    if (distance != nullptr)
        *distance = bestDistance;
    return best;
}

} // namespace

void CBuilding::GetApproachPoint(int i, SMapPosition* out)
{
    *out = IsInTransit() ? m_position : SlotPoint(*this, BuildingSlot::Approach0 + (i & 3));
}

// The index wraps as for approach points, so 5 means slot 1, but there is no special case for a
// building in transit: the slots are used then too.
void CBuilding::GetDeparturePoint(int i, SMapPosition* out)
{
    *out = SlotPoint(*this, BuildingSlot::Departure0 + (i & 3));
}

int CBuilding::NearestApproachPoint(const SMapPosition& point, SMapPosition* out, int* distance)
{
    // In transit all four approach points are the building's own position, so there is nothing to
    // compare and index 0 stands for them all.
    if (IsInTransit()) {
        *out = m_position;
        if (distance != nullptr)
            *distance = OctagonalDistance(int(m_position.x) - int(point.x), int(m_position.y) - int(point.y));
        return 0;
    }
    return NearestSlotPoint(*this, BuildingSlot::Approach0, point, out, distance);
}

int CBuilding::NearestDeparturePoint(const SMapPosition& point, SMapPosition* out, int* distance)
{
    return NearestSlotPoint(*this, BuildingSlot::Departure0, point, out, distance);
}

SMapPosition* CBuilding::GetTopPosition(SMapPosition* out)
{
    if (IsInTransit()) {
        *out = m_position;
        out->z = uint16_t(out->z + (GetMesh() != nullptr ? GetMesh()->GetTileHeight(0) : 0));
    } else {
        *out = m_data.topPoint;
    }
    return out;
}

// The height of the mesh's first tile is added in both cases. With a tile height of 200, a
// building in transit at z 1000 gives 1200, the same as GetTopPosition; a standing one with a top
// point at 1500 gives 1700, while GetTopPosition gives 1500.
int CBuilding::GetTopHeight()
{
    const int first = GetMesh() != nullptr ? GetMesh()->GetTileHeight(0) : 0;
    return (IsInTransit() ? int(m_position.z) : int(m_data.topPoint.z)) + first;
}

bool CBuilding::SpawnRemains(int damage, uint32_t hitFlags)
{
    if (IsInTransit())
        return false;
    return CActive::SpawnRemains(damage, hitFlags);
}

// Applies to airports only, where the low half of the template reference tells the parts apart:
// 0x50001 would be a second part, 0x50000 would not.
bool CBuilding::IsSecondPart() const
{
    const int32_t ref = GetTemplateRef();
    return GetTemplateKind() == eBuildingAirport && ref != -1 && (ref & 0xFFFF) == 1;
}

// Works in map units and rounds to the nearest tile by adding half a tile: tile 10 with an offset
// of 200 gives (2560 + 200 + 128) >> 8 = 11, with an offset of 100 it gives 10. The heading is
// rounded to a quarter turn after the slot's own turn is added; 224 rounds up to 256 and comes out
// as 0.
void CBuilding::GetHookPosition(int tileX, int tileY, int heading, int* outX, int* outY, int* outHeading)
{
    const IObjectMesh* mesh = GetMesh();
    SMapOffset offset{0, 0, 0};
    int turn = 0;
    // An x offset of -32768 marks a slot without a position. It is treated like a missing mesh or
    // slot: no offset and no turn, so the hook falls on the given tile.
    if (mesh != nullptr && mesh->GetSlotPositionAt(BuildingSlot::Hook, heading & 0xFF, &offset) && offset.x != -32768)
        turn = mesh->GetSlotTurn(BuildingSlot::Hook);
    else
        offset = SMapOffset{0, 0, 0};
    *outX = (tileX * 256 + offset.x + 128) >> 8;
    *outY = (tileY * 256 + offset.y + 128) >> 8;
    // Rounded to a quarter: down while the low six bits stay below 32.
    const int turned = (heading + turn) & 0xFF;
    *outHeading = ((turned & 0x3F) < 32 ? turned & 0xC0 : (turned & 0xC0) + 64) & 0xFF;
}

bool CBuilding::IsExtensionTemplate() const
{
    const int32_t kind = GetTemplateKind();
    return kind == eBuildingSilo || kind == eBuildingGenerator;
}

void CBuilding::CountStatistic(int word, int extensionWord, int32_t amount)
{
    // Silos and generators are counted under extensionWord, the other kinds under word. A building
    // without an owner counts nothing.
    if (CWorldPlayer* owner = GetOwner())
        owner->statistics.words[IsExtensionTemplate() ? extensionWord : word] += amount;
}

// --- worlds, registration ------------------------------------------------------------------------

void CBuilding::OnWorldRemoved(CWorld* world)
{
    CActive::OnWorldRemoved(world);
    CObjectWorld& objects = ObjectServices::World();
    // An object is judged by the world of its owner, not by where it stands. Null and objects
    // without an owner never match, so they are kept.
    auto livesThere = [&](CGameObject* object) {
        CWorldPlayer* owner = object != nullptr ? object->GetOwner() : nullptr;
        return owner != nullptr && objects.GetPlayerWorld(owner) == world;
    };
    // With the docked unit gone there is nobody left to finish the docking, so the state goes back
    // to Idle along with it.
    if (livesThere(m_dockedUnit)) {
        Drop(m_dockedUnit);
        m_data.state = BuildingState::Idle;
    }
    // Walked from the end, because removing an entry moves the later ones down and a forward walk
    // would step over the next one.
    for (CEntryList* list : {&m_supplyRequests, &m_waitingRequests})
        for (int32_t i = list->GetCount() - 1; i >= 0; --i)
            if (livesThere((*list)[i].unit))
                list->RemoveAt(i);
    for (int32_t i = m_servedPairs.GetCount() - 1; i >= 0; --i)
        if (livesThere(m_servedPairs[i].unit) || livesThere(m_servedPairs[i].carrier))
            m_servedPairs.RemoveAt(i);
    if (livesThere(m_carrierObject))
        Drop(m_carrierObject);
}

void CBuilding::RegisterId()
{
    CActive::RegisterId();
    // A carried building does not stamp its layer and marks only the footprint reserved for it, if
    // there is one. An inert building stamps nothing, and the others stamp only once they are
    // placed.
    if (m_data.kind == eBuildingCarried) {
        if (HasFlags(BuildingObjectFlag::FootprintReserved))
            MarkReservedFootprint(1, m_data.reservedTile.x, m_data.reservedTile.y, m_data.reservedHeading);
    } else if (m_data.kind != eBuildingInert && HasFlags(ObjectFlag::Placed)) {
        StampLayerField(4, -1, -1, -1, -1);
    }
    if (m_data.kind == eBuildingGate && m_data.state != BuildingState::GateOpen)
        SetGatePassage(1);
}

void CBuilding::AfterLoad()
{
    CActive::AfterLoad();
    UpdateWallJoints(1);
    // A unit on its way out when the game was saved is led on toward the exit again: the unit's
    // saved form does not hold the dock that guides it, the building's holds the unit.
    constexpr int32_t kDockGoingOut = 3;
    if (m_data.state == kDockGoingOut && m_dockedUnit != nullptr) {
        SMapPosition exit;
        int heading = 0;
        GetExitPoint(&exit, &heading);
        static_cast<CMapObject*>(m_dockedUnit)->LeaveToward(this, exit);
    }
}

// --- sight ----------------------------------------------------------------------------------------

void CBuilding::BeginSightPass(int force)
{
    // The sight stamps: the current pass becomes the previous one.
    m_auraFlags = uint16_t((m_auraFlags & 0xFF) << 8);
    // An unforced call returns here until the countdown has run out: after a full pass the next
    // kSightPasses calls only shift the stamps and count down, and the one after does the work. A
    // forced call goes ahead and restarts the countdown.
    if (!force && m_data.sightCountdown != 0) {
        --m_data.sightCountdown;
        return;
    }
    m_data.sightCountdown = kSightPasses;
    const uint16_t local = ActiveServices::Get().GetLocalPlayerBit();
    // The local player saw the building in the last pass but not in the one now ending, so its
    // place on the map is painted again. This has to come before m_prevSeenMask is overwritten
    // below.
    if ((m_prevSeenMask & local) && !(GetVisibility() & local))
        PaintOnWorldMap(0);
    // The finished mask is kept before the next line starts the new pass with the owner's side
    // alone; the other way round, what the other players saw would be lost.
    m_prevSeenMask = GetVisibility();
    CMapObject::SetSeenMask(sight::SideOf(GetOwner()));
    RefreshSlotEffectVisibility();
}

void CBuilding::MarkSeen(uint16_t mask)
{
    CActive::MarkSeen(mask);
    RefreshSlotEffectVisibility();
}

void CBuilding::MarkSeenOnce(uint16_t mask)
{
    CActive::MarkSeenOnce(mask);
    RefreshSlotEffectVisibility();
}

// Gives the slot effects the players of the current and the previous pass together, so an effect
// does not vanish while a new pass is still collecting its viewers. The mask last handed out is
// remembered, which makes the repeated calls from MarkSeen and MarkSeenOnce cheap when nothing
// changed.
void CBuilding::RefreshSlotEffectVisibility()
{
    if (!m_data.slotEffectsMade)
        return;
    const uint16_t mask = uint16_t(GetVisibility() | m_prevSeenMask);
    if (mask == m_data.effectsVisibleTo)
        return;
    for (CGameObject* effect : m_slotEffects)
        if (CMapObject* mapEffect = sight::AsMapObject(effect))
            mapEffect->SetSeenMask(mask);
    m_data.effectsVisibleTo = mask;
}

// --- saved form -----------------------------------------------------------------------------------

template <class Stream>
void CBuilding::TransferFields(Stream& s)
{
    // The order and the types of these fields are the saved format. Moving, adding or removing
    // one, or changing its width, shifts everything after it, and existing saves no longer read
    // correctly.
    SBuildingData& d = m_data;
    s.Value(d.serialNumber);
    s.Value(d.kind);
    s.Position(d.topPoint);
    // The handler follows from the kind read just before, so a loaded building ticks according to
    // its saved kind. The writer has nothing to pick and leaves this out at compile time.
    if constexpr (std::is_same_v<Stream, SFieldReader>)
        SelectTickHandler();
    s.Reference(m_supplier);
    s.Value(d.switchedOn);
    s.Value(d.working);
    s.Value(d.awaitingPower);
    s.Value(d.powerRetryCountdown);
    s.Value(d.endFlags);
    s.Value(d.endCountdown);
    s.Reference(m_slotEffects[0]);
    s.Reference(m_slotEffects[1]);
    s.Value(d.slotEffectsMade);
    s.Value(d.effectsVisibleTo);
    s.Value(d.sightCountdown);
    s.Reference(m_pendingExtension);
    s.Value(d.extensionsOnOrder);
    s.Positions(m_orderedExtensionTiles);
    s.Value(d.state);
    s.Reference(m_parent);
    s.References(m_extensions);
    s.Value(d.output);
    s.Value(d.isNetworkRoot);
    s.Optional(m_networkProducers);
    s.Optional(m_networkConsumers);
    s.Value(d.networkProduction);
    s.Value(d.networkDemand);
    s.Value(d.storageCover);
    s.Value(d.storageIntake);
    s.Value(d.storageCapacity);
    s.Value(d.storageRate);
    s.Value(d.storageCharge);
    s.Value(d.timer);
    s.Reference(m_dockedUnit);
    s.Position(d.destination);
    s.Value(d.instalmentCountdown);
    s.Value(d.moneyShort);
    s.Value(d.instalment);
    s.Value(d.paid);
    s.Value(d.paymentTotal);
    s.Position(d.extractionTile);
    s.Value(d.delivering);
    s.Value(d.batchesPending);
    s.Value(d.batchCountdown);
    s.Value(d.reservedWord);
    s.RecordRef(d.missileTemplate);
    s.Reference(m_missile);
    s.Value(d.targetSet);
    s.Position(d.target);
    s.Reference(m_linkedBuilding);
    s.Position(d.sitePosition);
    s.Value(d.siteHeading);
    s.Value(d.levelGround);
    for (int32_t& edge : d.levelRect)
        s.Value(edge);
    s.Value(d.buildTime);
    s.Value(d.levelAltitude);
    s.Value(d.levelStep);
    s.Reference(m_partner);
    s.Value(d.carrierCapacity);
    s.Entries(m_supplyRequests);
    s.Entries(m_waitingRequests);
    s.Entries(m_servedPairs);
    s.Value(d.carrierFlag);
    s.Reference(m_carrierObject);
    s.Value(d.dockJob);
    s.Value(d.gateMode);
    s.Position(d.reservedTile);
    s.Value(d.reservedHeading);
    s.Value(d.reservedLimit);
    s.Value(d.animationRequests);
    s.Reference(m_partObject);
    s.Value(d.commandWord);
}

int CBuilding::Save(CStream* stream)
{
    if (!CActive::Save(stream))
        return 0;
    SFieldWriter writer{stream};
    TransferFields(writer);
    // The stream is asked once after all the fields instead of after each, so a failed write
    // anywhere on the way is reported here as 0.
    return stream->IsGood() ? 1 : 0;
}

int CBuilding::Load(CStream* stream)
{
    if (!CActive::Load(stream))
        return 0;
    SFieldReader reader{stream, this};
    TransferFields(reader);
    // Damage found while reading the fields is reported through the stream's error, not the return
    // value: the result is still 1, and 0 comes back only when the base class fails to load.
    // Callers have to look at the stream as well.
    if (!stream->IsGood())
        stream->SetError(kStreamRefused);
    return 1;
}
