/*
 * Flies a strike plane along a velocity that is worked out once, then adjusts only its height to
 * the terrain below. Positions have 256 units to a tile, and m_fine holds them with 256 further
 * steps to a unit, so fractions of a unit carry over between ticks. Launch must run before the
 * first tick: it sets the target, velocity, phase and the -1 that asks for a drop plan. From then
 * on Tick lets the distance to the target decide the phase, the first drop and the departure, and
 * DropBomb hands over the projectiles.
 */
#include "units/aircraft/bomber.h"

#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/active/active_services.h"
#include "objects/parameters/record_names.h"
#include "objects/system/class_registry.h"
#include "players/world/air_strikes.h"
#include "players/world/world_player.h"
#include "weapons/projectiles/projectile.h"
#include "world/tiles/heading.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// 8191 is 0x1FFF, the largest height the low 13 bits of a position's z can hold; Tick leaves the
// three bits above them untouched.
constexpr int kSkyTop = 8191;
constexpr int kCruiseBase = 960;

// Approximates a distance without a root, as the longer side plus half the shorter. Sides of 300
// and 400 give 550 where the true length is 500; along an axis the result is exact, elsewhere it
// is too long by at most about 12 percent.
int Octagonal(int dx, int dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// The players present in the 3 x 3 cells around a point, clipped to the world.
uint16_t PresenceAround(const CWorld* world, const SMapPosition& point)
{
    if (world == nullptr)
        return 0;
    const STileRect& r = world->rect;
    uint16_t mask = 0;
    // A cell spans 4 tiles or 1024 position units, while the world rectangle counts tiles with
    // right and bottom exclusive. That is why 1 is taken off before the shift: a right edge of 128
    // ends at cell 31.
    const int cellX = point.x >> 10, cellY = point.y >> 10;
    for (int cy = std::max(cellY - 1, r.top >> 2); cy <= std::min(cellY + 1, (r.bottom - 1) >> 2); ++cy)
        for (int cx = std::max(cellX - 1, r.left >> 2); cx <= std::min(cellX + 1, (r.right - 1) >> 2); ++cx)
            mask |= CBomber::CellPresenceMask(cx, cy);
    return mask;
}

} // namespace

uint16_t CBomber::CellPresenceMask(int cellX, int cellY)
{
    if (cellX < 0 || cellY < 0 || cellX >= kCellGridSize || cellY >= kCellGridSize)
        return 0;
    return Planes().playerMask[CellIndex(cellX, cellY)];
}

int32_t CBomber::GetSpeed() const { return GetTemplateValue(StrikeCarrierValue::Speed); }
int32_t CBomber::GetPassLength() const { return GetTemplateValue(StrikeCarrierValue::PassLength); }

int CBomber::Save(CStream* stream)
{
    if (!CAircraft::Save(stream))
        return 0;
    WriteRecordName(stream, m_bombTemplate);
    WriteValue(*stream, m_bombsLeft);
    for (int16_t v : m_target)
        WriteValue(*stream, v);
    // Load reads these in the same order, so a value added or moved here has to change there as
    // well, or the fields after it shift.
    const int32_t values[] = {m_phase,   m_spread,  m_dropCountdown, m_dropInterval, m_lateralOffset, m_fine[0],
                              m_fine[1], m_fine[2], m_velocity[0],   m_velocity[1],  m_velocity[2]};
    for (int32_t v : values)
        WriteValue(*stream, v);
    return stream->IsGood() ? 1 : 0;
}

int CBomber::Load(CStream* stream)
{
    if (!CAircraft::Load(stream))
        return 0;
    m_bombTemplate = ReadRecordName(stream);
    ReadValue(*stream, m_bombsLeft);
    for (int16_t& v : m_target)
        ReadValue(*stream, v);
    // A stream that is bad by this point is marked refused; a failure among the eleven values
    // below shows only in the return value.
    if (!stream->IsGood()) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    int32_t* values[] = {&m_phase,   &m_spread,  &m_dropCountdown, &m_dropInterval, &m_lateralOffset, &m_fine[0],
                         &m_fine[1], &m_fine[2], &m_velocity[0],   &m_velocity[1],  &m_velocity[2]};
    for (int32_t* v : values)
        ReadValue(*stream, *v);
    return stream->IsGood() ? 1 : 0;
}

