/*
 * Runs the dialog in which a campaign and its difficulty are chosen, and carries out the choice
 * once the dialog has ended. OpenCampaignSelection stores the choices in the dialog before opening
 * it, because the init message builds the list from them. CampaignSelectionProc then turns
 * messages into calls of the dialog's methods. OnStart only records the choice; the campaign is
 * started from OnEnded, after the background window has been let go. List rows and indices into
 * the choices are the same numbers, so rows must be added in order with none left out.
 */
#include "screens/campaign/campaign_selection_dialog.h"

#include "core/text/translation.h"
#include "interface/front_end/front_end.h"
#include "interface/front_end/interface_window_proc.h"
#include "interface/interface_state.h"
#include "platform/resources/dialog_template.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/message_box.h"
#include "world/missions/missions.h"

namespace {

constexpr uint32_t kMessageCommand = 0;
constexpr uint32_t kMessageInit = 1;
constexpr uint32_t kMessageEnded = 2;
constexpr uint32_t kMessageTimer = 275;
constexpr uint32_t kMessageDoubleClick = 515;

// Keeps no state, so the one static object below can serve as the default for every dialog.
class CGameFlowDifficulties final : public ICampaignDifficulties {
public:
    void List(const char* campaign, std::vector<std::string>* names, int* defaultRow) override
    {
        ListCampaignLevels(campaign, names, defaultRow);
    }
    int Start(const char* campaign, int32_t difficulty) override { return StartCampaign(campaign, difficulty); }
};

CGameFlowDifficulties g_gameFlow;
// Never null, since SetCampaignDifficulties puts the game flow's object back for null. The pointer
// owns nothing: an object set here must outlive its use.
ICampaignDifficulties* g_difficulties = &g_gameFlow;

// Gives null for an item of another class, so callers test the result.
CListBox* List(CDialog* d) { return dynamic_cast<CListBox*>(d->GetItem(CampaignItem::List)); }
CComboBox* Difficulty(CDialog* d) { return dynamic_cast<CComboBox*>(d->GetItem(CampaignItem::Difficulty)); }

int32_t CurrentIndex() { return ScreenCodeIndex(int32_t(InterfaceState().screenCode & 0xFFFF)); }

// Judges each campaign by the text it would show in its present lock state; a locked text on an
// unlocked campaign does not count.
bool AnyDescription(const SCampaignChoices& choices)
{
    for (size_t i = 0; i < choices.Count(); ++i)
        if (!choices.DescriptionOf(i).IsEmpty())
            return true;
    return false;
}

} // namespace

ICampaignDifficulties& CampaignDifficulties() { return *g_difficulties; }
void SetCampaignDifficulties(ICampaignDifficulties* difficulties)
{
    g_difficulties = difficulties != nullptr ? difficulties : &g_gameFlow;
}

CCampaignSelectionDialog::~CCampaignSelectionDialog()
{
    // Reached with a background still set when the end message never came, for example after a
    // failed creation. OnEnded clears the field, so the reference is released only once.
    if (background != nullptr)
        background->Release();
}

void CCampaignSelectionDialog::FillCampaignList()
{
    SetItemText(CampaignItem::Title, Translate(campaignKind != 0 ? "translateSelectCampaignTitleCampaign"
                                                                 : "translateSelectCampaignTitleTutorial"));
    // Stays disabled until a selected row shows that there is something to choose.
    if (CComboBox* box = Difficulty(this))
        box->Enable(0);
    CListBox* list = List(this);
    if (list == nullptr)
        return;
    // Only the length of the names is checked, so the other vectors must be at least as long.
    for (size_t i = 0; i < choices.Count(); ++i) {
        CRefWString row(Translate(choices.locked[i] != 0 ? "translateSelectCampaignDisabledNamePrefix"
                                                         : "translateSelectCampaignEnabledNamePrefix"));
        row += choices.titles[i];
        list->InsertString(list->GetCount(), row);
    }
}

void CCampaignSelectionDialog::OnSelectionChanged(int32_t row)
{
    const bool valid = row >= 0 && size_t(row) < choices.Count();
    // The item is looked up first because the layout depends on whether there is a description to
    // show.
    if (GetItem(CampaignItem::Description) != nullptr)
        SetItemTextString(CampaignItem::Description, valid ? choices.DescriptionOf(size_t(row)) : CRefWString());
    CComboBox* box = Difficulty(this);
    if (!valid || box == nullptr)
        return;
    std::vector<std::string> names;
    int defaultRow = 0;
    CampaignDifficulties().List(choices.names[size_t(row)].c_str(), &names, &defaultRow);
    // Fewer than two difficulties leave nothing to choose, and a locked campaign cannot be
    // started; the list is filled all the same.
    box->Enable(names.size() >= 2 && choices.locked[size_t(row)] == 0 ? 1 : 0);
    CListBox* items = box->GetList();
    if (items == nullptr)
        return;
    items->ResetContent();
    if (names.empty())
        items->InsertString(items->GetCount(), CRefWString(Translate("translateSelectCampaignDifficultyNone")));
    for (const std::string& name : names)
        items->InsertString(items->GetCount(), ToWideString(name.c_str()));
    const int32_t count = items->GetCount();
    // A default outside the list falls back to row 0: with three names a default of 2 is selected,
    // while 3 or -1 gives 0.
    box->SetCurSel(names.size() >= 2 && defaultRow >= 0 && defaultRow < count ? defaultRow : 0);
}

