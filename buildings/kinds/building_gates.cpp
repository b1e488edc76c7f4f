// Wall buildings and gates. A building of a wall group joins the buildings of its group and owner
// that stand in line with it, and the joinable wall pieces at its ends, and shows a joined end
// piece (animations B and C) at each joined end. A gate is such a building with up to four
// passage tiles (mesh slots 32 to 35): closed, it blocks them; open, units pass. An automatic
// gate senses every 10 ticks who comes near: an enemy closes it (once the passage is free), a
// friend opens it.

#include "buildings/building.h"

#include "buildings/copula/copula_frames.h"
#include "objects_passive/passive.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/map_object_shape.h"
#include "world/tiles/map_object_tiles.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>
#include <cstdlib>

namespace {

using copula::EAnimation;

constexpr EAnimation kDoor = copula::kOpening;       // animation A
constexpr EAnimation kEndPiece1 = copula::kBuilding; // animation B
constexpr EAnimation kEndPiece2 = copula::kWorking;  // animation C

namespace State {
// The door counts frames from 0, fully open, to the last one, fully closed. The passage tiles stay
// blocked in each of these states except Open.
constexpr int32_t Open = 30;
constexpr int32_t Closing = 31;
constexpr int32_t Closed = 32;
constexpr int32_t Opening = 33;
} // namespace State

namespace Mode {
constexpr uint8_t Automatic = 0;
constexpr uint8_t Open = 1;
constexpr uint8_t Closed = 2;
} // namespace Mode

constexpr int kFirstPassageSlot = 32;
constexpr int kAbsentSlot = -32768;
constexpr int32_t kSenseTicks = 10;
// How near (1/256 tile) a friend opens and anyone else closes an automatic gate.
constexpr int kFriendReach = 1280;
constexpr int kOtherReach = 1408;
// The cells a gate looks at: the passage points widened by this much (five tiles).
constexpr int kSenseMargin = 1280;
constexpr uint32_t kClosedField = 3;
constexpr int kUnitMovementWord = 43;
constexpr int32_t kGroundedMovementMask = 0x1000;
constexpr int32_t kJoinablePiece = 0x10000;
// Bits of `animationRequests`: opening (frame rising) and closing of the two end pieces.
constexpr uint8_t kPiece1Opening = 0x01, kPiece1Closing = 0x02, kPiece2Opening = 0x10, kPiece2Closing = 0x20;

// Estimates a distance without a square root: the longer offset plus half the shorter. Offsets 300
// and -400 give 400 + 150 = 550, where the exact distance is 500.
int Octagonal(int dx, int dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

EAnimation PieceAnimation(int piece) { return piece == 1 ? kEndPiece1 : kEndPiece2; }
uint8_t OpeningBit(int piece) { return piece == 1 ? kPiece1Opening : kPiece2Opening; }
uint8_t ClosingBit(int piece) { return piece == 1 ? kPiece1Closing : kPiece2Closing; }

CWorld* WorldOf(CBuilding& building)
{
    CWorldPlayer* owner = building.GetOwner();
    CWorld* world = owner != nullptr ? owner->GetWorld() : nullptr;
    return world != nullptr ? world : CurrentWorld();
}

// Passage points of a mesh standing at `base` with the heading.
int PassagePointsOf(const IObjectMesh* mesh, const SMapPosition& base, int heading, SMapPosition out[4], int tiles)
{
    if (mesh == nullptr)
        return 0;
    int count = 0;
    for (int slot = kFirstPassageSlot; slot < kFirstPassageSlot + 4; ++slot) {
        SMapOffset offset{};
        if (!mesh->GetSlotPositionAt(slot, heading, &offset) || offset.x == kAbsentSlot)
            continue;
        const SMapPosition p{uint16_t(base.x + offset.x), uint16_t(base.y + offset.y), uint16_t(base.z + offset.z)};
        // With tiles set, x and y become tile numbers and z the bare layer instead of a height;
        // callers that index the tile planes rely on this form.
        out[count++] = tiles != 0 ? SMapPosition{uint16_t(p.TileX()), uint16_t(p.TileY()), uint16_t(base.Layer())} : p;
    }
    return count;
}

// Compares bits 6 and 7 of two headings, the quarter of a 256-step turn. Headings 70 and 100 are
// both in quarter 1; 60 is in quarter 0 and does not match 70.
bool SharesQuarter(int a, int b) { return ((a >> 6) & 3) == ((b >> 6) & 3); }

} // namespace

// --- passage ---------------------------------------------------------------------------------------

int CBuilding::GetPassagePoints(SMapPosition out[4], int tiles)
{
    return PassagePointsOf(GetMesh(), m_position, GetHeading(), out, tiles);
}

int CBuilding::GetPassagePointsAt(int tileX, int tileY, int upper, int heading, SMapPosition out[4], int tiles)
{
    if (!IsPlaneTile(tileX, tileY))
        return 0;
    const int index = TileIndex(tileX, tileY);
    const int layer = upper != 0 ? 1 : 0;
    // On the lower layer the base rests on the higher of ground and top height; the upper layer
    // has the fixed height 2048.
    const int height =
        upper != 0 ? 2048 : std::max(Planes().groundHeight[index] & 0x1FFF, int(Planes().topHeight[layer][index]));
    const SMapPosition base{uint16_t(TileCentre(tileX)), uint16_t(TileCentre(tileY)),
                            uint16_t((layer << kLayerShift) | (height & 0x1FFF))};
    return PassagePointsOf(GetMesh(), base, heading, out, tiles);
}

// Blocks or frees each passage tile in the building's layer and returns how many there are. The
// door state and frame are not touched, so callers must set them to match.
int CBuilding::MarkPassage(int closed, int updateTerrain)
{
    SMapPosition tiles[4];
    const int count = GetPassagePoints(tiles, 1);
    const int height = GetMesh() != nullptr ? GetMesh()->GetHeight() : 0;
    for (int i = 0; i < count; ++i)
        SetTileLayerField(closed != 0 ? int(kClosedField) : 0, tiles[i].x, tiles[i].y, tiles[i].z,
                          closed != 0 ? height : 0);
    if (updateTerrain != 0 && count > 0)
        if (CWorld* world = WorldOf(*this)) {
            STileRect r = GetFootprintRect(*this);
            world->OnTerrainChanged(STileRect{r.left - 2, r.top - 2, r.right + 3, r.bottom + 3}, m_position.Layer(), 0);
        }
    return count;
}

void CBuilding::SetGatePassage(int blocked) { MarkPassage(blocked, 1); }

// Looks for an occupant in the gate's own layer only, which is what z holds in tile form. Tiles
// off the map are skipped, and a mesh without passage slots counts as free.
bool CBuilding::IsPassageFree()
{
    SMapPosition tiles[4];
    const int count = GetPassagePoints(tiles, 1);
    for (int i = 0; i < count; ++i)
        if (IsPlaneTile(tiles[i].x, tiles[i].y) &&
            TileWord::Occupant(Planes().tileWord[TileIndex(tiles[i].x, tiles[i].y)], tiles[i].z) != 0)
            return false;
    return true;
}

// Returns 32 when a unit that is not friendly is near, 30 when only friendly ones are, and -1 when
// there is none or nothing could be sensed. 30 and 32 equal State::Open and State::Closed.
int CBuilding::SenseGateUnits()
{
    SMapPosition points[4];
    const int count = GetPassagePoints(points, 0);
    CWorld* world = WorldOf(*this);
    if (count == 0 || world == nullptr)
        return -1;
    int minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, int(points[i].x));
        maxX = std::max(maxX, int(points[i].x));
        minY = std::min(minY, int(points[i].y));
        maxY = std::max(maxY, int(points[i].y));
    }
    const STileRect& r = world->rect;
    // Positions have 256 steps per tile and a cell spans four tiles, hence the shift by 10 here
    // and by 2 for the world rectangle. A single point at x 5000 gives cells (5000 - 1280) >> 10 =
    // 3 to (5000 + 1280) >> 10 = 6, before clipping.
    const int cx0 = std::max((minX - kSenseMargin) >> 10, r.left >> 2),
              cx1 = std::min((maxX + kSenseMargin) >> 10, (r.right - 1) >> 2);
    const int cy0 = std::max((minY - kSenseMargin) >> 10, r.top >> 2),
              cy1 = std::min((maxY + kSenseMargin) >> 10, (r.bottom - 1) >> 2);
    CWorldPlayer* owner = GetOwner();
    const CPlayer* player = owner != nullptr ? owner->GetOwner() : nullptr;
    const uint16_t ownBit = player != nullptr ? player->playerBit : 0;
    // Without an owning player this mask is 0, so no unit can test as friendly.
    const uint16_t friends = uint16_t(ownBit | (player != nullptr ? player->allyMask : 0));
    const int layer = m_position.Layer();
    int result = -1;
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx) {
            if ((Planes().playerMask[CellIndex(cx, cy)] & 0x7FFF) == 0)
                continue;
            bool enemy = false;
            ForEachLiveInCell(cx, cy, [&](CGameObject& object) {
                if (enemy || !IsKind(object.GetClassId(), ClassId::Unit) || !object.HasFlags(ObjectFlag::Alive) ||
                    object.GetPosition().Layer() != layer)
                    return;
                const int32_t movement = object.GetTemplateValue(kUnitMovementWord);
                const int movementClass = (movement >> 3) & 7;
                auto* unit = dynamic_cast<CMapObject*>(&object);
                // Only movement classes 0 and 1 count, read from bits 3 to 5: 0x08 is class 1 and
                // passes, 0x10 is class 2 and does not. A unit the gate's player does not see
                // neither opens nor closes the gate.
                if ((movementClass != 0 && movementClass != 1) || (movement & kGroundedMovementMask) != 0 ||
                    unit == nullptr || unit->IsSeenBy(ownBit) == 0)
                    return;
                CWorldPlayer* unitOwner = object.GetOwner();
                const CPlayer* unitPlayer = unitOwner != nullptr ? unitOwner->GetOwner() : nullptr;
                const bool friendly = unitPlayer != nullptr && (unitPlayer->playerBit & friends) != 0;
                const int reach = friendly ? kFriendReach : kOtherReach;
                for (int i = 0; i < count; ++i) {
                    if (Octagonal(object.GetPosition().x - points[i].x, object.GetPosition().y - points[i].y) > reach)
                        continue;
                    // An enemy outranks friends: it ends the whole search, while a friend only
                    // records 30 and lets the scan go on in case an enemy follows.
                    if (!friendly)
                        enemy = true;
                    else
                        result = 30;
                    break;
                }
            });
            if (enemy)
                return 32;
        }
    return result;
}

