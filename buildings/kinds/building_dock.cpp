// Docking: buildings that units drive into and out of take one unit at a time. The unit asks to
// dock, the building opens its door, guides the unit to its entry point and takes it in; a unit
// handed over by a transporter appears at the entry point and is guided to the exit point, where
// it gets a move order to the building's destination. Airports with a transporter pass units on
// to it. Also here: the landing, delivery and exit points of a building and its exit tile.

#include <algorithm>
#include <cmath>

#include "buildings/building.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "objects/system/object_services.h"
#include "units/transporter/transporter.h"
#include "players/player.h"
#include "players/player_object_services.h"
#include "players/production/production_values.h"
#include "players/world/world_player.h"
#include "world/game/world_slots.h"
#include "world/tiles/footprint.h"
#include "world/tiles/free_tiles.h"
#include "world/tiles/heading.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

namespace {

constexpr int kEntrySlot = 46;
constexpr int kExitSlot = 47;
constexpr int kLandingSlot = 48;
// An x offset of this value in a slot table means the mesh has no such slot at that heading, so it
// is tested before any offset is used.
constexpr int16_t kAbsentSlot = -32768;
constexpr int kDoorAnimation = 1;           // animation A
constexpr int kDoorCounter = 0;             // its frame counter byte
constexpr uint32_t kUncounted = 0x10000000; // flag bit 28: the unit holds no limit count
constexpr int kLaneMark = 64;
constexpr int kNoticeUnitArrived = 5;
constexpr int kExitDistance = 4;

// Dock states.
enum : int32_t {
    kDockFree = 0,
    kDockBusy = 1,
    // The docked unit is being guided to the exit point; DockStep reads this state to choose
    // between exit and entry.
    kDockGoingOut = 3,
    kDockComingIn = 4,
    // No unit is recorded as docked yet: the dock is given only once the door stands open.
    kDockDoorOpening = 5,
    kDockDoorClosing = 6,
    kDockInside = 7,
    // The unit stays docked until HandUnitToTransporter collects it.
    kDockWaitingForTransporter = 8,
};

// Dock jobs.
constexpr int32_t kJobNone = 0;
// On leaving, a unit with this job makes SendUnitOut notify the owner; one with kJobPassing leaves
// without a notice.
constexpr int32_t kJobDelivered = 2;
constexpr int32_t kJobPassing = 5;

// The eight step directions by {dx, dy}: index of the direction that moves by the signs.
int DirectionIndex(int dx, int dy)
{
    // Straight steps are 0 to 3 clockwise from -y, diagonals 4 to 7 clockwise from (-1, -1). An
    // offset of (3, 1) is clamped to (1, 1) and gives 6; no offset at all gives -1.
    static constexpr int kIndex[3][3] = {
        // dy -1, 0, 1 by dx -1, 0, 1
        {4, 3, 7},
        {0, -1, 2},
        {5, 1, 6},
    };
    return kIndex[std::clamp(dx, -1, 1) + 1][std::clamp(dy, -1, 1) + 1];
}

// Rounds a heading to a multiple of 32, going up from a remainder of 15 on: 14 gives 0, 15 gives
// 32. The last mask wraps the top of the circle, so 250 becomes 256 and then 0.
int RoundTo32(int heading)
{
    heading &= 0xFF;
    return ((heading & 0x1F) < 15 ? heading & 0xE0 : (heading & 0xE0) + 32) & 0xFF;
}

// Without a mesh the count is 0. Callers treat 0 and 1 alike, as a building with no door to wait
// for.
int DoorFrames(const IObjectMesh* mesh) { return mesh != nullptr ? mesh->GetAnimationLength(kDoorAnimation) : 0; }

bool IsAlive(const CGameObject* object)
{
    return object != nullptr && object->HasFlags(ObjectFlag::Initialised | ObjectFlag::Alive);
}

CMapObject* AsMapObject(CGameObject* object) { return static_cast<CMapObject*>(object); }

// The heading (0 toward -y, 64 toward +x) of an offset between tiles.
int HeadingOfOffset(int dx, int dy)
{
    // Passing dx first and -dy second turns the usual angle into a compass heading: (0, -1) gives
    // 0 and (1, 0) gives 64. For (-1, 0) the result is -64, which the mask turns into 192.
    const double turns = std::atan2(double(dx), double(-dy)) / (2 * 3.14159265358979);
    return int(std::lround(turns * 256)) & 0xFF;
}

} // namespace

// --- points ---------------------------------------------------------------------------------------

