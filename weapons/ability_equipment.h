#pragma once
// CAbilityEquipment: the equipment that gives its carrier an aura. Every 21 ticks it sends a set
// of notices (level bonus, visibility, detection, bonuses and marks) to the objects of the
// chosen players in the cells around its carrier, or to the carrier alone, and it may turn its
// yaw steadily meanwhile. Units ask their ability equipment which ability bits they carry.

#include <cstdint>

#include "objects/equipment.h"

// Values of the equipment's template record (value i is the 32-bit word at byte 4 i).
namespace AbilityValue {
constexpr int Mask = 22;       // byte 88: the ability bits
constexpr int Radius = 23;     // byte 92: cells; -1 the carrier only
constexpr int Spin = 24;       // byte 96: added to the yaw every tick
constexpr int LevelBonus = 25; // byte 100: argument of bits 0x001 and 0x100
constexpr int BonusB = 26;     // byte 104: argument of bit 0x010
constexpr int BonusC = 27;     // byte 108: argument of bit 0x020
} // namespace AbilityValue

// The ability bits and whom they reach in the cells around the carrier.
namespace Ability {
constexpr int32_t LevelBonus = 0x001;    // friends: level bonus
constexpr int32_t AddVisibility = 0x002; // every other player: seen by the owner's friends
constexpr int32_t MarkA = 0x004;         // enemies
constexpr int32_t AddDetection = 0x008;  // friends: hidden from every player but the friends
constexpr int32_t BonusB = 0x010;        // friends
constexpr int32_t BonusC = 0x020;        // friends
constexpr int32_t MarkB = 0x040;         // friends
constexpr int32_t MarkC = 0x080;         // every other player: marked for the owner's friends
constexpr int32_t CarrierLevel = 0x100;  // the carrier alone: level bonus
} // namespace Ability

class CMapObject;

class CAbilityEquipment : public CEquipment {
public:
    static constexpr CTypeMask kClassId = ClassId::AbilityEquipment;
    static constexpr int32_t kPulseInterval = 21;
    static constexpr int32_t kCarrierOnly = -1;

    CAbilityEquipment() = default;

    uint32_t GetClassId() const override { return kClassId; }
    // Saved after the equipment part: countdown, ability mask, spin (i32 each).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // The equipment set-up, then the ability mask and the spin from the record.
    int InitFromTemplate(int32_t templateRef) override;
    // The equipment tick, then the yaw turns by the spin, and every 21st tick the pulse. 1.
    int Tick(uint32_t tickFlags) override;

    // Sends the notices of one pulse.
    void Pulse();

    int32_t GetCountdown() const { return m_countdown; }
    int32_t GetAbilityMask() const { return m_abilityMask; }
    int32_t GetSpin() const { return m_spin; }

private:
    // The notices of the ability bits in `bits` whose player mask holds `playerBit`, in the
    // order of the bits.
    void Notify(CMapObject& receiver, int32_t bits, uint16_t playerBit, uint16_t friends, uint16_t others,
                uint16_t enemies);

    int32_t m_countdown = kPulseInterval;
    int32_t m_abilityMask = 0;
    int32_t m_spin = 0;
};
