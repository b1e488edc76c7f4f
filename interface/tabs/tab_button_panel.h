#pragma once
// CTabButtonPanel: one page of a tab control that shows a list of entries (building types, unit
// types, designs) as a grid of animated 3-D buttons, one per entry, with optional texts, progress
// bars, corner badges and tooltips on each. Only as many entries as the grid has slots are shown
// at a time; the rest are reached by two scroll arrows, the wheel, dragging with the right or
// middle button, or the interface's scroll shortcuts. The panel does not know what its entries
// mean: a user derives from it, fills it with entries and answers the virtual questions (what an
// entry's model looks like, which texts and bars exist, what a click does). The construction and
// production pages of the building panel and the designer's design lists are its users.
//
// The grid geometry is fixed once, when the page is placed (tab_button_layout.cpp, with the slot
// controls); tooltips and entry texts are tab_button_texts.cpp, the overlay progress bars
// tab_button_overlays.cpp. Entry index = firstVisible + slot; the scroll step is a column of
// buttons (horizontal panels) or a row (vertical ones), and firstVisible always stays a multiple of
// it.
//
// Messages: the page handles what is sent to it (its own mouse messages) and, from its hosting
// window, the command, double-click and right-release messages of its children (OnPanelMessage).
// Control ids are the page's (constants below); a slot's ids are the family's base plus the slot,
// so a grid has at most kMaxTabSlots slots.

#include "core/containers/ref_object.h"
#include "core/text/ref_string.h"
#include "interface/panels/preview_meshes.h"
#include "ui/controls/button.h"
#include "ui/controls/tab_control.h"

#include <cstdint>
#include <optional>
#include <vector>

class CAnimButton;
class CAttachedText;
class CProgressBar;
class CSkin;
class CStaticText;

namespace TabItem {
constexpr int32_t ScrollBack = 0x6011;
constexpr int32_t ScrollForward = 0x6012;
constexpr int32_t Button0 = 0x6200;
constexpr int32_t Label0 = 0x6280;
constexpr int32_t Detail0 = 0x6300;
constexpr int32_t Extra0 = 0x6380;
constexpr int32_t Overlay0 = 0x6400;
constexpr int32_t FirstBar0 = 0x6480;
constexpr int32_t SecondBar0 = 0x6500;
constexpr int32_t Badge0 = 0x6580;
} // namespace TabItem

// The families of slot ids lie 0x80 apart: a grid beyond this many slots would give two controls
// one id, so the layout makes no more.
constexpr int32_t kMaxTabSlots = TabItem::Label0 - TabItem::Button0;
static_assert(TabItem::Detail0 - TabItem::Label0 == kMaxTabSlots &&
                  TabItem::Badge0 - TabItem::SecondBar0 == kMaxTabSlots,
              "every slot family has room for every slot");

// A button in a corner of a grid button that never takes the mouse, so clicks reach the grid
// button below it.
class CBadgeButton : public CButton {
public:
    bool HitTest(int32_t, int32_t) override { return false; }
};

class CTabButtonPanel : public CTabPage {
public:
    CTabButtonPanel();
    ~CTabButtonPanel() override;

    // Creates the page over the tab control's content rectangle, inserts it at `index` with the
    // title that suits its shape and lays the grid out; Layout's result.
    int CreateInTab(CTabControl* tabs, int32_t index, const CRefWString& titleWhenWide,
                    const CRefWString& titleWhenTall, CSkin* pageSkin, CSkin* tabSkin);
    // Cuts the rectangle into the arrows and the grid and sizes the buttons; 1.
    int Layout(const SUiRect& rect);

    // --- entries (the users fill: saved position, Clear, AddEntry..., ApplySavedScrollPosition) ---
    int32_t AddEntry(const CRefWString& name, const CRefWString& description, const CRefWString& detailText,
                     const CRefWString& extraText, const CRefWString& label, int32_t firstBarValue,
                     int32_t secondBarValue, int32_t badgeSkin, int32_t badgeEnabled);
    void Clear();
    void SaveScrollPosition() { m_savedFirstVisible = m_firstVisible; }
    // Destroys the slot controls and tooltips and makes them again from firstVisible.
    void Rebuild();
    // Binds the existing controls to the entries from firstVisible. It is also the toolkit's
    // refresh of the page (the element's draw blocks), which it runs first.
    void Refresh() override;
    void SetEntryLabel(int32_t index, const CRefWString& text);
    void SetEntryExtraText(int32_t index, const CRefWString& text);
    void SetEntryCheckMark(int32_t index, int32_t checked);

    // --- scrolling ---
    void ScrollForward(int page);
    void ScrollBack(int page);
    void SetScrollPosition(int32_t position);
    void ApplySavedScrollPosition();
    void EnableScrollBack(bool on);
    void EnableScrollForward(bool on);
    void UpdateScrollArrows();
    void ResetScrollArrows();
    // The next tab of the owning tab control becomes current (the first after the last).
    void SelectNextTab();

