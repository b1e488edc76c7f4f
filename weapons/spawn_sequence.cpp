/*
 * Stages an effect as a timed list of object creations read from a template record.
 * StartSpawnSequence makes a sequence, and Start looks up the record, runs steps due at time 0 and
 * hands the sequence to the world. From then on Tick compares a counter with the next step's time,
 * and RunStep chooses how to create the object from the class id in that step's own record.
 * Origin, angles and visibility mask are fixed at the start and shared by the steps. Load restores
 * this state but looks the record up again from the saved type.
 */
#include "weapons/spawn_sequence.h"

#include "core/containers/tables.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/parameters/record_names.h"
#include "objects/system/class_registry.h"
#include "objects_special/animated_effect.h"
#include "objects_special/ballistic_fragment.h"
#include "objects_special/targeted_effect.h"
#include "weapons/projectiles/flight_geometry.h"
#include "weapons/projectiles/projectile.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// Position units in a quarter tile.
constexpr int kQuarterTile = 64;
// Sequences started by the at-once steps of sequences being started: a type whose first step
// starts its own type at time 0 would otherwise recurse without end.
constexpr int kMaxStartNesting = 16;

// Sets up an object of a type with the sequence's visibility; null (nothing left behind) when
// its record is refused.
template <class T>
T* MakeObject(int32_t type, uint16_t visibilityMask)
{
    // The caller owns the reference returned and has to release it once the object is placed.
    auto* object = new T;
    if (object == nullptr)
        return nullptr;
    if (!object->InitFromTemplate(type)) {
        object->Release();
        return nullptr;
    }
    object->SetSeenMask(visibilityMask);
    return object;
}

} // namespace

// Entries lie one after another, so the Time word of step 2 is value 20 + 2 * 5 + 1 = 31. Without
// a record the answer is -1, which as a Type reads as the end of the sequence.
int32_t CSpawnSequence::StepValue(int step, int word) const
{
    return m_record != nullptr ? m_record->GetValue(SpawnStep::kFirstValue + step * SpawnStep::kWords + word) : -1;
}

void CSpawnSequence::Start(int32_t type, CWorld* world, const SMapPosition& position, const SDirection& angles,
                           uint16_t visibilityMask)
{
    if (world == nullptr)
        world = CurrentWorld();
    if (world == nullptr)
        return;
    m_type = type;
    m_record = ObjectServices::GetRecord(type);
    m_origin = position;
    m_angles = angles;
    m_visibilityMask = visibilityMask;
    m_tickCounter = 0;
    if (m_record == nullptr || StepValue(0, SpawnStep::Type) == -1)
        return;
    SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    m_nextTime = StepValue(0, SpawnStep::Time);
    m_step = 0;
    // The world's ticks begin only after listing, so a step at time 0 has to run here. With steps
    // at 0, 0 and 5 this call runs the first two and leaves the counter at 1; the fifth world tick
    // then runs the third.
    if (m_nextTime == 0) {
        static int nesting = 0; // starts in progress on the game thread
        // The count is shared by all sequences, so it measures the depth of the whole chain. A
        // refused sequence is not listed either, which drops its later steps as well.
        if (nesting >= kMaxStartNesting)
            return;
        ++nesting;
        const bool going = Tick(*world);
        --nesting;
        if (!going)
            return;
    }
    world->AddSpawnSequence(this);
}

// Times are matched by equality, so a record must list its steps in rising or equal time; a step
// set earlier than the one before it would not come due in the normal run of the counter.
bool CSpawnSequence::Tick(CWorld& world)
{
    const int32_t now = m_tickCounter;
    m_tickCounter = int32_t(uint32_t(now) + 1); // wraps: a loaded counter may be the greatest number
    if (now != m_nextTime)
        return true;
    AddRef(); // a step may start a sequence that ends the world's hold on this one
    bool going = true;
    // Steps that share a time run in the same tick, in record order.
    while (m_nextTime == now) {
        RunStep(world, m_step);
        // The next entry is examined before m_step moves, so m_step stays within 0 to 7, the range
        // Load insists on.
        if (m_step >= SpawnStep::kCount - 1 || StepValue(m_step + 1, SpawnStep::Type) == -1) {
            going = false;
            break;
        }
        ++m_step;
        m_nextTime = StepValue(m_step, SpawnStep::Time);
    }
    Release();
    return going;
}

