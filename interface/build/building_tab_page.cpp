/*
 * Shows the building types that can be ordered, with their prices and the state of their pending
 * orders, and provides the price, name and description texts that the builder page uses too. Fill
 * collects the types and takes a first SBuildingOrderStatus for each. Update then compares fresh
 * statuses with the stored ones and touches just the parts of a button that changed. The vectors
 * filled by Fill run parallel, with the entry number as index, so they must be cleared and
 * extended together. Clicks go to the controller; the result comes back through the player's order
 * list.
 */
#include "interface/build/building_tab_page.h"

#include "buildings/building.h"
#include "core/text/translate_callback.h"
#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "interface/controller/options/interface_options.h"
#include "interface/interface_state.h"
#include "interface/panels/panel_controller.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/styled_text.h"
#include "objects/commands/command.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "players/production/building_order.h"
#include "players/player.h"
#include "players/tech/sorted_int_list.h"
#include "players/world/world_player.h"
#include "ui/controls/anim_button.h"

#include <string>

namespace {

constexpr int32_t kTemplateOrderedFromPanel = 0x1;
constexpr int32_t kAirportKind = 15;

const CTemplateRecord* Record(int32_t templateRef)
{
    // Negative references yield null without a lookup, so callers test the record alone.
    return templateRef >= 0 ? ObjectServices::GetRecord(templateRef) : nullptr;
}

CRefWString Translated(const std::string& key)
{
    // A zero result from TranslateKey empties the text, whatever the call may have left in it.
    CRefWString out;
    if (TranslateKey(out, key.c_str()) == 0)
        out.Empty();
    return out;
}

CRefWString CountText(int32_t count)
{
    // Zero gives an empty text, so a type without orders shows no number.
    CRefWString out;
    if (count > 0)
        out.Format(u"%d", count);
    return out;
}

const CRefWString& LimitText()
{
    // Translated on the first call and kept for the rest of the run.
    static const CRefWString text = [] {
        CRefWString t;
        TranslateKey(t, "translateBuildingLimitReached");
        return t;
    }();
    return text;
}

} // namespace

// --- the shared texts ------------------------------------------------------------------------------

int32_t BuildingTexts::TypePrice(int32_t templateRef)
{
    const CTemplateRecord* record = Record(templateRef);
    if (record == nullptr)
        return 0;
    int32_t price = record->GetValue(BuildingValue::Cost);
    const CTemplateSource* templates = ObjectServices::TemplateSource();
    // The upper 16 bits of a reference select the table and the lower 16 the record, so 0x00050000
    // leads to 0x00050001. With costs of 3000 and 500 the price is 3500. The record count is
    // checked before the second record is fetched.
    if (record->GetValue(BuildingValue::Kind) == kAirportKind && templates != nullptr &&
        templates->GetTableRecordCount(templateRef) > 1)
        if (const CTemplateRecord* part = Record(int32_t((uint32_t(templateRef) & 0xFFFF0000u) | 1u)))
            price += part->GetValue(BuildingValue::Cost);
    return price;
}

CRefWString BuildingTexts::PriceText(int32_t templateRef)
{
    CRefWString out;
    FormatTranslatedText(out, "translateBuildingPriceFormat", {SFormatArg(TypePrice(templateRef))});
    return out;
}

CRefWString BuildingTexts::NameText(int32_t templateRef)
{
    const CTemplateRecord* record = Record(templateRef);
    CRefWString name;
    // The translation key is "translate" followed by the record's name. Without a record or a
    // name, the format is applied to an empty name.
    if (record != nullptr && record->GetName() != nullptr)
        name = Translated(std::string("translate") + record->GetName());
    CRefWString out;
    FormatTranslatedText(out, "translateSimpleBuildingNameTooltipFormat", {SFormatArg(name)});
    return out;
}

