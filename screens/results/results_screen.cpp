/*
 * Runs the results screen, either over a paused game or within the front end. The constructor
 * moves the shared results data into the screen's own members, opens a background and a dialog,
 * and then empties the shared data. The dialog's messages pass through ResultsScreenProc to
 * HandleMessage: the init message builds tabs, pages and player list, the timer drives the show
 * delay and then the page in front, and the ended message leads to Ended. Ended either gives the
 * game back its music, pause state and layout or sends the front end to its next screen. If the
 * background is to be kept, CloseResultsScreen finishes that work later.
 */
#include "screens/results/results_screen.h"

#include "audio/music/music_control.h"
#include "core/io/files/file_system.h"
#include "core/text/resource_path.h"
#include "interface/controller/texts/colour_text.h"
#include "interface/controller/controller_services.h"
#include "interface/front_end/front_end.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/viewport_placement.h"
#include "interface/session/player_information.h"
#include "platform/cpu/clock.h"
#include "players/race_table.h"
#include "screens/front_end_background.h"
#include "screens/results/results_page.h"
#include "ui/controls/button.h"
#include "ui/controls/control.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/tab_control.h"
#include "ui/dialog.h"
#include "ui/skin.h"
#include "ui/text/game_font.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"
#include "world/game/game_session.h"
#include "world/game/game_services.h"
#include "world/missions/results_data.h"

#include <algorithm>

namespace {

constexpr uint32_t kPictureStyle = 0x90000032;
constexpr int32_t kBannerId = 0xFFFF;
// The texture rectangle of the whole picture: u from 0 to 255/255, v likewise.
constexpr uint32_t kWholePicture = 0x0000FFFF;
// The scheme the screen lays the interface out with while it stands over the game.
constexpr const char* kFrontEndScheme = "Interface";
constexpr uint32_t kTexturesFolderString = 4096;
// The race record's text that names the race's banner texture (in "Textures").
constexpr int kRaceBannerValue = 44;
constexpr uint32_t kShownStyle = 0x10000001;
constexpr uint32_t kHiddenStyle = 0x00000001;
constexpr uint32_t kControlStyle = 0x90000000;
// Kind 12 (left, one line) with markup: the name is written in its player's colour.
constexpr uint32_t kNameStyle = 0x9080000C;
constexpr int32_t kTabsSkin = 27;
constexpr int32_t kCloseSkin = 45;
constexpr int32_t kStripSkin = 57;
constexpr int32_t kNameSkin = 50;
constexpr int32_t kTextId = 24656;
constexpr uint32_t kMessageCommand = 0;
constexpr uint32_t kMessageInit = 1;
constexpr uint32_t kMessageEnded = 2;
constexpr uint32_t kMessageKeyUp = 257;
constexpr uint32_t kMessageTimer = 275;
constexpr int32_t kEscape = 27;

int32_t Scaled(int32_t length) { return static_cast<int32_t>(static_cast<float>(length) * Toolkit().GetHorizontalScale()); }

// The dialog knows its screen (not counted: the screen holds the dialog and clears it first).
// In the front end, which holds only the dialog, the dialog also holds its screen (owner) until
// it has ended.
class CResultsDialog final : public CDialog {
public:
    // Set before the dialog is created and cleared by the screen's destructor; while it is null,
    // messages get only the default handling.
    CResultsScreen* screen = nullptr;
    TRefPtr<CResultsScreen> owner;
};

int32_t ResultsScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* results = dynamic_cast<CResultsDialog*>(dialog);
    if (results == nullptr || results->screen == nullptr)
        return DefaultDialogProc(dialog, message, wparam, lparam);
    // Handling a message can close the screen and release other references to it. This one keeps
    // the object alive until the call has returned.
    const TRefPtr<CResultsScreen> held(results->screen);
    const int32_t answer = results->screen->HandleMessage(dialog, message, wparam, lparam);
    // Screen and dialog hold each other through owner and m_dialog, and clearing owner breaks that
    // circle. It has to wait until HandleMessage has dealt with the end.
    if (message == kMessageEnded)
        results->owner = TRefPtr<CResultsScreen>();
    return answer;
}

