#pragma once
// CDesignTabPanel: one page of the designer's design list, a tab button grid whose entries are
// the player's designs of one kind. A design belongs to a page when its flag word
// (CUnitDesign::ComputeFlags) shares a bit with each of the page's three masks: the chassis kind
// (1, 2, 4), the role (0x10 armed, 0x20 civil) and the data mask (0xF00). A click selects the
// design in the designer and loads it; designs the player keeps in the profile carry a sign.

#include "core/text/ref_string.h"
#include "interface/tabs/tab_button_panel.h"

#include <cstdint>
#include <vector>

class CUnitDesign;
class CUnitDesignerDialog;

class CDesignTabPanel : public CTabButtonPanel {
public:
    CDesignTabPanel(CUnitDesignerDialog* owner, int32_t kindMask, int32_t roleMask, int32_t dataMask);
    ~CDesignTabPanel() override;

    int GetDialogKind() const { return 9; }
    bool HasExtraText() override;
    bool HasCheckMarks() override { return true; }
    bool ToggleCheckOnClick() override { return true; }
    int OnEntryClicked(int32_t entry, int doubleClick) override;
    float GetEntrySpin(int32_t /*entry*/) override { return 0.125f; }
    bool GetEntryModel(int32_t entry, CPreviewMeshes& meshes, SPreviewSetting* view) override;

    // Whether a design of that flag word belongs to the page.
    bool Holds(uint32_t designFlags) const;
    // Rebuilds the entries from the player's design list, keeping the scroll position.
    void Refill();
    int32_t GetDesignId(int32_t index) const;
    int32_t GetDesignCount() const { return static_cast<int32_t>(designIds.size()); }
    int32_t IndexOfDesign(int32_t designId) const;
    CRefWString GetTitle() const;
    // Gives entry `index` its check mark (or clears it) and checks its button when it is visible.
    void MarkEntry(int32_t index, bool checked);
    // Scrolls so that entry `index` is visible.
    void ScrollToEntry(int32_t index);

    int32_t kindMask;
    int32_t roleMask;
    int32_t dataMask;
    std::vector<int32_t> designIds;

private:
    CUnitDesignerDialog* m_owner; // not counted: the designer owns its pages
};