void CBomber::Launch(const SMapPosition& start, const SMapPosition& target, int32_t bombTemplate, int bombCount,
                     int spreadTiles, int lateralOffset)
{
    // Coordinates above 32767 turn negative in these 16-bit fields. Tick casts them back to
    // unsigned before it subtracts, so 40000 is stored as -25536 and read as 40000 again.
    m_target[0] = int16_t(target.x);
    m_target[1] = int16_t(target.y);
    m_target[2] = int16_t(target.z);
    m_bombTemplate = bombTemplate;
    m_bombsLeft = bombCount;
    const int dx = int(target.x) - int(start.x), dy = int(target.y) - int(start.y);
    const SDirection heading{uint8_t(AngleOf(dx, dy)), 0, 0};

    CWorldPlayer* owner = GetOwner();
    const CWorld* world = owner != nullptr ? owner->GetWorld() : nullptr;
    const uint16_t ownBit = owner != nullptr ? ActiveServices::Get().GetPlayerBit(owner) : 0;
    SetSeenMask(uint16_t(PresenceAround(world, target) | CellPresenceMask(start.x >> 10, start.y >> 10) | ownBit));

    Enter(start, heading);
    SetStateFlags(kRunning);

    m_fine[0] = int32_t(start.x) * 256;
    m_fine[1] = int32_t(start.y) * 256;
    m_fine[2] = int32_t(start.z) * 256;
    const uint32_t speed = uint32_t(GetSpeed());
    // The offset scaled by speed over distance gives the step per tick in 1/256 units. With dx
    // 3000, dy 4000 and speed 50, d is 5000 and the velocity is 7680 and 10240, or 30 and 40 units
    // a tick. The squares and products need 64 bits.
    const int64_t d = int64_t(std::sqrt(double(int64_t(dx) * dx + int64_t(dy) * dy)));
    // With start and target on the same point there is no direction to scale, so the plane moves
    // off diagonally at half its speed on both axes. The 24-bit mask keeps the product within an
    // int32_t.
    if (d == 0) {
        m_velocity[0] = m_velocity[1] = int32_t((speed & 0xFFFFFF) * 128);
    } else {
        m_velocity[0] = int32_t(int64_t(dx) * speed * 256 / d);
        m_velocity[1] = int32_t(int64_t(dy) * speed * 256 / d);
    }
    m_velocity[2] = 0;
    m_spread = spreadTiles != 0 ? spreadTiles * 256 : 256;
    m_lateralOffset = std::abs(lateralOffset);
    m_dropInterval = -1;
    m_phase = kApproach;
}

