#pragma once
// CBomber: a plane of an air strike that makes one straight pass over a target point, drops its
// bombs along its path around the target and flies on until it leaves the map. Launch starts it
// at the edge of its approach; its tick flies it: it sinks to cruise height on the approach,
// plans its drops once it comes within a third of the carpet's length of the target, and climbs
// away after the pass.

#include <cstdint>

#include "units/aircraft/aircraft.h"

class CBomber : public CAircraft {
public:
    static constexpr CTypeMask kClassId = 0x2040101;
    static constexpr int kApproach = 0;
    static constexpr int kOverTarget = 1;
    static constexpr int kLeaving = 2;

    uint32_t GetClassId() const override { return kClassId; }
    // The aircraft block, then the bomb template (as a record name), bombsLeft, the target (three
    // 16-bit values) and the eleven 4-byte values from phase to velocityZ.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // The active tick, the rotor, the flight step, the drop plan and the drops; 0 when the
    // bomber left the map.
    int Tick(uint32_t tickFlags) override;

    // Starts the pass from `start` toward `target`: seen by the players around the target and at
    // the start and by its owner, it enters the map and flies at its record's speed. The carpet
    // is `spreadTiles` long (at least one tile); `lateralOffset` is its place in the formation.
    void Launch(const SMapPosition& start, const SMapPosition& target, int32_t bombTemplate, int bombCount,
                int spreadTiles, int lateralOffset);

    // The player-presence mask of one 4 x 4-tile cell (0 outside the planes).
    static uint16_t CellPresenceMask(int cellX, int cellY);

    int32_t GetSpeed() const;
    int32_t GetPassLength() const;
    int GetPhase() const { return m_phase; }
    int GetBombsLeft() const { return m_bombsLeft; }
    int GetDropInterval() const { return m_dropInterval; }
    int GetDropCountdown() const { return m_dropCountdown; }
    int GetSpread() const { return m_spread; }
    void GetVelocity(int32_t out[3]) const
    {
        out[0] = m_velocity[0];
        out[1] = m_velocity[1];
        out[2] = m_velocity[2];
    }

private:
    // Drops one bomb straight down from where the bomber is, `ground` the height below it.
    void DropBomb(int ground);

    int32_t m_bombTemplate = -1;
    int32_t m_bombsLeft = 0;
    int16_t m_target[3] = {0, 0, 0};
    int32_t m_phase = 0;
    int32_t m_spread = 256;
    int32_t m_dropCountdown = -1;
    int32_t m_dropInterval = -1;
    int32_t m_lateralOffset = 0;
    int32_t m_fine[3] = {0, 0, 0};
    int32_t m_velocity[3] = {0, 0, 0};
};
