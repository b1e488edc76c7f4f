// The selection panel's information texts: the names, the statistics lines of units and platoons,
// the health and shield bars, the group description and the status texts of buildings and
// transporters. Every value is compared with the one last shown, so that a text or bar is written
// only when what it shows changed.

#include "interface/panels/command_panel.h"

#include "core/text/translate_callback.h"
#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "interface/panels/panel_controller.h"
#include "interface/panels/panel_object_queries.h"
#include "interface/controller/options/interface_options.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/styled_text.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "objects/system/type_mask.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/control.h"
#include "ui/controls/scroll_bar.h"
#include "ui/dialog.h"
#include "ui/text/attached_text.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

constexpr uint32_t kStatusStyle = 0x90000000;
// Buildings of this type kind are named after the product they currently work on, see
// GetObjectDisplayName.
constexpr int32_t kCopulaKind = 12;
// The two states of a kind 11 building that add a line to its status text; other states add none.
constexpr int32_t kBombingCharging = 25;
constexpr int32_t kBombingReady = 26;
// The sample number with which the limits text is measured in place of the free counts.
constexpr int32_t kLimitSample = 100000;

// The translated name of a type: "translate" + the record's name; empty without a record or a
// translation.
CRefWString TypeName(int32_t templateRef)
{
    CRefWString out;
    // A negative reference means no type, so the record lookup is skipped for it.
    const CTemplateRecord* record = templateRef >= 0 ? ObjectServices::GetRecord(templateRef) : nullptr;
    if (record == nullptr || record->GetName() == nullptr)
        return out;
    const std::string key = std::string("translate") + record->GetName();
    // The result is emptied on failure, so that callers get an empty name whatever the failed
    // lookup left in it.
    if (TranslateKey(out, key.c_str()) == 0)
        out.Empty();
    return out;
}

// The translation of a fixed key. Unlike TypeName it does not check the result, so a missing key
// gives whatever TranslateKey leaves in the string.
CRefWString Plain(const char* key)
{
    CRefWString out;
    TranslateKey(out, key);
    return out;
}

CRefWString Format(const char* key, std::initializer_list<SFormatArg> args)
{
    CRefWString out;
    FormatTranslatedText(out, key, args);
    return out;
}

// Compares with the text the control itself holds, so no separate record of the last text is
// needed. A missing control is skipped, which lets callers pass the panel's optional controls
// unchecked.
void SetTextIfChanged(CTextControl* control, const CRefWString& text)
{
    if (control != nullptr && !(control->GetText() == text))
        control->SetText(text);
}

void SetPosIfChanged(CProgressBar* bar, int32_t position)
{
    if (bar != nullptr && bar->GetPos() != position)
        bar->SetPos(position);
}

// A missing control counts as not shown.
bool Shown(CControl* control) { return control != nullptr && (control->GetStateBits() & kControlHidden) == 0; }

void Show(CControl* control, bool show)
{
    if (control != nullptr)
        control->ShowControl(show ? 5 : 0);
}

// The lines joined by line feeds (no final line feed).
CRefWString JoinLines(const std::vector<CRefWString>& lines)
{
    std::u16string out;
    for (const CRefWString& line : lines) {
        // The feed goes before a line, and only once there is text. Empty lines at the start
        // therefore vanish, while later ones stay: "", "a", "", "b" becomes "a", an empty line,
        // "b".
        if (!out.empty())
            out.push_back(u'\n');
        out.append(line.View());
    }
    return CRefWString(std::u16string_view(out));
}

// Both key tables run parallel to the limits and freeCounts arrays of the building status: index i
// must mean the same limit in all four.
const char* const kLimitKeys[4] = {"translateBuildingMilitaryUnitsLimitLeft", "translateBuildingCivilUnitsLimitLeft",
                                   "translateBuildingMilitaryBuildingsLimitLeft",
                                   "translateBuildingCivilBuildingsLimitLeft"};
const char* const kShortLimitKeys[4] = {
    "translateBuildingMilitaryUnitsLimitLeftShort", "translateBuildingCivilUnitsLimitLeftShort",
    "translateBuildingMilitaryBuildingsLimitLeftShort", "translateBuildingCivilBuildingsLimitLeftShort"};

} // namespace

