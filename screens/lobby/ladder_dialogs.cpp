// The ladder dialog and the user information dialog, opened when the server's answer is stored.
#include "core/text/format.h"
#include "core/text/translation.h"
#include "screens/lobby/lobby_dialogs.h"
#include "screens/lobby/lobby_screens.h"
#include "screens/multiplayer/setup_texts.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"

#include <string>

namespace {

using namespace lobbyui;

constexpr int32_t kLadderTitle = 1420;
constexpr int32_t kLadderHeader = 1439;
constexpr int32_t kLadderBody = 1438;
constexpr int32_t kClose = 1417;

constexpr int32_t kUserName = 1380;
// The game dialogs use 1205 and 1431 for other items; an id has to be unique only within its own
// dialog.
constexpr int32_t kStatus = 1205;
constexpr int32_t kEmail = 1405;
constexpr int32_t kIcq = 1431;
constexpr int32_t kLocation = 1406;
constexpr int32_t kAge = 1407;
constexpr int32_t kGender = 1408;
constexpr int32_t kDescription = 1409;
constexpr int32_t kLadders = 1017;
constexpr int32_t kPeriods = 1016;
constexpr int32_t kLastPlayed = 1402;
constexpr int32_t kVictories = 1400;
constexpr int32_t kDefeats = 1401;
constexpr int32_t kDisconnects = 1403;
constexpr int32_t kPosition = 1399;
constexpr int32_t kRank = 1404;
constexpr int32_t kUpdate = 1418;
// The fields that show the "no statistic" text when the user has no ladders.
constexpr int32_t kStatisticFields[] = {kLastPlayed, kVictories, kDefeats, kDisconnects, kPosition, kRank};
constexpr uint32_t kSelectionChange = 5;

// Looked up anew on each use, so the dialogs keep no pointer to a client that may have been
// replaced.
CGameLobbyClient* Client()
{
    CLobbyScreens* screens = LobbyScreens();
    return screens != nullptr ? screens->Current() : nullptr;
}

std::u16string Number(int64_t value)
{
    const std::string digits = std::to_string(value);
    // to_string gives only digits and a minus sign, so copying char by char into UTF-16 is exact.
    return std::u16string(digits.begin(), digits.end());
}

std::u16string Quoted(const CRefWString& text) { return QuoteMarkup(text.View()); }

void SetReadOnly(CDialog* dialog, int32_t id, bool readOnly)
{
    if (auto* edit = Item<CEditBox>(dialog, id))
        edit->SetStateBits(kEditReadOnly, readOnly);
}

void FillCombo(CComboBox* combo, const std::vector<CRefWString>& texts)
{
    if (combo == nullptr || combo->GetList() == nullptr)
        return;
    // Emptied first, so that filling again does not double the rows. The texts are then appended
    // in order, and row n is texts[n].
    combo->GetList()->ResetContent();
    for (const CRefWString& text : texts)
        combo->GetList()->InsertString(combo->GetList()->GetCount(), text);
}

// -1 when the combo box is missing, nothing is selected, or ListSelection finds the list disabled
// or hidden.
int32_t ComboSelection(CDialog* dialog, int32_t id)
{
    auto* combo = Item<CComboBox>(dialog, id);
    return combo != nullptr ? ListSelection(combo->GetList()) : -1;
}

int32_t ComboCount(CDialog* dialog, int32_t id)
{
    auto* combo = Item<CComboBox>(dialog, id);
    return combo != nullptr && combo->GetList() != nullptr ? combo->GetList()->GetCount() : 0;
}

// A whole decimal number of a field; -1 when the field is empty or not a number.
int64_t FieldNumber(CDialog* dialog, int32_t id)
{
    const std::u16string text = Trim(Text(dialog, id));
    // At most ten digits keeps the value far inside int64_t. Blanks around the number are allowed,
    // but a sign is not: "-5" gives -1.
    if (text.empty() || text.size() > 10)
        return -1;
    int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        // Builds the value digit by digit: "042" runs through 0, 4 and 42.
        value = value * 10 + (c - u'0');
    }
    return value;
}