// The empty path is tested first, so the file system is asked only about real names.
bool Known(const CRefString& path) { return !path.IsEmpty() && FileSystem().FindFile(path.GetText(), nullptr) != nullptr; }

// The race goes into the second byte and the outcome into the lowest: race 3 gives 0x320 for a
// non-zero mission result and 0x321 for 0.
uint32_t BackgroundCode(int32_t localRace, int32_t missionResult)
{
    return uint32_t(((localRace & 0xFF) << 8) | (missionResult != 0 ? 0x20 : 0x21));
}

const SUiRect& ScreenRect(SUiRect& out)
{
    IToolkitRenderer& renderer = Toolkit().Renderer();
    out = {0, 0, static_cast<int32_t>(renderer.GetScreenWidth()), static_cast<int32_t>(renderer.GetScreenHeight())};
    return out;
}

// The interface as the game mode's profile record lays it out, after the screen stood over it.
void LayOutGameInterface()
{
    const SInterfaceState& s = InterfaceState();
    LayoutInterface(s.screenWidth, s.screenHeight, InterfaceHost().ProfileScheme(GameRecord().state), 0);
}

// Counterpart of the two steps the constructor takes before it makes the dialog: the full-screen
// flag and the construction panel's tab tooltips.
void EndFullScreen()
{
    InterfaceState().fullScreenDialogOpen = 0;
    ControllerServices().ConstructionPanelTabTooltips(1);
}

} // namespace

void SortResultRows(std::vector<SPlayerStatistics>& rows, const CStatisticsTable& table)
{
    // A selection sort that works on row positions, because GetCellValue reads a cell by its index
    // in the rows as they stand at that moment. Without a valid sort tab or column, or with fewer
    // than two rows, the order is left alone.
    const int32_t tab = table.GetSortTab();
    const int32_t column = table.GetSortColumn();
    if (tab < 0 || column < 0 || tab >= table.GetTabCount() || rows.size() < 2)
        return;
    const bool descending = table.GetSortOrder() != 0;
    for (size_t p = 0; p + 1 < rows.size(); ++p) {
        size_t best = p;
        int32_t bestValue = CStatisticsTable::GetCellValue(int32_t(p), column, rows, table.GetTab(tab));
        for (size_t q = p + 1; q < rows.size(); ++q) {
            const int32_t value = CStatisticsTable::GetCellValue(int32_t(q), column, rows, table.GetTab(tab));
            // The strict comparison keeps the first of equal rows as the best, but a swap can
            // still reorder ties: descending 5 (A), 5 (B), 9 (C) becomes C, B, A.
            if (descending ? value > bestValue : value < bestValue) {
                best = q;
                bestValue = value;
            }
        }
        if (best != p)
            std::swap(rows[p], rows[best]);
    }
}

void RemoveHiddenColumns(CStatisticsTable& table, std::span<const SPlayerStatistics> rows)
{
    for (SStatisticsTab& tab : table.Tabs()) {
        // The index advances only when a column stays, since erasing moves the next column into
        // the current place.
        for (size_t c = 0; c < tab.columns.size();) {
            const SStatisticsColumn& column = tab.columns[c];
            bool above = false;
            for (size_t r = 0; r < rows.size() && !above; ++r)
                above = CStatisticsTable::GetCellValue(int32_t(r), int32_t(c), rows, tab) > 0;
            // Group headers stay in any case, as only value columns qualify. A value of 0 or less
            // in every row, or no rows at all, counts as nothing to show.
            if (column.IsValueColumn() && column.Has(StatisticsFlag::kHideIfZero) && !above)
                tab.columns.erase(tab.columns.begin() + static_cast<std::ptrdiff_t>(c));
            else
                ++c;
        }
    }
}

CRefString ResultsBackgroundName(const CRefString& missionPicture, int32_t localRace, int32_t missionResult)
{
    // The mission's own picture wins only if its file can be found. The constructor applies the
    // same preference when it opens the background.
    if (Known(missionPicture))
        return missionPicture;
    CRefString picture;
    FrontEndBackgroundWindow::PictureForScreen(BackgroundCode(localRace, missionResult), -1, &picture);
    return picture;
}

