// The movement of a train: the lead engine's tick starts, accelerates, looks ahead, brakes,
// signals and moves every car of its chain; cars hit what stands in their way, derail and fall,
// leave the map at the world's edge and come back from the opposite edge.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "objects/system/object_services.h"
#include "objects_passive/pieces/piece_grid.h"
#include "objects_special/train.h"
#include "world/game/game_record.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_queries.h"

using pieces::WorldAt;

namespace {

// Both tables are indexed by quarter, the top two bits of a heading: 0 goes towards lower y, 1
// towards higher x, 2 towards higher y, 3 towards lower x. Odd quarters therefore travel along x,
// which the code below tests with `quarter & 1`.
constexpr int kStepX[4] = {0, 1, 0, -1};
constexpr int kStepY[4] = {-1, 0, 1, 0};
// Ticks between two signals of one engine.
constexpr uint32_t kSignalInterval = 50;
constexpr uint8_t kSignalEvent = 1;
// A chain longer than this is a damaged one; walks stop there.
constexpr int kMaxChain = 4096;

// Layers other than 0 have a flat ground. On layer 0 the height is the low 13 bits of the plane
// entry, and a tile off the plane counts as height 0.
int GroundAt(int tileX, int tileY, int layer)
{
    if (layer != 0)
        return kFlatGround;
    return IsPlaneTile(tileX, tileY) ? Planes().groundHeight[TileIndex(tileX, tileY)] & 0x1FFF : 0;
}

// Whether something occupies the tile on the layer (its layer field, or a bridge tile).
bool TileTaken(int tileX, int tileY, int layer)
{
    if (!IsPlaneTile(tileX, tileY))
        return false;
    const uint32_t word = Planes().tileWord[TileIndex(tileX, tileY)];
    return TileWord::Occupant(word, layer) != 0 || (layer == 0 && (word & TileWord::kClassMask) == 5);
}

// Estimates a distance without a square root: the longer side plus half the shorter. For 100 and
// 60 it gives 130 where the true length is about 117.
int Octagonal(int dx, int dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// Positions hold 256 units per tile. The result is cut to 16 bits, so a step past 0 or 65535 wraps
// round to the far side; callers have to rule that out first, as CanAdvance does for the lead.
// Height and layer stay as they were.
SMapPosition Moved(const SMapPosition& at, int quarter, int step)
{
    SMapPosition out = at;
    out.x = uint16_t(int(at.x) + kStepX[quarter] * step);
    out.y = uint16_t(int(at.y) + kStepY[quarter] * step);
    return out;
}

// The cars of a chain from `lead` backwards in the lead's travel quarter, each held.
std::vector<TRefPtr<CTrain>> ChainFrom(CTrain* lead)
{
    std::vector<TRefPtr<CTrain>> cars;
    // The lead's m_travelQuarter must be set before this call, because it decides which links lead
    // backwards: low neighbours when travelling towards higher x or y, high neighbours otherwise.
    const int quarter = lead->GetTravelQuarter();
    const bool overLow = quarter == 1 || quarter == 2;
    for (CTrain* car = lead; car != nullptr && int(cars.size()) < kMaxChain;
         car = overLow ? car->GetLowNeighbour() : car->GetHighNeighbour()) {
        // Links that run in a ring would repeat cars until the length limit; the walk ends at the
        // first car already listed.
        if (std::find_if(cars.begin(), cars.end(), [&](const TRefPtr<CTrain>& c) { return c.Get() == car; }) !=
            cars.end())
            break;
        cars.emplace_back(car);
    }
    return cars;
}

} // namespace

// Tiles needed to stop from a speed, where -1 stands for the maximum speed. Braking loses one unit
// of speed every second tick, so two ticks at each speed from v down to 1 cover v * (v + 1) units,
// rounded up to whole tiles. Speed 32 gives 1056 units, hence 5 tiles.
int CTrain::BrakingTiles(int speed)
{
    const int64_t v = speed == -1 ? MaxSpeed() : speed;
    if (v <= 0)
        return 0;
    return int((v * (v + 1) + 255) / 256);
}

// Offset inside the tile along the travel axis, 0 to 255, with the tile's centre at 128.
int CTrain::EdgeFraction() const { return (m_travelQuarter & 1) ? (m_position.x & 0xFF) : (m_position.y & 0xFF); }

// Walks the track tile by tile from the front end of the engine, not from its centre, and returns
// the first thing that ends it. `count` receives the number of track tiles passed before that.
// `crossing` reports an occupied tile, which does not end the walk: the train signals and drives
// on. Both pointers are written unconditionally, so they must not be null.
int CTrain::LookAhead(int tiles, int quarter, int* count, int* crossing)
{
    *count = 0;
    *crossing = 0;
    const int x = m_position.TileX(), y = m_position.TileY(), layer = m_position.Layer();
    const CWorld* world = WorldAt(x, y);
    if (world == nullptr)
        return kTrackEnds;
    quarter &= 3;
    const int frontX = x + kStepX[quarter] * m_frontExtent;
    const int frontY = y + kStepY[quarter] * m_frontExtent;
    for (int k = 1; k <= tiles; ++k) {
        const int u = frontX + kStepX[quarter] * k;
        const int v = frontY + kStepY[quarter] * k;
        // The edge is tested before the track, so that a track running off the world yields
        // kWorldEdge and not kTrackEnds; TickRunning treats the two differently for trains that
        // leave the map.
        if (!world->rect.Contains(u, v))
            return kWorldEdge;
        if (FindTrackPiece(u, v, layer, quarter * 64) == nullptr)
            return kTrackEnds;
        ++*count;
        // The engine's own reservation ahead is no crossing.
        if (TileTaken(u, v, layer) && !(u == m_reservedX && v == m_reservedY))
            *crossing = 1;
    }
    return kTrackClear;
}

int CTrain::CanAdvance(int step)
{
    const CWorld* world = WorldAt(m_position.TileX(), m_position.TileY());
    if (world == nullptr)
        return 0;
    const SMapPosition next = Moved(m_position, m_travelQuarter, step);
    // Computed again in int because Moved wraps at 16 bits: from x = 2, a step of 5 towards lower
    // x is -3 here but 65533 in `next`, which could pass for a real tile.
    const int nx = int(m_position.x) + kStepX[m_travelQuarter] * step;
    const int ny = int(m_position.y) + kStepY[m_travelQuarter] * step;
    if (nx < 0 || ny < 0 || nx > 0xFFFF || ny > 0xFFFF)
        return 0;
    return world->rect.Contains(next.TileX(), next.TileY()) ? 1 : 0;
}

// A car is underground when the ground over its whole footprint lies at least 128 above its
// height; one cell with less cover is enough to deny it. With ground at 200, height 72 is
// underground and 73 is not. MoveCarStep skips collisions for such a car.
int CTrain::IsUnderground(const SMapPosition& position)
{
    const uint32_t word = GetSingleTile() ? 0x8000u : GetTypeFootprintWord(m_direction.heading);
    bool under = true;
    pieces::ForEachFootprintCell(word, position.TileX(), position.TileY(), [&](int u, int v, int, int) {
        if (GroundAt(u, v, position.Layer()) - 128 < position.Height())
            under = false;
    });
    return under ? 1 : 0;
}

// Gives a standing engine its order and turns the rest of its chain into pulled cars. Every
// refusal comes before the first write, so a return of 0 leaves the train unchanged. A targetX of
// -1 means there is no target.
int CTrain::Start(int targetX, int targetY, int mode, int parameter)
{
    if (!HasFlags(ObjectFlag::Alive) || !HasFlags(ObjectFlag::Placed) || !IsEngine() || m_state != kStopped)
        return 0;
    const int quarter = m_direction.heading >> 6;
    // The engine has to be the front end of its chain in the direction it faces. Towards lower x
    // or y the car in front would be the low neighbour, otherwise the high one.
    if ((quarter == 0 || quarter == 3) ? m_low != nullptr : m_high != nullptr)
        return 0;
    int count = 0, crossing = 0;
    // Asks for twice the braking distance from full speed as clear track, while TickRunning looks
    // only one such distance ahead. A train is thus not started just to brake at once.
    if (LookAhead(2 * BrakingTiles(-1), quarter, &count, &crossing) != kTrackClear)
        return 0;
    const int x = m_position.TileX(), y = m_position.TileY();
    if (targetX != -1) {
        // The target may not lie behind the front end of the engine; the front tile itself is
        // accepted.
        const bool ahead = quarter == 0   ? targetY <= y - m_frontExtent
                           : quarter == 1 ? targetX >= x + m_frontExtent
                           : quarter == 2 ? targetY >= y + m_frontExtent
                                          : targetX <= x - m_frontExtent;
        if (!ahead)
            return 0;
    }
    m_parameter = parameter;
    m_mode = mode;
    m_targetX = targetX;
    m_targetY = targetY;
    // Has to be set before ChainFrom below, which reads it to choose the side the cars hang on.
    m_travelQuarter = quarter;
    m_state = kRunning;
    SetStateFlags(kRunningFlag);
    SetSmoke(1);
    m_counter = 0;
    std::vector<TRefPtr<CTrain>> chain = ChainFrom(this);
    // The other cars lose any orders of their own. In state kPulled their Tick falls to the
    // default case and does nothing more, so they move only through the lead's MoveChain.
    for (size_t i = 1; i < chain.size(); ++i) {
        CTrain* car = chain[i].Get();
        car->m_travelQuarter = quarter;
        car->m_mode = kModeNone;
        car->m_parameter = 0;
        car->m_targetX = car->m_targetY = car->m_returnX = car->m_returnY = -1;
        car->m_state = kPulled;
        car->SetStateFlags(kRunningFlag);
        car->SetSmoke(1);
    }
    m_returnX = m_returnY = -1;
    // A shuttle remembers the tile under the rear end of its last car as the target of the way
    // back. With quarter 1, a last car at tile x 10 and an extent of 1, that is x 9. TickBraking
    // hands it to the engine at the far end.
    if (targetX != -1 && mode == kModeShuttle) {
        const CTrain* last = chain.back().Get();
        const int e = last->m_frontExtent;
        m_returnX = last->m_position.TileX() - kStepX[quarter] * e;
        m_returnY = last->m_position.TileY() - kStepY[quarter] * e;
    }
    return 1;
}

// Replacing the mode also cancels a shuttle: TickBraking passes the order to the far engine only
// while the mode is still kModeShuttle.
int CTrain::Stop()
{
    if (!IsEngine() || m_state != kRunning)
        return 0;
    m_state = kBraking;
    m_mode = kModeStopAtTarget;
    m_counter = 0;
    return 1;
}

void CTrain::Signal()
{
    // TickRunning compares this tick with the current one to space out the signals for crossings.
    // The signals given on braking do not wait for the interval.
    m_lastSignalTick = ObjectServices::World().GetGameTick();
    MarkStateFlags(kSignalEvent);
}

// Unlike Stop this keeps the mode, so a shuttle still turns round after it has halted. The zero
// counter makes the first braking tick lower the speed at once.
void CTrain::BrakeNow()
{
    m_state = kBraking;
    m_counter = 0;
}

// Resumes the order held in the fields when a world starts, except in the editor. If Start
// refuses, the order is wiped so that the engine stands without one.
void CTrain::OnWorldStart()
{
    if (m_mode == kModeNone || GameRecord().state == eGameEditor)
        return;
    if (!Start(m_targetX, m_targetY, m_mode, m_parameter)) {
        m_state = kStopped;
        m_mode = kModeNone;
        m_parameter = 0;
        m_targetX = m_targetY = -1;
    }
}

int CTrain::Tick(uint32_t tickFlags)
{
    CGameObject::Tick(tickFlags);
    if (PassiveFlags() & PassiveFlag::NightLights)
        UpdateNightLights();
    switch (m_state) {
    case kStopped:
        return TickStopped();
    case kRunning:
        return TickRunning();
    case kBraking:
        return TickBraking();
    case kDerailed:
        return FallStep();
    default:
        return 1;
    }
}

int CTrain::TickStopped()
{
    if (m_mode != kModeShuttle)
        return 1;
    // The engine of a waiting shuttle counts down the pause that TickBraking set; a pause of 100
    // leads to Start on the 100th tick. One refused start drops the order, with no second try.
    if (--m_counter < 1 && !Start(m_targetX, m_targetY, kModeShuttle, m_parameter)) {
        m_mode = kModeNone;
        m_parameter = 0;
        m_targetX = m_targetY = m_returnX = m_returnY = -1;
    }
    return 1;
}

int CTrain::TickRunning()
{
    // Keeps the object alive until the end of the method, since the calls below can take the car
    // off the map or hit it.
    TRefPtr<CTrain> self(this);
    int count = 0, crossing = 0;
    // Looks as far as a stop from full speed would need, whatever the current speed, so a slow
    // train already reacts to an end it could still approach.
    const int result = LookAhead(BrakingTiles(-1), m_travelQuarter, &count, &crossing);
    const uint32_t tick = ObjectServices::World().GetGameTick();
    if (crossing && tick > m_lastSignalTick + kSignalInterval)
        Signal();
    const int x = m_position.TileX(), y = m_position.TileY();
    if (m_mode == kModeLeave || m_mode == kModeCirculate) {
        // A count of 0 means the front end stands on the last tile before the edge. Until then a
        // leaving train runs on without braking.
        if (result == kWorldEdge && count == 0) {
            LeaveMap();
            return 0;
        }
        if (result == kTrackEnds) {
            const CWorld* world = WorldAt(x, y);
            const int border = world != nullptr ? world->margin : 0;
            // Where the track ends decides what happens. Well inside the world the train brakes;
            // within the margin it runs to the last piece and leaves the map there. With left 0,
            // right 100 and a margin of 5, inside means x from 6 to 93.
            if (world != nullptr && world->rect.left + border < x && x < world->rect.right - border - 1 &&
                world->rect.top + border < y && y < world->rect.bottom - border - 1) {
                Signal();
                BrakeNow();
            } else if (count == 0) {
                LeaveMap();
                return 0;
            }
        }
    } else if (result != kTrackClear) {
        // A shuttle that runs out of track or world before its target gives up the way back: with
        // the mode changed, TickBraking does not pass the order to the far engine.
        if (m_mode == kModeShuttle && m_targetX != -1)
            m_mode = kModeStopAtTarget;
        Signal();
        BrakeNow();
    } else if (m_targetX != -1) {
        // Tiles left between the front end and the target. In quarter 1 with target 40, engine at
        // 35 and extent 1 this is 4; at speed 32 braking needs 5 tiles, so the train begins to
        // brake now.
        const int left = m_travelQuarter == 0   ? y - m_targetY - m_frontExtent
                         : m_travelQuarter == 1 ? m_targetX - m_frontExtent - x
                         : m_travelQuarter == 2 ? m_targetY - m_frontExtent - y
                                                : x - m_frontExtent - m_targetX;
        if (left < BrakingTiles(m_speed)) {
            Signal();
            BrakeNow();
        }
    }
    // Gains one unit of speed every second tick. The state is tested again because the code above
    // may just have begun to brake; in that case the train still moves this tick at its old speed.
    if (m_state == kRunning && m_speed < MaxSpeed() && --m_counter < 1) {
        m_counter = 2;
        ++m_speed;
    }
    if (!CanAdvance(m_speed))
        return 0;
    return MoveChain(m_speed);
}

int CTrain::TickBraking()
{
    TRefPtr<CTrain> self(this);
    // The run is over: the whole chain is set to stopped, then a shuttle's order may pass to the
    // other end, and lastly the lead's own order is cleared.
    if (m_speed < 1) {
        std::vector<TRefPtr<CTrain>> chain = ChainFrom(this);
        for (const TRefPtr<CTrain>& car : chain) {
            car->m_state = kStopped;
            if (car.Get() != this)
                car->m_speed = 0;
            car->ClearStateFlags(kRunningFlag);
            car->SetSmoke(0);
        }
        if (m_mode == kModeShuttle && IsEngine()) {
            // The car at the far end: walk from the lead over the side it has a neighbour on.
            CTrain* far = this;
            // The lead is an end of the chain, so its one neighbour shows the side to follow. The
            // walk does not use ChainFrom; its guard and the test against `this` end it on a ring
            // of links.
            const bool overLow = m_low != nullptr;
            for (int guard = 0; guard < kMaxChain; ++guard) {
                CTrain* next = overLow ? far->m_low : far->m_high;
                if (next == nullptr || next == this)
                    break;
                far = next;
            }
            // The way back needs a second engine at the far end; without one the shuttle ends
            // here. That engine gets the remembered return tile as its target and waits
            // m_parameter ticks in TickStopped. Its own Start then works out the next return tile.
            if (far != this && far->IsEngine()) {
                far->m_mode = kModeShuttle;
                far->m_targetX = m_returnX;
                far->m_targetY = m_returnY;
                far->m_parameter = m_parameter;
                far->m_returnX = far->m_returnY = -1;
                far->m_counter = m_parameter;
            }
        }
        m_mode = kModeNone;
        m_parameter = 0;
        m_targetX = m_targetY = m_returnX = m_returnY = -1;
        return 1;
    }
    if (--m_counter < 1) {
        m_counter = 2;
        --m_speed;
    }
    int move = m_speed;
    int speedAfter = m_speed;
    // Below speed 4 the train creeps at 3 units a tick until it is within 3 units of a tile's
    // centre, then takes exactly the rest and stops on 128. Towards lower coordinates, an offset
    // of 137 goes to 134, 131 and 128.
    if (m_speed < 4) {
        const int f = EdgeFraction();
        const bool towardsLow = m_travelQuarter == 0 || m_travelQuarter == 3;
        if (towardsLow && f > 128 && f - 128 <= 3) {
            move = f - 128;
            speedAfter = 0;
        } else if (!towardsLow && f < 128 && 128 - f <= 3) {
            move = 128 - f;
            speedAfter = 0;
        } else {
            move = 3;
            // Holding the speed at 3 keeps the countdown above from ending the run between two
            // centres.
            speedAfter = 3;
        }
    }
    if (move == 0)
        return 1;
    if (!CanAdvance(move))
        return 0;
    // The creep to a tile's centre may lie beyond the last piece of the track when the braking
    // ended past the centre of the last tile: the train stops where it stands rather than run
    // off its own track and derail.
    const SMapPosition next = Moved(m_position, m_travelQuarter & 3, move);
    if ((next.TileX() != m_position.TileX() || next.TileY() != m_position.TileY()) &&
        !IsOnTrack(next.TileX(), next.TileY(), m_position.Layer(), m_direction.heading, 0)) {
        // With speed 0 the next tick enters the branch at the top that ends the run.
        m_speed = 0;
        return 1;
    }
    const int moved = MoveChain(move);
    // Set after the move because MoveCarStep overwrites m_speed with the step. This also replaces
    // any slowing by a collision during the move.
    m_speed = speedAfter;
    return moved;
}

// Moves the cars from the lead backwards. The list is built and held before the first step, so a
// car uncoupled or lost on the way does not upset the walk. The first car that reports 0 ends it,
// and the cars behind that one stay put this tick.
int CTrain::MoveChain(int step)
{
    std::vector<TRefPtr<CTrain>> chain = ChainFrom(this);
    for (const TRefPtr<CTrain>& car : chain)
        if (!car->MoveCarStep(step))
            return 0;
    return 1;
}

// Moves one car a step: derails it if it stands on no track, takes height and pitch from the
// rails, updates the tiles that the two ends of the train reserve, then collides. Returns 0 when
// the car derailed or was taken off the map by a collision.
int CTrain::MoveCarStep(int step)
{
    TRefPtr<CTrain> self(this);
    m_speed = step;
    const int layer = m_position.Layer();
    const int heading = m_direction.heading;
    // The car leaves the chain before it derails, so it falls alone. Its m_speed stays at the
    // step, which FallStep uses to carry it forward, and the counter starts at 0 to time the fall.
    if (!IsOnTrack(m_position.TileX(), m_position.TileY(), layer, heading, 0)) {
        Uncouple();
        m_counter = 0;
        m_state = kDerailed;
        return 0;
    }
    const int quarter = m_travelQuarter & 3;
    SMapPosition next = Moved(m_position, quarter, step);
    // Height and pitch from the pieces under the centre of the footprint on the travel axis.
    {
        const uint32_t word = GetSingleTile() ? 0x8000u : GetTypeFootprintWord(heading);
        const STileRect fine = FootprintRectFineAt(word, next);
        const bool alongX = (quarter & 1) != 0;
        const int c =
            alongX ? fine.left + (fine.right - fine.left + 1) / 2 : fine.top + (fine.bottom - fine.top + 1) / 2;
        const int t = c >> 8, f = c & 255;
        // Interpolates between the two tiles whose centres lie on either side of the point; the
        // weights sum to 256. An offset of 64 gives 192 to its own tile and 64 to the one before,
        // 200 gives 184 and 72 to the one after. At exactly 128 both entries are the same tile.
        int tiles[2] = {t, t}, weights[2] = {128, 128};
        if (f < 128) {
            tiles[1] = t - 1;
            weights[0] = f + 128;
            weights[1] = 128 - f;
        } else if (f > 128) {
            tiles[1] = t + 1;
            weights[0] = 384 - f;
            weights[1] = f - 128;
        }
        const CPassive* found[2] = {};
        for (int i = 0; i < 2; ++i)
            found[i] = alongX ? FindTrackPiece(tiles[i], next.TileY(), layer, heading)
                              : FindTrackPiece(next.TileX(), tiles[i], layer, heading);
        // Tilt is relative to the piece's own heading, so a piece that faces another way than the
        // car counts with the opposite sign.
        auto pitchOf = [&](const CPassive* piece) {
            const int p = int8_t(piece->GetDirection().tilt);
            return piece->GetDirection().heading != heading ? -p : p;
        };
        // With one piece missing the other is used unweighted, so the car does not sink at the end
        // of the track. With neither found, height and pitch stay as they are.
        if (found[0] != nullptr && found[1] != nullptr) {
            const int z =
                (found[0]->GetPosition().Height() * weights[0] + found[1]->GetPosition().Height() * weights[1]) / 256;
            const int pitch = (pitchOf(found[0]) * weights[0] + pitchOf(found[1]) * weights[1]) / 256;
            next.z = uint16_t((layer << kLayerShift) | (z & 0x1FFF));
            m_direction.tilt = uint8_t(pitch);
        } else if (const CPassive* one = found[0] != nullptr ? found[0] : found[1]) {
            next.z = uint16_t((layer << kLayerShift) | (one->GetPosition().Height() & 0x1FFF));
            m_direction.tilt = uint8_t(pitchOf(one));
        }
    }
    m_underground = IsUnderground(next);
    CTrain* front = FrontNeighbour();
    CTrain* rear = RearNeighbour();
    // A car in the middle keeps no reservation, so it needs none of the tile work below. It
    // collides on its footprint before the step, while the cars at the ends do so after it.
    if (front != nullptr && rear != nullptr) {
        if (!m_underground && !CollideOnFootprint())
            return 0;
        SetPosition(next, m_direction, 3);
        return 1;
    }
    const bool alongX = (quarter & 1) != 0;
    const int o = alongX ? (m_position.x & 0xFF) : (m_position.y & 0xFF);
    const int n = alongX ? (next.x & 0xFF) : (next.y & 0xFF);
    const bool wraps = alongX ? next.TileX() != m_position.TileX() : next.TileY() != m_position.TileY();
    const bool towardsLow = quarter == 0 || quarter == 3;
    const int x = m_position.TileX(), y = m_position.TileY();
    const STileRect r = TileRect(x, y, heading);
    // The two tests differ at exactly 128: the lead acts when it moves off the centre, the last
    // car when it reaches it. In quarter 1, going from 125 to 128 frees the row behind, and the
    // next step from 128 to 131 reserves the tile ahead.
    const bool passesMiddle = towardsLow ? (o >= 128 && n < 128) : (o <= 128 && n > 128);
    const bool rearPassesMiddle = towardsLow ? (o > 128 && n <= 128) : (o < 128 && n >= 128);
    // Passing the middle: the last car lets go of the row behind before the lead reserves the
    // tile ahead; wrapping into the next tile: the lead forgets the tile it now stands on before
    // the last car keeps the row it leaves. A single car does both in that order.
    if (rear == nullptr && rearPassesMiddle && !wraps)
        ClearReserved();
    if (front == nullptr && passesMiddle && !wraps) {
        // The tile just beyond the footprint on the travel side, indexed by quarter. The right and
        // bottom of the rectangle are exclusive, so they already name the next tile, while left
        // and top need one less.
        const int aheadX[4] = {x, r.right, x, r.left - 1};
        const int aheadY[4] = {r.top - 1, y, r.bottom, y};
        m_reservedX = aheadX[quarter];
        m_reservedY = aheadY[quarter];
        MarkReserved();
    }
    if (wraps) {
        if (front == nullptr)
            m_reservedX = m_reservedY = -1;
        if (rear == nullptr) {
            // A single car has just forgotten its reservation above, so this is skipped and the
            // tile it enters is not cleared.
            if (m_reservedX != -1)
                ClearReserved();
            // The rearmost tile of the footprint being left. It is remembered here and let go when
            // the last car reaches the middle of its new tile.
            const int leaveX[4] = {x, r.left, x, r.right - 1};
            const int leaveY[4] = {r.bottom - 1, y, r.top, y};
            m_reservedX = leaveX[quarter];
            m_reservedY = leaveY[quarter];
        }
    }
    SetPosition(next, m_direction, 3);
    if (!m_underground) {
        if (front == nullptr && !CollideAhead())
            return 0;
        if (!CollideOnFootprint())
            return 0;
    }
    return 1;
}

// Each side is hit with the other's maximum hit points; both numbers are read before the first
// hit. The other object goes first, and its end may take this car off the map, hence the test
// before hitting back. Returns whether this car is still placed; callers must stop touching the
// map for it if not.
bool CTrain::HitEachOther(CMapObject* other)
{
    TRefPtr<CTrain> self(this);
    TRefPtr<CMapObject> held(other);
    const int mine = GetMaxHitPoints();
    const int theirs = other->GetMaxHitPoints();
    other->Hit(this, other->GetPosition(), -1, mine, 0, 0, nullptr, 0);
    if (HasFlags(ObjectFlag::Placed))
        Hit(other, m_position, -1, theirs, 0, 0, nullptr, 0);
    return HasFlags(ObjectFlag::Placed);
}

// Writes the car's reservation and layer field again after the hits, then takes a third off the
// speed: 10 becomes 7, while 1 and 2 stay. With `runningOnly` a pulled or braking car keeps its
// speed.
void CTrain::AfterCollision(bool runningOnly)
{
    MarkReserved();
    StampLayerField(3, -1, -1, -1, -1);
    if (m_speed > 0 && (!runningOnly || m_state == kRunning))
        m_speed = std::max(m_speed - m_speed / 3, 1);
}

// Tests a single point, the middle of the footprint's front edge at the position already moved to.
// Returns 0 only when the car itself did not survive the hit.
int CTrain::CollideAhead()
{
    const uint32_t word = GetSingleTile() ? 0x8000u : GetTypeFootprintWord(m_direction.heading);
    const STileRect fine = FootprintRectFineAt(word, m_position);
    const int px[4] = {m_position.x, fine.right, m_position.x, fine.left};
    const int py[4] = {fine.top, m_position.y, fine.bottom, m_position.y};
    const int q = m_travelQuarter & 3;
    CMapObject* obstacle = FindObstacleAt(px[q], py[q], m_position.Height(), m_position.Layer());
    if (obstacle == nullptr)
        return 1;
    if (!HitEachOther(obstacle))
        return 0;
    AfterCollision(false);
    return 1;
}

int CTrain::CollideOnFootprint()
{
    const uint32_t word = GetSingleTile() ? 0x8000u : GetTypeFootprintWord(m_direction.heading);
    const int layer = m_position.Layer();
    // The tiles are gathered before the first hit, so that the loop does not depend on the car's
    // state while hits change it.
    std::vector<std::pair<int, int>> tiles;
    pieces::ForEachFootprintCell(word, m_position.TileX(), m_position.TileY(),
                                 [&](int u, int v, int, int) { tiles.emplace_back(u, v); });
    bool hit = false;
    for (const auto& [u, v] : tiles) {
        CMapObject* unit = nullptr;
        FindUnitOnTile(u, v, layer, &unit);
        // Takes over the reference that FindUnitOnTile hands out, so it is released at the end of
        // the pass and the unit stays valid through the hit.
        TRefPtr<CMapObject> held = TRefPtr<CMapObject>::Adopt(unit);
        if (unit == nullptr)
            continue;
        if (!HitEachOther(unit))
            return 0;
        hit = true;
    }
    // The train is slowed once per step, however many units it ran over.
    if (hit)
        AfterCollision(true);
    return 1;
}

CMapObject* CTrain::FindObstacleAt(int x, int y, int z, int layer)
{
    (void)z;
    const int tileX = x >> 8, tileY = y >> 8;
    const CWorld* world = WorldAt(m_position.TileX(), m_position.TileY());
    // An unoccupied tile answers at once and spares the search through the cell lists.
    if (world == nullptr || !world->rect.Contains(tileX, tileY) || !TileTaken(tileX, tileY, layer))
        return nullptr;
    // A cell spans 4 by 4 tiles. An object listed in the next cell may reach over the border, so a
    // tile on a cell's rim also searches that neighbour: tile 8 looks in cells 2 and 1, tile 11 in
    // cells 2 and 3. The tile's own cell comes first, and the first match wins.
    const int cellX = tileX >> 2, cellY = tileY >> 2;
    int dxs[2] = {0, 0}, dys[2] = {0, 0};
    int nx = 1, ny = 1;
    if ((tileX & 3) == 0 && world->rect.Contains(tileX - 1, tileY))
        dxs[nx++] = -1;
    else if ((tileX & 3) == 3 && world->rect.Contains(tileX + 1, tileY))
        dxs[nx++] = 1;
    if ((tileY & 3) == 0 && world->rect.Contains(tileX, tileY - 1))
        dys[ny++] = -1;
    else if ((tileY & 3) == 3 && world->rect.Contains(tileX, tileY + 1))
        dys[ny++] = 1;
    CMapObject* found = nullptr;
    for (int i = 0; i < nx && found == nullptr; ++i) {
        for (int j = 0; j < ny && found == nullptr; ++j) {
            ForEachLiveInCell(cellX + dxs[i], cellY + dys[j], [&](CGameObject& entry) {
                CMapObject* host = HostMapObject(entry);
                if (found != nullptr || host == nullptr || host == this)
                    return;
                auto& object = *host;
                if (!object.HasFlags(ObjectFlag::Alive) || !object.HasFlags(ObjectFlag::Placed) ||
                    object.IsTileObject() == 0)
                    return;
                // Aircraft in the air are passed beneath; landed ones can be hit.
                if (object.IsAircraft() && !object.IsLanded())
                    return;
                const SMapPosition& at = object.GetPosition();
                if (IsKind(object.GetClassId(), kClassId)) {
                    auto& car = static_cast<CTrain&>(object);
                    if (car.m_state == kDerailed || at.Layer() != layer)
                        return;
                    // Another car counts only if the point lies inside its exact footprint, not
                    // merely on a shared tile. Derailed cars were left out above.
                    const uint32_t word =
                        car.GetSingleTile() ? 0x8000u : car.GetTypeFootprintWord(car.GetDirection().heading);
                    const STileRect fine = FootprintRectFineAt(word, at);
                    if (x >= fine.left && x <= fine.right && y >= fine.top && y <= fine.bottom)
                        found = &object;
                    return;
                }
                if (IsKind(object.GetClassId(), ClassId::Passive)) {
                    auto& piece = static_cast<CPassive&>(object);
                    const uint32_t flags = piece.PassiveFlags();
                    // Track pieces and things that are not solid are no obstacle. Other passive
                    // objects go on to the tile tests below.
                    if ((flags & (PassiveFlag::TrackPiece | PassiveFlag::SelfMarkingTrack)) || !piece.IsSolidForHits())
                        return;
                }
                if (IsKind(object.GetClassId(), ClassId::Unit)) {
                    // A unit is in the way when its centre is less than 128 units, half a tile,
                    // from the point.
                    if (at.Layer() == layer && Octagonal(int(at.x) - x, int(at.y) - y) < 128)
                        found = &object;
                    return;
                }
                if (object.GetSingleTile()) {
                    if (at.TileX() == tileX && at.TileY() == tileY && at.Layer() == layer)
                        found = &object;
                    return;
                }
                if (object.CoversTile(tileX, tileY, layer))
                    found = &object;
            });
        }
    }
    return found;
}

// One tick of a derailed car: it drifts on at its last speed, drops faster and faster and tips
// over. Once it is below the ground, or outside a world, it is hit with its own maximum hit points
// and 0 is returned.
int CTrain::FallStep()
{
    const int x = m_position.TileX(), y = m_position.TileY(), layer = m_position.Layer();
    const CWorld* world = WorldAt(x, y);
    if (world == nullptr || m_position.Height() < GroundAt(x, y, layer)) {
        Hit(this, m_position, -1, GetMaxHitPoints(), 0, 0, nullptr, 0);
        return 0;
    }
    const int q = m_travelQuarter & 3;
    const STileRect& rect = world->rect;
    // On the last row of the world in its direction the car stops drifting and falls in place, so
    // the move below cannot leave the map.
    const bool onEdge = q == 0   ? y == rect.top
                        : q == 1 ? x == rect.right - 1
                        : q == 2 ? y == rect.bottom - 1
                                 : x == rect.left;
    const int f = EdgeFraction();
    const bool pastMiddle = (q == 0 || q == 3) ? f < 128 : f > 128;
    SMapPosition next = m_position;
    if (!onEdge)
        next = Moved(m_position, q, m_speed);
    // The drop begins once the car has lost its support, passed the tile's middle, reached the
    // edge or is one tile long; from then on the counter grows every tick.
    if (m_counter > 0 || CarLength() == 1 || onEdge || pastMiddle || !IsOnTrack(x, y, layer, m_direction.heading, 1))
        ++m_counter;
    // The counter makes the fall accelerate: 7, 14, then 21 units, 42 in three ticks. Height is
    // clamped at 0 so that it cannot run into the layer bits.
    const int height = std::max(int(m_position.Height()) - 7 * m_counter, 0);
    next.z = uint16_t((layer << kLayerShift) | height);
    const int pitch = int8_t(m_direction.tilt);
    // Tips by one unit a tick until the pitch reaches 16 either way. The sign depends on whether
    // the car travels the way it faces or backwards.
    if (m_counter > 0 && pitch > -16 && pitch < 16)
        m_direction.tilt = uint8_t(pitch + (q == (m_direction.heading >> 6) ? -1 : 1));
    TRefPtr<CTrain> self(this);
    // On a change of tile the marks are removed while the car still has its old position and
    // written again at the new one.
    if (next.TileX() != x || next.TileY() != y) {
        ClearReserved();
        StampLayerField(0, -1, -1, -1, -1);
        SetPosition(next, m_direction, 3);
        StampLayerField(3, -1, -1, -1, -1);
    } else {
        SetPosition(next, m_direction, 3);
    }
    return 1;
}

// Takes the whole chain off the map. A negative m_parameter means for good; otherwise it is the
// wait in ticks before TryReenter brings the train back. Only the lead is handed to the world,
// which stands for its whole chain.
void CTrain::LeaveMap()
{
    TRefPtr<CTrain> self(this);
    CWorld* world = WorldAt(m_position.TileX(), m_position.TileY());
    const bool comesBack = m_parameter >= 0;
    std::vector<TRefPtr<CTrain>> chain = ChainFrom(this);
    for (const TRefPtr<CTrain>& car : chain) {
        car->m_state = kLeftMap;
        car->m_speed = 0;
        car->ClearStateFlags(kRunningFlag);
        car->SetSmoke(0);
        car->OnStage(comesBack ? 1 : 0);
    }
    if (comesBack && world != nullptr) {
        m_counter = m_parameter;
        world->AddTrackObject(this);
    }
}

// Counts down the wait, then puts the train back at the edge opposite to the one it left by.
// Returns 1 while waiting and 0 once the matter is settled, whether the train returned or was
// dropped.
int CTrain::TryReenter(CWorld* world)
{
    if (--m_counter > 0)
        return 1;
    TRefPtr<CTrain> self(this);
    std::vector<TRefPtr<CTrain>> chain = ChainFrom(this);
    auto drop = [&] {
        // The train does not come back: its cars go for good, which breaks their links.
        for (const TRefPtr<CTrain>& car : chain)
            car->OnStage(0);
        return 0;
    };
    if (world == nullptr || !IsValidWorldRect(world->rect))
        return drop();
    const int q = m_travelQuarter & 3;
    const STileRect& rect = world->rect;
    const int layer = m_position.Layer();
    // The start tile lies on the opposite edge in the same row or column: a train travelling
    // towards higher x comes in at the left. The scan then goes inwards in the travel direction.
    int u = q == 0 || q == 2 ? m_position.TileX() : (q == 1 ? rect.left : rect.right - 1);
    int v = q == 1 || q == 3 ? m_position.TileY() : (q == 0 ? rect.bottom - 1 : rect.top);
    int length = 0;
    for (const TRefPtr<CTrain>& car : chain)
        length += car->CarLength();
    int good = 0, lastX = -1, lastY = -1;
    const int border = world->margin;
    // Looks for as many free track tiles in a row as the train is long. Missing or occupied tiles
    // are skipped only within the margin and before the run has begun; a gap after that, or no
    // track further in, drops the train.
    while (rect.Contains(u, v) && good < length) {
        if (FindTrackPiece(u, v, layer, q * 64) != nullptr && !TileTaken(u, v, layer)) {
            ++good;
            lastX = u;
            lastY = v;
        } else if (good > 0) {
            return drop();
        } else {
            const bool inner = (q & 1) ? (u > rect.left + border && u < rect.right - border - 1)
                                       : (v > rect.top + border && v < rect.bottom - border - 1);
            if (inner)
                return drop();
        }
        u += kStepX[q];
        v += kStepY[q];
    }
    if (good < length)
        return drop();
    // Each car keeps the tile offset from the car before it that it had when the train left.
    std::vector<std::pair<int, int>> tiles;
    // The run's last tile is where the front end goes, so the lead's centre lies its extent
    // further back: in quarter 1 a last tile of 8 and an extent of 1 give 7.
    int ax = lastX - kStepX[q] * m_frontExtent, ay = lastY - kStepY[q] * m_frontExtent;
    for (size_t i = 0; i < chain.size(); ++i) {
        if (i > 0) {
            const CTrain* before = chain[i - 1].Get();
            ax += chain[i]->m_position.TileX() - before->m_position.TileX();
            ay += chain[i]->m_position.TileY() - before->m_position.TileY();
        }
        tiles.emplace_back(ax, ay);
    }
    // A separate loop, because the offsets above are read from the old positions, which placing
    // the cars replaces. The stopped state is also needed by Start below, which refuses any other.
    for (size_t i = 0; i < chain.size(); ++i) {
        CTrain* car = chain[i].Get();
        car->m_state = kStopped;
        car->m_speed = 0;
        car->PlaceOnTrack(tiles[i].first, tiles[i].second, layer, car->m_direction.heading, 0);
    }
    // A train in mode kModeLeave stays standing where it was put. Others set off again without a
    // target and at full speed at once; if Start refuses, the train stands without an order.
    if (m_mode != kModeLeave) {
        if (Start(-1, -1, m_mode, m_parameter))
            m_speed = MaxSpeed();
        else
            m_mode = kModeNone;
    }
    return 0;
}
