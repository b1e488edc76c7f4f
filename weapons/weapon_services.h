#pragma once
// The weapons' answers to what active objects ask of their mounted weapons (kind, damage and
// range figures, rounds, fire mode, refills) and the exchange equipment of re-equipped slots, on
// top of the players' answers to the rest of the active-object service. The program binds it at
// start-up, after the players' service.

#include "players/player_active_world.h"

class CWeaponActiveWorld : public CPlayerActiveWorld {
public:
    int GetWeaponKind(CGameObject* weapon) override;
    int GetWeaponDamage(CGameObject* weapon) override;
    int GetWeaponElectricDamage(CGameObject* weapon) override;
    int GetWeaponRange(CGameObject* weapon) override;
    int GetRoundCount(CGameObject* weapon) override;
    void SetRoundCount(CGameObject* weapon, int count) override;
    int GetFireMode(CGameObject* weapon) override;
    void SetFireMode(CGameObject* weapon, int mode) override;
    // A resupplied weapon whose magazine is not full.
    bool WeaponNeedsAmmo(CGameObject* weapon) override;
    // Fills the magazine with the ammunition it has; true when rounds were added.
    bool ReloadWeapon(CGameObject* weapon) override;
    // Loads the best ammunition of the owner's technology when it differs; true when it did.
    bool UpgradeWeaponAmmo(CGameObject* weapon) override;
    // Weapon orders of the carrier's weapon commands (CActive::UseWeapons).
    void WeaponAttackObject(CGameObject* weapon, CGameObject* target, int salvoCount, int selector) override;
    void WeaponAttackPoint(CGameObject* weapon, int tileX, int tileY, int layer, int salvoCount, int selector) override;
    void WeaponClearTarget(CGameObject* weapon) override;
    // The object a projectile flies for (its shooter); null for any other source.
    CGameObject* GetShooter(CGameObject* source) override;
    // A slot re-equipped over time: exchange equipment of the template takes the slot's part and
    // swaps it (objects_special/equipment_exchange.h).
    void StartReEquipment(int32_t exchangeTemplate, CActive* unit, int mode, int slot, int32_t equipment,
                          int32_t subEquipment) override;
};

// Installs (true) or removes (false: the players' own service again) the weapons' answers.
void BindWeaponServices(bool bind);
