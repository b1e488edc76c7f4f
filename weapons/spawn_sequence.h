#pragma once
// CSpawnSequence: a timed script of up to eight steps from its template record that stages an
// effect made of several parts (explosions, death effects, impacts). Each step creates one object
// at a point given by distance and direction from the sequence's position: an animated effect, a
// trail emitter, a ballistic fragment, a projectile that blasts at once, or a further sequence.
// A sequence is no map object: its world keeps it in the list of running sequences and ticks it
// once per world tick until its last step has run.

#include <cstdint>

#include "objects/game_object.h"

class CWorld;

// The record's steps: eight entries of five words from value 20 (byte 80).
namespace SpawnStep {
constexpr int kFirstValue = 20;
constexpr int kWords = 5;
constexpr int kCount = 8;
// Words of an entry.
constexpr int Type = 0;      // template reference to create; -1 ends the sequence before the step
constexpr int Time = 1;      // tick counter value at which the step runs
constexpr int Distance = 2;  // in quarter tiles (64 position units); 0 or less: at the position
constexpr int Direction = 3; // angle byte relative to the sequence's heading
} // namespace SpawnStep

class CSpawnSequence : public CGameObject {
public:
    static constexpr CTypeMask kClassId = ClassId::SpawnSequence;

    CSpawnSequence() = default;

    uint32_t GetClassId() const override { return kClassId; }
    // Saved after the persistent part: type (record name), visibility mask (u16), position
    // (3 x u16), angles (3 x u8), tick counter, next time, step (i32 each). A type whose record is
    // missing fails the load.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;

    // Starts the sequence of a type in a world (null: the current world; without one nothing
    // happens) at a position with the angles; every object it makes is seen by `visibilityMask`.
    // A type without a record, or whose first step is -1, does nothing. A first step at time 0
    // runs at once; the sequence is listed in the world (which holds a reference) unless that
    // already ended it. Starts nested more than 16 deep in at-once steps are refused.
    void Start(int32_t type, CWorld* world, const SMapPosition& position, const SDirection& angles,
               uint16_t visibilityMask);
    using CGameObject::Tick;
    // One tick: runs the steps due at the tick counter before it grows. False when the sequence
    // has ended (the world then drops it).
    bool Tick(CWorld& world);

    // The point of a step: `distance` quarter tiles from the position toward heading + direction;
    // the position itself for distance 0 or less, or when the point's tile lies outside the
    // world's playable rectangle.
    SMapPosition SpawnPoint(const CWorld& world, int distance, int direction) const;

    int32_t GetType() const { return m_type; }
    int32_t GetTickCounter() const { return m_tickCounter; }
    int32_t GetNextTime() const { return m_nextTime; }
    int32_t GetStep() const { return m_step; }
    uint16_t GetVisibilityMask() const { return m_visibilityMask; }
    const SMapPosition& GetOrigin() const { return m_origin; }
    const SDirection& GetAngles() const { return m_angles; }

private:
    int32_t StepValue(int step, int word) const;
    // Creates the step's object.
    void RunStep(CWorld& world, int step);

    int32_t m_type = -1;
    const CTemplateRecord* m_record = nullptr; // looked up again on loading
    uint16_t m_visibilityMask = 0;
    SMapPosition m_origin;
    SDirection m_angles;
    int32_t m_tickCounter = 0;
    int32_t m_nextTime = 0;
    int32_t m_step = 0;
};

// Starts a sequence of the type (see CSpawnSequence::Start); the caller keeps no reference.
void StartSpawnSequence(int32_t type, CWorld* world, const SMapPosition& position, const SDirection& angles,
                        uint16_t visibilityMask);