// Puts an automatic gate straight into its end state, without moving the door frame by frame. It
// closes also when nobody is near, whereas GateTick closes only on 32. A gate in the middle of
// Closing or Opening is left as it is.
void CBuilding::UpdateAutoGate()
{
    SBuildingData& d = m_data;
    if (d.kind != eBuildingGate || d.gateMode != Mode::Automatic)
        return;
    const int sensed = SenseGateUnits();
    if (sensed == 30 && d.state == State::Closed) {
        MarkPassage(0, 0);
        copula::SetFrame(*this, kDoor, 0);
        d.state = State::Open;
    } else if (sensed != 30 && d.state == State::Open && IsPassageFree()) {
        MarkPassage(1, 0);
        copula::SetFrame(*this, kDoor, copula::FrameCount(*this, kDoor) - 1);
        d.state = State::Closed;
    }
}

int CBuilding::CoversTile(int tileX, int tileY, int layer)
{
    if (CActive::CoversTile(tileX, tileY, layer))
        return 1;
    // A gate also covers its passage tiles while the door is moving, because they are freed only
    // when the state reaches Open.
    if (m_data.kind != eBuildingGate || m_data.state == State::Open || layer != m_position.Layer())
        return 0;
    SMapPosition tiles[4];
    const int count = GetPassagePoints(tiles, 1);
    for (int i = 0; i < count; ++i)
        if (tiles[i].x == tileX && tiles[i].y == tileY)
            return 1;
    return 0;
}

