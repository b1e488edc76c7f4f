#pragma once
// Equipment: objects mounted on another game object instead of standing on the map (weapons and
// the other parts of a design, and the objects mounted on those parts). An equipment object has no
// map position of its own: its place, heading and owner follow from its carrier (the object that
// holds it) and, further up, from its bearer, the nearest active object up the carrier chain.
//
// It holds one mounted object and four sub-object places (a weapon keeps its magazine's rounds
// there), each with a counted reference, and turns within the arc its carrier allows. Headings are
// bytes of a full circle of 256 steps; differences are read as signed 8-bit values.

#include <cstdint>

#include "objects/game_object.h"

// Template values the equipment reads (value i is the 32-bit word i of the record).
namespace EquipmentValue {
constexpr int SightRange = 17; // byte 68
constexpr int TurnSpeed = 20;  // byte 80
constexpr int PitchSpeed = 21; // byte 84
} // namespace EquipmentValue

class CEquipment : public CGameObject {
public:
    static constexpr CTypeMask kClassId = ClassId::Equipment;
    static constexpr int kSubObjectCount = 4;
    // An arc half-width of this many steps leaves the equipment free to turn all the way round.
    static constexpr uint8_t kFreeArc = 128;

    CEquipment() = default;
    ~CEquipment() override;

    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void Uninitialise() override;
    void DropObjectLinks() override;

    // --- overrides of the game object's group -----------------------------------------------------
    int InitFromTemplate(int32_t templateRef) override;
    // Finds the bearer, takes the attachment geometry from the carrier, turns to the rest heading.
    void AfterCreate(int32_t value) override;
    void ReleaseLinks(int stage) override;
    void OnWorldRemoved(CWorld* world) override;
    uint32_t QueryMountFlags(int a, int b) override;
    void RefreshAttachment() override;
    void PickVariant() override;
    void SetLights(int value) override;
    CGameObject* GetMountedObject(int index, int ignored) override;
    // Replaces the mounted object; the replaced one loses this reference but keeps its carrier link.
    int MountObject(CGameObject* object, int index, int flag) override;
    int UnmountIndex(int index, int ignored) override;
    // Unmounts `object` when it is the mounted object (null: whatever is mounted); 0 otherwise.
    int UnmountObject(CGameObject* object, int index) override;
    void GetMountPoint(CGameObject* mounted, SMapOffset* out) override;
    void GetMountPointAngles(CGameObject* mounted, int8_t* centre, uint8_t* halfWidth) override;
    CGameObject* GetSubObject(int index) override;
    // Index -1 takes the first empty place; an index of 4 or more or an occupied place yields 0.
    int MountSubObject(CGameObject* object, int index) override;
    // Index -1 detaches all four places.
    int UnmountSubIndex(int index) override;
    // Index -1 looks the object up among the places; the place must hold the object.
    int UnmountSubObject(CGameObject* object, int index) override;
    int GetSightRange() override;
    int Tick(uint32_t tickFlags) override;
    uint16_t GetSeenMask() override;
    uint16_t CountAmmunition() override;
    uint16_t CountMaxAmmunition() override;
    void OnRemoved(int killed) override;
    void SpawnDestroyEffect() override;
    // Places the template's remains where the equipment is (damage and flags do not apply),
    // then the mounted object's.
    bool SpawnRemains(int damage, uint32_t hitFlags) override;
    int GetColour() override;

    // --- the equipment's own group ------------------------------------------------------------------
    // The owning world player of the bearer; null without a bearer.
    virtual CWorldPlayer* GetBearerOwner();
    // One turning step from the current toward the wanted absolute heading; 1 when pointing at it.
    virtual int TurnToward(int current, int wanted);
    // One step back toward the rest heading; 1 when there.
    virtual int TurnToRest();

    // --- headings -------------------------------------------------------------------------------------
    // Own heading plus the headings of all carriers.
    uint8_t GetAbsoluteHeading() const;
    // The carriers' headings without its own.
    uint8_t GetCarriersHeading() const;
    // The same sum with the topmost carrier's heading replaced by `topHeading`.
    uint8_t GetCarriersHeadingWith(int topHeading) const;
    // Its own heading when the direct carrier is an active object, else the carrier's plus its own.
    uint8_t GetHeadingOnBearer() const;

    // --- fields -----------------------------------------------------------------------------------------
    CGameObject* GetBearer() const { return m_bearer; }
    uint8_t GetTurnSpeed() const { return m_turnSpeed; }
    uint8_t GetPitchSpeed() const { return m_pitchSpeed; }
    int8_t GetArcCentre() const { return m_arcCentre; }
    int8_t GetRestHeading() const { return m_restHeading; }
    uint8_t GetArcHalfWidth() const { return m_arcHalfWidth; }
    bool HasFreeRotation() const { return m_freeRotation != 0; }
    int8_t GetHighestPitch() const { return m_highestPitch; }
    int8_t GetLowestPitch() const { return m_lowestPitch; }
    void SetPitchLimits(int8_t highest, int8_t lowest)
    {
        m_highestPitch = highest;
        m_lowestPitch = lowest;
    }
    SMapOffset GetHookOffset() const { return {m_hookOffset[0], m_hookOffset[1], m_hookOffset[2]}; }
    void SetRelativeHeading(uint8_t heading) { m_direction.heading = heading; }

private:
    // Clears the object's carrier link when it points here and drops the place's reference.
    void Detach(CGameObject*& place);
    // Stores `object` in an empty place with a reference and makes this its carrier if it has none.
    void Attach(CGameObject*& place, CGameObject* object);
    void FindBearer();
    // Hook offset and arc from the carrier; free rotation and rest heading from them.
    void ComputeAttachment();
    // The heading clamped into the allowed arc.
    uint8_t ClampToArc(int heading) const;

    CGameObject* m_mounted = nullptr;
    CGameObject* m_subObjects[kSubObjectCount] = {};
    CGameObject* m_bearer = nullptr; // not counted: the bearer holds this equipment
    uint8_t m_turnSpeed = 0;
    uint8_t m_pitchSpeed = 0;
    int8_t m_arcCentre = 0;
    int8_t m_restHeading = 0;
    uint8_t m_arcHalfWidth = 0;
    uint32_t m_freeRotation = 0;
    int8_t m_highestPitch = 0;
    int8_t m_lowestPitch = 0;
    int16_t m_hookOffset[3] = {};
};
