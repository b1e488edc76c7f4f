#pragma once
// The interface's answers to the campaign built-ins (ICampaignViews): its viewports, the
// cameras they look through, its flags word and its layout. The program binds one at start-up.

#include "players/campaign/campaign_front.h"

class CInterfaceCampaignViews final : public ICampaignViews {
public:
    int CurrentView() override;
    bool ViewExists(int view) override;
    bool ShowWorldInView(int slot, int view) override;
    void SetCurrentViewCameraMode(bool free) override;
    void SnapCamera(int view) override;
    void SetCamera(int view, float x, float y, float distance, float alpha, float viewAngle) override;
    void MoveCamera(int view, int steps, float x, float y, float distance, float alpha, float viewAngle,
                    bool turnPositive) override;
    void SaveCamera(int view) override;
    void RestoreCamera(int view) override;
    void SetInterfaceFlags(uint32_t bits, bool on) override;
    void LayoutInterface() override;
};