// The first matching kind decides the name. Platoons and other commandable objects carry their own
// name; buildings and the rest are named by their type. A null object gives an empty name.
CRefWString GetObjectDisplayName(CGameObject* object)
{
    if (object == nullptr)
        return {};
    IPanelObjectQueries& queries = PanelObjectQueries();
    const CTypeMask id = object->GetClassId();
    if (IsKind(id, ClassId::Platoon))
        return queries.OwnName(*object);
    if (IsKind(id, ClassId::Building)) {
        // A building of this kind shows the name of its current product; with no product (-1) it
        // falls through to its own type name.
        if (queries.BuildingTypeKind(*object) == kCopulaKind) {
            const int32_t product = queries.CurrentProductType(*object);
            if (product != -1)
                return TypeName(product);
        }
        return TypeName(object->GetTemplateRef());
    }
    if (IsKind(id, ClassId::Commandable))
        return queries.OwnName(*object);
    return TypeName(object->GetTemplateRef());
}

// Fills the information part for one object in one of two forms. In statistics mode it writes the
// text lines and returns; otherwise it shows the name, as title or as tooltip, and sets the bars.
// The raw numbers go into m_statCache along with the display, so the two must be kept in step.
void CCommandPanel::ShowObjectInfo(CGameObject& object)
{
    if (HasPreview() == 0)
        return;
    IPanelObjectQueries& queries = PanelObjectQueries();
    const bool platoon = IsKind(object.GetClassId(), ClassId::Platoon);
    if (PanelPreviewMode() == EPreviewMode::Statistics) {
        if (platoon) {
            // Damage starts at -1, the value for which SetPlatoonStatLines leaves the damage line
            // empty.
            int32_t members = 0, health = 0, damage = -1;
            queries.PlatoonTotals(object, &members, &health, &damage);
            m_statCache[0] = uint32_t(members);
            m_statCache[1] = uint32_t(health);
            m_statCache[2] = uint32_t(damage);
            SetPlatoonStatLines(members, health, damage);
        } else {
            ShowUnitStats(object);
        }
        return;
    }
    CRefWString name = GetObjectDisplayName(&object);
    // With the tooltip option the name moves from the title to the preview's tooltip, so the title
    // is emptied; otherwise an earlier object's name would stay there. Without a preview control
    // the title is used despite the option.
    if (PanelOptions().showDescriptionsAsTooltips != 0 && m_preview) {
        SetTextIfChanged(m_title.Get(), CRefWString());
        WrapStyledText(name, m_tooltipWidth, PanelSkinAt(PanelSkin::Tooltip), -1, true, false);
        m_previewTooltipText = name;
        AttachPreviewTooltip(name);
    } else {
        // The wrapping has to come before the comparison, because the title holds the wrapped
        // text; comparing the raw name would find a difference whenever a line had been broken.
        WrapStyledText(name, m_titleWidth, PanelSkinAt(PanelSkin::NameFont), -1, true, false);
        SetTextIfChanged(m_title.Get(), name);
    }
    SetTextIfChanged(m_corner.Get(), CRefWString());
    // A platoon gets its name only; the bars and their cache slots are left alone.
    if (platoon)
        return;
    // The slots mean something else in statistics mode: slot 0 is the health here, but the
    // disabled kind or the member count there. StaleStatCache therefore has to run before the new
    // values are stored, not after.
    StaleStatCache();
    const SBarValues bars = queries.Bars(object);
    m_statCache[0] = uint32_t(bars.health);
    m_statCache[1] = uint32_t(bars.healthMax);
    m_statCache[2] = uint32_t(bars.shield);
    m_statCache[3] = uint32_t(bars.shieldMax);
    SetBars(bars.health, bars.healthMax, bars.shield, bars.shieldMax);
}

