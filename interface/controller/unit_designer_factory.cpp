#include "interface/controller/unit_designer_factory.h"

#include "core/app/service_seam.h"

namespace {

IUnitDesignerFactory* g_factory = nullptr;

} // namespace

IUnitDesignerFactory& UnitDesignerFactory()
{
    static IUnitDesignerFactory none;
    return g_factory != nullptr ? *g_factory : none;
}

void SetUnitDesignerFactory(IUnitDesignerFactory* factory) { g_factory = factory; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_designerFactorySeam{"IUnitDesignerFactory",
                                         [] { return IsRealService(&UnitDesignerFactory()); }};
} // namespace