    // --- tooltips of the bound slots while the hosting window hides or shows ---
    void ReleaseSlotTooltips();
    void CreateSlotTooltips();

    // --- overlay bars (tab_button_overlays.cpp) ---
    void ShowOverlayBar(int32_t slot, int32_t maximum, int32_t value);
    void HideOverlayBar(int32_t slot);
    void RefreshOverlayBars();
    void SetOverlayValue(int32_t index, int32_t value);
    void SetOverlayRange(int32_t index, int32_t maximum, int32_t value);
    // Whether the entry wants a bar (users set it, then show the bar of the entry's slot).
    void SetOverlayShown(int32_t index, bool shown);

    // --- toolkit operations ---
    int32_t SendMessage(uint32_t message, int32_t wparam, int32_t lparam) override;
    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons) override;

    // --- the panel's own virtual operations, in this order ---
    virtual int OnPanelMessage(uint32_t message, int32_t wparam, int32_t lparam);
    virtual void OnPageSwitched(int leaving, int entering);
    virtual void AdjustGridRect(SUiRect& /*grid*/) {}
    virtual bool WantsTooltips() { return false; }
    virtual bool HasSecondTooltipText() { return false; }
    virtual bool NameInTooltip() { return true; }
    virtual bool HasDetailText() { return false; }
    virtual bool DetailTextInTooltip() { return false; }
    virtual void FormatDetailText(const CRefWString& /*stored*/, CRefWString& /*out*/) {}
    virtual bool HasExtraText() { return false; }
    virtual bool ExtraTextInTooltip() { return false; }
    virtual void FormatExtraText(const CRefWString& /*stored*/, CRefWString& /*out*/) {}
    virtual bool HasOverlayBars() { return false; }
    virtual bool HasCheckMarks() { return false; }
    virtual bool ToggleCheckOnClick() { return false; }
    virtual bool RightClickSwitchesTab() { return true; }
    virtual int OnEntryClicked(int32_t /*entry*/, int /*doubleClick*/) { return 0; }
    virtual int OnEntryRightClicked(int32_t /*entry*/) { return 0; }
    virtual float GetEntrySpin(int32_t /*entry*/) { return 0.0f; }
    // The entry's meshes into the slots; whether *view was filled (else the plain view).
    virtual bool GetEntryModel(int32_t /*entry*/, CPreviewMeshes& /*meshes*/, SPreviewSetting* /*view*/)
    {
        return false;
    }
    virtual int32_t GetEntryColour(int32_t entry);
    virtual bool HasFirstBar() { return false; }
    virtual bool HasSecondBar() { return false; }
    virtual bool OwnsFirstBars() { return false; }
    virtual bool OwnsSecondBars() { return false; }
    virtual CSkin* GetFirstBarSkin() { return nullptr; }
    virtual CSkin* GetSecondBarSkin() { return nullptr; }
    virtual bool HasLabel() { return false; }
    // -1: from the page's shape; 0: horizontal; other: vertical.
    virtual int32_t IsVertical() { return -1; }
    virtual int32_t GetRowCount() { return -1; }
    virtual int32_t GetColumnCount() { return -1; }
    virtual int32_t GetColumnGap() { return 4; }
    virtual int32_t GetRowGap() { return 4; }
    virtual int32_t GetOverlayInset() { return 2; }
    virtual CSkin* GetOverlaySkin();
    virtual CSkin* GetButtonSkin();
    virtual bool HasGridMargin() { return true; }
    virtual bool WrapTooltipText() { return true; }
    virtual bool KeepTooltipMarkup() { return false; }
    virtual bool HasBadges() { return false; }
    virtual bool BadgeOnLeft() { return true; }
    virtual bool LabelLeftAligned() { return true; }

    // --- what the panel holds ---
    bool IsHorizontal() const { return m_horizontal; }
    int32_t GetRows() const { return m_rows; }
    int32_t GetColumns() const { return m_columns; }
    int32_t GetVisibleCount() const { return m_visibleCount; }
    int32_t GetEntryCount() const { return m_entryCount; }
    int32_t GetFirstVisible() const { return m_firstVisible; }
    int32_t GetButtonWidth() const { return m_buttonWidth; }
    int32_t GetButtonHeight() const { return m_buttonHeight; }
    int32_t GetLabelWidth() const { return m_labelWidth; }
    const SUiRect& GetGridRect() const { return m_gridRect; }
    int32_t GetSlotCount() const { return static_cast<int32_t>(m_slots.size()); }
    CAnimButton* GetSlotButton(int32_t slot) const;
    CStaticText* GetSlotLabel(int32_t slot) const;
    CStaticText* GetSlotDetail(int32_t slot) const;
    CStaticText* GetSlotExtra(int32_t slot) const;
    CProgressBar* GetSlotFirstBar(int32_t slot) const;
    CProgressBar* GetSlotSecondBar(int32_t slot) const;
    CProgressBar* GetSlotOverlayBar(int32_t slot) const;
    CBadgeButton* GetSlotBadge(int32_t slot) const;
    int32_t GetTooltipCount() const { return static_cast<int32_t>(m_tooltips.size()); }
    CAttachedText* GetTooltip(int32_t i) const;
    CButton* GetScrollButton(bool forward) const { return forward ? m_scrollForward.Get() : m_scrollBack.Get(); }
    bool InBottomPanel() const { return m_inBottomPanel; }
    bool InBuildPanel() const { return m_inBuildPanel; }
    // The options recorded when the panel was made (users compare them with the live ones).
    int32_t GetArrowOption() const { return m_arrowOption; }
    int32_t GetDescriptionsOption() const { return m_descriptionsOption; }
    void SetArrowOption(int32_t value) { m_arrowOption = value; }
    void SetDescriptionsOption(int32_t value) { m_descriptionsOption = value; }

