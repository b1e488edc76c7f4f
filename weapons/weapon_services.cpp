/*
 * Answers questions and carries out orders about a weapon that callers know only as a CGameObject.
 * The weapon methods first cast the object to CWeapon; if that fails, a query gives 0 or false and
 * an order does nothing. Rounds, fire mode and target are kept by the weapon, not here, so one
 * static service object is enough for all weapons.
 */
#include "weapons/weapon_services.h"

#include "objects_special/equipment_exchange.h"

#include "weapons/projectiles/projectile.h"
#include "weapons/weapon.h"

namespace {

// A null object gives null as well, so callers need a single check for both a missing object and
// one of another class.
CWeapon* AsWeapon(CGameObject* object) { return dynamic_cast<CWeapon*>(object); }

CWeaponActiveWorld& Service()
{
    // Built on first use and alive until program exit, so the pointer bound below stays valid.
    static CWeaponActiveWorld service;
    return service;
}

} // namespace

int CWeaponActiveWorld::GetWeaponKind(CGameObject* weapon)
{
    CWeapon* w = AsWeapon(weapon);
    return w != nullptr ? w->GetKind() : 0;
}

int CWeaponActiveWorld::GetWeaponDamage(CGameObject* weapon)
{
    CWeapon* w = AsWeapon(weapon);
    return w != nullptr ? w->GetDamage() : 0;
}

int CWeaponActiveWorld::GetWeaponElectricDamage(CGameObject* weapon)
{
    CWeapon* w = AsWeapon(weapon);
    return w != nullptr ? w->GetElectricDamage() : 0;
}

int CWeaponActiveWorld::GetWeaponRange(CGameObject* weapon)
{
    CWeapon* w = AsWeapon(weapon);
    return w != nullptr ? w->GetRange() : 0;
}

int CWeaponActiveWorld::GetRoundCount(CGameObject* weapon)
{
    CWeapon* w = AsWeapon(weapon);
    return w != nullptr ? w->GetRoundCount() : 0;
}

void CWeaponActiveWorld::SetRoundCount(CGameObject* weapon, int count)
{
    if (CWeapon* w = AsWeapon(weapon))
        w->SetRoundCount(count);
}

int CWeaponActiveWorld::GetFireMode(CGameObject* weapon)
{
    CWeapon* w = AsWeapon(weapon);
    return w != nullptr ? w->GetFireMode() : 0;
}

void CWeaponActiveWorld::SetFireMode(CGameObject* weapon, int mode)
{
    // A mode other than 0 or 1 is dropped without notice and the weapon keeps its current one.
    if (CWeapon* w = AsWeapon(weapon); w != nullptr && (mode == 0 || mode == 1))
        w->SetFireMode(mode);
}

bool CWeaponActiveWorld::WeaponNeedsAmmo(CGameObject* weapon)
{
    CWeapon* w = AsWeapon(weapon);
    // With a magazine of 8, a Resupplied weapon holding 7 rounds answers true and one holding 8
    // answers false.
    return w != nullptr && (w->GetFlagWord() & WeaponFlag::Resupplied) && w->GetRoundCount() < w->GetMagazineSize();
}

bool CWeaponActiveWorld::ReloadWeapon(CGameObject* weapon)
{
    CWeapon* w = AsWeapon(weapon);
    // Type -1 leaves nothing to refill with, and a full magazine is not loaded again. Unlike
    // WeaponNeedsAmmo, this does not look at the Resupplied flag.
    if (w == nullptr || w->GetAmmoType() == -1 || w->GetRoundCount() >= w->GetMagazineSize())
        return false;
    w->LoadAmmo(w->GetAmmoType(), w->GetMagazineSize());
    return true;
}

bool CWeaponActiveWorld::UpgradeWeaponAmmo(CGameObject* weapon)
{
    CWeapon* w = AsWeapon(weapon);
    if (w == nullptr || w->GetAmmoType() == -1)
        return false;
    const int32_t best = FindTypeOfKind(w->GetBearerOwner(), w->GetAmmoType());
    // Without a match, or when the match is the type already loaded, the weapon is left untouched.
    if (best == -1 || best == w->GetAmmoType())
        return false;
    w->LoadAmmo(best, 0);
    return true;
}

void CWeaponActiveWorld::WeaponAttackObject(CGameObject* weapon, CGameObject* target, int salvoCount, int selector)
{
    if (CWeapon* w = AsWeapon(weapon))
        w->AttackObject(target, salvoCount, selector);
}

void CWeaponActiveWorld::WeaponAttackPoint(CGameObject* weapon, int tileX, int tileY, int layer, int salvoCount,
                                           int selector)
{
    if (CWeapon* w = AsWeapon(weapon))
        w->AttackPoint(tileX, tileY, layer, salvoCount, selector);
}

void CWeaponActiveWorld::WeaponClearTarget(CGameObject* weapon)
{
    if (CWeapon* w = AsWeapon(weapon))
        w->ClearTarget();
}

CGameObject* CWeaponActiveWorld::GetShooter(CGameObject* source)
{
    auto* projectile = dynamic_cast<CProjectile*>(source);
    return projectile != nullptr ? projectile->GetShooter() : nullptr;
}

void CWeaponActiveWorld::StartReEquipment(int32_t exchangeTemplate, CActive* unit, int mode, int slot,
                                          int32_t equipment, int32_t subEquipment)
{
    CEquipmentExchange::Begin(exchangeTemplate, unit, mode, slot, equipment, subEquipment);
}

// Both branches bind a service, so a lookup of CActiveWorld still finds one after a call with
// false.
void BindWeaponServices(bool bind) { ProgramContext().Bind<CActiveWorld>(bind ? &Service() : &PlayerActiveWorld()); }
