#pragma once
// The supply-carrier built-ins (indices 252 to 274): the operations through which a carrier's
// script runs its supply runs. Bound with the unit built-ins.

void BindSupplyCarrierBuiltins(bool bind);
