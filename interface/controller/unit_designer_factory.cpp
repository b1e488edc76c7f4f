#include "interface/controller/unit_designer_factory.h"

namespace {

IUnitDesignerFactory* g_factory = nullptr;

} // namespace

IUnitDesignerFactory& UnitDesignerFactory()
{
    static IUnitDesignerFactory none;
    return g_factory != nullptr ? *g_factory : none;
}

void SetUnitDesignerFactory(IUnitDesignerFactory* factory) { g_factory = factory; }
