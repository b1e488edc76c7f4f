/*
 * Turns the dialog's events into profile operations: listing, loading, creating and deleting.
 * Deletion spans two events, as AskDeletion records the target and OnTimer acts once the dialog
 * has stored an answer. Each successful load ends the screen through LoadAndEnd.
 */
#include "players/profiles/profile_screen.h"

#include "players/profiles/profiles.h"

namespace {

class CDialogNameList : public IProfileNameList {
public:
    explicit CDialogNameList(IProfileScreenDialog& dialog) : m_dialog(dialog) {}
    void InsertString(const CRefWString& name) override { m_dialog.ListAppend(name); }

private:
    IProfileScreenDialog& m_dialog;
};

} // namespace

CProfileScreen::CProfileScreen(IProfileScreenDialog& dialog, CProfiles* profiles)
    : m_dialog(dialog), m_profiles(profiles)
{
}

CProfiles& CProfileScreen::Target() const { return m_profiles != nullptr ? *m_profiles : Profiles(); }

void CProfileScreen::OnOpen()
{
    CDialogNameList list(m_dialog);
    Target().ListProfiles(list);
    m_dialog.ListSelect(0);
}

void CProfileScreen::OnCommand(int control)
{
    if (control == ProfileScreenControl::kDelete)
        AskDeletion();
    else if (control == ProfileScreenControl::kOk)
        Confirm();
}

void CProfileScreen::AskDeletion()
{
    const int index = m_dialog.ListSelection();
    if (index < 0)
        return;
    const CRefString path = Target().FindProfileFile(m_dialog.ListText(index));
    if (path.IsEmpty())
        return;
    // Index and path are fixed when the question is asked, so a later change of selection cannot
    // redirect the deletion.
    m_deleteIndex = index;
    m_deletePath = path;
    // The dialog may write through this pointer later, so the screen object must outlive the
    // question.
    m_dialog.AskYesNo("translatePlayerDeletionQuestion", &m_answer);
}

void CProfileScreen::OnTimer()
{
    if (m_answer == -1)
        return;
    if (m_answer == kMessageBoxYes && m_deleteIndex >= 0) {
        m_dialog.ListDelete(m_deleteIndex);
        Target().DeleteProfileFolder(m_deletePath.GetText());
    }
    // Reset after a refusal too, so that one answer is handled once and later timer messages
    // return early.
    m_answer = -1;
    m_deleteIndex = -1;
    m_deletePath.Empty();
}

bool CProfileScreen::LoadAndEnd(const CRefWString& name)
{
    if (Target().LoadProfile(name) == 0)
        return false;
    m_dialog.EndScreen(1);
    return true;
}

void CProfileScreen::Confirm()
{
    const CRefWString typed = m_dialog.NameText();
    if (!typed.IsEmpty()) {
        if (!CProfiles::IsValidProfileName(typed)) {
            m_dialog.ShowMessage("translateInvalidCharactersInName");
            return;
        }
        // Loading comes first, so creation is tried only when that fails. A new profile still has
        // to be loaded to end the screen; if either step fails, it stays open.
        if (!LoadAndEnd(typed) && Target().CreateProfile(typed) != 0)
            LoadAndEnd(typed);
        return;
    }
    const int index = m_dialog.ListSelection();
    if (index >= 0)
        LoadAndEnd(m_dialog.ListText(index));
}

void CProfileScreen::OnDoubleClick(int index)
{
    if (index >= 0)
        LoadAndEnd(m_dialog.ListText(index));
}
