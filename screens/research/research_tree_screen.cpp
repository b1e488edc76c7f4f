/*
 * Adapts the research tree dialog to the controller's screen interface. The screen holds a
 * reference to the dialog, and its forwarding calls do nothing once the dialog is no longer alive.
 */
#include "screens/research/research_tree_screen.h"

#include "screens/research/research_tree_dialog.h"

CResearchTreeScreen::CResearchTreeScreen(ResearchTreeDialog* dialog) : m_dialog(dialog) {}

CResearchTreeScreen::~CResearchTreeScreen() = default;

int CResearchTreeScreen::IsAlive() { return m_dialog && m_dialog->IsAlive() != 0 ? 1 : 0; }

void CResearchTreeScreen::Close(int result)
{
    if (IsAlive() != 0)
        m_dialog->EndDialog(result);
}

void CResearchTreeScreen::UpdatePausedInfo()
{
    if (IsAlive() != 0)
        m_dialog->UpdatePausedLabel();
}

void CResearchTreeScreen::OnResearchCompleted(int32_t item)
{
    if (IsAlive() != 0)
        m_dialog->OnResearchCompleted(item);
}

IScreenDialog* CreateResearchTreeScreen()
{
    TRefPtr<ResearchTreeDialog> dialog = TRefPtr<ResearchTreeDialog>::Adopt(new ResearchTreeDialog);
    dialog->BuildResearchTree();
    // BuildResearchTree returns 1 even on failure, so only this test shows it. The local reference
    // is released on return.
    if (dialog->IsAlive() == 0)
        return nullptr;
    return new CResearchTreeScreen(dialog.Get());
}
