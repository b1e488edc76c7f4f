/*
 * Moves a thrown piece tick by tick until it lands, expires or leaves the world, then creates what
 * follows from it. Launch must come after InitFromTemplate and SetSeenMask, because it reads the
 * template and copies the mask to the trail. It turns speed, range and elevation into the steps
 * and climb that Tick uses up. Each ending found by Tick goes through Finish, which spawns the
 * impact and children before OnStage takes the fragment out. Children are fragments of the same
 * class, launched in the same way.
 */
#include "objects_special/ballistic_fragment.h"

#include <algorithm>
#include <cmath>

#include "core/containers/tables.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/system/class_registry.h"
#include "objects/system/random_streams.h"
#include "objects_special/animated_effect.h"
#include "objects_special/targeted_effect.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

TORVANE_DEFINE_POOL(CBallisticFragment, true)

namespace {

// Ticks of flight over which the landing test takes the plain ground of the layer, so that a
// fragment thrown from a roof or a bridge does not land on it at once.
constexpr int kLaunchReach = 384;
constexpr int kSteepestFall = -60;
constexpr int kDropPerStep = 7;

// The nearest integer, halves to even (the rounding of the processor's default mode).
int Nearest(float value) { return int(std::lrint(value)); }

} // namespace

CBallisticFragment::~CBallisticFragment() { DropTrail(); }

// Clearing the pointer makes repeated calls harmless; the destructor, the link releases and
// OnStage can all come here for one fragment.
void CBallisticFragment::DropTrail()
{
    if (m_trail)
        m_trail->Release();
    m_trail = nullptr;
}

void CBallisticFragment::DropObjectLinks()
{
    DropTrail();
    CMapEffect::DropObjectLinks();
}

void CBallisticFragment::ReleaseLinks(int stage)
{
    DropTrail();
    CMapEffect::ReleaseLinks(stage);
}

void CBallisticFragment::OnStage(int stage)
{
    // The extra reference keeps the fragment alive through the base class's stage change. The
    // trail must be told to go idle before DropTrail forgets it.
    AddRef();
    if (m_trail) {
        m_trail->SetIdle();
        DropTrail();
    }
    CMapEffect::OnStage(stage);
    Release();
}

int CBallisticFragment::InitFromTemplate(int32_t templateRef)
{
    if (!CMapEffect::InitFromTemplate(templateRef))
        return 0;
    SetLife(GetTemplateValue(FragmentValue::Life));
    return 1;
}

