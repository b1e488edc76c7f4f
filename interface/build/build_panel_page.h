#pragma once
// CBuildPanelPage: the grid the building panel's pages share: two rows of three buttons laid out
// column by column, without a grid margin, the panel's button skin, and the gaps that centre the
// buttons in the page's grid (worked out once from its size).

#include "interface/tabs/tab_button_panel.h"

#include <cstdint>

class CBuildPanelPage : public CTabButtonPanel {
public:
    int32_t IsVertical() override { return 1; }
    int32_t GetRowCount() override { return 2; }
    int32_t GetColumnCount() override { return 3; }
    int32_t GetColumnGap() override;
    int32_t GetRowGap() override;
    int32_t GetOverlayInset() override { return 0; }
    CSkin* GetButtonSkin() override;
    bool HasGridMargin() override { return false; }

protected:
    // The look of the pages' overlay bars (the order under way).
    static CSkin* OverlayBarSkin();

private:
    int32_t m_columnGap = -1;
    int32_t m_rowGap = -1;
};