// Sets the bars in percent and switches between two layouts: the plain health bar alone, or the
// shield bar together with its own health bar.
void CCommandPanel::SetBars(int32_t health, int32_t healthMax, int32_t shield, int32_t shieldMax)
{
    if (HasPreview() == 0)
        return;
    if (healthMax > 0) {
        // The product is formed in 64 bits, since health above about 21 million times 100 would
        // overflow 32 bits. The division cuts off: 45 of 120 gives 37. A maximum of zero or less
        // skips the step and leaves the bars where they were.
        const int32_t percent = int32_t(int64_t(health) * 100 / healthMax);
        SetPosIfChanged(m_hpBar.Get(), percent);
        // Both health bars get the value although only one is visible, so that the other is
        // already right when the layout switches below.
        SetPosIfChanged(m_hpBarWithShield.Get(), percent);
    }
    if (!m_shieldBar)
        return;
    if (shieldMax > 0) {
        // The visibility of the shield bar itself records which layout is active, so the three
        // controls are switched together and only when the layout changes. Changing one of them
        // elsewhere would break this.
        if (!Shown(m_shieldBar.Get())) {
            Show(m_shieldBar.Get(), true);
            Show(m_hpBar.Get(), false);
            Show(m_hpBarWithShield.Get(), true);
        }
        SetPosIfChanged(m_shieldBar.Get(), int32_t(int64_t(shield) * 100 / shieldMax));
    } else if (Shown(m_shieldBar.Get())) {
        Show(m_shieldBar.Get(), false);
        Show(m_hpBar.Get(), true);
        Show(m_hpBarWithShield.Get(), false);
    }
}

// Reads the statistics once and uses the same values for the cache and the lines, so that the two
// cannot differ.
void CCommandPanel::ShowUnitStats(CGameObject& object)
{
    StaleStatCache();
    const SUnitStatistics s = PanelObjectQueries().UnitStatistics(object);
    // The position in this array fixes the cache slot of each value, from the disabled kind in
    // slot 0 to the mined count in slot 8.
    const int32_t values[9] = {s.disabledKind, s.health, s.shield,     s.shieldMax, s.armour,
                               s.damage,       s.range,  s.ammunition, s.mined};
    for (int i = 0; i < 9; ++i)
        m_statCache[i] = uint32_t(values[i]);
    SetUnitStatLines(s.disabledKind, s.health, s.shield, s.shieldMax, s.armour, s.damage, s.range, s.ammunition,
                     s.mined);
}

// Collects the lines that apply and then writes them from the top, so a missing value leaves no
// gap. A value of -1 for damage, range, ammunition or mined means that the unit has none. For
// example an own unit with 80 health, no shield, armour 3, damage 12 and -1 for the rest fills
// three lines and empties the other three.
void CCommandPanel::SetUnitStatLines(int32_t kind, int32_t health, int32_t shield, int32_t shieldMax, int32_t armour,
                                     int32_t damage, int32_t range, int32_t ammunition, int32_t mined)
{
    if (HasPreview() == 0)
        return;
    std::vector<CRefWString> lines;
    if (kind == 2)
        lines.push_back(Plain("translateInterfaceUnitComplitelyDisabled"));
    else if (kind == 1)
        lines.push_back(Plain("translateInterfaceUnitDisabled"));
    lines.push_back(Format("translateUnitsHPFormat", {health}));
    // A disabled armed unit shows no shield line, so that its lines stay within six.
    if (shieldMax > 0 && (kind == 0 || damage == -1 || range == -1 || ammunition == -1))
        lines.push_back(Format("translateUnitsShieldFormat", {shield}));
    // Armour, weapon and range are listed only when m_own is set; otherwise the text ends with
    // health and shield.
    if (m_own) {
        lines.push_back(Format("translateUnitsArmourFormat", {armour}));
        if (damage != -1)
            lines.push_back(Format("translateUnitsDamageFormat", {damage}));
        // Ammunition and mined count share one line when both exist; a single one uses the plain
        // ammunition format with whichever is not -1.
        if (ammunition != -1 && mined != -1)
            lines.push_back(Format("translateUnitsAmmoMinerFormat", {ammunition, mined}));
        else if (ammunition != -1 || mined != -1)
            lines.push_back(Format("translateUnitsAmmoFormat", {ammunition != -1 ? ammunition : mined}));
        if (range != -1)
            lines.push_back(Format("translateUnitsRangeFormat", {range}));
    }
    // All six controls are visited, so that lines left over from an earlier, longer text are
    // emptied. Lines past the sixth would be dropped.
    for (int i = 0; i < 6; ++i)
        SetTextIfChanged(m_infoLines[i].Get(), size_t(i) < lines.size() ? lines[size_t(i)] : CRefWString());
}