namespace {

// The slot's offset at the heading added to the position (centred on its tile when asked), and
// the heading turned by the slot's turn byte, rounded to 32. False when the mesh lacks the slot:
// the position and heading are then given unchanged.
bool SlotPointAt(const IObjectMesh* mesh, int slot, const SMapPosition& position, int heading, bool centre,
                 SMapPosition* out, int* outHeading)
{
    SMapOffset offset;
    const bool present =
        mesh != nullptr && mesh->GetSlotPositionAt(slot, heading & 0xFF, &offset) && offset.x != kAbsentSlot;
    *out = position;
    int turn = 0;
    if (present) {
        // Coordinates are 16 bits with the tile in the high byte, so the cast also makes a
        // negative offset wrap back correctly.
        out->x = uint16_t(position.x + offset.x);
        out->y = uint16_t(position.y + offset.y);
        out->z = uint16_t(position.z + offset.z);
        if (centre) {
            // Keeps the tile and sets the part within it to the middle: 0x1234 becomes 0x1280. The
            // height is not centred.
            out->x = uint16_t((out->x & 0xFF00) | 0x80);
            out->y = uint16_t((out->y & 0xFF00) | 0x80);
        }
        turn = mesh->GetSlotTurn(slot);
    }
    // The heading is rounded even when the slot is absent; the turn is then 0 and only the
    // building's own heading counts.
    if (outHeading != nullptr)
        *outHeading = RoundTo32(heading + turn);
    return present;
}

} // namespace

void CBuilding::GetEntryPoint(SMapPosition* out, int* heading)
{
    SlotPointAt(GetMesh(), kEntrySlot, m_position, GetHeading(), true, out, heading);
}

void CBuilding::GetExitPoint(SMapPosition* out, int* heading)
{
    SlotPointAt(GetMesh(), kExitSlot, m_position, GetHeading(), true, out, heading);
}

void CBuilding::GetLandingPoint(SMapPosition* out, int* heading)
{
    SlotPointAt(GetMesh(), kLandingSlot, m_position, GetHeading(), true, out, heading);
}

// Works for a position and heading given by the caller instead of the building's own, and leaves
// the point uncentred.
void CBuilding::GetLandingPointAt(const SMapPosition& position, int heading, SMapPosition* out, int* outHeading)
{
    SlotPointAt(GetMesh(), kLandingSlot, position, heading, false, out, outHeading);
}

// The same slot as GetLandingPoint, but at its exact offset instead of the middle of the tile.
void CBuilding::GetDeliveryPoint(SMapPosition* out, int* heading)
{
    SlotPointAt(GetMesh(), kLandingSlot, m_position, GetHeading(), false, out, heading);
}

// Searches for a free tile starting from the landing point for supply centers and landing zones,
// and from the exit point for other kinds. The result holds plain tile numbers and a layer in its
// x, y and z, not map coordinates in 256ths of a tile.
SMapPosition CBuilding::FindExitTile()
{
    SMapPosition point;
    int heading = 0;
    const int32_t kind = m_data.kind;
    if (kind == eBuildingSupplyCenter || kind == eBuildingLandingZone)
        GetLandingPoint(&point, &heading);
    else
        GetExitPoint(&point, &heading);
    const CWorld* world = WorldAtTile(point.TileX(), point.TileY());
    // Limits the search to the world that holds the starting point, or to the whole plane when no
    // world does.
    const STileRect rect = world != nullptr ? world->rect : STileRect{0, 0, kPlaneSize, kPlaneSize};
    const STileOnLayer tile =
        FindFreeTileToward(point.TileX(), point.TileY(), m_position.Layer(), heading, kExitDistance, 0, rect);
    return SMapPosition{uint16_t(tile.x), uint16_t(tile.y), uint16_t(tile.layer)};
}

// --- the dock protocol ----------------------------------------------------------------------------

int CBuilding::RequestDock(CGameObject* unit)
{
    SBuildingData& d = m_data;
    // A partner that is not working closes this dock too, and a unit already docked shuts out all
    // others but not itself.
    if (!d.working || (m_partner != nullptr && !m_partner->m_data.working) ||
        (m_dockedUnit != nullptr && m_dockedUnit != unit))
        return 0;
    if (d.kind == eBuildingAirport) {
        const CTemplateSource* templates = ObjectServices::TemplateSource();
        const bool variants = templates != nullptr && templates->GetTableRecordCount(GetTemplateRef()) > 1;
        if (!variants || IsAlive(m_partner)) {
            // Only a stationed transporter that can take the unit aboard now lets it in.
            auto* transporter = dynamic_cast<CTransporter*>(m_carrierObject);
            if (transporter == nullptr || transporter->CanTakeAboardNow(unit) == 0)
                return 0;
        } else {
            // The partner is missing or no longer alive: drop the link and refuse the unit.
            SetPartner(nullptr);
            return 0;
        }
    } else if (d.state == kDockBusy) {
        return -1;
    }
    const int frames = DoorFrames(GetMesh());
    if (frames <= 1 || d.state == kDockDoorOpening) {
        // The counter runs from 0 to frames - 1, so with 8 frames the unit waits until it reaches
        // 7. A building without a door comes straight here and docks on the first call.
        if (frames >= 2 && GetCounterByte(kDoorCounter) < frames - 1)
            return -1; // still opening
        SetDockedUnit(unit);
        d.state = kDockComingIn;
        return 1;
    }
    d.state = kDockDoorOpening;
    d.timer = frames;
    SetCounterByte(kDoorCounter, 0);
    return -1;
}

