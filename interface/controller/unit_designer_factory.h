#pragma once
// How the controller makes its unit designer: the designer is a screen (screens/), above this
// layer, so the program installs the factory at start-up. Without one the designer's toggles do
// nothing.

#include "core/app/program_context.h"

#include <cstdint>

class CGameObject;
class IScreenDialog;

class IUnitDesignerFactory {
public:
    virtual ~IUnitDesignerFactory() = default;
    // Creates and opens the designer in mode 0 (units) or 1 (the building's upgrade; null for
    // none); null when it cannot be made. The caller gets one reference.
    virtual IScreenDialog* CreateUnitDesigner(int32_t /*mode*/, CGameObject* /*building*/) { return nullptr; }
};

// The factory in use; null restores the default.
IUnitDesignerFactory& UnitDesignerFactory();
