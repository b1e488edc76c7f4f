/*
 * Lists the unit designs that pass the page's three masks and lets the player order them with left
 * and right clicks. Create stores the masks, and Fill applies them to the player's design list and
 * records the state of each design shown. Update polls the world player and redraws just the
 * differences from that record. The entry number is the index into both m_designs and m_entries,
 * so the two must always be filled together. Labels go through a fixed precedence in which a limit
 * hides the production group.
 */
#include "interface/build/production_tab_page.h"

#include "core/text/translate_callback.h"
#include "core/text/translate_format.h"
#include "interface/controller/options/interface_options.h"
#include "interface/panels/panel_controller.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/preview_meshes.h"
#include "players/player.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "ui/controls/anim_button.h"
#include "ui/toolkit.h"

#include <limits>

namespace {

constexpr int32_t kFactoryKind13 = 13;
constexpr int32_t kFactoryKind15 = 15;
// Design flags that tell which factory kind can make the design; Fill drops the bit of a kind the
// player lacks.
constexpr int32_t kSiteKind13 = 0x100;
constexpr int32_t kSiteKind15 = 0x200;
constexpr int32_t kRepeated = std::numeric_limits<int32_t>::max();
constexpr int32_t kPageSkin = 167;

const CRefWString& Fixed(const char* key)
{
    // Each key is translated once, on first use.
    static std::vector<std::pair<const char*, CRefWString>> cache;
    // Keys are compared by address, not by content, so pass string literals. A later miss can grow
    // the vector and move its texts: copy the returned reference at once, as the callers here do.
    for (auto& [k, text] : cache)
        if (k == key)
            return text;
    CRefWString text;
    TranslateKey(text, key);
    cache.emplace_back(key, text);
    return cache.back().second;
}

CRefWString Formatted(const char* key, SFormatArg arg)
{
    CRefWString out;
    FormatTranslatedText(out, key, {arg});
    return out;
}

CRefWString CountText(int32_t count)
{
    // Counts below 1 give no text, and the largest int32 value shows the repeat sign in place of a
    // number.
    if (count < 1)
        return {};
    if (count == kRepeated)
        return Fixed("translateRepeatedProdSign");
    return Formatted("translateProducedUnitsCountFormat", SFormatArg(count));
}

CRefWString GroupText(int32_t group)
{
    // Groups count from 0 inside and from 1 on screen: group 0 reads as 1, and a negative group
    // gives no text.
    return group < 0 ? CRefWString() : Formatted("translateNewUnitGroupShortFormat", SFormatArg(group + 1));
}

} // namespace

int CProductionTabPage::Create(CTabControl* tabs, int32_t index, int32_t kindMask, int32_t classFlag,
                               int32_t siteMask, bool ready)
{
    // The masks must be set before Fill runs, since it selects the designs by them.
    m_kindMask = kindMask;
    m_classFlag = classFlag;
    m_siteMask = siteMask;
    // An armed page takes the tank or the other tab skin by its kind mask; for an unarmed one the
    // kind mask is ignored. GetTabTooltip decides in the same way.
    const int32_t tabSkin = (classFlag & kArmed) != 0 ? ((kindMask & kTanks) != 0 ? 170 : 171) : 172;
    const int result = CreateInTab(tabs, index, CRefWString(), CRefWString(), PanelSkinAt(kPageSkin),
                                   PanelSkinAt(tabSkin));
    if (ready) {
        Fill();
    } else {
        // Before the panel is ready no designs are read; the page stays empty until a later Fill.
        SaveScrollPosition();
        ApplySavedScrollPosition();
    }
    return result;
}

CRefWString CProductionTabPage::GetTabTooltip() const
{
    if ((m_classFlag & kArmed) == 0)
        return Fixed("translateTabTooltipNameCivils");
    return Fixed((m_kindMask & kTanks) != 0 ? "translateTabTooltipNameArmedTanks"
                                            : "translateTabTooltipNameArmedHelicopters");
}

CRefWString CProductionTabPage::LabelFor(const SEntryState& entry) const
{
    // The unit limit goes before the type limit, and the group is shown when neither holds.
    if (entry.unitLimit != 0)
        return Fixed("translateUnitLimitReached");
    if (entry.typeLimit != 0)
        return Fixed("translateUnitTypeCountLimitReached");
    return GroupText(PanelController().ProductionGroupOf(entry.design));
}

