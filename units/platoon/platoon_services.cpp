/*
 * Finds a platoon's current member for hidden commands; null or any other object gives null.
 */
#include "units/platoon/platoon_services.h"

#include "units/platoon/platoon.h"
#include "units/unit.h"

CGameObject* CPlatoonHiddenCommandTargets::PlatoonCurrentMember(CGameObject* platoon)
{
    auto* p = dynamic_cast<CPlatoon*>(platoon);
    return p != nullptr ? p->GetCurrentMember() : nullptr;
}
