#pragma once
// CBarTextServices: the controller's services as the running program has them. The controller
// writes the money, the energy and the land name into the bar's labels, the clock and the wind
// into the console strip's, and gives a bar label the mission script's toolbar tooltip; this
// class finds those labels in the windows that the interface layout built (InterfaceState()) and
// sets their texts. While a window or label is not there (no game running, or a mission hides
// it) the writes are dropped. The panels and dialogs keep the defaults of IControllerServices
// until their own code exists.

#include "interface/controller/controller_services.h"

class CDialog;

// The panels and dialogs other than the building panel keep the defaults until their own code
// exists.
class CBarTextServices : public IControllerServices {
public:
    bool HasBarItem(int32_t item) override;
    void SetBarItemText(int32_t item, const char16_t* text) override;
    // Replaces the label's tooltip; an empty text leaves it without one.
    void SetBarItemTooltip(int32_t item, const char16_t* text) override;
    CRefWString BarItemTooltip(int32_t item) override;
    void SetStripItemText(int32_t item, const char16_t* text) override;

    // The building panel (build/build_panel.h) when the layout holds one.
    int BottomPanelKind() override;
    bool IsConstructionPanelShown() override;
    void StoreBottomPanelState() override;
    void BottomPanelTakePlayer(CWorldPlayer* worldPlayer) override;
    void RefreshBottomPanel() override;
    void PanelBuildingAdded(CGameObject* building) override;
    void PanelBuildingRemoved(CGameObject* building) override;
    void PanelResearchCompleted(int32_t item, bool shown) override;

private:
    static void SetItemText(CDialog* window, int32_t item, const char16_t* text);
};