// Tries three sources in turn: the local file for the row's banner key, the player's own banner
// file if the row is the own player, and the race's banner texture. An empty path means that none
// was found; the page then writes the player's name and the player list leaves the picture out.
CRefString ResultBannerPicture(const SPlayerStatistics& row)
{
    CRefString path;
    if (!IsZeroFileKey(row.bannerKey) && LocalFileOfKey(row.bannerKey, &path))
        return path;
    if (StatisticsWord::Get(row, StatisticsWord::kOwnPlayer) != 0 && FindStatBannerFile(&path) != 0)
        return path;
    const int32_t race = StatisticsWord::Get(row, StatisticsWord::kRace);
    // The race comes from the statistics row, so it is checked against the race table before a
    // record is fetched.
    const SParameterRecord* record = race >= 0 && race < RaceTable().GetCount() ? GetRaceRecord(race) : nullptr;
    const char* texture = record != nullptr ? record->GetText(kRaceBannerValue) : nullptr;
    // Clears anything the lookups above may have left, so that the result is either the race's
    // texture or empty.
    path.Empty();
    if (texture != nullptr && *texture != 0)
        FormatResourcePath(&path, kTexturesFolderString, "%s", texture);
    return path;
}

// Completes what Ended leaves undone when the background is to be kept: the full-screen state, the
// kept background and the game's layout. With no background kept it stops before the layout.
void CloseResultsScreen()
{
    EndFullScreen();
    SInterfaceState& s = InterfaceState();
    ResultsData().keepBackground = 0;
    if (!s.keptResultsBackground)
        return;
    // The local reference takes the background out of the shared state and holds it while it is
    // being ended.
    const TRefPtr<CDialog> kept = std::move(s.keptResultsBackground);
    if (kept->IsAlive() != 0)
        kept->EndDialog(-1);
    LayOutGameInterface();
}

CResultsScreen::CResultsScreen(bool inGame, IClock& clock) : m_inGame(inGame), m_clock(clock)
{
    SUiRect screen;
    ScreenRect(screen);
    if (m_inGame) {
        // Only a running game is paused, and the fact is remembered, so that Ended does not lift a
        // pause that was there before the screen.
        if (GameServices().pacing != nullptr && !GameServices().pacing->IsGamePaused()) {
            PauseGame(1);
            m_pausedGame = true;
        }
        // The game's windows go while the screen covers them.
        LayoutInterface(screen.Width(), screen.Height(), kFrontEndScheme, 1);
    }
    SResultsData& data = ResultsData();
    m_localRace = data.localSide;
    m_result = data.missionResult;
    m_showDelay = data.showDelay;

    // The background behind the screen.
    auto background = TRefPtr<FrontEndBackgroundWindow>::Adopt(new FrontEndBackgroundWindow);
    const int opened = Known(data.bitmapName)
                           ? background->OpenWithPicture(screen, data.bitmapName.GetText(), m_inGame ? 1 : 0)
                           : background->OpenForScreen(screen, BackgroundCode(m_localRace, m_result), -1,
                                                       m_inGame ? 1 : 0);
    // A background that does not open leaves m_background empty; the screen works without it, and
    // later uses test for that.
    if (opened != 0)
        m_background = TRefPtr<CDialog>(background.Get());

    // The screen's own copies of the snapshot and the table.
    for (int32_t i = 0; i < data.rows.GetCount(); ++i)
        m_rows.push_back(data.rows[i]);
    if (const CStatisticsTable* table = ProgramStatisticsTable())
        m_table = *table;
    // Sorting comes first because the sort column is an index into the full table; removing hidden
    // columns beforehand could shift it to another column.
    SortResultRows(m_rows, m_table);
    RemoveHiddenColumns(m_table, m_rows);
    // The show delay is measured from here.
    m_createdNs = m_clock.NowNs();

    // The build panel's tab tooltips would show through.
    InterfaceState().fullScreenDialogOpen = 1;
    ControllerServices().ConstructionPanelTabTooltips(0);

    auto* dialog = new CResultsDialog;
    // Must be set before the dialog is opened, because ResultsScreenProc passes the init message
    // on to Build only if it knows the screen.
    dialog->screen = this;
    m_dialog = TRefPtr<CDialog>::Adopt(dialog);
    // No skin of its own: the style's record 68, which the screen would take, is also the
    // selection panel's shield bar, whose fill would cover the background.
    if (m_dialog->Create(m_showDelay == 0 ? kShownStyle : kHiddenStyle, screen, nullptr) != 0)
        m_dialog->Open(ResultsScreenProc, 0, 1, 0);

    MusicControl().PlayResultsMusic(m_localRace, m_result);
    // The screen holds the only copy now.
    data.rows.RemoveAll();
    // The shared table may be reset only now that m_table holds its copy; the same goes for the
    // rows above and the values below.
    GameServices().statisticsTable->Reset();
    data.ResetValues();
    data.bitmapName.Empty();
}

