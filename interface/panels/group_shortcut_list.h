#pragma once
// CGroupShortcutList: the strip of group buttons on top of the bottom panel, one row per unit
// group of the interface controller (at most ten, fewer when the panel is narrower). A row shows
// the group's number and how many units it holds, is checked while the whole group is selected,
// and a click selects the group (Ctrl adds it, Alt takes it out of the selection), a right click
// centres the view on it (Alt dissolves it); with Ctrl held the empty rows show too, and a click
// on one makes the selection that group. The strip is shown while a group holds units or a Ctrl
// key is held, and lets the mouse through between its buttons.
//
// The bottom panel window (bottom_panel.h) makes, refreshes and ends the strip while the option
// "ShowGroupsDialog" is set.

#include "core/app/program_context.h"
#include "core/containers/ref_object.h"
#include "ui/dialog.h"

#include <cstdint>
#include <vector>

class CLatchButton;
class CStaticText;

// What the strip reads of the controller's groups and the operations its clicks become. The
// default reaches the running controller; tests give fakes.
class IGroupShortcutHost {
public:
    virtual ~IGroupShortcutHost() = default;
    virtual bool Exists();
    virtual int32_t GroupCount();
    // The units a group counts (a platoon counts its members) and whether the whole group is
    // selected in the controller's world.
    virtual void GroupState(int32_t group, int32_t* units, bool* selected);
    virtual void SelectGroup(int32_t group, bool add);
    virtual void DeselectGroup(int32_t group);
    virtual void CentreOnGroup(int32_t group);
    virtual void DissolveGroup(int32_t group);
    virtual void AssignGroup(int32_t group);
    virtual bool CtrlHeld();
    virtual bool AltHeld();
};
// The host bound in the program's context, else the real one.
IGroupShortcutHost& GroupShortcutHost();

// The number of rows that fit a room of that width: ten unless fewer fit; none for a room
// narrower than the window skin, and a row skin without width does not limit the count.
int32_t GroupShortcutRows(int32_t room, int32_t rowWidth, int32_t frameWidth);

class CGroupShortcutList : public CDialog {
public:
    static constexpr int32_t kDialogKind = 2;
    static constexpr int32_t kButtonId = 28544;
    static constexpr int32_t kLabelId = 28672;
    static constexpr int32_t kCountId = 28800;
    static constexpr int32_t kMaxRows = 10;

    CGroupShortcutList();
    ~CGroupShortcutList() override;

    int32_t GetDialogKind() { return kDialogKind; }
    // Makes the window above the bottom panel (null: at the screen's bottom) and its rows; 1.
    int Create(CDialog* bottomPanel);
    void CreateRows(int32_t count);
    // The rows follow the groups; force writes every row. 1.
    using CDialog::Refresh;
    int Refresh(int force);
    void ShowRow(int32_t row, bool show);
    void OnRowClicked(int32_t row, bool right);
    // Where the strip stands above the bottom panel.
    void ComputePosition(CDialog* bottomPanel, int32_t* x, int32_t* y) const;

    bool HitTest(int32_t x, int32_t y) override;
    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;

    int32_t GetRowCount() const { return m_rowCount; }
    bool IsCtrlMode() const { return m_ctrlMode; }
    void SetCtrlMode(bool on) { m_ctrlMode = on; }
    CLatchButton* GetRowButton(int32_t row) const;
    CStaticText* GetRowCountText(int32_t row) const;
    bool IsRowShown(int32_t row) const { return row >= 0 && row < m_rowCount && m_rows[row].shown; }
    int32_t GetRowUnits(int32_t row) const { return row >= 0 && row < m_rowCount ? m_rows[row].count : 0; }

private:
    struct SRow {
        bool shown = false;
        int32_t count = 0;
        bool selected = false;
        TRefPtr<CLatchButton> button;
        TRefPtr<CStaticText> label;
        TRefPtr<CStaticText> countText;
    };
    // The row whose shown button holds the point, -1 when none.
    int32_t RowAt(int32_t x, int32_t y) const;

    int32_t m_rowCount = 0;
    bool m_ctrlMode = false;
    std::vector<SRow> m_rows;
};

int32_t GroupShortcutListProc(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam);
