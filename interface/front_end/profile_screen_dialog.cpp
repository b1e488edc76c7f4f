// The player profile screen's flow (players/profiles/profile_screen.h) over the front end's
// resource dialog "DIALOG0000": its list box, name field and buttons, and the message boxes.
#include "interface/front_end/front_end.h"
#include "interface/front_end/interface_window_proc.h"
#include "interface/interface_state.h"
#include "core/text/translation.h"
#include "players/profiles/profile_screen.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/message_box.h"
#include "interface/layout/interface_layout.h"

#include <memory>

namespace {

class CProfileScreenDialog final : public IProfileScreenDialog {
public:
    explicit CProfileScreenDialog(CDialog* dialog) : m_dialog(dialog), m_screen(*this) {}

    CProfileScreen& Screen() { return m_screen; }
    CDialog* Dialog() const { return m_dialog; }

    void ListAppend(const CRefWString& text) override
    {
        if (CListBox* list = List())
            list->InsertString(-1, text);
    }
    void ListDelete(int index) override
    {
        if (CListBox* list = List())
            list->DeleteString(index);
    }
    int ListSelection() override { return List() != nullptr ? List()->GetCurSel() : -1; }
    void ListSelect(int index) override
    {
        if (CListBox* list = List())
            list->SetCurSel(index);
    }
    CRefWString ListText(int index) override
    {
        CRefWString text;
        if (CListBox* list = List())
            list->GetText(index, &text);
        return text;
    }
    CRefWString NameText() override
    {
        CRefWString text;
        m_dialog->GetItemText(ProfileScreenControl::kName, &text);
        return text;
    }
    void AskYesNo(const char* key, int* answer) override
    {
        ShowMessageBox(CRefWString(Translate(key)), 4, nullptr, answer, GetSkinRecord(kSkinQuestionBox));
    }
    void ShowMessage(const char* key) override
    {
        ShowMessageBox(CRefWString(Translate(key)), 0, nullptr, nullptr, GetSkinRecord(kSkinQuestionBox));
    }
    void EndScreen(int result) override
    {
        // Loading the profile applies its options, which lay the front end out again: the screen
        // this state was made for may be closed by then, and the profile screen opened anew is
        // the one that is done.
        CDialog* screen = m_dialog->IsAlive() != 0 ? m_dialog : InterfaceState().frontEndScreen.Get();
        if (screen != nullptr)
            screen->EndDialog(result);
    }

private:
    CListBox* List() const { return dynamic_cast<CListBox*>(m_dialog->GetItem(ProfileScreenControl::kList)); }

    CDialog* m_dialog; // the screen, held while its procedure runs
    CProfileScreen m_screen;
};

CProfileScreenDialog* StateOf(CDialog* dialog)
{
    auto* state = static_cast<CProfileScreenDialog*>(InterfaceState().screenState.get());
    return state != nullptr && state->Dialog() == dialog ? state : nullptr;
}

} // namespace

int32_t ProfileScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    SInterfaceState& s = InterfaceState();
    if (message == 1) {
        auto state = std::make_shared<CProfileScreenDialog>(dialog);
        s.screenState = state;
        state->Screen().OnOpen();
        return 1;
    }
    // Held for the call: ending the screen drops the state's reference.
    const std::shared_ptr<void> hold = s.screenState;
    CProfileScreenDialog* state = StateOf(dialog);
    if (state == nullptr)
        return 1;
    switch (message) {
    case 0:
        if (wparam == ProfileScreenControl::kOk || wparam == ProfileScreenControl::kDelete) {
            state->Screen().OnCommand(wparam);
            return 0;
        }
        return 1;
    case kMessageListActivate:
        if (wparam == ProfileScreenControl::kList) {
            CListBox* list = dynamic_cast<CListBox*>(dialog->GetItem(ProfileScreenControl::kList));
            if (list != nullptr && list->GetCurSel() >= 0)
                state->Screen().OnDoubleClick(list->GetCurSel());
            return 0;
        }
        return 1;
    case 1281:
        // Return in the name field is OK.
        state->Screen().OnCommand(ProfileScreenControl::kOk);
        return 0;
    case 275:
        state->Screen().OnTimer();
        return 1;
    case 2:
        s.screenState.reset();
        return 1;
    default:
        (void)lparam;
        return 1;
    }
}
