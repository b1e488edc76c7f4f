#pragma once
// What a weapon tells the object that carries it. Units and buildings that answer the notices
// derive from this interface as well as from their object class; a carrier that does not simply
// hears nothing. The weapon passes itself so that a unit can name it by its index among its
// weapons.

class CGameObject;

class IWeaponCarrier {
public:
    // The round count fell to half the magazine or below.
    virtual void OnHalfEmpty(CGameObject* /*weapon*/) {}
    // The round count fell below one salvo.
    virtual void OnOutOfAmmunition(CGameObject* /*weapon*/) {}
    // The automatic search found a candidate; a non-zero answer vetoes it.
    virtual int OnCandidateFound(CGameObject* /*weapon*/, CGameObject* /*candidate*/) { return 0; }
    // An engagement ended: 0 target lost or salvos used up, 1 gave up, 2 out of ammunition.
    virtual void OnEngagementEnded(CGameObject* /*weapon*/, int /*reason*/) {}
    // The weapon wants supply.
    virtual void RequestResupply(CGameObject* /*weapon*/) {}
    virtual void OnWeaponsIdle() {}
    virtual void OnWeaponsEngaged() {}
    // Whether the carrier is moving (the idle notice waits for a standing carrier).
    virtual int IsInMotion() { return 0; }

protected:
    ~IWeaponCarrier() = default;
};