CRefWString BuildingTexts::Description(int32_t templateRef)
{
    const CTemplateRecord* record = Record(templateRef);
    if (PanelOptions().showBuildBuildingTooltipsEx == 0 || record == nullptr || record->GetName() == nullptr)
        return {};
    std::string key = std::string("translateDescription") + record->GetName();
    // Three keys are tried in turn: the type's own description, that of the first record in its
    // table, and finally the type's plain name.
    if (HasTranslation(key.c_str()) == 0) {
        const CTemplateRecord* first = Record(int32_t(uint32_t(templateRef) & 0xFFFF0000u));
        if (first != nullptr && first->GetName() != nullptr &&
            HasTranslation((std::string("translateDescription") + first->GetName()).c_str()) != 0)
            key = std::string("translateDescription") + first->GetName();
        else
            key = std::string("translate") + record->GetName();
    }
    CRefWString text = Translated(key);
    const int32_t screen = InterfaceState().screenWidth;
    // Text is wrapped when wider than three quarters of the screen, and then to two thirds of it.
    // On a screen 1024 wide, a text of 768 stays as it is and a wider one is wrapped at 682.
    if (PanelTextSize(text, PanelSkin::Tooltip, true).width > screen * 3 / 4)
        WrapStyledText(text, screen * 2 / 3, PanelSkinAt(PanelSkin::Tooltip), -1, true, true);
    return text;
}

// --- the page ----------------------------------------------------------------------------------------

SBuildingOrderStatus CBuildingTabPage::GetOrderStatus(int32_t templateRef)
{
    SBuildingOrderStatus status;
    CWorldPlayer* worldPlayer = PanelController().WorldPlayer();
    CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    if (player == nullptr)
        return status;
    bool clearMet = false;
    for (const SBuildingOrder& order : player->buildingOrders) {
        // The order list belongs to the player and can hold orders for other worlds, so the world
        // player is compared as well as the type.
        if (order.command == nullptr || order.command->m_templateA != templateRef || order.worldPlayer != worldPlayer)
            continue;
        ++status.count;
        // One unblocked order settles the flag for good: blocked, free, blocked gives 1, then 0,
        // and stays 0 because clearMet is set.
        if (order.limitBlocked == 0) {
            clearMet = true;
            status.limitBlocked = 0;
        } else if (!clearMet) {
            status.limitBlocked = 1;
        }
        // The first started order supplies the progress figures; later ones still add to the
        // count.
        if (order.started != 0 && status.underWay == 0) {
            status.underWay = 1;
            status.total = order.total;
            status.left = order.remaining;
        }
    }
    return status;
}

void CBuildingTabPage::Fill()
{
    CWorldPlayer* worldPlayer = PanelController().WorldPlayer();
    // Without a world player the page keeps its former entries.
    if (worldPlayer == nullptr)
        return;
    m_descriptionsShown = PanelOptions().showBuildBuildingTooltipsEx;
    m_types.clear();
    m_status.clear();
    m_categories.clear();
    m_badgeEnabled.clear();
    if (const CSortedIntList* list = worldPlayer->GetWorldTypeList())
        for (int32_t type : *list)
            if (const CTemplateRecord* record = Record(type);
                record != nullptr && (record->GetValue(TemplateValue::Flags) & kTemplateOrderedFromPanel) != 0)
                m_types.push_back(type);
    // The scroll position is saved while the old entries still exist and applied again after the
    // new ones are added.
    SaveScrollPosition();
    Clear();
    for (int32_t type : m_types) {
        const SBuildingOrderStatus status = GetOrderStatus(type);
        m_status.push_back(status);
        // The sample rules know no building limit categories: no badge.
        m_categories.push_back(-1);
        m_badgeEnabled.push_back(1);
        const int32_t entry = AddEntry(BuildingTexts::NameText(type), BuildingTexts::Description(type),
                                       BuildingTexts::PriceText(type), CountText(status.count),
                                       status.limitBlocked != 0 ? LimitText() : CRefWString(), -1, -1, -1, 1);
        if (status.underWay != 0) {
            SetOverlayShown(entry, true);
            // The bar shows the work done, not the work left: total 200 with 50 left gives 150.
            SetOverlayRange(entry, status.total, status.total - status.left);
        }
    }
    ApplySavedScrollPosition();
}