void CProductionTabPage::Fill()
{
    CWorldPlayer* worldPlayer = PanelController().WorldPlayer();
    CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    if (worldPlayer == nullptr)
        return;
    SaveScrollPosition();
    Clear();
    m_designs.clear();
    m_entries.clear();
    const bool has15 = worldPlayer->FindBuildingOfKind(kFactoryKind15, -1, -1) != nullptr;
    const bool has13 = worldPlayer->FindBuildingOfKind(kFactoryKind13, -1, -1) != nullptr;
    // Without a factory of either kind, or without the player's tech data, the page ends up empty.
    if ((has13 || has15) && player != nullptr && player->tech != nullptr) {
        // With a site mask of 0x300 and just a kind 15 factory, sites becomes 0x200, so a design
        // flagged 0x100 alone is left out.
        int32_t sites = m_siteMask;
        if (!has13)
            sites &= ~kSiteKind13;
        if (!has15)
            sites &= ~kSiteKind15;
        const CUnitDesignList& designs = player->tech->designs;
        for (int i = 0; i < designs.GetCount(); ++i) {
            const CUnitDesign& design = designs[i];
            const int32_t flags = int32_t(design.flags);
            // A design needs at least one bit in common with each of the three masks.
            if ((flags & m_kindMask) == 0 || (flags & m_classFlag) == 0 || (flags & sites) == 0)
                continue;
            SEntryState entry;
            // Identified by design number rather than by place in the list; orders, limits and
            // previews are all looked up by it.
            entry.design = design.designNumber;
            entry.queued = worldPlayer->CountTypeEntries(entry.design);
            entry.inProduction = worldPlayer->HasOrderOfDesign(entry.design);
            entry.unitLimit = worldPlayer->IsDesignLimitBlocked(entry.design);
            entry.typeLimit = worldPlayer->IsDesignCountBlocked(entry.design);
            CRefWString name = Formatted("translateProductionUnitNameFormat", SFormatArg(design.name));
            // Name and price share the entry's first text, on two lines; the second and third
            // texts stay empty.
            name += u'\n';
            name += Formatted("translateProductionUnitPriceFormat", SFormatArg(int32_t(design.price)));
            const int32_t index = AddEntry(name, CRefWString(), CRefWString(), CountText(entry.queued),
                                           LabelFor(entry), -1, -1, -1, 1);
            // Build time and ticks left are read just for a design being made. With 300 in total
            // and 120 left, the bar starts at 180.
            if (entry.inProduction != 0) {
                entry.total = worldPlayer->GetDesignBuildTime(entry.design);
                entry.left = worldPlayer->GetOrderTicksLeft(entry.design);
                SetOverlayShown(index, true);
                SetOverlayRange(index, entry.total, entry.total - entry.left);
            }
            m_designs.push_back(entry.design);
            m_entries.push_back(entry);
        }
    }
    ApplySavedScrollPosition();
}

void CProductionTabPage::Update()
{
    const SPanelOptions& options = PanelOptions();
    if (options.onlyRequiredTooltips != GetArrowOption()) {
        SetArrowOption(options.onlyRequiredTooltips);
        ResetScrollArrows();
    }
    if (options.showDescriptionsAsTooltips != GetDescriptionsOption()) {
        SetDescriptionsOption(options.showDescriptionsAsTooltips);
        Rebuild();
    }
    CWorldPlayer* worldPlayer = PanelController().WorldPlayer();
    // The option changes above are applied even without a world player; the entries cannot be
    // compared without one.
    if (worldPlayer == nullptr)
        return;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        SEntryState& entry = m_entries[i];
        const int32_t index = int32_t(i);
        const int32_t making = worldPlayer->HasOrderOfDesign(entry.design);
        bool relabel = false;
        // Both sides are reduced to yes or no, so a different nonzero value does not count as a
        // start or a stop.
        if ((making != 0) == (entry.inProduction != 0)) {
            if (making != 0) {
                const int32_t total = worldPlayer->GetDesignBuildTime(entry.design);
                const int32_t left = worldPlayer->GetOrderTicksLeft(entry.design);
                // A changed build time resets the whole range; otherwise just the bar's value
                // follows the ticks left.
                if (total != entry.total) {
                    entry.total = total;
                    entry.left = left;
                    SetOverlayRange(index, total, total - left);
                } else if (left != entry.left) {
                    entry.left = left;
                    SetOverlayValue(index, total - left);
                }
                const int32_t u = worldPlayer->IsDesignLimitBlocked(entry.design);
                const int32_t t = worldPlayer->IsDesignCountBlocked(entry.design);
                if (u != entry.unitLimit || t != entry.typeLimit) {
                    entry.unitLimit = u;
                    entry.typeLimit = t;
                    relabel = true;
                }
            }
        } else if (making != 0) {
            // Production has begun since the last look: all figures are taken anew before the bar
            // is shown, and the label is set again to match the limits.
            entry.inProduction = 1;
            entry.total = worldPlayer->GetDesignBuildTime(entry.design);
            entry.left = worldPlayer->GetOrderTicksLeft(entry.design);
            entry.unitLimit = worldPlayer->IsDesignLimitBlocked(entry.design);
            entry.typeLimit = worldPlayer->IsDesignCountBlocked(entry.design);
            SetOverlayShown(index, true);
            SetOverlayRange(index, entry.total, entry.total - entry.left);
            relabel = true;
        } else {
            // Production has ended: the figures go back to zero and the bar is hidden.
            entry.inProduction = 0;
            entry.total = entry.left = 0;
            SetOverlayShown(index, false);
            if (entry.unitLimit != 0) {
                entry.unitLimit = 0;
                relabel = true;
            }
        }
        // Done once per entry, after the branches above have updated the limits that LabelFor
        // reads.
        if (relabel)
            SetEntryLabel(index, LabelFor(entry));
        // Checked whether or not the design is being made, since the queue can change in either
        // state.
        const int32_t queued = worldPlayer->CountTypeEntries(entry.design);
        if (queued != entry.queued) {
            entry.queued = queued;
            SetEntryExtraText(index, CountText(queued));
        }
    }
}

