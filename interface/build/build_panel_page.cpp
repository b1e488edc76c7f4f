/*
 * Supplies the spacing and skins for the building panel's pages, with both gaps computed from the
 * grid rectangle on first request and then kept.
 */
#include "interface/build/build_panel_page.h"

#include "interface/panels/panel_skins.h"

namespace {
constexpr int32_t kOverlaySkin = 174;
constexpr int32_t kButtonSkin = 179;
} // namespace

int32_t CBuildPanelPage::GetColumnGap()
{
    // Below zero means not yet computed. A width of 200 leaves 2 over after three columns, giving
    // a gap of 1.
    if (m_columnGap < 0)
        m_columnGap = (GetGridRect().Width() % 3) / 2;
    return m_columnGap;
}

int32_t CBuildPanelPage::GetRowGap()
{
    if (m_rowGap < 0)
        m_rowGap = GetGridRect().Height() % 2;
    return m_rowGap;
}

CSkin* CBuildPanelPage::GetButtonSkin() { return PanelSkinAt(kButtonSkin); }

CSkin* CBuildPanelPage::OverlayBarSkin() { return PanelSkinAt(kOverlaySkin); }
