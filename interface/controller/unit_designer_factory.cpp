/*
 * Gives access to the unit designer factory through a service slot whose default creates no
 * designer.
 */
#include "interface/controller/unit_designer_factory.h"

namespace {
IUnitDesignerFactory g_noUnitDesignerFactory;
const TServiceSlot<IUnitDesignerFactory> g_unitDesignerFactorySlot{"IUnitDesignerFactory", &g_noUnitDesignerFactory};
} // namespace

IUnitDesignerFactory& UnitDesignerFactory() { return g_unitDesignerFactorySlot.Get(); }