int ShowUserStatistics(CDialog* dialog)
{
    CGameLobbyClient* client = Client();
    const int32_t ladder = ComboSelection(dialog, kLadders), period = ComboSelection(dialog, kPeriods);
    // Both boxes need a selection, as the two together pick the figures; otherwise the fields stay
    // as they are.
    if (client == nullptr || ComboCount(dialog, kLadders) == 0 || ladder < 0 || period < 0)
        return 0;
    const SLobbyUserInfo& info = client->UserInfo();
    // The figures lie ladder by ladder, with all periods of one ladder side by side. With five
    // periods, ladder 2 and period 3 would give 3 + 5 * 2 = 13.
    const size_t c = size_t(period) + size_t(kLobbyStatisticPeriods) * size_t(ladder);
    // The lists come from the server's answer and may be shorter than the index, so a position
    // past the end reads as -1.
    auto at = [c](const std::vector<int32_t>& values) { return c < values.size() ? values[c] : -1; };
    // The last game is stored once for each ladder, not for each period, so it is indexed by the
    // ladder alone.
    dialog->SetItemText(kLastPlayed,
                        size_t(ladder) < info.lastPlayed.size() ? Quoted(info.lastPlayed[size_t(ladder)]).c_str() : u"");
    dialog->SetItemText(kVictories, Number(at(info.victories)).c_str());
    dialog->SetItemText(kDefeats, Number(at(info.defeats)).c_str());
    dialog->SetItemText(kDisconnects, Number(at(info.disconnects)).c_str());
    // A position or rank of -1 means there is none, and the field is left blank.
    dialog->SetItemText(kPosition, at(info.position) == -1 ? u"" : Number(at(info.position)).c_str());
    dialog->SetItemText(kRank, at(info.rank) == -1 ? u"" : Number(at(info.rank)).c_str());
    return 1;
}

void FillUserInfoDialog(CDialog* dialog)
{
    CGameLobbyClient* client = Client();
    if (client == nullptr)
        return;
    const SLobbyUserInfo& info = client->UserInfo();
    // The player's own entry is recognised by name; only then are the fields open for editing and
    // the update button shown.
    const bool own = info.name == client->GetUserName();
    if (own) {
        Show(dialog, kUpdate, true);
        for (int32_t id : {kEmail, kDescription, kAge, kLocation, kIcq})
            SetReadOnly(dialog, id, false);
        if (auto* gender = Item<CControl>(dialog, kGender))
            gender->Enable(1);
    } else {
        for (int32_t id : {kEmail, kDescription, kAge, kLocation, kIcq})
            SetReadOnly(dialog, id, true);
    }
    SetLimit(dialog, kAge, 3);
    // The rows must exist before the gender is selected further down.
    FillCombo(Item<CComboBox>(dialog, kGender), SplitTranslation("translateM_F"));
    dialog->SetItemTextString(kUserName, info.name);
    dialog->SetItemTextString(kStatus, info.status);
    dialog->SetItemTextString(kEmail, info.email);
    dialog->SetItemTextString(kLocation, info.location);
    dialog->SetItemTextString(kDescription, info.description);
    // All bits set means no number was given; SendUserInfoUpdate sends the same value for an empty
    // field. Age and gender use 255 in this way.
    if (info.icqNumber != 0xFFFFFFFFu)
        dialog->SetItemText(kIcq, Number(info.icqNumber).c_str());
    if (info.age != 255)
        dialog->SetItemText(kAge, Number(info.age).c_str());
    if (auto* gender = Item<CComboBox>(dialog, kGender); gender != nullptr && info.gender != 255)
        gender->SetCurSel(info.gender);
    Show(dialog, kClose, true);
    const std::vector<CRefWString>& names = client->Session().nameTables[2];
    std::vector<CRefWString> ladders;
    // A ladder number outside the name table gets an empty name instead of being skipped. Row n of
    // the combo box must stay entry n of info.ladders, because ShowUserStatistics uses the row to
    // index the figures.
    for (int32_t ladder : info.ladders)
        ladders.push_back(ladder >= 0 && size_t(ladder) < names.size() ? names[size_t(ladder)] : CRefWString());
    FillCombo(Item<CComboBox>(dialog, kLadders), ladders);
    if (!ladders.empty()) {
        Item<CComboBox>(dialog, kLadders)->SetCurSel(0);
        FillCombo(Item<CComboBox>(dialog, kPeriods), SplitTranslation("translateBNStatisticAllWeekMonthPrevWeekPrevMonth"));
        if (auto* periods = Item<CComboBox>(dialog, kPeriods))
            periods->SetCurSel(0);
        // Comes after both boxes have their first row selected, since it does nothing while either
        // selection is negative.
        ShowUserStatistics(dialog);
    } else {
        for (int32_t id : kStatisticFields)
            dialog->SetItemText(id, Translate("translateBNNoStatistic"));
    }
}

// Reads the fields as they stand and returns 1 only if the client could send them.
int SendUserInfoUpdate(CDialog* dialog)
{
    CGameLobbyClient* client = Client();
    if (client == nullptr)
        return 0;
    const int64_t age = FieldNumber(dialog, kAge);
    // An empty or invalid field gives -1, which is sent as 0xFFFFFFFF; an invalid age goes out as
    // -1.
    const int64_t icq = FieldNumber(dialog, kIcq);
    return client->SendUpdate(Text(dialog, kEmail).c_str(), icq < 0 ? 0xFFFFFFFFu : uint32_t(icq),
                              Text(dialog, kLocation).c_str(), ComboSelection(dialog, kGender),
                              int32_t(age < 0 ? -1 : age), Text(dialog, kDescription).c_str())
               ? 1
               : 0;
}

} // namespace

