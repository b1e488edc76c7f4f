/*
 * Runs three player-to-player dialogs: changing the alliance status, answering an alliance
 * request, and giving money or units to an ally. Each dialog's procedure turns messages into
 * method calls; these read players through the diplomacy host and send orders back through it, so
 * the dialogs do not change alliance masks or money themselves. The alliance and gift dialogs show
 * the new state when a timer message makes them compare the masks again. List rows are positions
 * in a vector of player indices, which must be filled in step with the list boxes.
 */
#include "screens/diplomacy/alliance_dialogs.h"

#include "core/text/translation.h"
#include "interface/controller/texts/colour_text.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/input_dispatch.h"
#include "interface/panels/panel_frame.h"
#include "interface/session/pause_notice.h"
#include "platform/resources/dialog_template.h"
#include "players/player.h"
#include "players/race_table.h"
#include "players/world/computer_players.h"
#include "players/world/world_player.h"
#include "ui/controls/button.h"
#include "ui/controls/list_box.h"
#include "world/game/game_record.h"

#include <cstdio>

namespace {

constexpr uint32_t kMessageCommand = 0;
constexpr uint32_t kMessageInit = 1;
constexpr uint32_t kMessageKeyDown = 256;
constexpr uint32_t kMessageKeyUp = 257;
constexpr uint32_t kMessageTimer = 275;
constexpr int32_t kEscape = 27;
constexpr int32_t kPlayers = 16;

// The default is the real host, which reaches the running game itself; tests bind fakes.
IDiplomacyHost g_defaultHost;
const TServiceSlot<IDiplomacyHost> g_hostSlot{"IDiplomacyHost", &g_defaultHost, TServiceSlot<IDiplomacyHost>::Default::IsTheService};

// Looks for the key code in wparam and in the low byte of lparam, and accepts both press and
// release, so either message is enough to close a dialog.
bool IsEscape(uint32_t message, int32_t wparam, int32_t lparam)
{
    return (message == kMessageKeyUp || message == kMessageKeyDown) && ((lparam & 0xFF) == kEscape || wparam == kEscape);
}

// When the name comes out empty, a text chosen by the player's race stands in, so the row is not
// blank.
CRefWString PlayerName(CPlayer& player)
{
    CRefWString name;
    player.SetNameFrom(name);
    if (name.IsEmpty())
        GetPlayerNameText(name, player.race);
    return name;
}

CRefWString RaceName(const CPlayer& player)
{
    CRefWString name;
    GetRaceName(name, player.race);
    return name;
}

// Keeps the low six bits of the side colour and adds one, giving 1 to 64 and never 0. For example
// 0x45 becomes 5 + 1 = 6. Update repeats this sum on the stored colours, so the two must stay
// alike.
uint8_t ItemColour(const CPlayer& player) { return static_cast<uint8_t>((player.sideColour & 0x3F) + 1); }

// The cast gives null when the control is absent or of another type, which is why callers test the
// result.
CListBox* ListOf(CDialog* dialog, int32_t id) { return dynamic_cast<CListBox*>(dialog->GetItem(id)); }

CButton* ButtonOf(CDialog* dialog, int32_t id) { return dynamic_cast<CButton*>(dialog->GetItem(id)); }

} // namespace

// --- the host ----------------------------------------------------------------------------------

CPlayer* IDiplomacyHost::LocalPlayer()
{
    CGameInterface* c = InterfaceController();
    CWorldPlayer* worldPlayer = c != nullptr ? c->GetWorldPlayer() : nullptr;
    return worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
}

CPlayer* IDiplomacyHost::PlayerAt(int index) { return index >= 0 && index < kPlayers ? GetPlayerSlot(index) : nullptr; }

// Decides whether a player appears in the lists. It looks up the player's side in the local
// player's world: one without a computer player is listed, one with a computer player needs the
// lowest bit of its option word. If no such side can be found, the player is listed too.
bool IDiplomacyHost::IsListed(CPlayer& player)
{
    CGameInterface* c = InterfaceController();
    CWorldPlayer* local = c != nullptr ? c->GetWorldPlayer() : nullptr;
    const CWorldPlayer* there = local != nullptr ? player.GetWorldPlayer(local->GetWorldIndex()) : nullptr;
    return there == nullptr || there->aiPlayer == nullptr || (GetAIOptionWord(*there) & 1) != 0;
}

bool IDiplomacyHost::InputBlocked() { return IsInputBlockedByPause() != 0; }