int32_t CProductionTabPage::GetEntryAtCursor(int32_t* design, int32_t* index)
{
    *design = -1;
    *index = -1;
    int32_t x8 = 0, y8 = 0;
    Toolkit().Host().GetInterfaceCursor(&x8, &y8);
    // The cursor comes in eighths of the units used by the button rectangles: 803 becomes 100.
    const int32_t x = x8 / 8, y = y8 / 8;
    for (int32_t slot = 0; slot < GetSlotCount(); ++slot) {
        CAnimButton* button = GetSlotButton(slot);
        if (button == nullptr || !button->GetRect().Contains(x, y))
            continue;
        // Slots count the visible buttons, so the scroll offset is added: first visible 6 and slot
        // 2 give entry 8. A button past the last design leaves both outputs at -1.
        const int32_t entry = GetFirstVisible() + slot;
        if (entry < int32_t(m_designs.size())) {
            *design = m_designs[size_t(entry)];
            *index = entry;
        }
        return *design;
    }
    return -1;
}

void CProductionTabPage::SetEntryGroupLabel(int32_t index, int32_t group)
{
    if (index < 0 || index >= int32_t(m_entries.size()))
        return;
    const SEntryState& entry = m_entries[size_t(index)];
    // A limit label is not overwritten by the group. LabelFor asks the controller for the group
    // again when the label is next rebuilt.
    if (entry.unitLimit == 0 && entry.typeLimit == 0)
        SetEntryLabel(index, GroupText(group));
}

int CProductionTabPage::OnEntryClicked(int32_t entry, int doubleClick)
{
    // A double click is consumed without placing an order. The last argument is 1 for a left click
    // and 0 for a right click.
    if (doubleClick == 0 && entry >= 0 && entry < int32_t(m_designs.size()))
        PanelController().OrderProduction(m_designs[size_t(entry)], 1);
    return 1;
}

int CProductionTabPage::OnEntryRightClicked(int32_t entry)
{
    if (entry < 0 || entry >= int32_t(m_designs.size()))
        return 0;
    // The request goes out even when nothing is queued; the result reports whether the last
    // recorded count was above zero.
    PanelController().OrderProduction(m_designs[size_t(entry)], 0);
    return m_entries[size_t(entry)].queued > 0 ? 1 : 0;
}

bool CProductionTabPage::GetEntryModel(int32_t entry, CPreviewMeshes& meshes, SPreviewSetting* view)
{
    CWorldPlayer* worldPlayer = PanelController().WorldPlayer();
    if (worldPlayer == nullptr || entry < 0 || entry >= int32_t(m_designs.size()))
        return false;
    // The page holds design numbers, not pointers, so the design is looked up on each request and
    // a design that is gone yields no preview.
    const CUnitDesign* design = worldPlayer->FindDesign(m_designs[size_t(entry)]);
    return design != nullptr && LoadTypePreviewMeshes(*design, meshes, 0, view);
}

CSkin* CProductionTabPage::GetOverlaySkin() { return OverlayBarSkin(); }