// Called repeatedly by the unit. Returns a direction from 0 to 7 for its next step, one of the
// kDock answers, or -1 when there is nothing more to guide, either because it was refused or
// because it has just been taken in.
int CBuilding::DockStep(CGameObject* unit, int /*a*/, int /*b*/)
{
    SBuildingData& d = m_data;
    if (unit != m_dockedUnit) {
        const int answer = RequestDock(unit);
        if (answer == 0)
            return -1;
        if (answer == -1)
            return kDockWaitForBuilding;
        if (unit != m_dockedUnit)
            return -1;
    }
    // Read once here because SendUnitOut sets the state back to free, while the return value below
    // still needs to know which way the unit went.
    const bool out = d.state == kDockGoingOut;
    if (!out && d.state != kDockComingIn)
        return -1;
    SMapPosition point;
    int heading = 0;
    if (out)
        GetExitPoint(&point, &heading);
    else
        GetEntryPoint(&point, &heading);
    const SMapPosition& at = unit->GetPosition();
    const int ux = at.TileX();
    const int uy = at.TileY();
    // Each call gives one step, diagonal while both axes differ. From (10, 10) to (13, 11) the
    // answers are 6, 1, 1.
    if (ux != point.TileX() || uy != point.TileY())
        return DirectionIndex(point.TileX() - ux, point.TileY() - uy);
    // The right tile is not enough: the unit must also have stopped before it is taken in or sent
    // off.
    if (AsMapObject(unit)->IsInMotion())
        return kDockKeepWaiting;
    // The call may end the unit's stay here: hold it until this answer is given.
    unit->AddRef();
    if (out)
        SendUnitOut(unit);
    else
        TakeUnitIn(unit);
    unit->Release();
    return out ? kDockOut : -1;
}

// Called once the unit stands still at the entry point. An airport either keeps it for the
// transporter or turns it round toward the exit; other buildings close the door behind it, or
// count it as inside at once if they have none.
void CBuilding::TakeUnitIn(CGameObject* unit)
{
    SBuildingData& d = m_data;
    if (d.kind == eBuildingAirport) {
        auto* transporter = dynamic_cast<CTransporter*>(m_carrierObject);
        if (transporter != nullptr && transporter->CanCarry(unit) != 0) {
            d.state = kDockWaitingForTransporter;
            return;
        }
        // Passing through: off the map a moment, back at the entry point and on toward the exit.
        unit->AddRef();
        unit->OnStage(2);
        SMapPosition entry;
        int heading = 0;
        GetEntryPoint(&entry, &heading);
        AsMapObject(unit)->PutOnMap(entry, SDirection{uint8_t(heading), 0, 0}, 0, 1);
        SMapPosition exit;
        GetExitPoint(&exit, &heading);
        AsMapObject(unit)->LeaveToward(this, exit);
        d.dockJob = kJobPassing;
        // The unit stays docked, so its next DockStep skips RequestDock and guides it to the exit
        // point.
        d.state = kDockGoingOut;
        unit->Release();
        return;
    }
    const int frames = DoorFrames(GetMesh());
    if (frames >= 2) {
        d.state = kDockDoorClosing;
        // Closing starts from the last frame, the one at which the door stands open.
        SetCounterByte(kDoorCounter, uint8_t(frames - 1));
    } else {
        d.state = kDockInside;
    }
}