// This and the following order methods do nothing when there is no interface controller. They only
// issue an order; the dialogs learn of its effect by reading the players again.
void IDiplomacyHost::RequestAlliance(int player)
{
    if (CGameInterface* c = InterfaceController())
        c->OrderRequestAlliance(player);
}
void IDiplomacyHost::DeclareNeutral(int player)
{
    if (CGameInterface* c = InterfaceController())
        c->OrderDeclareNeutral(player);
}
void IDiplomacyHost::DeclareEnemy(int player)
{
    if (CGameInterface* c = InterfaceController())
        c->OrderDeclareEnemy(player);
}
void IDiplomacyHost::AnswerRequest(int player, int agree)
{
    if (CGameInterface* c = InterfaceController())
        c->OrderAnswerAllianceRequest(player, agree);
}
void IDiplomacyHost::GiveMoney(int player, int32_t amount)
{
    if (CGameInterface* c = InterfaceController())
        c->OrderGiveMoney(player, amount);
}
void IDiplomacyHost::GiveUnits(int player)
{
    if (CGameInterface* c = InterfaceController())
        c->OrderGiveSelectedUnits(player);
}

IDiplomacyHost& DiplomacyHost() { return g_hostSlot.Get(); }

// --- the rules ---------------------------------------------------------------------------------

EAllianceStatus AllianceStatusOf(const CPlayer& local, int other)
{
    const uint32_t bit = 1u << other;
    if ((local.allianceOffersSent & bit) != 0)
        return eStatusWaiting;
    if ((local.allyMask & bit) != 0)
        return eStatusAlly;
    if ((local.neutralMask & bit) != 0)
        return eStatusNeutral;
    return eStatusEnemy;
}

const char* AllianceStatusKey(EAllianceStatus status)
{
    switch (status) {
    case eStatusWaiting:
        return "translateAllianceStatusWaiting";
    case eStatusAlly:
        return "translateAllianceStatusAlly";
    case eStatusNeutral:
        return "translateAllianceStatusNeutral";
    default:
        return "translateAllianceStatusEnemy";
    }
}

// Fills the four button slots: two changes of status, then close, then an unused slot. Neutral and
// enemy players are offered the two statuses they do not have. A pending offer shares the ally's
// choices, so no second request can be sent from that row.
void AllianceActionsFor(EAllianceStatus status, int32_t out[4])
{
    out[3] = eActionNone;
    switch (status) {
    case eStatusNeutral:
        out[0] = eActionAlly;
        out[1] = eActionEnemy;
        break;
    case eStatusEnemy:
        out[0] = eActionAlly;
        out[1] = eActionNeutral;
        break;
    default: // waiting, ally
        out[0] = eActionNeutral;
        out[1] = eActionEnemy;
        break;
    }
    out[2] = eActionClose;
}

// A step outside 0 to 3 counts as step 0 and gives 500.
int32_t GiftAmount(int32_t step)
{
    static constexpr int32_t kAmounts[4] = {500, 1000, 2000, 5000};
    return kAmounts[step >= 0 && step < 4 ? step : 0];
}

// Moves to the next amount if the player can afford it, else back to step 0. With 2500 in hand,
// step 1 (1000) goes to step 2 (2000); the next call finds 5000 too much and returns 0. The
// smallest amount is returned without comparing it with the money.
int32_t NextGiftStep(int32_t step, int32_t money)
{
    if (step >= 0 && step < 3 && money >= GiftAmount(step + 1))
        return step + 1;
    return 0;
}

// Shared opening of the three dialogs: load the template, create the controls, then open with the
// given procedure. Returns 0 at the first step that fails, and callers must then drop the dialog.
int OpenCentredDialog(CDialog* dialog, uint16_t resource, DialogProc procedure)
{
    platform::SDialogTemplate layout;
    if (!platform::LoadProgramDialog(resource, &layout) || dialog->CreateFromTemplate(layout, nullptr) == 0)
        return 0;
    if (dialog->Open(procedure, 0, 1, 0) != 1)
        return 0;
    // Centres within the free part of the screen, not the whole of it. With a free area starting
    // at 100 and 800 wide, a dialog 300 wide goes to 100 + 250 = 350.
    const SUiRect free = GetFreeScreenRect();
    const SUiRect& r = dialog->GetRect();
    dialog->MoveTo(free.left + (free.Width() - r.Width()) / 2, free.top + (free.Height() - r.Height()) / 2, 0);
    return 1;
}