// Each call either changes the state or moves the door by one frame, not both. Blocking comes
// before the first closing frame and freeing after the last opening one, so the passage is blocked
// for as long as the door moves.
void CBuilding::GateTick()
{
    SBuildingData& d = m_data;
    int sensed = -1;
    if (d.gateMode == Mode::Automatic) {
        // The gate looks on the call that finds the timer run out; the next ten calls only count
        // down. On those sensed stays -1, so neither wish is set and a door already moving carries
        // on.
        if (d.timer <= 0) {
            d.timer = kSenseTicks;
            sensed = SenseGateUnits();
        } else {
            --d.timer;
        }
    }
    const bool wantOpen = d.gateMode == Mode::Open || (d.gateMode == Mode::Automatic && sensed == 30);
    const bool wantClose = d.gateMode == Mode::Closed || (d.gateMode == Mode::Automatic && sensed == 32);
    const int frames = copula::FrameCount(*this, kDoor);
    const int frame = copula::Frame(*this, kDoor);
    switch (d.state) {
    case State::Open:
        // An occupied passage puts off closing: the gate stays Open and tries again when the wish
        // next comes up, for an automatic gate at a later look.
        if (wantClose && IsPassageFree()) {
            MarkPassage(1, 1);
            d.state = State::Closing;
        }
        return;
    case State::Closing:
        // A change of mind keeps the current frame, so the door reverses from where it is.
        if (wantOpen)
            d.state = State::Opening;
        else if (frame >= frames - 1)
            d.state = State::Closed;
        else
            copula::SetFrame(*this, kDoor, frame + 1);
        return;
    case State::Closed:
        if (wantOpen)
            d.state = State::Opening;
        return;
    case State::Opening:
        if (wantClose) {
            d.state = State::Closing;
        } else if (frame > 0) {
            copula::SetFrame(*this, kDoor, frame - 1);
        } else {
            MarkPassage(0, 1);
            d.state = State::Open;
        }
        return;
    default:
        return;
    }
}

