#pragma once
// What the lower layers reach of platoons through their service seams, bound by the program at
// start-up: the hidden console commands find a platoon's current member here.

#include "weapons/weapon_object_services.h"

// The players' hidden-command targets with mines and platoons.
class CPlatoonHiddenCommandTargets final : public CWeaponHiddenCommandTargets {
public:
    // The member the platoon is led by now; null for an empty platoon or another object.
    CGameObject* PlatoonCurrentMember(CGameObject* platoon) override;
};
