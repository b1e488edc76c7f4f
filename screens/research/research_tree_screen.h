#pragma once
// The research tree as the interface controller holds it: its screen dialog of kind 10, through
// which the controller closes it and passes on the pause, research and per-frame notices.

#include "interface/controller/controller_services.h"

class ResearchTreeDialog;

class CResearchTreeScreen final : public IScreenDialog {
public:
    explicit CResearchTreeScreen(ResearchTreeDialog* dialog);
    ~CResearchTreeScreen() override;

    int Kind() override { return DialogKind::ResearchTree; }
    int IsAlive() override;
    int IsShown() override { return IsAlive(); }
    void Close(int result) override;
    void UpdatePausedInfo() override;
    void OnResearchCompleted(int32_t item) override;

    ResearchTreeDialog* Dialog() const { return m_dialog.Get(); }

private:
    TRefPtr<ResearchTreeDialog> m_dialog;
};

// Opens the research tree; null when it could not be opened. One reference for the caller.
IScreenDialog* CreateResearchTreeScreen();
