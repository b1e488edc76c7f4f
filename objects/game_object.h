#pragma once
// The game object: the root of every object of the game world. A counted, saveable object made
// from a template record of the parameter database, with a position, meshes and a sound set, that
// answers one long shared table of virtual operations. Any code can ask any object for its owner,
// position, mounts, hit points, visibility or commands without knowing its class; each class
// answers what it knows and leaves the rest at the defaults declared here.
//
// The table's order is the order of declaration: CGameObject declares the first and longest group
// (this header), CMapObject appends its own (map_object.h), the active objects another. Saved
// games and compiled scripts do not depend on the order.
//
// Depends on: the serializable bases and object streams (core/io), the class registry and the
// services of later subsystems (objects/system/object_services.h).
//
// Files of this folder: the class hierarchy at the top (game object, map object, equipment,
// positions); system/ (class registry, type masks, pools, creation, services); active/ (every file
// of the active object); sight/ (sight tables, fog planes, found objects, searches); commands/
// (commands, descriptors, the table of command numbers, command lists and packing); parameters/
// (parameter database, files, records, layouts); lines/ (the object lines of levels); designs/
// (unit designs, research variants of the design chooser, unit scripts). The world side of map objects (cell presence, object ids,
// footprint stamps and edges, ground poses, the tile layer field) lies in world/tiles/ and world/services/.

#include <cstdint>

#include "core/io/saved/serializable.h"
#include "objects/map_position.h"
#include "objects/system/object_services.h"
#include "objects/system/type_mask.h"

class CStream;
class CWorld;
class CWorldPlayer;
class CUnitDesign;
class CScriptModule;
class CScriptInstance;

// Bits of the object flag word (the flags of the persistent part).
namespace ObjectFlag {
constexpr uint32_t Initialised = 1u << 0;
constexpr uint32_t Alive = 1u << 1;
constexpr uint32_t Placed = 1u << 2; // listed in a world's cells
constexpr uint32_t Disabled = 1u << 3;
constexpr uint32_t Regenerating = 1u << 4;
constexpr uint32_t MayRegenerate = 1u << 5;
constexpr uint32_t DisableAlwaysDecays = 1u << 6;
constexpr uint32_t Selected = 1u << 7;
constexpr uint32_t InterfacePending = 1u << 8; // a one-byte command or shield change to show
constexpr uint32_t ReEquipped = 1u << 9;
constexpr uint32_t NeverLit = 1u << 11;
constexpr uint32_t PlatoonMark = 1u << 22;
constexpr uint32_t NoRemains = 1u << 27;
} // namespace ObjectFlag

// Template values the object bases read (value i is the 32-bit word i of the record).
namespace TemplateValue {
constexpr int ClassId = 0;
constexpr int MeshName = 1;
constexpr int SecondMeshName = 2;
constexpr int SoundSet = 9;
constexpr int DamageEffect = 11;
constexpr int DestructionEffect = 13;
constexpr int Remains = 15;
constexpr int MaxHitPoints = 16;
constexpr int ArmourPercent = 18;
constexpr int Flags = 21;
// Movement kind: 1 drives on the ground and tilts, 2 hovers, 3 floats and rocks; low bits 0 = not
// ground-bound. Passive objects read it as their placement options.
constexpr int MovementKind = 22;
} // namespace TemplateValue

// Template kinds 9 and 10 are extensions: buildings linked to a partner building and aimed at a
// target tile. Kills and losses of them are counted apart, a hit from them without a shooter is
// reported like an attack, and the level lines keep their target tile.
constexpr bool IsExtensionKind(int32_t templateKind) { return templateKind == 9 || templateKind == 10; }

class CGameObject : public CRefPersistent {
public:
    static constexpr CTypeMask kClassId = ClassId::GameObject;
    // Visual variants are 0..3; a new object has none until PickVariant draws one.
    static constexpr uint8_t kVariantCount = 4;
    static constexpr uint8_t kVariantNotChosen = 4;

    CGameObject();
    ~CGameObject() override;
    CGameObject(const CGameObject&) = delete;
    CGameObject& operator=(const CGameObject&) = delete;

    // --- the serializable part -----------------------------------------------------------------
    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void Uninitialise() override;
    void DropObjectLinks() override { m_carrier = nullptr; }