CResultsScreen::~CResultsScreen()
{
    // Cut the link first: messages sent while the dialog is being ended then go to the default
    // handling and not to a half-destroyed screen. Ended is therefore not run from here.
    if (auto* dialog = dynamic_cast<CResultsDialog*>(m_dialog.Get()))
        dialog->screen = nullptr;
    if (m_dialog && m_dialog->IsAlive() != 0)
        m_dialog->EndDialog(-1);
    if (m_background && m_background->IsAlive() != 0)
        m_background->EndDialog(-1);
}

CDialog* CResultsScreen::Dialog() const { return m_dialog.Get(); }

int CResultsScreen::IsAlive() { return m_dialog && m_dialog->IsAlive() != 0 ? 1 : 0; }

// The delay doubles as the hidden state: the timer sets it to 0 at the moment it shows the dialog.
int CResultsScreen::IsShown() { return m_showDelay == 0 ? 1 : 0; }

void CResultsScreen::Close(int result)
{
    // Set before the dialog is ended, since Ended reads it to tell a close by the player from a
    // replacement by the front end.
    m_closedByPlayer = true;
    if (m_background && ResultsData().keepBackground != 0) {
        // The background stays up until the game flow's next step ends it.
        InterfaceState().keptResultsBackground = m_background;
    } else if (m_background && m_background->IsAlive() != 0) {
        m_background->EndDialog(-1);
    }
    // Once this reference is gone, the destructor can no longer end a background that was handed
    // over to be kept.
    m_background = TRefPtr<CDialog>();
    if (m_dialog && m_dialog->IsAlive() != 0)
        m_dialog->EndDialog(result);
}

CResultsPage* CResultsScreen::Page(int32_t index) const
{
    return index >= 0 && index < PageCount() ? m_pages[size_t(index)].Get() : nullptr;
}

// Null before the tabs exist and when the current tab has no page, so callers must test it.
CResultsPage* CResultsScreen::CurrentPage() const { return m_tabs != nullptr ? Page(m_tabs->GetCurrent()) : nullptr; }

void CResultsScreen::Build(CDialog* dialog)
{
    const SUiRect client = dialog->GetClientRect();
    const CSkin* closeSkin = GetSkinRecord(kCloseSkin);
    // A missing skin, or one without a fixed size, gives a button of 24; the sign of a fixed size
    // is ignored.
    const int32_t closeWidth = closeSkin != nullptr && closeSkin->m_fixedWidth != 0 ? std::abs(closeSkin->m_fixedWidth) : 24;
    const int32_t closeHeight =
        closeSkin != nullptr && closeSkin->m_fixedHeight != 0 ? std::abs(closeSkin->m_fixedHeight) : 24;
    TRefPtr<CButton> close = TRefPtr<CButton>::Adopt(new CButton);
    close->Create(CRefWString(u""), kControlStyle,
                  {client.right - closeWidth, client.top, client.right, client.top + closeHeight}, dialog, kCloseButton,
                  GetSkinRecord(kCloseSkin));

    TRefPtr<CTabControl> tabs = TRefPtr<CTabControl>::Adopt(new CTabControl);
    // The tabs take the right four fifths and leave the rest to the player list: in a client 1000
    // wide they start at 200. BuildPlayerList uses the same fifth as its right edge. If the
    // control cannot be made, there are neither pages nor a list.
    if (!tabs->Create(kControlStyle, {client.left + client.Width() / 5, client.top, client.right, client.bottom}, dialog,
                      kTabs, GetSkinRecord(kTabsSkin)))
        return;
    m_tabs = tabs.Get();
    for (int32_t t = 0; t < m_table.GetTabCount(); ++t) {
        TRefPtr<CResultsPage> page = TRefPtr<CResultsPage>::Adopt(new CResultsPage);
        // Stopping at the first failure keeps page index and tab index equal, which Page and the
        // tab change message rely on.
        if (page->CreatePage(*tabs, t, m_table.GetTab(t), m_rows) == 0)
            break;
        m_pages.push_back(page);
    }
    if (CResultsPage* first = Page(0)) {
        tabs->SelectPage(0);
        // A tab change message for the page already in front does nothing, so the first page's
        // count-up is started here directly.
        first->ResetAnimation();
        first->StartAnimation();
    }
    BuildPlayerList(dialog, client);
}