// --- the alliance dialog -----------------------------------------------------------------------

int CAllianceDialog::Open() { return OpenCentredDialog(this, kResource, &AllianceDialogProc); }

CListBox* CAllianceDialog::List(int32_t id) { return ListOf(this, id); }

// Writes the status list alone; Init fills the names and races beside it.
void CAllianceDialog::InsertRow(int32_t row, CPlayer& player, EAllianceStatus status)
{
    if (CListBox* list = List(DiplomacyItem::Statuses))
        list->InsertString(row, CRefWString(Translate(AllianceStatusKey(status))), ItemColour(player));
}

// Builds three parallel vectors and three list boxes in which the same row means the same player.
// Skipped slots leave no gap, so a row number is not a player index and must be translated through
// m_players.
void CAllianceDialog::Init()
{
    IDiplomacyHost& host = DiplomacyHost();
    CPlayer* local = host.LocalPlayer();
    m_players.clear();
    m_colours.clear();
    m_statuses.clear();
    if (local != nullptr) {
        for (int i = 0; i < kPlayers; ++i) {
            CPlayer* player = host.PlayerAt(i);
            if (player == nullptr || i == local->playerIndex || !host.IsListed(*player))
                continue;
            const EAllianceStatus status = AllianceStatusOf(*local, i);
            // Taken before the push, so it is the index the new entry gets in the vectors and in
            // each list.
            const int32_t row = static_cast<int32_t>(m_players.size());
            m_players.push_back(i);
            m_colours.push_back(player->sideColour);
            m_statuses.push_back(status);
            if (CListBox* names = List(DiplomacyItem::Players))
                names->InsertString(row, PlayerName(*player), ItemColour(*player));
            if (CListBox* races = List(DiplomacyItem::Races))
                races->InsertString(row, RaceName(*player), ItemColour(*player));
            InsertRow(row, *player, status);
        }
    }
    // Until a row is selected there is no player to act on, so the first button closes and the
    // other three stay hidden. SetActions hands out the buttons anew on selection.
    for (int32_t& action : m_actions)
        action = eActionNone;
    m_actions[0] = eActionClose;
    for (int b = 0; b < 4; ++b)
        if (CButton* button = ButtonOf(this, DiplomacyItem::FirstAction + b)) {
            if (b == 0)
                button->SetText(CRefWString(Translate("translateDialogButtonClose")));
            button->ShowControl(b == 0 ? 5 : 0);
        }
}

// Stores the action codes and labels the buttons from them in one go, so that OnAction carries out
// what the button says. A row out of range leaves the buttons as they were.
void CAllianceDialog::SetActions(int32_t row)
{
    if (row < 0 || row >= static_cast<int32_t>(m_statuses.size()))
        return;
    AllianceActionsFor(static_cast<EAllianceStatus>(m_statuses[size_t(row)]), m_actions);
    // Indexed by action code, so the order here must follow the values of the action enum. The
    // empty entry belongs to eActionNone, whose button is hidden without its text being set.
    static const char* const kKeys[5] = {"", "translateDialogAllianceAlly", "translateDialogAllianceNeutral",
                                         "translateDialogAllianceEnemy", "translateDialogButtonClose"};
    for (int b = 0; b < 4; ++b) {
        CButton* button = ButtonOf(this, DiplomacyItem::FirstAction + b);
        if (button == nullptr)
            continue;
        if (m_actions[b] != eActionNone)
            button->SetText(CRefWString(Translate(kKeys[m_actions[b]])));
        button->ShowControl(m_actions[b] != eActionNone ? 5 : 0);
    }
}

// Keeps the three lists on the same row. Lists already there are left alone, which also ends the
// exchange should setting a selection send another notice. A negative row is copied to the other
// lists but leaves the buttons unchanged.
void CAllianceDialog::OnSelectionChanged(int32_t list, int32_t row)
{
    for (int32_t id : {DiplomacyItem::Players, DiplomacyItem::Races, DiplomacyItem::Statuses})
        if (CListBox* other = List(id); other != nullptr && id != list && other->GetCurSel() != row)
            other->SetCurSel(row);
    if (row >= 0)
        SetActions(row);
}

