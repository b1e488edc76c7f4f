#pragma once
// The loading dialog of a starting mission or a loading saved game: a small window in the middle
// of the screen with the loading text and a progress bar (0 to 100), drawn over the frozen scene
// while the game flow loads. The program installs CLoadingScreenServices in GameServices().

#include "world/game/game_services.h"

class CLoadingScreenServices : public ILoadingScreenServices {
public:
    ILoadingDialog* CreateLoadingDialog() override;
    void EnterModalFrame(ILoadingDialog* dialog) override;
    void DrawFrame() override;
    void BringToFront(ILoadingDialog* dialog) override;
};
