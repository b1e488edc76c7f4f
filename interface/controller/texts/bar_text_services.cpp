/*
 * Carries out the controller's text writes and building panel notices on whatever windows exist at
 * that moment. Labels and the panel are looked up again at each call, so no pointer is kept across
 * a change of layout. A missing window, item or panel turns a write into nothing and a question
 * into 0, false or an empty text.
 */
#include "interface/controller/texts/bar_text_services.h"

#include "interface/build/build_panel.h"
#include "interface/interface_state.h"
#include "ui/text/attached_text.h"
#include "ui/controls/control.h"
#include "ui/dialog.h"
#include "ui/toolkit.h"

namespace {

CControl* BarLabel(int32_t item)
{
    CDialog* bar = InterfaceState().bar.Get();
    // The cast makes an item that is not a control count as missing.
    return bar != nullptr ? dynamic_cast<CControl*>(bar->GetItem(item)) : nullptr;
}

} // namespace

bool CBarTextServices::HasBarItem(int32_t item) { return BarLabel(item) != nullptr; }

void CBarTextServices::SetItemText(CDialog* window, int32_t item, const char16_t* text)
{
    if (window == nullptr || window->GetItem(item) == nullptr)
        return;
    // A null text clears the item instead of being handed on.
    window->SetItemText(item, text != nullptr ? text : u"");
}

void CBarTextServices::SetBarItemText(int32_t item, const char16_t* text)
{
    SetItemText(InterfaceState().bar.Get(), item, text);
}

void CBarTextServices::SetBarItemTooltip(int32_t item, const char16_t* text)
{
    CControl* label = BarLabel(item);
    if (label == nullptr)
        return;
    // The old tooltip goes before the new text is looked at, so a null or empty text still removes
    // it.
    if (CAttachedText* old = label->GetAttached()) {
        old->Destroy();
        label->AttachText(nullptr);
    }
    if (text == nullptr || text[0] == 0)
        return;
    TRefPtr<CAttachedText> tooltip = TRefPtr<CAttachedText>::Adopt(new CAttachedText(Toolkit()));
    tooltip->Attach(CRefWString(text), label);
}

CRefWString CBarTextServices::BarItemTooltip(int32_t item)
{
    CControl* label = BarLabel(item);
    CAttachedText* tooltip = label != nullptr ? label->GetAttached() : nullptr;
    return tooltip != nullptr ? tooltip->GetDisplayText() : CRefWString();
}

void CBarTextServices::SetStripItemText(int32_t item, const char16_t* text)
{
    SetItemText(InterfaceState().consoleStrip.Get(), item, text);
}

int CBarTextServices::BottomPanelKind() { return RunningBuildPanel() != nullptr ? CBuildPanel::kDialogKind : 0; }

bool CBarTextServices::IsConstructionPanelShown()
{
    // A running panel alone is not enough: with the list flag off it counts as not shown.
    return RunningBuildPanel() != nullptr && InterfaceState().Has(kInterfaceListShown);
}

void CBarTextServices::StoreBottomPanelState()
{
    if (CBuildPanel* panel = RunningBuildPanel())
        panel->SaveScrollPositions();
}

// The player passed in is not used; the panel is only told that it changed.
void CBarTextServices::BottomPanelTakePlayer(CWorldPlayer* /*worldPlayer*/)
{
    if (CBuildPanel* panel = RunningBuildPanel())
        panel->OnWorldPlayerChanged();
}

void CBarTextServices::RefreshBottomPanel()
{
    // A panel that is already ready is left alone, so repeated calls have no further effect.
    if (CBuildPanel* panel = RunningBuildPanel(); panel != nullptr && !panel->IsReady())
        panel->MarkReady();
}

void CBarTextServices::PanelBuildingAdded(CGameObject* building)
{
    if (CBuildPanel* panel = RunningBuildPanel())
        panel->OnBuildingAdded(building);
}

void CBarTextServices::PanelBuildingRemoved(CGameObject* building)
{
    if (CBuildPanel* panel = RunningBuildPanel())
        panel->OnBuildingRemoved(building);
}

void CBarTextServices::PanelResearchCompleted(int32_t /*item*/, bool /*shown*/)
{
    if (CBuildPanel* panel = RunningBuildPanel())
        panel->OnResearchChanged();
}