int CBomber::Tick(uint32_t tickFlags)
{
    if (CAircraft::Tick(tickFlags) == 0)
        return 0;
    SpinRotor(1);
    // Fades the overlay by 10 a tick and stops at 0 instead of wrapping the byte: 25, 15, 5, 0.
    SetOverlayLevel(uint8_t(GetOverlayLevel() < 11 ? 0 : GetOverlayLevel() - 10));

    for (int i = 0; i < 3; ++i)
        m_fine[i] += m_velocity[i];
    const int x = m_fine[0] >> 8, y = m_fine[1] >> 8;
    int z = m_fine[2] >> 8;
    // Tiles come from the signed fine position, so a plane just past column 0 gets tile -1 and not
    // a wrapped high column. The bounds test must stay ahead of the plane lookups below, which use
    // these tiles as an index.
    const int tileX = m_fine[0] >> 16, tileY = m_fine[1] >> 16;
    CWorldPlayer* owner = GetOwner();
    const CWorld* world = owner != nullptr ? owner->GetWorld() : nullptr;
    if (world == nullptr || tileX < world->rect.left || tileX >= world->rect.right || tileY < world->rect.top ||
        tileY >= world->rect.bottom) {
        OnStage(0);
        return 0;
    }

    const int d = Octagonal(x - uint16_t(m_target[0]), y - uint16_t(m_target[1]));
    const SWorldPlanes& planes = Planes();
    const int index = TileIndex(tileX, tileY);
    const int ground = std::max(planes.groundHeight[index] & 0x1FFF, int(planes.topHeight[0][index]));
    // Cruise height follows the smoothed surface: a surface of 1000 gives 2960, while 4000 would
    // give 8960 and is capped at 8191.
    const int cruise = std::min(2 * (planes.smoothedSurface[index] & 0x0FFF) + kCruiseBase, kSkyTop);
    // A record without a speed would divide by 0 in the drop plan: it counts as 1.
    const int speed = std::max(GetSpeed(), 1);
    const int passLength = GetPassLength() * 256;
    // Phases only move forward. A pass length of 20 tiles is 5120 units, so the plane is over the
    // target from nearer than 2560 units until it is farther than that again. A phase change
    // affects the height from the next tick on.
    switch (m_phase) {
    case kApproach:
        // Sinks only while a full step still ends above cruise height, so the descent cannot
        // undershoot it.
        if (z > cruise + speed / 3)
            z -= speed / 3;
        if (d < passLength / 2)
            m_phase = kOverTarget;
        break;
    case kOverTarget:
        if (d > passLength / 2)
            m_phase = kLeaving;
        break;
    default:
        if (z > cruise)
            z += speed / 3;
        break;
    }
    // The order matters: first lift the plane out of the ground, then let it climb if it is below
    // cruise in whichever phase, and cap it last so that the height still fits its 13 bits.
    z = std::max(z, ground);
    if (z < cruise)
        z += speed / 2;
    z = std::min(z, kSkyTop);
    m_fine[2] = z * 256;
    SMapPosition at = GetPosition();
    at.x = uint16_t(x);
    at.y = uint16_t(y);
    at.z = uint16_t((at.z & 0xE000) | (z & 0x1FFF));
    MoveTo(at, GetDirection());

    if (m_dropInterval == -1 && d <= m_spread / 3) {
        if (m_bombsLeft > 1) {
            // Splits two thirds of the carpet into bombs + 1 gaps, counted in ticks. A spread of
            // 2048, 4 bombs and speed 40 give 1365 / 5 / 40 = 6. The zero countdown releases the
            // first bomb in this same tick, and later ones follow after 6 ticks of counting down.
            m_dropInterval = (2 * m_spread / 3) / (m_bombsLeft + 1) / speed;
            m_dropCountdown = 0;
        } else {
            // A single bomb waits for the ticks needed to reach the target: 200 units at speed 40
            // make 5.
            m_dropCountdown = m_dropInterval = d / speed;
        }
    }
    // The distance exit applies only to an empty plane; one that still holds bombs flies on until
    // the map's edge ends the pass.
    if (m_bombsLeft <= 0) {
        if (m_phase == kLeaving && d > passLength - m_lateralOffset) {
            OnStage(0);
            return 0;
        }
        return 1;
    }
    if (m_dropInterval != -1) {
        if (m_dropCountdown > 0) {
            --m_dropCountdown;
        } else {
            m_dropCountdown = m_dropInterval;
            DropBomb(ground);
        }
    }
    return 1;
}

void CBomber::DropBomb(int ground)
{
    // Counted before the template is tried, so a bomb that cannot be created is used up and not
    // tried again on later ticks.
    --m_bombsLeft;
    auto* bomb = new CProjectile;
    if (!bomb->InitFromTemplate(m_bombTemplate)) {
        bomb->Release();
        return;
    }
    const SMapPosition at = GetPosition();
    bomb->SetSeenMask(GetVisibility());
    bomb->Launch(0, 0, std::max(int(at.Height()) - ground, 0), nullptr, 0, 0);
    bomb->SetPosition(at, SDirection{GetDirection().heading, 0, 0}, 1);
    bomb->SetShooter(GetOwner());
    // The aim point lies straight below: the same x, y and upper z bits, with the ground height in
    // the low 13 bits.
    bomb->Start(SMapPosition{at.x, at.y, uint16_t((at.z & 0xE000) | (ground & 0x1FFF))});
    bomb->Release(); // the world holds it from here
}

namespace {
TClassRegistration<CBomber> s_bomberRegistration;
} // namespace
