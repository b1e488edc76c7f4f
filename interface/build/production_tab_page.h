#pragma once
// CProductionTabPage: pages 1 to 3 of the building panel. Each lists the player's unit designs of
// one family (armed tanks, armed helicopters, civil units) that a factory the player owns in
// this world can make, with name and price, the number queued (or the repeat sign), a progress
// bar while one is made, and a label: a limit message or the group that new units of the design
// join. A click queues one more unit at the factory (command 303); a right click takes one off
// the queue (command 304).

#include "interface/build/build_panel_page.h"

#include <cstdint>
#include <vector>

class CProductionTabPage : public CBuildPanelPage {
public:
    static constexpr int32_t kDialogKind = 6;

    // Design flag bits of the families and of the factory kinds.
    static constexpr int32_t kTanks = 1;
    static constexpr int32_t kHelicopters = 4;
    static constexpr int32_t kAllChassis = 15;
    static constexpr int32_t kArmed = 16;
    static constexpr int32_t kCivil = 32;
    static constexpr int32_t kAllSites = 0xF00;

    int Create(CTabControl* tabs, int32_t index, int32_t kindMask, int32_t classFlag, int32_t siteMask, bool ready);
    int32_t GetDialogKind() { return kDialogKind; }
    void Fill();
    void Update();
    CRefWString GetTabTooltip() const;
    // The entry under the mouse: its design (and index), -1 when none.
    int32_t GetEntryAtCursor(int32_t* design, int32_t* index);
    void SetEntryGroupLabel(int32_t index, int32_t group);
    const std::vector<int32_t>& Designs() const { return m_designs; }

    bool WantsTooltips() override { return true; }
    bool HasExtraText() override { return true; }
    void FormatExtraText(const CRefWString& stored, CRefWString& out) override { out = stored; }
    bool HasOverlayBars() override { return true; }
    int OnEntryClicked(int32_t entry, int doubleClick) override;
    int OnEntryRightClicked(int32_t entry) override;
    bool GetEntryModel(int32_t entry, CPreviewMeshes& meshes, SPreviewSetting* view) override;
    bool HasLabel() override { return true; }
    CSkin* GetOverlaySkin() override;
    bool WrapTooltipText() override { return true; }
    bool KeepTooltipMarkup() override { return true; }
    bool HasBadges() override { return true; }
    bool LabelLeftAligned() override { return false; }

private:
    struct SEntryState {
        int32_t design = -1;
        int32_t queued = 0;
        int32_t inProduction = 0;
        int32_t total = 0;
        int32_t left = 0;
        int32_t unitLimit = 0;
        int32_t typeLimit = 0;
    };
    CRefWString LabelFor(const SEntryState& entry) const;

    int32_t m_kindMask = 0;
    int32_t m_classFlag = 0;
    int32_t m_siteMask = kAllSites;
    std::vector<int32_t> m_designs;
    std::vector<SEntryState> m_entries;
};
