// The login screen (kind 11): an existing account or a new one, over the open connection.
#include "audio/engine/sound_engine.h"
#include "audio/play/sound_play.h"
#include "audio/samples/sample_cache.h"
#include "core/text/translation.h"
#include "players/profiles/profiles.h"
#include "screens/lobby/lobby_dialogs.h"
#include "screens/lobby/lobby_screens.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"

#include <algorithm>
#include <iterator>

namespace {

using namespace lobbyui;

constexpr int32_t kName = 1380;
constexpr int32_t kPassword = 1242;
constexpr int32_t kRetype = 1243;
constexpr int32_t kGender = 1408;
constexpr int32_t kNewAccount = 1381;
constexpr int32_t kExistingAccount = 1382;
constexpr int32_t kLogin = 12393;
// Shown and hidden as one block. Name and password are not in it because both modes use them; the
// retype field (1243) and the gender box (1408) are.
constexpr int32_t kNewAccountGroup[] = {1411, 1412, 1405, 1413, 1406, 1414, 1407, 1415, 1408, 1416, 1409, 1418, 1243};
// The order in which Tab walks the fields; the gender box is not part of it.
constexpr int32_t kTabOrder[] = {1380, 1242, 1243, 1405, 1406, 1407, 1409};
constexpr uint32_t kKeyUp = 257;
constexpr uint32_t kTab = 9;
// The interface sound of a refused character.
constexpr const char* kRefusedCharacterSound = "Interface\\ButtonLC.wav";

// Stays silent when there is no sound engine or sample cache.
void PlayRefusedSound()
{
    CSoundEngine* engine = SoundEngine();
    CSampleCache* samples = engine != nullptr ? engine->GetSamples() : nullptr;
    if (samples == nullptr)
        return;
    // Adopt takes over the reference that LoadWave returns instead of adding one, so the local
    // pointer gives it back at the end.
    TRefPtr<CSoundSample> sample = TRefPtr<CSoundSample>::Adopt(samples->LoadWave(kRefusedCharacterSound, 1));
    if (sample)
        PlayInterfaceSound(*engine, sample.Get());
}

void ShowGroup(CDialog* dialog, bool show)
{
    for (int32_t id : kNewAccountGroup)
        Show(dialog, id, show);
}

void Check(CDialog* dialog, int32_t id, bool checked)
{
    if (auto* button = Item<CButton>(dialog, id))
        button->SetChecked(checked ? 1 : 0);
}

// A missing button counts as unchecked, which makes Login take the existing-account path.
bool IsChecked(CDialog* dialog, int32_t id)
{
    auto* button = Item<CButton>(dialog, id);
    return button != nullptr && button->IsChecked() != 0;
}

// The two buttons are set as a pair here and in ShowExistingAccountMode. No separate mode variable
// exists: Login reads the kNewAccount button, so a change to one button must also change the
// other.
void NewAccountMode(CDialog* dialog)
{
    Check(dialog, kNewAccount, true);
    Check(dialog, kExistingAccount, false);
    for (int32_t id : {kName, kPassword, kRetype})
        dialog->SetItemText(id, u"");
    ShowGroup(dialog, true);
}

// Sends either a create or a login request, depending on the checked mode, then stores the account
// in the profile without waiting for the server's answer. With an empty name or no client nothing
// is sent and the profile stays as it was.
void Login(CDialog* dialog)
{
    CLobbyScreens* screens = LobbyScreens();
    CGameLobbyClient* client = screens != nullptr ? screens->Current() : nullptr;
    const std::u16string typed = Text(dialog, kName);
    const std::u16string password = Text(dialog, kPassword);
    if (typed.empty() || client == nullptr)
        return;
    const std::u16string name = Trim(typed);
    if (IsChecked(dialog, kNewAccount)) {
        // On a mismatch nothing is sent or saved, and the login button stays enabled for another
        // try.
        if (Text(dialog, kRetype) != password) {
            dialog->SetItemText(kName, u"");
            dialog->SetItemText(kPassword, u"");
            return;
        }
        client->SendCreate(name.c_str(), password.c_str(), u"", 0xFFFFFFFFu, u"", 255, 255, u"");
    } else {
        client->SendLogin(name.c_str(), password.c_str());
    }
    // The profile keeps the password sealed in its file (player_profile.h).
    SPlayerProfile& profile = CurrentProfile();
    profile.accountName = Narrow(typed);
    profile.accountPassword = Narrow(password);
    Profiles().SaveProfile();
    // Disabled once a request is out, so a second click does not send another.
    if (auto* button = Item<CControl>(dialog, kLogin))
        button->Enable(0);
}

void MoveTabFocus(CDialog* dialog)
{
    CUIElement* focused = dialog->GetFocusedChild(nullptr);
    const int32_t count = int32_t(std::size(kTabOrder));
    for (int32_t i = 0; i < count; ++i) {
        // The null test keeps a missing control from matching when nothing has the focus, as both
        // would be null.
        if (dialog->GetItem(kTabOrder[i]) != focused || focused == nullptr)
            continue;
        // The modulo wraps the walk: from the last field, 1409 at index 6, (6 + 1) % 7 gives 0,
        // the name field. From 1242 at index 1 it goes to 1243.
        if (CUIElement* next = dialog->GetItem(kTabOrder[(i + 1) % count]))
            dialog->SetFocusedChild(next, 0);
        return;
    }
}

} // namespace