// --- wall joints -----------------------------------------------------------------------------------

void CBuilding::SetEndPiece(int piece, int joined, int immediate)
{
    const EAnimation animation = PieceAnimation(piece);
    const int frames = copula::FrameCount(*this, animation);
    const int frame = copula::Frame(*this, animation);
    uint8_t& requests = m_data.animationRequests;
    // The last frame is the joined look, frame 0 the plain one. Without immediate only a request
    // is left for StepAnimationRequests; with it the frame jumps there at once.
    if (joined != 0 && frame < frames - 1) {
        if (immediate == 0) {
            requests = uint8_t((requests | OpeningBit(piece)) & ~ClosingBit(piece));
            return;
        }
        copula::SetFrame(*this, animation, frames - 1);
    } else if (joined == 0 && frame > 0) {
        if (immediate == 0) {
            requests = uint8_t((requests | ClosingBit(piece)) & ~OpeningBit(piece));
            return;
        }
        copula::SetFrame(*this, animation, 0);
    }
    // Reached when the piece already shows the wanted end or has just been set to it; a request
    // left from before would otherwise move it away again.
    requests = uint8_t(requests & ~(OpeningBit(piece) | ClosingBit(piece)));
}

// Moves at most one end piece by one frame per call. The call that finds the target frame reached
// drops the request: with 4 frames, three calls go from 0 to 3 and the fourth clears the bits.
void CBuilding::StepAnimationRequests()
{
    uint8_t& requests = m_data.animationRequests;
    for (int piece = 1; piece <= 2; ++piece) {
        const uint8_t bits = uint8_t(OpeningBit(piece) | ClosingBit(piece));
        if ((requests & bits) == 0)
            continue;
        const EAnimation animation = PieceAnimation(piece);
        const int frame = copula::Frame(*this, animation);
        if ((requests & OpeningBit(piece)) != 0 && frame < copula::FrameCount(*this, animation) - 1)
            copula::SetFrame(*this, animation, frame + 1);
        else if ((requests & ClosingBit(piece)) != 0 && frame > 0 && (requests & OpeningBit(piece)) == 0)
            copula::SetFrame(*this, animation, frame - 1);
        else
            requests = uint8_t(requests & ~bits);
        return; // piece 2 steps only while piece 1 has nothing to do
    }
}

