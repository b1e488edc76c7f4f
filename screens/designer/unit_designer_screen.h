#pragma once
// The designer as the interface controller holds it: its screen dialog of kind 8, through which
// the controller closes it, asks its mode and passes on the pause and design notices; and the
// factory the program installs so that the controller's toggles make it.

#include "core/containers/ref_object.h"
#include "interface/controller/controller_services.h"
#include "interface/controller/unit_designer_factory.h"

class CUnitDesignerDialog;

class CUnitDesignerScreen final : public IScreenDialog {
public:
    explicit CUnitDesignerScreen(CUnitDesignerDialog* dialog);
    ~CUnitDesignerScreen() override;

    int Kind() override { return DialogKind::UnitDesigner; }
    int IsAlive() override;
    int IsShown() override { return IsAlive(); }
    void Close(int result) override;
    int DesignerMode() override;
    int IsFactoryMode() override { return DesignerMode() == 1 ? 1 : 0; }
    void UpdatePausedInfo() override;
    void OnDesignListChanged(int32_t designId, int32_t otherId, int32_t flag) override;
    void OnDesignRemoved(int32_t designId) override;
    void OnResearchCompleted(int32_t item) override;
    void OnBuildingAdded(CGameObject* building) override;
    void OnBuildingRemoved(CGameObject* building) override;
    void OnListObjectAdded(CGameObject* object) override;
    void OnListObjectRemoved(CGameObject* object) override;
    void OnObjectNotice(CGameObject* object, int32_t value) override;

    CUnitDesignerDialog* Dialog() const { return m_dialog.Get(); }

private:
    TRefPtr<CUnitDesignerDialog> m_dialog;
};

class CUnitDesignerScreenFactory final : public IUnitDesignerFactory {
public:
    IScreenDialog* CreateUnitDesigner(int32_t mode, CGameObject* building) override;
};