void CBallisticFragment::Launch(const SMapPosition& position, const SDirection& direction)
{
    SetPosition(position, direction, 1);
    // One draw varies ticks, distance, elevation and heading together. With r = 47, a speed of 20
    // becomes 3 + 15 = 18, a range of 20 gives 1280 and then 23 + 960 = 983, and an elevation of
    // 40 becomes 3 + 30 = 33.
    const int r = DrawFromStream(RandomStream::Effects);
    int ticks = GetTemplateValue(FragmentValue::Speed);
    if (ticks <= 0)
        ticks = 5;
    int distance = (GetTemplateValue(FragmentValue::Range) & 0xFFFFFF) * 64;
    int elevation = GetTemplateValue(FragmentValue::Elevation);
    if (elevation >= 63)
        elevation = 62;
    // Each between three and five quarters of itself.
    ticks = (r % ticks) / 2 + 3 * ticks / 4;
    if (distance > 0)
        distance = (r % distance) / 2 + 3 * distance / 4;
    if (elevation > 0)
        elevation = (r % elevation) / 2 + 3 * elevation / 4;
    SDirection launched = direction;
    // Scaling can pass the limit set above: 62 may grow to 30 + 46 = 76, which is cut to 63.
    launched.tilt = uint8_t(std::min(elevation, 63));
    // Bit 5 of the draw turns the heading by 16 one way or the other, and the byte wraps: 250 + 16
    // becomes 10.
    launched.heading = uint8_t(launched.heading + (r & 0x20) - 16);
    m_direction = launched;
    // This quotient acts as the flight's length in ticks, and m_speed as the distance covered in
    // each. Distance 983 and ticks 18 give perTick 54 and m_speed 983 / 54 = 18. The decrement, 2
    // * (33 << 16) / 54 = 80099, brings the pitch to level after about half of that, 27 ticks. The
    // minimum of 1 protects both divisions.
    int perTick = ticks > 0 ? distance / ticks : 0;
    if (perTick == 0)
        perTick = 1;
    m_climb = int32_t(uint32_t(int8_t(launched.tilt)) << 16);
    if (m_climb > 0) {
        m_climbDecrement = 2 * m_climb / perTick;
        m_speed = distance / perTick;
        m_stepX = Nearest(SinTable[launched.heading] * float(m_speed));
        m_stepY = -Nearest(CosTable[launched.heading] * float(m_speed));
    } else {
        m_climbDecrement = 0;
        // Without a climb this field counts ticks of falling instead of holding a horizontal step,
        // so it must start at 0.
        m_stepY = 0;
    }
    const int32_t trail = GetTemplateValue(FragmentValue::Trail);
    if (trail != -1) {
        if (auto* effect = new CTargetedEffect) {
            DropTrail();
            m_trail = effect; // the creation reference
            if (effect->InitFromTemplate(trail)) {
                effect->SetSeenMask(GetSeenMask());
                effect->SetPosition(m_position, SDirection{launched.heading, 0, 0}, 1);
                effect->SetStillPuffs();
            } else {
                DropTrail();
            }
        }
    }
    // The reach works as a length: at 18 units a tick, 384 / 18 + 1 gives 22 ticks. A template
    // speed of 1 scales down to 0 ticks, hence the second case.
    m_launchCountdown = ticks > 0 ? kLaunchReach / ticks + 1 : kLaunchReach + 1;
}

int CBallisticFragment::Finish(bool land)
{
    AddRef(); // leaving the world may drop every other reference
    // Impact and children take position, heading and seen mask from this fragment, so they are
    // made before it leaves.
    if (land) {
        SpawnImpact();
        SpawnChildren();
    }
    OnStage(0);
    Release();
    return 0;
}

int CBallisticFragment::Tick(uint32_t tickFlags)
{
    CGameObject::Tick(tickFlags);
    // Life is spent before the move, so an expiring fragment makes its impact where the last tick
    // left it.
    SetRemainingLife(GetRemainingLife() - 1);
    if (GetRemainingLife() <= 0)
        return Finish(true);
    int pitch;
    int x = m_position.x;
    int y = m_position.y;
    int z = m_position.z;
    if (m_climbDecrement > 0) {
        m_climb -= m_climbDecrement;
        // Bits 16 to 23 are read as a signed byte: 33 << 16 less 80099 is 2082589, which gives
        // pitch 31.
        pitch = int8_t(uint32_t(m_climb) >> 16);
        // Arcs start climbing, so a falling fragment falls half as fast again every tick.
        if (pitch < 0)
            m_climbDecrement += m_climbDecrement / 2;
        if (pitch < kSteepestFall) {
            pitch = kSteepestFall;
            m_climbDecrement = 0;
        }
        x += m_stepX;
        y += m_stepY;
        z += Nearest(TanTable[uint8_t(pitch)] * float(m_speed));
    } else {
        pitch = int8_t(m_direction.tilt);
        // A fragment launched without a climb falls 0, 7, 14 and 21 units in its first four ticks,
        // 42 in all.
        z -= kDropPerStep * m_stepY;
        ++m_stepY;
    }
    // A negative height would wrap in 16 bits, -5 becoming 65531, and put the fragment in a high
    // layer; hence the floor of 0.
    const SMapPosition next{uint16_t(x), uint16_t(y), uint16_t(std::max(z, 0))};
    // The world's edge is tested only when the tile changes, and before that tile is used as an
    // index into the planes.
    if (next.TileX() != m_position.TileX() || next.TileY() != m_position.TileY()) {
        const CWorld* world = CurrentWorld();
        if (world == nullptr || !world->rect.Contains(next.TileX(), next.TileY()))
            return Finish(false);
    }
    const int layer = next.Layer();
    // The low 13 bits are the height within the layer; the ground values are masked alike so that
    // the two compare.
    const int height = next.z & 0x1FFF;
    const int tile = TileIndex(next.TileX(), next.TileY());
    // Layers above the planes have no ground: such a fragment flies on until its life ends.
    int ground = -1;
    if (m_launchCountdown > 0) {
        --m_launchCountdown;
        ground = layer == 0 ? Planes().groundHeight[tile] & 0x1FFF : kFlatGround;
    } else if (layer < kWorldLayers) {
        ground = Planes().topHeight[layer][tile] & 0x1FFF;
    }
    if (height < ground)
        return Finish(true); // from the last point above the ground
    SetPosition(next, SDirection{m_direction.heading, uint8_t(pitch), 0}, 3);
    if (m_trail)
        m_trail->Advance(next, 0);
    return 1;
}

