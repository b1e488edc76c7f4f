#pragma once
// CResultsScreen: the end-of-mission results. A full-screen dialog over a background picture:
// the players down the left fifth of the screen, a tab control over the rest with one page per
// statistics tab (results_page.h), a close button in the top-right corner. Bars and numbers
// grow to their values over two seconds whenever a page comes to the front.
//
// Made when a mission ends with at least one player in the snapshot (in the game the game
// interface holds it as its open dialog), or by the front end after the player left a game: the
// screen copies the snapshot (sorted by the table's
// sort column) and the statistics table (without the columns flagged kHideIfZero that no player
// has a value in), then empties both; what it shows is its own copy. In the game it pauses the
// game until it is closed (close button or Esc), starts the results music of the local race
// and, when the mission asked for a show delay, stays hidden that long.
//
// The background is the mission's picture ("SetStatisticBitmap") when the file system has it,
// otherwise "Interface\Bkg%04x.tex" of the screen code (local race << 8) | 0x20 after a
// non-zero result, | 0x21 after result 0, then that code with its low byte cleared, then the
// default picture "Interface\Bkg0000.tex".

#include "interface/controller/controller_services.h"
#include "screens/results/statistics_table.h"
#include "ui/ui_rect.h"

#include <cstdint>
#include <span>
#include <vector>

class CDialog;
class CResultsPage;
class CTabControl;
class IClock;

// Orders the rows by the table's sort column, largest first when the sort order is non-zero,
// smallest first otherwise; equal values keep their order. Without a valid sort nothing moves.
void SortResultRows(std::vector<SPlayerStatistics>& rows, const CStatisticsTable& table);
// Removes from every tab the value columns flagged kHideIfZero in which no row is above 0.
void RemoveHiddenColumns(CStatisticsTable& table, std::span<const SPlayerStatistics> rows);
// The background picture's name for a mission result of a local race; the mission's own picture
// when the file system has it.
CRefString ResultsBackgroundName(const CRefString& missionPicture, int32_t localRace, int32_t missionResult);
// The banner picture of a player's row: the file its banner key names, else the profile's
// statistics banner for the profile's own player, else the race's banner texture; empty when
// there is none.
CRefString ResultBannerPicture(const SPlayerStatistics& row);
// The front-end screen after the results: the game settings (3) after a skirmish (index 0), the
// multiplayer screen (0xFF04) after a network game unless the online lobby took the player back
// (-1: no screen), otherwise the campaign's screen (index << 8 | 1).
int32_t NextScreenAfterResults(uint32_t screenCode, bool lobbyRejoined);
// Ends what a closed results screen left: the full-screen flag, and a background kept by the game
// flow (the interface is laid out again then). Every step that leaves or replaces the game calls
// it.
void CloseResultsScreen();

class CResultsScreen final : public IScreenDialog {
public:
    static constexpr int kKind = 15;
    static constexpr int32_t kCloseButton = 24655;
    static constexpr int32_t kTabs = 24654;

    // Builds and opens the screen from the mission's snapshot and table, which it then empties.
    // In the game it pauses the game (and resumes it when it ends).
    CResultsScreen(bool inGame, IClock& clock);
    ~CResultsScreen() override;

    int Kind() override { return kKind; }
    int IsAlive() override;
    int IsShown() override;
    void Close(int result) override;

    // What the screen shows.
    const std::vector<SPlayerStatistics>& Rows() const { return m_rows; }
    const CStatisticsTable& Table() const { return m_table; }
    CResultsPage* Page(int32_t index) const;
    int32_t PageCount() const { return static_cast<int32_t>(m_pages.size()); }
    CDialog* Dialog() const;
    int32_t ShowDelay() const { return m_showDelay; }

    // The dialog's procedure.
    int32_t HandleMessage(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);

private:
    void Build(CDialog* dialog);
    void BuildPlayerList(CDialog* dialog, const SUiRect& client);
    CResultsPage* CurrentPage() const;
    void Ended();

    bool m_closedByPlayer = false;
    bool m_inGame;
    IClock& m_clock;
    std::vector<SPlayerStatistics> m_rows;
    CStatisticsTable m_table;
    int32_t m_localRace = 0;
    int32_t m_result = 0;
    int32_t m_showDelay = 0;
    uint64_t m_createdNs = 0;
    TRefPtr<CDialog> m_background;
    TRefPtr<CDialog> m_dialog;
    CTabControl* m_tabs = nullptr; // the dialog holds it
    std::vector<TRefPtr<CResultsPage>> m_pages;
    bool m_pausedGame = false;
};

// The program's results screen (IControllerServices::CreateResultsScreen): one reference for
// the caller; null when it cannot be made.
IScreenDialog* CreateResultsScreen(bool inGame);
// The front end's results screen (screen kind 9): its dialog, which keeps the screen until it
// ends; null when it cannot be made.
TRefPtr<CDialog> OpenFrontEndResultsScreen();
