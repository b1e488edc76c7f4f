#pragma once
// CBuilderTabPage: page 4 of the building panel: what the builder unit the controller keeps for
// the current world can make. First the building types a builder raises, then the terrain works
// the builder offers and the player has enabled, in the fixed order wall, narrow bridge, wide
// bridge, flat terrain, trench, road. A click selects the builder and starts the placement or the
// terrain work's command.

#include "interface/build/build_panel_page.h"

#include <cstdint>
#include <vector>

class CBuilderTabPage : public CBuildPanelPage {
public:
    static constexpr int32_t kDialogKind = 7;
    // The terrain works, in entry order: their command numbers (the last one has none).
    static constexpr int32_t kTerrainWorks[7] = {31, 34, 33, 30, 29, 32, 0};

    int32_t GetDialogKind() { return kDialogKind; }
    void Fill();
    const std::vector<int32_t>& Types() const { return m_types; }
    int32_t GetExtraMask() const { return m_extraMask; }
    int32_t GetRecordedDescriptions() const { return m_descriptionsShown; }

    bool WantsTooltips() override { return true; }
    bool HasSecondTooltipText() override;
    bool HasDetailText() override { return true; }
    bool DetailTextInTooltip() override { return true; }
    void FormatDetailText(const CRefWString& stored, CRefWString& out) override { out = stored; }
    int OnEntryClicked(int32_t entry, int doubleClick) override;
    bool GetEntryModel(int32_t entry, CPreviewMeshes& meshes, SPreviewSetting* view) override;
    bool WrapTooltipText() override { return m_descriptionsShown == 0; }
    bool KeepTooltipMarkup() override { return true; }
    bool LabelLeftAligned() override { return true; }

private:
    // The terrain work of an entry past the building entries; -1 when none.
    int32_t TerrainWorkOf(int32_t entry) const;

    std::vector<int32_t> m_types;
    int32_t m_extraCount = 0;
    int32_t m_extraMask = 0;
    int32_t m_descriptionsShown = 0;
};