CRefWString LadderTitle(const CGameLobbyClient& client)
{
    switch (client.GetLadderKind()) {
    case eLadderMonth:
        return CRefWString(Translate("translateBNStatisticTitleMonth"));
    case eLadderWeek:
        return CRefWString(Translate("translateBNStatisticTitleWeek"));
    // Any kind other than month or week gets the title for all time.
    default:
        return CRefWString(Translate("translateBNStatisticTitleAll"));
    }
}

CRefWString LadderHeader()
{
    // The tab positions come first, ahead of the texts that use them. The place and the seven
    // names below make eight columns, in the order of the fields in LadderBody; a change to one
    // needs the same change in the other.
    std::u16string text = Translate("translateCVLadderHeaderTabulators");
    text += Translate("translateBNLadderPos");
    const char* columns[] = {"translateBNLadderPlayer",    "translateBNLadderPoints",  "translateBNLadderGames",
                             "translateBNLadderVictories", "translateBNLadderDefeats", "translateBNLadderDisconnects",
                             "translateBNLadderLastPlayed"};
    text += u" <t+>";
    for (size_t i = 0; i < std::size(columns); ++i) {
        // The tab before the first name was added above, so only the later names need one in
        // front.
        if (i > 0)
            text += u"<t+>";
        text += Translate(columns[i]);
    }
    return CRefWString(text.c_str());
}

CRefWString LadderBody(const CGameLobbyClient& client)
{
    std::u16string text = Translate("translateCVLadderTabulators");
    text += u"\n";
    const SLobbyLadderRow* rows = client.LadderRows();
    // Stops at the first row without a name, so rows have to be filled from the top without gaps.
    for (int i = 0; i < kLobbyLadderRows && !rows[i].name.IsEmpty(); ++i) {
        const SLobbyLadderRow& row = rows[i];
        // The first match decides: the player's own row keeps its colour even in first place.
        // Index 0 is the leader, 1 to 4 are places two to five, and the rest follow.
        const char* colour = row.name == client.GetUserName() ? "translateCVMyLadderColor"
                             : i == 0                         ? "translateCVLiderColor"
                             : i < 5                          ? "translateCVFirstFiveColor"
                                                              : "translateCVTheRestColor";
        text += Translate(colour);
        CRefWString line;
        // The fourth column is the number of games played: 10 victories, 4 defeats and 1
        // disconnect show as 15. The names are quoted arguments, so a percent sign in one is not
        // read as a format.
        FormatList(line, u"%d. <t+>%s<t+>%d<t+>%d<t+>%d<t+>%d<t+>%d<t+>%s\n",
                   {i + 1, Quoted(row.name).c_str(), row.points, row.victories + row.defeats + row.disconnects,
                    row.victories, row.defeats, row.disconnects, Quoted(row.lastPlayed).c_str()});
        text += line.View();
    }
    return CRefWString(text.c_str());
}

// The client is not passed on; the dialog procedure fetches the current one through Client() when
// it opens.
void OpenLadderDialog(CGameLobbyClient& /*client*/) { OpenLobbyDialog(LobbyDialog::kLadder, LadderDialogProc); }
void OpenUserInfoDialog(CGameLobbyClient& /*client*/) { OpenLobbyDialog(LobbyDialog::kUserInfo, UserInfoDialogProc); }

int32_t LadderDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    if (message == 1) {
        // Without a client the dialog still opens, with its texts left as they were.
        if (CGameLobbyClient* client = Client()) {
            dialog->SetItemTextString(kLadderTitle, LadderTitle(*client));
            dialog->SetItemTextString(kLadderHeader, LadderHeader());
            dialog->SetItemTextString(kLadderBody, LadderBody(*client));
        }
        return 1;
    }
    if (message == 0 && wparam == kClose) {
        dialog->EndDialog(-1);
        return 0;
    }
    return DefaultDialogProc(dialog, message, wparam, lparam);
}

int32_t UserInfoDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    switch (message) {
    case 1:
        FillUserInfoDialog(dialog);
        return 1;
    case kSelectionChange:
        // A change in the gender box arrives here too, but needs no new figures.
        if (wparam == kLadders || wparam == kPeriods)
            ShowUserStatistics(dialog);
        return 1;
    case 0:
        if (wparam == kUpdate) {
            // The dialog stays open after an update.
            SendUserInfoUpdate(dialog);
            return 0;
        }
        if (wparam == kClose) {
            // Drops the stored figures when the dialog is closed with its button. The cast is
            // needed because UserInfo gives read-only access.
            if (CGameLobbyClient* client = Client())
                const_cast<SLobbyUserInfo&>(client->UserInfo()).ClearStatistics();
            dialog->EndDialog(-1);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefaultDialogProc(dialog, message, wparam, lparam);
}
