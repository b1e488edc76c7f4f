#pragma once
// The screens as the layers below reach them: the front end's screens that live here (the
// credits video screen; the level editor's start) and the game flow's closing of the results
// and video screens. The program binds both at start-up.

#include "interface/front_end/front_end_screens.h"
#include "world/game/game_services.h"

class CFrontEndScreenServices : public IFrontEndScreens {
public:
    TRefPtr<CDialog> OpenCreditsScreen(uint32_t backgroundCode, uint32_t returnCode) override;
    bool StartLevelEditor() override;
};

class CScreenServices : public IScreenServices {
public:
    void CloseVideoScreen(int closeFlag, int frontEndFlag) override;
};