void CResultsScreen::BuildPlayerList(CDialog* dialog, const SUiRect& client)
{
    // The row geometry does not depend on a tab's columns, so the first page can supply it for the
    // whole list. Without a page there are no rows to line up with.
    CResultsPage* first = Page(0);
    if (first == nullptr)
        return;
    int32_t rowTop = 0, rowHeight = 0;
    first->GetRowGeometry(&rowTop, &rowHeight);
    // The page's rows are measured in its own rectangle; the list stands in the dialog's.
    rowTop += m_tabs->GetClientRect().top - client.top;
    const CSkin* strip = GetSkinRecord(kStripSkin);
    const int32_t stripHeight = strip != nullptr ? std::abs(strip->m_fixedHeight) : 0;
    TRefPtr<CStaticText> decoration = TRefPtr<CStaticText>::Adopt(new CStaticText);
    // The strip ends four scaled units above the first row, in the gap GetRowGeometry leaves for
    // it, and runs across the full width of the dialog.
    decoration->Create(CRefWString(u""), kControlStyle,
                       {client.left, rowTop - Scaled(4) - stripHeight, client.right, rowTop - Scaled(4)}, dialog,
                       kTextId, GetSkinRecord(kStripSkin));
    const CSkin* nameSkin = GetSkinRecord(kNameSkin);
    const CGameFont* font = nameSkin != nullptr ? const_cast<CSkin*>(nameSkin)->GetPartFont(0) : nullptr;
    const int32_t line = font != nullptr ? font->GetLineHeight() : 16;
    // Square, and no higher than the row, so the banners of neighbouring players do not overlap
    // when many rows make them low.
    const int32_t picture = std::min(rowHeight, Scaled(22));
    const int32_t right = client.left + client.Width() / 5;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const SPlayerStatistics& row = m_rows[i];
        // Has to use the same row distance as the page's Layout, or names and numbers drift apart
        // further down.
        const int32_t y = rowTop + static_cast<int32_t>(i) * (rowHeight + Scaled(3));
        // The banner; one that cannot be made is left out.
        if (const CRefString banner = ResultBannerPicture(row); !banner.IsEmpty())
            TRefPtr<CTextureImage>::Adopt(new CTextureImage)
                ->CreateA(banner.GetText(), kPictureStyle, kWholePicture,
                          {client.left, y, client.left + picture, y + picture}, dialog, kBannerId);
        // The name in the player's colour.
        const int32_t top = y + (picture - line) / 2;
        TRefPtr<CStaticText> name = TRefPtr<CStaticText>::Adopt(new CStaticText);
        name->Create(ColorTextByPlayer(ResultPlayerName(row), StatisticsWord::Get(row, StatisticsWord::kColour)),
                     kNameStyle, {client.left + picture + Scaled(4), top, right, top + line}, dialog, kTextId,
                     GetSkinRecord(kNameSkin));
    }
}

int32_t NextScreenAfterResults(uint32_t screenCode, bool lobbyRejoined)
{
    // The second byte of the code selects the screen: 0x0520 has index 5 and gives 0x0501. Index 0
    // leads to screen 3, and 255 to 0xFF04 unless the lobby was rejoined; -1 then tells Ended to
    // open nothing.
    const uint32_t index = (screenCode >> 8) & 0xFF;
    if (index == 0)
        return 3;
    if (index == 255)
        return lobbyRejoined ? -1 : 0xFF04;
    return int32_t(index << 8 | 1);
}