    // --- the shared operation table: the game object's group ------------------------------------
    // Template set-up: record, meshes, sound set; 0 on a missing record, mesh or sound set.
    virtual int InitFromTemplate(int32_t templateRef);
    virtual void AfterCreate(int32_t /*value*/) {}
    virtual const CUnitDesign* ApplyDesign(const CUnitDesign* /*design*/) { return nullptr; }
    virtual CScriptInstance* SetScriptModule(CScriptModule* /*module*/) { return nullptr; }
    virtual void SetShield(int /*typeIndex*/) {}
    virtual void SetDesignNumber(int32_t /*value*/) {}
    virtual int32_t GetDesignNumber() { return -1; }
    virtual int SetCellPosition(int /*tileX*/, int /*tileY*/, int /*layer*/, int /*heading*/, int /*flags*/)
    {
        return 0;
    }
    virtual void ReleaseLinks(int /*stage*/) {}
    virtual void OnWorldRemoved(CWorld* /*world*/) {}
    // Stages: 0 the object leaves the world for good, 1 it is off the map for a while, 2 it is
    // held elsewhere.
    virtual void OnStage(int stage);
    virtual uint32_t QueryMountFlags(int /*a*/, int /*b*/) { return 0; }
    virtual void RefreshAttachment() {}
    // The angle (256 steps a turn) the drawer turns the rotor parts of the object's mesh by.
    virtual int GetSpinAngle() { return 0; }
    // Chooses the visual variant 0..3 once, from the visual-variant random stream.
    virtual void PickVariant();
    virtual void SetLights(int value) { m_lights = uint8_t(value); }
    virtual void GetMountPointPosition(int /*index*/, SMapPosition* out) { *out = m_position; }
    virtual SMapPosition* GetTopPosition(SMapPosition* out)
    {
        *out = m_position;
        return out;
    }
    virtual int GetMountBasePosition(int /*ignored*/, SMapPosition* out)
    {
        *out = m_position;
        return 0;
    }
    virtual int GetDamageBasePosition(int /*ignored*/, SMapPosition* out)
    {
        *out = m_position;
        return 0;
    }
    virtual CGameObject* GetHostObject() { return m_carrier ? m_carrier->GetHostObject() : nullptr; }
    virtual CGameObject* TakePassMark(int counterIndex)
    {
        return m_carrier ? m_carrier->TakePassMark(counterIndex) : nullptr;
    }
    virtual CGameObject* GetMountedObject(int /*index*/, int /*ignored*/) { return nullptr; }
    virtual int MountObject(CGameObject* /*object*/, int /*index*/, int /*flag*/) { return 0; }
    virtual int UnmountIndex(int /*index*/, int /*ignored*/) { return 0; }
    virtual int UnmountObject(CGameObject* /*object*/, int /*index*/) { return 0; }
    // The unturned offset of `mounted`'s attachment point on this object; unchanged when the
    // object is not mounted here.
    virtual void GetMountPoint(CGameObject* /*mounted*/, SMapOffset* /*out*/) {}
    virtual void GetMountPointAngles(CGameObject* /*mounted*/, int8_t* /*centre*/, uint8_t* /*halfWidth*/) {}
    virtual CGameObject* GetSubObject(int /*index*/) { return nullptr; }
    virtual int MountSubObject(CGameObject* /*object*/, int /*index*/) { return 0; }
    virtual int UnmountSubIndex(int /*index*/) { return 0; }
    virtual int UnmountSubObject(CGameObject* /*object*/, int /*index*/) { return 0; }
    virtual CWorldPlayer* GetOwner() { return m_carrier ? m_carrier->GetOwner() : nullptr; }
    virtual int SetOwner(CWorldPlayer* owner)
    {
        if (m_carrier)
            m_carrier->SetOwner(owner);
        return 1;
    }
    virtual int GetSightRange() { return 0; }
    // Advances the animation counter, wrapping at the mesh's frame count; 1 while the object lives on.
    virtual int Tick(uint32_t tickFlags);
    virtual int MoveBy(int dx, int dy, int dz);
    // Copies the position and the direction bytes; map objects also move between cells.
    virtual int SetPosition(const SMapPosition& position, const SDirection& direction, int flags);
    // The players (one bit each) that see the object; every player sees a plain game object.
    virtual uint16_t GetSeenMask() { return 0xFFFF; }
    virtual int IsAircraft() { return 0; }
    virtual int IsLanded() { return 0; }
    virtual int32_t GetTemplateValueFour() { return GetTemplateValue(4); }
    virtual int GetHitPoints() { return 0; }
    virtual int GetMaxHitPoints() { return 0; }
    virtual int GetShieldPoints() { return 0; }
    virtual int GetMaxShieldPoints() { return 0; }
    virtual int GetExperienceLevel() { return 0; }
    virtual int GetMaxExperienceLevel() { return 0; }
    virtual int GetDisableCounter() { return 0; }
    virtual int GetDisableThreshold() { return 0; }
    // Rounds and maximum rounds of the weapons mounted on the object (16-bit sums).
    virtual uint16_t CountAmmunition() { return 0; }
    virtual uint16_t CountMaxAmmunition() { return 0; }
    virtual void OnRemoved(int /*killed*/) {}
    // Destruction: the stage-0 step, the destruction effect and the remains.
    virtual void Destroyed(int overkill, uint32_t hitFlags);
    virtual void SpawnDestroyEffect();
    // Makes and places the template's remains (the world holds them, not the caller); true when
    // remains were made.
    virtual bool SpawnRemains(int damage, uint32_t hitFlags);
    virtual int GetX() { return m_position.x; }
    virtual int GetY() { return m_position.y; }
    // Searches (the active objects answer them).
    virtual CGameObject* FindBestObject(uint32_t /*filters*/, uint32_t /*players*/, int /*criterion*/,
                                        uint32_t /*classes*/, int /*radius*/)
    {
        return nullptr;
    }
    virtual void FindObjects(uint32_t /*filters*/, uint32_t /*players*/, uint32_t /*classes*/,
                             const SMapPosition& /*position*/, int /*radius*/)
    {
    }
    virtual void FindObjectsAround(uint32_t /*filters*/, uint32_t /*players*/, uint32_t /*classes*/, int /*radius*/) {}
    virtual void SortFoundObjects() {}
    virtual int GetFoundCount() { return 0; }
    virtual bool BeginFoundObjects() { return false; }
    virtual CGameObject* NextFoundObject() { return nullptr; }
    virtual void ClearFoundObjects() {}
    virtual CGameObject* FindNearestTarget(int /*radius*/) { return nullptr; }
    virtual CGameObject* FindNearestTargetFiltered(uint32_t /*filters*/, int /*radius*/) { return nullptr; }
    virtual CGameObject* FindNearestEnemy(uint32_t /*filters*/, int /*radius*/) { return nullptr; }
    virtual CGameObject* FindNearestArtefact(uint32_t /*kindMask*/, int /*radius*/) { return nullptr; }
    virtual int GetColour() { return 0; }
    // Asks the interface to show the object's change (a one-byte command, a shield change).
    virtual void SetInterfacePending() {}
    virtual int QueryMovementState() { return 0; }
    // Objects whose template says they are never lit are seen only from close by.
    virtual bool IsNeverLit() { return false; }
    virtual int GetTileX() { return m_position.TileX(); }
    virtual int GetTileY() { return m_position.TileY(); }
    virtual int GetLayer() { return m_position.Layer(); }
    virtual int GetHeading() { return m_direction.heading; }
    virtual CGameObject* GetLastAttacker() { return nullptr; }
    virtual void ClearLastAttacker() {}
    virtual int HasWeaponNeedingAmmo() { return 0; }
    // Life of short-lived map effects; 0 for everything else.
    virtual int GetRemainingLife() { return 0; }
    virtual int GetTotalLife() { return 0; }
    virtual int IsWithinLife() { return 0; }
    // A projectile aimed at the object offers itself with its defence flags: bit 1 of the answer
    // means a defender noticed it, bit 2 that one engages it. Nothing answers by default.
    virtual int OfferIncoming(CGameObject* /*projectile*/, int /*defenceFlags*/) { return 0; }