void CCampaignSelectionDialog::OnStart()
{
    CListBox* list = List(this);
    const int32_t row = list != nullptr ? list->GetCurSel() : -1;
    // A double click gets here too, possibly with no row selected or on a locked campaign; the
    // dialog then stays open.
    if (row < 0 || size_t(row) >= choices.Count() || choices.locked[size_t(row)] != 0)
        return;
    // A non-empty name is what tells OnEnded that a campaign was chosen; Back leaves it empty.
    chosenCampaign = choices.names[size_t(row)].c_str();
    CComboBox* box = Difficulty(this);
    // The row number itself is passed on as the difficulty, -1 when there is no difficulty box.
    chosenDifficulty = box != nullptr ? box->GetList()->GetCurSel() : -1;
    EndDialog(-1);
}

void CCampaignSelectionDialog::OnEnded(int32_t result)
{
    if (background != nullptr) {
        CDialog* window = background;
        // Cleared before the window is ended, so code that runs during EndDialog finds no
        // background here and the destructor has nothing left to release.
        background = nullptr;
        if (window->IsAlive())
            window->EndDialog(-1);
        window->Release();
    }
    // A start that reports 0 falls through to the same ways out as Back.
    if (!chosenCampaign.IsEmpty() && CampaignDifficulties().Start(chosenCampaign.GetText(), chosenDifficulty) != 0)
        return;
    if ((result & 0xFF) == ScreenKind::ExitAsk) {
        InterfaceWindowProc(this, kMessageEnded, 0, result);
        return;
    }
    // Only the low 16 bits name the screen; the upper half is kept.
    InterfaceState().screenCode = (InterfaceState().screenCode & 0xFFFF0000u) | ScreenKind::MainMenu;
    ShowFrontEndScreen(ScreenKind::MainMenu);
}

int32_t CampaignSelectionProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* d = dynamic_cast<CCampaignSelectionDialog*>(dialog);
    if (d == nullptr)
        return DefaultDialogProc(dialog, message, wparam, lparam);
    // Keeps the dialog alive until this function returns, even if a handler gives up the last
    // other reference.
    const TRefPtr<CDialog> keep(dialog);
    switch (message) {
    case kMessageInit:
        d->FillCampaignList();
        break;
    case kMessageListSelection:
        if (wparam == CampaignItem::List) {
            CListBox* list = List(d);
            d->OnSelectionChanged(list != nullptr ? list->GetCurSel() : -1);
            return 1;
        }
        break;
    case kMessageDoubleClick:
        if (wparam == CampaignItem::List) {
            d->OnStart();
            return 1;
        }
        break;
    case kMessageCommand:
        if (wparam == CampaignItem::Start) {
            d->OnStart();
            return 1;
        }
        if (wparam == CampaignItem::Back) {
            d->EndDialog(-1);
            return 1;
        }
        return InterfaceWindowProc(dialog, message, wparam, lparam);
    case kMessageTimer: {
        // The answer to the exit question is polled here, with -1 for none yet. It is a reference,
        // so the reset below clears the shared state and one answer acts only once.
        int32_t& exit = InterfaceState().exitAnswer;
        if (exit == -1)
            break;
        if (exit == kIdYes)
            InterfaceWindowProc(dialog, kMessageCommand, MakeScreenCode(CurrentIndex(), ScreenKind::ExitAsk), 0);
        exit = -1;
        return 1;
    }
    case kMessageEnded:
        d->OnEnded(lparam);
        return 1;
    default:
        break;
    }
    return DefaultDialogProc(dialog, message, wparam, lparam);
}

TRefPtr<CCampaignSelectionDialog> OpenCampaignSelection(const SCampaignChoices& choices, int32_t campaignKind,
                                                        CDialog* background)
{
    TRefPtr<CCampaignSelectionDialog> dialog = TRefPtr<CCampaignSelectionDialog>::Adopt(new CCampaignSelectionDialog);
    dialog->choices = choices;
    dialog->campaignKind = campaignKind;
    if (background != nullptr) {
        background->AddRef();
        dialog->background = background;
    }
    platform::SDialogTemplate layout;
    const uint16_t resource = AnyDescription(choices) ? CampaignResource::WithDescription : CampaignResource::Plain;
    // On this and the next failure the local pointer lets the dialog go, and its destructor gives
    // back the background reference.
    if (!platform::LoadProgramDialog(resource, &layout) || dialog->CreateFromTemplate(layout, nullptr) == 0)
        return {};
    if (dialog->Open(CampaignSelectionProc, 0, 1, 0) != 1)
        return {};
    const SUiRect& r = dialog->GetRect();
    const SInterfaceState& s = InterfaceState();
    // Centres the dialog: 400 wide on a screen of 1024, it lands at x = 312.
    dialog->MoveTo((s.screenWidth - r.Width()) / 2, (s.screenHeight - r.Height()) / 2, 0);
    return dialog;
}