void CAllianceDialog::OnScrolled(int32_t list)
{
    CListBox* source = List(list);
    if (source == nullptr)
        return;
    // The top row is read again for each list and set only where it differs, for the same reason
    // as with the selection.
    for (int32_t id : {DiplomacyItem::Players, DiplomacyItem::Races, DiplomacyItem::Statuses})
        if (CListBox* other = List(id); other != nullptr && id != list && other->GetTopIndex() != source->GetTopIndex())
            other->SetTopIndex(source->GetTopIndex());
}

void CAllianceDialog::OnAction(int32_t button)
{
    const int32_t b = button - DiplomacyItem::FirstAction;
    if (b < 0 || b >= 4)
        return;
    const int32_t code = m_actions[b];
    // Close comes before the input check, so the dialog can be left while a pause blocks orders.
    if (code == eActionClose) {
        EndDialog(-1);
        return;
    }
    // The player comes from the selection in the names list; the other two lists follow it. With
    // no valid row no order is sent.
    IDiplomacyHost& host = DiplomacyHost();
    CListBox* names = List(DiplomacyItem::Players);
    const int32_t row = names != nullptr ? names->GetCurSel() : -1;
    if (code == eActionNone || host.InputBlocked() || row < 0 || row >= static_cast<int32_t>(m_players.size()))
        return;
    const int player = m_players[size_t(row)];
    if (code == eActionAlly)
        host.RequestAlliance(player);
    else if (code == eActionNeutral)
        host.DeclareNeutral(player);
    else if (code == eActionEnemy)
        host.DeclareEnemy(player);
}

// Called on the timer to pick up status changes made by orders or by other players. Rows are
// neither added nor removed here: the set of players is the one Init found.
void CAllianceDialog::Update()
{
    IDiplomacyHost& host = DiplomacyHost();
    CPlayer* local = host.LocalPlayer();
    if (local == nullptr)
        return;
    CListBox* statuses = List(DiplomacyItem::Statuses);
    CListBox* names = List(DiplomacyItem::Players);
    for (size_t row = 0; row < m_players.size(); ++row) {
        const EAllianceStatus status = AllianceStatusOf(*local, m_players[row]);
        // Unchanged rows are skipped, so their text and selection are not disturbed.
        if (status == m_statuses[row])
            continue;
        m_statuses[row] = status;
        // Read before the row is replaced. Deleting and inserting the string can lose the
        // selection in the status list, so it is set again below, and the buttons are renewed
        // because the choices depend on the status.
        const bool selected = names != nullptr && names->GetCurSel() == static_cast<int32_t>(row);
        if (statuses != nullptr) {
            statuses->DeleteString(static_cast<int32_t>(row));
            statuses->InsertString(static_cast<int32_t>(row), CRefWString(Translate(AllianceStatusKey(status))),
                                   static_cast<uint8_t>((m_colours[row] & 0x3F) + 1));
        }
        if (selected) {
            if (statuses != nullptr)
                statuses->SetCurSel(static_cast<int32_t>(row));
            SetActions(static_cast<int32_t>(row));
        }
    }
    // Replacing rows can shift the status list, so the names list is taken as the guide and the
    // others are brought back to its top row.
    if (names != nullptr)
        OnScrolled(DiplomacyItem::Players);
}

int32_t AllianceDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* d = dynamic_cast<CAllianceDialog*>(dialog);
    if (d == nullptr)
        return DefaultDialogProc(dialog, message, wparam, lparam);
    if (IsEscape(message, wparam, lparam)) {
        d->EndDialog(-1);
        return 1;
    }
    switch (message) {
    case kMessageInit:
        d->Init();
        return 1;
    case kMessageListSelection:
        d->OnSelectionChanged(wparam, lparam);
        return 1;
    case kMessageListTop:
        d->OnScrolled(wparam);
        return 1;
    case kMessageCommand:
        d->OnAction(wparam);
        return 1;
    // The timer message is passed on after the update, so the default handling still gets it.
    case kMessageTimer:
        d->Update();
        return DefaultDialogProc(dialog, message, wparam, lparam);
    default:
        return DefaultDialogProc(dialog, message, wparam, lparam);
    }
}

// --- the request dialog ------------------------------------------------------------------------

int CAllianceRequestDialog::Open() { return OpenCentredDialog(this, kResource, &AllianceRequestDialogProc); }

