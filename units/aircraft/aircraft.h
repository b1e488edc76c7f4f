#pragma once
// CAircraft: the base of the flying objects that are not units (the bomber of an air strike, the
// transporter). It spins a rotor and marks the tile under itself: bit 15 of the tile's word in
// the flight-mask plane tells other code that an aircraft is overhead. The mark is set while at
// least one aircraft stands over the tile: an aircraft that leaves a tile clears it only when no
// other aircraft on the map is over that tile, so two aircraft over one tile do not lose it.

#include <cstdint>

#include "objects/active/active.h"

class CAircraft : public CActive {
public:
    static constexpr CTypeMask kClassId = ClassId::Aircraft;
    static constexpr uint16_t kAirMark = 0x8000;
    static constexpr uint8_t kRotorFlag = 0x01;
    static constexpr uint8_t kHatchFlag = 0x02;
    // The rotor turns this far a tick; the model's second animation shows the spinning rotor from
    // this frame on.
    static constexpr int kRotorStep = 22;
    static constexpr int kSpinningFrame = 24;
    // State flag: the aircraft is running.
    static constexpr uint8_t kRunning = 0x10;

    uint32_t GetClassId() const override { return kClassId; }
    // The active block, then rotorFlags and rotorAngle (one byte each).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // The active set-up; then the rotor flags from the template, and the aircraft runs.
    int InitFromTemplate(int32_t templateRef) override;
    // Off the map: the mark of its tile goes (unless another aircraft is there), then the active step.
    void OnStage(int stage) override;
    int IsAircraft() override { return 1; }
    // The spin-angle query: the rotor angle the drawer turns the mesh's rotor parts by.
    int GetSpinAngle() override { return m_rotorAngle; }
    // The aircraft's sun shadow: cast from the flying height.
    int GetShadowKind() override { return kShadowKind; }
    static constexpr int kShadowKind = 13;
    // The 55 pointer kinds the interface uses while the aircraft is selected: the ground (0-5)
    // selects, objects (6-48) are picked, the rest (49-54) does nothing.
    static constexpr int kPointerEntries = 55;
    virtual void FillPointerTable(int32_t table[kPointerEntries]);
    // The active registration, then the mark of its tile when it is on the map (after loading).
    void RegisterId() override;
    // An aircraft that would be disabled is destroyed instead.
    void Disable() override;
    // Moves the aircraft; the mark follows it when it crosses into another tile.
    virtual void MoveTo(const SMapPosition& position, const SDirection& direction);

    // Places the aircraft on the map, marks its tile, gives it its object id and its look.
    int Enter(const SMapPosition& position, const SDirection& direction);
    // Only aircraft with a rotor: on turns it a step and shows the spinning frame; off stops it.
    void SpinRotor(int on);
    uint8_t GetRotorAngle() const { return m_rotorAngle; }
    uint8_t GetRotorFlags() const { return m_rotorFlags; }

    // The air mark of a tile: set it, or clear it unless another placed aircraft than `leaving`
    // is over the tile.
    static void SetAirMark(int tileX, int tileY);
    static void ClearAirMark(int tileX, int tileY, const CGameObject* leaving);

private:
    uint8_t m_rotorFlags = 0;
    uint8_t m_rotorAngle = 0;
};