void CResultsScreen::Ended()
{
    if (GameRecord().state < eGameFrontEnd) {
        // The music as the switch says, and the game goes on.
        MusicControl().SetPlayMusic(MusicControl().IsMusicOn());
        if (m_pausedGame) {
            PauseGame(0);
            m_pausedGame = false;
        }
        // The full-screen flag, the tooltips and the game layout stay as they are while the
        // background remains; CloseResultsScreen restores them.
        if (ResultsData().keepBackground != 0)
            return;
        EndFullScreen();
        LayOutGameInterface();
        return;
    }
    // In the front end the player goes on to the screen the game came from; a screen the front
    // end itself replaced the results with is already on its way.
    if (m_closedByPlayer) {
        const uint32_t code = InterfaceState().screenCode;
        const bool multiplayer = ((code >> 8) & 0xFF) == 255;
        // The lobby channel is rejoined only for a multiplayer code, because the second operand is
        // not evaluated otherwise.
        const int32_t next = NextScreenAfterResults(code, multiplayer && InterfaceHost().RejoinLobbyChannel());
        if (next != -1)
            ShowFrontEndScreen(next);
    }
    EndFullScreen();
}

int32_t CResultsScreen::HandleMessage(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    switch (message) {
    case kMessageInit:
        Build(dialog);
        break;
    case kMessageCommand:
        if (wparam == kCloseButton) {
            Close(-1);
            return 1;
        }
        // The pages take every other command.
        return 1;
    case kMessageKeyUp:
        // Escape is accepted from either parameter: the low byte of lparam or the whole of wparam.
        if ((lparam & 0xFF) == kEscape || wparam == kEscape) {
            Close(-1);
            return 1;
        }
        break;
    case kMessageTimer:
        // While the delay runs, no page is ticked. Since a page takes its start time at its first
        // tick, the count-up begins only after the screen has appeared.
        if (m_showDelay > 0) {
            const uint64_t elapsedMs = (m_clock.NowNs() - m_createdNs) / 1'000'000ull;
            const uint32_t rate = GameServices().pacing != nullptr ? GameServices().pacing->GameRate() : 20;
            // The delay is in game ticks: 40 at a rate of 20 are 2000 ms. The product is formed in
            // 64 bits, and a rate of 0 is raised to 1 to avoid dividing by zero.
            if (elapsedMs > uint64_t(m_showDelay) * 1000u / std::max<uint32_t>(rate, 1)) {
                m_showDelay = 0;
                dialog->ShowWindow(1);
            }
        } else if (CResultsPage* page = CurrentPage()) {
            page->Tick(m_clock);
        }
        break;
    case kMessageTabChanging:
        // The control still reports the old page here and lparam names the new one. The old page
        // goes back to zero, so it starts clean when it is chosen again; a change to the same page
        // leaves a running count-up alone.
        if (m_tabs != nullptr && lparam != m_tabs->GetCurrent()) {
            if (CResultsPage* old = CurrentPage())
                old->StopAnimation();
            if (CResultsPage* next = Page(lparam)) {
                next->ResetAnimation();
                next->StartAnimation();
            }
        }
        return 1;
    case kMessageEnded:
        Ended();
        break;
    default:
        break;
    }
    return DefaultDialogProc(dialog, message, wparam, lparam);
}

IScreenDialog* CreateResultsScreen(bool inGame) { return new CResultsScreen(inGame, SystemClock()); }

TRefPtr<CDialog> OpenFrontEndResultsScreen()
{
    TRefPtr<CResultsScreen> screen = TRefPtr<CResultsScreen>::Adopt(new CResultsScreen(false, SystemClock()));
    // Without a live dialog the only reference goes out of scope here, and the destructor ends a
    // background that may already be open.
    if (screen->IsAlive() == 0)
        return {};
    // The front end holds the screen's dialog, which holds the screen until it ends.
    static_cast<CResultsDialog*>(screen->Dialog())->owner = screen;
    // The dialog now holds its screen, so the screen outlives this function's local reference;
    // ResultsScreenProc releases it at the ended message.
    return TRefPtr<CDialog>(screen->Dialog());
}