void CBuilding::SendUnitOut(CGameObject* unit)
{
    SBuildingData& d = m_data;
    MarkEntranceLane();
    auto* move = new CCommand(CommandNumber::Move);
    move->m_bytes[0] = uint8_t(d.destination.x);
    move->m_bytes[1] = uint8_t(d.destination.y);
    move->m_bytes[2] = uint8_t(d.destination.z);
    if (auto* active = dynamic_cast<CActive*>(unit))
        active->ExecuteCommand(move);
    // Gives up the reference held since the command was created here.
    move->Release();
    if (m_dockedUnit != nullptr) {
        CGameObject* docked = m_dockedUnit;
        docked->AddRef();
        // Told before the dock is cleared below, since the job is passed along and is reset
        // afterwards.
        AsMapObject(docked)->OnLeftDock(this, d.dockJob);
        if (d.dockJob == kJobDelivered)
            if (auto* active = dynamic_cast<CActive*>(docked)) {
                // A copy of the position, taken after the unit has left the dock.
                const SMapPosition position = docked->GetPosition();
                active->NotifyOwner(kNoticeUnitArrived, &position, 0);
            }
        docked->Release();
    }
    SetDockedUnit(nullptr);
    d.dockJob = kJobNone;
    d.state = kDockFree;
}

// Drops the docked unit for good and gives back its limit and type counts, unless its flag says it
// holds none. A null unit is accepted and only the dock is reset.
void CBuilding::ForgetDockedUnit(CGameObject* unit)
{
    SBuildingData& d = m_data;
    if (unit != nullptr && (unit->GetFlags() & kUncounted) == 0)
        if (CWorldPlayer* owner = GetOwner()) {
            owner->ReleaseUnitLimitCount(unit);
            if (owner->GetOwner() != nullptr)
                owner->GetOwner()->DecrementTypeCount(unit);
        }
    SetDockedUnit(nullptr);
    MarkEntranceLane();
    const int frames = DoorFrames(GetMesh());
    // True while the door is already closing, and for a recycler with its unit inside. These go
    // straight to free below, as airports and buildings without a door do, instead of starting the
    // closing animation.
    const bool keepsState = d.state == kDockDoorClosing || (d.kind == eBuildingRecycler && d.state == kDockInside);
    if (d.kind != eBuildingAirport && frames >= 2 && !keepsState) {
        d.state = kDockDoorClosing;
        SetCounterByte(kDoorCounter, uint8_t(frames - 1));
    } else {
        d.state = kDockFree;
    }
}

// Puts a unit straight into the dock on its way out, with no request and no door. It does not
// check for a unit already docked, so the dock should be free beforehand, as IsDockFree tells. A
// nonzero report marks the unit as delivered, so its owner is notified when it leaves.
void CBuilding::ReceiveUnit(CGameObject* unit, int report)
{
    SBuildingData& d = m_data;
    SetDockedUnit(unit);
    SMapPosition entry;
    int heading = 0;
    GetEntryPoint(&entry, &heading);
    AsMapObject(unit)->PutOnMap(entry, SDirection{uint8_t(heading), 0, 0}, report, 1);
    AsMapObject(unit)->SetSeenMask(GetSeenMask());
    SMapPosition exit;
    GetExitPoint(&exit, &heading);
    AsMapObject(unit)->LeaveToward(this, exit);
    // With this state set and the unit docked, DockStep leads it to the exit and SendUnitOut
    // finishes the job.
    d.state = kDockGoingOut;
    d.dockJob = report ? kJobDelivered : kJobPassing;
}

bool CBuilding::HasUnitForTransporter() const
{
    return m_data.state == kDockWaitingForTransporter && m_dockedUnit != nullptr;
}

// The caller receives a reference of its own and must release it. Null means no unit was waiting.
CGameObject* CBuilding::HandUnitToTransporter()
{
    if (m_data.state != kDockWaitingForTransporter)
        return nullptr;
    CGameObject* unit = m_dockedUnit;
    // Taken before the dock lets go, so that the unit outlives SetDockedUnit(nullptr).
    if (unit != nullptr)
        unit->AddRef();
    SetDockedUnit(nullptr);
    m_data.state = kDockFree;
    return unit;
}

bool CBuilding::IsDockFree() const { return m_data.state == kDockFree && m_dockedUnit == nullptr; }

// Gives back the counts only; the unit stays docked and the dock state is unchanged.
void CBuilding::ReleaseDockedUnitCounts()
{
    CGameObject* unit = m_dockedUnit;
    CWorldPlayer* owner = GetOwner();
    if (!IsAlive(unit) || (unit->GetFlags() & kUncounted) != 0 || owner == nullptr)
        return;
    owner->ReleaseUnitLimitCount(unit);
    if (owner->GetOwner() != nullptr)
        owner->GetOwner()->DecrementTypeCount(unit);
}