SMapPosition CSpawnSequence::SpawnPoint(const CWorld& world, int distance, int direction) const
{
    if (distance <= 0)
        return m_origin;
    // The sum wraps as a byte angle: heading 200 and direction 100 give 44.
    const uint8_t a = uint8_t(m_angles.heading + direction);
    const double reach = double(distance) * kQuarterTile;
    SMapPosition point = m_origin;
    // Adding the sine to x and subtracting the cosine from y makes angle 0 point toward smaller y.
    // A distance of 3 reaches 192 units, three quarters of a tile.
    point.x = uint16_t(m_origin.x + RoundProduct(SinTable[a], reach));
    point.y = uint16_t(m_origin.y - RoundProduct(CosTable[a], reach));
    const int tileX = point.x >> 8;
    const int tileY = point.y >> 8;
    const STileRect& r = world.rect;
    // The right and bottom edges are exclusive. A coordinate that went below zero has wrapped to a
    // high tile by now, for example -64 to tile 255, so it is tested as such.
    if (tileX < r.left || tileX >= r.right || tileY < r.top || tileY >= r.bottom)
        return m_origin;
    return point;
}

void CSpawnSequence::RunStep(CWorld& world, int step)
{
    const int32_t type = StepValue(step, SpawnStep::Type);
    const CTemplateRecord* record = ObjectServices::GetRecord(type);
    // A missing record skips this step only; Tick carries on with the next one.
    if (record == nullptr)
        return;
    const int direction = StepValue(step, SpawnStep::Direction);
    const SMapPosition point = SpawnPoint(world, StepValue(step, SpawnStep::Distance), direction);
    const auto kind = uint32_t(record->GetValue(TemplateValue::ClassId));
    if (IsKind(kind, ClassId::AnimatedEffect)) {
        PlaceAnimatedEffect(type, point, m_angles, m_visibilityMask);
    } else if (IsKind(kind, ClassId::TargetedEffect)) {
        if (auto* trail = MakeObject<CTargetedEffect>(type, m_visibilityMask)) {
            trail->SetPosition(point, m_angles, 1);
            trail->Release(); // the cells hold it
        }
    } else if (IsKind(kind, ClassId::BallisticFragment)) {
        if (auto* fragment = MakeObject<CBallisticFragment>(type, m_visibilityMask)) {
            // Only the fragment has its heading turned by the step's direction, so it flies the
            // way it was offset; the other kinds take the sequence's angles unchanged.
            fragment->Launch(point, SDirection{uint8_t(m_angles.heading + direction), m_angles.tilt, m_angles.roll});
            fragment->Release();
        }
    } else if (IsKind(kind, ClassId::Projectile)) {
        if (auto* projectile = MakeObject<CProjectile>(type, m_visibilityMask)) {
            projectile->ExplodeAt(point, m_angles);
            projectile->Release();
        }
    } else if (IsKind(kind, ClassId::SpawnSequence)) {
        // The computed point becomes the origin of the new sequence, whose own steps at time 0 run
        // inside this call.
        StartSpawnSequence(type, &world, point, m_angles, m_visibilityMask);
    }
}

// The order and width of these writes are the saved format, and Load has to read them the same
// way.
int CSpawnSequence::Save(CStream* stream)
{
    CRefPersistent::Save(stream);
    WriteRecordName(stream, m_type);
    WriteValue(*stream, m_visibilityMask);
    for (uint16_t word : {m_origin.x, m_origin.y, m_origin.z})
        WriteValue(*stream, word);
    for (uint8_t angle : {m_angles.heading, m_angles.tilt, m_angles.roll})
        WriteValue(*stream, angle);
    for (int32_t word : {m_tickCounter, m_nextTime, m_step})
        WriteValue(*stream, word);
    return stream->IsGood() ? 1 : 0;
}

int CSpawnSequence::Load(CStream* stream)
{
    CRefPersistent::Load(stream);
    m_type = ReadRecordName(stream);
    m_record = m_type >= 0 ? ObjectServices::GetRecord(m_type) : nullptr;
    if (m_record == nullptr) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    ReadValue(*stream, m_visibilityMask);
    // Read into locals first, so that origin and angles change only once all six values have
    // arrived.
    uint16_t origin[3] = {};
    uint8_t angles[3] = {};
    for (uint16_t& word : origin)
        ReadValue(*stream, word);
    for (uint8_t& angle : angles)
        ReadValue(*stream, angle);
    if (!stream->IsGood()) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    m_origin = {origin[0], origin[1], origin[2]};
    m_angles = {angles[0], angles[1], angles[2]};
    for (int32_t* word : {&m_tickCounter, &m_nextTime, &m_step})
        ReadValue(*stream, *word);
    // The step indexes the record's eight entries.
    if (!stream->IsGood() || m_step < 0 || m_step >= SpawnStep::kCount) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    return 1;
}

void StartSpawnSequence(int32_t type, CWorld* world, const SMapPosition& position, const SDirection& angles,
                        uint16_t visibilityMask)
{
    auto* sequence = new CSpawnSequence;
    if (sequence == nullptr)
        return;
    sequence->Start(type, world, position, angles, visibilityMask);
    sequence->Release(); // the world's list keeps a running sequence
}

namespace {
TClassRegistration<CSpawnSequence> s_spawnSequenceRegistration;
} // namespace