// Here each value has a fixed line, unlike in SetUnitStatLines; the unused lines are written as
// empty texts to clear what stood there before.
void CCommandPanel::SetPlatoonStatLines(int32_t members, int32_t health, int32_t damage)
{
    if (HasPreview() == 0)
        return;
    CRefWString lines[6];
    lines[0] = Format("translateUnitsCountFormat", {members});
    lines[1] = Format("translateUnitsTotalHPFormat", {health});
    if (damage != -1)
        lines[2] = Format("translateUnitsTotalDamageFormat", {damage});
    for (int i = 0; i < 6; ++i)
        SetTextIfChanged(m_infoLines[i].Get(), lines[i]);
}

// Uses the same six controls as the statistics lines, so the four it does not need are emptied
// too.
void CCommandPanel::ShowGroupDescription(int32_t count)
{
    if (HasPreview() == 0)
        return;
    CRefWString lines[6];
    lines[0] = Plain("translateGroupDescrTitle");
    lines[1] = Format("translateGroupDescrCountFormat", {count});
    for (int i = 0; i < 6; ++i)
        SetTextIfChanged(m_infoLines[i].Get(), lines[i]);
}

// Replaces the whole control instead of its text, because the control's rectangle is fitted to the
// text when it is created. An equal text keeps the existing control. Without a parent the old text
// is still removed, but no new one is made.
void CCommandPanel::ReplaceStatusText(const CRefWString& text)
{
    if (m_statusText) {
        if (m_statusText->GetText() == text)
            return;
        m_statusText->Destroy();
        m_statusText = TRefPtr<CStaticText>();
    }
    if (m_parent == nullptr)
        return;
    // The margin of two units grows with the interface scale and is cut to whole pixels: a scale
    // of 1.5 gives 3. ShowBuildingStatus computes the same margin when it measures the limits, so
    // both must change together.
    const int32_t inset = static_cast<int32_t>(2.0f * Toolkit().GetHorizontalScale());
    const SUiRect box{m_statusArea.left + inset, m_statusArea.top + inset, m_statusArea.right - inset,
                      m_statusArea.bottom - inset};
    const STextSize size = PanelTextSize(text, PanelSkin::StatusFont, false);
    SUiRect rect{box.left, box.top, box.left + std::min(size.width, box.Width()),
                 box.top + std::min(size.height, box.Height())};
    // A text wider than the box gets the whole box, height included. In a box of 200 by 60, a text
    // of 120 by 30 gets just that size, while one of 250 by 15 gets 200 by 60.
    if (size.width > box.Width())
        rect = box;
    m_statusText = TRefPtr<CStaticText>::Adopt(new CStaticText);
    // The reference is dropped when creation fails, so that a set m_statusText stands for a
    // control that exists.
    if (!m_statusText->Create(text, kStatusStyle, rect, m_parent, PanelItem::Status,
                              PanelSkinAt(PanelSkin::StatusFont)))
        m_statusText = TRefPtr<CStaticText>();
}