    // --- direct operations ----------------------------------------------------------------------
    // State byte: bits 4-7 lasting state, bits 0-3 events taken by the ambient sound update.
    void SetStateFlags(uint8_t bits) { m_stateByte |= bits; }
    void ClearStateFlags(uint8_t bits) { m_stateByte &= uint8_t(~bits); }
    // Sets the bits and stamps the current game tick.
    void MarkStateFlags(uint8_t bits);
    // The state byte with its event bits taken out of the object; the events are kept in the
    // result only while no more than 20 ticks old.
    uint8_t TakeStateEvents();
    // Killed: no longer alive, told it was removed, then destroyed.
    void Kill(int overkill, uint32_t hitFlags);
    // The position on the map: the top carrier's position plus the mount-point offsets down the chain.
    void GetWorldPosition(SMapPosition* out);
    // Own heading plus the headings of all carriers, modulo 256.
    void GetWorldHeading(uint8_t* out);

    // --- fields -----------------------------------------------------------------------------------
    int32_t GetTemplateRef() const { return m_templateRef; }
    const CTemplateRecord* GetTemplateRecord() const { return m_templateRecord; }
    // Switches to another record of the same kind: record and meshes (the old second mesh stays
    // when the new record names none); false, with nothing changed, when a part is missing.
    bool SwitchTemplate(int32_t templateRef);
    // Value i of the template record; 0 without a record.
    int32_t GetTemplateValue(int index) const;
    IObjectMesh* GetMesh() const { return m_mesh; }
    IObjectMesh* GetSecondMesh() const { return m_secondMesh; }
    CSoundSet* GetSoundSet() const { return m_soundSet; }
    uint8_t GetVariant() const { return m_variant; }
    void SetVariant(uint8_t variant) { m_variant = variant; }
    uint8_t GetStateByte() const { return m_stateByte; }
    uint32_t GetStateTick() const { return m_stateTick; }
    const SMapPosition& GetPosition() const { return m_position; }
    const SDirection& GetDirection() const { return m_direction; }
    CGameObject* GetCarrier() const { return m_carrier; }
    // The carrier link is not counted: the carrier holds the object, not the other way round.
    void SetCarrier(CGameObject* carrier) { m_carrier = carrier; }
    uint8_t GetAnimationCounter() const { return m_animation; }
    // Objects that drive their animation themselves (an exchange opening and closing) set it.
    void SetAnimationCounter(uint8_t frame) { m_animation = frame; }
    uint8_t GetCounterByte(int index) const { return m_counters[index]; }
    void SetCounterByte(int index, uint8_t value) { m_counters[index] = value; }
    uint8_t GetLights() const { return m_lights; }
    uint32_t GetFlags() const { return m_flags; }
    int32_t GetRefCount() const { return m_refCount; }
    void SetFlagBits(uint32_t bits)
    {
        if ((~m_flags & bits & kLifeFlags) != 0)
            ++s_lifeEpoch;
        m_flags |= bits;
    }
    void ClearFlagBits(uint32_t bits)
    {
        if ((m_flags & bits & kLifeFlags) != 0)
            ++s_lifeEpoch;
        m_flags &= ~bits;
    }
    void SetInitialised() override { SetFlagBits(ObjectFlag::Initialised); }