// Puts the requester's name, in the player's colour, behind the translated message. An empty slot
// leaves the text as the template has it.
void CAllianceRequestDialog::Init()
{
    CPlayer* requester = DiplomacyHost().PlayerAt(m_requester);
    if (requester == nullptr)
        return;
    CRefWString text(Translate("translateAllianceMessageFromPlayer"));
    const CRefWString name = ColorTextByPlayer(PlayerName(*requester), requester->sideColour);
    CRefWString line;
    // A translation without text may give a null pointer, so an empty string takes its place as
    // the prefix.
    CRefWString::ConcatPrefix(line, text.GetText() != nullptr ? text.GetText() : u"", name);
    SetItemTextString(DiplomacyItem::Message, line);
}

int32_t AllianceRequestDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* d = dynamic_cast<CAllianceRequestDialog*>(dialog);
    if (d == nullptr)
        return DefaultDialogProc(dialog, message, wparam, lparam);
    IDiplomacyHost& host = DiplomacyHost();
    // Escape counts as a refusal, so leaving by the key still sends the requester an answer.
    if (IsEscape(message, wparam, lparam) || (message == kMessageCommand && wparam == DiplomacyItem::Reject)) {
        host.AnswerRequest(d->Requester(), 0);
        d->EndDialog(-1);
        return 1;
    }
    switch (message) {
    case kMessageInit:
        d->Init();
        return 1;
    case kMessageCommand:
        // While input is blocked, agreeing does nothing and the dialog stays open, so the player
        // can press again later.
        if (wparam == DiplomacyItem::Agree && !host.InputBlocked()) {
            host.AnswerRequest(d->Requester(), 1);
            d->EndDialog(-1);
        }
        return 1;
    default:
        return DefaultDialogProc(dialog, message, wparam, lparam);
    }
}

// --- the gift dialog ---------------------------------------------------------------------------

int CGiftToAllyDialog::Open() { return OpenCentredDialog(this, kResource, &GiftToAllyDialogProc); }

// Mode 1 gives money and shows the amount button with the current step; other modes give units and
// hide it. The lists are filled the same way for both.
void CGiftToAllyDialog::Init()
{
    if (m_mode == 1) {
        SetItemTextString(DiplomacyItem::Caption, CRefWString(Translate("translateDialogGiveMoneyToAlly")));
        if (CButton* amount = ButtonOf(this, DiplomacyItem::Amount)) {
            char text[16];
            std::snprintf(text, sizeof(text), "%d", GiftAmount(*m_step));
            SetItemTextA(DiplomacyItem::Amount, text);
            amount->ShowControl(5);
        }
    } else {
        SetItemTextString(DiplomacyItem::Caption, CRefWString(Translate("translateDialogGiveUnitsToAlly")));
        if (CButton* amount = ButtonOf(this, DiplomacyItem::Amount))
            amount->ShowControl(0);
    }
    FillLists();
}

// Rebuilds both lists and m_allies from the current ally mask, and drops the old selection with
// them. With allies 2 and 5, rows 0 and 1 stand for players 2 and 5. Without a local player the
// lists stay empty.
void CGiftToAllyDialog::FillLists()
{
    IDiplomacyHost& host = DiplomacyHost();
    CListBox* names = ListOf(this, DiplomacyItem::Players);
    CListBox* races = ListOf(this, DiplomacyItem::Races);
    if (names != nullptr)
        names->ResetContent();
    if (races != nullptr)
        races->ResetContent();
    m_allies.clear();
    CPlayer* local = host.LocalPlayer();
    if (local == nullptr)
        return;
    // Remembered so that Update can tell when the alliances have changed since this filling.
    m_allyMask = local->allyMask;
    for (int i = 0; i < kPlayers; ++i) {
        CPlayer* player = host.PlayerAt(i);
        if (player == nullptr || i == local->playerIndex || !host.IsListed(*player) || (m_allyMask & (1u << i)) == 0)
            continue;
        const int32_t row = static_cast<int32_t>(m_allies.size());
        m_allies.push_back(i);
        if (names != nullptr)
            names->InsertString(row, PlayerName(*player), ItemColour(*player));
        if (races != nullptr)
            races->InsertString(row, RaceName(*player), ItemColour(*player));
    }
    // A single ally is selected at once, so the give button works without a click in the list.
    if (m_allies.size() == 1) {
        if (names != nullptr)
            names->SetCurSel(0);
        if (races != nullptr)
            races->SetCurSel(0);
    }
}