// Works in three steps: gather the numbers the text depends on, stop if they equal m_statusCache,
// else store them and build the lines anew. A value newly shown in the text must also be added to
// the gathered ones, or its changes will not appear.
void CCommandPanel::ShowBuildingStatus()
{
    CGameObject* held = GetHeldObject();
    SBuildingStatus s;
    if (HasStatusArea() == 0 || held == nullptr || !PanelObjectQueries().BuildingStatus(*held, &s))
        return;
    // This kind leaves both the present text and the cache untouched.
    if (s.kind == 18)
        return;
    // The values the text shows, in the status cache's order.
    uint32_t values[12] = {uint32_t(s.kind), s.marked ? 1u : 0u, (s.needsPower ? 1u : 0u) | (s.switchedOn ? 2u : 0u)};
    // The first three slots are common to all kinds; the remaining nine depend on the kind. Slots
    // a kind does not use stay zero, so that the comparison of all twelve works for every kind.
    uint32_t* v = values + 3;
    const bool limitsKind = s.kind == 13 || s.kind == 15;
    switch (s.kind) {
    case 1:
        v[0] = uint32_t(s.output);
        v[1] = uint32_t(s.linkedCount);
        v[2] = uint32_t(s.linkedMax);
        v[3] = uint32_t(s.powerAvailable);
        v[4] = uint32_t(s.powerNeeded);
        break;
    case 10:
        v[0] = uint32_t(s.output);
        break;
    case 2:
        v[0] = s.charging ? 1 : 0;
        v[1] = s.stored;
        v[2] = s.capacity;
        break;
    case 3:
        v[0] = uint32_t(s.requests);
        break;
    case 4:
        v[0] = uint32_t(s.moneyLeft);
        break;
    case 7:
        v[0] = uint32_t(s.linkedCount);
        v[1] = uint32_t(s.linkedMax);
        break;
    case 9:
        v[0] = s.linkSet ? 1 : 0;
        v[1] = s.ready ? 1 : 0;
        break;
    case 11:
        v[0] = uint32_t(s.state);
        v[1] = uint32_t(s.charge);
        break;
    case 12:
        v[0] = s.targetSet ? 1 : 0;
        v[1] = uint32_t(s.moneyTotal - s.moneyPaid);
        v[2] = uint32_t(s.moneyTotal);
        break;
    default:
        if (limitsKind)
            for (int i = 0; i < 4; ++i) {
                // The limits take slots 3 to 6 and the free counts slots 7 to 10. The check for
                // changed limits below relies on this order.
                v[i] = uint32_t(s.limits[i]);
                v[4 + i] = uint32_t(s.freeCounts[i]);
            }
        break;
    }
    // A marked building passes even when nothing changed, so that its text is cleared on each
    // call; ReplaceStatusText returns early if it is empty already.
    if (std::equal(std::begin(values), std::end(values), m_statusCache) && !s.marked)
        return;
    // The measured layout depends on the limits but not on the free counts, so only changed limits
    // discard it; -1 means not measured. This must precede the copy below, which overwrites the
    // old limits.
    if (limitsKind && !std::equal(v, v + 4, m_statusCache + 3))
        m_limitsFit = m_limitsTooWide = -1;
    std::copy(std::begin(values), std::end(values), m_statusCache);
    if (s.marked) {
        ReplaceStatusText(CRefWString());
        return;
    }

    std::vector<CRefWString> lines;
    if (s.kind == 1) {
        lines.push_back(Format("translateBuildingPowerPlantPower", {s.output}));
        if (s.linkedMax > 0)
            lines.push_back(Format("translateBuildingPowerPlantGenerator", {s.linkedCount, s.linkedMax}));
        lines.push_back(Plain("translateBuildingPowerPlantPowerSum"));
        lines.push_back(Format("translateBuildingPowerPlantAvailable", {s.powerAvailable}));
        lines.push_back(Format("translateBuildingPowerPlantNeeded", {s.powerNeeded}));
    } else if (s.kind == 10) {
        lines.push_back(Format("translateBuildingGeneratorPower", {s.output}));
    } else {
        // Kinds 1 and 10 never get here, and kind 17 is left out, so these three show no power
        // line.
        if (s.needsPower && s.kind != 17)
            lines.push_back(Plain(s.switchedOn ? "translateBuildingPowerOn" : "translateBuildingPowerOff"));
        switch (s.kind) {
        case 2: {
            if (s.switchedOn)
                lines.push_back(Plain(s.charging ? "translateBuildingAccumulatorCharging"
                                                 : "translateBuildingAccumulatorDischarging"));
            // An accumulator without capacity holds nothing: 0 %.
            const int64_t percent = s.capacity != 0 ? int64_t(s.stored) * 100 / int64_t(s.capacity) : 0;
            // The 64-bit product keeps large stores exact: 50 million times 100 no longer fits 32
            // bits. 750 of 1000 gives 75.
            lines.push_back(Format("translateBuildingAccumulatorEnergy", {static_cast<long long>(percent)}));
            break;
        }
        case 3:
            lines.push_back(Format("translateBuildingSupplyCentersRequests", {s.requests}));
            break;
        case 4:
            // Zero or a negative rest counts as exhausted and shows the fixed text instead of a
            // number.
            if (s.moneyLeft < 1)
                lines.push_back(Plain("translateBuildingMineExploited"));
            else
                lines.push_back(Format("translateBuildingMineMoneyLeft", {s.moneyLeft}));
            break;
        case 7:
            lines.push_back(Format("translateBuildingBalisticControl", {s.linkedCount, s.linkedMax}));
            break;
        case 9:
            if (s.linkSet)
                lines.push_back(Plain(s.ready ? "translateBuildingSilosReady" : "translateBuildingSilosEmpty"));
            break;
        case 11:
            if (s.state == kBombingCharging)
                lines.push_back(Format("translateBuildingBombingControlCharging", {s.charge}));
            else if (s.state == kBombingReady)
                lines.push_back(Plain("translateBuildingBombingControlReady"));
            break;
        case 12:
            // Shows what is still to be paid: a total of 5000 with 1200 paid gives 3800. Without a
            // target or a positive total there is no line.
            if (s.targetSet && s.moneyTotal >= 1)
                lines.push_back(Format("translateBuildingCopulaMoney", {s.moneyTotal - s.moneyPaid}));
            break;
        default:
            break;
        }
        // A limit of zero means that there is no line for it; if all four are zero the whole
        // block, title included, is left out.
        if (limitsKind && std::any_of(std::begin(s.limits), std::end(s.limits), [](int32_t l) { return l != 0; })) {
            // Measures once with a long sample number, so that the layout does not jump as the
            // free counts gain or lose digits. The sample contains the lines gathered so far, the
            // title and the full wording of each limit in use.
            if (m_limitsFit == -1) {
                std::vector<CRefWString> sample = lines;
                sample.push_back(Plain("translateBuildingLimitsTitle"));
                for (int i = 0; i < 4; ++i)
                    if (s.limits[i] != 0)
                        sample.push_back(Format(kLimitKeys[i], {kLimitSample}));
                const STextSize size = PanelTextSize(JoinLines(sample), PanelSkin::StatusFont, false);
                const int32_t inset = static_cast<int32_t>(2.0f * Toolkit().GetHorizontalScale());
                // Height and width are judged separately. Too little height drops only the title,
                // too little width selects only the short wordings. With an area 100 high and a
                // margin of 2, a sample of 96 keeps the title and one of 97 loses it.
                m_limitsFit = m_statusArea.Height() - 2 * inset >= size.height ? 1 : 0;
                m_limitsTooWide = m_statusArea.Width() - 2 * inset < size.width ? 1 : 0;
            }
            if (m_limitsFit == 1)
                lines.push_back(Plain("translateBuildingLimitsTitle"));
            for (int i = 0; i < 4; ++i)
                if (s.limits[i] != 0)
                    lines.push_back(
                        Format(m_limitsTooWide == 1 ? kShortLimitKeys[i] : kLimitKeys[i], {s.freeCounts[i]}));
        }
    }
    ReplaceStatusText(JoinLines(lines));
}

// Follows the same pattern as ShowBuildingStatus, but fills and compares only the first four slots
// of the shared status cache.
void CCommandPanel::ShowTransporterStatus()
{
    CGameObject* held = GetHeldObject();
    STransporterStatus s;
    if (HasStatusArea() == 0 || held == nullptr || !PanelObjectQueries().TransporterStatus(*held, &s))
        return;
    const uint32_t values[4] = {uint32_t(s.stateLine), uint32_t(s.onBoard), uint32_t(s.loadUsed), uint32_t(s.capacity)};
    if (std::equal(std::begin(values), std::end(values), m_statusCache))
        return;
    std::copy(std::begin(values), std::end(values), m_statusCache);
    std::vector<CRefWString> lines;
    // Any other state adds no line of its own, so the text is then just the load count.
    if (s.stateLine == 1)
        lines.push_back(Plain("translateTransporterWaiting"));
    else if (s.stateLine == 2)
        lines.push_back(Plain("translateTransporterUnloading"));
    lines.push_back(Format("translateTransporterCountUnits", {s.onBoard, s.loadUsed, s.capacity}));
    ReplaceStatusText(JoinLines(lines));
}