    // Counts every change of the initialised or alive flag of any game object, and every object
    // loaded or destroyed. A view that caches which objects of a list are alive keeps the count
    // it was built at and is stale once the count has moved.
    static uint64_t GetLifeEpoch() { return s_lifeEpoch; }
    bool HasFlags(uint32_t bits) const { return (m_flags & bits) == bits; }

    // Game objects alive in the current game session (constructed and not yet destroyed).
    static int GetLiveObjectCount();

    // The object's index in the session's tick roster (objects/tick_roster.h), -1 when it has
    // none. Only the roster sets it; it is not saved.
    int32_t GetTickSlot() const { return m_tickSlot; }
    void SetTickSlot(int32_t slot) { m_tickSlot = slot; }

private:
    static constexpr uint32_t kLifeFlags = ObjectFlag::Initialised | ObjectFlag::Alive;
    static inline uint64_t s_lifeEpoch = 0;

protected:
    // How MakeRemains sets up and places remains. A game object makes them without an owner and
    // then hands over its own (a refusal means no remains) and runs AfterCreate; equipment makes
    // them with its bearer's owner at once. Passive remains stand on the tile grid with
    // cellHeading; other remains take the world heading. Damage above 0 hits passive remains.
    struct SRemainsSetup {
        CWorldPlayer* creationOwner = nullptr;
        CWorldPlayer* handedOwner = nullptr;
        bool afterCreate = false;
        uint8_t cellHeading = 0;
        int damage = 0;
        uint32_t hitFlags = 0;
    };
    // Makes an object of the remains template at this object's world position, gives it this
    // object's seen mask and places it; the creation reference is dropped. True when made.
    bool MakeRemains(int32_t remainsRef, const SRemainsSetup& setup);

    SMapPosition m_position;
    SDirection m_direction;

private:
    // Looks up the record, meshes and sound set of a template; false when one is missing.
    bool AcquireTemplate(int32_t templateRef);
    void ReleaseMeshes();

    int32_t m_templateRef = -1;
    const CTemplateRecord* m_templateRecord = nullptr;
    IObjectMesh* m_mesh = nullptr;
    IObjectMesh* m_secondMesh = nullptr;
    uint8_t m_variant = kVariantNotChosen;
    CSoundSet* m_soundSet = nullptr;
    uint8_t m_stateByte = 0;
    uint32_t m_stateTick = 0;
    CGameObject* m_carrier = nullptr;
    uint8_t m_animation = 0;
    uint8_t m_counters[3] = {};
    uint8_t m_lights = 255;
    int32_t m_tickSlot = -1;
};
