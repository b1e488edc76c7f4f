#pragma once
// CLinkedUnit: a unit that carries one map object, as a rule a building in its packed form. The
// building packs itself into the unit (the building's conversion), the unit drives like any other,
// and on its unpack order (26) it moves to a free place on its own tile, puts the carried object
// back on the map there with its own heading, and goes. The unit keeps the carried object alive,
// gives it its owner, and saves it with itself.
//
// Unpacking runs through the states 53 (moving to the place), 54 (placing) and 55 (ended, back to
// idle). The placement test and the placement of the carried building belong to the buildings
// subsystem, which installs CCarriedPlacement at start-up; without it nothing can be unpacked.

#include "core/app/program_context.h"

#include <cstdint>

#include "units/unit.h"

// What the unit needs of the buildings subsystem for its carried object.
class CCarriedPlacement {
public:
    virtual ~CCarriedPlacement() = default;
    // Whether the carried object may stand on the tile with the heading (a multiple of 64).
    virtual bool CanPlace(CGameObject* /*object*/, int /*tileX*/, int /*tileY*/, int /*layer*/, int /*heading*/)
    {
        return false;
    }
    // Puts the carried object on the map at the tile (a copula through its deployment).
    virtual void Place(CGameObject* /*object*/, int /*tileX*/, int /*tileY*/, int /*layer*/, int /*heading*/) {}
    // The container the object's template names (a building's conversion copula), made for the
    // object's owner and holding the object; null when the template names none.
    virtual CGameObject* MakeContainer(CGameObject* /*object*/) { return nullptr; }
};

namespace CarriedPlacement {
CCarriedPlacement& Get();
} // namespace CarriedPlacement

// The states of unpacking and the unpack order.
namespace LinkedUnitState {
constexpr int32_t Unpacking = 53;
constexpr int32_t Placing = 54;
constexpr int32_t Ended = 55;
} // namespace LinkedUnitState
constexpr uint16_t kUnpackOrder = 26;

// Template values of a unit that carries an object.
namespace LinkedUnitValue {
// The object to make when the unit carries none (template reference, -1 none; its name at 56).
constexpr int CarriedTemplate = 57;
} // namespace LinkedUnitValue

class CLinkedUnit : public CUnit {
public:
    static constexpr CTypeMask kClassId = ClassId::LinkedUnit;

    CLinkedUnit() = default;
    ~CLinkedUnit() override;

    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    // ForwardToMounts: stage 0 lets the carried object go.
    void ReleaseLinks(int stage) override;
    // The carried object goes with the world of its owner; otherwise it hears of the removal.
    void OnWorldRemoved(CWorld* world) override;
    // The carried object takes the owner first (also on a change of owner).
    int SetOwner(CWorldPlayer* owner) override;
    int ApplyOrder() override;
    int UpdateState() override;
    void StopRoute() override;
    // The unit weighs nothing in its owner's unit limits: its carried object counts instead.
    int CountsTowardLimits() override { return 0; }

    // Pending order 26.
    void StartDeployCarried() override { SetOrder(kUnpackOrder); }
    int IsDeployingCarried() override
    {
        return GetState() == LinkedUnitState::Unpacking || GetState() == LinkedUnitState::Placing ? 1 : 0;
    }

    // The unit a building packs itself into, made from the template for the owner (a reference
    // for the caller; null when none can be made). A count of 0 or more (the building's level)
    // becomes the unit's level, limited by its template's highest level and by what the owner's
    // technology offers for the template's level type.
    static CGameObject* CreateFromBuilding(int32_t templateRef, CWorldPlayer* owner, int32_t count);
    // Takes the object (counted) and stands on the tile with force.
    void TakeCarriedAndPlace(int tileX, int tileY, int layer, int heading, CGameObject* object);
    // Makes the object of the template's carried reference for the owner, as the carried object:
    // it takes the unit's level (limited as above), and when its template names a container the
    // container holding it is carried instead.
    void CreateCarried();
    // The carried object gives back the limit weight it reserved for the owner.
    void RefundLinkedCost();
    // SwitchMounts (the unit is destroyed): the carried object's limit weight goes back first.
    void OnRemoved(int killed) override;
    CGameObject* GetCarriedObject() const { return m_carriedObject; }
    int HoldsObject() const override { return m_carriedObject != nullptr ? 1 : 0; }

private:
    void SetCarried(CGameObject* object);
    // The heading the carried object takes: the unit's, rounded down to a quarter.
    int UnpackHeading() { return GetHeading() & 0xC0; }
    bool CanUnpackHere();
    // Puts the carried object down where the unit stands; the unit leaves the map.
    void Unpack();

    CGameObject* m_carriedObject = nullptr;
};
