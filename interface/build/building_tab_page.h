#pragma once
// CBuildingTabPage: page 0 of the building panel. One button per building type of the current
// world that the player orders from the panel, with its price, the number of its pending orders,
// a progress bar for the order under way, a label while a limit holds every order back and a
// badge for the type's limit category. A click starts the placement of the type; a right click
// cancels the newest order of it.

#include "interface/build/build_panel_page.h"

#include <cstdint>
#include <vector>

// What the pending orders of one type look like.
struct SBuildingOrderStatus {
    int32_t count = 0;
    int32_t limitBlocked = 0; // every order of the type waits for a limit
    int32_t underWay = 0;
    int32_t total = 0; // of the first order under way
    int32_t left = 0;
};

class CBuildingTabPage : public CBuildPanelPage {
public:
    static constexpr int32_t kDialogKind = 3;

    int32_t GetDialogKind() { return kDialogKind; }
    void Fill();
    void Update();
    SBuildingOrderStatus GetOrderStatus(int32_t templateRef);
    const std::vector<int32_t>& Types() const { return m_types; }

    bool WantsTooltips() override { return true; }
    bool HasSecondTooltipText() override;
    bool HasDetailText() override { return true; }
    bool DetailTextInTooltip() override { return true; }
    void FormatDetailText(const CRefWString& stored, CRefWString& out) override { out = stored; }
    bool HasExtraText() override { return true; }
    void FormatExtraText(const CRefWString& stored, CRefWString& out) override { out = stored; }
    bool HasOverlayBars() override { return true; }
    int OnEntryClicked(int32_t entry, int doubleClick) override;
    int OnEntryRightClicked(int32_t entry) override;
    bool GetEntryModel(int32_t entry, CPreviewMeshes& meshes, SPreviewSetting* view) override;
    bool HasLabel() override { return true; }
    CSkin* GetOverlaySkin() override;
    bool WrapTooltipText() override { return m_descriptionsShown == 0; }
    bool KeepTooltipMarkup() override { return true; }
    bool HasBadges() override { return true; }
    bool LabelLeftAligned() override { return false; }

private:
    std::vector<int32_t> m_types;
    std::vector<SBuildingOrderStatus> m_status;
    std::vector<int32_t> m_categories;
    std::vector<int32_t> m_badgeEnabled;
    int32_t m_descriptionsShown = 0;
};

// The texts the building and builder pages share: the price and name formats and the type's
// description (only while the option shows descriptions in the tooltips).
namespace BuildingTexts {
CRefWString PriceText(int32_t templateRef);
CRefWString NameText(int32_t templateRef);
CRefWString Description(int32_t templateRef);
// The price of a type: its own, plus that of the second record of its table for a kind-15 type.
int32_t TypePrice(int32_t templateRef);
} // namespace BuildingTexts
