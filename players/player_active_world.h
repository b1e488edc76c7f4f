#pragma once
// The players' answers to what active objects ask of their owner (objects/active/
// active_services.h): the world player as a saved object, its player's number, bit and relation
// masks, money, race and world, the types its technology offers, and the statistics that objects raise. The program
// installs it at start-up (BindPlayerServices, players/player_services.h).

#include "objects/active/active_services.h"

class CPlayerActiveWorld : public CActiveWorld {
public:
    CRefPersistent* AsPersistent(CWorldPlayer* worldPlayer) override;
    CWorldPlayer* AsWorldPlayer(CRefPersistent* object) override;
    int GetPlayerNumber(CWorldPlayer* worldPlayer) override;
    // 0: the players that share the owner's sight; 1: the players that spy on it.
    uint16_t GetSightMask(CWorldPlayer* worldPlayer, int which) override;
    uint16_t GetPlayerBit(CWorldPlayer* worldPlayer) override;
    int32_t GetSideColour(CWorldPlayer* worldPlayer) override;
    uint16_t GetEnemyMask(CWorldPlayer* worldPlayer) override;
    uint16_t GetAllyMask(CWorldPlayer* worldPlayer) override;
    uint16_t GetNeutralMask(CWorldPlayer* worldPlayer) override;
    bool HasInterface(CWorldPlayer* worldPlayer) override;
    int32_t GetMoney(CWorldPlayer* worldPlayer) override;
    void AddMoney(CWorldPlayer* worldPlayer, int32_t amount) override;
    int32_t GetRace(CWorldPlayer* worldPlayer) override;
    // The version of the reference's type that the owner's technology has, whichever of its type
    // lists holds that type; -1 when none does.
    int32_t FindTypeOfKind(CWorldPlayer* worldPlayer, int32_t templateRef) override;
    int32_t FindEquipmentTypeOfKind(CWorldPlayer* worldPlayer, int32_t templateRef) override;
    bool SameTypeFamily(int32_t family, int32_t other) override;
    int GetWorldIndex(CWorldPlayer* worldPlayer) override;
    CWorldPlayer* GetWorldPlayer(int playerNumber, int worldIndex) override;
    // The bit of the player whose world player the game's interface controls; 0 without one.
    uint16_t GetLocalPlayerBit() override;
    // Recomputes the world-map picture of the cell's 16 tiles (every change kind on the surface,
    // the tunnel kinds on the tunnel level).
    void RefreshCellVisibility(int cellX, int cellY, int layer) override;
    // Statistics: kills by the victim's player (+16 for units), money spent on buildings (word 9)
    // or other objects (word 10), both also in the total (word 3), and upgrades bought (word 17).
    void CountKill(CWorldPlayer* worldPlayer, int index) override;
    void AddSpending(CWorldPlayer* worldPlayer, bool building, int32_t amount) override;
    void CountUpgrade(CWorldPlayer* worldPlayer) override;
    // Talk messages and the voices of objects, played by the world player (and its speaker).
    void PlayTalk(CWorldPlayer* worldPlayer, int talk, int queue) override;
    void PlayTalkEvent(CWorldPlayer* worldPlayer, int talk, const SMapPosition* position, int queue) override;
    void PlayUnitTalk(CWorldPlayer* worldPlayer, CActive* object, CSoundSet* soundSet, int talk,
                      bool atHalfHealth) override;
    void PlayUnitTalkAt(CWorldPlayer* worldPlayer, CActive* object, CSoundSet* soundSet, int talk,
                        const SMapPosition& position, bool atHalfHealth) override;
    // An object's notice and a hit, for the world player's interface.
    void NotifyInterface(CWorldPlayer* worldPlayer, CActive* object, int notice) override;
    void RefreshAttackNotice(CWorldPlayer* worldPlayer) override;
    // Uncovers the world's rectangle for the players that see with the owner.
    void ClearSightInRect(CWorldPlayer* worldPlayer, CWorld* world, int layer) override;
    // The world player's building searches and unit assignment.
    void AssignUnitToBuilding(CWorldPlayer* worldPlayer, CActive* unit, int value) override;
    CGameObject* FindBuildingOfKind(CWorldPlayer* worldPlayer, int kind, int tileX, int tileY) override;
    // One of the buildings about as near as the first one, taken in turn.
    CGameObject* FindBuildingNear(CWorldPlayer* worldPlayer, int kind, int tileX, int tileY) override;
};

// The program's one instance.
CPlayerActiveWorld& PlayerActiveWorld();