// Marks the tiles from the entry point in a straight line toward the exit side, up to the edge of
// the footprint and not just to the exit tile. Does nothing if either slot is missing.
void CBuilding::MarkEntranceLane()
{
    SMapPosition entry, exit;
    int heading = 0;
    const IObjectMesh* mesh = GetMesh();
    if (!SlotPointAt(mesh, kEntrySlot, m_position, GetHeading(), true, &entry, &heading) ||
        !SlotPointAt(mesh, kExitSlot, m_position, GetHeading(), true, &exit, &heading))
        return;
    const int ex = entry.TileX(), ey = entry.TileY();
    // Quarters run 0 for -y, 1 for +x, 2 for +y and 3 for -x. Entry and exit on the same tile give
    // 0.
    int quarter = 0;
    if (ex == exit.TileX())
        quarter = exit.TileY() > ey ? 2 : 0;
    else if (ey == exit.TileY())
        quarter = exit.TileX() > ex ? 1 : 3;
    else {
        const int a = HeadingOfOffset(int(exit.TileX()) - ex, int(exit.TileY()) - ey);
        // Picks the nearest quarter for a slanting lane. Entry (10, 10) and exit (12, 9) give
        // heading 45, which falls in 33 to 96 and so means +x.
        quarter = a >= 33 && a <= 96 ? 1 : a >= 97 && a <= 160 ? 2 : a >= 161 && a <= 224 ? 3 : 0;
    }
    static constexpr int kStep[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    const STileRect footprint =
        FootprintRectAt(GetTypeFootprintWord(GetHeading()), m_position.TileX(), m_position.TileY());
    for (int x = ex, y = ey; footprint.Contains(x, y); x += kStep[quarter][0], y += kStep[quarter][1])
        MarkOnWorldMap(kLaneMark, x, y, m_position.Layer(), 1);
}

// Gives the touchdown point, a second point that sets the line of approach, and the heading from
// the first to the second. The landing turn is the slot's exact turn, not rounded to 32 as in the
// other point methods.
void CBuilding::GetRunwayPoints(SMapPosition* landing, SMapPosition* approach, int* heading, int* landingTurn)
{
    const IObjectMesh* mesh = GetMesh();
    SMapOffset offset;
    *landing = m_position;
    *landingTurn = GetHeading() & 0xFF;
    if (mesh != nullptr && mesh->GetSlotPositionAt(kLandingSlot, GetHeading() & 0xFF, &offset) &&
        offset.x != kAbsentSlot) {
        landing->x = uint16_t(m_position.x + offset.x);
        landing->y = uint16_t(m_position.y + offset.y);
        landing->z = uint16_t(m_position.z + offset.z);
        *landingTurn = (GetHeading() + mesh->GetSlotTurn(kLandingSlot)) & 0xFF;
    }
    const CTemplateSource* templates = ObjectServices::TemplateSource();
    const bool variants = templates != nullptr && templates->GetTableRecordCount(GetTemplateRef()) > 1;
    // With a placed partner, the runway line goes through the partner's delivery point.
    if (m_data.kind == eBuildingAirport && variants && m_partner != nullptr &&
        m_partner->HasFlags(ObjectFlag::Placed)) {
        int ignored = 0;
        m_partner->GetDeliveryPoint(approach, &ignored);
    } else {
        // The far edge of the footprint on the building's axis.
        const STileRect r =
            FootprintRectAt(GetTypeFootprintWord(GetHeading()), m_position.TileX(), m_position.TileY());
        *approach = *landing;
        // The top two bits of the heading give the side. Right and bottom lie one past the last
        // tile, hence the subtraction: right 14 gives 3456, the middle of column 13, while top 10
        // gives 2688, the middle of row 10.
        switch ((GetHeading() & 0xFF) >> 6) {
        case 0:
            approach->y = uint16_t(r.top * 256 + 128);
            break;
        case 1:
            approach->x = uint16_t(r.right * 256 - 128);
            break;
        case 2:
            approach->y = uint16_t(r.bottom * 256 - 128);
            break;
        default:
            approach->x = uint16_t(r.left * 256 + 128);
            break;
        }
    }
    int h = 0;
    // Points level on one axis get an exact quarter heading; only slanting lines need AngleOf.
    if (approach->y == landing->y)
        h = approach->x < landing->x ? 192 : 64;
    else if (approach->x == landing->x)
        h = approach->y < landing->y ? 0 : 128;
    else
        h = AngleOf(int(approach->x) - int(landing->x), int(approach->y) - int(landing->y)) & 0xFF;
    // Snaps headings within 4 of a quarter turn onto it: 67 becomes 64, 60 becomes 64, and 253
    // becomes 256, which wraps to 0.
    const int low = h & 63;
    if (low >= 1 && low <= 4)
        h -= low;
    else if (low >= 60)
        h = (h + 64 - low) & 0xFF;
    *heading = h;
}