void CBallisticFragment::SpawnImpact()
{
    int32_t impact = GetTemplateValue(FragmentValue::Impact);
    if (impact == -1)
        return;
    const CTemplateRecord* record = ObjectServices::GetRecord(impact);
    if (record == nullptr)
        return;
    const SDirection direction{m_direction.heading, 0, 0};
    if (IsKind(CTypeMask(record->GetValue(TemplateValue::ClassId)), ClassId::AnimatedEffect)) {
        // PickEffectVariant receives the address of impact and may replace it, so the effect
        // placed can differ from the template's own. If it returns false, nothing is placed.
        if (PickEffectVariant(impact, m_position, &impact))
            PlaceAnimatedEffect(impact, m_position, direction, GetSeenMask());
        return;
    }
    ObjectServices::World().StartSpawnSequence(impact, CurrentWorld(), m_position, direction, GetSeenMask());
}

// An empty slot is skipped and does not end the loop. Slot 2 reads template values 25 + 6 = 31 and
// 26 + 6 = 32. Children run this same code when they land, so a chain of templates must end in one
// that names no child.
void CBallisticFragment::SpawnChildren()
{
    for (int i = 0; i < FragmentValue::ChildCount; ++i) {
        const int32_t child = GetTemplateValue(FragmentValue::Child + FragmentValue::ChildStride * i);
        if (child == -1)
            continue;
        auto* fragment = new CBallisticFragment;
        if (fragment == nullptr)
            return;
        if (fragment->InitFromTemplate(child)) {
            fragment->SetSeenMask(GetSeenMask());
            const int turn = GetTemplateValue(FragmentValue::ChildTurn + FragmentValue::ChildStride * i);
            // The heading wraps in its byte: 240 + 32 gives 16. The tilt of 0 has no effect, as
            // Launch sets it from the child's own template.
            fragment->Launch(m_position, SDirection{uint8_t(m_direction.heading + turn), 0, 0});
        }
        fragment->Release(); // the world holds it from here
    }
}

// Load walks the same field list in the same order, with the trail last.
int CBallisticFragment::Save(CStream* stream)
{
    if (!CMapEffect::Save(stream))
        return 0;
    for (const int32_t* field : {&m_stepX, &m_stepY, &m_speed, &m_climb, &m_climbDecrement, &m_launchCountdown})
        stream->Write(field, 4);
    WriteObjectReference(stream, m_trail);
    return stream->IsGood() ? 1 : 0;
}

int CBallisticFragment::Load(CStream* stream)
{
    if (!CMapEffect::Load(stream))
        return 0;
    for (int32_t* field : {&m_stepX, &m_stepY, &m_speed, &m_climb, &m_climbDecrement, &m_launchCountdown})
        stream->Read(field, 4);
    // A trail already held is released before the loaded one takes its place.
    DropTrail();
    m_trail = ReadHeldObject<CTargetedEffect>(stream, this);
    return stream->IsGood() ? 1 : 0;
}

namespace {
TClassRegistration<CBallisticFragment> s_ballisticFragmentRegistration;
} // namespace
