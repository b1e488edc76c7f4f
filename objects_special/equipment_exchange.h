#pragma once
// CEquipmentExchange: the temporary equipment that stands in a mount slot of an active object
// while the part in that slot is exchanged for another. Re-equipping a slot whose template names
// an exchange equipment (CActive::GetExchangeTemplate) makes one and starts it: it takes the old
// part into itself, opens (its mesh animation up to the half-way frame), waits the exchange time
// of the new templates, swaps the parts by its mode, closes (the rest of the animation), puts the
// resulting part back into the slot and goes. While it runs, the part it holds is drawn and
// placed where a part of that slot would be: it passes the questions for its mounted object's
// place and arc to the object it is mounted on.
//
// A slot holds a part and, mounted on the part, its sub-part (a weapon's ammunition). The mode
// says what is new: bit 0 a part from the first template, bit 1 a sub-part (from the second
// template when bit 0 is set too, else from the first); with neither the slot ends up empty.
//
// Depends on: the equipment and active-object bases (objects/), the active-object service for
// the owner's notices and the part families.

#include <cstdint>

#include "objects/designs/unit_design.h"
#include "objects/equipment.h"

class CActive;

// Template value of the new parts that the exchange waits for (ticks).
namespace ExchangeValue {
constexpr int ExchangeTime = 7;
} // namespace ExchangeValue

namespace ExchangePhase {
constexpr int32_t Idle = -1; // made, not started
constexpr int32_t Opening = 0;
constexpr int32_t Exchanging = 1;
constexpr int32_t Closing = 2;
} // namespace ExchangePhase

namespace ExchangeMode {
constexpr int32_t NewPart = 1;
constexpr int32_t NewSubPart = 2;
} // namespace ExchangeMode

// Owner notices of the exchange (the world player's interface).
namespace ExchangeNotice {
constexpr int Started = 1;
constexpr int Finished = 2;
} // namespace ExchangeNotice

class CEquipmentExchange : public CEquipment {
public:
    static constexpr CTypeMask kClassId = ClassId::ReEquipment;

    CEquipmentExchange() = default;

    // Makes the exchange equipment of `exchangeTemplate` for the unit's owner and starts it on the
    // slot with the templates of a re-equipping order: `equipment` the new part, `subEquipment`
    // the new sub-part (each -1 for none), as the mode's bits ask for them. False, with the slot
    // as it was, when the equipment cannot be made or mounted.
    static bool Begin(int32_t exchangeTemplate, CActive* unit, int mode, int slot, int32_t equipment,
                      int32_t subEquipment);

    // Stores the slot, mode and templates, takes the slot's part into itself and stands in the
    // slot; the countdown is the sum of the templates' exchange times. The owner hears notice 1.
    // False, with nothing changed, when the unit has no such slot to stand in.
    bool Start(CActive* unit, int mode, int slot, int32_t firstTemplate, int32_t secondTemplate);

    // The templates of the part and of its sub-part that the slot holds once the exchange ends
    // (-1 for none), as the design of the unit and the selection panel show them.
    int32_t GetSlotTypeId();
    int32_t GetSlotDesignId();

    // --- the shared operations -----------------------------------------------------------------------
    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // One step of the exchange; 0 on the tick it ends (the object is gone then). The held part
    // gets no tick of its own.
    int Tick(uint32_t tickFlags) override;
    // The held part sits where a part of the slot would sit: the carrier answers for the exchange.
    void GetMountPoint(CGameObject* mounted, SMapOffset* out) override;
    void GetMountPointAngles(CGameObject* mounted, int8_t* centre, uint8_t* halfWidth) override;
    uint16_t CountAmmunition() override { return 0; }
    uint16_t CountMaxAmmunition() override { return 0; }

    // --- fields ----------------------------------------------------------------------------------------
    int32_t GetPhase() const { return m_phase; }
    int32_t GetSlot() const { return m_slot; }
    int32_t GetMode() const { return m_mode; }
    int32_t GetFirstTemplate() const { return m_firstTemplate; }
    int32_t GetSecondTemplate() const { return m_secondTemplate; }
    int32_t GetCountdown() const { return m_countdown; }

private:
    template <class Walk>
    void TransferFields(Walk& walk);
    // The frame count of the mesh, at least 1.
    int FrameCount() const;
    // Phase 1 ends: the parts are exchanged by mode.
    void SwapParts(CActive* unit);
    // Makes a part of the template for the unit's owner, mounts it on `host` and tells it its
    // mount code; null for -1 or a part that cannot be made.
    CGameObject* MakePart(int32_t templateRef, CActive* unit, CGameObject* host, int code);
    // Phase 2 ends: the held part goes back into the slot and the exchange goes.
    void Finish(CActive* unit);
    CActive* Unit() const;

    int32_t m_phase = ExchangePhase::Idle;
    int32_t m_slot = 0;
    int32_t m_mode = 0;
    int32_t m_firstTemplate = -1;
    int32_t m_secondTemplate = -1;
    int32_t m_countdown = 0;
};

// The design rule of a slot whose part is being exchanged: the design shows the templates the
// slot will hold. Installed at start-up with the object class services.
class CExchangeDesignRules : public CUnitDesignRules {
public:
    void GetCombinedPart(CGameObject* part, int32_t* first, int32_t* second) override;
};
