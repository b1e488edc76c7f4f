#pragma once
// Timed passive objects with behaviour of their own (both look at their tile every 8 ticks):
//
// CAnimatedTimedPassive plays its mesh's animation and switches its lights with day and night.
//
// CArtefact gives its effect to the first active object that reaches its tile: healing, repairs
// of the disable counter or the shield, reloaded or better ammunition, a shield, money or the
// clearing of the player's sight, or a mission script's decision. It may belong to a player,
// whose side then always sees it, and may come back after a delay once it was taken (the world
// notes it; the game's respawn rate divides the delay). Mission scripts make artefacts by
// template name at a tile.

#include "objects_special/passive_timed.h"

namespace ArtefactValue {
constexpr int Flags = 29;
constexpr int Amount = 30;
constexpr int RespawnDelay = 31; // ticks; -1 never
} // namespace ArtefactValue

namespace ArtefactFlag {
constexpr uint32_t Heal = 0x1;
constexpr uint32_t ClearDisable = 0x2;
constexpr uint32_t RestoreShield = 0x4;
constexpr uint32_t Reload = 0x10;
constexpr uint32_t UpgradeAmmunition = 0x20;
constexpr uint32_t FitShield = 0x40;      // the shield type given by the amount
constexpr uint32_t Money = 0x80;          // the amount
constexpr uint32_t ClearSight = 0x100;    // on the layer given by the amount
constexpr uint32_t Silent = 0x4000;       // no talk when seen or taken
constexpr uint32_t MissionEvent = 0x8000; // the mission script decides
} // namespace ArtefactFlag

class CAnimatedTimedPassive : public CPassiveTimed {
public:
    static constexpr CTypeMask kClassId = 0x2020201;

    uint32_t GetClassId() const override { return kClassId; }
    int InitFromTemplate(int32_t templateRef) override;
    // The animation and lights, then the look at the tile.
    int Tick(uint32_t tickFlags) override;
};

class CArtefact : public CPassiveTimed {
public:
    static constexpr CTypeMask kClassId = ClassId::Artefact;
    static constexpr int kNoOwner = -1;
    static constexpr uint8_t kRefreshPasses = 30;
    // Owner talk events.
    static constexpr int kTalkSeen = 9;
    static constexpr int kNoticeTaken = 10;

    uint32_t GetClassId() const override { return kClassId; }
    // After the timed-passive part: value, owner index (4 bytes each), previous seen mask (2),
    // refresh countdown (1).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    int InitFromTemplate(int32_t templateRef) override;
    int Tick(uint32_t tickFlags) override;
    // With an owner: the players that see it now or saw it before the last refresh.
    uint16_t GetSeenMask() override;
    uint16_t IsSeenBy(uint16_t mask) override { return uint16_t(mask & GetSeenMask()); }
    // An owned artefact is seen by its owner's side, refreshed every 30 passes (or at once with
    // force).
    void BeginSightPass(int force) override;
    void MarkSeen(uint16_t mask) override;
    void SetSnowLevel(int /*level*/) override {}
    // Gives the effect to an active occupant; 1 when nothing was taken, 0 when the artefact
    // acted and left the world.
    int OnOccupant(CGameObject* occupant) override;

    void SetValue(int32_t value) { m_value = value; }
    // A player index 0..15 of an existing player; anything else leaves it without owner.
    void SetOwnerIndex(int32_t index);
    int32_t GetValue() const { return m_value; }
    int32_t GetOwnerIndex() const { return m_ownerIndex; }
    uint16_t GetPreviousSeenMask() const { return m_previousSeen; }
    uint8_t GetRefreshCountdown() const { return m_refreshCountdown; }

private:
    bool HasOwner() const { return m_ownerIndex != kNoOwner; }
    // The effects of the flag word on the object; whether any did something.
    bool GiveEffects(CGameObject* occupant);
    void LeaveWorld();

    int32_t m_value = -1;
    int32_t m_ownerIndex = kNoOwner;
    uint16_t m_previousSeen = 0;
    uint8_t m_refreshCountdown = kRefreshPasses;
};

// The game's respawn rate: delays of taken artefacts are divided by it when it is above 0; -1
// means taken artefacts never come back. Game starts set it; 4 until then.
int32_t& ArtefactRespawnRate();

// The players who see what player `index` owns in the current world: the union of its world
// player's two sight masks; 0 when the player or its world player does not exist.
uint16_t ArtefactOwnerSide(int index);

// An artefact of the template at a tile of the current world, with its value and owner (an
// index above 15 or of a missing player: none), seen by those who see another artefact on the
// tile and by the owner's side; the world holds it. Null when the template is not an artefact,
// the tile or layer lies outside the current world, or creation fails.
CArtefact* CreateArtefactFromTemplate(int32_t templateRef, int tileX, int tileY, int layer, int32_t value,
                                      int ownerIndex);
// The same by template name; null for a name no record has.
CArtefact* CreateArtefactByName(const char* name, int tileX, int tileY, int layer, int32_t value, int ownerIndex);
