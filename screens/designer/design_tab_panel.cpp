/*
 * Keeps one page of designs in step with the player's design list and passes clicks on it to the
 * designer. Refill adds a grid entry and a design number together for each design the masks admit,
 * so an entry's index is also its index in designIds. Clicks and model requests turn the index
 * back into a design number through that list, and the designer or the player's tech then finds
 * the design.
 */
#include "screens/designer/design_tab_panel.h"

#include "core/text/translate_callback.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/input_dispatch.h"
#include "interface/panels/preview_meshes.h"
#include "players/tech/player_tech.h"
#include "screens/designer/unit_designer_dialog.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/tab_control.h"

CDesignTabPanel::CDesignTabPanel(CUnitDesignerDialog* owner, int32_t kind, int32_t role, int32_t data)
    : kindMask(kind), roleMask(role), dataMask(data), m_owner(owner)
{
}

CDesignTabPanel::~CDesignTabPanel() { designIds.clear(); }

bool CDesignTabPanel::HasExtraText()
{
    CGameInterface* controller = InterfaceController();
    return controller != nullptr && controller->GetPlayerProfile() != nullptr;
}

// Each mask must share at least one bit with the flags, so a zero mask admits nothing. With masks
// 1, 0x10 and 0xF00, flags 0x111 pass, while 0x121 fail on the role.
bool CDesignTabPanel::Holds(uint32_t flags) const
{
    return (flags & static_cast<uint32_t>(kindMask)) != 0 && (flags & static_cast<uint32_t>(roleMask)) != 0 &&
           (flags & static_cast<uint32_t>(dataMask)) != 0;
}

void CDesignTabPanel::Refill()
{
    // The position is saved before Clear empties the grid and applied only once the new entries
    // exist.
    SaveScrollPosition();
    Clear();
    designIds.clear();
    CPlayerTech* tech = m_owner != nullptr ? m_owner->Tech() : nullptr;
    if (tech != nullptr) {
        CGameInterface* controller = InterfaceController();
        const bool profile = controller != nullptr && controller->GetPlayerProfile() != nullptr;
        CRefWString sign;
        if (profile)
            TranslateKey(sign, "translateConstructorPredefinedSign");
        for (const CUnitDesign& design : tech->designs) {
            if (!Holds(design.ComputeFlags()))
                continue;
            designIds.push_back(design.designNumber);
            // `profile` is true only with a controller present, so the short circuit also guards
            // the pointer.
            const bool kept = profile && controller->IsProfileDesign(design) != 0;
            AddEntry(design.name, CRefWString(), CRefWString(), kept ? sign : CRefWString(), CRefWString(), -1, -1,
                     -1, 0);
        }
    }
    ApplySavedScrollPosition();
}

int32_t CDesignTabPanel::GetDesignId(int32_t index) const
{
    return index >= 0 && index < GetDesignCount() ? designIds[size_t(index)] : -1;
}

int32_t CDesignTabPanel::IndexOfDesign(int32_t designId) const
{
    for (size_t i = 0; i < designIds.size(); ++i)
        if (designIds[i] == designId)
            return static_cast<int32_t>(i);
    return -1;
}

CRefWString CDesignTabPanel::GetTitle() const
{
    // The kind decides the title only for an armed page; without the 0x10 role bit the civil title
    // stands whatever the kind.
    const char* key = "translateConstructionTabTooltipNameCivils";
    if ((roleMask & 0x10) != 0)
        key = (kindMask & 1) != 0 ? "translateConstructionTabTooltipNameArmedTanks"
                                  : "translateConstructionTabTooltipNameArmedHelicopters";
    CRefWString title;
    TranslateKey(title, key);
    return title;
}

void CDesignTabPanel::MarkEntry(int32_t index, bool checked)
{
    SetEntryCheckMark(index, checked ? 1 : 0);
    // Buttons exist per visible slot, not per entry: with entry 4 first, entry 6 sits in slot 2.
    // An entry out of view gets only its stored mark.
    const int32_t slot = index - GetFirstVisible();
    if (slot >= 0 && slot < GetVisibleCount())
        if (CAnimButton* button = GetSlotButton(slot))
            button->SetChecked(checked ? 1 : 0);
}

void CDesignTabPanel::ScrollToEntry(int32_t index)
{
    // An entry above the view becomes the first one shown, and one below it the last: with 5
    // visible, entry 9 gives position 5, showing 5 to 9. An entry already in view moves nothing.
    if (index < GetFirstVisible())
        SetScrollPosition(index);
    else if (index >= GetFirstVisible() + GetVisibleCount())
        SetScrollPosition(index - GetVisibleCount() + 1);
    UpdateScrollArrows();
}

int CDesignTabPanel::OnEntryClicked(int32_t index, int /*doubleClick*/)
{
    if (m_owner == nullptr)
        return 1;
    m_owner->ClearDesignSelection();
    // Stays -1 when the owner does not list this page.
    int32_t pageIndex = -1;
    for (int32_t i = 0; i < m_owner->GetPageCount(); ++i)
        if (m_owner->GetPage(i) == this)
            pageIndex = i;
    MarkEntry(index, true);
    m_owner->MutableEdit().selectedIndex = index;
    m_owner->MutableEdit().selectedPage = pageIndex;
    m_owner->LoadDesign(GetDesignId(index));
    return 1;
}

bool CDesignTabPanel::GetEntryModel(int32_t index, CPreviewMeshes& meshes, SPreviewSetting* view)
{
    // Without an owner, a tech or a matching design there is no model, and the result is false.
    CPlayerTech* tech = m_owner != nullptr ? m_owner->Tech() : nullptr;
    const CUnitDesign* design = tech != nullptr ? tech->FindDesign(GetDesignId(index)) : nullptr;
    if (design == nullptr)
        return false;
    return LoadTypePreviewMeshes(*design, meshes, 1, view);
}