// Works in two directions, depending on ObjectFlag::Placed. When placed, the building joins what
// fits beyond each end and sets its own end pieces. When not, it only tells matching neighbours to
// drop their joint, so on removal the flag must be cleared before the call.
void CBuilding::UpdateWallJoints(int immediate)
{
    const int32_t group = GetTemplateValue(BuildingValue::WallGroup);
    if (group == 0)
        return;
    const STileRect rect = GetFootprintRect(*this);
    const int heading = GetHeading();
    const bool alongY = ((heading >> 6) & 1) != 0;
    const bool listed = HasFlags(ObjectFlag::Placed);
    const int layer = m_position.Layer();
    const int32_t pieceTemplate = GetTemplateValue(BuildingValue::WallPieceTemplate);
    bool joinedA = false, joinedB = false;
    for (int i = 0; i < 2; ++i) {
        const int x = alongY ? rect.left : (i == 0 ? rect.left - 1 : rect.right);
        const int y = alongY ? (i == 0 ? rect.top - 1 : rect.bottom) : rect.top;
        // Below heading 128 the tile before the footprint meets end B, the one after it end A.
        const bool endA = (heading < 128) == (i == 1);
        CMapObject* occupant = nullptr;
        if (!IsPlaneTile(x, y) || GetTileOccupant(x, y, layer, &occupant, this) == 0 || occupant == nullptr)
            continue;
        CBuilding* neighbour = From(occupant);
        // Wall groups are bit masks and match on any shared bit: 3 and 2 join, 1 and 2 do not. A
        // neighbour in another quarter, even half a turn away, gets no joint.
        if (neighbour != nullptr && neighbour->GetOwner() == GetOwner() &&
            (neighbour->GetTemplateValue(BuildingValue::WallGroup) & group) != 0) {
            if (SharesQuarter(neighbour->GetHeading(), heading)) {
                (endA ? joinedA : joinedB) = true;
                // Ends meet crosswise: at end A the neighbour shows its piece 1 and this building
                // its piece 2. With heading 0 the tile at rect.right is end A.
                neighbour->SetEndPiece(endA ? 1 : 2, listed ? 1 : 0, immediate);
            }
        } else if (listed && pieceTemplate != -1) {
            // Template references are compared by their upper 16 bits alone, so 0x50002 and
            // 0x50007 count as the same piece.
            auto* piece = dynamic_cast<CPassive*>(occupant);
            if (piece != nullptr && (piece->GetTemplateValue(TemplateValue::Flags) & kJoinablePiece) != 0 &&
                (uint32_t(piece->GetTemplateRef()) >> 16) == (uint32_t(pieceTemplate) >> 16)) {
                (endA ? joinedA : joinedB) = true;
                piece->Rejoin();
            }
        }
        occupant->Release();
    }
    if (listed) {
        SetEndPiece(1, joinedB ? 1 : 0, immediate);
        SetEndPiece(2, joinedA ? 1 : 0, immediate);
    }
}

// Makes passive pieces at the two end tiles rejoin. Unlike UpdateWallJoints it asks neither
// whether this building is placed nor whether the piece fits its template, and it leaves
// neighbouring buildings alone.
void CBuilding::UpdateWallPieces()
{
    if (GetTemplateValue(BuildingValue::WallGroup) == 0)
        return;
    const STileRect rect = GetFootprintRect(*this);
    const bool alongY = ((GetHeading() >> 6) & 1) != 0;
    for (int i = 0; i < 2; ++i) {
        const int x = alongY ? rect.left : (i == 0 ? rect.left - 1 : rect.right);
        const int y = alongY ? (i == 0 ? rect.top - 1 : rect.bottom) : rect.top;
        CMapObject* occupant = nullptr;
        if (!IsPlaneTile(x, y) || GetTileOccupant(x, y, m_position.Layer(), &occupant, this) == 0 ||
            occupant == nullptr)
            continue;
        if (auto* piece = dynamic_cast<CPassive*>(occupant))
            piece->Rejoin();
        occupant->Release();
    }
}