void CBuildingTabPage::Update()
{
    const SPanelOptions& options = PanelOptions();
    // The page keeps the option values it last applied, so arrows and buttons are redone on a
    // change and not in each call.
    if (options.onlyRequiredTooltips != GetArrowOption()) {
        SetArrowOption(options.onlyRequiredTooltips);
        ResetScrollArrows();
    }
    if (options.showDescriptionsAsTooltips != GetDescriptionsOption()) {
        SetDescriptionsOption(options.showDescriptionsAsTooltips);
        Rebuild();
    }
    // Descriptions are part of the entry texts, so this option needs a full refill. Fill also
    // takes new statuses, which leaves nothing to compare afterwards.
    if (options.showBuildBuildingTooltipsEx != m_descriptionsShown) {
        Fill();
        return;
    }
    for (size_t i = 0; i < m_types.size(); ++i) {
        const int32_t entry = int32_t(i);
        const SBuildingOrderStatus now = GetOrderStatus(m_types[i]);
        // A reference into m_status: what is shown and what is recorded must change together, or
        // the next comparison goes wrong.
        SBuildingOrderStatus& was = m_status[i];
        if (now.count != was.count) {
            was.count = now.count;
            SetEntryExtraText(entry, CountText(now.count));
        }
        if (now.limitBlocked != was.limitBlocked) {
            was.limitBlocked = now.limitBlocked;
            SetEntryLabel(entry, now.limitBlocked != 0 ? LimitText() : CRefWString());
        }
        // The bar appears or disappears here. When work stops, now holds zeros, and these are
        // stored as total and left.
        if ((now.underWay != 0) != (was.underWay != 0)) {
            SetOverlayShown(entry, now.underWay != 0);
            if (now.underWay != 0)
                SetOverlayRange(entry, now.total, now.total - now.left);
            was.underWay = now.underWay;
            was.total = now.total;
            was.left = now.left;
        } else if (now.underWay != 0) {
            // A new total means a new range, for instance when another order has become the first
            // one under way. With the total unchanged, just the value moves.
            if (now.total != was.total) {
                SetOverlayRange(entry, now.total, now.total - now.left);
                was.total = now.total;
                was.left = now.left;
            } else if (now.left != was.left) {
                SetOverlayValue(entry, now.total - now.left);
                was.left = now.left;
            }
        }
    }
}

bool CBuildingTabPage::HasSecondTooltipText() { return PanelOptions().showBuildBuildingTooltipsEx != 0; }

int CBuildingTabPage::OnEntryClicked(int32_t entry, int /*doubleClick*/)
{
    if (entry >= 0 && entry < int32_t(m_types.size()))
        PanelController().StartBuildingPlacement(m_types[size_t(entry)]);
    return 1;
}

int CBuildingTabPage::OnEntryRightClicked(int32_t entry)
{
    // Tests the count last recorded by Fill or Update. With no pending order the click is reported
    // as unhandled and nothing is cancelled.
    if (entry < 0 || entry >= int32_t(m_status.size()) || m_status[size_t(entry)].count < 1)
        return 0;
    PanelController().OrderCancelPurchase(m_types[size_t(entry)]);
    return 1;
}

bool CBuildingTabPage::GetEntryModel(int32_t entry, CPreviewMeshes& meshes, SPreviewSetting* view)
{
    if (entry < 0 || entry >= int32_t(m_types.size()))
        return false;
    return LoadTemplatePreviewMeshes(m_types[size_t(entry)], meshes, 0, view);
}

CSkin* CBuildingTabPage::GetOverlaySkin() { return OverlayBarSkin(); }

