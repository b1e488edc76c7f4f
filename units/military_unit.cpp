/*
 * Withholds commands 6 and 9 from units that do not fly, and overwrites the attack entries after
 * CUnit has adjusted the states, unless the unit is busy.
 */
#include "units/military_unit.h"

#include "objects/system/class_registry.h"

int CMilitaryUnit::IsCommandAvailable(int command)
{
    if ((command == 6 || command == 9) && IsAirUnit() == 0)
        return 0;
    return CUnit::IsCommandAvailable(command);
}

void CMilitaryUnit::AdjustCommandStates(int32_t* states)
{
    CUnit::AdjustCommandStates(states);
    if (IsBusy() != 0)
        return;
    for (int entry : kAttackPointerEntries)
        states[entry] = kAttackPointerKind;
}

namespace {
TClassRegistration<CMilitaryUnit> s_militaryUnitRegistration;
} // namespace
