#pragma once
// CPanelControllerServices: the controller's services that reach the bottom panel window and the
// right-click properties window (the interface's screen dialog of kind 20 in selection mode):
// after the command list changed they choose and fill their view anew, or only refresh their
// buttons, or one button. The bar's texts and the building panel come from CBarTextServices.

#include "interface/controller/texts/bar_text_services.h"

class CPanelControllerServices : public CBarTextServices {
public:
    void RefreshCommandPanels() override;
    void RefreshCommandPanelButtons() override;
    void RefreshCommandButton(int32_t row) override;
    // The bottom panel's group shortcut strip shows the groups anew.
    void RefreshGroupList() override;
};
