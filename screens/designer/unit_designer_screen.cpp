/*
 * Passes the controller's calls on to the designer dialog and drops them once the dialog is no
 * longer alive. The wrapper shares ownership of the dialog, so its pointer stays usable after the
 * dialog has ended. The factory opens the dialog first and wraps it if it is still alive
 * afterwards.
 */
#include "screens/designer/unit_designer_screen.h"

#include "screens/designer/unit_designer_dialog.h"

CUnitDesignerScreen::CUnitDesignerScreen(CUnitDesignerDialog* dialog) : m_dialog(dialog) {}

CUnitDesignerScreen::~CUnitDesignerScreen() = default;

int CUnitDesignerScreen::IsAlive() { return m_dialog && m_dialog->IsAlive() != 0 ? 1 : 0; }

void CUnitDesignerScreen::Close(int result)
{
    if (IsAlive() != 0)
        m_dialog->EndDialog(result);
}

// Tests the pointer and not IsAlive, so a dialog that has ended still reports its last mode; -1
// means there is no dialog.
int CUnitDesignerScreen::DesignerMode() { return m_dialog ? m_dialog->Edit().mode : -1; }

void CUnitDesignerScreen::UpdatePausedInfo()
{
    if (IsAlive() != 0)
        m_dialog->UpdatePausedInfo();
}

void CUnitDesignerScreen::OnDesignListChanged(int32_t designId, int32_t otherId, int32_t flag)
{
    if (IsAlive() != 0)
        m_dialog->OnDesignListChanged(designId, otherId, flag);
}

void CUnitDesignerScreen::OnDesignRemoved(int32_t designId)
{
    if (IsAlive() != 0)
        m_dialog->OnDesignRemoved(designId);
}

void CUnitDesignerScreen::OnResearchCompleted(int32_t /*item*/)
{
    if (IsAlive() != 0)
        m_dialog->OnTechnologyChanged();
}

void CUnitDesignerScreen::OnBuildingAdded(CGameObject* building)
{
    if (IsAlive() != 0)
        m_dialog->OnBuildingAdded(building);
}

void CUnitDesignerScreen::OnBuildingRemoved(CGameObject* building)
{
    // Goes to the general list handler with added = false, unlike additions, which have their own
    // handler.
    if (IsAlive() != 0)
        m_dialog->OnObjectListChanged(building, false);
}

void CUnitDesignerScreen::OnListObjectAdded(CGameObject* object)
{
    if (IsAlive() != 0)
        m_dialog->OnUpgradableAdded(object);
}

void CUnitDesignerScreen::OnListObjectRemoved(CGameObject* object)
{
    if (IsAlive() != 0)
        m_dialog->OnUpgradableRemoved(object);
}

void CUnitDesignerScreen::OnObjectNotice(CGameObject* object, int32_t value)
{
    if (IsAlive() != 0)
        m_dialog->OnObjectStateChanged(object, value);
}

IScreenDialog* CUnitDesignerScreenFactory::CreateUnitDesigner(int32_t mode, CGameObject* building)
{
    TRefPtr<CUnitDesignerDialog> dialog = TRefPtr<CUnitDesignerDialog>::Adopt(new CUnitDesignerDialog);
    dialog->Open(mode, building);
    // Open's result is not read; being alive decides. On null the local reference lets the dialog
    // go.
    if (dialog->IsAlive() == 0)
        return nullptr;
    return new CUnitDesignerScreen(dialog.Get());
}
