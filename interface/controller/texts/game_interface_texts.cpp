// What the mission scripts show the player through the controller: the console text displays in
// the info line (console_text_displays.h) and the texts and tooltips of the bar's three fields,
// kept per world and shown for the world the player looks at.

#include "interface/controller/game_interface.h"

#include "core/text/name_hash.h"
#include "interface/controller/texts/colour_text.h"
#include "interface/interface_host.h"
#include "interface/layout/interface_layout.h"
#include "world/game/game_services.h"

namespace {

// Both tables are indexed by the same field number as the stored texts and tooltips, so their
// entries must stay in step: a field's control and its flag share one position.
constexpr int32_t kFieldControls[kToolbarItems] = {kBarLandName, kBarMoney, kBarEnergy};
constexpr uint32_t kFieldFlags[kToolbarItems] = {kHideLandName, kHideMoney, kHideEnergy};

// Both toolbar setters index the per-world arrays straight after this check, so it has to run
// first; a world or field out of range makes the call do nothing.
bool ValidField(int world, int32_t field)
{
    return world >= 0 && world < kControllerWorlds && field >= 0 && field < kToolbarItems;
}

// A negative colour leaves the text as it is; 0 is already a side's colour.
CRefWString Coloured(const CRefWString& text, int32_t sideColour)
{
    return sideColour >= 0 ? ColorTextByPlayer(text, sideColour) : text;
}

} // namespace

int32_t CGameInterface::AddConsoleTextDisplay(int world, int32_t row, int32_t left, int32_t width, int32_t style)
{
    return m_consoleTexts.Add(world, row, left, width, style);
}

void CGameInterface::RemoveConsoleTextDisplay(int world, int32_t index) { m_consoleTexts.Remove(world, index); }

void CGameInterface::SetConsoleText(int world, int32_t index, const char16_t* text)
{
    // A null pointer becomes an empty text, so a script can pass null to blank the display.
    SetConsoleTextFrom(world, index, CRefWString(text != nullptr ? text : u""));
}

void CGameInterface::SetConsoleTextFrom(int world, int32_t index, const CRefWString& text)
{
    m_consoleTexts.SetText(world, index, text, m_player.currentWorld);
}

void CGameInterface::RebuildConsoleTexts()
{
    SInfoLineArea area;
    // The area is passed on only when GetInfoLineArea reports one; otherwise Rebuild gets null.
    m_consoleTexts.Rebuild(GetInfoLineArea(&area) ? &area : nullptr, m_player.currentWorld);
}

void CGameInterface::ShowConsoleTextsOfWorld(int world) { m_consoleTexts.ShowWorld(world); }

void CGameInterface::SetStatusLineFree(int32_t flag) { m_consoleTexts.SetStatusLineFree(flag, m_player.currentWorld); }

void CGameInterface::RefreshInfoLine()
{
    RefreshPauseState();
    RebuildConsoleTexts();
}

void CGameInterface::SetToolbarText(int world, int32_t field, const char16_t* text)
{
    SetToolbarTextFrom(world, field, CRefWString(text != nullptr ? text : u""));
}

void CGameInterface::SetToolbarTextFrom(int world, int32_t field, const CRefWString& text)
{
    if (!ValidField(world, field))
        return;
    CRefWString& stored = m_toolbar.texts[world][field];
    // An unchanged text ends here, before the bar is touched, so repeated calls with the same
    // words cost only the comparison.
    if (stored.View() == text.View())
        return;
    // Stored ahead of the display checks, so a text for another world or for a field not shown now
    // is still kept.
    stored = text;
    IControllerServices& services = ControllerServices();
    // The bar changes only when there is a world player, he looks at this world, the field's bit
    // is set in the hide mask and the bar has the control.
    if (m_player.worldPlayer == nullptr || world != m_player.currentWorld ||
        (InterfaceHost().HideMask() & kFieldFlags[field]) == 0 || !services.HasBarItem(kFieldControls[field]))
        return;
    services.SetBarItemText(kFieldControls[field], stored.GetText());
}

void CGameInterface::SetToolbarTooltip(int world, int32_t field, const char16_t* text)
{
    if (!ValidField(world, field))
        return;
    // No comparison with the stored tooltip here: AttachToolbarTooltip compares with what the bar
    // holds.
    m_toolbar.tooltips[world][field] = CRefWString(text != nullptr ? text : u"");
    if (m_player.worldPlayer == nullptr || world != m_player.currentWorld ||
        (InterfaceHost().HideMask() & kFieldFlags[field]) == 0 ||
        !ControllerServices().HasBarItem(kFieldControls[field]))
        return;
    AttachToolbarTooltip(kFieldControls[field], m_toolbar.tooltips[world][field]);
}

void CGameInterface::AttachToolbarTooltip(int32_t control, const CRefWString& text)
{
    IControllerServices& services = ControllerServices();
    if (!services.HasBarItem(control))
        return;
    // The comparison ignores case, so a tooltip that differs only in capitals is not sent again.
    if (EqualsNoCaseWide(services.BarItemTooltip(control), text.GetText()) != 0)
        return;
    services.SetBarItemTooltip(control, text.GetText());
}

void CGameInterface::SetMissionConsoleText(int world, int32_t index, const CRefWString& text, int32_t sideColour)
{
    SetConsoleTextFrom(world, index, Coloured(text, sideColour));
}

void CGameInterface::SetMissionToolbarText(int world, int32_t field, const CRefWString& text, int32_t sideColour)
{
    // Colouring comes before storing, so SetToolbarTextFrom compares and keeps the coloured text.
    SetToolbarTextFrom(world, field, Coloured(text, sideColour));
}

void CGameInterface::SetMissionToolbarTooltip(int world, int32_t field, const CRefWString& text)
{
    SetToolbarTooltip(world, field, text.GetText());
}
