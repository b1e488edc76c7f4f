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

int CUnitDesignerScreen::DesignerMode() { return m_dialog ? m_dialog->Edit().mode : -1; }

void CUnitDesignerScreen::UpdatePausedInfo()
{
    if (IsAlive() != 0)
        m_dialog->UpdatePausedInfo();
}

void CUnitDesignerScreen::OnDesignListChanged()
{
    if (IsAlive() != 0)
        m_dialog->OnDesignListChanged();
}

void CUnitDesignerScreen::OnResearchCompleted(int32_t /*item*/)
{
    // New versions may be offered now: the checked radio item lists its elements again.
    if (IsAlive() != 0 && m_dialog->Edit().editState != DesignerEdit::None)
        m_dialog->ShowRadioItem();
}

IScreenDialog* CUnitDesignerScreenFactory::CreateUnitDesigner(int32_t mode, CGameObject* building)
{
    TRefPtr<CUnitDesignerDialog> dialog = TRefPtr<CUnitDesignerDialog>::Adopt(new CUnitDesignerDialog);
    dialog->Open(mode, building);
    if (dialog->IsAlive() == 0)
        return nullptr;
    return new CUnitDesignerScreen(dialog.Get());
}