// Sends the gift to the player of the selected row. The money dialog stays open for further gifts,
// while the unit dialog ends after the press.
void CGiftToAllyDialog::OnGive()
{
    IDiplomacyHost& host = DiplomacyHost();
    if (host.InputBlocked())
        return;
    CListBox* names = ListOf(this, DiplomacyItem::Players);
    const int32_t row = names != nullptr ? names->GetCurSel() : -1;
    if (row >= 0 && row < static_cast<int32_t>(m_allies.size())) {
        if (m_mode == 1)
            host.GiveMoney(m_allies[size_t(row)], GiftAmount(*m_step));
        else
            host.GiveUnits(m_allies[size_t(row)]);
    }
    if (m_mode == 0)
        EndDialog(-1);
}

void CGiftToAllyDialog::OnAmount()
{
    IDiplomacyHost& host = DiplomacyHost();
    if (host.InputBlocked())
        return;
    // Without a local player the money counts as 0, which brings the step back to the smallest
    // amount. The step is changed through the pointer, so its owner sees the new value.
    CPlayer* local = host.LocalPlayer();
    *m_step = NextGiftStep(*m_step, local != nullptr ? local->money : 0);
    char text[16];
    std::snprintf(text, sizeof(text), "%d", GiftAmount(*m_step));
    SetItemTextA(DiplomacyItem::Amount, text);
}

// Refills only when the mask differs, because a refill on every timer message would keep throwing
// away the player's selection.
void CGiftToAllyDialog::Update()
{
    CPlayer* local = DiplomacyHost().LocalPlayer();
    if (local != nullptr && local->allyMask != m_allyMask)
        FillLists();
}

int32_t GiftToAllyDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* d = dynamic_cast<CGiftToAllyDialog*>(dialog);
    if (d == nullptr)
        return DefaultDialogProc(dialog, message, wparam, lparam);
    if (IsEscape(message, wparam, lparam)) {
        d->EndDialog(-1);
        return 1;
    }
    switch (message) {
    case kMessageInit:
        d->Init();
        return 1;
    case kMessageCommand:
        if (wparam == DiplomacyItem::Give)
            d->OnGive();
        else if (wparam == DiplomacyItem::Amount)
            d->OnAmount();
        else if (wparam == DiplomacyItem::Close)
            d->EndDialog(-1);
        return 1;
    // Both lists must show the same row, because OnGive reads the names list even when the click
    // was in the races list.
    case kMessageListSelection:
        for (int32_t id : {DiplomacyItem::Players, DiplomacyItem::Races})
            if (CListBox* other = ListOf(d, id); other != nullptr && id != wparam && other->GetCurSel() != lparam)
                other->SetCurSel(lparam);
        return 1;
    case kMessageListTop:
        if (CListBox* source = ListOf(d, wparam))
            for (int32_t id : {DiplomacyItem::Players, DiplomacyItem::Races})
                if (CListBox* other = ListOf(d, id); other != nullptr && id != wparam)
                    other->SetTopIndex(source->GetTopIndex());
        return 1;
    case kMessageTimer:
        d->Update();
        return DefaultDialogProc(dialog, message, wparam, lparam);
    default:
        return DefaultDialogProc(dialog, message, wparam, lparam);
    }
}

// --- for the controller ------------------------------------------------------------------------

namespace {

// Opens the dialog and wraps it for the controller. If opening fails, the reference held by the
// parameter is released on return and the caller gets null. The requester stays -1 except for a
// request dialog.
template <class Dialog>
IScreenDialog* Wrap(TRefPtr<Dialog> dialog, int kind, int requester = -1)
{
    if (dialog->Open() == 0)
        return nullptr;
    return new CDiplomacyScreenDialog(TRefPtr<CDialog>(dialog.Get()), kind, requester);
}

} // namespace

IScreenDialog* CreateAllianceDialog()
{
    return Wrap(TRefPtr<CAllianceDialog>::Adopt(new CAllianceDialog), CAllianceDialog::kKind);
}

IScreenDialog* CreateAllianceRequestDialog(int requester)
{
    return Wrap(TRefPtr<CAllianceRequestDialog>::Adopt(new CAllianceRequestDialog(requester)),
                CAllianceRequestDialog::kKind, requester);
}

// The dialog keeps using amountStep while it is open, so the value must outlive it; a caller that
// keeps it finds the last chosen step there for the next gift.
IScreenDialog* CreateGiftDialog(int mode, int32_t* amountStep)
{
    return Wrap(TRefPtr<CGiftToAllyDialog>::Adopt(new CGiftToAllyDialog(mode, amountStep)), CGiftToAllyDialog::kKind);
}