protected:
    struct SEntry {
        CRefWString name;
        CRefWString description;
        CRefWString label;
        CRefWString detail;
        CRefWString extra;
        int32_t badgeSkin = -1;
        int32_t badgeEnabled = 0;
        int32_t checkMark = 0;
        int32_t firstBar = -1;
        int32_t secondBar = -1;
        int32_t overlayShown = 0;
        int32_t overlayMax = 0;
        int32_t overlayValue = 0;
        CPreviewMeshes models;
        std::optional<SPreviewSetting> view;
        bool modelFetched = false;
    };
    struct SSlot {
        TRefPtr<CAnimButton> button;
        TRefPtr<CStaticText> label;
        TRefPtr<CStaticText> detail;
        TRefPtr<CStaticText> extra;
        TRefPtr<CProgressBar> firstBar;
        TRefPtr<CProgressBar> secondBar;
        TRefPtr<CProgressBar> overlay;
        TRefPtr<CBadgeButton> badge;
    };

    const SEntry* Entry(int32_t index) const
    {
        return index >= 0 && index < m_entryCount ? &m_entries[size_t(index)] : nullptr;
    }
    SEntry* Entry(int32_t index) { return index >= 0 && index < m_entryCount ? &m_entries[size_t(index)] : nullptr; }

private:
    // tab_button_layout.cpp
    SUiRect SlotRect(int32_t slot);
    SUiRect InnerRect(CAnimButton* button) const;
    int32_t LineHeight() const;
    void FetchModel(int32_t entry);
    void ApplyModel(CAnimButton* button, int32_t entry, bool spin);
    void CreateSlot(int32_t slot, int32_t entry);
    void CreatePlaceholder(int32_t slot);
    void DestroySlots();
    bool WantsLabelControl();
    void FillLabel(CStaticText* label, const SEntry& entry);
    // tab_button_texts.cpp
    bool TooltipsOn();
    TRefPtr<CAttachedText> ComposeTooltip(int32_t entry, int32_t slot);
    void DestroyTooltips();
    void AddSlotTooltip(int32_t slot, int32_t entry);
    // tab_button_overlays.cpp
    void RemakeBottomTexts(int32_t slot, bool aboveBar);
    // Scrolling helpers.
    int32_t Step() const { return m_horizontal ? m_rows : m_columns; }
    int32_t LastPosition() const;
    bool IsCurrentPage();
    int32_t SlotUnderPoint(int32_t x, int32_t y) const;
    bool NextTabRule(int32_t x, int32_t y);

    bool m_horizontal = false;
    bool m_inBottomPanel = false;
    bool m_inBuildPanel = false;
    TRefPtr<CButton> m_scrollBack;
    TRefPtr<CButton> m_scrollForward;
    SUiRect m_gridRect;
    int32_t m_gridOffsetX = 0;
    int32_t m_gridOffsetY = 0;
    std::vector<SEntry> m_entries;
    std::vector<SSlot> m_slots;
    std::vector<TRefPtr<CAttachedText>> m_tooltips;
    int32_t m_visibleCount = 0;
    int32_t m_rows = 1;
    int32_t m_columns = 1;
    int32_t m_buttonWidth = 0;
    int32_t m_buttonHeight = 0;
    int32_t m_entryCount = 0;
    int32_t m_firstVisible = 0;
    int32_t m_savedFirstVisible = 0;
    int32_t m_labelWidth = 0;
    int32_t m_arrowOption = 0;
    int32_t m_descriptionsOption = 0;
    bool m_dragPending = false;
    bool m_dragging = false;
    int32_t m_dragOriginX = 0;
    int32_t m_dragOriginY = 0;
    int32_t m_dragSumX = 0;
    int32_t m_dragSumY = 0;
    // Scratch strings of the composed texts, kept between calls so a refresh makes no new blocks.
    CRefWString m_scratchFirst;
    CRefWString m_scratchSecond;
    CRefWString m_scratchPiece;
};