// Leaves the password field alone; the button's handler clears it itself after this call.
void ShowExistingAccountMode(CDialog* dialog, const CRefWString& name)
{
    Check(dialog, kNewAccount, false);
    Check(dialog, kExistingAccount, true);
    dialog->SetItemTextString(kName, name);
    ShowGroup(dialog, false);
}

namespace {

// Sets the screen up on message 1 and handles its buttons, Tab and typed characters. It answers 0
// for a click, key or character it dealt with itself, and 1 for everything else.
int32_t LoginScreenSteps(CLobbyScreens* screens, CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    switch (message) {
    case 1: {
        // From here on ShowLobbyScreen ends this dialog instead of asking the host;
        // RunLobbyScreenSteps takes it back on message 2.
        screens->SetActiveDialog(dialog);
        if (auto* gender = Item<CComboBox>(dialog, kGender); gender != nullptr && gender->GetList() != nullptr) {
            // Emptied first so the entries are not added to any already in the list; inserting at
            // GetCount() then keeps the translation's order.
            gender->GetList()->ResetContent();
            for (const CRefWString& text : SplitTranslation("translateM_F"))
                gender->GetList()->InsertString(gender->GetList()->GetCount(), text);
        }
        // Password and retype need the same limit, or a long password could not be repeated in
        // full.
        for (int32_t id : {kName, kPassword, kRetype})
            SetLimit(dialog, id, 19);
        SetLimit(dialog, 1405, 49);
        SetLimit(dialog, 1406, 49);
        SetLimit(dialog, 1407, 2);
        SetLimit(dialog, 1409, 255);
        for (int32_t id : kTabOrder)
            if (auto* control = Item<CControl>(dialog, id))
                SetStyleFlag(control, true);
        const CRefString& stored = CurrentProfile().accountName;
        // A stored account name selects the existing-account mode; without one the screen starts
        // with a new account.
        if (!stored.IsEmpty())
            ShowExistingAccountMode(dialog, Widen(stored));
        else
            NewAccountMode(dialog);
        return 1;
    }
    case 275:
        screens->ReleaseRetired();
        return 1;
    case 0:
        switch (wparam) {
        case kNewAccount:
            NewAccountMode(dialog);
            return 0;
        case kExistingAccount:
            ShowExistingAccountMode(dialog, Widen(CurrentProfile().accountName));
            dialog->SetItemText(kPassword, u"");
            return 0;
        case kLogin:
            Login(dialog);
            return 0;
        // The Back button carries the multiplayer screen's code as its id, but from here it leads
        // to the server choice. The connection is closed first, while the client itself stays
        // current.
        case LobbyScreen::kMultiplayer:
            if (CGameLobbyClient* client = screens->Current())
                client->Disconnect();
            dialog->EndDialog(MakeLobbyScreenCode(LobbyScreen::kServerChoice));
            return 0;
        default:
            return 1;
        }
    case kKeyUp:
        if (uint32_t(wparam) != kTab)
            return 1;
        MoveTabFocus(dialog);
        return 0;
    case kMessageEditCharacter:
        // The tab character is swallowed so it does not end up in a field; the focus moves on the
        // key's release above.
        if (lparam == u'\t')
            return 0;
        // Here wparam is the edit field and lparam the character. Only the name refuses these two;
        // a password may contain them.
        if (wparam == kName && (lparam == u'"' || lparam == u'<')) {
            PlayRefusedSound();
            return 0;
        }
        return 1;
    default:
        return 1;
    }
}

} // namespace

int32_t LoginScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    return RunLobbyScreenSteps(LoginScreenSteps, dialog, message, wparam, lparam);
}
